/*
 * The window of one meter kind (water or electricity): a meter list with search fields on the
 * left, the current meter's data as value labels in the middle, and six button groups on the
 * right. Each button is kept under the key "group/caption" and connected through wire(), which
 * does nothing while the list has no meters unless allowed and runs the action through runGuarded.
 * Most actions run a dialog through `runner` and then call reload(), which reads the window head
 * again and rebuilds the meter list while keeping the current meter. meterChanged() fills the
 * value labels from meterDetails for the current row; TFAbStromSuchen picks a person for the
 * electricity window.
 */
#include "consumption/ui/consumption_window.h"
#include "widgets/busy_cursor.h"
#include "widgets/guarded.h"

#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "common/clock.h"
#include "common/year_input.h"
#include "consumption/consumption_checks.h"
#include "consumption/meters.h"
#include "consumption/readings.h"
#include "consumption/settlements.h"
#include "consumption/ui/invoice_date_dialog.h"
#include "consumption/ui/main_meter_dialogs.h"
#include "consumption/ui/meter_adjust_dialogs.h"
#include "consumption/ui/meter_dialogs.h"
#include "consumption/ui/reading_dialog.h"
#include "consumption/ui/settings_dialogs.h"
#include "consumption/ui/settlement_dialog.h"
#include "common/dates.h"
#include "reports/ui/protocol_preview.h"
#include "storage/program_status.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plvx::consumption::ui {
namespace {

// Both the water window's name list and TFAbStromSuchen use this table. Editing is off and a
// selection is one whole row, so a selected row index can be mapped straight back into the
// PersonEntry vector.
QTableWidget* personTable(QWidget* parent) {
    auto* t = new QTableWidget(0, 3, parent);
    t->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("Garten")});
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Row i of the table shows rows[i]. The double-click handlers and chosen() depend on this to turn
// a row back into its pnr, so the table and the vector must be filled from the same list.
void fillPersons(QTableWidget* t, const std::vector<PersonEntry>& rows) {
    t->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        t->setItem(i, 0, new QTableWidgetItem(rows[size_t(i)].name));
        t->setItem(i, 1, new QTableWidgetItem(rows[size_t(i)].vorname));
        t->setItem(i, 2, new QTableWidgetItem(rows[size_t(i)].garden));
    }
}

// A negative result from nearestPerson leaves the current selection where it was.
void positionPersons(QTableWidget* t, const std::vector<PersonEntry>& rows, const QString& typed) {
    const int row = nearestPerson(rows, typed);
    if (row >= 0) t->selectRow(row);
}

}  // namespace

// The final steps run in a fixed order. meterChanged, reached through refreshMeters, formats
// amounts with head_.currency and head_.unit, so head_ must be loaded first. applyHead also needs
// the labels and groups built above.
ConsumptionWindow::ConsumptionWindow(AppContext& app, const KindInfo& kind, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind) {
    const bool water = kind.meterKind == MeterKind::Water;
    setWindowTitle(kind.settlementPrefix);

    // Left: the search fields and the meter list.
    auto* left = new QVBoxLayout;
    meterSearch_ = new QLineEdit(this);
    meterSearch_->setObjectName(QStringLiteral("Zaehlernummer"));
    left->addWidget(new QLabel(QStringLiteral("Zähler"), this));
    left->addWidget(meterSearch_);
    if (water) {
        nameSearch_ = new QLineEdit(this);
        nameSearch_->setObjectName(QStringLiteral("Name"));
        left->addWidget(new QLabel(QStringLiteral("Name"), this));
        left->addWidget(nameSearch_);
        // The list stays hidden until the first keystroke; typedName loads the persons and shows
        // it.
        persons_ = personTable(this);
        persons_->hide();
        left->addWidget(persons_);
        connect(nameSearch_, &QLineEdit::textEdited, this, &ConsumptionWindow::typedName);
        // The range test covers a double-click on a row that personRows_ does not have.
        connect(persons_, &QTableWidget::cellDoubleClicked, this, [this](int row) {
            if (row >= 0 && row < int(personRows_.size())) findTenant(personRows_[size_t(row)].pnr);
        });
        // When the user moves in the list (not while typing) the name field follows its person.
        connect(persons_, &QTableWidget::currentCellChanged, this, [this](int row) {
            // typedName selects rows while the user types, and that also moves the current cell.
            // Without the focus test, each keystroke would replace the typed prefix with the full
            // name of the matched person.
            if (persons_->hasFocus() && row >= 0 && row < int(personRows_.size()))
                nameSearch_->setText(personRows_[size_t(row)].name);
        });
    } else {
        // The electricity window has no inline name field. This button opens TFAbStromSuchen, and
        // the meter of the chosen person is shown.
        auto* search = new QPushButton(QStringLiteral("nach Namen Suchen"), this);
        search->setToolTip(QStringLiteral("Zählernummer über Name, Vorname, Garten suchen"));
        left->addWidget(search);
        connect(search, &QPushButton::clicked, this, [this] {
            // The search dialog reads every person when it is constructed.
            TFAbStromSuchen dialog(app_.db, this);
            if (dialog.exec() != QDialog::Accepted) return;
            if (const auto pnr = dialog.chosen()) findTenant(*pnr);
        });
    }
    meters_ = new QListWidget(this);
    left->addWidget(meters_, 1);
    // currentRowChanged keeps the middle labels in step with the list. refreshMeters blocks this
    // signal while rebuilding and calls meterChanged once itself.
    connect(meters_, &QListWidget::currentRowChanged, this, &ConsumptionWindow::meterChanged);
    // Typing a meter number jumps to the nearest meter. meterChanged leaves meterSearch_ alone
    // while it has focus, so the typed text stays as it is.
    connect(meterSearch_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int row = nearestMeter(meterRows_, text);
        if (row >= 0) meters_->setCurrentRow(row);
    });

    // Middle: the meter's data.
    auto* form = new QFormLayout;
    // The key used in labels_ and values_ can differ from the caption shown, for example "Preis"
    // with kind.unitPriceLabel or "Z-Ablesedatum" with "Ablesedatum". applyHead and meterChanged
    // look labels up by key, so keys with trailing or doubled spaces must match those lookups
    // exactly.
    auto addValue = [this](QFormLayout* into, QWidget* owner, const QString& key, const QString& caption) {
        auto* l = new QLabel(caption, owner);
        auto* v = new QLabel(owner);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        labels_.insert(key, l);
        values_.insert(key, v);
        into->addRow(l, v);
    };
    // Adds a row to the main form, owned by the window.
    auto value = [&](const QString& key, const QString& caption) { addValue(form, this, key, caption); };
    value(QStringLiteral("Hauptzähler"), QStringLiteral("Hauptzähler"));
    value(QStringLiteral("Garten Nr"), QStringLiteral("Garten Nr"));
    value(QStringLiteral("Kolonie"), QStringLiteral("Kolonie"));
    // The key is kind.meterWord, so meterChanged must use kind_.meterWord to fill it.
    value(kind.meterWord, kind.meterWord);
    value(QStringLiteral("Guthaben"), QStringLiteral("Guthaben"));
    value(QStringLiteral("Preis"), kind.unitPriceLabel);
    value(QStringLiteral("Paechter"), QStringLiteral("Paechter"));
    value(QStringLiteral("Ablesedatum"), QStringLiteral("Ablesedatum"));
    value(QStringLiteral("Zählerstand"), QStringLiteral("Zählerstand"));
    value(QStringLiteral("Letzte JRg"), QStringLiteral("Letzte JRg"));
    value(QStringLiteral("Rg. Text 1"), QStringLiteral("Rg. Text 1"));
    value(QStringLiteral("Rg. Text  2"), QStringLiteral("Rg. Text  2"));
    // The interim keys carry a "Z-" prefix to keep them apart from the annual date and reading,
    // which have the same captions.
    auto* interim = new QGroupBox(QStringLiteral("Zwischenabrechnung"), this);
    auto* interimForm = new QFormLayout(interim);
    addValue(interimForm, interim, QStringLiteral("Z-Ablesedatum"), QStringLiteral("Ablesedatum"));
    addValue(interimForm, interim, QStringLiteral("Z-Zählerstand"), QStringLiteral("Zählerstand"));
    addValue(interimForm, interim, QStringLiteral("Letzte Abrechnung "), QStringLiteral("Letzte Abrechnung "));
    value(QStringLiteral("Jahresrechnung "), QStringLiteral("Jahresrechnung "));
    value(QStringLiteral("Anzahl"), water ? QStringLiteral("Anzahl Wasserzähler ") : QStringLiteral("Anzahl Zähler: "));
    auto* middle = new QVBoxLayout;
    middle->addLayout(form);
    middle->addWidget(interim);
    middle->addStretch(1);

    auto* right = new QWidget(this);
    buildButtons(right);

    // The list column and the data column stretch in the ratio 1:2. The button column keeps its
    // natural width.
    auto* columns = new QHBoxLayout(this);
    columns->addLayout(left, 1);
    columns->addLayout(middle, 2);
    columns->addWidget(right);

    // The default year chooser is a non-editable QInputDialog list with the first year
    // preselected; cancelling gives nullopt. It is a public member, so it can be replaced.
    chooseYear = [this](const QString& question, const QList<int>& years) -> std::optional<int> {
        QStringList items;
        for (int y : years) items << QString::number(y);
        bool ok = false;
        const QString y = QInputDialog::getItem(this, QStringLiteral("Jahr"), question, items, 0, false, &ok);
        return ok ? std::optional<int>(y.toInt()) : std::nullopt;
    };
    // openPrintDialog and runSettlementDialog pass this output down, so replacing it here also
    // reaches the child print dialogs.
    output = defaultOutput(this, app_);
    showProtocol = [this] { reports::ui::previewProtocol(this, app_); };

    // Opening: every settlement's print mark is cleared; display mode is announced.
    clearBillMarks(app_.db, kind_);
    // The invoice date starts as today. "Erstellen" and the settlement dialogs write their date
    // back, so a date entered once is offered again next time.
    invoiceDate_ = formatDate(app_.clock.today());
    head_ = windowHead(app_, kind_);
    if (head_.displayMode) app_.ui.information(storage::displayModeText());
    applyHead();
    refreshMeters();
    resize(1000, 640);
}

// Prefixing the group keeps equal captions apart, such as "Verbrauch" in both "Auswertung" and
// "Prüfen". wire() and button() must build the identical string, including the double space in
// "Zwischen  Rg".
QPushButton* ConsumptionWindow::addButton(QGroupBox* box, const QString& group, const QString& caption) {
    auto* b = new QPushButton(caption, box);
    box->layout()->addWidget(b);
    buttons_.insert(group + u'/' + caption, b);
    return b;
}

void ConsumptionWindow::buildButtons(QWidget* column) {
    const bool water = kind_.meterKind == MeterKind::Water;
    // Three groups side by side in two rows: one column of all 27 buttons would be some
    // 1270 pixels high and push "Einstellung" and "Exit" off a laptop screen.
    auto* layout = new QVBoxLayout(column);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // placed counts the groups added so far. Its row is placed / 3 and its column is placed % 3,
    // so the six groups fill two rows of three; the fifth group (placed 4) lands in row 1, column
    // 1.
    int placed = 0;
    auto groupBox = [&](const QString& title, const QStringList& captions) {
        auto* box = new QGroupBox(title, column);
        auto* inner = new QVBoxLayout(box);
        for (const QString& c : captions) addButton(box, title, c);
        inner->addStretch(1);
        // applyHead hides groups by these titles.
        groups_.insert(title, box);
        grid->addWidget(box, placed / 3, placed % 3);
        ++placed;
        return box;
    };
    // In the electricity window the caption is "Stand Löschen" without a hyphen. The withdraw key
    // below makes the same choice, and the two must agree for wire() to find the button.
    groupBox(QStringLiteral("Zähler"), {QStringLiteral("Zhl-Neu"), QStringLiteral("Zhl-Löschen"), QStringLiteral("Stand-Erfassen"),
                                        water ? QStringLiteral("Stand-Löschen") : QStringLiteral("Stand Löschen")});
    groupBox(QStringLiteral("Abrechnung"), {QStringLiteral("Freie Posten"), QStringLiteral("Text"), QStringLiteral("Erstellen"),
                                            QStringLiteral("Reset"), QStringLiteral("Einzel Rg"), QStringLiteral("Zwischen  Rg"),
                                            QStringLiteral("Druck")});
    groupBox(QStringLiteral("Auswertung"), {QStringLiteral("Verbrauch"), QStringLiteral("Rg Übersicht"), QStringLiteral("Ableseliste")});
    groupBox(QStringLiteral("Prüfen"), {QStringLiteral("Zählerstände"), QStringLiteral("Verbrauch"), QStringLiteral("Abrechnung"),
                                        QStringLiteral("Pächter"), QStringLiteral("Garten")});
    groupBox(QStringLiteral("Zähler Anpassung"), {QStringLiteral("Hauptzähler"), water ? QStringLiteral("cbm Preis") : QStringLiteral("kwh Preis"),
                                                  QStringLiteral("Guthaben")});
    groupBox(QStringLiteral("Einstellung"), {QStringLiteral("Rg-Art"), QStringLiteral("Hpt-Zähler"), QStringLiteral("Preise"),
                                             QStringLiteral("Schwund")});
    auto* exit = new QPushButton(QStringLiteral("Exit"), column);
    // The Exit button's key has an empty group, so button("", "Exit") returns it.
    buttons_.insert(QStringLiteral("/Exit"), exit);
    layout->addWidget(exit);
    layout->addStretch(1);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    // The buttons of the prints and checks.
    wire(QStringLiteral("Abrechnung/Druck"), [this] {
        BillPrintDialog dialog(app_, kind_, this);
        openPrintDialog(dialog);
    });
    wire(QStringLiteral("Auswertung/Verbrauch"), [this] { overview(false); });
    wire(QStringLiteral("Auswertung/Rg Übersicht"), [this] { overview(true); });
    wire(QStringLiteral("Auswertung/Ableseliste"), [this] {
        TFAbVerbrauchZStListe dialog(app_, kind_, this);
        openPrintDialog(dialog);
    });
    // The registry, readings and settlement engine's operations that need no dialog of their own.
    const MeterKind mk = kind_.meterKind;
    const QString withdraw = water ? QStringLiteral("Zähler/Stand-Löschen") : QStringLiteral("Zähler/Stand Löschen");
    // These actions rely on a current meter. wire() stops them when there are no meters, and
    // refreshMeters selects a row whenever the list is not empty. reload() runs only when the
    // operation reports success.
    wire(QStringLiteral("Zähler/Zhl-Löschen"), [this, mk] {
        if (deleteMeter(app_, mk, *currentMeter())) reload();
    });
    wire(withdraw, [this, mk] {
        if (withdrawLastReading(app_, mk, *currentMeter())) reload();
    });
    // "Erstellen" makes its backup even while there is no meter; with meters the invoice date
    // is asked first, and the run follows however that dialog closes.
    wire(QStringLiteral("Abrechnung/Erstellen"), [this, mk] {
        if (!meterRows_.empty()) {
            TFAbWasserAbDatum date(app_, mk, invoiceDate_, this);
            (void)plvx::ui::runDialog(runner, date);
            invoiceDate_ = date.invoiceDate();
        }
        // The run uses whatever date was left in invoiceDate_. The window reloads even when the
        // run fails, and the protocol is shown only on success.
        const auto result = settleAll(app_, mk, invoiceDate_);
        reload();
        if (result) showProtocol();
    }, true);
    wire(QStringLiteral("Abrechnung/Reset"), [this, mk] {
        if (resetStandardSettlements(app_, mk)) reload();
    });
    // The suggested year is the current one. Cancelling the question ends the action, and so does
    // a 0 from checkYearInput.
    wire(QStringLiteral("Prüfen/Zählerstände"), [this, mk] {
        const auto text = app_.ui.askText(QStringLiteral("Jahr"), QStringLiteral("Zählerstände prüfen für das Jahr"),
                                          QString::number(app_.clock.year()));
        if (!text) return;
        const int year = checkYearInput(*text, app_.ui);
        if (year == 0) return;
        check([year](AppContext& app, const KindInfo& k) { return checkReadingsOfYear(app, k.meterKind, year); }, false);
    });
    wire(QStringLiteral("Prüfen/Verbrauch"), [this] {
        check([](AppContext& app, const KindInfo& k) { return checkConsumption(app, k.meterKind); }, false);
    });
    wire(QStringLiteral("Prüfen/Abrechnung"), [this] { check(&checkSettlements, false); });
    wire(QStringLiteral("Prüfen/Pächter"), [this] { check(&checkTenants, false); });
    // Of these checks, only the garden check asks longOperationQuestion first.
    wire(QStringLiteral("Prüfen/Garten"), [this] { check(&checkGardens, true); });
    wireDialogs();
}

// The action is copied into the slot. withoutMeters is true only for actions that make sense with
// an empty list: new meter, text, "Erstellen" and the settings.
void ConsumptionWindow::wire(const QString& key, std::function<void()> act, bool withoutMeters) {
    connect(buttons_.value(key), &QPushButton::clicked, this, [this, act, withoutMeters] {
        // Without meters these buttons do nothing.
        if (meterRows_.empty() && !withoutMeters) return;
        (void)plvx::ui::runGuarded(app_.ui, &app_.log, kind_.meterTable, act);
    });
}

void ConsumptionWindow::wireDialogs() {
    const MeterKind mk = kind_.meterKind;
    const bool water = mk == MeterKind::Water;
    wire(QStringLiteral("Zähler/Zhl-Neu"), [this, mk] {
        // When every garden already has a meter, this is reported and no dialog is opened.
        if (gardensWithoutMeter(app_.db, mk).empty()) {
            app_.ui.information(QStringLiteral("Es ist bereits allen Gärten ein Zähler zugeordnet."));
            return;
        }
        // "Ja" to "another record?" opens the dialog again while gardens without a meter remain.
        bool next = true;
        // The condition is checked again on every pass, so the loop also stops once the last
        // garden has a meter. Each pass updates the head (the meter count) and selects the new
        // meter if one was created; otherwise the current meter is kept.
        while (next && !gardensWithoutMeter(app_.db, mk).empty()) {
            TFAbWasserZVerNeu dialog(app_, mk, this);
            next = plvx::ui::runDialog(runner, dialog) == QDialog::Accepted && dialog.nextRequested();
            head_ = windowHead(app_, kind_);
            applyHead();
            refreshMeters(dialog.createdMeter() ? std::optional<int>(dialog.createdMeter()) : currentMeter());
        }
    }, true);
    wire(QStringLiteral("Zähler/Stand-Erfassen"), [this, mk] {
        // Opens the reading dialog meter by meter; "next" moves on to the following meter in the
        // list.
        meterByMeter([this, mk](int izn) {
            TFAbWasserZStErf dialog(app_, mk, izn, this);
            return plvx::ui::runDialog(runner, dialog) == QDialog::Accepted && dialog.nextRequested();
        });
    });
    wire(QStringLiteral("Abrechnung/Freie Posten"), [this] { runMeterDialog<TFAbWasserZFRP>(); });
    wire(QStringLiteral("Abrechnung/Text"), [this, mk] {
        TFAbWasserAbText dialog(app_, mk, this);
        (void)plvx::ui::runDialog(runner, dialog);
    }, true);
    wire(QStringLiteral("Abrechnung/Einzel Rg"), [this] { runSettlementDialog<TFAbWasserAbJahres>(); });
    wire(QStringLiteral("Abrechnung/Zwischen  Rg"), [this] { runSettlementDialog<TFAbWasserAbZwischen>(); });
    wire(QStringLiteral("Zähler Anpassung/Hauptzähler"), [this] { runMeterDialog<TFAbWasserZVHZZu>(); });
    wire(water ? QStringLiteral("Zähler Anpassung/cbm Preis") : QStringLiteral("Zähler Anpassung/kwh Preis"),
         [this] { runMeterDialog<TFAbWasserZVPreis>(); });
    wire(QStringLiteral("Zähler Anpassung/Guthaben"), [this, mk] {
        // Asked once; the electricity dialog's "next record" goes on without asking again.
        if (!app_.ui.confirmYesNo(kind_.creditWarning)) return;
        meterByMeter([this, mk](int izn) {
            TFAbWasserZGut dialog(app_, mk, izn, this);
            return plvx::ui::runDialog(runner, dialog) == QDialog::Accepted && dialog.nextRequested();
        });
    });
    wire(QStringLiteral("Einstellung/Rg-Art"), [this, mk] {
        // Once the year has settlements the method is only shown.
        if (yearHasSettlements(app_.db, mk, billingYear(app_.db))) {
            app_.ui.information(methodInformation(loadSettings(app_.db, mk).Abrechnungsverfahren));
            return;
        }
        TFAbWasserStammAb dialog(app_, mk, this);
        (void)plvx::ui::runDialog(runner, dialog);
        reload();
    }, true);
    wire(QStringLiteral("Einstellung/Hpt-Zähler"), [this, mk] {
        // The main-meter dialog gets the window's runner and protocol hook, so its own dialogs and
        // protocol go through the same replaceable paths.
        TFAbWasserZVerHWW dialog(app_, mk, this);
        dialog.runner = runner;
        dialog.showProtocol = showProtocol;
        (void)plvx::ui::runDialog(runner, dialog);
        reload();
    }, true);
    wire(QStringLiteral("Einstellung/Preise"), [this, mk] {
        TFAbWasserStammStamm dialog(app_, mk, this);
        (void)plvx::ui::runDialog(runner, dialog);
        reload();
    }, true);
    wire(QStringLiteral("Einstellung/Schwund"), [this, mk] {
        TFAbWasserAbSchwund dialog(app_, mk, this);
        (void)plvx::ui::runDialog(runner, dialog);
    });
}

// Opens a dialog for the current meter. reload() runs only when the dialog was accepted.
template <typename Dialog>
void ConsumptionWindow::runMeterDialog() {
    Dialog dialog(app_, kind_.meterKind, *currentMeter(), this);
    if (plvx::ui::runDialog(runner, dialog) == QDialog::Accepted) reload();
}

// Passes the window's runner, protocol hook and output to the dialog. The invoice date is taken
// back however the dialog closes. Bill marks are then cleared as on opening, and the window
// reloads in every case.
template <typename Dialog>
void ConsumptionWindow::runSettlementDialog() {
    Dialog dialog(app_, kind_.meterKind, *currentMeter(), invoiceDate_, this);
    dialog.runner = runner;
    dialog.showProtocol = showProtocol;
    dialog.output = output;
    (void)plvx::ui::runDialog(runner, dialog);
    invoiceDate_ = dialog.invoiceDate();
    clearBillMarks(app_.db, kind_);
    reload();
}

// Runs runOne for the current meter and reloads, which keeps that meter current. It moves to the
// next row only if next was requested. With 5 meters at row 3, next moves to row 4; at row 4, 4 +
// 1 >= 5 ends the loop. The loop also ends when no meter is current, for example after the list
// empties.
void ConsumptionWindow::meterByMeter(const std::function<bool(int izn)>& runOne) {
    while (const auto izn = currentMeter()) {
        const bool next = runOne(*izn);
        reload();
        const int row = meters_->currentRow();
        if (!next || row + 1 >= meters_->count()) return;
        meters_->setCurrentRow(row + 1);
    }
}

// The dialog prints through the window's output, so a replaced output reaches it too.
template <typename Dialog>
void ConsumptionWindow::openPrintDialog(Dialog& dialog) {
    dialog.output = output;
    (void)plvx::ui::runDialog(runner, dialog);
}

// Returns null for a key that was never added.
QPushButton* ConsumptionWindow::button(const QString& group, const QString& caption) const {
    return buttons_.value(group + u'/' + caption);
}

QGroupBox* ConsumptionWindow::group(const QString& title) const { return groups_.value(title); }

// Returns an empty string for an unknown key.
QString ConsumptionWindow::shown(const QString& label) const {
    const QLabel* v = values_.value(label);
    return v ? v->text() : QString();
}

QLabel* ConsumptionWindow::label(const QString& text) const { return labels_.value(text); }

// Returns nullopt when no row is selected or the row is beyond meterRows_.
std::optional<int> ConsumptionWindow::currentMeter() const {
    const int row = meters_->currentRow();
    if (row < 0 || row >= int(meterRows_.size())) return std::nullopt;
    return meterRows_[size_t(row)].iznr;
}

void ConsumptionWindow::applyHead() {
    const bool water = kind_.meterKind == MeterKind::Water;
    values_.value(QStringLiteral("Jahresrechnung "))->setText(QString::number(head_.billingYear));
    values_.value(QStringLiteral("Anzahl"))->setText(QString::number(head_.meterCount));
    // Display mode paints the labels red: the water window many, the electricity window one.
    const QStringList red = water ? QStringList{QStringLiteral("Paechter"), QStringLiteral("Ablesedatum"), QStringLiteral("Z-Ablesedatum"),
                                                QStringLiteral("Zählerstand"), QStringLiteral("Z-Zählerstand"), QStringLiteral("Letzte JRg"),
                                                QStringLiteral("Guthaben"), QStringLiteral("Anzahl"), QStringLiteral("Letzte Abrechnung "),
                                                QStringLiteral("Preis"), QStringLiteral("Hauptzähler")}
                                  : QStringList{QStringLiteral("Anzahl")};
    for (const QString& key : red) {
        // Outside display mode the window's own text colour is set back, so leaving display mode
        // clears the red again.
        QPalette p = labels_.value(key)->palette();
        p.setColor(QPalette::WindowText, head_.displayMode ? QColor(Qt::red) : palette().color(QPalette::WindowText));
        labels_.value(key)->setPalette(p);
    }
    // Without meter billing only "Einstellung" and "Exit" remain.
    const bool billing = head_.method != u"-";
    for (const QString& g : {QStringLiteral("Zähler"), QStringLiteral("Abrechnung"), QStringLiteral("Auswertung"),
                             QStringLiteral("Prüfen"), QStringLiteral("Zähler Anpassung")})
        groups_.value(g)->setVisible(billing);
}

// Signals are blocked so that clear() and addItem() do not call meterChanged for a half-built
// list; it is called once at the end instead. Row choice: the kept meter's row if it is still
// listed, else 0, or -1 when empty. For example, keep = 17 at index 2 gives row 2; a deleted keep
// gives row 0.
void ConsumptionWindow::refreshMeters(std::optional<int> keep) {
    meterRows_ = consumption::meterList(app_.db, kind_);
    const QSignalBlocker block(meters_);
    meters_->clear();
    int row = meterRows_.empty() ? -1 : 0;
    for (int i = 0; i < int(meterRows_.size()); ++i) {
        meters_->addItem(meterRows_[size_t(i)].zbez);
        if (keep && meterRows_[size_t(i)].iznr == *keep) row = i;
    }
    meters_->setCurrentRow(row);
    meterChanged();
}

// An iznr not in the list changes nothing. A match moves the current row, and the signal updates
// the labels.
void ConsumptionWindow::showMeter(int iznr) {
    for (int i = 0; i < int(meterRows_.size()); ++i)
        if (meterRows_[size_t(i)].iznr == iznr) meters_->setCurrentRow(i);
}

// Without a current meter, a default MeterDetails blanks every label. Guthaben is formatted only
// when a meter exists, so an empty window shows no amount.
void ConsumptionWindow::meterChanged() {
    std::optional<MeterDetails> d;
    if (const auto iznr = currentMeter()) d = meterDetails(app_.db, kind_, *iznr);
    const MeterDetails m = d.value_or(MeterDetails{});
    auto set = [this](const QString& key, const QString& text) { values_.value(key)->setText(text); };
    set(QStringLiteral("Hauptzähler"), m.mainMeter);
    set(QStringLiteral("Garten Nr"), m.garden);
    set(QStringLiteral("Kolonie"), m.colony);
    set(kind_.meterWord, m.zbez);
    set(QStringLiteral("Guthaben"), d ? m.guthaben.toGerman(head_.currency) : QString());
    set(QStringLiteral("Preis"), m.unitPrice);
    set(QStringLiteral("Paechter"), QString(m.tenantFirstName + u' ' + m.tenantName).trimmed());
    set(QStringLiteral("Ablesedatum"), m.annualDate);
    set(QStringLiteral("Zählerstand"), m.annualValue);
    set(QStringLiteral("Letzte JRg"),
        m.settlementDate.isEmpty() ? QString() : m.settlementDate + QStringLiteral("   ") + m.settlementConsumption + u' ' + head_.unit);
    set(QStringLiteral("Rg. Text 1"), m.textInd1.isEmpty() && m.betragInd1.isZero() ? QString()
                                                                                   : m.textInd1 + QStringLiteral("   ") + m.betragInd1.toGerman(head_.currency));
    set(QStringLiteral("Rg. Text  2"), m.textInd2.isEmpty() && m.betragInd2.isZero() ? QString()
                                                                                    : m.textInd2 + QStringLiteral("   ") + m.betragInd2.toGerman(head_.currency));
    set(QStringLiteral("Z-Ablesedatum"), m.interimDate);
    set(QStringLiteral("Z-Zählerstand"), m.interimValue);
    set(QStringLiteral("Letzte Abrechnung "), m.interimSettlementDate);
    // The meter field is not overwritten while the user is typing in it.
    if (!meterSearch_->hasFocus()) meterSearch_->setText(m.zbez);
    // nameSearch_ exists only in the water window. Showing a meter puts its tenant's name in the
    // field and hides the person list.
    if (nameSearch_) {
        nameSearch_->setText(m.tenantName);
        persons_->hide();
    }
}

// Empty text is ignored. The persons are read again on the first keystroke after the list was
// hidden, so the list reflects the database at that moment.
void ConsumptionWindow::typedName(const QString& text) {
    if (text.isEmpty()) return;
    if (!persons_->isVisible()) {
        personRows_ = searchPersons(app_.db);
        fillPersons(persons_, personRows_);
        persons_->show();
    }
    positionPersons(persons_, personRows_, text);
}

void ConsumptionWindow::reload() {
    head_ = windowHead(app_, kind_);
    applyHead();
    refreshMeters(currentMeter());
}

// When the person has no meter of this kind, nothing changes and the person list stays open.
// persons_ is null in the electricity window.
void ConsumptionWindow::findTenant(int pnr) {
    if (const auto iznr = meterOfPerson(app_, kind_, pnr)) {
        showMeter(*iznr);
        if (persons_) persons_->hide();
    }
}

// settlements selects the year list and the report. Cancelling the choice is reported, and a
// report that produces no request shows nothing.
void ConsumptionWindow::overview(bool settlements) {
    const QList<int> years = settlements ? settlementOverviewYears(app_) : consumptionOverviewYears(app_);
    const auto year = chooseYear(QStringLiteral("Bitte wählen Sie das Jahr"), years);
    if (!year) {
        app_.ui.information(QStringLiteral("Kein Jahr ausgewählt."));
        return;
    }
    const auto request = settlements ? settlementOverview(app_, kind_, *year) : consumptionOverview(app_, kind_, *year);
    if (request) output.showPreview(*request);
}

// The window is disabled and the busy cursor is held only inside the inner scope, so both are
// restored before the protocol opens. The check's int result is discarded; the protocol is shown
// only when runGuarded reports the run completed.
void ConsumptionWindow::check(const std::function<int(AppContext&, const KindInfo&)>& run, bool askFirst) {
    if (askFirst && !app_.ui.longOperationQuestion()) return;
    bool ran = false;
    {
        setEnabled(false);
        const plvx::ui::BusyCursor busy;
        ran = plvx::ui::runGuarded(app_.ui, &app_.log, kind_.meterTable, [&] { (void)run(app_, kind_); });
        setEnabled(true);
    }
    if (ran) showProtocol();
}

// ---------------------------------------------------------------- electricity search

TFAbStromSuchen::TFAbStromSuchen(storage::Database& db, QWidget* parent) : QDialog(parent), rows_(searchPersons(db)) {
    setWindowTitle(QStringLiteral("Stromabrechnung: Zählernummer suchen"));
    name_ = new QLineEdit(this);
    list_ = personTable(this);
    fillPersons(list_, rows_);
    // The first person is preselected, so "OK" without typing returns that person.
    if (!rows_.empty()) list_->selectRow(0);
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { positionPersons(list_, rows_, text); });
    // A double-click accepts with the clicked row as the current row.
    connect(list_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    const plvx::ui::ButtonRow buttons = plvx::ui::addButtonRow(this);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons.layout);
    resize(420, 420);
}

// Returns nullopt when no row is current or the row is outside rows_.
std::optional<int> TFAbStromSuchen::chosen() const {
    const int row = list_->currentRow();
    if (row < 0 || row >= int(rows_.size())) return std::nullopt;
    return rows_[size_t(row)].pnr;
}

}  // namespace plvx::consumption::ui
