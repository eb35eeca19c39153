// Moving an association onto the server and back: lossless, and whole or not at all. These run on
// the test cluster only (the server runs of the suite); on the file runs they are skipped.

#include "storage/association_database.h"
#include "storage/association_setup.h"
#include "storage/schema.h"
#include "storage/transaction.h"
#include "support/server_engine.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

using namespace plvx;
using namespace plvx::storage;

namespace {

// An association in its file, as `plvx-cli init` makes it, with a few rows of every kind the
// server keeps differently: an umlaut, an amount, a fraction, an auto number and a NULL.
struct FileAssociation {
    test::TempStartDir dir;
    AssociationPaths paths{dir.startDir(), QStringLiteral("Verein")};
    FixedClock clock{QDate(2026, 3, 1)};
    ScriptedInteraction ui;
    std::unique_ptr<Database> db;

    FileAssociation() {
        ui.answerYesNo(true);
        EXPECT_TRUE(createAssociation(paths, clock, ui));
        db = Database::open(paths.databaseFile());
        db->exec(QStringLiteral("INSERT INTO KOLONIE (KolonieNr, Text) VALUES (7, 'Größere Wiese')"));
        db->exec(QStringLiteral("INSERT INTO GARTEN (GNr, GBez, Kolonie, Flaeche, Wohnpauschal) VALUES ('1', '1', 7, 412.5, 1234567)"));
        db->exec(QStringLiteral("INSERT INTO PROTOKOLL (Text) VALUES ('eins'), (NULL)"));
    }
};

}  // namespace

TEST(ServerMove, ToTheServerAndBackEveryRowIsAsItWas) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    FileAssociation a;
    const QStringList before = dumpAssociation(*a.db);
    ASSERT_FALSE(before.filter(QStringLiteral("Größere Wiese")).isEmpty());

    const ServerAddress address = test::freshServerSchema();
    moveAssociationToServer(*a.db, a.paths, address);
    ASSERT_TRUE(readServerAddress(a.paths.associationDir()).has_value());
    auto server = openAssociationDatabase(a.paths);
    EXPECT_TRUE(server->onServer());
    EXPECT_EQ(dumpAssociation(*server), before);
    EXPECT_TRUE(checkCompleteness(*server).isEmpty());
    EXPECT_TRUE(foreignSchemaProblems(*server).isEmpty());

    // A new row after the move takes the next auto number, never one the file had used.
    server->exec(QStringLiteral("INSERT INTO PROTOKOLL (Text) VALUES ('drei')"));
    EXPECT_EQ(server->lastInsertId(), a.db->scalar(QStringLiteral("SELECT MAX(Nr) FROM PROTOKOLL")).toLongLong() + 1);

    // A key below the others, written on the server: SQLite keeps such rows in key order (an
    // INTEGER key is its row number), so the server must too, or a copy back reads otherwise.
    server->exec(QStringLiteral("INSERT INTO KOLONIE (KolonieNr, Text) VALUES (3, 'Am Bach')"));

    // Back as the SQLite file every backup holds: the same rows.
    const QString copy = a.dir.path(QStringLiteral("zurueck.db"));
    ASSERT_FALSE(exportServerDatabase(a.paths, copy).has_value());
    auto back = Database::open(copy);
    EXPECT_EQ(dumpAssociation(*back), dumpAssociation(*server));
    // Its indexes are made after its rows, and all of them are there.
    EXPECT_EQ(checkCompleteness(*back), QStringList());
}

TEST(ServerMove, ARowTheServerRefusesLeavesTheSchemaEmptyAndTheAssociationInItsFile) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    FileAssociation a;
    // SQLite keeps a text in a number column where a program of old wrote one; the server will not.
    a.db->exec(QStringLiteral("INSERT INTO GARTEN (GNr, GBez, Kolonie) VALUES ('2', '2', 'sieben')"));
    const QStringList before = dumpAssociation(*a.db);

    const ServerAddress address = test::freshServerSchema();
    try {
        moveAssociationToServer(*a.db, a.paths, address);
        ADD_FAILURE() << "the server took a text for a number";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.messages().front(),
                  QStringLiteral("In der Tabelle GARTEN steht im Feld Kolonie der Text „sieben“, wo eine Zahl stehen muss; "
                                 "der Datenbankserver nimmt ihn nicht an. Bitte den Wert in der Datei berichtigen; der "
                                 "Verein bleibt in seiner Datei."));
    }
    EXPECT_FALSE(readServerAddress(a.paths.associationDir()).has_value());
    EXPECT_EQ(dumpAssociation(*a.db), before);
    auto server = connectServer(address);
    EXPECT_TRUE(server->tableNames().isEmpty()) << server->tableNames().join(u' ').toStdString();
}

TEST(ServerMove, AnotherAssociationIsMadeWhileAMoveHoldsItsTransaction) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    // A move's tables and rows come in one long transaction, as moveAssociationToServer makes them.
    const ServerAddress moving = test::freshServerSchema();
    auto first = connectServer(moving);
    prepareServerSchema(*first, moving.schema);
    Transaction move(*first);
    createSchema(*first);

    // Meanwhile a second association gets its schema: nothing of the first one's holds it up.
    const ServerAddress other = test::freshServerSchema();
    auto second = connectServer(other);
    EXPECT_NO_THROW(createServerSchema(*second, other.schema));
    EXPECT_TRUE(checkCompleteness(*second).isEmpty());
}

TEST(ServerMove, AWrongPasswordAndAServerNobodyRunsAreSaidInGerman) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    ServerAddress wrongUser = test::freshServerSchema();
    wrongUser.user = QStringLiteral("niemand");  // no line in the password file: libpq sends none
    ServerAddress nobody = test::freshServerSchema();
    nobody.host = QStringLiteral("127.0.0.1");
    nobody.port = 1;  // nothing listens there
    struct Case {
        ServerAddress address;
        const char* says;
    };
    for (const Case& c : {Case{wrongUser, "Die Anmeldung wurde abgelehnt"}, Case{nobody, "nicht erreichbar"}}) {
        try {
            connectServer(c.address);
            ADD_FAILURE() << "connected to " << c.address.describe().toStdString();
        } catch (const StorageError& e) {
            EXPECT_TRUE(e.messages().front().contains(QString::fromUtf8(c.says))) << e.messages().front().toStdString();
        }
    }
}
