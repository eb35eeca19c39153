// First-start initialisation on a small item template: p (lease), f (partner's federation
// contribution), j (receivables) and u (levies, which get no item of their own).
#include "storage/database_init.h"
#include "storage/row_writer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::storage;

namespace {

// SetUp empties the account, item, text, closing-control, status and item-template tables;
// KONTENRAHMEN and ZAHLUNGSSTEUERUNG stay as the association has them. It then fills the template
// with codes p, f, j and u. Each template row gives Postennr, EKontoNr/AKontoNr and EKgr/AKgr,
// which DatenbankInit turns into items and year-bound accounts.
class DatabaseInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Database& db = a.db();
        for (const char* t : {"KONTO", "RECHNUNGSPOSTEN", "RECHNUNGSTEXT", "ABSCHLUSSSTEUERUNG", "PROGRAMMSTATUS",
                              "RECHNUNGSSTEUERUNG"})
            db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        RowInserter item(db, QStringLiteral("RECHNUNGSSTEUERUNG"),
                         {"Kennzeichen", "Bezeichnung", "Kurztext", "Postennr", "EKontoNr", "AKontoNr", "EKgr", "AKgr"});
        item.insert({QStringLiteral("p"), QStringLiteral("Pacht"), QStringLiteral("Pacht"), 10, 3100, 6100, 3100, 6100});
        item.insert({QStringLiteral("f"), QStringLiteral("Verbandsbtr. Partner"), QStringLiteral("Part.Vbd"), 70, 2200,
                     5200, 2200, 5200});
        // j uses 1401 for all four numbers, so both sides of its item resolve to one account, and
        // accounts() lists it once.
        item.insert({QStringLiteral("j"), QStringLiteral("Forderungen"), QStringLiteral("Forderg."), 900, 1401, 1401,
                     1401, 1401});
        // u is in the template, but the expected rows show it gets neither an item nor the
        // accounts 2300/5300.
        item.insert({QStringLiteral("u"), QStringLiteral("Umlagen"), QStringLiteral("Umlage"), 200, 2300, 5300, 2300,
                     5300});
    }

    // Lists a year's accounts as "KNr Bezeichnung SaldoText" in KNr order, so one comparison
    // covers number, name and balance side together.
    QStringList accounts(int year) {
        QStringList out;
        for (const Row& r : a.db().select(QStringLiteral("SELECT KNr, Bezeichnung, SaldoText FROM KONTO WHERE Jahr = ? "
                                                         "ORDER BY KNr"),
                                          {year}))
            out << QStringLiteral("%1 %2 %3").arg(r.text("KNr"), r.text("Bezeichnung"), r.text("SaldoText"));
        return out;
    }
    // Joins each item of a year to its two accounts on IKNr, so the result shows the visible KNr
    // behind Einnahmenkontonr and Ausgabenkontonr rather than internal numbers.
    QStringList items(int year) {
        QStringList out;
        for (const Row& r : a.db().select(
                 QStringLiteral("SELECT p.PostenNr, p.Bezeichnung, e.KNr AS E, x.KNr AS A FROM RECHNUNGSPOSTEN p "
                                "JOIN KONTO e ON e.IKNr = p.Einnahmenkontonr JOIN KONTO x ON x.IKNr = p.Ausgabenkontonr "
                                "WHERE p.Jahr = ? ORDER BY p.PostenNr"),
                 {year}))
            out << QStringLiteral("%1 %2 %3/%4").arg(r.text("PostenNr"), r.text("Bezeichnung"), r.text("E"), r.text("A"));
        return out;
    }
    // Takes the first column of a single-value query as an int; the tests use it for counts.
    int count(const char* sql) { return a.db().scalar(QString::fromLatin1(sql)).toInt(); }

    test::TestAssociation a;
};

TEST_F(DatabaseInitTest, CreatesExactlyTheYearBoundRows) {
    DatabaseInit init(a.db(), a.ui, a.log());
    ASSERT_TRUE(init.DatenbankInit(2026));
    // After a successful run the test commits with Trans_Com; the failure tests below show that
    // DatenbankInit rolls back on its own when it fails.
    a.db().Trans_Com();

    // Items f name their accounts "Beitrag Landesv."; j has one account for both sides, on the
    // debit side of its asset group; u has none.
    const QStringList year2026{"1401 Forderungen Soll",    "2200 Beitrag Landesv. Haben", "3100 Pacht Haben",
                               "5200 Beitrag Landesv. Soll", "6100 Pacht Soll",
                               "9000 Saldenvorträge Sachkonten VORTR", "9800 Vortrag / Gruppensumme VORTR",
                               "9801 Vortrag / Gruppensumme VORTR"};
    EXPECT_EQ(accounts(2026), year2026);
    // mid(0, 5) relies on ORDER BY KNr putting the five item accounts, all below 9000, ahead of
    // 9000, 9800 and 9801.
    EXPECT_EQ(accounts(2027), year2026.mid(0, 5));  // the carry-forward accounts only for the year itself
    // The same three items, numbers and accounts are expected for the following year as well.
    const QStringList itemRows{"10 Pacht 3100/6100", "70 Verbandsbtr. Partner 2200/5200", "900 Forderungen 1401/1401"};
    EXPECT_EQ(items(2026), itemRows);
    EXPECT_EQ(items(2027), itemRows);

    // the three payment texts come with their wording, enclosures and signatory empty
    QStringList texts;
    for (const Row& r : a.db().select(QStringLiteral("SELECT Kennzeichen, Bezeichnung, Jahr, Zeile1 FROM RECHNUNGSTEXT "
                                                     "ORDER BY Kennzeichen")))
        texts << r.text("Kennzeichen") + u' ' + r.text("Bezeichnung") + u' ' + r.text("Jahr") + u' ' + r.text("Zeile1");
    // Rows come in Kennzeichen order a, b, l, u, z. The trailing space on a and z is their empty
    // Zeile1 joined on after the year.
    EXPECT_EQ(texts, (QStringList{"a Anlagen 2026 ", "b Barzahlung 2026 Bitte zahlen Sie {Betrag} bis zum {Fälligkeit} bar beim",
                                  "l Lastschrift 2026 SEPA-Lastschrift: Wir ziehen {Betrag} am {Fälligkeit} ein.",
                                  "u Überweisung 2026 Bitte überweisen Sie {Betrag} bis zum {Fälligkeit}",
                                  "z Unterzeichner 2026 "}));

    // The status row sets Jahresrechnung, Jahresabschluss and Kalenderjahr to the init year, and
    // JErstellung to one year earlier.
    const auto status = a.db().selectOne(QStringLiteral("SELECT * FROM PROGRAMMSTATUS"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->toInt("Jahresrechnung"), 2026);
    EXPECT_EQ(status->toInt("JErstellung"), 2025);
    EXPECT_EQ(status->toInt("Jahresabschluss"), 2026);
    EXPECT_EQ(status->toInt("Kalenderjahr"), 2026);
    EXPECT_EQ(status->text("ResText"), QStringLiteral("7.0"));

    // Every payment-control row uses account 20000, and at least one row exists.
    EXPECT_EQ(count("SELECT count(*) FROM ZAHLUNGSSTEUERUNG WHERE KontoNr <> 20000"), 0);
    EXPECT_GT(count("SELECT count(*) FROM ZAHLUNGSSTEUERUNG"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM ABSCHLUSSSTEUERUNG WHERE Jahr = 2026 AND Abschlusstyp = 'b' "
                    "AND Bestaetigt = 0 AND Gebucht = 0"),
              1);
    // A run that succeeds shows no message of any kind.
    EXPECT_TRUE(a.ui.shown().empty());
}

// The closing control is first changed to type e and confirmed. The second run must replace it
// with one fresh row of type b, and must not duplicate accounts, items, texts or the status row.
TEST_F(DatabaseInitTest, SecondRunCreatesNothingTwiceAndReplacesTheClosingControl) {
    DatabaseInit init(a.db(), a.ui, a.log());
    ASSERT_TRUE(init.DatenbankInit(2026));
    a.db().Trans_Com();
    a.db().exec(QStringLiteral("UPDATE ABSCHLUSSSTEUERUNG SET Abschlusstyp = 'e', Bestaetigt = 1"));
    const int kontos = count("SELECT count(*) FROM KONTO");

    ASSERT_TRUE(init.DatenbankInit(2026));
    a.db().Trans_Com();
    EXPECT_EQ(count("SELECT count(*) FROM KONTO"), kontos);
    // Six items: the three template codes p, f and j, for each of the two years.
    EXPECT_EQ(count("SELECT count(*) FROM RECHNUNGSPOSTEN"), 6);
    // Five texts, all for the init year only.
    EXPECT_EQ(count("SELECT count(*) FROM RECHNUNGSTEXT"), 5);
    EXPECT_EQ(count("SELECT count(*) FROM PROGRAMMSTATUS"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM ABSCHLUSSSTEUERUNG WHERE Abschlusstyp = 'b' AND Bestaetigt = 0"), 1);
}

// One existing text of the year is enough to stop all five from being created, so only the
// inserted z row remains: the check is for any text of the year, not for each code.
TEST_F(DatabaseInitTest, AnExistingTextOfTheYearBlocksAllOthers) {
    insertRow(a.db(), QStringLiteral("RECHNUNGSTEXT"),
              {{"Kennzeichen", QStringLiteral("z")}, {"Bezeichnung", QStringLiteral("Unterzeichner")}, {"Jahr", 2026}});
    DatabaseInit init(a.db(), a.ui, a.log());
    ASSERT_TRUE(init.DatenbankInit(2026));
    a.db().Trans_Com();
    EXPECT_EQ(count("SELECT count(*) FROM RECHNUNGSTEXT"), 1);
}

TEST_F(DatabaseInitTest, AMissingCarryForwardGroupRollsEverythingBack) {
    // Without the KONTENRAHMEN row whose Anfangskonto is 9000, the carry-forward accounts cannot
    // be created. The whole run must then roll back, including items and accounts made before that
    // step.
    a.db().exec(QStringLiteral("DELETE FROM KONTENRAHMEN WHERE Anfangskonto = 9000"));
    DatabaseInit init(a.db(), a.ui, a.log());
    EXPECT_FALSE(init.DatenbankInit(2026));
    EXPECT_FALSE(a.db().inTransaction());
    // The group number is appended to the message with no space between them.
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")), QStringList{"Fehler beim Anlegen der Vortragskonten.9000"});
    EXPECT_EQ(count("SELECT count(*) FROM PROGRAMMSTATUS"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM KONTO"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM RECHNUNGSPOSTEN"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM RECHNUNGSTEXT"), 0);
}

TEST_F(DatabaseInitTest, AStorageErrorOfACreatorIsReportedAndRolledBack) {
    // An account 3100 of the year without its item: creating the lease item's income account
    // collides with the (Jahr, KNr) uniqueness.
    insertRow(a.db(), QStringLiteral("KONTO"),
              {{"IKNr", 500}, {"KNr", 3100}, {"Jahr", 2026}, {"Bezeichnung", QStringLiteral("Alt")},
               {"Steuerschluessel", QStringLiteral("0")}, {"Abgeschlossen", false}, {"Saldo", mv(Money())}});
    DatabaseInit init(a.db(), a.ui, a.log());
    // The collision surfaces as a storage error in three places: one error message starting
    // "BDEFehler: Konto ", an information message naming the step and account 3100, and a "BDE"
    // entry in the log file.
    EXPECT_FALSE(init.DatenbankInit(2026));
    const QStringList errors = a.ui.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("BDEFehler: Konto "))) << errors.front().toStdString();
    EXPECT_EQ(a.ui.texts(QStringLiteral("information")).last(),
              QStringLiteral("Fehler beim Anlegen der Rechnungskonten.3100"));
    EXPECT_TRUE(test::readTextFile(a.log().filePath()).contains(QStringLiteral("BDE      Konto ")));
    // The test's own row was committed before; nothing of the initialisation stays.
    EXPECT_EQ(count("SELECT count(*) FROM KONTO"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM PROGRAMMSTATUS"), 0);
}

}  // namespace
