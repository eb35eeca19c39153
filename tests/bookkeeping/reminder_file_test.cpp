// The control file for reminder letters: the open invoices of the year numbered in the chosen
// order, the first one included, and written in the Windows code page with CR LF; and the
// proposal of how the accounts divide into assets and liabilities.
#include "bookkeeping/balance_proposal.h"
#include "bookkeeping/reminder_file.h"
#include "books_fixture.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"

#include <QFile>

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

// Every test starts from four people, two colonies, two gardens and five invoices, all stored with
// RNr 9 so the tests can tell which marks the numbering clears and which it sets.
class ReminderFileTest : public test::Books {
protected:
    void SetUp() override {
        auto& db = a.db();
        // Only name, first name and postcode vary; the postcodes put Becker (09000) before Zander
        // (10115) and Müller (12000).
        auto person = [&](int pnr, const char* name, const char* vorname, const char* plz) {
            storage::insertRow(db, "PERSON", {{"PNr", pnr}, {"Name", name}, {"Vorname", vorname}, {"PLZ", plz},
                                              {"Strasse", "Hauptstr. 1"}, {"LKZ", "D"}, {"Ort", "Berlin"}});
        };
        person(1, "Zander", "Anna", "10115");
        person(2, "Müller", "Jörg", "12000");
        person(3, "Becker", "Bernd", "09000");
        person(4, "Schulz", "Otto", "10000");
        // Only Müller gets member number, phone and e-mail, so the file test sees these columns
        // filled in one row and empty in the others.
        db.exec("UPDATE PERSON SET Mitgliedsnummer = 57, TelNrP = '030 1', EMail1 = 'joerg@example.org' WHERE PNr = 2");
        storage::insertRow(db, "KOLONIE", {{"KolonieNr", 1}, {"Text", "Nord"}});
        // Colony 2 names person 3 under MNr, which appears as Obmann "Bernd Becker" in Müller's
        // row; colony 1 has none and gives a single space.
        storage::insertRow(db, "KOLONIE", {{"KolonieNr", 2}, {"Text", "Süd"}, {"MNr", 3}});
        // Garden 0002 lies in colony 1, so colony order puts Zander before Müller although
        // Müller's garden number is lower.
        storage::insertRow(db, "GARTEN", {{"GNr", "0002"}, {"GBez", "2"}, {"Kolonie", 1}});
        storage::insertRow(db, "GARTEN", {{"GNr", "0001"}, {"GBez", "1"}, {"Kolonie", 2}});
        // Becker leases no garden, so his row has empty Kolonie and Garten columns and comes last
        // in colony order.
        storage::insertRow(db, "PAECHTER", {{"MNr", 1}, {"GNr", "0002"}});
        storage::insertRow(db, "PAECHTER", {{"MNr", 2}, {"GNr", "0001"}});
        invoice(20261, 1, "2026", "Garten 2 Zander", "50", "50");
        invoice(20262, 2, "2026", "Garten 1 Müller", "80", "12.5");
        invoice(20263, 3, "2026", "Kein Garten Becker", "100", "100");
        // Rest 0 makes this invoice paid and the next one lies in 2025; neither is numbered or
        // written.
        invoice(20264, 4, "2026", "Bezahlt Schulz", "60", "0");
        invoice(20251, 1, "2025", "Vorjahr Zander", "40", "40");
    }
    void invoice(int nr, int pnr, const char* jahr, const char* bez, const char* betrag, const char* rest) {
        storage::insertRow(a.db(), "JAHRESRECHNUNG",
                           {{"Rechnungsnr", nr}, {"PNr", pnr}, {"Rechnungsdatum", "01.03.2026"}, {"Rechnungsjahr", jahr},
                            {"Rechnungsbetrag", storage::mv(eur(betrag))}, {"Sollstellung", true},
                            {"Restbetrag", storage::mv(eur(rest))}, {"Gedruckt", true}, {"Bezeichnung", bez},
                            {"Anrede", "Herrn"}, {"RNr", 9}});
    }
    // Drops the header and keeps the second semicolon field, the Name column:
    // "Herrn;Zander;Anna;..." gives "Zander".
    QStringList names(const QStringList& lines) {
        QStringList out;
        for (const QString& l : lines.mid(1)) out << l.section(';', 1, 1);
        return out;
    }
};

TEST_F(ReminderFileTest, EveryOpenInvoiceOfTheYearInTheChosenOrder) {
    const struct {
        InvoiceOrder order;
        QStringList names;
    } cases[] = {
        {InvoiceOrder::Rechnung, {"Müller", "Zander", "Becker"}},
        {InvoiceOrder::Name, {"Becker", "Müller", "Zander"}},
        {InvoiceOrder::Plz, {"Becker", "Zander", "Müller"}},
        // colony 1 before colony 2, the person without a garden last
        {InvoiceOrder::Kolonie, {"Zander", "Müller", "Becker"}},
    };
    // All orders run on the same data, so each round must replace the previous marks: the count
    // stays 3 and the lowest mark 1.
    for (const auto& c : cases) {
        EXPECT_EQ(numberOpenInvoices(a.db(), 2026, c.order), 3);
        // Rechnung order expects Müller, Zander, Becker although Zander holds the lowest invoice
        // number, 20261.
        EXPECT_EQ(names(reminderFileLines(a.db())), c.names) << int(c.order);
        // The paid invoice and the one of another year are not marked any more.
        EXPECT_EQ(count("SELECT COUNT(*) FROM JAHRESRECHNUNG WHERE RNr > 0"), 3);
        EXPECT_EQ(count("SELECT MIN(RNr) FROM JAHRESRECHNUNG WHERE RNr > 0"), 1);
    }
}

TEST_F(ReminderFileTest, FileAsTheWordProcessorReadsIt) {
    const QString path = a.paths().startDir + "/mahnung.txt";
    ASSERT_TRUE(createReminderFile(app, 2026, InvoiceOrder::Rechnung, path));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Die Datei " + path + " wurde erstellt."});
    // Umlauts are single code-page bytes, amounts carry a decimal comma and a trailing space, the
    // empty Zahlungsdatum ends each row with a semicolon, and every line ends in CR LF.
    const QByteArray expected =
        "Anrede;Name;Vorname;Strasse;LKZ;PLZ;Ort;TelnrP;TelnrG;TelnrFax;TelnrMobil;Email;Mitgliedsnr;Kolonie;Garten;"
        "Obmann;Rechnung;Rechnungsdatum;Rechnungsbetrag;Restbetrag;Zahlungsdatum\r\n"
        "Herrn;M\xFCller;J\xF6rg;Hauptstr. 1;D;12000;Berlin;030 1;;;;joerg@example.org;57;2;1;Bernd Becker;"
        "Garten 1 M\xFCller;01.03.2026;80,00 ;12,50 ;\r\n"
        "Herrn;Zander;Anna;Hauptstr. 1;D;10115;Berlin;;;;;;;1;2; ;Garten 2 Zander;01.03.2026;50,00 ;50,00 ;\r\n"
        "Herrn;Becker;Bernd;Hauptstr. 1;D;09000;Berlin;;;;;;;;; ;Kein Garten Becker;01.03.2026;100,00 ;100,00 ;\r\n";
    EXPECT_EQ(test::fileBytes(path), expected);

    // A target that cannot be written leaves nothing behind and says so.
    a.ui.clearRecord();
    // The directory fehlt does not exist, so the file cannot be opened.
    EXPECT_FALSE(createReminderFile(app, 2026, InvoiceOrder::Name, a.paths().startDir + "/fehlt/mahnung.txt"));
    ASSERT_EQ(a.ui.texts("error").size(), 1);
    EXPECT_TRUE(a.ui.texts("error")[0].startsWith("Datei kann nicht angelegt werden"));
    EXPECT_FALSE(QFile::exists(a.paths().startDir + "/fehlt/mahnung.txt"));
}

TEST_F(ReminderFileTest, NoOpenInvoiceGivesTheHeaderOnly) {
    const QString path = a.paths().startDir + "/leer.txt";
    ASSERT_TRUE(createReminderFile(app, 2024, InvoiceOrder::Name, path));
    EXPECT_EQ(test::fileBytes(path).count("\r\n"), 1);
    // Even the RNr 9 of the 2025 invoice is cleared, so numbering resets marks beyond the chosen
    // year.
    EXPECT_EQ(count("SELECT COUNT(*) FROM JAHRESRECHNUNG WHERE RNr <> 0"), 0);
}

TEST_F(ReminderFileTest, BalanceProposalBySideOfTheCurrentBalance) {
    open(1000);
    open(1100);
    open(1200);
    open(1600);
    // Writes the signed Stand, the unsigned Saldo and the side text; 1100 stays untouched and
    // shows 0,00 € with no side.
    auto stand = [&](int knr, const char* s, const char* saldo, const char* side) {
        a.db().exec("UPDATE KONTO SET Stand = ?, Saldo = ?, SaldoText = ? WHERE KNr = ? AND Jahr = 2026",
                    {qlonglong(eur(s).units()), qlonglong(eur(saldo).units()), side, knr});
    };
    stand(1000, "150", "150", "Soll");
    stand(1200, "-20", "20", "Haben");  // an overdrawn bank account stands on the liabilities' side
    stand(1600, "500", "500", "Haben");
    // Number and name are padded to 58 characters, e.g. "1000    Kasse" plus 45 spaces; the first
    // side follows the current balance, so the overdrawn 1200 reads PASSIVA while its bracketed
    // side stays AKTIVA.
    const QStringList expected = {
        "Vorschlag Kontenaufteilung Bilanz vom 01.03.2026",
        QString(48, '='),
        "Flüssige Mittel (Kasse und Bank)",
        "1000    Kasse" + QString(45, ' ') + "AKTIVA  (AKTIVA) Saldo: 150,00 € Soll",
        "1100    Sparkonten und Festgeld" + QString(27, ' ') + "AKTIVA  (AKTIVA) Saldo: 0,00 €",
        "1200    Bank" + QString(46, ' ') + "PASSIVA (AKTIVA) Saldo: 20,00 € Haben",
        "Anlagevermögen",
        "Forderungen und sonstige Vermögensgegenstände",
        "1401    Ford. Jahresrechnung" + QString(30, ' ') + "AKTIVA  (AKTIVA) Saldo: 0,00 €",  // opened by the set-up
        "Verbindlichkeiten",
        "1600    Verbindlichkeiten" + QString(33, ' ') + "PASSIVA (PASSIVA) Saldo: 500,00 € Haben",
        "Vereinsvermögen, Rücklagen und Rückstellungen",
        "ACHTUNG: Die Zuordnung ist vom AKTUELLEN KONTENSTAND abhängig und kann sich daher ändern!",
    };
    EXPECT_EQ(balanceProposal(app, 2026), expected);
    EXPECT_EQ(storage::RunProtocol(a.db()).lines(), expected);
}

}  // namespace
