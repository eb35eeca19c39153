/*
 * Checks the person import from semicolon-separated spreadsheet text. importPersons decodes the
 * bytes, checks the header and then every row, and writes persons, memberships, tenancies and
 * mandates only when no problem was found. Otherwise it reports every problem with its file line
 * and writes nothing. The same all-or-nothing rule is checked through the command line, with a
 * written file, its exit code and its error text. The MemberTest fixture supplies the database and
 * helpers such as garden, count, field and tenantFlag.
 */
#include "masterdata/mandate.h"
#include "masterdata/person_import.h"
#include "masterdata/tenancy.h"
#include "storage/transaction.h"
#include "member_fixture.h"

#include <QFile>

using namespace plvx;
using namespace plvx::masterdata;

namespace {

using test::MemberTest;

// There are sixteen columns, and the rows below give their values in this order.
const char* kHeader =
    "Name;Vorname;Geschlecht;Strasse;PLZ;Ort;GebDat;Mitglied;Eintrittsdatum;Beitragsschluessel;"
    "Zahlungsartschluessel;Garten;IBAN;BIC;MandatID;Bankname\n";

// The file has three persons and a blank line. The blank line is skipped, since the import reports
// three persons. A quoted field may hold a semicolon and a line break and still counts as one
// field. The first row is a member with a garden and a mandate, the second is not a member, and
// the third is a member with status 'f' and garden "12A".
QByteArray goodFile() {
    return QByteArray(kHeader) +
           "Müller;Hans;m;Lindenweg 3;04109;Leipzig;3.4.1961;ja;01.01.2010;a;l;12;DE89370400440532013000;"
           "COBADEFFXXX;ab-c/12;Commerzbank\n"
           // a remark with a semicolon and a line break, quoted as spreadsheets write it
           "Schmidt;\"Erika;\nMarie\";w;;;;;nein;;;;;;;;\n"
           "\n"
           "Öztürk;Ayşe;w;;;;;ja;15.06.2018;f;u;12A;;;;\n";
}

// The import reformats as it stores. A birth date typed as "3.4.1961" is kept as "03.04.1961", and
// a lower-case mandate reference is stored upper-case. Each tenancy also sets its garden's tenant
// flag.
TEST_F(MemberTest, GoodFileImportsFully) {
    garden("12");
    garden("12A");
    const ImportResult result = importPersons(app, goodFile());
    ASSERT_TRUE(result.ok()) << result.problems.front().line << " " << result.problems.front().message.toStdString();
    EXPECT_EQ(result.imported, 3);
    EXPECT_EQ(result.encoding, "UTF-8");

    const auto all = listPersons(db, Selection::AllePersonen);
    ASSERT_EQ(all.size(), 3u);
    // The three rows end up as one active member, one supporting member and one applicant.
    EXPECT_EQ(countPersons(db, Selection::AktiveMitglieder), 1);
    EXPECT_EQ(countPersons(db, Selection::Foerdermitglieder), 1);
    EXPECT_EQ(countPersons(db, Selection::Bewerber), 1);
    EXPECT_EQ(field("PERSON", "Vorname", "Name = 'Schmidt'", {}).toString(), "Erika;\nMarie");
    EXPECT_EQ(field("PERSON", "GebDat", "Name = 'Müller'", {}).toString(), "03.04.1961");
    const int mueller = field("PERSON", "PNr", "Name = 'Müller'", {}).toInt();
    EXPECT_EQ(gardensOf(db, mueller), QStringList{gnr("12")});
    EXPECT_TRUE(tenantFlag("12"));
    EXPECT_TRUE(tenantFlag("12A"));
    const auto mandate = storedMandate(db, mueller, 2026);
    ASSERT_TRUE(mandate);
    EXPECT_EQ(mandate->MandatID, "AB-C/12");
    EXPECT_EQ(mandate->IBAN, "DE89370400440532013000");
    EXPECT_EQ(mandate->MandatDatum, "01.03.2026");
    EXPECT_EQ(mandate->Bankname, "Commerzbank");
}

TEST_F(MemberTest, AnyBadRowImportsNothingAndEveryBadRowIsNamed) {
    garden("12");
    garden("12A");
    storage::insertRow(db, "MANDAT", {{"PNr", 99}, {"Jahr", "2026"}, {"Name", "Alt"}, {"Vorname", "Anton"},
                                      {"MandatID", "ALT-0001"}});
    QByteArray content = QByteArray(kHeader) +
                         "Eins;Anna;w;;;;;ja;01.01.2000;a;;;;;;\n"                              // 2
                         "Zwei;Bert;m;;;;;ja;01.01.2000;a;;12;;;;\n"                            // 3
                         "Drei;Carl;m;;;;;ja;01.01.2000;a;;12;;;;\n"                            // 4 garden taken by line 3
                         "Vier;Dora;w;;;;;nein;;a;;;;;;\n"                                      // 5 applicants cannot be 'a'
                         "Fünf;Emil;m;;;;;ja;;-;;;;;;\n"                                        // 6 no entry date
                         "Sechs;Fritz;m;;;;;ja;01.01.2000;a;l;;DE88370400440532013000;;SECHS-1;\n"  // 7 bad IBAN
                         "Sieben;Gabi;w;;;;;ja;01.01.2000;a;l;;;;alt-0001;\n"                   // 8 reference taken
                         "Acht;Hans;m;;;;31.02.1970;nein;;;;;;;;\n"                             // 9 no date
                         "Neun;Ida;w;;;;;nein;;;;99;;;;\n";                                     // 10 no such garden
    const ImportResult result = importPersons(app, content);
    const std::vector<std::pair<int, QString>> expected{
        {4, "Der Garten 12 ist bereits verpachtet."},
        {5, "Der Beitragsstatus 'a' ist nur für Mitglieder: Spalte Mitglied = ja und Eintrittsdatum."},
        {6, "Bitte zuerst Eintrittsdatum erfassen."},
        {7, "Die Prüfziffer der IBAN stimmt nicht. Bitte die IBAN noch einmal vergleichen."},
        {8, "Die Mandats-ID ist bereits für Alt,Anton vergeben."},
        {9, "'31.02.1970'  ist kein gültiges Datum!"},
        {10, "Den Garten 99 gibt es nicht."},
    };
    std::vector<std::pair<int, QString>> got;
    for (const auto& p : result.problems) got.emplace_back(p.line, p.message);
    EXPECT_EQ(result.imported, 0);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(count("PERSON") + count("MITGLIED") + count("PAECHTER"), 0);
    EXPECT_EQ(count("MANDAT"), 1);
    EXPECT_FALSE(tenantFlag("12"));
}

// The command as the reviewers run it: a good file, then one with a bad IBAN in line 7.
TEST_F(MemberTest, ImportCommandAllOrNothing) {
    garden("12");
    garden("12A");
    assoc.db().Trans_Com();
    // The lambda writes the content to a file in the start directory, runs the import command on
    // it, and passes back the error text and the exit code.
    auto run = [&](const QByteArray& content, QString* err) {
        const QString file = assoc.paths().startDir + "/mitglieder.csv";
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const test::CliResult r = test::runCli(
            assoc.paths().startDir, {"--verein", assoc.paths().name, "--today", "01.03.2026", "import", "persons", file});
        *err = r.err;
        return r.exitCode;
    };
    QString err;
    QByteArray bad = QByteArray(kHeader);
    // Row i sits on file line i, from 2 to 9, each with its own reference REF-000i, so the mandate
    // references never clash. Only row 7 gets the IBAN whose last digit differs.
    for (int i = 2; i <= 9; ++i)
        bad += QByteArray("Person") + QByteArray::number(i) + ";Vorname;w;;;;;ja;01.01.2000;a;l;;" +
               (i == 7 ? "DE89370400440532013001" : "DE89370400440532013000") + ";;REF-000" + QByteArray::number(i) +
               ";\n";
    // The same file in the spreadsheet's code page: "Müller" as Windows-1252.
    bad.replace("Person3", "M\xfcller");
    EXPECT_EQ(run(bad, &err), 1);
    EXPECT_EQ(err, "Fehler: Die Datei wurde nicht eingelesen; nichts wurde geändert. Fehlerhafte Zeilen:\n"
                   "Zeile 7: Die Prüfziffer der IBAN stimmt nicht. Bitte die IBAN noch einmal vergleichen.\n");
    EXPECT_EQ(count("PERSON"), 0);

    bad.replace("DE89370400440532013001", "DE89370400440532013000");
    EXPECT_EQ(run(bad, &err), 0) << err.toStdString();
    EXPECT_EQ(count("PERSON"), 8);
    // The name in the other code page is stored as proper Unicode, so the decoded text matches the
    // UTF-8 spelling.
    EXPECT_EQ(count("PERSON", "Name = ?", {QString::fromUtf8("Müller")}), 1);
    EXPECT_EQ(count("MANDAT"), 8);

    EXPECT_EQ(run(goodFile(), &err), 0) << err.toStdString();
    EXPECT_EQ(count("PERSON"), 11);
    // The good file adds two tenancies, for gardens "12" and "12A".
    EXPECT_EQ(count("PAECHTER"), 2);
}

// decodeSpreadsheetText returns the decoded text and reports the detected encoding through the
// pointer. A leading UTF-8 mark is recognised and left out of the text.
TEST(PersonImportText, Windows1252IsDetected) {
    QString encoding;
    EXPECT_EQ(decodeSpreadsheetText("M\xfcller \x80 Stra\xdf" "e", &encoding), QString::fromUtf8("Müller € Straße"));
    EXPECT_EQ(encoding, "Windows-1252");
    EXPECT_EQ(decodeSpreadsheetText("\xef\xbb\xbfM\xc3\xbcller", &encoding), QString::fromUtf8("Müller"));
    EXPECT_EQ(encoding, "UTF-8");
}

// Three encodings of the same two rows must each import both persons. The second data row has no
// trailing semicolon and is still accepted. Each run is rolled back by its Transaction, so the
// next one starts from an empty table. Then four faulty files must each give exactly one problem
// with its line, and nothing stays behind.
TEST_F(MemberTest, FilesAreReadWholeOrRefusedWithTheLine) {
    const QByteArray simple = "Name;Vorname;\nM\xc3\xbcller;Hans;\nSchulz;Eva\n";
    // UTF-16 with its mark, and lines ended by CR alone, read as the same two persons.
    QByteArray utf16("\xff\xfe");
    const QString text = QString::fromUtf8(simple);
    // The raw UTF-16 code units of the text are appended after the mark, two bytes for each unit.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray crOnly = simple;
    crOnly.replace('\n', '\r');
    for (const QByteArray& file : {simple, utf16, crOnly}) {
        storage::Transaction undo(db);
        const ImportResult r = importPersons(app, file);
        ASSERT_TRUE(r.ok()) << r.problems.front().message.toStdString();
        EXPECT_EQ(r.imported, 2);
        EXPECT_EQ(count("PERSON", "Name = ?", {QString::fromUtf8("Müller")}), 1);
        undo.rollback();
    }

    const struct {
        QByteArray file;
        int line;
        const char* message;
    } refused[] = {
        {"Name;Vorname\nM\xc3\xbcller;Hans\nM\xfcller;Hans\n", 1,
         "Die Datei ist uneinheitlich kodiert: Zeile 3 ist kein UTF-8"},
        {QByteArray("N\0a\0m\0e\0", 8), 1, "Die Datei enthält Null-Zeichen"},
        {QByteArray("Name;Vorname\nA\x1b[2J;B\n"), 2, "Die Spalte 'Name' enthält ein Steuerzeichen."},
        {"Name;Vorname\nA;" + QByteArray(41, 'x') + "\n", 2, "Die Spalte 'Vorname' ist länger als 40 Zeichen."},
    };
    for (const auto& c : refused) {
        const ImportResult r = importPersons(app, c.file);
        ASSERT_EQ(r.problems.size(), 1u) << c.message;
        EXPECT_EQ(r.problems.front().line, c.line) << c.message;
        EXPECT_TRUE(r.problems.front().message.startsWith(QString::fromUtf8(c.message)))
            << r.problems.front().message.toStdString();
    }
    EXPECT_EQ(count("PERSON"), 0);
}

TEST_F(MemberTest, HeaderProblemsAreReportedBeforeAnyRow) {
    const ImportResult result = importPersons(app, "Name;PNr;Geloescht\nA;1;0\n");
    ASSERT_EQ(result.problems.size(), 3u);
    EXPECT_TRUE(result.problems[0].message.startsWith("Die Spalte 'PNr' kann nicht eingelesen werden."));
    EXPECT_TRUE(result.problems[1].message.startsWith("Die Spalte 'Geloescht' kann nicht eingelesen werden."));
    EXPECT_EQ(result.problems[2].message, "Die Spalte 'Vorname' fehlt in der Kopfzeile.");
    EXPECT_EQ(result.problems[2].line, 1);
}

}  // namespace
