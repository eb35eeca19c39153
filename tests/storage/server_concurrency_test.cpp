// Several programs on one association kept on the server: runs one at a time, the one who waits
// told who runs. These run on the test cluster only; on the file runs they are skipped (there the
// association's lock file keeps a second program out altogether).

#include "storage/association_database.h"
#include "storage/number_allocation.h"
#include "storage/run_scope.h"
#include "support/server_engine.h"
#include "support/test_support.h"

#include <QCoreApplication>

using namespace plvx;
using namespace plvx::storage;

namespace {

// A second program on the same association: its own connection and its own user.
struct SecondProgram {
    std::unique_ptr<Database> db;
    ScriptedInteraction ui;
    AppContext app;
    explicit SecondProgram(test::TestAssociation& a)
        : db(openAssociationDatabase(a.paths())), app{*db, ui, a.log(), a.clock, a.paths()} {}
};

}  // namespace

TEST(ServerRuns, OneAtATimeAndTheOneWhoWaitsIsToldWhoRuns) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    SecondProgram other(a);
    {
        RunScope first(other.app, {.caption = QStringLiteral("Rechnungslauf")});
        ASSERT_TRUE(first.started());
        // A phase of the same program's run takes the lock again at once.
        RunScope phase(other.app, {.caption = QStringLiteral("Buchen")});
        EXPECT_TRUE(phase.started());

        auto app = a.app();
        RunScope second(app, {.caption = QStringLiteral("Abrechnung")});
        EXPECT_FALSE(second.started());
        const QString told = a.ui.texts(QStringLiteral("error")).join(u'\n');
        EXPECT_TRUE(told.startsWith(QString::fromUtf8(kDatabaseBusy))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("(Prozess %1 auf ").arg(QCoreApplication::applicationPid())))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("seit 01.03.2026 "))) << told.toStdString();
        EXPECT_TRUE(phase.finish());
        // The outer run still holds it.
        a.ui.clearRecord();
        RunScope third(app, {.caption = QStringLiteral("Abrechnung")});
        EXPECT_FALSE(third.started());
        EXPECT_TRUE(first.finish());
    }
    auto app = a.app();
    RunScope after(app, {.caption = QStringLiteral("Abrechnung")});
    EXPECT_TRUE(after.started());
    EXPECT_TRUE(after.finish());
}

TEST(ServerRuns, AProgramThatEndsWithoutLettingGoFreesTheRunsWithItsConnection) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    SecondProgram other(a);
    // The program's connection ends with its run's lock held, as when it is killed: the lock is
    // never released (deliberately leaked), the server ends the session.
    auto* held = new RunLock(*other.db, a.clock);
    ASSERT_TRUE(held->acquire());
    other.db.reset();
    auto app = a.app();
    RunScope next(app, {.caption = QStringLiteral("Abrechnung")});
    EXPECT_TRUE(next.started()) << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    EXPECT_TRUE(next.finish());
}

TEST(ServerRuns, NumbersDrawnByTwoProgramsAtOnceAreNeverTheSame) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    SecondProgram other(a);
    a.db().exec(QStringLiteral("INSERT INTO PERSON (PNr, Name) VALUES (41, 'Albers')"));
    // Both draw before either saves, each inside its own open transaction.
    Transaction mine(a.db());
    Transaction theirs(*other.db);
    const int first = nextNumber(a.db(), QStringLiteral("PERSON"), QStringLiteral("PNr"));
    const int second = nextNumber(*other.db, QStringLiteral("PERSON"), QStringLiteral("PNr"));
    EXPECT_EQ(first, 42);  // the highest + 1, as in a file
    EXPECT_EQ(second, 43);
    // Every numbered table draws on its own.
    const int reading = nextNumber(a.db(), QStringLiteral("WZAEHLERSTAND"), QStringLiteral("ENr"));
    EXPECT_NE(nextNumber(*other.db, QStringLiteral("WZAEHLERSTAND"), QStringLiteral("ENr")), reading);
    theirs.commit();
    mine.commit();
    // A number written by hand above the drawn ones moves the drawing past it.
    a.db().exec(QStringLiteral("INSERT INTO PERSON (PNr, Name) VALUES (90, 'Zander')"));
    EXPECT_EQ(nextNumber(*other.db, QStringLiteral("PERSON"), QStringLiteral("PNr")), 91);
}

TEST(ServerRuns, ALostConnectionIsToldAsSuchAndKeepsNothing) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    SecondProgram other(a);
    const QVariant pid = other.db->scalar(QStringLiteral("SELECT pg_backend_pid()"));
    const QVariant before = a.db().scalar(QStringLiteral("SELECT count(*) FROM PROTOKOLL"));
    try {
        Transaction tx(*other.db);
        other.db->exec(QStringLiteral("INSERT INTO PROTOKOLL (Text) VALUES ('eins')"));
        // The server ends the session, as a network or a restart of the server would.
        a.db().exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        other.db->exec(QStringLiteral("INSERT INTO PROTOKOLL (Text) VALUES ('zwei')"));
        tx.commit();
        ADD_FAILURE() << "the broken connection went unnoticed";
    } catch (const StorageError& e) {
        EXPECT_TRUE(e.connectionLost());
        EXPECT_EQ(e.messages().front(),
                  QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen. Der Lauf wurde nicht gespeichert."));
    }
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT count(*) FROM PROTOKOLL")), before);
}

TEST(ServerRuns, AfterAFailedStatementTheRestOfTheTransactionIsRefusedNamingTheFailure) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::TestAssociation a;
    a.db().exec(QStringLiteral("INSERT INTO KOLONIE (KolonieNr, Text) VALUES (1, 'Am Bach')"));
    {
        Transaction tx(a.db());
        // A savepoint around the failing write: the transaction goes on, as in a file.
        {
            Transaction one(a.db());
            EXPECT_THROW(a.db().exec(QStringLiteral("INSERT INTO KOLONIE (KolonieNr, Text) VALUES (1, 'doppelt')")), StorageError);
        }
        a.db().exec(QStringLiteral("INSERT INTO KOLONIE (KolonieNr, Text) VALUES (2, 'Wiese')"));
        // Without one, the server refuses the rest: said with the failure that began it.
        EXPECT_THROW(a.db().exec(QStringLiteral("INSERT INTO KOLONIE (KolonieNr, Text) VALUES (1, 'doppelt')")), StorageError);
        try {
            a.db().exec(QStringLiteral("INSERT INTO KOLONIE (KolonieNr, Text) VALUES (3, 'Hang')"));
            ADD_FAILURE() << "the server took a statement after the failure";
        } catch (const StorageError& e) {
            const QString text = e.messages().join(u' ');
            EXPECT_TRUE(text.contains(QStringLiteral("nimmt nach einem Fehler in dieser Transaktion nichts mehr an"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("kolonie_pkey"))) << text.toStdString();
        }
    }
    // Nothing of the transaction stayed; the next one works.
    EXPECT_EQ(a.db().scalar(QStringLiteral("SELECT count(*) FROM KOLONIE")).toInt(), 1);
    a.db().exec(QStringLiteral("INSERT INTO KOLONIE (KolonieNr, Text) VALUES (2, 'Wiese')"));
}
