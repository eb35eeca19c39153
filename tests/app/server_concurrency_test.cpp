// Several board members on one association kept on the server, as they work: two command lines
// and a window save at the same time. No change is lost, runs take turns, numbers stay unique and
// the books stay whole. And what `check` says when the server is out of reach or refuses. These
// run on the test cluster only (the server runs of the suite).

#include "common/lock_holder.h"
#include "masterdata/association_record.h"
#include "masterdata/gardens.h"
#include "masterdata/member_record.h"
#include "masterdata/persons.h"
#include "storage/association_database.h"
#include "storage/run_scope.h"
#include "storage/server_address.h"
#include "support/server_engine.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <functional>
#include <QSet>
#include <future>
#include <optional>

using namespace plvx;

namespace {
const QString kToday = QStringLiteral("01.03.2026");
}  // namespace

TEST(ServerConcurrency, TwoCommandLinesAndAWindowSaveOnOneAssociation) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    AppContext app = a.app();
    const auto pnr = masterdata::createPerson(app);
    ASSERT_TRUE(pnr);
    ASSERT_TRUE(masterdata::savePerson(app, *pnr, {{"Name", "Albers"}, {"Vorname", "Anna"}}));
    const QString person = QString::number(*pnr);

    // The secretary's window shows the person.
    const storage::RecordStamp windowOpened = masterdata::personStamp(a.db(), *pnr);

    // Meanwhile two command lines, at the same moment, each change a field of that person and give
    // it children, whose numbers come from the number allocation.
    auto commandLine = [&](const QString& field, const QString& value, const QString& childName) {
        QStringList failures;
        const auto set = test::runCliOn(a, kToday, {"person", "set", person, field + u'=' + value});
        if (set.exitCode != 0) failures << set.err;
        for (int i = 0; i < 4; ++i) {
            const auto child = test::runCliOn(a, kToday, {"person", "child", "add", person, "--name", childName,
                                                          "--vorname", QString::number(i)});
            if (child.exitCode != 0) failures << child.err;
        }
        return failures;
    };
    // They wait for each other's row and number as long as a user's program would (the suite's
    // short wait is for tests that hold a lock on purpose; a busy machine may take longer).
    std::optional<test::ScopedEnv> patient(std::in_place, "PLVX_BUSY_TIMEOUT_MS", QByteArray("10000"));
    auto treasurer = std::async(std::launch::async, commandLine, QStringLiteral("Strasse"), QStringLiteral("Am Bach 3"),
                                QStringLiteral("Kassierer"));
    auto warden = std::async(std::launch::async, commandLine, QStringLiteral("Ort"), QStringLiteral("Nordheim"),
                             QStringLiteral("Wasserwart"));
    EXPECT_EQ(treasurer.get().join(u'\n'), QString());
    EXPECT_EQ(warden.get().join(u'\n'), QString());
    patient.reset();

    // Neither command line's change overwrote the other's; every child has a number of its own.
    const auto stored = masterdata::loadPerson(a.db(), *pnr, {"Strasse", "Ort"});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->text("Strasse"), QStringLiteral("Am Bach 3"));
    EXPECT_EQ(stored->text("Ort"), QStringLiteral("Nordheim"));
    QSet<int> numbers;
    for (const auto& row : a.db().select(QStringLiteral("SELECT KindNr FROM KIND"))) numbers.insert(row.toInt("KindNr"));
    EXPECT_EQ(numbers.size(), 8);

    // The window saves what it showed: refused, with who changed the person, and nothing overwritten.
    const QVariantMap shown{{"Name", "Albers"}, {"Vorname", "Anna"}, {"Strasse", ""}, {"Ort", ""}, {"TelNrP", "0401234"}};
    EXPECT_FALSE(masterdata::saveMemberRecord(app, *pnr, 2026, shown, windowOpened));
    const QString told = a.ui.texts(QStringLiteral("error")).join(u'\n');
    EXPECT_TRUE(told.startsWith(QStringLiteral("Der Datensatz wurde inzwischen von plvx (plvx-cli auf "))) << told.toStdString();
    const auto kept = masterdata::loadPerson(a.db(), *pnr, {"Strasse", "Ort", "TelNrP"});
    EXPECT_EQ(kept->text("Strasse"), QStringLiteral("Am Bach 3"));
    EXPECT_EQ(kept->text("TelNrP"), QString());
    // Opened anew, the window saves.
    QVariantMap again = shown;
    again.insert(QStringLiteral("Strasse"), QStringLiteral("Am Bach 3"));
    again.insert(QStringLiteral("Ort"), QStringLiteral("Nordheim"));
    EXPECT_TRUE(masterdata::saveMemberRecord(app, *pnr, 2026, again, masterdata::personStamp(a.db(), *pnr)));

    // Runs take turns: while this program runs, the command line's run is refused, naming it.
    {
        storage::RunScope run(app, {.caption = QStringLiteral("Jahresrechnungen")});
        ASSERT_TRUE(run.started());
        const auto refused = test::runCliOn(a, kToday, {"colony", "recalc"});
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("Benutzt von %1 (Prozess %2 auf ")
                                             .arg(thisProgramName())
                                             .arg(QCoreApplication::applicationPid())))
            << refused.err.toStdString();
        EXPECT_TRUE(run.finish());
    }
    const auto after = test::runCliOn(a, kToday, {"colony", "recalc"});
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();

    // And the association is whole.
    const auto check = test::runCliOn(a, kToday, {"check"});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
}

TEST(ServerCheck, AServerOutOfReachARefusedLoginAndMissingRightsAreSaidInGermanAndChangeNothing) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    const QString dir = a.paths().associationDir();
    const storage::ServerAddress good = *storage::readServerAddress(dir);
    // A member of the board whose login the server knows, with rights on nothing of the association.
    const QString role = QStringLiteral("beisitzer_%1").arg(QCoreApplication::applicationPid());
    a.db().exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'geheim'").arg(role));
    struct Case {
        const char* what;
        std::function<void(storage::ServerAddress&)> change;
        const char* grant;
        const char* says;
    };
    const std::vector<Case> cases{
        {"nobody listens", [](auto& s) { s.port = 1; }, nullptr, "Der Datenbankserver ist nicht erreichbar."},
        {"unknown login", [](auto& s) { s.user = QStringLiteral("niemand"); }, nullptr, "Die Anmeldung wurde abgelehnt"},
        {"no schema right", [&](auto& s) { s.user = role; }, nullptr, "darf das Schema"},
        {"no table rights", [&](auto& s) { s.user = role; }, "GRANT USAGE ON SCHEMA %1 TO %2",
         "Der Benutzer darf die Tabelle PERSON auf dem Server nicht lesen und schreiben."},
    };
    {
        test::ScopedEnv limited("PGPASSWORD", "geheim");  // the limited login's; the others find theirs in the password file
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.grant) a.db().exec(QString::fromLatin1(c.grant).arg(good.schema, role));
            storage::ServerAddress address = good;
            c.change(address);
            storage::writeServerAddress(dir, address);
            QFile record(QDir(dir).filePath(QString::fromLatin1(storage::kServerRecordFile)));
            ASSERT_TRUE(record.open(QIODevice::ReadOnly));
            const QByteArray written = record.readAll();
            record.close();
            const auto check = test::runCliOn(a, kToday, {"check"});
            EXPECT_EQ(check.exitCode, 1);
            EXPECT_TRUE(check.err.contains(QString::fromUtf8(c.says))) << check.err.toStdString();
            EXPECT_FALSE(check.err.contains(QStringLiteral("beschädigt"))) << check.err.toStdString();
            EXPECT_FALSE(check.err.contains(QStringLiteral("failed"))) << check.err.toStdString();  // the server's own words
            ASSERT_TRUE(record.open(QIODevice::ReadOnly));
            EXPECT_EQ(record.readAll(), written);
            record.close();
        }
    }
    storage::writeServerAddress(dir, good);
    EXPECT_EQ(test::runCliOn(a, kToday, {"check"}).exitCode, 0);
}

TEST(ServerConcurrency, TheGardenAndTheAssociationsRecordAreNotOverwrittenEither) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    AppContext app = a.app();
    masterdata::GardenData g;
    g.Kolonie = 1;
    g.Flaeche = 300;
    const auto gnr = masterdata::createGarden(app, QStringLiteral("12"), g);
    ASSERT_TRUE(gnr);

    // Both windows open, then another board member's program saves both records.
    const storage::RecordStamp gardenShown = masterdata::gardenStamp(a.db(), *gnr);
    const storage::RecordStamp associationShown = masterdata::associationStamp(a.db());
    auto other = storage::openAssociationDatabase(a.paths());
    ScriptedInteraction otherUi;
    AppContext second{*other, otherUi, a.log(), a.clock, a.paths()};
    masterdata::GardenData theirs = *masterdata::loadGarden(*other, *gnr);
    theirs.Flaeche = 420;
    ASSERT_TRUE(masterdata::updateGarden(second, theirs, masterdata::gardenStamp(*other, *gnr)));
    masterdata::AssociationRecord theirRecord = masterdata::loadAssociationRecord(*other);
    theirRecord.Ort = QStringLiteral("Nordheim");
    ASSERT_TRUE(masterdata::saveAssociationRecord(second, theirRecord, masterdata::associationStamp(*other)));

    // This program's windows save what they showed: refused, naming who changed it; theirs stays.
    masterdata::GardenData mine = *masterdata::loadGarden(a.db(), *gnr);
    mine.Flaeche = 300;
    mine.Text = QStringLiteral("Hecke schneiden");
    EXPECT_FALSE(masterdata::updateGarden(app, mine, gardenShown));
    masterdata::AssociationRecord myRecord = masterdata::loadAssociationRecord(a.db());
    myRecord.Ort = QStringLiteral("Südheim");
    EXPECT_FALSE(masterdata::saveAssociationRecord(app, myRecord, associationShown));
    const QStringList told = a.ui.texts(QStringLiteral("error"));
    ASSERT_EQ(told.size(), 2);
    for (const QString& text : told)
        EXPECT_TRUE(text.startsWith(QStringLiteral("Der Datensatz wurde inzwischen von plvx (%1 auf ").arg(thisProgramName())) &&
                    text.contains(QStringLiteral("(am 01.03.2026 ")))  // the program's clock, the test's day
            << text.toStdString();
    EXPECT_EQ(masterdata::loadGarden(a.db(), *gnr)->Flaeche, 420);
    EXPECT_EQ(masterdata::loadAssociationRecord(a.db()).Ort, QStringLiteral("Nordheim"));
}
