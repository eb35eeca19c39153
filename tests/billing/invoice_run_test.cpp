// The annual invoice run: hand-worked invoices, posting as receivables, and the year's state
// through creation, failure and take-back.
#include "billing/invoice_posting.h"
#include "billing/invoice_run.h"
#include "billing/invoice_takeback.h"
#include "billing/invoiced_persons.h"
#include "invoice_fixture.h"
#include "storage/run_protocol.h"

using namespace plvx;
using namespace plvx::billing;
using plvx::test::eur;

namespace {

class InvoiceRun : public test::InvoiceTest {
protected:
    std::optional<InvoiceRunResult> run(const QString& date = "15.03.2026") { return runInvoiceCreation(app, date); }
    bool takeBack() {
        ui.answerOkCancel(true);
        return takeBackInvoiceRun(app);
    }
    // Every field of every account, the receivables account's side word among them.
    QString konto() { return dump("KONTO", "IKNr"); }
    QStringList protocol() { return storage::RunProtocol(db).lines(); }

    // A small association with one person for every case worked out by hand below.
    void handWorkedCases() {
        price("Pachtpreis1", 0.0225);
        price("Pachtpreis2", 0.3333);
        price("Wohnpreis", 0.125);
        price("Grundsteuerpreis", 0.0456);
        fees("a", "20,00", "40,00", "3,00");
        fees("e", "10,00", "15,00", "1,00");

        person(1, "Acker", "Anna", "-");
        garden(1, "0001", 250, 1, {{"WGBerechnung", "q"}, {"Wohnflaeche", 10.0}, {"GrundPauschal", storage::mv(eur("7,50"))}});
        person(2, "Brandt", "Bernd", "-");
        garden(2, "0002", 123.5, 2, {{"WGBerechnung", "p"}, {"Wohnpauschal", storage::mv(eur("12,34"))},
                                     {"GBerechnung", "q"}, {"Grundflaeche", 100.0}});
        person(3, "Claus", "Carl");
        person(4, "Claus", "Dora", "e");
        partners(3, 4);
        person(5, "Ebert", "Emil");
        person(6, "Ebert", "Fritz", "e");
        partners(5, 6);
        const int levyNr = levy("Wegebau", "10,00");
        ASSERT_TRUE(assign(billing::ItemKind::Levy, levyNr, 6));
        person(7, "Frei", "Franz", "-");
        person(8, "Gast", "Gerd", "-");
        storage::insertRow(db, "ARBEIT", {{"PNr", 8}, {"Jahr", 2026}, {"Anteil", storage::mv(eur("30,00"))},
                                          {"Geleistet", storage::mv(eur("30,00"))}});
        person(9, "Hinz", "Hilde", "-");
        db.exec("UPDATE MITGLIED SET BetragInd1 = ?, TextInd1 = 'Zaun', BetragInd2 = ?, TextInd2 = 'Gutschrift' "
                "WHERE MNr = 9",
                {qint64(eur("5,00").units()), qint64(eur("-5,00").units())});
        person(10, "Igel", "Ida", "-");
        settlement("SABRECHNUNG", 10, "End", "-12,40");
        settlement("WABRECHNUNG", 10, "Std", "33,30");
        settlement("WABRECHNUNG", 10, "ZwV", "99,99");  // interim: not invoiced
        settlement("WABRECHNUNG", 10, "Std", "77,77", 2025);
        person(11, "Jung", "Jan", "b");  // an applicant is invoiced without being a member
        fees("b", "0", "25,00");
    }
    bool assign(billing::ItemKind kind, int nr, int pnr) {
        storage::insertRow(db, billing::assignmentTable(kind), {{"MNr", pnr}, {billing::itemKey(kind), nr}, {"Jahr", 2026}});
        return true;
    }
};

TEST_F(InvoiceRun, HandWorkedInvoicesHaveEveryLineToTheCent) {
    handWorkedCases();
    const auto result = run();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->created);
    EXPECT_TRUE(result->posted);

    const struct {
        int pnr;
        QStringList lines;
        const char* total;
    } cases[] = {
        // lease 250 m² × 0.0225 = 5.625 → 5.63; residential 10 m² × 0.125; charges flat
        {1, {"p 5,63", "n 1,25", "r 7,50"}, "14,38"},
        // lease 123.5 × 0.3333 = 41.16255 → 41.16; residential flat; charges 100 m² × 0.0456
        {2, {"p 41,16", "n 12,34", "r 4,56"}, "58,06"},
        // the partner without an invoice of her own pays through his: e, f and her extra on l
        {3, {"l 20,00", "b 40,00", "l 3,00", "e 15,00", "f 10,00", "l 1,00"}, "89,00"},
        // the partner has a levy, so an invoice of his own, and nothing lands on hers
        {5, {"l 20,00", "b 40,00", "l 3,00"}, "63,00"},
        {6, {"l 10,00", "b 15,00", "l 1,00", "u 10,00"}, "36,00"},
        // work share equal to the credit: a line of 0.00, the invoice stays
        {8, {"g 0,00"}, "0,00"},
        // individual amounts 5 and −5: one x line of 0.00
        {9, {"x 0,00"}, "0,00"},
        // final settlements only, of this year; an electricity credit lowers the total
        {10, {"s -12,40", "w 33,30"}, "20,90"},
        {11, {"b 25,00"}, "25,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pnr);
        ASSERT_TRUE(hasInvoice(c.pnr));
        EXPECT_EQ(lines(c.pnr), c.lines);
        EXPECT_EQ(invoiceMoney(c.pnr, "Rechnungsbetrag"), eur(c.total));
        EXPECT_EQ(invoiceMoney(c.pnr, "Restbetrag"), eur(c.total));
    }
    // the partner folded into an invoice, and a member with nothing to pay, get none
    EXPECT_FALSE(hasInvoice(4));
    EXPECT_FALSE(hasInvoice(7));

    // the fields the print reads
    EXPECT_EQ(invoiceText(1, "Rechnungsnr"), "20261");
    EXPECT_EQ(invoiceText(1, "Bezeichnung"), "Acker 2026 Kol. 1 GNr. 0001");
    EXPECT_EQ(invoiceText(1, "Ueberschrift"), "2026/1/0001");
    EXPECT_EQ(invoiceText(1, "Rechnungsdatum"), "15.03.2026");
    EXPECT_EQ(invoiceMoney(1, "Wohn"), eur("1,25"));
    EXPECT_EQ(invoiceMoney(1, "PauschGrundst"), eur("7,50"));
    EXPECT_EQ(invoiceMoney(2, "PauschWohn"), eur("12,34"));
    EXPECT_EQ(invoiceMoney(2, "Wohn"), Money());
    EXPECT_EQ(invoiceMoney(2, "Grundsteuer"), eur("4,56"));
    EXPECT_EQ(invoiceText(3, "NamePartner"), "Dora Claus");
    EXPECT_EQ(invoiceText(5, "NamePartner"), "");
    EXPECT_EQ(invoiceText(3, "Bezeichnung"), "Claus 2026");
    EXPECT_EQ(invoiceMoney(8, "GutGemArb"), eur("30,00"));
    EXPECT_EQ(invoiceMoney(10, "Stromgeld"), eur("-12,40"));
    EXPECT_EQ(invoiceText(10, "Strom"), "1");
    EXPECT_EQ(invoiceMoney(10, "Wassergeld"), eur("33,30"));
    EXPECT_EQ(field("PROGRAMMSTATUS", "JErstellung", "1 = 1", {}).toInt(), 2026);
    EXPECT_EQ(result->invoices, 9);
    EXPECT_EQ(result->total, eur("306,34"));
}

TEST_F(InvoiceRun, PostingBooksEveryLineAgainstTheReceivablesAndTakesBackExactly) {
    handWorkedCases();
    const QString before = konto();
    ASSERT_TRUE(run().has_value());

    // one booking and one SOLLSTELLUNG row per line, every invoice posted
    EXPECT_EQ(count("BUCHUNG"), count("RECHNUNGSDETAIL"));
    EXPECT_EQ(count("SOLLSTELLUNG"), count("RECHNUNGSDETAIL"));
    EXPECT_EQ(count("JAHRESRECHNUNG", "Sollstellung = 0"), 0);
    // the electricity credit is a debit on the income account, the receivables on credit
    const auto credit = db.selectOne("SELECT b.Buchungstyp, b.Betrag, b.Belegnr, b.Datum, b.Text, k.KNr, g.KNr AS GKNr "
                                     "FROM BUCHUNG b JOIN KONTO k ON k.IKNr = b.Konto JOIN KONTO g ON g.IKNr = b.Gegenkonto "
                                     "WHERE k.KNr = 3500");
    ASSERT_TRUE(credit.has_value());
    EXPECT_EQ(credit->text("Buchungstyp"), "s");
    EXPECT_EQ(credit->money("Betrag"), eur("12,40"));
    EXPECT_EQ(credit->text("Belegnr"), "202610");
    EXPECT_EQ(credit->text("Datum"), "15.03.2026");
    EXPECT_EQ(credit->text("Text"), "Igel 2026");
    EXPECT_EQ(credit->toInt("GKNr"), 1401);
    // Σ invoice totals = receivables balance = Σ lines
    const auto receivables = bookkeeping::accountByNumber(db, 2026, 1401);
    ASSERT_TRUE(receivables.has_value());
    const Money totals = money("JAHRESRECHNUNG", "sum(Rechnungsbetrag)", "1 = 1", {});
    EXPECT_EQ(totals, eur("306,34"));
    EXPECT_EQ(receivables->Stand, totals);
    EXPECT_EQ(money("RECHNUNGSDETAIL", "sum(Betrag)", "1 = 1", {}), totals);
    EXPECT_EQ(receivables->Haben, eur("12,40"));
    EXPECT_EQ(receivables->Soll, eur("318,74"));
    EXPECT_EQ(bookkeeping::accountByNumber(db, 2026, 3100)->Haben, eur("46,79"));

    // taking the run back leaves every account field as it was, byte for byte
    ASSERT_TRUE(takeBack());
    EXPECT_EQ(konto(), before);
    EXPECT_EQ(count("BUCHUNG"), 0);
    EXPECT_EQ(count("SOLLSTELLUNG"), 0);
    EXPECT_EQ(count("JAHRESRECHNUNG"), 0);
    EXPECT_EQ(count("RECHNUNGSDETAIL"), 0);
    EXPECT_EQ(state(), "2025");
}

TEST_F(InvoiceRun, AYearBeforeTheCalendarYearPostsOnNewYearsDay) {
    person(1, "Acker", "Anna");
    fees("a", "0", "40,00");
    db.exec("UPDATE PROGRAMMSTATUS SET Kalenderjahr = 2027");
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(field("BUCHUNG", "Datum", "1 = 1", {}).toString(), "01.01.2026");
    EXPECT_EQ(invoiceText(1, "Rechnungsdatum"), "15.03.2026");
}

TEST_F(InvoiceRun, TheYearsStateMovesOnlyBetweenTheYearBeforeAndTheYear) {
    handWorkedCases();
    const QString konto0 = konto();
    ASSERT_TRUE(run().has_value());
    const QString invoices = dump("JAHRESRECHNUNG", "Rechnungsnr");
    const QString details = dump("RECHNUNGSDETAIL", "ENr", "Rechnungsnr, PostenINr, Betrag");

    // a second run is refused
    ui.clearRecord();
    EXPECT_FALSE(run().has_value());
    EXPECT_EQ(ui.texts("information"), QStringList{"Jahresrechnungen bereits erstellt"});

    // no take-back while a collective payment of the year exists
    storage::insertRow(db, "SAMMELZAHLUNG", {{"SZNr", 1}, {"Typ", "L"}, {"Jahr", 2026}});
    EXPECT_FALSE(takeBackInvoiceRun(app));
    EXPECT_EQ(ui.texts("error").last(), "Lastschriftdatenträger wurde bereits erstellt.\n\rBitte erst zurücknehmen!");
    db.exec("UPDATE SAMMELZAHLUNG SET Typ = 'G'");
    EXPECT_FALSE(takeBackInvoiceRun(app));
    EXPECT_EQ(ui.texts("error").last(), "Gutschriftdatenträger wurde bereits erstellt.\n\rBitte erst zurücknehmen!");
    db.exec("DELETE FROM SAMMELZAHLUNG");
    EXPECT_EQ(dump("JAHRESRECHNUNG", "Rechnungsnr"), invoices);

    // cancelled at the question: nothing happens
    ui.answerOkCancel(false);
    EXPECT_FALSE(takeBackInvoiceRun(app));
    EXPECT_EQ(state(), "2026");

    // take-back, then a new run gives the same invoices
    ASSERT_TRUE(takeBack());
    EXPECT_EQ(state(), "2025");
    EXPECT_EQ(konto(), konto0);
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(dump("JAHRESRECHNUNG", "Rechnungsnr"), invoices);
    EXPECT_EQ(dump("RECHNUNGSDETAIL", "ENr", "Rechnungsnr, PostenINr, Betrag"), details);

    // taking back twice: the second says there is nothing, and the state stays at Y − 1
    ASSERT_TRUE(takeBack());
    ui.clearRecord();
    EXPECT_FALSE(takeBackInvoiceRun(app));
    EXPECT_EQ(ui.texts("information"), QStringList{"Für 2026 wurden keine Jahresrechnungen erstellt!"});
    EXPECT_EQ(state(), "2025");
}

TEST_F(InvoiceRun, AFailingPersonLeavesNothingOfTheRun) {
    fees("a", "0", "40,00");
    person(1, "Acker", "Anna");
    person(1234567, "Zu", "Lang");  // seven digits do not fit the invoice number
    const QString konto0 = konto();
    const auto result = run();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->created);
    EXPECT_TRUE(result->showProtocol);
    EXPECT_EQ(ui.texts("error"), QStringList{"Fehler bei der Erstellung der Jahresrechnungen!"});
    EXPECT_EQ(protocol(), (QStringList{"Erstellung der Jahresrechnungen für 2026", "Fehler: 1234567:Zu,Lang"}));
    EXPECT_EQ(count("JAHRESRECHNUNG"), 0);
    EXPECT_EQ(state(), "2025");
    EXPECT_EQ(konto(), konto0);
    // and a take-back after it has nothing to do and does not walk the year back
    EXPECT_FALSE(takeBackInvoiceRun(app));
    EXPECT_EQ(state(), "2025");
}

TEST_F(InvoiceRun, AStorageErrorWhileMarkingStopsTheRunAndKeepsTheFlags) {
    fees("a", "0", "40,00");
    person(1, "Acker", "Anna");
    person(2, "Brandt", "Bernd");
    db.exec("UPDATE PERSON SET Rechnung = 0");
    db.exec("CREATE TRIGGER broken BEFORE UPDATE OF Rechnung ON PERSON WHEN NEW.PNr = 2 "
            "BEGIN SELECT RAISE(ABORT, 'Platte voll'); END");
    EXPECT_FALSE(run().has_value());
    EXPECT_FALSE(ui.texts("error").isEmpty());
    EXPECT_EQ(count("PERSON", "Rechnung = 1"), 0);
    EXPECT_EQ(count("JAHRESRECHNUNG"), 0);
    EXPECT_EQ(state(), "2025");
}

TEST_F(InvoiceRun, WhoIsMarkedForAnInvoiceWhateverTheMarkWasBefore) {
    const int wege = levy("Wegebau");
    person(1, "Acker", "Anna");                        // a member: invoiced
    person(2, "Brandt", "Bernd", "a", true);           // deleted
    person(3, "Cordes", "Carla", "b");                 // billed without being a member
    person(4, "Dahl", "Dora");
    db.exec("UPDATE PERSON SET Mitglied = 0 WHERE PNr = 4");  // neither member nor "b"
    person(5, "Ebert", "Emil", "e");                   // "e" with nothing to pay
    person(6, "Funk", "Frida", "e");                   // "e" with a levy
    storage::insertRow(db, "MITGLIED_UMLAGE", {{"MNr", 6}, {"UNr", wege}, {"Jahr", year}});
    person(7, "Gerber", "Gustav", "e");                // "e" with community work of any year
    storage::insertRow(db, "ARBEIT", {{"PNr", 7}, {"Jahr", 2020}, {"Anteil", storage::mv(eur("1,00"))}});
    const QString expected = "1:1 2:0 3:1 4:0 5:0 6:1 7:1";
    for (const char* before : {"0", "1", "NULL"}) {
        db.exec(QStringLiteral("UPDATE PERSON SET Rechnung = ") + before);
        billing::markInvoicedPersons(db);
        QStringList marks;
        for (const auto& r : db.select("SELECT PNr, Rechnung FROM PERSON ORDER BY PNr"))
            marks << r.text("PNr") + ':' + r.text("Rechnung");
        EXPECT_EQ(marks.join(' '), expected) << "marked before: " << before;
    }
}

TEST_F(InvoiceRun, APostingErrorTakesBackEveryPostingAndKeepsTheInvoices) {
    fees("a", "0", "40,00");
    person(1, "Acker", "Anna");
    person(2, "Brandt", "Bernd");
    const QString konto0 = konto();
    db.exec("CREATE TRIGGER broken BEFORE INSERT ON SOLLSTELLUNG WHEN NEW.Rechnungsnr = 20262 "
            "BEGIN SELECT RAISE(ABORT, 'Platte voll'); END");
    const auto result = run();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->created);
    EXPECT_FALSE(result->posted);
    EXPECT_EQ(ui.texts("error"), QStringList{"Fehler bei der Sollstellung der Jahresrechnungen!"});
    EXPECT_EQ(protocol(), (QStringList{"Sollstellung Jahresrechnungen 2026", "Fehler: 2:Brandt,Bernd"}));
    EXPECT_EQ(count("JAHRESRECHNUNG", "Sollstellung = 0"), 2);
    EXPECT_EQ(count("BUCHUNG"), 0);
    EXPECT_EQ(konto(), konto0);
    EXPECT_EQ(state(), "2026");
    // the unposted invoices can be taken back
    EXPECT_TRUE(takeBack());
    EXPECT_EQ(count("JAHRESRECHNUNG"), 0);
}

TEST_F(InvoiceRun, ATakeBackThatFailsMidwayChangesNothing) {
    fees("a", "0", "40,00");
    person(1, "Acker", "Anna");
    person(2, "Brandt", "Bernd");
    ASSERT_TRUE(run().has_value());
    const QString konto1 = konto();
    const QString all = dump("JAHRESRECHNUNG", "Rechnungsnr") + dump("BUCHUNG", "BNr") + dump("SOLLSTELLUNG", "SNr");
    db.exec("CREATE TRIGGER broken BEFORE DELETE ON JAHRESRECHNUNG WHEN OLD.PNr = 2 "
            "BEGIN SELECT RAISE(ABORT, 'Platte voll'); END");
    EXPECT_FALSE(takeBack());
    EXPECT_EQ(dump("JAHRESRECHNUNG", "Rechnungsnr") + dump("BUCHUNG", "BNr") + dump("SOLLSTELLUNG", "SNr"), all);
    EXPECT_EQ(konto(), konto1);
    EXPECT_EQ(state(), "2026");
    EXPECT_TRUE(protocol().contains("Fehler: 2:Brandt,Bernd"));
}

TEST_F(InvoiceRun, TheInvoiceDateIsAskedForAndChecked) {
    fees("a", "0", "40,00");
    person(1, "Acker", "Anna");
    ui.answerYesNo(false);
    ui.answerText(QStringLiteral("31.02.2026"));
    ui.answerText(QStringLiteral("010426"));
    ASSERT_TRUE(runInvoiceCreation(app).has_value());
    EXPECT_EQ(ui.texts("confirmYesNo"), QStringList{"Rechnungsdatum 01.03.2026"});
    EXPECT_EQ(ui.texts("error"), QStringList{"'31.02.2026'  ist kein gültiges Datum!"});
    EXPECT_EQ(invoiceText(1, "Rechnungsdatum"), "01.04.2026");

    // cancelled at the date: nothing is created
    ASSERT_TRUE(takeBack());
    ui.answerYesNo(false);
    ui.answerText(std::nullopt);
    EXPECT_FALSE(runInvoiceCreation(app).has_value());
    EXPECT_EQ(count("JAHRESRECHNUNG"), 0);
}

// The invoice date is the booking date of every posting when the billing year is the calendar
// year: it must lie in that year. Otherwise the postings are dated 01.01. of the billing year.
TEST_F(InvoiceRun, AnInvoiceDateOutsideThePostingYearIsRefused) {
    fees("a", "0", "40,00");
    person(1, "Acker", "Anna");
    const struct {
        int calendarYear;
        const char* date;
        const char* bookedOn;  // nullptr: refused
    } cases[] = {
        {2026, "15.01.2027", nullptr},
        {2026, "31.12.2025", nullptr},
        {2026, "31.12.2026", "31.12.2026"},
        {2027, "15.01.2027", "01.01.2026"},  // a year behind the calendar: New Year's Day of 2026
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        db.exec("UPDATE PROGRAMMSTATUS SET Kalenderjahr = ?", {c.calendarYear});
        ui.clearRecord();
        const auto result = run(QString::fromLatin1(c.date));
        if (!c.bookedOn) {
            EXPECT_FALSE(result.has_value());
            EXPECT_EQ(ui.texts("error"), QStringList{"Rechnungsdatum muß in 2026 liegen!"});
            EXPECT_EQ(count("JAHRESRECHNUNG"), 0);
            EXPECT_EQ(state(), "2025");
            continue;
        }
        ASSERT_TRUE(result.has_value() && result->posted);
        EXPECT_EQ(field("BUCHUNG", "Datum", "1 = 1", {}).toString(), QString::fromLatin1(c.bookedOn));
        ASSERT_TRUE(takeBack());
    }

    // asked for: a refused date asks again
    db.exec("UPDATE PROGRAMMSTATUS SET Kalenderjahr = 2026");
    ui.clearRecord();
    ui.answerYesNo(false);
    ui.answerText(QStringLiteral("15.01.2027"));
    ui.answerText(QStringLiteral("30.12.2026"));
    ASSERT_TRUE(runInvoiceCreation(app).has_value());
    EXPECT_EQ(ui.texts("error"), QStringList{"Rechnungsdatum muß in 2026 liegen!"});
    EXPECT_EQ(invoiceText(1, "Rechnungsdatum"), "30.12.2026");
    EXPECT_EQ(field("BUCHUNG", "Datum", "1 = 1", {}).toString(), "30.12.2026");
}

// A line or an invoice beyond what a payment can be typed for stops the run and names the person;
// before, a lease beyond the money type wrapped round and was left out without a word.
TEST_F(InvoiceRun, AnInvoiceBeyondTheLimitStopsTheRunNamingThePerson) {
    fees("a", "0", "40,00");
    person(1, "Acker", "Anna");
    person(2, "Brandt", "Bernd");
    garden(2, "0002", 450, 1);
    const QString konto0 = konto();
    const struct {
        double price;
        const char* individual;
    } cases[] = {
        {1e20, "0"},          // price × area beyond any integer
        {5e6, "0"},           // 2.250.000.000,00 € of lease
        {0.35, "900000000"},  // each line fits, five of them do not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        price("Pachtpreis1", c.price);
        for (int i = 1; i <= 5; ++i)
            db.exec(QStringLiteral("UPDATE MITGLIED SET BetragInd%1 = ? WHERE MNr = 2").arg(i),
                    {qint64(eur(c.individual).units())});
        ui.clearRecord();
        const auto result = run();
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->created);
        EXPECT_EQ(ui.texts("error"),
                  (QStringList{"Die Jahresrechnung für Brandt, Bernd (Person 2) übersteigt den Höchstbetrag von "
                               "1.000.000.000,00 €. Bitte Preise, Beiträge und Flächen prüfen.",
                               "Fehler bei der Erstellung der Jahresrechnungen!"}));
        EXPECT_TRUE(protocol().contains("Fehler: 2:Brandt,Bernd: Der Betrag ist zu groß für die Berechnung."))
            << protocol().join(u'\n').toStdString();
        EXPECT_EQ(count("JAHRESRECHNUNG"), 0);
        EXPECT_EQ(state(), "2025");
        EXPECT_EQ(konto(), konto0);
    }
}

// An invoice that no SEPA file, payment code or print filter reaches is never paid: the run names
// the persons without a payment type and creates nothing. Nothing to pay needs no payment type.
TEST_F(InvoiceRun, InvoicesWithoutAPaymentTypeStopTheRunNamingThePersons) {
    fees("a", "0", "40,00");
    person(1, "Acker", "Anna");
    person(2, "Brandt", "Bernd");
    person(3, "Claus", "Carl");
    person(4, "Frei", "Franz", "-");  // an empty invoice, dropped
    db.exec("UPDATE PERSON SET Zahlungsartschluessel = NULL WHERE PNr = 2");
    db.exec("UPDATE PERSON SET Zahlungsartschluessel = '' WHERE PNr IN (3, 4)");
    const auto result = run();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->created);
    EXPECT_EQ(ui.texts("error"),
              QStringList{"Die Jahresrechnungen wurden nicht erstellt: 2 Personen mit einer Rechnung haben keine Zahlungsart "
                          "(Lastschrift, Überweisung oder Bar). Bitte eine Zahlungsart eintragen bei:\nBrandt, Bernd (2)\n"
                          "Claus, Carl (3)"});
    EXPECT_TRUE(protocol().contains("Fehler: 2:Brandt,Bernd: keine Zahlungsart")) << protocol().join(u'\n').toStdString();
    EXPECT_EQ(count("JAHRESRECHNUNG"), 0);
    EXPECT_EQ(count("BUCHUNG"), 0);
    EXPECT_EQ(state(), "2025");

    db.exec("UPDATE PERSON SET Zahlungsartschluessel = 'u' WHERE PNr IN (2, 3)");
    ui.clearRecord();
    const auto again = run();
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->posted);
    EXPECT_EQ(count("JAHRESRECHNUNG"), 3);
}

TEST_F(InvoiceRun, InsuranceFeesAreRefreshedByKind) {
    fees("a", "0", "0");
    person(1, "Acker", "Anna");
    person(2, "Brandt", "Bernd");
    const int uniform = insurance("Unfall", billing::kFeeUniform);
    db.exec("UPDATE VERSICHERUNG SET Beitrag = ? WHERE VNr = ?", {qint64(eur("4,50").units()), uniform});
    const int graduated = insurance("Laube", billing::kFeeGraduated);
    storage::insertRow(db, "STAFFELBEITRAG", {{"ENr", 77}, {"VNr", graduated}, {"SNr", 1}, {"Bezeichnung", "groß"},
                                              {"Betrag", storage::mv(eur("12,00"))}});
    storage::insertRow(db, "MITGLIED_VERSICHERUNG", {{"MNr", 1}, {"VNr", uniform}, {"Jahr", 2026}, {"Betrag", storage::mv(eur("1,00"))}});
    storage::insertRow(db, "MITGLIED_VERSICHERUNG", {{"MNr", 2}, {"VNr", graduated}, {"StaffelNr", 77}, {"Jahr", 2026},
                                                     {"Betrag", storage::mv(eur("1,00"))}});
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(lines(1), QStringList{"v 4,50"});
    EXPECT_EQ(lines(2), QStringList{"v 12,00"});
    EXPECT_EQ(invoiceText(2, "VersText2"), "groß");
    EXPECT_EQ(invoiceMoney(2, "Vers2"), eur("12,00"));
}

}  // namespace
