// The bank-data check before a SEPA file, the mandate list and the payment-data lists.
#include "bank/bank_check.h"
#include "storage/run_protocol.h"
#include "support/collection_fixture.h"

using namespace plvx;
using namespace plvx::bank;
using plvx::test::Collection;

namespace {

class BankCheckTest : public ::testing::Test {
protected:
    // The initializers run in the order the members are declared, a before app and c, so both can
    // already use the association; reordering the declarations below would hand them an unbuilt
    // one.
    BankCheckTest() : a(QDate(2026, 10, 15)), app(a.app()), c(a.db(), 2026) {}
    // Reads the run protocol back from the database at each call, so it sees the latest check's
    // lines; after the second run below it holds only that run's lines.
    QStringList protocol() { return storage::RunProtocol(a.db()).lines(); }
    // Runs a one-value query and returns its value as text; the query text is read as Latin-1.
    QString stored(const char* sql) { return a.db().scalar(QString::fromLatin1(sql)).toString(); }

    test::TestAssociation a;
    AppContext app;
    Collection c;
};

TEST_F(BankCheckTest, CountsEveryErrorAndStoresIbansWithoutBlanks) {
    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
    c.person(2, QStringLiteral("Brandt"), QStringLiteral("Bernd"));
    c.person(3, QStringLiteral("Claus"), QStringLiteral("Carla"));
    c.person(4, QStringLiteral("Dorn"), QStringLiteral("Dieter"), QStringLiteral("u"));  // no mandate needed
    // Lower case and blanks in the IBAN: the check reports the digits rule, writes the IBAN back
    // in upper case without blanks, and shows the old and new value.
    c.mandate(1, 2026, {.MandatID = QStringLiteral("M-1"), .IBAN = QStringLiteral("de89 3704 0044 0532 0130 00"),
                        .BIC = QStringLiteral("COBADEFFXXX")});
    // The empty BIC and date are set on purpose; Albers's mandate leaves the date out yet gets no
    // date error, so the fixture fills one in when it is not named.
    c.mandate(2, 2026, {.MandatID = QStringLiteral("M-2ä"), .IBAN = QStringLiteral("DE89370400440532013000"),
                        .BIC = QString(), .MandatDatum = QString()});

    const auto errors = Bankverbindungen_pruefen(app);
    ASSERT_TRUE(errors);
    // Five counted errors: one for Albers's IBAN, three for Brandt (the 'ä' in the ID, the missing
    // date, the missing BIC) and one for Claus without a mandate; the corrected-IBAN lines are
    // notes, not errors, and Dorn with type 'u' is skipped.
    EXPECT_EQ(*errors, 5);
    EXPECT_EQ(protocol(),
              (QStringList{QStringLiteral("Fehler: Albers, Anna : Die IBAN darf ab der dritten Stelle nur Zahlen enthalten."),
                           QStringLiteral("   de89 3704 0044 0532 0130 00 -> DE89370400440532013000"),
                           QStringLiteral("Sonderzeichen entfernt!"),
                           QStringLiteral("Fehler: Brandt, Bernd : Mandats-ID enthält unzulässige Zeichen: ä"),
                           QStringLiteral("Fehler: Brandt, Bernd : Unterschriftsdatum Mandat fehlt"),
                           QStringLiteral("Fehler: Brandt, Bernd : BIC nicht gepflegt."),
                           QStringLiteral("Fehler: Claus, Carla : Kein Lastschriftmandat vorhanden. "),
                           QStringLiteral("Es wurden 5 Fehler gefunden.")}))
        << protocol().join(u'\n').toStdString();
    EXPECT_EQ(stored("SELECT IBAN FROM MANDAT WHERE PNr = 1"), QStringLiteral("DE89370400440532013000"));

    // mended data: a second run finds nothing
    a.db().exec(QStringLiteral("UPDATE MANDAT SET MandatID = 'M-2', MandatDatum = '2020-01-01', BIC = 'COBADEFF' WHERE PNr = 2"));
    // Brandt was mended above and Claus gets a mandate here, so every person that needs one has a
    // complete mandate and the count drops to 0.
    c.mandate(3, QStringLiteral("M-3"));
    EXPECT_EQ(Bankverbindungen_pruefen(app), 0);
    EXPECT_EQ(protocol(), QStringList{QStringLiteral("Es wurden keine Fehler gefunden.")});
}

TEST_F(BankCheckTest, AssociationAccount) {
    // incomplete: one line replaces the other association checks
    c.verein("Bankname", QString());
    // With the bank name and creditor ID both empty, the check writes only the one 'not completely
    // maintained' line and counts it as a single error.
    c.verein("GlaeubigerID", QString());
    EXPECT_EQ(Bankverbindungen_pruefen(app), 1);
    EXPECT_EQ(protocol().first(), QStringLiteral("Fehler: Bankverbindung für den Verein nichtvollständig gepflegt!"));

    // without direct-debit payers no creditor identifier is needed
    c.verein("Bankname", QStringLiteral("Sparkasse"));
    EXPECT_EQ(Bankverbindungen_pruefen(app), 0);

    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
    c.mandate(1, QStringLiteral("M-1"));
    // The trailing blank in the BIC is removed, stored (checked below) and noted with
    // 'Sonderzeichen entfernt!' without adding to the count; the one error is the creditor ID that
    // Albers's mandate now needs.
    c.verein("BIC", QStringLiteral("COBADEFF "));
    EXPECT_EQ(Bankverbindungen_pruefen(app), 1);
    EXPECT_EQ(protocol(), (QStringList{QStringLiteral("Fehler: Bankverbindung Verein Gläubiger-ID fehlt. "),
                                       QStringLiteral("Sonderzeichen entfernt!"), QStringLiteral("Es wurden 1 Fehler gefunden.")}))
        << protocol().join(u'\n').toStdString();
    EXPECT_EQ(stored("SELECT BIC FROM VEREIN"), QStringLiteral("COBADEFF"));
}

TEST_F(BankCheckTest, OnlyInvoicedPersonsAreChecked) {
    c.person(1, QStringLiteral("Gone"), QStringLiteral("Gerd"));
    a.db().exec(QStringLiteral("UPDATE PERSON SET Geloescht = 1 WHERE PNr = 1"));
    c.person(2, QStringLiteral("Friend"), QStringLiteral("Fred"));
    a.db().exec(QStringLiteral("UPDATE PERSON SET Mitglied = 0, Beitragsschluessel = 'f' WHERE PNr = 2"));
    c.person(3, QStringLiteral("Applicant"), QStringLiteral("Alma"));
    a.db().exec(QStringLiteral("UPDATE PERSON SET Mitglied = 0, Beitragsschluessel = 'b' WHERE PNr = 3"));
    // Only the applicant is checked: the deleted person and the non-member with key 'f' give no
    // line, while the non-member with key 'b' keeps c.person's default payment type and so needs a
    // mandate.
    EXPECT_EQ(Bankverbindungen_pruefen(app), 1);
    EXPECT_EQ(protocol().first(), QStringLiteral("Fehler: Applicant, Alma : Kein Lastschriftmandat vorhanden. "));
}

// An invoiced person without a payment type is in no SEPA file, gets no payment code and no print
// filter picks the invoice: the check names them (before, it found no error).
TEST_F(BankCheckTest, InvoicedPersonsWithoutAPaymentTypeAreErrors) {
    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"), QString());
    c.person(2, QStringLiteral("Brandt"), QStringLiteral("Bernd"), QStringLiteral("b"));
    c.person(3, QStringLiteral("Claus"), QStringLiteral("Carla"), QStringLiteral("x"));
    // Albers with no payment type and Claus with the unknown type 'x' are the two errors; Brandt
    // with 'b' passes without a mandate.
    EXPECT_EQ(Bankverbindungen_pruefen(app), 2);
    EXPECT_EQ(protocol(),
              (QStringList{QStringLiteral("Fehler: Albers, Anna : Keine Zahlungsart (Lastschrift, Überweisung, Bar) angegeben."),
                           QStringLiteral("Fehler: Claus, Carla : Keine Zahlungsart (Lastschrift, Überweisung, Bar) angegeben."),
                           QStringLiteral("Es wurden 2 Fehler gefunden.")}))
        << protocol().join(u'\n').toStdString();
}

TEST_F(BankCheckTest, MandateList) {
    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
    c.person(2, QStringLiteral("Brandt"), QStringLiteral("Bernd"));
    c.mandate(1, QStringLiteral("M-1"));
    // The result counts the mandates found, 1; Brandt's missing mandate appears as an error line
    // but is not counted, and the block shows the fixture's default date, IBAN and BIC with an
    // empty bank name.
    EXPECT_EQ(Lastschriftmandate_ausgeben(app), 1);
    EXPECT_EQ(protocol(), (QStringList{QStringLiteral("Lastschriftmandate: "), QStringLiteral("------------------- "), QString(),
                                       QStringLiteral("Albers, Anna"),
                                       QStringLiteral("Mandat- ID: M-1  unterschrieben am: 01.05.2020"),
                                       QStringLiteral("  IBAN: DE89370400440532013000  BIC:  COBADEFFXXX"),
                                       QStringLiteral("  Bank: "), QString(),
                                       QStringLiteral("Fehler: Brandt, Bernd : Kein Lastschriftmandat vorhanden. "),
                                       QStringLiteral(" Es wurden 1 Lastschriftmandate gefunden.")}));
}

TEST_F(BankCheckTest, PaymentDataLists) {
    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
    c.person(2, QStringLiteral("Brandt"), QStringLiteral("Bernd"), QStringLiteral("b"));
    c.mandate(1, QStringLiteral("M-1"));
    // 12000 cents is Albers's 120,00 € debit; Brandt's -1550 cents, a -15,50 € invoice, is a
    // credit and shows up under 'g' below.
    c.invoice(1, Money::fromCents(12000));
    c.invoice(2, Money::fromCents(-1550));

    // Type 'l' lists debits: the header carries the association's date, and each payer gets a name
    // line padded to 50 characters before the amount, then a BIC/IBAN line indented by five
    // blanks.
    EXPECT_TRUE(Zahlungsdaten(app, QStringLiteral("l"), false));
    const QStringList l = protocol();
    EXPECT_EQ(l.first(), QStringLiteral("Zahlungsverkehr Bank: Bereitstehende Daten Jahresrechnung LASTSCHRIFTEN vom 15.10.2026"));
    EXPECT_EQ(l.at(1), QString(QStringLiteral("Name, Vorname  Kolonie/Garten") + QString(21, u' ') + QStringLiteral("Betrag") +
                               QString(14, u' ')));
    EXPECT_EQ(l.at(3), QStringLiteral("Albers, Anna").leftJustified(50) + QStringLiteral("120,00 €"));
    EXPECT_EQ(l.at(4), QStringLiteral("     COBADEFFXXX/DE89370400440532013000"));
    EXPECT_EQ(l.last(), QStringLiteral("Gefundene Datensätze: 1"));

    // credits whatever the payment method; the missing mandate is noted, the invoice listed
    EXPECT_TRUE(Zahlungsdaten(app, QStringLiteral("g"), false));
    EXPECT_TRUE(protocol().contains(QStringLiteral("Fehler: Bankverbindung Brandt, Bernd nicht gepflegt!")));
    EXPECT_EQ(protocol().last(), QStringLiteral("Gefundene Datensätze: 1"));

    // The return is true when the list found records and false when it found none, as with type
    // 'u' here.
    EXPECT_FALSE(Zahlungsdaten(app, QStringLiteral("u"), false));
    EXPECT_EQ(protocol().last(), QStringLiteral("Gefundene Datensätze: 0"));
}

}  // namespace
