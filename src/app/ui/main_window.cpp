/*
 * Builds and runs the main window: memo tabs on the left, two tabs of command buttons on the
 * right, and a bottom bar with Info, Proto, Exit, the clock and the database label. Each button
 * caption is the key of a Command in commands_ that holds its opener, an optional right and an
 * optional check. runCommand and updateCommandStates both judge those entries against state_,
 * rights_ and the session dm_. The start-up runs once after the first show, sets state_ and the
 * rights, and loads the memos. Closing saves geometry and memos, closes the session and, when a
 * restart was requested, calls the restart handler.
 */
#include "app/ui/main_window.h"

#include "masterdata/association_record.h"

#include "app/association_switch.h"
#include "app/command_checks.h"
#include "app/memo_files.h"
#include "app/settings_store.h"
#include "app/window_geometry.h"
#include "app/ui/backup_window.h"
#include "app/ui/editor.h"
#include "app/ui/info_window.h"
#include "app/ui/login_dialog.h"
#include "app/ui/server_dialog.h"
#include "common/clock.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "reports/manual.h"
#include "reports/report_files.h"
#include "widgets/first_field_focus.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QHash>
#include <QTimer>
#include <QVBoxLayout>

namespace plvx::app {

namespace {

// The command map: group → captions, in the order of the window.
const std::vector<std::pair<QString, QStringList>>& administrationGroups() {
    // Captions double as object names and as keys of commands_, so two equal captions in any group
    // of either tab would share one entry.
    static const std::vector<std::pair<QString, QStringList>> groups = {
        {QStringLiteral("DatenBank"),
         {QStringLiteral("&Sichern"), QStringLiteral("&Laden"), QStringLiteral("&Neu"), QStringLiteral("Datenbank"),
          QStringLiteral("Server")}},
        {QStringLiteral(" Abrechnungen"),
         {QStringLiteral("Wasser"), QStringLiteral("Strom"), QStringLiteral("JahresRg"), QStringLiteral("Vorschau")}},
        {QStringLiteral("Stammdaten"),
         {QStringLiteral("Mitglieder"), QStringLiteral("Verein"), QStringLiteral("Gärten"), QStringLiteral("Kolonien"),
          QStringLiteral("Funktionen"), QStringLiteral("Listen")}},
        // "TeamViewer" and "&Web" have nothing to start on this platform.
        {QStringLiteral("Tools"), {QStringLiteral("Rechner"), QStringLiteral("Handbuch")}},
    };
    return groups;
}

// Built into the "Buchhaltung" tab, which applyRights hides unless the user has cbxBuchen.
const std::vector<std::pair<QString, QStringList>>& bookkeepingGroups() {
    static const std::vector<std::pair<QString, QStringList>> groups = {
        {QStringLiteral("Einrichten"),
         {QStringLiteral("Kontenplan"), QStringLiteral("Kassenbericht / EÜR"), QStringLiteral("Vermögensübersicht"),
          QStringLiteral("Steuersätze")}},
        {QStringLiteral("Auswerten"),
         {QStringLiteral("Kto-Stand"), QStringLiteral("Kto-Blätter"), QStringLiteral("Journal"),
          QStringLiteral("SuSa -Liste"), QStringLiteral("Bezahlte JRg"), QStringLiteral("Offene JRg"),
          QStringLiteral("Bilanz erstellen"), QStringLiteral("GUV erstellen")}},
        {QStringLiteral("Buchen"),
         {QStringLiteral("Zahlung Jahresrechnung"), QStringLiteral("Kontoauszug einlesen"), QStringLiteral("Belege"),
          QStringLiteral("EB-Werte")}},
        {QStringLiteral("Abschluss"), {QStringLiteral("Jahr abschließen"), QStringLiteral("Vorjahr öffnen")}},
    };
    return groups;
}

// What the abbreviated captions stand for: shown as the buttons' tooltips, beside the caption.
QString commandHint(const QString& caption) {
    // Keyed by the exact caption, spaces and slashes included; a caption without an entry gets an
    // empty string from value(), which updateCommandStates leaves out of the tooltip.
    static const QHash<QString, QString> hints = {
        {QStringLiteral("JahresRg"),
         QStringLiteral("Jahresrechnung: Rechnungsdaten pflegen, Jahresrechnungen erstellen, buchen und abschließen")},
        {QStringLiteral("Vorschau"), QStringLiteral("Vorschau der Jahresrechnung einer Person")},
        {QStringLiteral("Datenbank"), QStringLiteral("Den Verein wechseln oder einen neuen anlegen")},
        {QStringLiteral("EB-Werte"), QStringLiteral("Eröffnungsbilanzwerte: die Saldovorträge der Sachkonten buchen")},
        {QStringLiteral("Kto-Stand"), QStringLiteral("Kontostand: Salden der Konten abfragen")},
        {QStringLiteral("Kto-Blätter"), QStringLiteral("Kontenblätter erstellen und drucken")},
        {QStringLiteral("SuSa -Liste"), QStringLiteral("Summen- und Saldenliste")},
        {QStringLiteral("Bezahlte JRg"), QStringLiteral("Liste der bezahlten Jahresrechnungen")},
        {QStringLiteral("Offene JRg"), QStringLiteral("Liste der offenen Jahresrechnungen")},
        {QStringLiteral("GUV erstellen"), QStringLiteral("Gewinn- und Verlustrechnung erstellen")},
        {QStringLiteral("Kassenbericht / EÜR"), QStringLiteral("Kassenbericht bzw. Einnahmen-Überschuss-Rechnung erstellen")},
        {QStringLiteral("Belege"), QStringLiteral("Belege erfassen und buchen")},
        {QStringLiteral("Zahlung Jahresrechnung"), QStringLiteral("Zahlungen auf Jahresrechnungen buchen")},
        {QStringLiteral("Kontoauszug einlesen"),
         QStringLiteral("Kontoauszug der Bank einlesen, Zahlungen, Rücklastschriften und Belege zuordnen und buchen")},
    };
    return hints.value(caption);
}

// The four buttons whose captions follow the closing type, in the order of YearDisplay.
const QStringList kClosingButtons = {QStringLiteral("GUV erstellen"), QStringLiteral("Bilanz erstellen"),
                                     QStringLiteral("Kassenbericht / EÜR"), QStringLiteral("Vermögensübersicht")};

// The lblTitel and lblUntertitel rules match object names, and the jahr rule matches the dynamic
// property "class" set on the year labels; fitCommandColumn and the title height are measured in
// these fonts.
const char* kStyle = R"(
QMainWindow { background: #f4f6f3; }
QLabel#lblTitel { font-size: 18pt; font-weight: 600; color: #2f5d34; }
QLabel#lblUntertitel { color: #5b6b5c; }
QGroupBox { font-weight: 600; border: 1px solid #c9d3c6; border-radius: 6px; margin-top: 12px; padding: 6px;
            background: #ffffff; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: #2f5d34; }
QPushButton { min-height: 24px; padding: 2px 10px; }
QLabel[class="jahr"] { font-size: 14pt; font-weight: 600; color: #2f5d34; }
)";

}  // namespace

// Until a login applies a user's rights, currentUser_ holds all rights; the rights_ member the
// commands check is separate and is set only by applyRights.
TFMain::TFMain(const QString& startDir, const Clock& clock, Interaction& ui, QWidget* parent)
    : QMainWindow(parent), clock_(clock), ui_(ui), dm_(startDir, clock, ui) {
    setObjectName(QStringLiteral("TFMain"));
    setWindowTitle(QStringLiteral("Plavex PLVX 8.0"));
    currentUser_.rights = Rights::all();
    // Every dialog the program opens starts on its first field.
    ui::installFirstFieldFocus();
    // Order matters: defineCommands fills in entries that buildUi's command tabs created (at()
    // throws for a missing caption), and updateCommandStates needs both the buttons and the
    // openers.
    buildUi();
    defineCommands();
    updateCommandStates();
    openAtRememberedPlace();
}

void TFMain::openAtRememberedPlace() {
    const QByteArray saved = savedWindowGeometry(dm_.startDir(), objectName());
    // A saved geometry that is empty or that restoreGeometry rejects falls through to the default
    // size below.
    if (!saved.isEmpty() && restoreGeometry(saved)) return;
    // Large enough for a long association name, the years and the status line, and never larger
    // than the screen it opens on.
    QSize size(1100, 720);
    // Example: on an available area of 1280×800 the bound is 1264×752 and 1100×720 stays; on
    // 1024×768 the bound is 1008×720, so the window opens at 1008×720.
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() - QSize(16, 48));
    resize(size);
}

TFMain::~TFMain() = default;

// --- layout -------------------------------------------------------------------------------

QWidget* TFMain::buildCommandTab(const std::vector<std::pair<QString, QStringList>>& groups, QLabel*& yearLabel) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* yearRow = new QHBoxLayout;
    auto* jahr = new QLabel(QStringLiteral("Jahr"), page);
    yearLabel = new QLabel(page);
    yearLabel->setProperty("class", QStringLiteral("jahr"));
    yearRow->addWidget(jahr);
    yearRow->addWidget(yearLabel);
    yearRow->addStretch(1);
    layout->addLayout(yearRow);
    for (const auto& [group, captions] : groups) {
        auto* box = new QGroupBox(group, page);
        auto* grid = new QGridLayout(box);
        int i = 0;
        for (const QString& caption : captions) {
            auto* button = new QPushButton(caption, box);
            button->setObjectName(caption);
            button->setAutoDefault(false);
            // Two buttons per row: the sixth caption (i = 5) goes to row 2, column 1.
            grid->addWidget(button, i / 2, i % 2);
            // The entry starts with only its group and its button; defineCommands and setOpener
            // fill in the rest later.
            commands_[caption] = Command{group, button, {}, {}, nullptr, false};
            connect(button, &QPushButton::clicked, this, [this, caption] { runCommand(caption); });
            ++i;
        }
        if (group == QLatin1String("DatenBank")) {
            associationList_ = new QListWidget(box);
            associationList_->setObjectName(QStringLiteral("lbVereine"));
            associationList_->setVisible(false);
            associationList_->setMaximumHeight(120);
            // After the loop i counts the buttons, so (i + 1) / 2 is the first free row: five
            // DatenBank buttons fill rows 0 to 2, and the list spans both columns of row 3.
            grid->addWidget(associationList_, (i + 1) / 2, 0, 1, 2);
            // Double-clicking a name switches to that association, and the window restarts only
            // when the switch succeeds.
            connect(associationList_, &QListWidget::itemDoubleClicked, this,
                    [this](QListWidgetItem* item) { associationChosen(item->text()); });
        }
        layout->addWidget(box);
    }
    layout->addStretch(1);
    return page;
}

void TFMain::buildUi() {
    setStyleSheet(QString::fromUtf8(kStyle));

    // Left: title and the three memo tabs.
    title_ = new QLabel(QStringLiteral("PLVX"), this);
    title_->setObjectName(QStringLiteral("lblTitel"));
    // A long association name breaks into a second line instead of being cut.
    title_->setWordWrap(true);
    // Room for a name in two lines, in the style sheet's title font.
    title_->ensurePolished();
    // ensurePolished applies the style sheet's 18pt title font first; without it fontMetrics would
    // measure the default font and the second line would be cut.
    title_->setMinimumHeight(2 * title_->fontMetrics().lineSpacing() + 4);
    auto* subtitle = new QLabel(QStringLiteral("Kleingartenverein – Mitglieder, Abrechnung und Buchhaltung"), this);
    subtitle->setObjectName(QStringLiteral("lblUntertitel"));

    memoTabs_ = new QTabWidget(this);
    memoTabs_->setObjectName(QStringLiteral("pcMemo"));
    memoLokal_ = new QTextEdit(memoTabs_);
    memoLokal_->setObjectName(QStringLiteral("memoLokal"));
    memoLokal_->setAcceptRichText(true);
    memoGlobal_ = new QPlainTextEdit(memoTabs_);
    memoGlobal_->setObjectName(QStringLiteral("memoGlobal"));
    memoZeit_ = new QPlainTextEdit(memoTabs_);
    memoZeit_->setObjectName(QStringLiteral("memoZeit"));
    memoTabs_->addTab(memoLokal_, QStringLiteral("Lokal"));
    memoTabs_->addTab(memoGlobal_, QStringLiteral("Global"));
    memoTabs_->addTab(memoZeit_, QStringLiteral("Zeit"));
    for (QWidget* w : {static_cast<QWidget*>(memoLokal_), static_cast<QWidget*>(memoGlobal_),
                       static_cast<QWidget*>(memoZeit_)}) {
        // The filter goes on each memo and its viewport: the double-click arrives at the viewport,
        // the focus loss at the widget itself.
        w->installEventFilter(this);
        // The cast holds because QTextEdit and QPlainTextEdit both derive from
        // QAbstractScrollArea.
        static_cast<QAbstractScrollArea*>(w)->viewport()->installEventFilter(this);
    }

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(title_);
    leftLayout->addWidget(subtitle);
    leftLayout->addWidget(memoTabs_, 1);

    // Right: the command tabs.
    commandTabs_ = new QTabWidget(this);
    commandTabs_->setObjectName(QStringLiteral("pcBefehle"));
    // buildCommandTab sets billingYear_ and bookkeepingYear_ through its reference parameter;
    // fitCommandColumn below uses both, so both tabs must be built before it runs.
    commandTabs_->addTab(buildCommandTab(administrationGroups(), billingYear_), QStringLiteral("Verwaltung"));
    bookkeepingTab_ = buildCommandTab(bookkeepingGroups(), bookkeepingYear_);
    commandTabs_->addTab(bookkeepingTab_, QStringLiteral("Buchhaltung"));
    auto* scroll = new QScrollArea(this);
    commandScroll_ = scroll;
    scroll->setWidget(commandTabs_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    fitCommandColumn();

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(scroll);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    // Bottom bar.
    auto* info = new QPushButton(QStringLiteral("&Info"), this);
    info->setObjectName(QStringLiteral("butInfo"));
    auto* proto = new QPushButton(QStringLiteral("Proto"), this);
    proto->setObjectName(QStringLiteral("butProto"));
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    exit->setObjectName(QStringLiteral("butExit"));
    connect(info, &QPushButton::clicked, this, &TFMain::infoCommand);
    connect(proto, &QPushButton::clicked, this, &TFMain::protocolCommand);
    connect(exit, &QPushButton::clicked, this, &TFMain::exitCommand);
    dateTime_ = new QLabel(this);
    dateTime_->setObjectName(QStringLiteral("lblDatumZeit"));
    dbLabel_ = new QLabel(this);
    dbLabel_->setObjectName(QStringLiteral("lblDB"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(info);
    bottom->addWidget(proto);
    bottom->addWidget(exit);
    bottom->addStretch(1);
    bottom->addWidget(dateTime_);
    bottom->addSpacing(24);
    bottom->addWidget(dbLabel_);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    setCentralWidget(central);

    clockTimer_ = new QTimer(this);
    // Ticks every 30 s; activated sets the same text at once, since the first tick comes only
    // after 30 s.
    clockTimer_->setInterval(30 * 1000);
    connect(clockTimer_, &QTimer::timeout, this, [this] {
        dateTime_->setText(clock_.now().toString(QStringLiteral("dd.MM.yyyy       HH:mm")));
    });
    clockTimer_->start();
}

void TFMain::defineCommands() {
    // set assigns through a pointer to member; at() throws for a caption that buildCommandTab did
    // not create.
    auto set = [this](const QString& caption, auto member, auto value) { commands_.at(caption).*member = value; };
    set(QStringLiteral("&Sichern"), &Command::open, std::function<void()>([this] { backupCommand(); }));
    set(QStringLiteral("&Laden"), &Command::open, std::function<void()>([this] { loadCommand(); }));
    set(QStringLiteral("&Neu"), &Command::open, std::function<void()>([this] { newAssociationCommand(); }));
    set(QStringLiteral("Datenbank"), &Command::open, std::function<void()>([this] { toggleAssociationList(); }));
    set(QStringLiteral("Server"), &Command::open, std::function<void()>([this] { serverCommand(); }));
    set(QStringLiteral("Handbuch"), &Command::open, std::function<void()>([this] { manualCommand(); }));
    set(QStringLiteral("Rechner"), &Command::open, std::function<void()>([this] { calculatorCommand(); }));
    // always lifts runCommand's need for the Ready state and a connected database, and
    // updateCommandStates' need for Ready.
    for (const char* c : {"&Sichern", "&Laden", "&Neu", "Datenbank", "Server", "Handbuch", "Rechner"})
        commands_.at(QString::fromUtf8(c)).always = true;

    // A command with a right runs and is enabled only while that member of rights_ is true.
    commands_.at(QStringLiteral("Wasser")).right = &Rights::cbxWasser;
    commands_.at(QStringLiteral("Strom")).right = &Rights::cbxStrom;
    commands_.at(QStringLiteral("JahresRg")).right = &Rights::cbxJahresRg;
    commands_.at(QStringLiteral("Vorschau")).right = &Rights::cbxVorschau;
    commands_.at(QStringLiteral("Listen")).right = &Rights::cbxListen;

    // Checks run when the command is clicked, in runCommand, after the state and right tests; a
    // false result stops the command before it opens.
    commands_.at(QStringLiteral("Mitglieder")).check = [this] { return gardensExist(dm_.db(), ui_); };
    commands_.at(QStringLiteral("Vorschau")).check = [this] { return previewDataExist(dm_.db(), ui_); };
    for (const char* c : {"Zahlung Jahresrechnung", "Kontoauszug einlesen", "Belege", "EB-Werte"})
        commands_.at(QString::fromUtf8(c)).check = [this] {
            return closingFormConfirmed(dm_.db(), ui_, closingControl_);
        };
}

// --- commands -----------------------------------------------------------------------------

void TFMain::setOpener(const QString& command, std::function<void()> open) {
    // at() throws for an unknown command; the states are refreshed so the button can become
    // enabled now that it has an opener.
    commands_.at(command).open = std::move(open);
    updateCommandStates();
}

QPushButton* TFMain::commandButton(const QString& command) const {
    const auto it = commands_.find(command);
    return it == commands_.end() ? nullptr : it->second.button;
}

QStringList TFMain::commands() const {
    QStringList out;
    for (const auto& [caption, c] : commands_) out << caption;
    return out;
}

// Returns false without opening, in this order, for an unknown caption, no opener, not Ready or
// not connected (unless always), a missing right, or a failed check. After the command, while
// still Ready and connected, the years and closing captions are read again from the database.
bool TFMain::runCommand(const QString& command) {
    const auto it = commands_.find(command);
    if (it == commands_.end()) return false;
    const Command& c = it->second;
    if (!c.open) return false;
    if (!c.always && (state_ != StartupResult::Ready || !dm_.connected())) return false;
    if (c.right && !(rights_.*c.right)) return false;
    if (c.check && !c.check()) return false;
    c.open();
    if (state_ == StartupResult::Ready && dm_.connected()) showYears();
    return true;
}

void TFMain::updateCommandStates() {
    const bool ready = state_ == StartupResult::Ready;
    for (auto& [caption, c] : commands_) {
        // An entry without an opener is never enabled here, and one not marked always waits for
        // Ready.
        bool enabled = bool(c.open) && (c.always || ready);
        if (c.right) enabled = enabled && rights_.*c.right;
        // For these two the result is replaced by hasPaths alone, so they are enabled whenever an
        // association is chosen, whatever the opener, rights or state.
        if (caption == QLatin1String("&Sichern") || caption == QLatin1String("&Laden")) enabled = dm_.hasPaths();
        c.button->setEnabled(enabled);
        // What the command does, and what a disabled one waits for.
        QString why;
        // Reasons are tried in order: no opener, then a missing right, then no association chosen,
        // otherwise the database not being open.
        if (!c.open) why = QStringLiteral("Noch nicht verfügbar");
        else if (!enabled && c.right && !(rights_.*c.right)) why = QStringLiteral("Dafür fehlt Ihnen das Recht.");
        else if (!enabled && !dm_.hasPaths()) why = QStringLiteral("Erst verfügbar, wenn ein Verein gewählt ist.");
        else if (!enabled) why = QStringLiteral("Erst verfügbar, wenn die Datenbank geöffnet ist.");
        QStringList tip;
        if (!commandHint(caption).isEmpty()) tip << commandHint(caption);
        if (!why.isEmpty()) tip << why;
        c.button->setToolTip(tip.join(u'\n'));
    }
}

void TFMain::applyRights(const Rights& rights) {
    rights_ = rights;
    // Hidden without cbxBuchen, so its buttons cannot be clicked, while their Command entries stay
    // in commands_.
    commandTabs_->setTabVisible(commandTabs_->indexOf(bookkeepingTab_), rights.cbxBuchen);
    updateCommandStates();
}

bool TFMain::bookkeepingTabVisible() const { return commandTabs_->isTabVisible(commandTabs_->indexOf(bookkeepingTab_)); }

// --- start-up -----------------------------------------------------------------------------

void TFMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // started_ makes the start-up run only once; startUp sets it too when called directly.
    if (!started_) {
        started_ = true;
        // Once the window is on the screen, so that the start-up's questions stand in front of it.
        QTimer::singleShot(0, this, [this] { startUp(); });
    }
}

StartupResult TFMain::startUp() {
    started_ = true;
    state_ = runStartup(dm_, *this);
    // Ready shows years and memos. Stopped still loads the memos when an association is known.
    // Restart and Close both close the window, and closeEvent runs the restart handler only for
    // Restart.
    switch (state_) {
    case StartupResult::Ready:
        showYears();
        for (Memo m : {Memo::Lokal, Memo::Global, Memo::Zeit}) loadMemo(m);
        break;
    case StartupResult::Stopped:
        if (dm_.hasPaths())
            for (Memo m : {Memo::Lokal, Memo::Global, Memo::Zeit}) loadMemo(m);
        break;
    case StartupResult::Restart:
        restart();
        break;
    case StartupResult::Close:
        close();
        break;
    }
    // activated then fills the database label and the clock and starts the session time.
    updateCommandStates();
    activated();
    return state_;
}

bool TFMain::loadBackup(const AssociationPaths& paths) {
    TfwinDatei window(TfwinDatei::Mode::Load, paths, clock_, ui_, dm_.log(), this);
    // The database is let go before the load goes ahead; loadCommand reopens it when the load ends
    // without being accepted.
    window.setBeforeLoad([this] { dm_.ClosePLVX(); });
    return window.exec() == QDialog::Accepted;
}

void TFMain::ensureReportFiles(const QString& startDir) { reports::ensureReportFiles(startDir); }

SettingsStore* TFMain::settings() {
    // Opened once and kept. On failure the error is shown and nullptr returned, and the next call
    // tries to open it again.
    if (!settings_) {
        try {
            settings_ = SettingsStore::open(dm_.startDir());
        } catch (const storage::StorageError& e) {
            ui_.error(QStringLiteral("Die Einstellungen können nicht gelesen werden:\n") + e.messages().join(u'\n'));
        }
    }
    return settings_.get();
}

bool TFMain::loginAndInfo() {
    std::optional<CurrentUser> user;
    // A set loginHandler_ takes the place of the login dialog and the settings; no user returned
    // means false and no rights are applied.
    if (loginHandler_) {
        user = loginHandler_();
    } else {
        // Without the settings nobody can tell whether a login is required: the program does not
        // open the data unasked.
        SettingsStore* store = settings();
        if (!store) return false;
        UserTable users(*store);
        user = runLoginAtStart(users, ui_, this);
    }
    if (!user) return false;
    currentUser_ = *user;
    applyRights(user->rights);
    if (user->showInfoAtStart()) infoCommand();
    return true;
}

void TFMain::showYears() {
    // The year labels and the four closing captions come from one YearDisplay; the column is
    // measured again because the longer year text changes its width.
    const YearDisplay years = yearDisplay(dm_.db());
    billingYear_->setText(QString::number(years.billingYear));
    bookkeepingYear_->setText(QString::number(years.bookkeepingYear));
    setClosingCaptions(years.closingCaptions);
    fitCommandColumn();
}

void TFMain::fitCommandColumn() {
    // Measured with the style sheet's large year font, once the years are in: measured before,
    // the column cut the year to its first digit.
    commandTabs_->ensurePolished();
    // "00000" reserves five digits' width in the year font, one more than a four-digit year needs.
    for (QLabel* year : {billingYear_, bookkeepingYear_})
        year->setMinimumWidth(year->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    // The scroll area never gets narrower than the tabs' size hint plus 24 pixels, so the splitter
    // cannot squeeze the command column.
    commandScroll_->setMinimumWidth(commandTabs_->sizeHint().width() + 24);
}

void TFMain::setClosingCaptions(const QStringList& captions) {
    // Stops at the shorter list: with only two captions, only "GUV erstellen" and "Bilanz
    // erstellen" change; extra captions are ignored.
    for (int i = 0; i < kClosingButtons.size() && i < captions.size(); ++i)
        commands_.at(kClosingButtons.at(i)).button->setText(captions.at(i));
}

void TFMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Runs each time the window becomes active, so the label, clock and session start are
    // refreshed on every return to it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) activated();
}

void TFMain::activated() {
    // Without a chosen association nothing changes, and the Neu button stays as it was.
    if (!dm_.hasPaths()) return;
    dbLabel_->setText(QStringLiteral("DB > ") + dm_.paths().name);
    dateTime_->setText(clock_.now().toString(QStringLiteral("dd.MM.yyyy       HH:mm")));
    // The session line measures from the last time the window became active.
    sessionStart_ = clock_.now();
    showAssociationName();
    commands_.at(QStringLiteral("&Neu")).button->setVisible(true);
}

void TFMain::showAssociationName() {
    if (!dm_.hasPaths()) return;
    QString name;
    // The window title changes only while connected; a failed read leaves the name empty, and the
    // title label then falls back to the name in the paths.
    if (dm_.connected()) {
        try {
            name = masterdata::associationName(dm_.db());
        } catch (const storage::StorageError&) {
        }
        setWindowTitle(QStringLiteral("PLVS 8.0 ") + name);
    }
    title_->setText(name.isEmpty() ? dm_.paths().name : name);
}

// --- closing and restart ------------------------------------------------------------------

void TFMain::restart() {
    // restartRequested_ is read by closeEvent, which calls the restart handler after the session
    // has been closed.
    restartRequested_ = true;
    close();
}

void TFMain::closeEvent(QCloseEvent* event) {
    // closed_ keeps a second close from saving and closing the session again; the event is
    // accepted in every case.
    if (!closed_) {
        closed_ = true;
        saveWindowGeometry(dm_.startDir(), objectName(), saveGeometry());
        saveMemos();
        // When the window never became active with an association, the session counts from now.
        if (!sessionStart_.isValid()) sessionStart_ = clock_.now();
        closeSession(dm_, sessionStart_);
        if (restartRequested_ && restartHandler_) restartHandler_(dm_);
    }
    event->accept();
}

// --- the DatenBank group ------------------------------------------------------------------

void TFMain::backupCommand() {
    TfwinDatei window(TfwinDatei::Mode::Save, dm_.paths(), clock_, ui_, dm_.log(), this);
    window.exec();
}

void TFMain::loadCommand() {
    const AssociationPaths& paths = dm_.paths();
    // The data as they are now are kept by the load itself, once it is confirmed and right before
    // they are replaced: a backup here as well made a second copy of the same data.
    if (loadBackup(paths)) {
        restart();
        return;
    }
    // A load that was refused after the window let go of the database.
    if (state_ == StartupResult::Ready && !dm_.connected()) {
        // The load let go of the database; if it ended without being accepted while the start-up
        // had reached Ready, the database is opened again, and a failure drops the window to
        // Stopped.
        try {
            dm_.OpenPLVX();
        } catch (const storage::StorageError& e) {
            ui_.error(e.messages().join(u'\n'));
            state_ = StartupResult::Stopped;
            updateCommandStates();
        }
    }
}

void TFMain::serverCommand() {
    TFServer dialog(dm_.startDir(), dm_.hasPaths() ? dm_.paths().name : QString(), ui_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString name = dialog.connected().name;
    try {
        // A failure to record the name in the association list only warns; the switch below still
        // goes ahead.
        AssociationListFile(dm_.startDir()).add(name);
    } catch (const FileError& e) {
        ui_.warning(e.message());
    }
    ui_.information(QStringLiteral("Der Verein „%1“ wird jetzt auf dem Datenbankserver geführt. Das Programm startet "
                                   "neu.")
                        .arg(name));
    // Restarts only when switchAssociation succeeds; otherwise the window stays on the current
    // association.
    if (switchAssociation(dm_.startDir(), name, ui_)) restart();
}

void TFMain::newAssociationCommand() {
    const auto paths = newAssociation(dm_.startDir(), dm_.hasPaths() ? &dm_.log() : nullptr, ui_);
    if (!paths) return;
    // A log of the new association's own, since dm_.log() belongs to the association still open.
    ProtocolLog log(paths->associationDir(), clock_);
    TfwinDatei window(TfwinDatei::Mode::Load, *paths, clock_, ui_, log, this);
    window.exec();
    // With or without a loaded backup: the new association is current from the next start on.
    restart();
}

void TFMain::toggleAssociationList() {
    // Cleared and toggled before reading, so a read error leaves the list empty but its visibility
    // switched.
    associationList_->clear();
    associationList_->setVisible(!associationList_->isVisible());
    try {
        associationList_->addItems(knownAssociations(dm_.startDir()));
    } catch (const FileError& e) {
        ui_.error(e.message());
    }
}

void TFMain::associationChosen(const QString& name) {
    if (switchAssociation(dm_.startDir(), name, ui_)) restart();
}

// --- tools and the bottom bar -------------------------------------------------------------

void TFMain::manualCommand() {
    // The manual is printed from the text the program carries, when missing or out of date.
    const QString manual = reports::manualFile(dm_.startDir());
    // ensureManual yields an error text on failure and nothing on success.
    if (const auto error = reports::ensureManual(manual)) {
        ui_.error(QStringLiteral("Das Handbuch %1 kann nicht geschrieben werden: %2")
                      .arg(QDir::toNativeSeparators(manual), *error));
        return;
    }
    openManual(manual, *launcher_, ui_);
}

void TFMain::calculatorCommand() { startCalculator(*launcher_, ui_); }

void TFMain::infoCommand() {
    SettingsStore* store = settings();
    if (!store) return;
    // Without an association the info shows the start directory with an empty name.
    const AssociationPaths paths = dm_.hasPaths() ? dm_.paths() : AssociationPaths{dm_.startDir(), QString()};
    TwInfo info(paths, *store, currentUser_, ui_, this);
    info.exec();
}

void TFMain::protocolCommand() {
    if (!dm_.hasPaths()) return;
    try {
        // Makes sure the log exists before the editor opens it; a failure shows the error and
        // opens no editor.
        dm_.log().ensureExists();
    } catch (const FileError& e) {
        ui_.error(e.message());
        return;
    }
    TwinEditor::edit(dm_.log().filePath(), TwinEditor::Format::Plain, ui_, this);
}

void TFMain::exitCommand() {
    if (dm_.hasPaths()) {
        try {
            // The "Ende" entry is written before closing; a failure is shown, and the window
            // closes anyway.
            dm_.log().entry(QStringLiteral("Ende"));
        } catch (const FileError& e) {
            ui_.error(e.message());
        }
    }
    close();
}

// --- memos --------------------------------------------------------------------------------

QString TFMain::memoFile(Memo memo) const {
    switch (memo) {
    case Memo::Lokal: return localMemoFile(dm_.paths());
    case Memo::Global: return globalMemoFile(dm_.paths());
    case Memo::Zeit: return sessionTimeFile(dm_.paths());
    }
    // Reached by no value of Memo; it keeps every path returning a value.
    return QString();
}

void TFMain::loadMemo(Memo memo) {
    const QString file = memoFile(memo);
    // A missing file leaves the tab's current text as it is.
    if (!QFileInfo::exists(file)) return;
    try {
        const QString text = readMemo(file);
        switch (memo) {
        case Memo::Lokal:
            memoLokal_->setHtml(text);
            // Cleared so that text just read is not written back at the next focus loss or at
            // closing.
            memoLokal_->document()->setModified(false);
            break;
        case Memo::Global:
            memoGlobal_->setPlainText(text);
            memoGlobal_->document()->setModified(false);
            break;
        case Memo::Zeit:
            memoZeit_->setPlainText(text);
            memoZeit_->document()->setModified(false);
            break;
        }
    } catch (const FileError& e) {
        ui_.error(e.message());
    }
}

void TFMain::saveMemo(Memo memo) {
    if (!dm_.hasPaths()) return;
    QTextDocument* doc = memo == Memo::Lokal    ? memoLokal_->document()
                         : memo == Memo::Global ? memoGlobal_->document()
                                                : memoZeit_->document();
    // Unchanged text is never written; clearing the flag after a successful write keeps the same
    // text from being written again at the next focus loss.
    if (!doc->isModified()) return;
    try {
        // The Lokal memo is kept as HTML and the other two as plain text, matching the Rich and
        // Plain formats the editor gets.
        writeMemo(memoFile(memo), memo == Memo::Lokal ? memoLokal_->toHtml() : doc->toPlainText());
        doc->setModified(false);
    } catch (const FileError& e) {
        ui_.error(e.message());
    }
}

void TFMain::saveMemos() {
    for (Memo m : {Memo::Lokal, Memo::Global, Memo::Zeit}) saveMemo(m);
}

void TFMain::editMemo(Memo memo) {
    if (!dm_.hasPaths()) return;
    // Sessions may have been added to "Zeit.csv" since the tab was filled: it is read again first.
    if (memo == Memo::Zeit) loadMemo(memo);
    else saveMemo(memo);
    // For Lokal and Global, saveMemo has just written the tab's text so the editor opens it; after
    // the modal editor closes, loadMemo reads the file back into the tab.
    TwinEditor::edit(memoFile(memo), memo == Memo::Lokal ? TwinEditor::Format::Rich : TwinEditor::Format::Plain, ui_,
                     this);
    loadMemo(memo);
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    auto memoOf = [this](QObject* o) -> std::optional<Memo> {
        if (o == memoLokal_ || o == memoLokal_->viewport()) return Memo::Lokal;
        if (o == memoGlobal_ || o == memoGlobal_->viewport()) return Memo::Global;
        if (o == memoZeit_ || o == memoZeit_->viewport()) return Memo::Zeit;
        return std::nullopt;
    };
    if (const auto memo = memoOf(watched)) {
        if (event->type() == QEvent::FocusOut) {
            // Focus leaving a memo writes it when changed; the event still goes on to the widget.
            saveMemo(*memo);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            editMemo(*memo);
            // Returning true consumes the double-click, so the memo widget does not handle it as
            // well.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace plvx::app
