/*
 * Shows the transactions of a SEPA file. A query model, parameterised by the list's params, feeds
 * a read-only grid, and every change of the current row runs showCurrent. showCurrent fills detail
 * labels that it finds by object name. The panels come from a local lambda that creates one
 * selectable label per field and names each label after its field. field() and showCurrent rely on
 * those names. The mandate panel exists for every kind but is shown only for direct debits.
 * "Liste" writes the list into the run protocol and then calls the viewer.
 */
#include "bank/ui/transaction_list_window.h"

#include "reports/ui/protocol_preview.h"
#include "widgets/kit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bank::ui {

TFAbJahresPayment::TFAbJahresPayment(AppContext& app, SepaTransactionList list, QWidget* parent)
    : QDialog(parent), app_(app), list_data_(std::move(list)) {
    using plvx::ui::Column;
    setObjectName(QStringLiteral("TFAbJahresPayment"));
    // The caption depends on the kind of the list.
    setWindowTitle(transactionListCaption(list_data_.kind));
    const bool dd = list_data_.kind == SepaKind::DirectDebit;

    model_ = new plvx::ui::QueryModel(app.db, sepaTransactionsQuery(), list_data_.params(),
                                      {{QStringLiteral("NameZahler"), QStringLiteral("Name")},
                                       {QStringLiteral("PaymentID"), QStringLiteral("Rechnungsnr")},
                                       {QStringLiteral("InstructedAmount"), QStringLiteral("Betrag"), Column::Kind::Money}},
                                      this);
    view_ = plvx::ui::readOnlyGrid(this, model_, QStringLiteral("DBGridPayment"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("EditName"));
    plvx::ui::searchAtOrAfter(name_, view_, model_, QStringLiteral("NameZahler"));

    // Builds a group box with one row per (object name, label) pair. Each value label can be
    // selected with the mouse but is not editable.
    auto panel = [this](const QString& caption, const QString& objectName,
                        const std::vector<std::pair<QString, QString>>& fields) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(objectName);
        auto* form = new QFormLayout(box);
        for (const auto& [name, label] : fields) {
            auto* value = new QLabel(box);
            value->setObjectName(name);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            form->addRow(label, value);
        }
        return box;
    };
    QGroupBox* detail = panel(QStringLiteral("Transaktion"), QStringLiteral("PanelPayment"),
                              {{QStringLiteral("PaymentID"), QStringLiteral("Rechnungsnr")},
                               {QStringLiteral("InstructedAmount"), QStringLiteral("Betrag")},
                               {QStringLiteral("IBAN"), QStringLiteral("IBAN")},
                               {QStringLiteral("BIC"), QStringLiteral("BIC")},
                               {QStringLiteral("RemittanceInfo"), QStringLiteral("Verwendungszweck")}});
    mandate_ = panel(QStringLiteral("Mandat"), QStringLiteral("PanelMandat"),
                     {{QStringLiteral("MandatID"), QStringLiteral("Mandats-ID")},
                      {QStringLiteral("SignDate"), QStringLiteral("unterschrieben am")},
                      {QStringLiteral("Sequenz"), QString()}});
    previous_ = panel(QStringLiteral("Vorherige Mandatsdaten"), QStringLiteral("PanelAenderung"),
                      {{QStringLiteral("OriginalMandatID"), QStringLiteral("Mandats-ID")},
                       {QStringLiteral("OriginalCreditorName"), QStringLiteral("Gläubiger")},
                       {QStringLiteral("OriginalCreditorID"), QStringLiteral("Gläubiger-ID")},
                       {QStringLiteral("OriginalIBAN"), QStringLiteral("IBAN")},
                       {QStringLiteral("OriginalBIC"), QStringLiteral("BIC")}});
    mandate_->setVisible(dd);
    // Stays hidden until showCurrent finds an amended direct-debit mandate.
    previous_->hide();

    list_ = plvx::ui::makeButton(this, QStringLiteral("Liste"), QStringLiteral("BitBtnListe"));
    QPushButton* exit = plvx::ui::makeButton(this, QStringLiteral("Exit"), QStringLiteral("BitBtnExit"));
    // The default viewer; setProtocolViewer replaces it after construction.
    showProtocol_ = [this] { reports::ui::previewProtocol(this, app_); };
    connect(list_, &QPushButton::clicked, this, [this] {
        writeTransactionList(app_, list_data_);
        // Guards against an empty function set through setProtocolViewer.
        if (showProtocol_) showProtocol_();
    });
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFAbJahresPayment::showCurrent);

    auto* left = new QVBoxLayout;
    left->addWidget(name_);
    left->addWidget(view_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(detail);
    right->addWidget(mandate_);
    right->addWidget(previous_);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(list_);
    buttons->addWidget(exit);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // showCurrent is called explicitly so that the panels are filled (blank for an empty list)
    // even when selecting row 0 emits no row change.
    plvx::ui::selectRow(view_, 0);
    showCurrent();
}

QLabel* TFAbJahresPayment::field(const QString& name) const { return findChild<QLabel*>(name); }

void TFAbJahresPayment::showCurrent() {
    const int row = plvx::ui::currentRow(view_);
    // Without a current row a default transaction is used. The amount and the sequence are blanked
    // explicitly, so that no zero amount or "Wiederkehrende Lastschrift" appears.
    const SepaTransaction t = row >= 0 ? transactionFromRow(model_->rowAt(row)) : SepaTransaction{};
    const std::pair<const char*, QString> values[] = {
        {"PaymentID", t.PaymentID},
        {"InstructedAmount", row >= 0 ? t.InstructedAmount.toGerman(currencyUnit(list_data_.year)) : QString()},
        {"IBAN", t.IBAN},
        {"BIC", t.BIC},
        {"RemittanceInfo", t.RemittanceInfo},
        {"MandatID", t.MandatID},
        {"SignDate", t.SignDate},
        {"Sequenz", row < 0 ? QString()
                    : t.First ? QStringLiteral("Erste Lastschrift")
                              : QStringLiteral("Wiederkehrende Lastschrift")},
        {"OriginalMandatID", t.OriginalMandatID},
        {"OriginalCreditorName", t.OriginalCreditorName},
        {"OriginalCreditorID", t.OriginalCreditorID},
        {"OriginalIBAN", t.OriginalIBAN},
        {"OriginalBIC", t.OriginalBIC}};
    // Each name must equal an object name given in the panel lambda; otherwise field() finds no
    // label.
    for (const auto& [name, value] : values) field(QString::fromLatin1(name))->setText(value);
    // Shown only for a direct-debit row whose amendment flag is set; a credit transfer never shows
    // it.
    previous_->setVisible(list_data_.kind == SepaKind::DirectDebit && t.AmendmentIndicator);
    // The name field follows the grid, except while the user types in it.
    if (!name_->hasFocus()) name_->setText(t.NameZahler);
}

}  // namespace plvx::bank::ui
