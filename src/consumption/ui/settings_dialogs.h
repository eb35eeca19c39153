#pragma once
// The settings row of a kind from the window's "Einstellung" and "Abrechnung" groups: the
// settlement method and period (`TFAbWasserStammAb`), the prices and tax (`TFAbWasserStammStamm`)
// and the invoice text (`TFAbWasserAbText`).

#include "consumption/consumption_settings.h"
#include "consumption/ui/dialog_parts.h"
#include "storage/app_context.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace plvx::consumption {

// Opened only while the billing year has no settlement (the window shows the method then
// instead). Opening creates the year's period (J − 2, J − 1) when it is missing.
class TFAbWasserStammAb : public FormDialog {
    Q_OBJECT
public:
    TFAbWasserStammAb(AppContext& app, MeterKind kind, QWidget* parent = nullptr);
    QButtonGroup* methods() const { return methods_; }  // ids: index into "-", "o", "p", "s"
    QButtonGroup* periods() const { return periods_; }  // ids: PeriodChoice
    QString readingLabel(int which) const;               // "1. Ablesung im Jahr …", "2. …"

protected:
    bool save() override;

private:
    void periodChosen();

    AppContext& app_;
    MeterKind kind_;
    int year_;
    QButtonGroup* methods_;
    QButtonGroup* periods_;
    QLabel* first_;
    QLabel* second_;
};

// Prices 1 to 3 per unit with four decimals, the tax rate and whether the amounts go into the
// annual invoice.
class TFAbWasserStammStamm : public FormDialog {
    Q_OBJECT
public:
    TFAbWasserStammStamm(AppContext& app, MeterKind kind, QWidget* parent = nullptr);
    QLineEdit* priceEdit(int priceClass) const { return prices_[size_t(priceClass - 1)]; }
    QLineEdit* taxEdit() const { return tax_; }
    QCheckBox* annualInvoiceBox() const { return annual_; }

protected:
    bool save() override;

private:
    AppContext& app_;
    MeterKind kind_;
    std::array<QLineEdit*, 3> prices_{};
    QLineEdit* tax_;
    QCheckBox* annual_;
};

class TFAbWasserAbText : public FormDialog {
    Q_OBJECT
public:
    TFAbWasserAbText(AppContext& app, MeterKind kind, QWidget* parent = nullptr);
    QPlainTextEdit* textEdit() const { return text_; }

protected:
    bool save() override;

private:
    AppContext& app_;
    MeterKind kind_;
    QPlainTextEdit* text_;
};

using TFAbStromStammAb = TFAbWasserStammAb;
using TFAbStromStammStamm = TFAbWasserStammStamm;
using TFAbStromAbText = TFAbWasserAbText;

}  // namespace plvx::consumption
