// "Server": connecting this computer to an association another board member keeps on the server.

#include "app/association_switch.h"
#include "app/startup.h"
#include "app/ui/server_dialog.h"
#include "storage/association_database.h"
#include "storage/server_password.h"
#include "support/gui_app.h"
#include "support/server_engine.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace plvx;

namespace {

// The start of the desktop program, without its windows.
struct QuietFrontEnd : app::StartupFrontEnd {
    bool loadBackup(const AssociationPaths&) override { return false; }
    bool loginAndInfo() override { return true; }
    void ensureReportFiles(const QString&) override {}
};

}  // namespace

TEST(ServerDialog, AServerOutOfReachIsToldAndNothingIsWritten) {
    test::guiApp();
    test::TempStartDir dir;
    ScriptedInteraction ui;
    app::TFServer dialog(dir.startDir(), QStringLiteral("KGV Nord"), ui);
    dialog.hostEdit()->setText(QStringLiteral("127.0.0.1"));
    dialog.portEdit()->setValue(1);  // nothing listens there
    dialog.databaseEdit()->setText(QStringLiteral("kgv"));
    dialog.userEdit()->setText(QStringLiteral("kassierer"));
    QTest::mouseClick(dialog.connectButton(), Qt::LeftButton);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(ui.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(ui.texts(QStringLiteral("error")).front().startsWith(QStringLiteral("Der Datenbankserver ist nicht erreichbar.")));
    const AssociationPaths paths{dir.startDir(), QStringLiteral("KGV Nord")};
    EXPECT_FALSE(storage::readServerAddress(paths.associationDir()).has_value());

    // Without a database and user there is nothing to try.
    ui.clearRecord();
    dialog.databaseEdit()->clear();
    QTest::mouseClick(dialog.connectButton(), Qt::LeftButton);
    EXPECT_EQ(ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("Bitte Datenbank und Benutzer angeben (oder einen Dienst).")});
}

TEST(ServerDialog, ConnectsToACompleteAssociationAndKeepsThePasswordInThePasswordFileOnly) {
    if (!test::onServerEngine()) GTEST_SKIP() << "runs on the test cluster only";
    test::guiApp();
    // One board member's association, on the server.
    test::TestAssociation board;
    const storage::ServerAddress there = *storage::readServerAddress(board.paths().associationDir());

    // Another member's computer: a start directory of its own and a password file of its own.
    test::TempStartDir mine;
    QFile cluster(qEnvironmentVariable("PGPASSFILE"));
    ASSERT_TRUE(cluster.open(QIODevice::ReadOnly));
    const QString password = QString::fromUtf8(cluster.readAll()).trimmed().section(u':', 4);
    test::ScopedEnv myPasswords("PGPASSFILE", mine.path(QStringLiteral("pgpass")).toUtf8());

    ScriptedInteraction ui;
    app::TFServer dialog(mine.startDir(), QStringLiteral("Gartenfreunde"), ui);
    dialog.hostEdit()->setText(there.host);
    dialog.portEdit()->setValue(there.port);
    dialog.databaseEdit()->setText(there.database);
    dialog.userEdit()->setText(there.user);
    dialog.schemaEdit()->setText(QStringLiteral("gibt_es_nicht"));
    dialog.passwordEdit()->setText(password);
    QTest::mouseClick(dialog.connectButton(), Qt::LeftButton);
    // No association in that schema: nothing written, not even the password.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.texts(QStringLiteral("error")).join(u'\n').contains(QStringLiteral("kein vollständiger Verein")));
    EXPECT_FALSE(QFile::exists(mine.path(QStringLiteral("pgpass"))));

    dialog.schemaEdit()->setText(there.schema);
    QTest::mouseClick(dialog.connectButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    const AssociationPaths paths{mine.startDir(), QStringLiteral("Gartenfreunde")};
    const auto kept = storage::readServerAddress(paths.associationDir());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->schema, there.schema);
    // The password is in the password file, and nowhere in the association's folder.
    QFile passwords(mine.path(QStringLiteral("pgpass")));
    ASSERT_TRUE(passwords.open(QIODevice::ReadOnly));
    const QByteArray line = QByteArray(":") + password.toUtf8() + QByteArray("\n");
    EXPECT_TRUE(passwords.readAll().endsWith(line));
    QFile record(QDir(paths.associationDir()).filePath(QString::fromLatin1(storage::kServerRecordFile)));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_FALSE(record.readAll().contains(password.toUtf8()));
    // And the program on this computer, which has no file of the association, starts on it.
    ASSERT_TRUE(app::switchAssociation(mine.startDir(), paths.name, ui));
    FixedClock clock(QDate(2026, 3, 1));
    app::TdmMain dm(mine.startDir(), clock, ui);
    QuietFrontEnd frontEnd;
    EXPECT_EQ(app::runStartup(dm, frontEnd), app::StartupResult::Ready) << ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    EXPECT_TRUE(dm.db().onServer());
    EXPECT_FALSE(QFile::exists(paths.databaseFile()));
}
