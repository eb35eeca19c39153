#pragma once
// "Lastschriftmandat pflegen": the person's SEPA mandate of the billing year.

#include "masterdata/mandate.h"
#include "storage/app_context.h"

#include <QDialog>

namespace plvx::ui {
class FieldBinder;
}

namespace plvx::masterdata {

class TFStammMitgliedMandat : public QDialog {
    Q_OBJECT
public:
    TFStammMitgliedMandat(AppContext& app, int pnr, int year, QWidget* parent = nullptr);

private:
    void showPaymentFields();
    void save();

    AppContext& app_;
    MandateData mandate_;
    ui::FieldBinder* binder_;
    QWidget* bankFields_;
    bool changed_ = false;
};

}  // namespace plvx::masterdata
