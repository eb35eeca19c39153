#pragma once
// "Summen- und Saldenliste": the reference date (today preset); "OK" computes the list and
// previews it, "Einrichten" computes it and sends it to a printer chosen in the printer dialog.

#include "bookkeeping/ui/evaluation_output.h"

#include <QDialog>

class QPushButton;

namespace plvx::ui {
class DateEdit;
}

namespace plvx::bookkeeping {

class TFBuchSummenSalden : public QDialog {
    Q_OBJECT
public:
    TFBuchSummenSalden(AppContext& app, QWidget* parent = nullptr);

    ui::DateEdit* dateEdit() const { return date_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* setupButton() const { return setup_; }

    EvaluationOutput output;

private:
    void run(bool toPrinter);

    AppContext& app_;
    ui::DateEdit* date_;
    QPushButton* ok_;
    QPushButton* setup_;
};

}  // namespace plvx::bookkeeping
