#pragma once
// The main window (`TFMain`): the program's only menu. Two tabs of command groups ("Verwaltung",
// "Buchhaltung") with the year of each, three memo tabs, and the bottom bar. It runs the start-up
// when it is first shown and closing when it closes. Every command opens one modal dialog after
// its check; a command whose dialog is not part of the program yet stays visible and disabled.

#include "app/rights.h"
#include "app/ui/desktop_launcher.h"
#include "app/startup.h"
#include "app/users.h"

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTextEdit;
class QTimer;

namespace plvx {
class Clock;
class Interaction;
}  // namespace plvx

namespace plvx::app {

class SettingsStore;

class TFMain : public QMainWindow, private StartupFrontEnd {
    Q_OBJECT
public:
    TFMain(const QString& startDir, const Clock& clock, Interaction& ui, QWidget* parent = nullptr);
    ~TFMain() override;

    // The start-up; runs by itself when the window is first shown.
    StartupResult startUp();
    StartupResult startupResult() const { return state_; }

    // The login of the start-up. By default the settings store decides (login dialog when its
    // first user asks for it); tests give the outcome directly. Nothing closes the program.
    using LoginHandler = std::function<std::optional<CurrentUser>()>;
    void setLoginHandler(LoginHandler handler) { loginHandler_ = std::move(handler); }
    // Runs after the window closed for a restart (the program: neuStart, then quit).
    void setRestartHandler(std::function<void(TdmMain&)> handler) { restartHandler_ = std::move(handler); }
    // What starts the PDF viewer and the calculator (by default the desktop's own).
    void setLauncher(SystemLauncher& launcher) { launcher_ = &launcher; }
    // The dialog of a command, by its caption in the command map. Commands without one are disabled.
    void setOpener(const QString& command, std::function<void()> open);
    // The closing-control dialog ("Abschlußsteuerung") that the closing-form check opens.
    void setClosingControlOpener(std::function<void()> open) { closingControl_ = std::move(open); }

    // The captions of the four closing commands (create profit-and-loss, create balance,
    // profit-and-loss structure, balance structure), as the closing dialogs announce them.
    void setClosingCaptions(const QStringList& captions);
    // The association's name from VEREIN in the caption and the title, read anew.
    void showAssociationName();

    // A command as its button runs it: the check, then the dialog. True when the dialog opened.
    bool runCommand(const QString& command);
    QPushButton* commandButton(const QString& command) const;
    QStringList commands() const;

    void applyRights(const Rights& rights);
    TdmMain& session() { return dm_; }
    QTabWidget* commandTabs() const { return commandTabs_; }
    bool bookkeepingTabVisible() const;
    QLabel* billingYearLabel() const { return billingYear_; }
    QLabel* bookkeepingYearLabel() const { return bookkeepingYear_; }
    QLabel* associationLabel() const { return dbLabel_; }
    QListWidget* associationList() const { return associationList_; }
    QTextEdit* localMemo() const { return memoLokal_; }
    QPlainTextEdit* globalMemo() const { return memoGlobal_; }
    QPlainTextEdit* sessionMemo() const { return memoZeit_; }
    bool restartRequested() const { return restartRequested_; }

    // The memo as its tab shows it, written to its file.
    void saveMemos();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Command {
        QString group;
        QPushButton* button = nullptr;
        std::function<bool()> check;    // before opening; false stops the command
        std::function<void()> open;     // the dialog; empty while the program has none
        bool Rights::*right = nullptr;  // the right that enables it
        bool always = false;            // available even when the start-up stopped
    };

    // StartupFrontEnd
    bool loadBackup(const AssociationPaths& paths) override;
    bool loginAndInfo() override;
    void ensureReportFiles(const QString& startDir) override;

    void buildUi();
    // The size and place of the last close, else a size that shows the name, years and status line.
    void openAtRememberedPlace();
    // The command column as wide as its widest line, the years included.
    void fitCommandColumn();
    QWidget* buildCommandTab(const std::vector<std::pair<QString, QStringList>>& groups, QLabel*& yearLabel);
    void defineCommands();
    void updateCommandStates();
    void showYears();
    void activated();
    void restart();

    void backupCommand();
    void loadCommand();
    // "Server": work on an association another board member keeps on a database server.
    void serverCommand();
    void newAssociationCommand();
    void toggleAssociationList();
    void associationChosen(const QString& name);
    void infoCommand();
    void protocolCommand();
    void exitCommand();
    void manualCommand();
    void calculatorCommand();

    enum class Memo { Lokal, Global, Zeit };
    QString memoFile(Memo memo) const;
    void loadMemo(Memo memo);
    void saveMemo(Memo memo);
    void editMemo(Memo memo);
    SettingsStore* settings();

    const Clock& clock_;
    Interaction& ui_;
    TdmMain dm_;
    StartupResult state_ = StartupResult::Stopped;
    bool started_ = false;
    bool restartRequested_ = false;
    bool closed_ = false;
    QDateTime sessionStart_;
    Rights rights_ = Rights::all();
    CurrentUser currentUser_;
    std::unique_ptr<SettingsStore> settings_;
    LoginHandler loginHandler_;
    std::function<void(TdmMain&)> restartHandler_;
    DesktopLauncher desktopLauncher_;
    SystemLauncher* launcher_ = &desktopLauncher_;
    std::function<void()> closingControl_;
    std::map<QString, Command> commands_;

    QTabWidget* commandTabs_ = nullptr;
    QWidget* bookkeepingTab_ = nullptr;
    QLabel* billingYear_ = nullptr;
    QLabel* bookkeepingYear_ = nullptr;
    QLabel* title_ = nullptr;
    QScrollArea* commandScroll_ = nullptr;
    QLabel* dbLabel_ = nullptr;
    QLabel* dateTime_ = nullptr;
    QListWidget* associationList_ = nullptr;
    QTabWidget* memoTabs_ = nullptr;
    QTextEdit* memoLokal_ = nullptr;
    QPlainTextEdit* memoGlobal_ = nullptr;
    QPlainTextEdit* memoZeit_ = nullptr;
    QTimer* clockTimer_ = nullptr;
};

}  // namespace plvx::app
