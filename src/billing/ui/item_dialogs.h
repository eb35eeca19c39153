#pragma once
// "Stammdaten Umlagen" and "Stammdaten Versicherungen": the levies and insurances of the billing
// year with their position, name, short name and amount (levies) or kind of fee (insurances).
// Both are one dialog with the texts of their kind.

#include "billing/grid_queries.h"
#include "widgets/query_model.h"
#include "widgets/button_row.h"
#include "widgets/grid_rows.h"
#include "billing/yearly_items.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace plvx::ui {
class EditState;
class FieldBinder;
class MoneyEdit;
}  // namespace plvx::ui

namespace plvx::billing {

// The items of the billing year in their order (parameter: the year): nr (UNr / VNr), Nummer,
// Bezeichnung, Kurzbezeichnung and the levy's Betrag or the insurance's kind "Art" and Beitrag;
// the grid columns "Nr.", "Bezeichnung", "Kurzbez." and "Betrag" or "Beitragsart".
std::vector<ui::Column> yearItemColumns(ItemKind kind);

class ItemDialog : public QDialog {
    Q_OBJECT
public:
    QTableView* itemView() const { return view_; }
    ui::FieldBinder& binder() const { return *binder_; }
    ui::EditState& state() const { return *state_; }
    QPushButton* upButton() const { return up_; }
    QPushButton* downButton() const { return down_; }
    int currentItem() const { return nr_; }
    void selectItem(int nr);

    // Where "Übersicht" sends the year's list: the preview. Tests take the request instead.
    std::function<void(const reports::ReportRequest&)> showPreview;

protected:
    ItemDialog(AppContext& app, ItemKind kind, QWidget* parent);
    void reject() override;
    // Insurance only: the rate dialog after a kind changed to 1 or 2.
    virtual void afterSave(const std::optional<YearlyItem>& before) {}
    virtual void showExtra(const std::optional<YearlyItem>& item) {}
    virtual QString kindOfFee() const { return QString(); }

    void showItem(int row);
    void create();
    void save();
    void remove();
    void move(int direction);

    AppContext& app_;
    const ItemKind kind_;
    int nr_ = 0;
    ui::QueryModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    ui::FieldBinder* binder_ = nullptr;
    ui::EditState* state_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QWidget* fields_ = nullptr;
};

class TFAbStammUmlage : public ItemDialog {
    Q_OBJECT
public:
    TFAbStammUmlage(AppContext& app, QWidget* parent = nullptr);
};

class TFAbStammVersicherung : public ItemDialog {
    Q_OBJECT
public:
    TFAbStammVersicherung(AppContext& app, QWidget* parent = nullptr);

    // "einheitlich", "gestaffelt", "individuell" by their kinds 1, 2, 3.
    QRadioButton* kindButton(const QString& kind) const;
    QPushButton* rateButton() const { return rates_; }

    // How the rate dialog is shown; tests replace it to drive the dialog themselves.
    void setRateDialogRunner(ui::DialogRunner run) { runRates_ = std::move(run); }
    // The rate dialog of the current insurance, then the check of its closing.
    void openRates();

protected:
    void afterSave(const std::optional<YearlyItem>& before) override;
    void showExtra(const std::optional<YearlyItem>& item) override;
    QString kindOfFee() const override;

private:
    void kindChosen(const QString& kind);

    QButtonGroup* kinds_ = nullptr;
    QPushButton* rates_ = nullptr;
    QString shownKind_;
    bool assigned_ = false;
    ui::DialogRunner runRates_;
};

}  // namespace plvx::billing
