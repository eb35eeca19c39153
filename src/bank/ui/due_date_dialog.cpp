/*
 * Asks for the due date of a SEPA file. The field starts at the earliest date that earliestDueDate
 * gives for the clock, and a FieldBinder checks it when it is left. "OK" then turns the text into
 * result_. At each step an empty field counts as no date, so in that case the dialog ends by
 * rejecting.
 */
#include "bank/ui/due_date_dialog.h"

#include "bank/sepa_file.h"
#include "common/dates.h"
#include "widgets/kit.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::bank::ui {

TFAbJahresErstellungFaelligDatum::TFAbJahresErstellungFaelligDatum(AppContext& app, QWidget* parent)
    : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFAbJahresErstellungFaelligDatum"));
    // The credit-transfer file asks with the same caption.
    setWindowTitle(QStringLiteral("Lastschriftdatei"));
    edit_ = plvx::ui::fieldEdit(this, QStringLiteral("EditDatum"));
    edit_->setText(formatDate(earliestDueDate(app.clock)));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fälligkeitsdatum:"), edit_);
    const plvx::ui::ButtonRow row = plvx::ui::addButtonRow(this);
    ok_ = row.ok;
    ok_->setObjectName(QStringLiteral("BitBtnOK"));
    cancel_ = row.cancel;
    cancel_->setObjectName(QStringLiteral("BitBtnAbbrechen"));

    // Leaving the field checks it; an empty field passes and ends the dialog without a date.
    binder_ = new plvx::ui::FieldBinder(this, app.ui);
    binder_->bind({QStringLiteral("EditDatum")});
    binder_->setCancelButton(cancel_);
    // The text goes to acceptDueDate and then back into value, so whatever that call leaves in it
    // is what the field keeps. The check passes only when a date came back.
    binder_->setCheck(QStringLiteral("EditDatum"), [this](QVariant& value) {
        QString text = value.toString();
        if (text.trimmed().isEmpty()) return true;
        const auto date = acceptDueDate(text, app_.clock, app_.ui);
        value = text;
        return date.has_value();
    });
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (!binder_->checkAll()) return;
        QString text = edit_->text();
        // The text is parsed again here rather than taken from the earlier check, so result_ holds
        // the date for what the field shows now.
        result_ = text.trimmed().isEmpty() ? std::nullopt : acceptDueDate(text, app_.clock, app_.ui);
        if (result_) accept();
        else reject();
    });
    // Every way of rejecting clears result_, including an empty field on "OK" and the cancel
    // button, so result() is set only after accept.
    connect(this, &QDialog::rejected, this, [this] { result_.reset(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row.layout);
}

}  // namespace plvx::bank::ui
