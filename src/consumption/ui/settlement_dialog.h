#pragma once
// The single settlement of the window's current meter for its garden's current tenant: the
// annual dialog (`TFAbWasserAbJahres`: Std, End, EoZ, EmZ) and the interim dialog
// (`TFAbWasserAbZwischen`: ZwV, ZwN) are one dialog over the kind and the set of types. It shows
// the tenant's settlement of the billing year, creates one ("Erstellen"), deletes it
// ("Löschen"), edits its advance and flat loss charge, and previews its bill.

#include "consumption/meter_kind.h"
#include "consumption/meters.h"
#include "consumption/settlement_types.h"
#include "consumption/settlements.h"
#include "consumption/ui/consumption_prints_dialogs.h"
#include "widgets/button_row.h"

#include <QDialog>
#include <QMap>
#include <map>
#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace plvx::ui {
class MoneyEdit;
}

namespace plvx::consumption {

class SettlementDialog : public QDialog {
    Q_OBJECT
public:
    enum class Set { Annual, Interim };
    // `invoiceDate`: the window's invoice date; invoiceDate() gives it back, changed by "Datum" or
    // taken from a settlement shown.
    SettlementDialog(AppContext& app, MeterKind kind, Set set, int izn, const QString& invoiceDate,
                     QWidget* parent = nullptr);

    const QString& invoiceDate() const { return invoiceDate_; }
    // The settlement shown, nothing while the mode can still be chosen.
    std::optional<int> shownSettlement() const;
    QButtonGroup* modes() const { return modes_; }
    void chooseMode(SettlementType type);
    bool modeLocked() const { return locked_; }
    QPushButton* button(const QString& caption) const { return buttons_.value(caption); }
    plvx::ui::MoneyEdit* advanceEdit() const { return advance_; }
    plvx::ui::MoneyEdit* lossChargeEdit() const { return lossCharge_; }
    // The value shown beside a label ("Rechnungsbetrag", "Verbrauch", …).
    QString shown(const QString& label) const;

    // What the buttons hand on; tests replace them.
    plvx::ui::DialogRunner runner;  // the invoice date dialog
    std::function<void()> showProtocol;
    consumption::ui::ReportOutput output;

private:
    void preselect();
    void show(const std::optional<SettlementRow>& row);
    void lock(bool locked);
    void create();
    void remove();
    void changeDate();
    void preview();
    void amountLeft(bool advance);
    std::optional<SettlementRow> mine(SettlementType type) const;
    QString creditLabel() const;

    AppContext& app_;
    MeterKind kind_;
    Set set_;
    int izn_;
    int year_ = 0;
    QString invoiceDate_;
    std::optional<Tenant> tenant_;
    std::map<SettlementType, SettlementRow> existing_;  // the first of each type, whoever's
    std::optional<SettlementRow> shown_;
    bool locked_ = false;
    QButtonGroup* modes_ = nullptr;
    QMap<QString, QPushButton*> buttons_;
    QMap<QString, QLabel*> values_;
    QLabel* date_ = nullptr;
    QLabel* lossChargeLabel_ = nullptr;
    plvx::ui::MoneyEdit* advance_ = nullptr;
    plvx::ui::MoneyEdit* lossCharge_ = nullptr;
};

class TFAbWasserAbJahres : public SettlementDialog {
    Q_OBJECT
public:
    TFAbWasserAbJahres(AppContext& app, MeterKind kind, int izn, const QString& invoiceDate, QWidget* parent = nullptr)
        : SettlementDialog(app, kind, Set::Annual, izn, invoiceDate, parent) {}
};

class TFAbWasserAbZwischen : public SettlementDialog {
    Q_OBJECT
public:
    TFAbWasserAbZwischen(AppContext& app, MeterKind kind, int izn, const QString& invoiceDate, QWidget* parent = nullptr)
        : SettlementDialog(app, kind, Set::Interim, izn, invoiceDate, parent) {}
};

using TFAbStromAbJahres = TFAbWasserAbJahres;
using TFAbStromAbZwischen = TFAbWasserAbZwischen;

}  // namespace plvx::consumption
