/*
 * Lists a year's open annual invoices with their count and the sum of their remaining amounts;
 * refresh recomputes both whenever the year changes. The overview prints through the output hooks.
 * The control file first asks for the reminder order in a dialog, then for a file name, and only
 * then writes. The e-mail reminder button stays hidden until a sender is handed in. Output, file
 * choice and sender are replaceable function members, so each path can run without the real
 * dialogs.
 */
#include "bookkeeping/ui/open_invoices_window.h"

#include "bookkeeping/book_prints.h"
#include "bookkeeping/evaluation_queries.h"
#include "bookkeeping/open_invoices.h"
#include "bookkeeping/reminder_file.h"
#include "bookkeeping/ui/reminder_order_dialog.h"
#include "common/interaction.h"
#include "output/ui/control_file_dialog.h"
#include "widgets/button_row.h"
#include "widgets/query_model.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

TFBuchOffeneJR::TFBuchOffeneJR(AppContext& app, QWidget* parent)
    : QDialog(parent), output(defaultEvaluationOutput(this, app)), app_(app) {
    setObjectName(QStringLiteral("TFBuchOffeneJR"));
    setWindowTitle(QStringLiteral("Offene Jahresrechnungen"));
    resize(820, 560);
    // The address export's save dialog, as every control file has it.
    chooseFile = [this] { return output::ui::askControlFile(this); };
    // `true` makes J the billing year instead of the open bookkeeping year.
    year_ = yearChoice(this, app, true);
    using K = ui::Column::Kind;
    // The year goes in as a string, here and in refresh. Each column maps a query field to its
    // header, with its display kind.
    model_ = new ui::QueryModel(app.db, openInvoicesQuery(), {QString::number(year())},
                                {{QStringLiteral("Rechnungsnr"), QStringLiteral("Rechnung"), K::Integer},
                                 {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")},
                                 {QStringLiteral("Rechnungsbetrag"), QStringLiteral("Betrag"), K::Money},
                                 {QStringLiteral("Restbetrag"), QStringLiteral("Rest"), K::Money},
                                 {QStringLiteral("Zahlungsdatum"), QStringLiteral("Zahlungsdatum")}},
                                this);
    invoices_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridJahresrechnungen"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("lblAnzahl"));
    sum_ = new QLabel(this);
    sum_->setObjectName(QStringLiteral("lblSumme"));
    overview_ = ui::makeButton(this, QStringLiteral("Übersicht"), QStringLiteral("btnUebersicht"));
    controlFile_ = ui::makeButton(this, QStringLiteral("Steuerdatei"), QStringLiteral("btnSteuerdatei"));
    reminder_ = ui::makeButton(this, QStringLiteral("Erinnerung per E-Mail"), QStringLiteral("btnErinnerungEMail"));
    // Hidden until setReminderSender hands in a non-empty sender.
    reminder_->setVisible(false);
    auto* exit = ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("btnExit"));
    connect(reminder_, &QPushButton::clicked, this, [this] {
        // The open invoices are read again at click time, so the sender is called only when at
        // least one is open.
        if (openInvoices(app_.db, year()).empty()) {
            app_.ui.information(noOpenInvoicesText());
            return;
        }
        sendReminders_(year());
    });
    connect(overview_, &QPushButton::clicked, this, &TFBuchOffeneJR::overview);
    connect(controlFile_, &QPushButton::clicked, this, &TFBuchOffeneJR::controlFile);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(year_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });

    auto* head = new QFormLayout;
    head->addRow(QStringLiteral("Jahr"), year_);
    auto* totals = new QHBoxLayout;
    totals->addWidget(new QLabel(QStringLiteral("Anzahl offener Rechnungen:"), this));
    totals->addWidget(count_);
    totals->addSpacing(24);
    totals->addWidget(new QLabel(QStringLiteral("Summe:"), this));
    totals->addWidget(sum_);
    totals->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(overview_);
    buttons->addWidget(controlFile_);
    buttons->addWidget(reminder_);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(invoices_, 1);
    layout->addLayout(totals);
    layout->addLayout(buttons);
    // The first refresh fills the count and sum labels, which start empty.
    refresh();
}

void TFBuchOffeneJR::setReminderSender(std::function<void(int)> send) {
    sendReminders_ = std::move(send);
    // Passing an empty function hides the button again.
    reminder_->setVisible(bool(sendReminders_));
}

int TFBuchOffeneJR::year() const { return year_->currentData().toInt(); }

void TFBuchOffeneJR::refresh() {
    // The grid and the labels come from separate reads of the same year: the model's query and
    // openInvoices.
    model_->setParams({QString::number(year())});
    Money sum;
    const auto open = openInvoices(app_.db, year());
    // Remainders of 10,00 and 5,50 give a count of 2 and a sum of 15,50. No open invoice gives "0"
    // and a default-constructed Money.
    for (const OpenInvoice& i : open) sum += i.Restbetrag;
    count_->setText(QString::number(open.size()));
    // The currency unit is looked up per year.
    sum_->setText(sum.toGerman(currencyUnit(year())));
}

void TFBuchOffeneJR::overview() {
    if (openInvoices(app_.db, year()).empty()) {
        app_.ui.information(noOpenInvoicesText());
        return;
    }
    output.showPreview(BookPrints(app_.db).jrOffen(year()));
}

void TFBuchOffeneJR::controlFile() {
    TFBuchSteuerdateiMahnung dialog(this);
    if (ui::runDialog(output.runDialog, dialog) != QDialog::Accepted) return;
    // Cancelling either the order dialog or the file choice ends before anything is written; the
    // result of createReminderFile is dropped.
    const QString path = chooseFile();
    if (path.isEmpty()) return;
    (void)createReminderFile(app_, year(), dialog.order(), path);
}

}  // namespace plvx::bookkeeping
