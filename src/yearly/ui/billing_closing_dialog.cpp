/*
 * Builds the one-button dialog that closes the billing year, and the command that shows it. The
 * caption comes from the current billing year. A click runs closeBillingYear, keeps its result for
 * closed(), and accepts the dialog whatever that result was.
 */
#include "yearly/ui/billing_closing_dialog.h"

#include "billing/billing_year.h"
#include "yearly/billing_closing.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::yearly::ui {

TFAbJahresAbschluss::TFAbJahresAbschluss(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbJahresAbschluss"));
    setWindowTitle(QStringLiteral("Jahresrechnung abschliessen"));
    button_ = new QPushButton(closingButtonCaption(billing::billingYear(app.db)), this);
    button_->setObjectName(QStringLiteral("BitBtnAbschluss"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] {
        closed_ = closeBillingYear(app_);
        accept();
    });
}

void runBillingClose(AppContext& app, QWidget* parent, const plvx::ui::DialogRunner& run) {
    // When the preparation refuses, no dialog is built or shown.
    if (!prepareBillingClose(app)) return;
    TFAbJahresAbschluss dialog(app, parent);
    plvx::ui::runDialog(run, dialog);
}

}  // namespace plvx::yearly::ui
