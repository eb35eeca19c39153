#pragma once
// The dialogs that prepare the consumption prints: the reading list dialog
// (`TFAbVerbrauchZStListe`) with its colony and main-meter choosers, and the bill print dialog of
// each kind (`TFAbWasserAbDruck`, `TFAbStromAbDruck`) with its settlement chooser. Selection and
// order are consumption::readingList and consumption::bills, the same steps plvx-cli's
// `consumption print` runs.

#include "consumption/consumption_prints.h"

#include "widgets/button_row.h"

#include <QDialog>
#include <QPrinter>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace plvx::consumption::ui {

// One of a list of choices (`TFAbVerbrauchKolonie`, `TFAbVerbrauchHauptzaehler`, both captioned
// "Kolonie"): a choice box, the first preselected, the chosen entry's text beside it when
// `showText`. Nothing when cancelled or when there is nothing to choose.
class ChoiceDialog : public QDialog {
    Q_OBJECT
public:
    ChoiceDialog(const QList<Choice>& choices, bool showText, QWidget* parent = nullptr);
    QComboBox* box() const { return box_; }
    std::optional<int> chosen() const;

    static std::optional<int> chooseColony(storage::Database& db, QWidget* parent);
    static std::optional<int> chooseMainMeter(storage::Database& db, const KindInfo& kind, QWidget* parent);

private:
    QList<Choice> choices_;
    QComboBox* box_;
    QLabel* text_;
};

// Hands a finished request on: the preview window or the printer. Tests replace these.
struct ReportOutput {
    std::function<void(const reports::ReportRequest&)> showPreview;
    std::function<void(const reports::ReportRequest&)> sendToPrinter;
};
// `printer`, where given, is the window's printer set up under "Einrichten".
ReportOutput defaultOutput(QWidget* parent, AppContext& app, QPrinter* printer = nullptr);

class TFAbVerbrauchZStListe : public QDialog {
    Q_OBJECT
public:
    TFAbVerbrauchZStListe(AppContext& app, const KindInfo& kind, QWidget* parent = nullptr);

    QButtonGroup* datenauswahl() const { return selection_; }
    QButtonGroup* sortierung() const { return order_; }
    QPushButton* vorschau() const { return vorschau_; }
    QPushButton* drucken() const { return drucken_; }
    // Printer set-up; "Drucken" offers the printer set up here.
    QPushButton* einrichten() const { return einrichten_; }
    QPrinter& printer() { return printer_; }
    // The printer set-up runs through this (tests fill it in).
    void setDialogRunner(plvx::ui::DialogRunner run) { run_ = std::move(run); }

    ReadingListChoosers choosers;
    ReportOutput output;

private:
    void run(bool preview);

    AppContext& app_;
    const KindInfo& kind_;
    QButtonGroup* selection_;
    QButtonGroup* order_;
    QPushButton* vorschau_;
    QPushButton* drucken_;
    QPushButton* einrichten_;
    QPrinter printer_{QPrinter::HighResolution};
    plvx::ui::DialogRunner run_;
};

// The settlement chooser of the single print (`TFAbWasserAbDruckAuswahl`): meter, a narrow
// column and the line text; the row selected on "OK" is printed.
class TFAbWasserAbDruckAuswahl : public QDialog {
    Q_OBJECT
public:
    TFAbWasserAbDruckAuswahl(const KindInfo& kind, const QList<BillCandidate>& candidates, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    std::optional<int> chosen() const;

private:
    QList<BillCandidate> candidates_;
    QTableWidget* grid_;
};

// The bill print dialog of a kind: year, order, "Vorschau" and "Drucken".
class BillPrintDialog : public QDialog {
    Q_OBJECT
public:
    BillPrintDialog(AppContext& app, const KindInfo& kind, QWidget* parent = nullptr);

    QComboBox* jahr() const { return year_; }
    QButtonGroup* drucken() const { return order_; }
    QPushButton* vorschauButton() const { return vorschau_; }
    QPushButton* druckenButton() const { return drucken_; }

    std::function<std::optional<int>(const QList<BillCandidate>&)> chooseSingle;
    ReportOutput output;

private:
    void run(bool preview);

    AppContext& app_;
    const KindInfo& kind_;
    QComboBox* year_;
    QButtonGroup* order_;
    QPushButton* vorschau_;
    QPushButton* drucken_;
};

class TFAbWasserAbDruck : public BillPrintDialog {
    Q_OBJECT
public:
    explicit TFAbWasserAbDruck(AppContext& app, QWidget* parent = nullptr) : BillPrintDialog(app, kindInfo(MeterKind::Water), parent) {}
};

class TFAbStromAbDruck : public BillPrintDialog {
    Q_OBJECT
public:
    explicit TFAbStromAbDruck(AppContext& app, QWidget* parent = nullptr)
        : BillPrintDialog(app, kindInfo(MeterKind::Electricity), parent) {}
};

}  // namespace plvx::consumption::ui
