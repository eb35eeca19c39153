/*
 * Builds the annual or interim settlement dialog of one meter. Construction loads the meter and
 * its tenant and builds value rows keyed by caption in values_ and buttons keyed by caption in
 * buttons_. It then clears bill marks and the run protocol and indexes the year's settlements by
 * type, after which preselect picks and locks a mode. shown_ holds the settlement on display.
 * Create, delete and the two amount edits change the data through storage calls and redisplay
 * through show. locked_ blocks mode and date changes while a settlement stands. Preview marks the
 * shown bill, shows the report and clears the marks again.
 */
#include "consumption/ui/settlement_dialog.h"

#include "common/interaction.h"
#include "consumption/consumption_prints.h"
#include "consumption/consumption_settings.h"
#include "consumption/ui/invoice_date_dialog.h"
#include "reports/ui/protocol_preview.h"
#include "storage/run_protocol.h"
#include "widgets/kit.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace plvx::consumption {

namespace {

// The int value of `type` becomes the radio button id, so create can turn checkedId back into a
// type.
struct Mode {
    SettlementType type;
    QString caption;
};

// The annual set offers four types and the interim set two, and the caption order is the button
// order.
const QList<Mode>& modesOf(SettlementDialog::Set set) {
    static const QList<Mode> annual{
        {SettlementType::Std, QStringLiteral("Standardabrechnung (ohne Pächterwechsel)")},
        {SettlementType::End, QStringLiteral("Endabrechnung ")},
        {SettlementType::EoZ, QStringLiteral("Erstabrechnung ohne Zwischenabrechnung")},
        {SettlementType::EmZ, QStringLiteral("Erstabrechnung  nach  Zwischenabrechnung")},
    };
    static const QList<Mode> interim{
        {SettlementType::ZwV, QStringLiteral("Endabrechnung für den Vorgänger")},
        {SettlementType::ZwN, QStringLiteral("Vorauszahlung für den Nachfolger")},
    };
    return set == SettlementDialog::Set::Annual ? annual : interim;
}

QString captionOf(MeterKind kind, SettlementDialog::Set set) {
    if (set == SettlementDialog::Set::Interim) return kindInfo(kind).dialogPrefix + QStringLiteral("Zwischenabrechnung");
    return kindInfo(kind).annualCaption;
}

// Types whose settlement carries an advance that may be edited.
bool hasAdvance(SettlementType t) { return t != SettlementType::End && t != SettlementType::ZwV; }

// Two decimals with a German comma, so 12.5 shows as "12,50".
QString quantity(double value) { return QString::number(value, 'f', 2).replace(u'.', u','); }

}  // namespace

SettlementDialog::SettlementDialog(AppContext& app, MeterKind kind, Set set, int izn, const QString& invoiceDate,
                                   QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind), set_(set), izn_(izn), invoiceDate_(invoiceDate) {
    const KindInfo& k = kindInfo(kind);
    setObjectName(set == Set::Annual ? QStringLiteral("TFAbWasserAbJahres") : QStringLiteral("TFAbWasserAbZwischen"));
    setWindowTitle(captionOf(kind, set));
    year_ = billingYear(app.db);
    const auto meter = loadMeter(app.db, kind, izn);
    // Without a found meter there is no tenant. mine() then never matches, and create passes 0 as
    // the tenant number.
    if (meter) tenant_ = tenantOfGarden(app.db, meter->GNr);

    auto* modeBox = new QGroupBox(QStringLiteral("Abrechnungsmodus"), this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    modes_ = new QButtonGroup(this);
    for (const Mode& m : modesOf(set)) {
        auto* b = new QRadioButton(m.caption, modeBox);
        modes_->addButton(b, int(m.type));
        modeLayout->addWidget(b);
    }

    auto* head = new QFormLayout;
    date_ = new QLabel(invoiceDate_, this);
    head->addRow(QStringLiteral("Rechnungsdatum:"), date_);
    head->addRow(QStringLiteral("Zähler:"), new QLabel(meter ? meter->ZBez : QString(), this));
    head->addRow(QStringLiteral("Pächter:"),
                 new QLabel(tenant_ ? tenant_->Name + QStringLiteral(", ") + tenant_->Vorname : QString(), this));

    auto* form = new QFormLayout;
    // Each label's caption is also its key in values_. show and shown() look rows up by the same
    // text, including the kind's unit-price label and creditLabel(), so a caption may only change
    // in both places at once.
    auto value = [&](const QString& label) {
        auto* v = new QLabel(this);
        values_.insert(label, v);
        form->addRow(label, v);
    };
    value(QStringLiteral("Bezeichnung"));
    value(QStringLiteral("Verbrauch"));
    value(QStringLiteral("Anteil Schwund"));
    value(QStringLiteral("Verbrauchssumme"));
    value(k.unitPriceLabel);
    value(QStringLiteral("Verbrauchsbetrag"));
    value(QStringLiteral("Grundpreis"));
    value(QStringLiteral("Nettobetrag"));
    value(QStringLiteral("MwSt %"));
    value(QStringLiteral("MwSt"));
    value(QStringLiteral("Bruttobetrag"));
    advance_ = plvx::ui::named(new plvx::ui::MoneyEdit(this), QStringLiteral("Voraus"));
    form->addRow(QStringLiteral("Vorauszahlung"), advance_);
    // The credit row's caption depends on the set, and show writes to it through the same
    // creditLabel() call.
    value(creditLabel());
    lossCharge_ = plvx::ui::named(new plvx::ui::MoneyEdit(this), QStringLiteral("Schwundpauschale"));
    lossChargeLabel_ = new QLabel(QStringLiteral("Schwund pauschal"), this);
    form->addRow(lossChargeLabel_, lossCharge_);
    value(QStringLiteral("Rg. Text 1"));
    value(QStringLiteral("Rg. Text 2"));
    value(QStringLiteral("Rechnungsbetrag"));
    // The water dialog offers the flat loss charge only where the method uses it.
    const bool lossCharge =
        kind == MeterKind::Electricity || loadSettings(app.db, kind).Abrechnungsverfahren == kMethodFlatLoss;
    lossChargeLabel_->setVisible(lossCharge);
    lossCharge_->setVisible(lossCharge);

    const QStringList captions{QStringLiteral("Datum"), QStringLiteral("Erstellen"), QStringLiteral("Löschen"),
                               QStringLiteral("Protokoll"),
                               set == Set::Annual ? QStringLiteral("Vorschau") : QStringLiteral("Drucken")};
    QList<QWidget*> leading;
    for (const QString& c : captions) {
        auto* b = plvx::ui::makeButton(this, c);
        buttons_.insert(c, b);
        leading << b;
    }
    // "OK" closes; what the dialog created is stored already.
    const plvx::ui::ButtonRow foot = plvx::ui::footButtons(this, leading, QStringLiteral("OK"), QString());
    buttons_.insert(QStringLiteral("OK"), foot.ok);
    if (foot.cancel) foot.cancel->hide();
    connect(buttons_.value(QStringLiteral("Datum")), &QPushButton::clicked, this, &SettlementDialog::changeDate);
    connect(buttons_.value(QStringLiteral("Erstellen")), &QPushButton::clicked, this, &SettlementDialog::create);
    connect(buttons_.value(QStringLiteral("Löschen")), &QPushButton::clicked, this, &SettlementDialog::remove);
    // The lambda calls showProtocol when clicked, so it uses the function assigned below, not the
    // value at connect time.
    connect(buttons_.value(QStringLiteral("Protokoll")), &QPushButton::clicked, this, [this] { showProtocol(); });
    connect(buttons_.value(captions.at(4)), &QPushButton::clicked, this, &SettlementDialog::preview);
    connect(buttons_.value(QStringLiteral("OK")), &QPushButton::clicked, this, &QDialog::accept);
    connect(advance_, &QLineEdit::editingFinished, this, [this] { amountLeft(true); });
    connect(lossCharge_, &QLineEdit::editingFinished, this, [this] { amountLeft(false); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(modeBox);
    layout->addLayout(form);
    layout->addLayout(foot.layout);

    showProtocol = [this] { reports::ui::previewProtocol(this, app_); };
    output = consumption::ui::defaultOutput(this, app_);

    // Opening: no bill marked, a fresh protocol, the existing settlements of the year.
    clearBillMarks(app.db, k);
    storage::RunProtocol(app.db).clear();
    for (const SettlementRow& s : settlementsOfMeter(app.db, kind, izn, year_))
        if (const auto t = typeFromCode(s.RTyp)) existing_.try_emplace(*t, s);
    // Empties every value row before preselect decides what to show.
    show(std::nullopt);
    preselect();
}

QString SettlementDialog::creditLabel() const {
    return set_ == Set::Interim ? kindInfo(kind_).interimCreditLabel : QStringLiteral("(-) Guthaben:");
}

// Returns the settlement of `type` only when it belongs to the current tenant; a row of another
// tenant, or any row while no tenant is known, gives nothing.
std::optional<SettlementRow> SettlementDialog::mine(SettlementType type) const {
    const auto it = existing_.find(type);
    if (it == existing_.end() || !tenant_ || it->second.PNr != tenant_->PNr) return std::nullopt;
    return it->second;
}

void SettlementDialog::chooseMode(SettlementType type) {
    if (auto* b = modes_->button(int(type))) b->setChecked(true);
}

// Annual: an existing Std is taken and nothing else is checked. The tenant's own End is taken;
// another tenant's End locks the choice on EoZ. An existing EoZ or EmZ is then taken over that,
// the later call winning. Interim: the tenant's own ZwV or ZwN is shown. When both exist for
// others, everything except OK and Protokoll is disabled. When only ZwV exists, ZwN is preselected
// and left unlocked.
void SettlementDialog::preselect() {
    auto has = [this](SettlementType t) { return existing_.count(t) > 0; };
    // Shows the tenant's settlement of the type, locks the choice and takes its invoice date.
    auto take = [this](SettlementType t) {
        chooseMode(t);
        show(mine(t));
        lock(true);
    };
    if (set_ == Set::Annual) {
        if (has(SettlementType::Std)) {
            take(SettlementType::Std);
            return;
        }
        if (has(SettlementType::End)) {
            if (mine(SettlementType::End)) {
                take(SettlementType::End);
            } else {
                chooseMode(SettlementType::EoZ);
                lock(true);
            }
        }
        if (has(SettlementType::EoZ)) take(SettlementType::EoZ);
        if (has(SettlementType::EmZ)) take(SettlementType::EmZ);
        return;
    }
    if (mine(SettlementType::ZwV)) {
        take(SettlementType::ZwV);
    } else if (mine(SettlementType::ZwN)) {
        take(SettlementType::ZwN);
    } else if (has(SettlementType::ZwV) && has(SettlementType::ZwN)) {
        app_.ui.error(QStringLiteral("Keine weitere Zwischenabrechnung mehr möglich!"));
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // switched off around clearing all modes.
        modes_->setExclusive(false);
        for (auto* b : modes_->buttons()) b->setChecked(false);
        modes_->setExclusive(true);
        for (auto* b : buttons_) b->setEnabled(b == buttons_.value(QStringLiteral("OK")) ||
                                              b == buttons_.value(QStringLiteral("Protokoll")));
        lock(true);
    } else if (has(SettlementType::ZwV)) {
        chooseMode(SettlementType::ZwN);
    }
}

std::optional<int> SettlementDialog::shownSettlement() const {
    return shown_ ? std::optional<int>(shown_->RNr) : std::nullopt;
}

QString SettlementDialog::shown(const QString& label) const {
    const QLabel* v = values_.value(label);
    return v ? v->text() : QString();
}

// Only the mode buttons are disabled. locked_ is read by changeDate to refuse a new date.
void SettlementDialog::lock(bool locked) {
    locked_ = locked;
    for (auto* b : modes_->buttons()) b->setEnabled(!locked);
}

void SettlementDialog::show(const std::optional<SettlementRow>& row) {
    shown_ = row;
    // A missing row still formats a default SettlementRow, but the set lambda writes empty text
    // whenever `row` is empty.
    const SettlementRow r = row.value_or(SettlementRow{});
    auto set = [this, &row](const QString& label, const QString& text) { values_.value(label)->setText(row ? text : QString()); };
    set(QStringLiteral("Bezeichnung"), r.Bezeichnung);
    set(QStringLiteral("Verbrauch"), quantity(r.Verbrauch));
    set(QStringLiteral("Anteil Schwund"), quantity(r.Anteil_Sch));
    set(QStringLiteral("Verbrauchssumme"), quantity(r.VerbrSumme));
    set(kindInfo(kind_).unitPriceLabel, r.Preis.toGerman());
    set(QStringLiteral("Verbrauchsbetrag"), r.NVerbrBetrag.toGerman());
    set(QStringLiteral("Grundpreis"), r.Grund.toGerman());
    set(QStringLiteral("Nettobetrag"), r.NettoBetrag.toGerman());
    set(QStringLiteral("MwSt %"), quantity(r.ProzentS));
    set(QStringLiteral("MwSt"), r.AnteilSteuer.toGerman());
    set(QStringLiteral("Bruttobetrag"), r.BruttoBetrag.toGerman());
    set(creditLabel(),
        r.Guthaben.toGerman());
    set(QStringLiteral("Rg. Text 1"), r.TextInd1 + QStringLiteral("   ") + r.BetragInd1.toGerman());
    set(QStringLiteral("Rg. Text 2"), r.TextInd2 + QStringLiteral("   ") + r.BetragInd2.toGerman());
    set(QStringLiteral("Rechnungsbetrag"), r.RBetrag.toGerman());
    // With no row both amount fields are cleared rather than set to zero.
    advance_->setMoney(row ? std::optional<Money>(r.Voraus) : std::nullopt);
    lossCharge_->setMoney(row ? std::optional<Money>(r.Schwundpauschale) : std::nullopt);
    const auto type = row ? typeFromCode(r.RTyp) : std::nullopt;
    // The advance is editable only for a shown row whose type carries an advance; the loss charge
    // is editable for any shown row.
    advance_->setEnabled(type && hasAdvance(*type));
    lossCharge_->setEnabled(row.has_value());
    if (row) {
        // A shown settlement brings its own invoice date, replacing the one the dialog was opened
        // with.
        invoiceDate_ = r.RDatum;
        date_->setText(invoiceDate_);
    }
}

void SettlementDialog::changeDate() {
    if (locked_) {
        app_.ui.error(QStringLiteral("Abrechnung bereits erstellt, Datumsänderung nicht möglich!"));
        return;
    }
    TFAbWasserAbDatum dialog(app_, kind_, invoiceDate_, this);
    (void)plvx::ui::runDialog(runner, dialog);
    invoiceDate_ = dialog.invoiceDate();
    date_->setText(invoiceDate_);
}

void SettlementDialog::create() {
    const int id = modes_->checkedId();
    // A choice locked on someone else's settlement (EoZ after another tenant's End) still creates.
    if (id < 0 || shown_) return;
    const auto type = SettlementType(id);
    // Without a tenant the settlement logs and shows "Fehler: Dem Garten ist kein Pächter zugeordnet!".
    const auto rnr = settleMeter(app_, kind_, {izn_, type, invoiceDate_, tenant_ ? tenant_->PNr : 0});
    if (!rnr) return;  // the reason is logged and was shown
    const auto row = loadSettlement(app_.db, kind_, *rnr);
    // existing_ is updated so that after a later delete the type can be erased from it and created
    // again.
    if (row) existing_[type] = *row;
    show(row);
    lock(true);
}

void SettlementDialog::remove() {
    if (!shown_) {
        app_.ui.error(QStringLiteral("Keine Abrechnung vorhanden, Löschen nicht möglich"));
        return;
    }
    // A refused delete keeps the row shown and the dialog locked.
    if (!deleteSettlement(app_, kind_, shown_->RNr)) return;
    if (const auto t = typeFromCode(shown_->RTyp)) existing_.erase(*t);
    show(std::nullopt);
    // After a delete the mode can be chosen again and the date changed.
    lock(false);
}

// Runs when an amount field is left. Nothing happens when no settlement is shown, when the text
// fails the check, when the field is empty or when the value is unchanged. After a change the row
// is reloaded, so the field shows the new value, or the old one if the change was refused.
void SettlementDialog::amountLeft(bool advance) {
    if (!shown_) return;
    plvx::ui::MoneyEdit* edit = advance ? advance_ : lossCharge_;
    const Money before = advance ? shown_->Voraus : shown_->Schwundpauschale;
    if (!edit->check(app_.ui)) return;
    const auto typed = edit->money();
    if (!typed || *typed == before) return;
    // A refused change (its reason shown) puts the stored value back.
    if (advance) (void)changeAdvance(app_, kind_, shown_->RNr, *typed);
    else (void)changeLossCharge(app_, kind_, shown_->RNr, *typed);
    show(loadSettlement(app_.db, kind_, shown_->RNr));
}

void SettlementDialog::preview() {
    if (!shown_) return;
    const KindInfo& k = kindInfo(kind_);
    // A ZwN settlement is printed on the advance form.
    const bool advanceForm = shown_->RTyp == typeCode(SettlementType::ZwN);
    // The interim dialog first shows the kind's print note followed by the settlement's type code.
    if (set_ == Set::Interim)
        app_.ui.information(k.interimPrintInfo +
                            shown_->RTyp);
    // The bill is marked only for the preview and unmarked right after, so no mark outlives the
    // call.
    markBill(app_.db, k, shown_->RNr);
    output.showPreview(billReport(app_, k, shown_->Jahr, advanceForm));
    clearBillMarks(app_.db, k);
}

}  // namespace plvx::consumption
