/*
 * Dialogs for the consumption prints: key choosers for a colony or a main meter, the reading list
 * and the bill print. Each print dialog builds a report request from its radio groups and combo
 * boxes under the busy cursor, then hands it to an output pair for preview or printing. The
 * choosers, the output and the single-bill chooser are members that the dialogs set to the
 * standard windows; other code may replace them.
 */
#include "consumption/ui/consumption_prints_dialogs.h"
#include "widgets/busy_cursor.h"
#include "widgets/guarded.h"

#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "reports/ui/report_preview.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plvx::consumption::ui {
namespace {

// Button ids equal the item indices, so checkedId() can be cast straight to the enum whose
// captions were given. With columns 3, item 4 goes to row 1, column 1. The first item starts
// checked.
QGroupBox* radioGroup(QWidget* parent, const QString& title, const QStringList& items, QButtonGroup* group, int columns = 1) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QGridLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), box);
        group->addButton(b, i);
        layout->addWidget(b, i / columns, i % columns);
    }
    group->button(0)->setChecked(true);
    return box;
}

// Sets German captions on the standard buttons and wires them to accept and reject.
QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Runs a print step under the busy cursor; a storage error rolls its marks back and is reported.
template <typename Step>
std::optional<reports::ReportRequest> busy(AppContext& app, const KindInfo& kind, Step step) {
    // The cursor stays busy for the whole step and resets when the function returns.
    const plvx::ui::BusyCursor cursor;
    std::optional<reports::ReportRequest> r;
    // r also stays nullopt when the step itself yields no request, so callers treat an error and
    // an empty result alike.
    if (!plvx::ui::runGuarded(app.ui, &app.log, kind.meterTable, [&] { r = step(); })) return std::nullopt;
    return r;
}

}  // namespace

// ---------------------------------------------------------------- choosers

ChoiceDialog::ChoiceDialog(const QList<Choice>& choices, bool showText, QWidget* parent)
    : QDialog(parent), choices_(choices) {
    setWindowTitle(QStringLiteral("Kolonie"));
    box_ = new QComboBox(this);
    text_ = new QLabel(this);
    // With showText the combo lists the keys and the label shows the chosen key's text; without it
    // the combo lists the trimmed texts and the label stays hidden.
    text_->setVisible(showText);
    for (const Choice& c : choices) box_->addItem(showText ? QString::number(c.key) : c.text.trimmed());
    // The bounds check covers index -1, which an empty choice list gives.
    auto showChosen = [this](int i) { text_->setText(i >= 0 && i < choices_.size() ? choices_.at(i).text : QString()); };
    connect(box_, &QComboBox::currentIndexChanged, this, showChosen);
    // currentIndexChanged fires only on a change, so the first choice's text is shown by hand.
    showChosen(box_->currentIndex());
    auto* row = new QHBoxLayout;
    row->addWidget(box_);
    row->addWidget(text_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(okCancel(this));
}

std::optional<int> ChoiceDialog::chosen() const {
    const int i = box_->currentIndex();
    // Nothing is chosen when the list is empty.
    if (i < 0 || i >= choices_.size()) return std::nullopt;
    return choices_.at(i).key;
}

std::optional<int> ChoiceDialog::chooseColony(storage::Database& db, QWidget* parent) {
    ChoiceDialog d(colonyChoices(db), true, parent);
    d.setObjectName(QStringLiteral("TFAbVerbrauchKolonie"));
    // Cancel gives nullopt, just as an empty list does.
    return d.exec() == QDialog::Accepted ? d.chosen() : std::nullopt;
}

std::optional<int> ChoiceDialog::chooseMainMeter(storage::Database& db, const KindInfo& kind, QWidget* parent) {
    ChoiceDialog d(mainMeterChoices(db, kind), false, parent);
    d.setObjectName(QStringLiteral("TFAbVerbrauchHauptzaehler"));
    return d.exec() == QDialog::Accepted ? d.chosen() : std::nullopt;
}

// The lambdas keep parent, app and printer by pointer or reference, so the output must not outlive
// them.
ReportOutput defaultOutput(QWidget* parent, AppContext& app, QPrinter* printer) {
    return {[parent, &app](const reports::ReportRequest& r) { reports::ui::previewReport(parent, app, r); },
            [parent, &app, printer](const reports::ReportRequest& r) { reports::ui::printReport(parent, app, r, printer); }};
}

// ---------------------------------------------------------------- reading list

TFAbVerbrauchZStListe::TFAbVerbrauchZStListe(AppContext& app, const KindInfo& kind, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind) {
    setWindowTitle(QStringLiteral("Ableseliste zur Zählerstanderfassung"));
    selection_ = new QButtonGroup(this);
    order_ = new QButtonGroup(this);
    vorschau_ = new QPushButton(QStringLiteral("Vorschau"), this);
    drucken_ = new QPushButton(QStringLiteral("Drucken"), this);
    einrichten_ = new QPushButton(QStringLiteral("Einrichten"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {vorschau_, drucken_, einrichten_}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    // The reading selection is laid out in three columns; the order group uses one.
    layout->addWidget(radioGroup(this, QStringLiteral("Datenauswahl"), readingSelectionCaptions(), selection_, 3));
    layout->addWidget(radioGroup(this, QStringLiteral("Sortierung"), readingOrderCaptions(), order_));
    layout->addLayout(buttons);

    // Choosers run only when readingList asks for a colony or a main meter; they open modal over
    // this window.
    choosers.colony = [this] { return ChoiceDialog::chooseColony(app_.db, this); };
    choosers.mainMeter = [this] { return ChoiceDialog::chooseMainMeter(app_.db, kind_, this); };
    // Preview and print use printer_, the one that "Einrichten" sets up.
    output = defaultOutput(this, app_, &printer_);
    connect(vorschau_, &QPushButton::clicked, this, [this] { run(true); });
    connect(drucken_, &QPushButton::clicked, this, [this] { run(false); });
    // The printer set-up beforehand, kept in the window: "Drucken" offers it again, as set up.
    connect(einrichten_, &QPushButton::clicked, this, [this] {
        QPrintDialog setUp(&printer_, this);
        plvx::ui::runDialog(run_, setUp);
    });
}

void TFAbVerbrauchZStListe::run(bool preview) {
    const auto request = busy(app_, kind_, [&] {
        // The checked button ids are cast to ReadingSelection and ReadingOrder, so their values
        // follow the order of the caption lists.
        return readingList(app_, kind_, ReadingSelection(selection_->checkedId()), ReadingOrder(order_->checkedId()), choosers);
    });
    if (!request) return;
    if (preview) output.showPreview(*request);
    else output.sendToPrinter(*request);
}

// ---------------------------------------------------------------- bills

TFAbWasserAbDruckAuswahl::TFAbWasserAbDruckAuswahl(const KindInfo& kind, const QList<BillCandidate>& candidates,
                                                   QWidget* parent)
    : QDialog(parent), candidates_(candidates) {
    setWindowTitle(kind.name + QStringLiteral("abrechnungsdruck: Auswahl"));
    // Three columns, the middle one a narrow empty spacer; one row per candidate, in the given
    // order.
    grid_ = new QTableWidget(int(candidates.size()), 3, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Zählernummer"), QString(), QStringLiteral("Rechnung")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->setColumnWidth(1, 8);
    grid_->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < candidates.size(); ++i) {
        grid_->setItem(i, 0, new QTableWidgetItem(candidates.at(i).meter));
        grid_->setItem(i, 2, new QTableWidgetItem(candidates.at(i).text));
    }
    // The first row starts selected, so OK without a click picks the first candidate.
    if (!candidates.isEmpty()) grid_->selectRow(0);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // A double click accepts with the clicked row, since that row becomes current.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(520, 400);
}

std::optional<int> TFAbWasserAbDruckAuswahl::chosen() const {
    // chosen() reads the current row, not a checked selection.
    const int row = grid_->currentRow();
    if (row < 0 || row >= candidates_.size()) return std::nullopt;
    return candidates_.at(row).rnr;
}

BillPrintDialog::BillPrintDialog(AppContext& app, const KindInfo& kind, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind) {
    // The object name tells the water dialog from the electricity one.
    setObjectName(kind.meterKind == MeterKind::Water ? QStringLiteral("TFAbWasserAbDruck") : QStringLiteral("TFAbStromAbDruck"));
    setWindowTitle(kind.settlementPrefix + QStringLiteral("en drucken"));
    year_ = new QComboBox(this);
    // Each entry stores its year as item data, which run() reads back.
    for (int y : settlementOverviewYears(app)) year_->addItem(QString::number(y), y);
    order_ = new QButtonGroup(this);
    vorschau_ = new QPushButton(QStringLiteral("Vorschau"), this);
    drucken_ = new QPushButton(QStringLiteral("Drucken"), this);

    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(QStringLiteral("Jahr"), this));
    yearRow->addWidget(year_);
    yearRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(vorschau_);
    buttons->addWidget(drucken_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(yearRow);
    layout->addWidget(radioGroup(this, QStringLiteral("Drucken"), billOrderCaptions(), order_));
    layout->addLayout(buttons);

    // The return of exec() is not looked at, so closing the chooser still gives the current row's
    // RNr.
    chooseSingle = [this](const QList<BillCandidate>& candidates) -> std::optional<int> {
        TFAbWasserAbDruckAuswahl chooser(kind_, candidates, this);
        chooser.exec();
        return chooser.chosen();
    };
    // No printer is passed here, unlike the reading list's printer_.
    output = defaultOutput(this, app_);
    connect(vorschau_, &QPushButton::clicked, this, [this] { run(true); });
    connect(drucken_, &QPushButton::clicked, this, [this] { run(false); });
}

void BillPrintDialog::run(bool preview) {
    // An empty year combo gives invalid data, and toInt() turns it into 0.
    const int year = year_->currentData().toInt();
    // The bill order comes from the button id, as in the reading list; chooseSingle is handed on
    // for bills() to call when it needs one settlement picked.
    const auto request = busy(app_, kind_, [&] { return bills(app_, kind_, year, BillOrder(order_->checkedId()), chooseSingle); });
    if (!request) return;
    if (preview) {
        output.showPreview(*request);
    } else {
        output.sendToPrinter(*request);
    }
}

}  // namespace plvx::consumption::ui
