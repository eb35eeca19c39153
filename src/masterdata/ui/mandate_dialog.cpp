/*
 * Edits one member's direct-debit mandate for one year, loaded once by mandateFor into mandate_,
 * together with the member's payment method. A FieldBinder carries the form values and checks
 * mandate ID, IBAN, BIC and signing date. The payment method decides whether the bank rows show,
 * and for a direct debit a free reference is proposed. changed_ records any real change, whether
 * from user edits, from startFrom or from the proposal. save then writes the mandate and the
 * payment method together, or only closes when a stored mandate was left unchanged.
 */
#include "masterdata/ui/mandate_dialog.h"

#include "widgets/kit.h"
#include "common/account_checks.h"
#include "common/clock.h"
#include "common/interaction.h"
#include "masterdata/persons.h"
#include "storage/row_writer.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plvx::masterdata {

TFStammMitgliedMandat::TFStammMitgliedMandat(AppContext& app, int pnr, int year, QWidget* parent)
    : QDialog(parent), app_(app), mandate_(mandateFor(app.db, app.clock, pnr, year)) {
    setObjectName(QStringLiteral("TFStammMitgliedMandat"));
    setWindowTitle(QStringLiteral("Lastschriftmandat pflegen"));

    auto* form = new QFormLayout;
    auto* jahr = ui::fieldEdit(this, QStringLiteral("Jahr"));
    jahr->setReadOnly(true);
    form->addRow(QStringLiteral("Rechnungsjahr"), jahr);
    form->addRow(QStringLiteral("Name"), ui::fieldEdit(this, QStringLiteral("Name")));
    form->addRow(QStringLiteral("Vorname"), ui::fieldEdit(this, QStringLiteral("Vorname")));
    auto* payment = new QComboBox(this);
    payment->setObjectName(QStringLiteral("Zahlungsartschluessel"));
    // The item data "l", "u" and "b" are what showPaymentFields compares against, and the empty
    // data of "Nichts" matches none of them.
    payment->addItem(QStringLiteral("Nichts"), QString());
    payment->addItem(QStringLiteral("Lastschrift"), QStringLiteral("l"));
    payment->addItem(QStringLiteral("Überweisung"), QStringLiteral("u"));
    payment->addItem(QStringLiteral("Bar"), QStringLiteral("b"));
    form->addRow(QStringLiteral("Zahlungsart"), payment);

    // One form, so that every caption and field stands in one column; the bank rows are hidden
    // for payers who need no account.
    auto* mandateId = ui::fieldEdit(this, QStringLiteral("MandatID"));
    form->addRow(QStringLiteral("Mandat-ID"), mandateId);
    auto* signedOn = new ui::DateEdit(this);
    signedOn->setObjectName(QStringLiteral("MandatDatum"));
    // The limit is a callback, so it follows the application clock at the time it is used.
    signedOn->setPastOnly([this] { return app_.clock.today(); });
    form->addRow(QStringLiteral("Unterschrieben am "), signedOn);
    QLineEdit* iban = ui::fieldEdit(this, QStringLiteral("IBAN"));
    ui::widenFor(iban, ui::kLongestIban);
    form->addRow(QStringLiteral("IBAN"), iban);
    auto* bic = ui::fieldEdit(this, QStringLiteral("BIC"));
    form->addRow(QStringLiteral("BIC"), bic);
    auto* bankName = ui::fieldEdit(this, QStringLiteral("Bankname"));
    form->addRow(QStringLiteral("Name der Bank"), bankName);
    form_ = form;
    // Kept so showPaymentFields can show or hide whole form rows by their field.
    bankFields_ = {mandateId, signedOn, iban, bic, bankName};

    binder_ = new ui::FieldBinder(this, app.ui);
    binder_->bind({QStringLiteral("Jahr"), QStringLiteral("Name"), QStringLiteral("Vorname"),
                   QStringLiteral("Zahlungsartschluessel"), QStringLiteral("MandatID"), QStringLiteral("MandatDatum"),
                   QStringLiteral("IBAN"), QStringLiteral("BIC"), QStringLiteral("Bankname")});
    binder_->applyWidths(storage::tableDef(QStringLiteral("MANDAT")));
    // The checks below capture this Interaction by reference, not the dialog.
    Interaction& ui = app.ui;
    binder_->setCheck(QStringLiteral("MandatID"), [this](QVariant& v) {
        if (v.toString().trimmed().isEmpty()) return true;  // an unused field keeps OK open
        // The check receives the member's PNr, and a valid ID replaces the typed text.
        const auto id = checkMandateId(app_.db, app_.ui, v.toString(), mandate_.PNr, MandateIdField::MandateDialog);
        if (id) v = *id;
        return id.has_value();
    });
    binder_->setCheck(QStringLiteral("IBAN"), [&ui](QVariant& v) {
        if (v.toString().trimmed().isEmpty()) return true;
        const auto r = checkIban(v.toString());
        // The check's message is shown, and a valid IBAN is stored back in normalized form.
        if (!r.valid) ui.error(r.message);
        else v = r.normalized;
        return r.valid;
    });
    binder_->setCheck(QStringLiteral("BIC"), [&ui](QVariant& v) {
        // Unlike the two checks above, an empty BIC also goes to checkBic.
        const auto r = checkBic(v.toString());
        if (!r.valid) ui.error(r.message);
        else v = r.normalized;
        return r.valid;
    });
    binder_->setCheck(QStringLiteral("MandatDatum"), [this](QVariant& v) {
        QString text = v.toString();
        const bool ok = checkPastDate(text, app_.ui, app_.clock);
        // The text may have been rewritten by checkPastDate, and it is written back whether or not
        // the check passed.
        v = text;
        return ok;
    });

    binder_->setValue(QStringLiteral("Jahr"), mandate_.Jahr);
    binder_->setValue(QStringLiteral("Name"), mandate_.Name);
    binder_->setValue(QStringLiteral("Vorname"), mandate_.Vorname);
    binder_->setValue(QStringLiteral("MandatID"), mandate_.MandatID);
    binder_->setValue(QStringLiteral("MandatDatum"), mandate_.MandatDatum);
    binder_->setValue(QStringLiteral("IBAN"), mandate_.IBAN);
    binder_->setValue(QStringLiteral("BIC"), mandate_.BIC);
    binder_->setValue(QStringLiteral("Bankname"), mandate_.Bankname);
    // The payment method is stored with the person, not the mandate. With no person found, the box
    // stays at its first entry, "Nichts".
    if (const auto person = loadPerson(app.db, pnr))
        binder_->setValue(QStringLiteral("Zahlungsartschluessel"), person->text("Zahlungsartschluessel"));
    // Connected after the initial values are set, so loading them does not count as a change.
    connect(binder_, &ui::FieldBinder::edited, this, [this] { changed_ = true; });
    connect(payment, &QComboBox::currentIndexChanged, this, [this] { showPaymentFields(); });
    // May already propose a reference, and so mark the dialog changed, before the user does
    // anything.
    showPaymentFields();

    const ui::ButtonRow buttons = ui::addButtonRow(this);
    binder_->setCancelButton(buttons.cancel);
    auto* remove = new QPushButton(QStringLiteral("Löschen"), this);
    remove->setObjectName(QStringLiteral("BitBtnLoeschen"));
    buttons.layout->addWidget(remove);
    connect(buttons.ok, &QPushButton::clicked, this, &TFStammMitgliedMandat::save);
    // A new mandate is simply not written; a stored one is deleted.
    connect(remove, &QPushButton::clicked, this, [this] {
        // The dialog closes only when deleteMandate succeeds.
        if (deleteMandate(app_, mandate_.PNr, mandate_.Jahr.toInt())) accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
}

void TFStammMitgliedMandat::startFrom(const QVariantMap& shown) {
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        // Keys that are not bound fields are ignored. An empty signing date does not overwrite the
        // loaded one.
        if (!binder_->fields().contains(it.key())) continue;
        if (it.key() == u"MandatDatum" && it.value().toString().trimmed().isEmpty()) continue;
        // Values that are the same as text are skipped, so changed_ reflects only real
        // differences.
        if (binder_->value(it.key()).toString() == it.value().toString()) continue;
        binder_->setValue(it.key(), it.value());
        changed_ = true;
    }
    // The payment method may have changed, so row visibility and the proposal are rechecked.
    showPaymentFields();
}

QVariant TFStammMitgliedMandat::value(const QString& field) const { return binder_->value(field); }

void TFStammMitgliedMandat::showPaymentFields() {
    const QString method = binder_->value(QStringLiteral("Zahlungsartschluessel")).toString();
    // "Nichts" and "Bar" show neither the mandate nor the account.
    for (QWidget* field : bankFields_) form_->setRowVisible(field, method == u"l" || method == u"u");
    // A direct debit needs a reference: one of the program's own is proposed, to keep or overwrite.
    if (method == u"l" && binder_->value(QStringLiteral("MandatID")).toString().trimmed().isEmpty()) {
        // The proposal counts as a change, so save writes it even if the user touched nothing
        // else.
        binder_->setValue(QStringLiteral("MandatID"),
                          freeMandateReference(app_.db, mandate_.PNr, mandate_.Jahr.toInt()));
        changed_ = true;
    }
}

void TFStammMitgliedMandat::save() {
    // A stored mandate nobody changed is not written again.
    if (mandate_.exists && !changed_) {
        accept();
        return;
    }
    // A failed check keeps the dialog open. Jahr is not read back, since its field is read-only.
    if (!binder_->checkAll()) return;
    mandate_.Name = binder_->value(QStringLiteral("Name")).toString();
    mandate_.Vorname = binder_->value(QStringLiteral("Vorname")).toString();
    mandate_.MandatID = binder_->value(QStringLiteral("MandatID")).toString();
    mandate_.MandatDatum = binder_->value(QStringLiteral("MandatDatum")).toString();
    mandate_.IBAN = binder_->value(QStringLiteral("IBAN")).toString();
    mandate_.BIC = binder_->value(QStringLiteral("BIC")).toString();
    mandate_.Bankname = binder_->value(QStringLiteral("Bankname")).toString();
    // The mandate and payment method are written in one call. On failure the dialog stays open.
    if (!saveMandateAndPaymentMethod(app_, mandate_, binder_->value(QStringLiteral("Zahlungsartschluessel")).toString()))
        return;
    accept();
}

}  // namespace plvx::masterdata
