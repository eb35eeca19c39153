/*
 * A picker for one invoice of a given year. yearInvoicesQuery receives the year as its only
 * parameter and shows Bezeichnung, Name, Vorname and the invoice amount as money. The search field
 * moves to the first row at or after the typed Bezeichnung. OK accepts the dialog, and the caller
 * then reads chosen.
 */
#include "billing/ui/invoice_choice_dialog.h"

#include "billing/invoice_print.h"
#include "widgets/kit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

InvoiceChoiceDialog::InvoiceChoiceDialog(AppContext& app, int year, const QString& caption, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    model_ = new ui::QueryModel(app.db, yearInvoicesQuery(), {QString::number(year)},
                                {{QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                                 {QStringLiteral("Name"), QStringLiteral("Name")},
                                 {QStringLiteral("Vorname"), QStringLiteral("Vorname")},
                                 {QStringLiteral("Rechnungsbetrag"), QStringLiteral("Betrag"), ui::Column::Kind::Money}},
                                this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("EditName"));
    view_ = ui::choiceGrid(this, model_, QStringLiteral("DBGrid"));
    ui::searchAtOrAfter(search_, view_, model_, QStringLiteral("Bezeichnung"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_);
    layout->addWidget(view_, 1);
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    layout->addLayout(buttons.layout);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 480);
}

qint64 InvoiceChoiceDialog::chosen() const {
    const int row = ui::currentRow(view_);
    // chosen reads Rechnungsnr from the row that is current when it is called. The result is 0
    // when no row is current, for example when the year has no invoices.
    return row >= 0 ? model_->rowAt(row).integer(QStringLiteral("Rechnungsnr")) : 0;
}

}  // namespace plvx::billing
