/*
 * Lets the user change a window's invoice date. The edit starts with the date passed in. OK stores
 * the entered text only after checkInvoiceDate accepts it; otherwise date_ keeps the value it
 * opened with.
 */
#include "consumption/ui/invoice_date_dialog.h"

#include "consumption/settlements.h"
#include "widgets/kit.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::consumption {

TFAbWasserAbDatum::TFAbWasserAbDatum(AppContext& app, MeterKind kind, const QString& current, QWidget* parent)
    : QDialog(parent), app_(app), date_(current) {
    setObjectName(QStringLiteral("TFAbWasserAbDatum"));
    setWindowTitle(kindInfo(kind).settlementPrefix);
    edit_ = plvx::ui::named(new plvx::ui::DateEdit(this), QStringLiteral("Rechnungsdatum"));
    edit_->setText(current);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Rechnungsdatum:"), edit_);
    const plvx::ui::ButtonRow row = plvx::ui::addButtonRow(this, QStringLiteral("OK"), QStringLiteral("Exit"));
    ok_ = row.ok;
    ok_->setObjectName(QStringLiteral("BitBtnOK"));
    connect(ok_, &QPushButton::clicked, this, [this] {
        QString entered = edit_->text();
        // A refused date keeps the dialog open with the focus on the edit, and date_ stays
        // unchanged.
        if (!checkInvoiceDate(app_, entered)) {
            edit_->setFocus();
            return;
        }
        // date_ changes only here, so Exit or closing the window returns the date the dialog
        // opened with.
        date_ = entered;
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row.layout);
}

}  // namespace plvx::consumption
