/*
 * Edits the association's single record: address, bank details and invoice printing. A FieldBinder
 * ties the named edits to the record's fields, takes its widths from the VEREIN table definition
 * and runs checks on PLZ, IBAN, BIC and GlaeubigerID. The constructor loads the record together
 * with a stamp. OK runs every check, then saves with that stamp and accepts only when the save
 * succeeds. Closing the window passes the edited record to closeAssociationRecord, which can keep
 * the window open.
 */
#include "masterdata/ui/verein_dialog.h"

#include "mail/ui/mail_account_dialog.h"
#include "widgets/kit.h"
#include "storage/row_writer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace plvx::masterdata {

namespace {

// Wraps ui::fieldEdit and adds a tooltip. With no hint, the tooltip is simply empty.
QLineEdit* lineEdit(QWidget* parent, const QString& name, const QString& hint = QString()) {
    QLineEdit* edit = ui::fieldEdit(parent, name);
    edit->setToolTip(hint);
    return edit;
}

}  // namespace

TFStammVereinPflegen::TFStammVereinPflegen(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFStammVereinPflegen"));
    setWindowTitle(QStringLiteral("Stammdaten Verein"));

    auto* address = new QFormLayout;
    auto* name = lineEdit(this, QStringLiteral("Name"),
                          QStringLiteral("Vereinsname, erscheint in Rechnungen, Tabellenüberschriften"));
    address->addRow(QStringLiteral("Name"), name);
    address->addRow(QStringLiteral("Strasse"), lineEdit(this, QStringLiteral("Strasse")));
    auto* plz = lineEdit(this, QStringLiteral("PLZ"));
    // Accepts zero to five digits only, so an empty postcode can still be typed.
    plz->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), plz));
    address->addRow(QStringLiteral("PLZ"), plz);
    address->addRow(QStringLiteral("Ort"), lineEdit(this, QStringLiteral("Ort")));

    auto* bank = new QGroupBox(QStringLiteral("Bankverbindung"), this);
    auto* bankForm = new QFormLayout(bank);
    auto* bankname = lineEdit(bank, QStringLiteral("Bankname"));
    bankForm->addRow(QStringLiteral("Bankname"), bankname);
    bankForm->addRow(QStringLiteral("IBAN"), lineEdit(bank, QStringLiteral("IBAN")));
    bankForm->addRow(QStringLiteral("BIC"), lineEdit(bank, QStringLiteral("BIC")));
    auto* shortName = lineEdit(
        bank, QStringLiteral("Kurzname"),
        QStringLiteral("Kundenname des Vereins für den Zahlungsverkehr mit der Bank (max. 27 Zeichen)"));
    bankForm->addRow(QStringLiteral("Vereinsname"), shortName);
    auto* creditor = lineEdit(bank, QStringLiteral("GlaeubigerID"), QStringLiteral("GläubigerID des Vereins für SEPA Lastschrift "));
    bankForm->addRow(QStringLiteral("Gläubiger-ID"), creditor);

    auto* print = new QGroupBox(QStringLiteral("Rechnungsdruck"), this);
    auto* printForm = new QFormLayout(print);
    printForm->addRow(QStringLiteral("Absender"),
                      lineEdit(print, QStringLiteral("Absender"),
                               QStringLiteral("Absenderzeile über der Anschrift im Rechnungsdruck")));
    auto* header = new QCheckBox(QStringLiteral("Vereinsname als Seitenkopf"), print);
    header->setObjectName(QStringLiteral("Jahresrechnungskopf"));
    printForm->addRow(header);
    mail_ = ui::makeButton(print, QStringLiteral("E-Mail-Versand …"), QStringLiteral("BitBtnEMail"));
    mail_->setToolTip(QStringLiteral("Mailkonto und Text für den Versand der Jahresrechnungen per E-Mail"));
    printForm->addRow(QStringLiteral("Per E-Mail"), mail_);
    connect(mail_, &QPushButton::clicked, this, [this] {
        mail::TFMailKonto dialog(app_, this);
        // The mail account dialog is shown through ui::runDialog with run_, so how it runs can be
        // swapped.
        ui::runDialog(run_, dialog);
    });

    binder_ = new ui::FieldBinder(this, app.ui);
    binder_->bind(associationRecordFields());
    // These limits come after applyWidths, which sets widths from the VEREIN table definition. The
    // narrower lengths below are set later.
    binder_->applyWidths(storage::tableDef(QStringLiteral("VEREIN")));
    // What may be typed, narrower than the stored width.
    bankname->setMaxLength(27);
    creditor->setMaxLength(18);
    // An IBAN is often typed in groups; its check removes the blanks, so they must fit.
    findChild<QLineEdit*>(QStringLiteral("IBAN"))->setMaxLength(34);
    for (const char* f : {"PLZ", "IBAN", "BIC", "GlaeubigerID"}) {
        const QString field = QString::fromLatin1(f);
        // The IBAN is uppercased before the result is looked at. If the check fails, v keeps that
        // uppercased text, so "de12 3456" stays as "DE12 3456". If it succeeds, v is replaced
        // entirely by the checked value.
        binder_->setCheck(field, [this, field](QVariant& v) {
            const auto checked = checkAssociationField(field, v.toString(), app_.ui);
            if (field == QLatin1String("IBAN")) v = v.toString().toUpper();
            if (!checked) return false;
            v = *checked;
            return true;
        });
    }

    const AssociationRecord record = loadAssociationRecord(app.db);
    stamp_ = associationStamp(app.db);
    // Jahresrechnungskopf goes to its checkbox as a bool; every other field goes in as text taken
    // from the record.
    for (const QString& f : associationRecordFields())
        binder_->setValue(f, f == QLatin1String("Jahresrechnungskopf") ? QVariant(record.Jahresrechnungskopf)
                                                                       : QVariant(associationField(record, f)));
    // Name and short name are entered once, in a new association; afterwards they only show here.
    name->setReadOnly(!record.Name.isEmpty());
    // The same rule as for the name: once a short name is stored, it can no longer be edited here.
    shortName->setReadOnly(!record.Kurzname.isEmpty());

    const ui::ButtonRow buttons = ui::addButtonRow(this);
    ok_ = buttons.ok;
    cancel_ = buttons.cancel;
    // The cancel button is registered with the binder as well as placed in the button row.
    binder_->setCancelButton(cancel_);
    connect(ok_, &QPushButton::clicked, this, &TFStammVereinPflegen::confirm);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(address);
    layout->addWidget(bank);
    layout->addWidget(print);
    layout->addLayout(buttons.layout);
    // As wide as the association's name needs.
    name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QString(60, u'x')));
}

// Collects the binder's current values into a fresh record. The checkbox becomes "ja" or "nein";
// every other field is taken as text.
AssociationRecord TFStammVereinPflegen::edited() const {
    AssociationRecord r;
    for (const QString& f : associationRecordFields()) {
        const QVariant v = binder_->value(f);
        setAssociationField(r, f, f == QLatin1String("Jahresrechnungskopf") ? (v.toBool() ? QStringLiteral("ja")
                                                                                        : QStringLiteral("nein"))
                                                                            : v.toString());
    }
    return r;
}

void TFStammVereinPflegen::confirm() {
    // If any check fails, the dialog stays open and nothing is saved.
    if (!binder_->checkAll()) return;
    AssociationRecord r = edited();
    // accept() runs only when saveAssociationRecord reports success with the stamp read at
    // opening; otherwise the dialog stays open with the edits intact.
    if (saveAssociationRecord(app_, r, stamp_)) accept();
}

void TFStammVereinPflegen::closeEvent(QCloseEvent* event) {
    AssociationRecord r = edited();
    // The edited record and the stamp go to closeAssociationRecord. A false result ignores the
    // event and keeps the window open.
    if (!closeAssociationRecord(app_, r, stamp_)) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace plvx::masterdata
