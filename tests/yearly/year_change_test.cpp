// The year change: what is carried into the next year, the renaming of a doubled mandate
// reference, and that running a change twice gives the same database as running it once.
#include "billing/yearly_items.h"
#include "bookkeeping/accounts.h"
#include "yearly/year_change.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"
#include "support/database_dump.h"
#include "support/faulty_disk.h"
#include "support/test_support.h"

#include <sqlite3.h>

using namespace plvx;
using namespace plvx::yearly;
using plvx::test::eur;

namespace {

class YearChange : public ::testing::Test {
protected:
    test::FaultyDisk disk;  // before the association: its database goes through it
    test::TestAssociation assoc;
    AppContext app = assoc.app();
    storage::Database& db = assoc.db();
    ScriptedInteraction& ui = assoc.ui;

    int item(billing::ItemKind kind, const QString& name, const QString& fee = billing::kFeeIndividual) {
        billing::ItemInput in{name, QString(), eur("10,00"), fee};
        const auto nr = billing::createItem(app, kind, in);
        EXPECT_TRUE(nr.has_value());
        return nr.value_or(0);
    }
    void person(int pnr, const QString& name) {
        storage::insertRow(db, "PERSON", {{"PNr", pnr}, {"Name", name}, {"Vorname", "V"}, {"Mitglied", true}});
    }
    void mandate(int pnr, const QString& year, const QString& id) {
        storage::insertRow(db, "MANDAT", {{"PNr", pnr}, {"Jahr", year}, {"Name", "N"}, {"MandatID", id},
                                          {"IBAN", "DE89370400440532013000"}, {"Verwendet", true}});
    }
    QString mandateOf(int pnr, const QString& year) {
        return db.scalar("SELECT MandatID FROM MANDAT WHERE PNr = ? AND Jahr = ?", {pnr, year}).toString();
    }
    int count(const QString& sql, const QVariantList& params = {}) { return db.scalar(sql, params).toInt(); }

    // A billing year 2026 with something of every kind to carry.
    void fill() {
        for (int p : {1, 2, 3}) person(p, QStringLiteral("P%1").arg(p));
        item(billing::ItemKind::Levy, "Wegebau");
        item(billing::ItemKind::Levy, "Strom-Umlage");
        const int third = item(billing::ItemKind::Levy, "Zaunbau");
        storage::insertRow(db, "MITGLIED_UMLAGE", {{"MNr", 1}, {"UNr", third}, {"Jahr", 2026}});
        const int laube = item(billing::ItemKind::Insurance, "Laube", billing::kFeeGraduated);
        storage::insertRow(db, "STAFFELBEITRAG", {{"ENr", 500}, {"VNr", laube}, {"SNr", 1}, {"Bezeichnung", "klein"},
                                                  {"Betrag", storage::mv(eur("5,00"))}});
        storage::insertRow(db, "STAFFELBEITRAG", {{"ENr", 501}, {"VNr", laube}, {"SNr", 2}, {"Bezeichnung", "groß"},
                                                  {"Betrag", storage::mv(eur("9,00"))}});
        storage::insertRow(db, "MITGLIED_VERSICHERUNG", {{"MNr", 2}, {"VNr", laube}, {"StaffelNr", 501}, {"Jahr", 2026},
                                                         {"Betrag", storage::mv(eur("9,00"))}});
        db.exec("UPDATE RECHNUNGSTEXT SET Zeile1 = 'Bitte zahlen' WHERE Jahr = 2026 AND Kennzeichen = 'u'");
        storage::insertRow(db, "WZEITRAUM", {{"AbrJahr", 2026}, {"Zaehler1", 2025}, {"Zaehler2", 2026}});
        mandate(1, "2026", "M-ONE");
        mandate(2, "2026", "M-TWO");
        ui.clearRecord();
    }
};

TEST_F(YearChange, TheBillingYearChangeCarriesEverythingYearlyIntoTheNextYear) {
    fill();
    ASSERT_TRUE(JahreswechselRechnung(app, 2027));

    // a levy with running number 3: item base + 2, accounts base + 2
    const auto levy = billing::itemByRunning(db, billing::ItemKind::Levy, 2027, 3);
    ASSERT_TRUE(levy.has_value());
    EXPECT_EQ(levy->Bezeichnung, "Zaunbau");
    EXPECT_EQ(levy->Betrag, eur("10,00"));
    const auto posten = db.selectOne("SELECT * FROM RECHNUNGSPOSTEN WHERE IPNr = ?", {levy->Rechnungsposten});
    ASSERT_TRUE(posten.has_value());
    EXPECT_EQ(posten->toInt("PostenNr"), 202);
    EXPECT_EQ(bookkeeping::accountByIknr(db, posten->toInt("Einnahmenkontonr"))->KNr, 2302);
    EXPECT_EQ(bookkeeping::accountByIknr(db, posten->toInt("Ausgabenkontonr"))->KNr, 5302);
    EXPECT_EQ(count("SELECT count(*) FROM MITGLIED_UMLAGE WHERE MNr = 1 AND Jahr = 2027 AND UNr = ?", {levy->nr}), 1);

    // the graduated insurance keeps its steps and the member's step
    const auto laube = billing::itemByRunning(db, billing::ItemKind::Insurance, 2027, 1);
    ASSERT_TRUE(laube.has_value());
    EXPECT_EQ(laube->Beitragsart, billing::kFeeGraduated);
    const auto step = db.selectOne("SELECT s.SNr, s.Bezeichnung, s.Betrag, a.Betrag AS fee FROM MITGLIED_VERSICHERUNG a "
                                   "JOIN STAFFELBEITRAG s ON s.ENr = a.StaffelNr WHERE a.MNr = 2 AND a.Jahr = 2027");
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->toInt("SNr"), 2);
    EXPECT_EQ(step->text("Bezeichnung"), "groß");
    EXPECT_EQ(step->money("fee"), eur("9,00"));
    EXPECT_EQ(count("SELECT count(*) FROM STAFFELBEITRAG WHERE VNr = ?", {laube->nr}), 2);

    EXPECT_EQ(db.scalar("SELECT Zeile1 FROM RECHNUNGSTEXT WHERE Jahr = 2027 AND Kennzeichen = 'u'").toString(), "Bitte zahlen");
    const auto period = db.selectOne("SELECT Zaehler1, Zaehler2 FROM WZEITRAUM WHERE AbrJahr = 2027");
    ASSERT_TRUE(period.has_value());
    EXPECT_EQ(period->toInt("Zaehler1"), 2026);
    EXPECT_EQ(period->toInt("Zaehler2"), 2027);
    // a copied mandate counts as not used yet
    EXPECT_EQ(mandateOf(1, "2027"), "M-ONE");
    EXPECT_EQ(count("SELECT count(*) FROM MANDAT WHERE Jahr = '2027' AND Verwendet = 0"), 2);
    EXPECT_EQ(count("SELECT Jahresrechnung FROM PROGRAMMSTATUS"), 2027);
    EXPECT_EQ(count("SELECT JErstellung FROM PROGRAMMSTATUS"), 2026);
    EXPECT_TRUE(ui.texts("error").isEmpty());
}

TEST_F(YearChange, RunningEitherChangeTwiceGivesTheSameDatabaseAsOnce) {
    fill();
    ASSERT_TRUE(JahreswechselRechnung(app, 2027));
    const QStringList once = test::dumpDatabase(db);
    ASSERT_TRUE(JahreswechselRechnung(app, 2027));
    EXPECT_EQ(test::dumpDatabase(db), once);

    ASSERT_TRUE(JahreswechselKalender(app, 2027));
    const QStringList calendarOnce = test::dumpDatabase(db);
    ASSERT_TRUE(JahreswechselKalender(app, 2027));
    EXPECT_EQ(test::dumpDatabase(db), calendarOnce);
}

TEST_F(YearChange, ADoubledMandateReferenceGetsAFreshOneThatCollidesWithNobody) {
    fill();
    person(4, "P4");
    // P2's new-year mandate holds P1's reference; "PLV70-1-2027" is taken by P4 already.
    mandate(2, "2027", "M-ONE");
    mandate(4, "2027", "PLV70-1-2027");
    ASSERT_TRUE(JahreswechselRechnung(app, 2027));
    EXPECT_EQ(mandateOf(1, "2027"), "PLV70-1-2027-2");
    EXPECT_EQ(mandateOf(2, "2027"), "M-ONE");
    EXPECT_EQ(count("SELECT count(*) FROM MANDAT WHERE Jahr = '2027'"), 3);
    EXPECT_EQ(count("SELECT count(DISTINCT MandatID) FROM MANDAT WHERE Jahr = '2027'"), 3);
    const QStringList info = ui.texts("information");
    ASSERT_EQ(info.size(), 1);
    EXPECT_TRUE(info[0].startsWith("Achtung doppelte Mandant ID\rEs wird automatisch korregiert\r"
                                   "neue MandatsID : PLV70-1-2027-2\rT_MandatJahrPNr          : 2\r"))
        << info[0].toStdString();
    EXPECT_TRUE(info[0].contains("\r\rVorJahr: T_MandatVorJahrPNr          : 1\r"));
    EXPECT_TRUE(info[0].endsWith("T_MandatVorJahrBankname     : \r\r\r"));
    // the report is not repeated when the change runs again
    ASSERT_TRUE(JahreswechselRechnung(app, 2027));
    EXPECT_EQ(ui.texts("information").size(), 1);
}

TEST_F(YearChange, TheCalendarYearChangeOpensTheYearsAccounts) {
    ASSERT_TRUE(JahreswechselKalender(app, 2027));
    EXPECT_EQ(count("SELECT count(*) FROM ABSCHLUSSSTEUERUNG WHERE Jahr = 2027 AND Abschlusstyp = 'b'"), 1);
    for (int knr : {9800, 9801}) {
        const auto a = bookkeeping::accountByNumber(db, 2027, knr);
        ASSERT_TRUE(a.has_value()) << knr;
        EXPECT_EQ(a->SaldoText, "Soll");
    }
    // an account of a group used by invoice items comes with its item, not from here
    item(billing::ItemKind::Levy, "Wegebau");
    ASSERT_TRUE(bookkeeping::accountByNumber(db, 2026, 2300).has_value());
    storage::TFTabFunc creators(db, ui, assoc.log());
    const auto bankGroup = bookkeeping::groupContaining(db, 1200);
    ASSERT_TRUE(bankGroup.has_value());
    ASSERT_TRUE(bookkeeping::ensureAccount(db, creators, 2026, 1200, bankGroup->Anfangskonto).has_value());
    db.exec("UPDATE KONTO SET Soll = 500000, Stand = 500000, Saldo = 500000 WHERE KNr = 1200 AND Jahr = 2026");
    ASSERT_TRUE(JahreswechselKalender(app, 2027));
    const auto copied = bookkeeping::accountByNumber(db, 2027, 1200);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->SaldoText, "Soll");
    EXPECT_EQ(copied->Soll, Money());
    EXPECT_FALSE(bookkeeping::accountByNumber(db, 2027, 2300).has_value());
}

// The item step names what failed, in its own words, and goes on with the other items.
TEST_F(YearChange, AnItemThatCannotBeMadeSaysWhichAccountFailed) {
    // The lease item of 2027 is gone but its income account 3100 stayed: making it again collides.
    // The partner item of 2027 is gone and its template names an income account nobody makes.
    db.exec("DELETE FROM RECHNUNGSPOSTEN WHERE Jahr = 2027 AND PostenNr IN (10, 60)");
    db.exec("UPDATE RECHNUNGSSTEUERUNG SET EKontoNr = 4999 WHERE Kennzeichen = 'e'");
    ui.clearRecord();
    EXPECT_FALSE(RechnungspostenFuellen(app, 2027));
    const QStringList errors = ui.texts("error");
    EXPECT_TRUE(errors.contains("Fehler beim Anlegen Einnahmenkonto 3100")) << errors.join(" | ").toStdString();
    EXPECT_TRUE(errors.contains("Einnahmenkonto nicht gefunden 4999")) << errors.join(" | ").toStdString();
    // not the initialisation's words
    EXPECT_FALSE((errors + ui.texts("information")).join(u'|').contains("Rechnungskonten"));
    EXPECT_EQ(count("SELECT count(*) FROM RECHNUNGSPOSTEN WHERE Jahr = 2027 AND PostenNr IN (10, 60)"), 0);
}

// A step that fails makes the change report failure (false) and leaves the database as it was,
// the steps before it undone, so the change can simply run again.
TEST_F(YearChange, AFailedStepIsReportedAsFailureAndTheYearStays) {
    fill();
    db.exec("CREATE TRIGGER no_mandates BEFORE INSERT ON MANDAT BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
    const QStringList before = test::dumpDatabase(db);
    EXPECT_FALSE(JahreswechselRechnung(app, 2027));
    EXPECT_EQ(test::dumpDatabase(db), before);
    EXPECT_EQ(count("SELECT Jahresrechnung FROM PROGRAMMSTATUS"), 2026);
    EXPECT_EQ(count("SELECT count(*) FROM MANDAT WHERE Jahr = '2027'"), 0);
    EXPECT_FALSE(ui.texts("error").isEmpty());
    db.exec("DROP TRIGGER no_mandates");
    EXPECT_TRUE(JahreswechselRechnung(app, 2027));
    EXPECT_EQ(count("SELECT Jahresrechnung FROM PROGRAMMSTATUS"), 2027);
    EXPECT_EQ(count("SELECT count(*) FROM MANDAT WHERE Jahr = '2027'"), 2);
}

// Each change is one transaction: whichever write or sync fails, the database is exactly as before
// (or, where the change went through, as after it), never half carried over.
TEST_F(YearChange, AFailingDiskLeavesEitherChangeWholeOrNotAtAll) {
    fill();
    auto copy = [](sqlite3* to, sqlite3* from) {
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
        ASSERT_NE(b, nullptr);
        sqlite3_backup_step(b, -1);
        ASSERT_EQ(sqlite3_backup_finish(b), SQLITE_OK);
    };
    // What is on the disk, read by a connection of its own (a hot journal is played back).
    auto onDisk = [&] { return test::dumpDatabase(*storage::Database::open(assoc.paths().databaseFile())); };
    const auto before = storage::Database::open(QStringLiteral(":memory:"), storage::Database::Mode::CreateNew);
    copy(before->sqliteHandle(), db.sqliteHandle());
    const QStringList beforeDump = onDisk();
    const std::pair<const char*, bool (*)(AppContext&, int)> changes[] = {{"billing year", &JahreswechselRechnung},
                                                                        {"calendar year", &JahreswechselKalender}};
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        copy(db.sqliteHandle(), before->sqliteHandle());
        disk.count();
        ASSERT_TRUE(change(app, 2027));
        const int operations = disk.operations();
        const QStringList afterDump = onDisk();
        ASSERT_NE(afterDump, beforeDump);
        for (test::FaultyDisk::Fault fault : {test::FaultyDisk::Full, test::FaultyDisk::IoError}) {
            for (int n = 1; n <= operations; ++n) {
                SCOPED_TRACE(QStringLiteral("fault %1 at %2 of %3").arg(int(fault)).arg(n).arg(operations).toStdString());
                copy(db.sqliteHandle(), before->sqliteHandle());
                disk.failAt(n, fault);
                const bool done = change(app, 2027);
                disk.off();
                ASSERT_TRUE(disk.fired());
                const QStringList now = onDisk();
                if (done) EXPECT_EQ(now, afterDump);
                else EXPECT_EQ(now, beforeDump) << "half carried over";
            }
        }
    }
}

}  // namespace
