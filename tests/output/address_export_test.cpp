// The mail-merge control files read back as a word processor's mail merge reads them: bytes in
// Windows-1252 with CR LF, and the fields through Python's csv module.
#include "bookkeeping/reminder_file.h"
#include "output/address_export.h"
#include "lists/standard_list.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

using namespace plvx;
using namespace plvx::output;
using storage::insertRow;

namespace {

// The rows as Python's csv module reads the file (";" as delimiter, Windows-1252).
QList<QStringList> csvRows(const QString& path) {
    // Python's csv module parses the file independently of the exporter, so quoting and code page
    // are checked by a second reader; the test host needs python3 on its PATH.
    QProcess p;
    // newline='' passes the raw CR LF on to the csv reader, which strips it from the last field.
    // cp1252 decodes the bytes. The rows come back on stdout as one JSON array of string arrays.
    // The path travels as argv[1], so it needs no quoting inside the script.
    p.start("python3", {"-c",
                        "import csv, json, sys\n"
                        "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                        "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n",
                        path});
    // These are EXPECT and not ASSERT because fatal assertions only work in functions returning
    // void. After a timeout or failure the empty output parses to no rows, and the callers'
    // row-count assertions catch that.
    EXPECT_TRUE(p.waitForFinished(30000));
    // On a non-zero exit, Python's error output, such as a decoding error for a byte outside
    // cp1252, is shown with the failure.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> rows;
    // Output that is not a JSON array gives an empty array here, so a broken run returns an empty
    // list instead of crashing.
    for (const QJsonValue& r : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& f : r.toArray()) fields << f.toString();
        rows << fields;
    }
    return rows;
}

// PNr 1 is a member with every address field filled and the tenant of garden 0007 in colony 3. PNr
// 2 is a member without a garden and the steward of that colony. PNr 3 has RNr 0 and is never
// exported. The expected rows list PNr 2 (RNr 1) before PNr 1 (RNr 2), so they are not sorted by
// name.
class AddressExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& db = a.db();
        // The name holds the delimiter ";" to force quoting, several fields hold umlauts to test
        // the code page, and the birth date is a leap day.
        insertRow(db, "PERSON", {{"PNr", 1}, {"Geschlecht", "w"}, {"Name", "Müller; Meier"}, {"Vorname", "Eva"},
                                 {"AdrZusatz", "c/o Bäcker"}, {"Strasse", "Lindenweg 3"}, {"LKZ", "D"}, {"PLZ", "50667"},
                                 {"Ort", "Köln"}, {"TelNrP", "0221 1"}, {"TelNrG", "0221 2"}, {"TelFax1", "0221 3"},
                                 {"TelHandy1", "0170 4"}, {"EMail1", "eva@example.org"}, {"GebDat", "29.02.1960"},
                                 {"Mitgliedsnummer", 12}, {"Mitglied", true}, {"Geloescht", false}, {"RNr", 2}});
        insertRow(db, "PERSON", {{"PNr", 2}, {"Geschlecht", "m"}, {"Name", "Schulz"}, {"Vorname", "Otto"}, {"Mitglied", true},
                                 {"Geloescht", false}, {"RNr", 1}});
        insertRow(db, "PERSON", {{"PNr", 3}, {"Name", "Nicht"}, {"Vorname", "Gewählt"}, {"RNr", 0}});
        // MNr 2 makes PNr 2 the steward of colony 3, so PNr 1's steward column shows that person's
        // first and last name.
        insertRow(db, "KOLONIE", {{"KolonieNr", 3}, {"Text", "Am Wasser"}, {"MNr", 2}});
        // The garden number is text with leading zeros; the expected garden column reads "7", as
        // GBez does, not "0007".
        insertRow(db, "GARTEN", {{"GNr", "0007"}, {"GBez", "7"}, {"Kolonie", 3}});
        insertRow(db, "PAECHTER", {{"MNr", 1}, {"GNr", "0007"}});
        // This is a second mandate for the same person. Only the 2026 one may appear in the
        // mandate export for 2026, never the 2025 one with MandatID "ALT".
        insertRow(db, "MANDAT", {{"PNr", 1}, {"Jahr", "2026"}, {"MandatID", "M-1"}, {"MandatDatum", "01.04.2024"},
                                 {"CreditorID", "DE98ZZZ09999999999"}, {"IBAN", "DE89370400440532013000"},
                                 {"BIC", "COBADEFFXXX"}, {"Bankname", "Commerzbank"}});
        insertRow(db, "MANDAT", {{"PNr", 1}, {"Jahr", "2025"}, {"MandatID", "ALT"}});
    }
    QString path(const QString& name) { return a.paths().startDir + u'/' + name; }
    test::TestAssociation a;
};

TEST_F(AddressExportTest, TheAddressFileHasItsColumnsCodePageAndLineEndsAndQuotesASemicolon) {
    AppContext app = a.app();
    ASSERT_TRUE(writeControlFile(app, ControlFile::Adressen, path("adressen.txt")));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Die Datei " + path("adressen.txt") + " wurde erstellt."});
    const QByteArray bytes = test::fileBytes(path("adressen.txt"));
    // Splitting on LF only keeps each CR at the end of its line, which proves the CR LF endings;
    // the CR LF after the last row leaves an empty last element.
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 4);  // header, two persons, nothing after the last CR LF
    EXPECT_EQ(lines[0], "Anrede;Name;Vorname;AdrZusatz;Strasse;LKZ;PLZ;Ort;TelnrP;TelnrG;TelnrFax;TelnrMobil;Email;"
                        "Geburtsdatum;Mitgliedsnr;Kolonie;Garten;Obmann\r");
    // no tenancy: empty colony and garden, a single blank as steward
    EXPECT_EQ(lines[1], "Herr;Schulz;Otto;;;;;;;;;;;;;;; \r");
    // The name containing ";" is enclosed in double quotes, and each umlaut is a single
    // Windows-1252 byte. The "" after \xe4 ends the hex escape, since C++ would otherwise read the
    // following c as one more hex digit.
    EXPECT_EQ(lines[2], "Frau;\"M\xfcller; Meier\";Eva;c/o B\xe4""cker;Lindenweg 3;D;50667;K\xf6ln;0221 1;0221 2;0221 3;"
                        "0170 4;eva@example.org;29.02.1960;12;3;7;Otto Schulz\r");
    EXPECT_TRUE(lines[3].isEmpty());

    // Reads the same file through Python: one header plus two persons.
    const QList<QStringList> rows = csvRows(path("adressen.txt"));
    ASSERT_EQ(rows.size(), 3);
    // Every row has 18 fields, so the quoted semicolon did not split a field.
    for (const QStringList& r : rows) EXPECT_EQ(r.size(), 18);
    EXPECT_EQ(rows[2].mid(0, 4), (QStringList{"Frau", "Müller; Meier", "Eva", "c/o Bäcker"}));
    // Fields 14 to 17 are member number, colony, garden and steward.
    EXPECT_EQ(rows[2].mid(14), (QStringList{"12", "3", "7", "Otto Schulz"}));
}

TEST_F(AddressExportTest, MandatesOfTheYearAndOpenInvoicesWithTheirAmountForm) {
    AppContext app = a.app();
    // The year 2026 decides which mandate each person gets.
    ASSERT_TRUE(writeControlFile(app, ControlFile::AdressenMandate, path("mandate.txt"), 2026));
    QList<QStringList> rows = csvRows(path("mandate.txt"));
    ASSERT_EQ(rows.size(), 3);
    // The six mandate columns follow the 18 address columns.
    EXPECT_EQ(rows[0].mid(18), (QStringList{"MandatID", "MandatDatum", "CreditorID", "IBAN", "BIC", "Bankname"}));
    EXPECT_EQ(rows[1].mid(18), (QStringList{"", "", "", "", "", ""}));  // no mandate
    // Only the 2026 mandate appears; the 2025 one is left out.
    EXPECT_EQ(rows[2].mid(18), (QStringList{"M-1", "01.04.2024", "DE98ZZZ09999999999", "DE89370400440532013000",
                                            "COBADEFFXXX", "Commerzbank"}));

    // Inserts a debited, unprinted 2026 invoice with its amount and remaining amount as money
    // values; the description carries a euro sign to test the code page.
    auto invoice = [&](int pnr, qint64 rnr, const char* amount, const char* rest) {
        insertRow(a.db(), "JAHRESRECHNUNG",
                  {{"Rechnungsnr", rnr}, {"PNr", pnr}, {"Rechnungsdatum", "15.03.2026"}, {"Rechnungsjahr", "2026"},
                   {"Rechnungsbetrag", storage::mv(test::eur(amount))}, {"Sollstellung", true},
                   {"Restbetrag", storage::mv(test::eur(rest))}, {"Gedruckt", false}, {"Anrede", "Frau"},
                   {"Bezeichnung", QStringLiteral("Rechnung %1 €").arg(rnr)}, {"Zahlungsdatum", ""}});
    };
    invoice(1, 20261, "100", "12,50");
    // A remaining amount of 0 marks the invoice as paid, so only invoice 20261 counts as open.
    invoice(2, 20262, "40", "0");  // paid: not open
    EXPECT_EQ(bookkeeping::numberOpenInvoices(a.db(), 2026, bookkeeping::InvoiceOrder::Name), 1);
    // No year argument is passed here; the file lists the one open invoice.
    ASSERT_TRUE(writeControlFile(app, ControlFile::OffeneRechnungen, path("offen.txt")));
    const QByteArray bytes = test::fileBytes(path("offen.txt"));
    // The open-invoice header has 21 columns: the 18 address columns without AdrZusatz and
    // Geburtsdatum, then five invoice columns.
    EXPECT_TRUE(bytes.startsWith("Anrede;Name;Vorname;Strasse;LKZ;PLZ;Ort;TelnrP;TelnrG;TelnrFax;TelnrMobil;Email;"
                                 "Mitgliedsnr;Kolonie;Garten;Obmann;Rechnung;Rechnungsdatum;Rechnungsbetrag;Restbetrag;"
                                 "Zahlungsdatum\r\n"));
    // The euro sign is one code-page byte, the amounts have a decimal comma and a trailing blank,
    // and the empty payment date closes the line before CR LF.
    EXPECT_TRUE(bytes.contains(";Rechnung 20261 \x80;15.03.2026;100,00 ;12,50 ;\r\n"));
    rows = csvRows(path("offen.txt"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].size(), 21);
    // Fields 15 to 19 run from the steward to the remaining amount; the csv reader turns the euro
    // byte back into "€".
    EXPECT_EQ(rows[1].mid(15, 5), (QStringList{"Otto Schulz", "Rechnung 20261 €", "15.03.2026", "100,00 ", "12,50 "}));
}

// A cell a spreadsheet would run shows as text; a character Windows-1252 lacks is written as its
// base letter and counted, in the message and in the run protocol. Amounts keep their minus.
TEST_F(AddressExportTest, FormulasShowAsTextAndForeignLettersAreTransliterated) {
    // PNr 2 gets cells that begin with =, +, @ and -, a city with letters outside Windows-1252,
    // and a telephone number that begins with +.
    a.db().exec("UPDATE PERSON SET Name = ?, Vorname = ?, AdrZusatz = ?, Strasse = ?, Ort = ?, TelNrP = ? WHERE PNr = 2",
                {"=cmd|' /C calc'!A0", "+SUM(1;2)", "@Anna", "-2+3+cmd|' /C calc'!A0", "Łódź", "+49 30 1234"});
    // PNr 1 gets one letter that has a base letter (ş) and one that has none (李).
    a.db().exec("UPDATE PERSON SET Vorname = 'Ayşe', Ort = '李' WHERE PNr = 1");
    AppContext app = a.app();
    ASSERT_TRUE(writeControlFile(app, ControlFile::Adressen, path("adressen.txt")));
    const QList<QStringList> rows = csvRows(path("adressen.txt"));
    ASSERT_EQ(rows.size(), 3);
    // Each cell starting with =, +, @ or - gets a leading apostrophe and otherwise keeps its text.
    EXPECT_EQ(rows[1].mid(1, 4), (QStringList{"'=cmd|' /C calc'!A0", "'+SUM(1;2)", "'@Anna", "'-2+3+cmd|' /C calc'!A0"}));
    EXPECT_EQ(rows[1][7], "Lódz");  // "ó" is in the code page
    EXPECT_EQ(rows[1][8], "+49 30 1234");  // a telephone number stays as it is
    // ş has no code-page byte and is written as its base letter s.
    EXPECT_EQ(rows[2][2], "Ayse");
    // 李 has no base letter and is written as "?".
    EXPECT_EQ(rows[2][7], "?");
    // Ł, ź and ş count as three transliterations and 李 as one "?"; a count of one takes the
    // singular "wurde".
    const QString counts = "3 Zeichen ohne Entsprechung in Windows-1252 wurden umschrieben.\n"
                           "1 Zeichen ohne Entsprechung in Windows-1252 wurde als \"?\" geschrieben.";
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Die Datei " + path("adressen.txt") + " wurde erstellt.\n" + counts});
    // The run protocol names the file, repeats both counts and lists each replacement in the order
    // written: PNr 2's row before PNr 1's, and left to right within a row.
    EXPECT_EQ(storage::RunProtocol(a.db()).lines(),
              (QStringList{"Steuerdatei " + path("adressen.txt"), counts.section('\n', 0, 0), counts.section('\n', 1, 1),
                           "Ł → L", "ź → z", "ş → s", "李 → ?"}));

    // a negative remaining amount is a number, not a formula
    storage::insertRow(a.db(), "JAHRESRECHNUNG",
                       {{"Rechnungsnr", 20261}, {"PNr", 1}, {"Rechnungsjahr", "2026"}, {"Rechnungsbetrag", storage::mv(test::eur("-3,50"))},
                        {"Restbetrag", storage::mv(test::eur("-3,50"))}, {"Bezeichnung", "=HYPERLINK(1)"}, {"RNr", 1},
                        {"Rechnungsdatum", "15.03.2026"}, {"Sollstellung", true}, {"Gedruckt", false}, {"Zahlungsdatum", ""}});
    ASSERT_TRUE(writeControlFile(app, ControlFile::OffeneRechnungen, path("offen.txt")));
    const QList<QStringList> invoices = csvRows(path("offen.txt"));
    ASSERT_EQ(invoices.size(), 2);
    // Fields 16 to 19 are description, date, amount and remaining amount; only the description
    // starting with = is escaped.
    EXPECT_EQ(invoices[1].mid(16, 4), (QStringList{"'=HYPERLINK(1)", "15.03.2026", "-3,50 ", "-3,50 "}));
}

TEST_F(AddressExportTest, AnEmptySelectionGivesTheHeaderAndABadTargetNothing) {
    // With no person selected, the export still succeeds and writes the header line alone.
    a.db().exec("UPDATE PERSON SET RNr = 0");
    AppContext app = a.app();
    ASSERT_TRUE(writeControlFile(app, ControlFile::Adressen, path("leer.txt")));
    EXPECT_EQ(test::readTextLines(path("leer.txt")).size(), 1);
    // Clears the messages of the first export so the checks below see only the second one.
    a.ui.clearRecord();
    // The folder "fehlt" is not created in the start directory, so creating the file fails: false,
    // one error message and no information message.
    EXPECT_FALSE(writeControlFile(app, ControlFile::Adressen, path("fehlt/adressen.txt")));
    ASSERT_EQ(a.ui.texts("error").size(), 1);
    EXPECT_TRUE(a.ui.texts("error")[0].startsWith("Datei kann nicht angelegt werden\n"));
    EXPECT_EQ(a.ui.texts("information"), QStringList{});
    // controlAmount formats with two decimals, a decimal comma and a trailing blank, so -3,5
    // becomes "-3,50 ".
    EXPECT_EQ(controlAmount(test::eur("100")), "100,00 ");
    EXPECT_EQ(controlAmount(test::eur("-3,5")), "-3,50 ");
}

TEST_F(AddressExportTest, TheCommandLineSelectsLikeTheStandardListsAndWritesTheFile) {
    const QString file = path("kolonie.txt");
    // Runs the program's command line for the association: export kind adressen, the target file,
    // and a selection by colony 3 in the form the standard lists use.
    const test::CliResult r =
        test::runCli(a.paths().startDir, {"--verein", a.paths().name, "export", "adressen", file, "--selection", "kolonie:3"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The file written by the command line is read back the same way as the ones written in
    // process.
    const QList<QStringList> rows = csvRows(file);
    ASSERT_EQ(rows.size(), 2);  // the tenant of colony 3 only
    EXPECT_EQ(rows[1].value(1), "Müller; Meier");
    // The export kind "briefe" ends with exit code 2.
    EXPECT_EQ(test::runCli(a.paths().startDir, {"--verein", a.paths().name, "export", "briefe", file}).exitCode, 2);
}

}  // namespace
