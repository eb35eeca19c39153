#pragma once
// "Jahresrechnung abschliessen": the dialog with one button that closes the billing year, and the
// command the invoice window's "Rg Abschliessen" runs (the backup and questions first).

#include "storage/app_context.h"
#include "widgets/button_row.h"

#include <QDialog>

class QPushButton;

namespace plvx::yearly::ui {

class TFAbJahresAbschluss : public QDialog {
    Q_OBJECT
public:
    TFAbJahresAbschluss(AppContext& app, QWidget* parent = nullptr);
    QPushButton* closeButton() const { return button_; }
    bool closed() const { return closed_; }

private:
    AppContext& app_;
    QPushButton* button_ = nullptr;
    bool closed_ = false;
};

// The backup and the questions for missing SEPA files, then the dialog, shown through `run`.
void runBillingClose(AppContext& app, QWidget* parent, const plvx::ui::DialogRunner& run);

}  // namespace plvx::yearly::ui
