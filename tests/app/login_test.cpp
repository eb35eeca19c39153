// The login dialog, the start-up's login with its second attempt, and the info window with
// its user maintenance, driven through their widgets.
#include "app/ui/info_window.h"
#include "widgets/kit.h"
#include "app/ui/login_dialog.h"
#include "app/ui/user_maintenance.h"
#include "common/scripted_interaction.h"
#include "support/gui_app.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::app;

namespace {

// The text, with its "\r\n" breaks, must match the warning exactly.
const QString kWarning = QStringLiteral("Falscheingabe oder Abbruch \r\n\r\ndas Programm wird Beendet");

class LoginTest : public ::testing::Test {
protected:
    // Two users are stored: the admin Chef with all rights, and wart, who has only the water and
    // lists rights.
    void SetUp() override {
        test::guiApp();
        User chef;
        chef.user = QStringLiteral("Chef");
        chef.Benutzer = QStringLiteral("Chef");
        chef.cbxAdmin = true;
        chef.cbxAnmeldung = true;
        chef.rights = Rights::all();
        users.add(chef, QStringLiteral("Chef-Pw"));
        User wart;
        wart.user = QStringLiteral("wart");
        wart.Benutzer = QStringLiteral("Wasserwart");
        wart.rights.cbxWasser = true;
        wart.rights.cbxListen = true;
        users.add(wart, QStringLiteral("Wart-Pw"));
    }

    // Fields are found by object name, so renaming these widgets breaks every test that types into
    // the dialog.
    static void type(TfmAnmelden* d, const QString& user, const QString& password) {
        d->findChild<QLineEdit*>(QStringLiteral("edUser"))->setText(user);
        d->findChild<QLineEdit*>(QStringLiteral("edPasswort"))->setText(password);
    }
    static void click(TfmAnmelden* d, const char* button) {
        // A real mouse click, so the button's handlers run just as for a user.
        QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }

    // Plays one action on each login dialog the start-up shows, in order.
    void script(std::deque<std::function<void(TfmAnmelden*)>> actions) {
        actions_ = std::move(actions);
        // Parented to timerOwner_, so the timer is deleted with the fixture even if it never
        // stops.
        auto* timer = new QTimer(&timerOwner_);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [this, timer] {
            auto* d = qobject_cast<TfmAnmelden*>(QApplication::activeModalWidget());
            // The property gives each dialog exactly one action, although the timer fires every 5
            // ms while the dialog is open.
            if (!d || !d->isVisible() || d->property("played").toBool()) return;
            d->setProperty("played", true);
            ++dialogsShown_;
            // A dialog beyond the script is rejected so that start-up cannot hang waiting for it.
            if (actions_.empty()) {
                ADD_FAILURE() << "a login dialog more than scripted";
                d->done(QDialog::Rejected);
                return;
            }
            auto act = std::move(actions_.front());
            actions_.pop_front();
            act(d);
            // Polling stops only after the last action has closed its dialog. A dialog still open
            // keeps the timer running, and the property keeps its action from being replayed.
            if (actions_.empty() && !d->isVisible()) timer->stop();
        });
        timer->start();
    }

    test::TempStartDir dir{QString()};
    // The order of these members matters: the store opens in dir's start directory, and users is
    // built on the store.
    std::unique_ptr<SettingsStore> store = SettingsStore::open(dir.startDir());
    UserTable users{*store};
    ScriptedInteraction ui;
    QObject timerOwner_;
    std::deque<std::function<void(TfmAnmelden*)>> actions_;
    int dialogsShown_ = 0;
};

TEST_F(LoginTest, WrongEntryKeepsTheDialogOpenWithoutAMessage) {
    TfmAnmelden d(users, ui);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Anmelden"));
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edPasswort"))->echoMode(), QLineEdit::Password);
    // Case matters for both the name and the password, and an empty field also fails. None of
    // these four entries closes the dialog or shows a message.
    for (const auto& [user, password] : {std::pair{"chef", "Chef-Pw"}, std::pair{"Chef", "chef-pw"},
                                         std::pair{"Chef", ""}, std::pair{"", "Chef-Pw"}}) {
        type(&d, QString::fromUtf8(user), QString::fromUtf8(password));
        click(&d, "BitBtnOK");
        EXPECT_TRUE(d.isVisible()) << user << " / " << password;
    }
    EXPECT_TRUE(ui.shown().empty());

    type(&d, QStringLiteral("wart"), QStringLiteral("Wart-Pw"));
    click(&d, "BitBtnOK");
    EXPECT_FALSE(d.isVisible());
    // The correct pair accepts the dialog, which then holds the matching user.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(d.user());
    EXPECT_EQ(d.user()->user, QStringLiteral("wart"));
}

TEST_F(LoginTest, CancelWarnsTwoEmptyFieldsDoNot) {
    {
        TfmAnmelden d(users, ui);
        d.show();
        click(&d, "BitBtnCancel");
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(ui.texts(QStringLiteral("warning")), QStringList{kWarning});
    }
    {
        // Clearing the record makes each block check only its own messages.
        ui.clearRecord();
        TfmAnmelden d(users, ui);
        d.show();
        // Escape behaves like "Abbrechen" and gives the same warning.
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(ui.texts(QStringLiteral("warning")), QStringList{kWarning});
    }
    {
        ui.clearRecord();
        TfmAnmelden d(users, ui);
        d.show();
        // OK with both fields empty rejects quietly, with no user and no warning.
        click(&d, "BitBtnOK");
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.user());
        EXPECT_TRUE(ui.shown().empty());
    }
}

TEST_F(LoginTest, RightsApplyAfterASecondAttempt) {
    script({[](TfmAnmelden* d) { click(d, "BitBtnCancel"); },
            [](TfmAnmelden* d) {
                type(d, QStringLiteral("wart"), QStringLiteral("falsch"));
                click(d, "BitBtnOK");  // stays open
                type(d, QStringLiteral("wart"), QStringLiteral("Wart-Pw"));
                click(d, "BitBtnOK");
            }});
    // runLoginAtStart shows the dialogs modally, and the scripted timer drives them from inside
    // their event loops.
    const auto current = runLoginAtStart(users, ui);
    EXPECT_EQ(dialogsShown_, 2);
    ASSERT_TRUE(current);
    Rights expected;
    expected.cbxWasser = true;
    expected.cbxListen = true;
    // The rights are exactly wart's, with none of Chef's.
    EXPECT_EQ(current->rights, expected);
    EXPECT_FALSE(current->rights.cbxBuchen);
    EXPECT_FALSE(current->mayMaintainUsers());
    // Only the cancelled first attempt warned; the wrong password in the second attempt stayed
    // silent.
    EXPECT_EQ(ui.texts(QStringLiteral("warning")), QStringList{kWarning});
}

TEST_F(LoginTest, TwoCancelledAttemptsCloseTheProgram) {
    script({[](TfmAnmelden* d) { click(d, "BitBtnOK"); },  // two empty fields
            [](TfmAnmelden* d) { click(d, "BitBtnCancel"); }});
    // An empty OK followed by a cancel leaves no user after two dialogs.
    EXPECT_FALSE(runLoginAtStart(users, ui));
    EXPECT_EQ(dialogsShown_, 2);
}

// --- info window --------------------------------------------------------------------------

class InfoWindowTest : public LoginTest {
protected:
    AssociationPaths paths() const { return {dir.startDir(), QStringLiteral("Verein")}; }
    CurrentUser loggedIn(const QString& name, const QString& password) {
        auto u = users.authenticate(name, password);
        EXPECT_TRUE(u);
        // A failed authentication is already reported by the EXPECT; the user then gets no rights.
        return CurrentUser{u, u ? u->rights : Rights::none(), true};
    }
    static QStringList tabTitles(const TwInfo& info) {
        QStringList titles;
        for (int i = 0; i < info.tabs()->count(); ++i) titles << info.tabs()->tabText(i);
        return titles;
    }
};

TEST_F(InfoWindowTest, PasswortTabOnlyForAdmins) {
    TwInfo forWart(paths(), *store, loggedIn(QStringLiteral("wart"), QStringLiteral("Wart-Pw")), ui);
    // wart is no admin, so only the "PC" tab is built and there is no user maintenance.
    EXPECT_EQ(tabTitles(forWart), QStringList{QStringLiteral("PC")});
    EXPECT_EQ(forWart.userMaintenance(), nullptr);

    TwInfo forChef(paths(), *store, loggedIn(QStringLiteral("Chef"), QStringLiteral("Chef-Pw")), ui);
    EXPECT_EQ(tabTitles(forChef), (QStringList{QStringLiteral("PC"), QStringLiteral("Passwort")}));

    QStringList labels;
    for (const QLabel* l : forChef.tabs()->widget(0)->findChildren<QLabel*>()) labels << l->text();
    // The version label has a leading space.
    EXPECT_TRUE(labels.contains(QStringLiteral(" 8.0")));
    EXPECT_TRUE(labels.contains(QStringLiteral("01.09.2022")));
    // The data directory is shown with the platform's native separators.
    EXPECT_TRUE(labels.contains(QDir::toNativeSeparators(paths().dataDir())));
}

TEST_F(InfoWindowTest, UserMaintenanceAddsAUserWhoseRightsAndPasswordWork) {
    TwInfo info(paths(), *store, loggedIn(QStringLiteral("Chef"), QStringLiteral("Chef-Pw")), ui);
    UserMaintenance* um = info.userMaintenance();
    ASSERT_NE(um, nullptr);
    info.tabs()->setCurrentWidget(um);
    info.show();
    info.activateWindow();
    // The window must be active so that the focus check after Tab below has meaning.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&info));
    // The stored hash never reaches the password field.
    EXPECT_TRUE(um->passwordEdit()->text().isEmpty());
    EXPECT_EQ(um->binder().value(QStringLiteral("user")), QVariant(QStringLiteral("Chef")));

    // "Anlegen" starts a new, empty row for the fields below.
    QTest::mouseClick(um->state().anlegen(), Qt::LeftButton);
    auto field = [um](const char* name) { return um->findChild<QWidget*>(QString::fromLatin1(name)); };
    QTest::keyClicks(field("Name"), QStringLiteral("Erika Muster"));
    QTest::keyClicks(field("user"), QStringLiteral("erika"));
    QTest::keyClicks(um->passwordEdit(), QStringLiteral("Erika-Pw"));
    // Clicks 6 pixels from the left, at half the height, to hit the box rather than the middle of
    // the widget.
    QTest::mouseClick(field("cbxBuchen"), Qt::LeftButton, {}, QPoint(6, field("cbxBuchen")->height() / 2));
    QTest::mouseClick(um->state().ok(), Qt::LeftButton);
    // If a message did appear, its text is printed to explain the failure.
    EXPECT_TRUE(ui.shown().empty()) << ui.shown().front().text.toStdString();
    EXPECT_FALSE(um->state().editing());
    // Three users now: Chef, wart and erika.
    EXPECT_EQ(um->view()->model()->rowCount(), 3);
    EXPECT_TRUE(um->passwordEdit()->text().isEmpty());

    const auto erika = users.authenticate(QStringLiteral("erika"), QStringLiteral("Erika-Pw"));
    ASSERT_TRUE(erika);
    EXPECT_EQ(erika->Name, QStringLiteral("Erika Muster"));
    Rights buchen;
    buchen.cbxBuchen = true;
    EXPECT_EQ(erika->rights, buchen);
    // After saving, the new user is the current row.
    EXPECT_EQ(um->currentId(), erika->ID);

    // Another user's login name: the check on leaving refuses it and keeps the focus.
    QLineEdit* login = static_cast<QLineEdit*>(field("user"));
    login->setFocus();
    login->selectAll();
    QTest::keyClicks(login, QStringLiteral("wart"));
    // Tab leaves the field, which runs the check on leaving; processEvents lets the focus handling
    // finish before the checks.
    QTest::keyClick(login, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("Den Anmeldenamen \"wart\" hat schon ein anderer Benutzer.")});
    EXPECT_EQ(QApplication::focusWidget(), login);
    // "Abbrechen" shows the stored row again.
    QTest::mouseClick(um->state().abbrechen(), Qt::LeftButton);
    EXPECT_EQ(login->text(), QStringLiteral("erika"));
    // The refused name never reached the stored row.
    EXPECT_EQ(users.find(erika->ID)->user, QStringLiteral("erika"));

    // A new password for Erika, set by the admin.
    QTest::keyClicks(um->passwordEdit(), QStringLiteral("Neu-Pw"));
    // Typing only into the password field already puts the form into editing.
    EXPECT_TRUE(um->state().editing());
    QTest::mouseClick(um->state().ok(), Qt::LeftButton);
    EXPECT_TRUE(users.authenticate(QStringLiteral("erika"), QStringLiteral("Neu-Pw")));
    // The admin's new password replaces the old one.
    EXPECT_FALSE(users.authenticate(QStringLiteral("erika"), QStringLiteral("Erika-Pw")));

    // Deleting asks first.
    ui.answerYesNo(false);
    QTest::mouseClick(um->state().loeschen(), Qt::LeftButton);
    EXPECT_EQ(users.all().size(), 3u);
    ui.answerYesNo(true);
    QTest::mouseClick(um->state().loeschen(), Qt::LeftButton);
    // The question names the user's login name.
    EXPECT_EQ(ui.texts(QStringLiteral("confirmYesNo")).last(), QStringLiteral("Benutzer \"erika\" löschen?"));
    EXPECT_EQ(users.all().size(), 2u);
    EXPECT_FALSE(users.find(erika->ID));
}

}  // namespace
