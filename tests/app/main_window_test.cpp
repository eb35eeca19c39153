// The main window and the small windows of the frame, driven as a user drives them (offscreen).
#include "app/ui/backup_window.h"
#include "app/ui/desktop_interaction.h"
#include "app/ui/editor.h"
#include "app/settings_store.h"
#include "app/ui/login_dialog.h"
#include "app/ui/main_window.h"
#include "app/ui/progress_window.h"
#include "app/ui/year_dialog.h"
#include "app/ui/year_list_dialog.h"
#include "reports/manual.h"
#include "storage/backup.h"
#include "storage/row_writer.h"
#include "support/gui_app.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::app;

namespace {

// Fixture for the main-window tests. Each test gets a fresh TestAssociation created for 2 October
// 2022, and builds its window through window(). `restarts` counts calls of the restart handler, so
// a test can tell whether an action would have restarted the program without the program ending.
class MainWindowTest : public ::testing::Test {
protected:
    // The clock is fixed at 15:33 on the association's day, so every stamp built from it comes out
    // the same in each run. That covers the backup name " 8.0_20221002_1533_" and the session line
    // "02.10.2022;15:33".
    MainWindowTest() : a(QDate(2022, 10, 2)) {
        test::guiApp();
        // Closing a window here must not end the application the other tests run in.
        QApplication::setQuitOnLastWindowClosed(false);
        a.clock.set(QDateTime(QDate(2022, 10, 2), QTime(15, 33)));
    }

    // The window after its start-up, logged in with `rights`.
    TFMain& window(Rights rights = Rights::all()) {
        w = std::make_unique<TFMain>(a.paths().startDir, a.clock, a.ui);
        // The handler hands back a fixed CurrentUser carrying `rights`, in place of asking through
        // the login dialog. LoginAtStartAppliesTheUsersRights leaves it out to get the dialog.
        w->setLoginHandler([rights] { return CurrentUser{std::nullopt, rights, true}; });
        // The handler only counts. The real restart would end the process the other tests run in.
        w->setRestartHandler([this](TdmMain&) { ++restarts; });
        // Both handlers must be in place before startUp, which uses them.
        w->startUp();
        return *w;
    }
    // The protocol log is read whole as text. Tests search it for tab-separated entries such as
    // "\tEnde\n".
    QString protocol() { return test::readTextFile(a.paths().protocolLogFile()); }

    test::TestAssociation a;
    std::unique_ptr<TFMain> w;
    int restarts = 0;
};

TEST_F(MainWindowTest, ShowsEveryCommandAndTheYears) {
    TFMain& m = window();
    // Every check below assumes a normal start. If startUp stopped, most commands would be
    // disabled for that reason instead.
    ASSERT_EQ(m.startupResult(), StartupResult::Ready);
    EXPECT_EQ(m.commandTabs()->tabText(0), QStringLiteral("Verwaltung"));
    EXPECT_EQ(m.commandTabs()->tabText(1), QStringLiteral("Buchhaltung"));
    // Buttons are looked up by their caption, including the `&` that marks the keyboard
    // accelerator in Qt.
    const QStringList available = {"&Sichern", "&Laden", "&Neu", "Datenbank", "Server", "Handbuch", "Rechner"};
    const QStringList later = {"Wasser", "Strom", "JahresRg", "Vorschau", "Mitglieder", "Verein", "Gärten", "Kolonien",
                               "Funktionen", "Listen", "Kontenplan", "Steuersätze", "Kto-Stand", "Kto-Blätter",
                               "Journal", "SuSa -Liste", "Bezahlte JRg", "Offene JRg", "Zahlung Jahresrechnung",
                               "Kontoauszug einlesen", "Belege", "EB-Werte", "Jahr abschließen", "Vorjahr öffnen"};
    for (const QString& c : available) {
        ASSERT_NE(m.commandButton(c), nullptr) << c.toStdString();
        EXPECT_TRUE(m.commandButton(c)->isEnabled()) << c.toStdString();
    }
    // Each of these must exist, keep its caption, be disabled, and refuse when run through
    // runCommand as well as by click.
    for (const QString& c : later) {
        ASSERT_NE(m.commandButton(c), nullptr) << c.toStdString();
        EXPECT_EQ(m.commandButton(c)->text(), c);
        EXPECT_FALSE(m.commandButton(c)->isEnabled()) << c.toStdString();
        EXPECT_FALSE(m.runCommand(c)) << c.toStdString();
    }
    // The closing buttons read as the closing type "b" of the open year says.
    EXPECT_EQ(m.commandButton("GUV erstellen")->text(), QStringLiteral("GuV erstellen"));
    // The key passed to commandButton is not the displayed text. "Kassenbericht / EÜR" finds the
    // button that now reads "GuV", so lookups stay valid whatever the closing type shows.
    EXPECT_EQ(m.commandButton("Bilanz erstellen")->text(), QStringLiteral("Bilanz erstellen"));
    EXPECT_EQ(m.commandButton("Kassenbericht / EÜR")->text(), QStringLiteral("GuV"));
    EXPECT_EQ(m.commandButton("Vermögensübersicht")->text(), QStringLiteral("Bilanz"));
    // Both years come from the association's creation date in the fixture, 2 October 2022.
    EXPECT_EQ(m.billingYearLabel()->text(), QStringLiteral("2022"));
    EXPECT_EQ(m.bookkeepingYearLabel()->text(), QStringLiteral("2022"));
    EXPECT_EQ(m.associationLabel()->text(), QStringLiteral("DB > Verein"));
    EXPECT_TRUE(m.bookkeepingTabVisible());
}

// The window opens with the association's name, the year and the status line whole, and the
// next start finds it where it was closed.
TEST_F(MainWindowTest, OpensShowingNameYearAndStatusWholeAndRemembersItsPlace) {
    TFMain& m = window();
    // The window must be shown, and its events processed, before label widths mean anything.
    // Before that, the layout has not sized them.
    m.show();
    QCoreApplication::processEvents();
    for (QLabel* label : {m.billingYearLabel(), m.associationLabel()}) {
        // A label at least as wide as its size hint shows its text without cutting it.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    auto* title = m.findChild<QLabel*>(QStringLiteral("lblTitel"));
    ASSERT_NE(title, nullptr);
    // A wrapping title fits when the height it needs for its current width is no more than the
    // height it has.
    EXPECT_LE(title->heightForWidth(title->width()), title->height()) << title->text().toStdString();

    // Only the size is compared after the restart. The position is set so that closing has a
    // placement to store.
    m.resize(900, 640);
    m.move(40, 30);
    m.close();
    // The new window replaces the closed one and reads the place stored when that one closed.
    TFMain& again = window();
    EXPECT_EQ(again.size(), QSize(900, 640));
    again.close();
}

TEST_F(MainWindowTest, RightsHideTheBooksAndDisableTheirCommands) {
    Rights rights = Rights::all();
    // cbxBuchen hides the whole bookkeeping tab, while cbxStrom disables only the Strom command.
    // Wasser keeps its right.
    rights.cbxBuchen = false;
    rights.cbxStrom = false;
    TFMain& m = window(rights);
    int opened = 0;
    // setOpener replaces what a command opens, so no real window appears. `opened` ends at 1 only
    // if the refused Strom command never reached its opener.
    m.setOpener("Strom", [&] { ++opened; });
    m.setOpener("Wasser", [&] { ++opened; });
    EXPECT_FALSE(m.bookkeepingTabVisible());
    EXPECT_FALSE(m.commandButton("Strom")->isEnabled());
    EXPECT_FALSE(m.runCommand("Strom"));
    EXPECT_TRUE(m.commandButton("Wasser")->isEnabled());
    EXPECT_TRUE(m.runCommand("Wasser"));
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, LoginAtStartAppliesTheUsersRights) {
    {
        auto store = SettingsStore::open(a.paths().startDir);
        UserTable users(*store);
        User kassierer;
        kassierer.user = QStringLiteral("kasse");
        kassierer.cbxAnmeldung = true;
        // Only cbxWasser is granted. The expectations below show that the rights left unset keep
        // Strom disabled and the bookkeeping tab hidden.
        kassierer.rights.cbxWasser = true;
        users.add(kassierer, QStringLiteral("Geheim-1"));
    }
    // The callback must be registered before startUp, which shows the login dialog. It fills in
    // the user and password and clicks OK as a user would.
    test::whenShown<TfmAnmelden>([](TfmAnmelden* d) {
        d->findChild<QLineEdit*>("edUser")->setText("kasse");
        d->findChild<QLineEdit*>("edPasswort")->setText("Geheim-1");
        QTest::mouseClick(d->findChild<QPushButton*>("BitBtnOK"), Qt::LeftButton);
    });
    // The window is built directly, without the fixture's login handler, so startUp goes through
    // TfmAnmelden.
    TFMain m(a.paths().startDir, a.clock, a.ui);
    m.setOpener("Wasser", [] {});
    m.setOpener("Strom", [] {});
    ASSERT_EQ(m.startUp(), StartupResult::Ready);
    EXPECT_FALSE(m.bookkeepingTabVisible());
    EXPECT_TRUE(m.commandButton("Wasser")->isEnabled());
    EXPECT_FALSE(m.commandButton("Strom")->isEnabled());
}

TEST_F(MainWindowTest, RefusedChecksOpenNothingAndWriteNothing) {
    TFMain& m = window();
    int opened = 0, closingControl = 0;
    // Each command reports through `opened` instead of opening its window.
    for (const char* c : {"Mitglieder", "Belege", "Vorschau"}) m.setOpener(c, [&] { ++opened; });
    // The opener changes nothing, so the bookkeeping form stays unconfirmed and Belege is refused.
    m.setClosingControlOpener([&] { ++closingControl; });  // the user cancels it
    // The database file's bytes are taken before the commands, to prove that a refused command
    // writes nothing.
    const QByteArray before = test::fileBytes(a.paths().databaseFile());

    EXPECT_FALSE(m.runCommand("Mitglieder"));
    EXPECT_FALSE(m.runCommand("Belege"));
    EXPECT_FALSE(m.runCommand("Vorschau"));
    // One information text per refused command, in the order they ran: Mitglieder, then Belege,
    // then Vorschau.
    EXPECT_EQ(a.ui.texts("information"),
              (QStringList{"Bitte erst die Gärten und Kolonien eingeben", "Bitte erst Buchhaltungsform festlegen!",
                           "Es liegen noch keine Daten vor!"}));
    EXPECT_EQ(opened, 0);
    // Only Belege opens the closing control.
    EXPECT_EQ(closingControl, 1);
    EXPECT_EQ(test::fileBytes(a.paths().databaseFile()), before);

    // With gardens, persons and a confirmed form each command opens.
    storage::insertRow(a.db(), "GARTEN", {{"GNr", "0001"}, {"GBez", "1"}});
    storage::insertRow(a.db(), "PERSON", {{"PNr", 1}, {"Name", "Meier"}});
    // The closing control now confirms the form by setting Bestaetigt, so Belege goes on after it.
    m.setClosingControlOpener([&] { a.db().exec("UPDATE ABSCHLUSSSTEUERUNG SET Bestaetigt = 1"); });
    // The record is emptied so that the check at the end sees only the messages of the second
    // round.
    a.ui.clearRecord();
    EXPECT_TRUE(m.runCommand("Mitglieder"));
    EXPECT_TRUE(m.runCommand("Belege"));
    EXPECT_TRUE(m.runCommand("Vorschau"));
    EXPECT_EQ(opened, 3);
    // Belege still shows its notice before opening the control, and then opens. The one text left
    // is that notice.
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Bitte erst Buchhaltungsform festlegen!"});
}

TEST_F(MainWindowTest, StoppedStartOffersOnlyTheBackupCommands) {
    // With the VERSION row's Stand changed, startUp ends as Stopped instead of Ready.
    a.db().exec("UPDATE VERSION SET Stand = '5.90'");
    TFMain& m = window();
    EXPECT_EQ(m.startupResult(), StartupResult::Stopped);
    m.setOpener("Mitglieder", [] {});
    EXPECT_FALSE(m.commandButton("Mitglieder")->isEnabled());
    EXPECT_FALSE(m.runCommand("Mitglieder"));
    // The four backup and database commands stay enabled, while the Mitglieder command refuses
    // even with an opener set.
    for (const char* c : {"&Sichern", "&Laden", "&Neu", "Datenbank"}) EXPECT_TRUE(m.commandButton(c)->isEnabled()) << c;
}

TEST_F(MainWindowTest, MemosAreKeptInTheirFiles) {
    TFMain& m = window();
    m.localMemo()->setHtml("<p>Wasser <b>abstellen</b></p>");
    // The memo is marked modified as an edit by hand would leave it, so saveMemos sees a change to
    // write.
    m.localMemo()->document()->setModified(true);
    m.globalMemo()->insertPlainText(QStringLiteral("für alle Vereine"));  // as typed
    m.saveMemos();
    const QString local = test::readTextFile(QDir(a.paths().associationDir()).filePath("Notiz.html"));
    EXPECT_TRUE(local.contains("abstellen")) << local.toStdString();
    // "font-weight" in the file shows that the bold text was kept as formatting, not flattened to
    // plain text.
    EXPECT_TRUE(local.contains("font-weight")) << local.toStdString();
    EXPECT_EQ(test::readTextFile(QDir(a.paths().startDir).filePath("Memo.txt")), QStringLiteral("für alle Vereine"));

    // The next start shows them again.
    w.reset();
    TFMain& again = window();
    EXPECT_EQ(again.globalMemo()->toPlainText(), QStringLiteral("für alle Vereine"));
    EXPECT_TRUE(again.localMemo()->toHtml().contains("font-weight"));
}

TEST_F(MainWindowTest, ExitLogsTheEndAndTheSession) {
    TFMain& m = window();
    // 90 seconds later the session runs from 15:33:00 to 15:34:30. That gives the duration
    // 00:01:30 in the Zeit.csv line checked below.
    a.clock.advanceSeconds(90);
    m.findChild<QPushButton*>("butExit")->click();
    EXPECT_TRUE(protocol().contains("\tEnde\n"));
    // The session line holds the association, date, start, end and duration, separated by
    // semicolons.
    EXPECT_EQ(test::readTextLines(QDir(a.paths().startDir).filePath("Zeit.csv")).last(),
              QStringLiteral("Verein;02.10.2022;15:33;15:34:30;00:01:30"));
    // Exiting ends the program without restarting it.
    EXPECT_EQ(restarts, 0);
}

TEST_F(MainWindowTest, AssociationSwitchRewritesTheCurrentAssociationAndRestarts) {
    // A second association is added to the list, so there is something to switch to.
    AssociationListFile(a.paths().startDir).add("Zweitverein");
    TFMain& m = window();
    // The list is only visible once the window is shown, because a child widget is not visible
    // while its window is hidden.
    m.show();
    QTest::mouseClick(m.commandButton("Datenbank"), Qt::LeftButton);
    ASSERT_TRUE(m.associationList()->isVisible());
    const auto found = m.associationList()->findItems("Zweitverein", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // The signal is emitted directly on the found item. This has the same effect as the user's
    // double-click, without needing the item's position on screen.
    Q_EMIT m.associationList()->itemDoubleClicked(found.front());
    // The second line of Verein.csv names the association to open at the next start.
    EXPECT_EQ(test::readTextLines(QDir(a.paths().startDir).filePath("Verein.csv")).value(1), QStringLiteral("Zweitverein"));
    EXPECT_EQ(restarts, 1);
    // One session line for the session, however it ends.
    EXPECT_EQ(test::readTextLines(QDir(a.paths().startDir).filePath("Zeit.csv")).size(), 2);
}

TEST_F(MainWindowTest, NewAssociationRefusesBadNamesAndStartsFromTheLoadWindow) {
    TFMain& m = window();
    // answerText supplies the reply to the next text prompt. A name climbing out of the start
    // folder must be refused with one error and no folder created.
    a.ui.answerText(QStringLiteral("../draussen"));
    EXPECT_TRUE(m.runCommand("&Neu"));
    EXPECT_EQ(a.ui.texts("error").size(), 1);
    EXPECT_FALSE(QDir(a.paths().startDir).exists("../draussen"));
    // The name of the association already in use leads to no restart. The command's result is not
    // checked here.
    a.ui.answerText(QStringLiteral("Verein"));
    m.runCommand("&Neu");
    EXPECT_EQ(restarts, 0);

    a.ui.clearRecord();
    a.ui.answerText(QStringLiteral("Neuer Verein"));
    int loadWindows = 0;
    // The load window opens in Load mode and is cancelled. The new association is still created
    // and started, as the checks below show.
    test::whenShown<TfwinDatei>([&](TfwinDatei* d) {
        ++loadWindows;
        EXPECT_EQ(d->mode(), TfwinDatei::Mode::Load);
        d->reject();
    });
    m.runCommand("&Neu");
    EXPECT_EQ(loadWindows, 1);
    EXPECT_EQ(restarts, 1);
    // The new association's folder gets the three subfolders Daten, DaSi and Daten-Sepa.
    for (const char* sub : {"Daten", "DaSi", "Daten-Sepa"})
        EXPECT_TRUE(QDir(a.paths().startDir).exists(QStringLiteral("Neuer Verein/") + sub)) << sub;
    EXPECT_EQ(test::readTextLines(QDir(a.paths().startDir).filePath("Verein.csv")).value(1), QStringLiteral("Neuer Verein"));
    EXPECT_TRUE(test::readTextLines(QDir(a.paths().startDir).filePath("Vereine.csv")).contains("Neuer Verein"));
    // The message separates its lines with "\r", the form that displayText later breaks into
    // lines.
    EXPECT_EQ(a.ui.texts("information").value(0),
              QStringLiteral("butNeu > %1\r%1\rNeuer Verein").arg(QDir(a.paths().startDir).filePath("Neuer Verein")));
}

TEST_F(MainWindowTest, LoadBacksUpOnceThenReplacesTheDataAndRestarts) {
    // The backup made next holds the name 'aus der Sicherung'. The live data are then changed to
    // 'aktuell', so the two can be told apart after loading.
    a.db().exec("UPDATE VEREIN SET Name = 'aus der Sicherung'");
    // With an empty suffix, the folder name is the clock's stamp alone. The " - vorm Laden" name
    // at the check below comes from the same clock, and only its suffix tells them apart.
    const QString chosen = storage::backupFolder(a.paths(), a.clock, "");
    ASSERT_TRUE(storage::DatenSichern(a.paths(), a.log(), a.ui, "save", chosen));
    a.db().exec("UPDATE VEREIN SET Name = 'aktuell'");

    TFMain& m = window();
    // The load window picks the backup and confirms. OK must already be enabled for a folder
    // holding a backed-up database.
    test::whenShown<TfwinDatei>([&](TfwinDatei* d) {
        d->chooseFolder(chosen);
        EXPECT_TRUE(d->okButton()->isEnabled());
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(m.runCommand("&Laden"));
    EXPECT_EQ(a.ui.texts("information"),
              QStringList{"Das Programm wird geschlossen\rProgramm startet automatisch neu\rBitte warten"});
    EXPECT_EQ(restarts, 1);
    // One copy of the data as they were, and no second one beside it under a numbered name.
    const QString before = storage::backupFolder(a.paths(), a.clock, " - vorm Laden");
    // The copy is made and logged exactly once.
    EXPECT_EQ(protocol().count(QStringLiteral("\tSave\t") + before), 1);
    EXPECT_EQ(QDir(a.paths().backupDir()).entryList({"*vorm Laden*"}, QDir::Dirs), QStringList{QFileInfo(before).fileName()});
    // Both databases are opened afresh from their files, so they show what is on disk.
    auto kept = storage::Database::open(QDir(before).filePath("plvx.db"));
    EXPECT_EQ(kept->scalar("SELECT Name FROM VEREIN").toString(), QStringLiteral("aktuell"));
    auto db = storage::Database::open(a.paths().databaseFile());
    EXPECT_EQ(db->scalar("SELECT Name FROM VEREIN").toString(), QStringLiteral("aus der Sicherung"));
}

TEST_F(MainWindowTest, HelpCommandsSpeakUpWhenTheSystemHasNoViewerOrCalculator) {
    // This launcher stands for a system with nothing installed. Every open and start fails, no
    // program is found, and the paths asked for are recorded.
    struct NothingInstalled : SystemLauncher {
        QStringList opened;
        bool openLocal(const QString& path) override {
            opened << path;
            return false;
        }
        QString findProgram(const QString&) override { return QString(); }
        bool startProgram(const QString&) override { return false; }
    } system;
    TFMain& m = window();
    m.setLauncher(system);
    a.ui.clearRecord();
    // The program asks one yes/no question, whether to open the manual's folder. Answering yes
    // leads to a second, also failing, openLocal on that folder.
    a.ui.answerYesNo(true);
    EXPECT_TRUE(m.runCommand("Handbuch"));
    const QString manual = reports::manualFile(a.paths().startDir);
    EXPECT_TRUE(QFile::exists(manual));
    // The first open is the manual itself and the second is its folder, in that order.
    EXPECT_EQ(system.opened, (QStringList{manual, QFileInfo(manual).absolutePath()}));
    ASSERT_EQ(a.ui.texts("confirmYesNo").size(), 1);
    EXPECT_TRUE(a.ui.texts("confirmYesNo").value(0).contains(manual));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Der Ordner lässt sich nicht öffnen. Das Handbuch liegt hier:\n" + manual});

    a.ui.clearRecord();
    // With findProgram returning nothing, the calculator command still counts as run and tells the
    // user in one information text.
    EXPECT_TRUE(m.runCommand("Rechner"));
    ASSERT_EQ(a.ui.texts("information").size(), 1);
    EXPECT_TRUE(a.ui.texts("information").value(0).startsWith("Es wurde kein Taschenrechner gefunden."));
}

TEST_F(MainWindowTest, BackupWindowSavesWithTheStampAndLoadsOnlyADatabaseFolder) {
    TfwinDatei save(TfwinDatei::Mode::Save, a.paths(), a.clock, a.ui, a.log());
    EXPECT_EQ(save.windowTitle(), QStringLiteral(" Datenbank wird gespeichert"));
    EXPECT_EQ(save.okButton()->text(), QStringLiteral("Speichern"));
    // The default target is the backup folder plus the stamped name. "20221002_1533" is the
    // fixture's clock, 2 October 2022 at 15:33.
    EXPECT_EQ(save.pathEdit()->text(), QDir(a.paths().backupDir()).filePath(" 8.0_20221002_1533_"));
    // The tree opens on the association's backup folder, its parents unfolded.
    save.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&save));
    auto* files = qobject_cast<QFileSystemModel*>(save.folderTree()->model());
    ASSERT_TRUE(files);
    auto inSight = [&] {
        const QModelIndex current = save.folderTree()->currentIndex();
        return save.folderTree()->visualRect(current).intersects(save.folderTree()->viewport()->rect());
    };
    // The folders are read in the background; the tree follows until they are there.
    for (int i = 0; i < 100 && !inSight(); ++i) QTest::qWait(20);
    const QModelIndex current = save.folderTree()->currentIndex();
    EXPECT_EQ(QDir::cleanPath(files->filePath(current)), QDir::cleanPath(a.paths().backupDir()));
    // Every ancestor between the current folder and the tree's root must be expanded, so the
    // current folder can be seen.
    for (QModelIndex p = current.parent(); p.isValid() && p != save.folderTree()->rootIndex(); p = p.parent())
        EXPECT_TRUE(save.folderTree()->isExpanded(p)) << files->filePath(p).toStdString();
    EXPECT_TRUE(inSight()) << save.folderTree()->visualRect(current).y() << " of " << save.folderTree()->viewport()->height();
    const QString elsewhere = QDir(a.paths().startDir).filePath("USB");
    QDir().mkpath(elsewhere);
    // Choosing another folder keeps the stamped name and moves it under the new folder.
    save.chooseFolder(elsewhere);
    EXPECT_EQ(save.pathEdit()->text(), QDir(elsewhere).filePath(" 8.0_20221002_1533_"));
    a.ui.clearRecord();
    // okClicked writes the backup to the path shown in the edit. That path holds a plvx.db
    // afterwards.
    save.okClicked();
    EXPECT_EQ(save.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(QDir(elsewhere).filePath(" 8.0_20221002_1533_/plvx.db")));
    // It says where the backup went.
    EXPECT_EQ(a.ui.texts("information"),
              QStringList{"Die Datenbank wurde gesichert nach:\n" + QDir(elsewhere).filePath(" 8.0_20221002_1533_")});

    // The tree starts at the association's folder, not at the file system's root.
    EXPECT_EQ(QDir::cleanPath(save.treeRoot()), QDir::cleanPath(a.paths().associationDir()));

    TfwinDatei load(TfwinDatei::Mode::Load, a.paths(), a.clock, a.ui, a.log());
    EXPECT_EQ(load.windowTitle(), QStringLiteral(" Datenbank wird geladen"));
    // Loading speaks of loading, not of a backup.
    for (QLabel* label : load.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("Sicherung")) << label->text().toStdString();
    // A drive chosen in the drive box becomes the tree's start and the chosen folder.
    load.setTreeRoot(elsewhere);
    EXPECT_EQ(QDir::cleanPath(load.treeRoot()), QDir::cleanPath(elsewhere));
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(load.pathEdit()->text())), QDir::cleanPath(elsewhere));
    EXPECT_EQ(load.okButton()->text(), QStringLiteral("Öffnen"));
    load.chooseFolder(elsewhere);
    // A folder without a backed-up database cannot be loaded, so OK stays disabled. The backup
    // written above enables it.
    EXPECT_FALSE(load.okButton()->isEnabled());
    load.chooseFolder(QDir(elsewhere).filePath(" 8.0_20221002_1533_"));
    EXPECT_TRUE(load.okButton()->isEnabled());
}

TEST_F(MainWindowTest, YearDialogsCheckAndHandBackTheYear) {
    TFAbfrageJahr dialog("Übersicht für das Jahr:", a.clock, a.ui);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Jahr"));
    // The year proposed is the clock's year.
    EXPECT_EQ(dialog.yearEdit()->text(), QStringLiteral("2022"));
    // "18 9" is not a four-digit year above 1900. accept() shows the error and leaves the dialog
    // unaccepted.
    dialog.yearEdit()->setText("18 9");
    dialog.accept();
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Bitte geben Sie eine vierstellige Jahreszahl grösser 1900 ein."});
    EXPECT_EQ(dialog.result(), QDialog::Rejected);  // still open
    // year() gives 0 until a valid year has been accepted.
    EXPECT_EQ(dialog.year(), 0);
    dialog.yearEdit()->setText("2021");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.year(), 2021);

    TFAbfrageJahrListe none(QString(), {}, a.clock);
    // With no years given, the clock's year is proposed. The second field is true for the first
    // row and for an empty list.
    EXPECT_EQ(none.choice(), (TFAbfrageJahrListe::Choice{2022, true}));
    TFAbfrageJahrListe list(QString(), {2023, 2022, 2021}, a.clock);
    EXPECT_EQ(list.choice(), (TFAbfrageJahrListe::Choice{2023, true}));
    // Picking another row gives that row's year, and the second field becomes false.
    list.list()->setCurrentRow(2);
    EXPECT_EQ(list.choice(), (TFAbfrageJahrListe::Choice{2021, false}));
}

TEST_F(MainWindowTest, ProgressWindowCancelsOnceAndBoxesBreakLines) {
    TFMeldung progress;
    progress.start("Jahreswechsel durchführen", "Bitte warten ...", 10);
    EXPECT_FALSE(progress.cancelled());
    // One click cancels and disables the button, so a cancel is reported only once per run.
    QTest::mouseClick(progress.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(progress.cancelled());
    EXPECT_FALSE(progress.cancelButton()->isEnabled());
    // Calling start again resets the cancel and re-enables the button.
    progress.start("wieder", "neu", 5);  // a new run starts uncancelled
    EXPECT_FALSE(progress.cancelled());
    EXPECT_TRUE(progress.cancelButton()->isEnabled());
    progress.finish();

    // A lone "\r" is one break, and the pairs "\r\n" and "\n\r" each count as one. So
    // "a\r\rb\r\nc\n\rd" gives a, empty line, b, c, d.
    EXPECT_EQ(DesktopInteraction::displayText("a\r\rb\r\nc\n\rd"), QStringLiteral("a\n\nb\nc\nd"));
}

TEST_F(MainWindowTest, EditorWritesTheFileBackWhenItCloses) {
    const QString plain = QDir(a.paths().startDir).filePath("Memo.txt");
    test::writeTextFile(plain, "alt");
    {
        TwinEditor editor(plain, TwinEditor::Format::Plain, a.ui);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Editor"));
        // In plain format, "<b>" stays literal text and is written back unchanged.
        editor.text()->setPlainText("Zeile mit <b>Zeichen</b> alt");
        editor.findChild<QLineEdit*>("edSuchen")->setText("alt");
        editor.findChild<QLineEdit*>("edErsetzen")->setText("neu");
        // replaceAll returns the number of replacements. "alt" occurs once in the new text, at its
        // end.
        EXPECT_EQ(editor.replaceAll(), 1);
        // Closing even by reject writes the file back.
        editor.reject();
    }
    EXPECT_EQ(test::readTextFile(plain), QStringLiteral("Zeile mit <b>Zeichen</b> neu"));

    const QString rich = QDir(a.paths().associationDir()).filePath("Notiz.html");
    test::writeTextFile(rich, "<p>gerade</p>");
    {
        TwinEditor editor(rich, TwinEditor::Format::Rich, a.ui);
        // The HTML file is shown rendered, so only its text "gerade" appears.
        EXPECT_EQ(editor.text()->toPlainText(), QStringLiteral("gerade"));
        QTextCursor cursor(editor.text()->document());
        QTextCharFormat italic;
        italic.setFontItalic(true);
        cursor.insertText("schräg ", italic);
        editor.accept();
    }
    // The italic text inserted at the start is stored as an HTML style.
    EXPECT_TRUE(test::readTextFile(rich).contains("font-style:italic"));
}

}  // namespace
