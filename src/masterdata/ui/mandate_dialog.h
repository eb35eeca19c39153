#pragma once
// "Lastschriftmandat pflegen": the person's SEPA mandate of the billing year.

#include "masterdata/mandate.h"
#include "storage/app_context.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>

class QFormLayout;

namespace plvx::ui {
class FieldBinder;
}

namespace plvx::masterdata {

class TFStammMitgliedMandat : public QDialog {
    Q_OBJECT
public:
    TFStammMitgliedMandat(AppContext& app, int pnr, int year, QWidget* parent = nullptr);

    // Starts from what the member dialog's bank page shows (payment method, reference,
    // signature date, IBAN, BIC, bank name), typed there but not yet saved; an empty signature
    // date keeps the preset. What differs from the stored mandate counts as changed.
    void startFrom(const QVariantMap& shown);
    // A field's value as the dialog holds it.
    QVariant value(const QString& field) const;

private:
    void showPaymentFields();
    void save();

    AppContext& app_;
    MandateData mandate_;
    ui::FieldBinder* binder_;
    QFormLayout* form_;
    QList<QWidget*> bankFields_;  // the rows of mandate and account
    bool changed_ = false;
};

}  // namespace plvx::masterdata
