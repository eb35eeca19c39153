/*
 * Implements three voucher-entry dialogs. TFBuchungsjahr asks for the booking year, preset to the
 * stored calendar year. TFVortrag records one carry-forward amount on an account through
 * storeVortrag. TFBuchBuchVorlauf is the voucher journal: a grid of the year's prepared lines
 * above an entry form whose fields are checked through a FieldBinder and held in the
 * VoucherEntry's draft. Its buttons move through the modes idle, line open, correction and
 * finishing, and updateState shows only the buttons of the current mode and enables the fields
 * only while a line is open.
 */
#include "bookkeeping/ui/voucher_entry_dialog.h"

#include "bookkeeping/grid_queries.h"
#include "widgets/kit.h"
#include "bookkeeping/accounts.h"
#include "bookkeeping/booking_year.h"
#include "bookkeeping/ui/side_choice.h"
#include "common/clock.h"
#include "common/interaction.h"
#include "storage/program_status.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::bookkeeping {

namespace {

QLineEdit* accountEdit(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Account numbers have at most four characters; the validator also accepts an empty text, so
    // the field can be cleared.
    e->setMaxLength(4);
    // Digits only: anything else is dropped as it is typed.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), e));
    return e;
}

int calendarYear(AppContext& app) {
    const auto status = storage::readProgramStatus(app.db);
    // The stored status's calendar year is used when it can be read, and the clock's year when it
    // cannot.
    return status ? status->Kalenderjahr : app.clock.year();
}

}  // namespace

// --- "Buchungsjahr" -----------------------------------------------------------------------------

TFBuchungsjahr::TFBuchungsjahr(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TFBuchungsjahr"));
    setWindowTitle(QStringLiteral("Buchungsjahr"));
    edit_ = new QLineEdit(QString::number(calendarYear(app)), this);
    edit_->setObjectName(QStringLiteral("edJahr"));
    // Any number of digits is accepted here; deciding whether the year is usable is left to
    // bookingYearFromInput.
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    // The preset year is selected, so typing replaces it.
    edit_->selectAll();
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    connect(buttons.ok, &QPushButton::clicked, this, &TFBuchungsjahr::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Buchungsjahr"), this));
    layout->addWidget(edit_);
    layout->addLayout(buttons.layout);
}

void TFBuchungsjahr::accept() {
    const auto status = storage::readProgramStatus(app_.db);
    // Without a readable program status, or with an empty field, the dialog simply stays open.
    if (!status || edit_->text().isEmpty()) return;
    year_ = bookingYearFromInput(edit_->text(), *status, app_.ui);
    // bookingYearFromInput returns no year for unusable input, and the dialog then stays open.
    if (year_) QDialog::accept();
}

// Shows the dialog modally and returns the accepted year. On cancel, or if no year came back, it
// falls back to the calendar year, so the caller always gets a year.
int TFBuchungsjahr::ask(AppContext& app, QWidget* parent) {
    TFBuchungsjahr dialog(app, parent);
    if (dialog.exec() == QDialog::Accepted && dialog.year()) return *dialog.year();
    return calendarYear(app);
}

// --- "Vortrag" ----------------------------------------------------------------------------------

TFVortrag::TFVortrag(VoucherEntry& entry, AppContext& app, QWidget* parent) : QDialog(parent), entry_(entry) {
    setObjectName(QStringLiteral("TFVortrag"));
    setWindowTitle(QStringLiteral("Vortrag"));
    amount_ = new ui::MoneyEdit(this);
    amount_->setObjectName(QStringLiteral("Betrag"));
    date_ = new ui::DateEdit(this);
    date_->setObjectName(QStringLiteral("Datum"));
    const SideChoice sides = makeSideChoice(this);
    soll_ = sides.soll;
    haben_ = sides.haben;
    account_ = new QComboBox(this);
    account_->setObjectName(QStringLiteral("Konto"));
    // An empty first item with an empty account number, so that no account is preselected.
    account_->addItem(QString(), QString());
    for (const Account& a : accountsOfYear(app.db, entry.year())) {
        // The opening-balance account and the group carry and group sum accounts cannot be chosen
        // for a carry-forward.
        if (a.KNr == kOpeningBalanceAccount || a.KNr == kGroupCarryAccount || a.KNr == kGroupSumAccount) continue;
        account_->addItem(QStringLiteral("%1 %2").arg(a.KNr).arg(a.Bezeichnung), QString::number(a.KNr));
    }
    const ui::ButtonRow buttons = ui::addButtonRow(this);
    connect(buttons.ok, &QPushButton::clicked, this, &TFVortrag::accept);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Betrag"), amount_);
    form->addRow(QStringLiteral("Datum"), date_);
    form->addRow(QString(), sides.row);
    form->addRow(QStringLiteral("Konto"), account_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
}

void TFVortrag::accept() {
    // storeVortrag names the field it rejected, or None. Focus goes to that field and the dialog
    // stays open; any reported field other than date or account sends focus to the amount.
    switch (entry_.storeVortrag(amount_->text(), date_->text(), haben_->isChecked() ? kHaben : kSoll,
                                account_->currentData().toString())) {
    case VoucherField::None: QDialog::accept(); return;
    case VoucherField::Datum: date_->setFocus(); return;
    case VoucherField::Konto: account_->setFocus(); return;
    default: amount_->setFocus(); return;
    }
}

// --- "Belegbuchung" -----------------------------------------------------------------------------

TFBuchBuchVorlauf::TFBuchBuchVorlauf(AppContext& app, QWidget* parent, std::optional<int> year)
    : QDialog(parent), app_(app), entry_(app), requestedYear_(year) {
    setObjectName(QStringLiteral("TFBuchBuchVorlauf"));
    setWindowTitle(QStringLiteral("Belegbuchung"));
    title_ = new QLabel(this);

    // The grid lists the prepared lines of one year; refreshLines binds the open year as the
    // query's parameter.
    model_ = new ui::QueryModel(
        app.db,
        vouchersQuery(),
        {0},
        {{QStringLiteral("Zeile"), QStringLiteral("Zeile"), ui::Column::Kind::Integer},
         {QStringLiteral("Datum"), QStringLiteral("Datum")},
         {QStringLiteral("Belegnr"), QStringLiteral("Beleg")},
         {QStringLiteral("Konto"), QStringLiteral("Konto"), ui::Column::Kind::Integer},
         {QStringLiteral("Gegenkonto"), QStringLiteral("Gegenkonto"), ui::Column::Kind::Integer},
         {QStringLiteral("Betrag"), QStringLiteral("Betrag"), ui::Column::Kind::Money},
         {QStringLiteral("Buchungstyp"), QStringLiteral("S/H")},
         {QStringLiteral("Steuerschluessel"), QStringLiteral("St")},
         {QStringLiteral("Text"), QStringLiteral("Text")},
         {QStringLiteral("Gebucht"), QStringLiteral("gebucht"), ui::Column::Kind::Boolean}},
        this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridVorbuchung"));
    view_->horizontalHeader()->setStretchLastSection(false);
    // Column 8 is Text (Zeile is column 0), and it takes the spare width instead of the last
    // column, gebucht.
    view_->horizontalHeader()->setSectionResizeMode(8, QHeaderView::Stretch);

    // The entry fields, in Tab order; each carries the name of its VORBUCHUNG field.
    datum_ = new ui::DateEdit(this);
    datum_->setObjectName(QStringLiteral("Datum"));
    belegnr_ = new QLineEdit(this);
    belegnr_->setObjectName(QStringLiteral("Belegnr"));
    konto_ = accountEdit(this, QStringLiteral("Konto"));
    gegenkonto_ = accountEdit(this, QStringLiteral("Gegenkonto"));
    betrag_ = new ui::MoneyEdit(this);
    betrag_->setObjectName(QStringLiteral("Betrag"));
    soll_ = new QRadioButton(QStringLiteral("Soll"), this);
    haben_ = new QRadioButton(QStringLiteral("Haben"), this);
    auto* sides = new QButtonGroup(this);
    sides->addButton(soll_);
    sides->addButton(haben_);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("Text"));

    // Builds a hidden group box of radio buttons whose ids are the tax keys; showTaxChoices shows
    // the box when the draft's accounts call for it.
    auto taxGroup = [this](const QString& title, QButtonGroup*& keys, std::initializer_list<int> ids) {
        auto* box = new QGroupBox(title, this);
        keys = new QButtonGroup(box);
        auto* row = new QHBoxLayout(box);
        for (int id : ids) {
            auto* radio = new QRadioButton(box);
            radio->setObjectName(QStringLiteral("rbSteuer%1").arg(id));
            keys->addButton(radio, id);
            row->addWidget(radio);
        }
        box->hide();
        return box;
    };
    // Output tax offers keys 1 and 2 and input tax keys 3 and 4. Both groups also hold id 0 for no
    // tax, which chosenKey never takes from a group.
    outputTax_ = taxGroup(QStringLiteral("Mehrwertsteuer"), outputKeys_, {0, 1, 2});
    inputTax_ = taxGroup(QStringLiteral("Vorsteuer"), inputKeys_, {0, 3, 4});

    binder_ = new ui::FieldBinder(this, app.ui);
    binder_->bind({QStringLiteral("Datum"), QStringLiteral("Belegnr"), QStringLiteral("Konto"),
                   QStringLiteral("Gegenkonto"), QStringLiteral("Betrag"), QStringLiteral("Text")});
    binder_->applyWidths(storage::tableDef(QStringLiteral("VORBUCHUNG")));
    // The date check may rewrite the text, so the adjusted value is written back into v.
    binder_->setCheck(QStringLiteral("Datum"), [this](QVariant& v) {
        QString d = v.toString();
        const bool ok = entry_.leaveDate(d);
        v = d;
        return ok;
    });
    binder_->setCheck(QStringLiteral("Belegnr"), [this](QVariant& v) { return entry_.leaveBelegnr(v.toString()); });
    for (const auto& [name, which] : {std::pair{QStringLiteral("Konto"), VoucherField::Konto},
                                      std::pair{QStringLiteral("Gegenkonto"), VoucherField::Gegenkonto}}) {
        // The typed number and the current tax key go into the draft before leaveAccount, which
        // may change the number. The resulting number is written back to the field, and the tax
        // boxes are redrawn from the updated draft. This check never rejects input.
        binder_->setCheck(name, [this, which = which](QVariant& v) {
            QString& field = which == VoucherField::Konto ? entry_.draft().Konto : entry_.draft().Gegenkonto;
            field = v.toString();
            entry_.draft().Steuerschluessel = chosenKey();
            entry_.leaveAccount(which);
            v = field;
            showTaxChoices();
            return true;
        });
    }
    // When the date or account field gets focus, eventFilter offers the values of the last stored
    // line.
    datum_->installEventFilter(this);
    konto_->installEventFilter(this);

    sum_ = new QLabel(this);
    sum_->setObjectName(QStringLiteral("lblAbstimmsumme"));

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Datum"), this), 0, 0);
    form->addWidget(datum_, 1, 0);
    form->addWidget(new QLabel(QStringLiteral("Beleg"), this), 0, 1);
    form->addWidget(belegnr_, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Konto"), this), 0, 2);
    form->addWidget(konto_, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Gegenkonto"), this), 0, 3);
    form->addWidget(gegenkonto_, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Betrag"), this), 0, 4);
    form->addWidget(betrag_, 1, 4);
    auto* sideBox = new QHBoxLayout;
    sideBox->addWidget(soll_);
    sideBox->addWidget(haben_);
    form->addLayout(sideBox, 1, 5);
    // The account's name under its number, as it is typed.
    for (auto [edit, column] : {std::pair{konto_, 2}, std::pair{gegenkonto_, 3}}) {
        auto* name = new QLabel(this);
        // The label is found later by the edit's name plus "Name", e.g. "KontoName".
        name->setObjectName(edit->objectName() + QStringLiteral("Name"));
        form->addWidget(name, 2, column);
        connect(edit, &QLineEdit::textChanged, name,
                [this, name](const QString& text) { name->setText(entry_.accountName(text)); });
    }
    form->addWidget(new QLabel(QStringLiteral("Text"), this), 3, 0);
    form->addWidget(text_, 4, 0, 1, 4);
    form->addWidget(outputTax_, 3, 4, 2, 1);
    form->addWidget(inputTax_, 3, 5, 2, 1);

    auto* buttonRow = new QHBoxLayout;
    // addButton also stores each button in buttons_, so button() and updateState can find it by
    // object name.
    auto add = [&](const char* name, const char* caption, void (TFBuchBuchVorlauf::*slot)()) {
        buttonRow->addWidget(addButton(QString::fromUtf8(name), QString::fromUtf8(caption), slot));
    };
    add("btnEingeben", "Eingeben", &TFBuchBuchVorlauf::eingeben);
    add("btnUebernehmen", "Übernehmen", &TFBuchBuchVorlauf::uebernehmen);
    add("btnAbbrechen", "Abbrechen", &TFBuchBuchVorlauf::abbrechen);
    add("btnVortrag", "Vortrag", &TFBuchBuchVorlauf::vortrag);
    add("btnSummeBestaetigen", "Summe bestätigen", &TFBuchBuchVorlauf::summeBestaetigen);
    add("btnKorrigieren", "Korrigieren", &TFBuchBuchVorlauf::korrigieren);
    add("btnEinfuegen", "Einfügen", &TFBuchBuchVorlauf::einfuegen);
    add("btnAendern", "Ändern", &TFBuchBuchVorlauf::aendern);
    add("btnLoeschen", "Löschen", &TFBuchBuchVorlauf::loeschen);
    add("btnKorrekturBeenden", "Beenden", &TFBuchBuchVorlauf::korrekturBeenden);
    add("btnBuchen", " buchen", &TFBuchBuchVorlauf::buchen);
    add("btnAlleLoeschen", " löschen", &TFBuchBuchVorlauf::alleLoeschen);
    buttonRow->addStretch(1);
    buttonRow->addWidget(sum_);
    add("btnBeenden", "Beenden", &TFBuchBuchVorlauf::beenden);
    binder_->setCancelButton(button(QStringLiteral("btnAbbrechen")));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(view_, 1);
    layout->addLayout(form);
    layout->addLayout(buttonRow);
    // With a year given, the journal opens right away; otherwise exec asks for the year.
    // updateState runs either way, so the idle buttons stay hidden until a start succeeds.
    if (requestedYear_) start(*requestedYear_);
    updateState();
}

QPushButton* TFBuchBuchVorlauf::addButton(const QString& name, const QString& caption,
                                          void (TFBuchBuchVorlauf::*slot)()) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, slot);
    buttons_ << b;
    return b;
}

QPushButton* TFBuchBuchVorlauf::button(const QString& name) const {
    // A linear search by object name that returns null for an unknown name; names passed to show
    // in updateState must be among those added in the constructor.
    for (QPushButton* b : buttons_)
        if (b->objectName() == name) return b;
    return nullptr;
}

QWidget* TFBuchBuchVorlauf::field(const QString& name) const { return binder_->widget(name); }

QLabel* TFBuchBuchVorlauf::accountNameLabel(const QString& field) const {
    // Matches the labels named in the constructor: the field name plus "Name".
    return findChild<QLabel*>(field + QStringLiteral("Name"));
}

bool TFBuchBuchVorlauf::start(int year) {
    // On failure, started_ stays false and nothing else about the dialog changes.
    started_ = entry_.open(year);
    if (!started_) return false;
    title_->setText(QStringLiteral("Belegbuchung %1 (%2)").arg(year).arg(entry_.currency()));
    const QStringList out = entry_.outputTaxCaptions();
    const QStringList in = entry_.inputTaxCaptions();
    // Three captions per group, one for each radio button in the order 0,1,2 and 0,3,4; each
    // caption list needs at least three entries.
    for (int i = 0; i < 3; ++i) {
        outputKeys_->buttons().at(i)->setText(out.at(i));
        inputKeys_->buttons().at(i)->setText(in.at(i));
    }
    refreshLines();
    updateState();
    return true;
}

int TFBuchBuchVorlauf::exec() {
    // Starts on the first exec if the constructor did not, using the requested year or the one
    // TFBuchungsjahr::ask returns. A failed start rejects without showing the dialog.
    if (!started_ && !start(requestedYear_ ? *requestedYear_ : TFBuchungsjahr::ask(app_, parentWidget())))
        return QDialog::Rejected;
    return QDialog::exec();
}

void TFBuchBuchVorlauf::done(int result) {
    // An open edit is cancelled; posted lines go, unposted ones wait for the next time.
    if (started_) entry_.close();
    QDialog::done(result);
}

void TFBuchBuchVorlauf::updateState() {
    const bool open = entry_.lineOpen();
    const bool correction = entry_.correctionMode();
    auto show = [this](const char* name, bool visible) { button(QString::fromLatin1(name))->setVisible(visible); };
    // Idle means started, with no open line, no correction and no finishing. Only then can a new
    // line, a carry-forward, the sum confirmation or a correction be begun.
    const bool idle = started_ && !open && !correction && !finishing_;
    show("btnEingeben", idle);
    show("btnBeenden", idle);
    show("btnVortrag", idle);
    show("btnSummeBestaetigen", idle);
    show("btnKorrigieren", idle);
    show("btnUebernehmen", open);
    show("btnAbbrechen", open);
    // Correction buttons show only between edits; while an inserted or changed line is open, only
    // Übernehmen and Abbrechen are visible.
    const bool correcting = correction && !open;
    show("btnEinfuegen", correcting);
    show("btnAendern", correcting);
    show("btnLoeschen", correcting);
    show("btnKorrekturBeenden", correcting);
    // Nothing in this dialog clears finishing_, so after Beenden only buchen and löschen remain.
    show("btnBuchen", finishing_ && !open);
    show("btnAlleLoeschen", finishing_ && !open);
    for (QWidget* w : std::initializer_list<QWidget*>{datum_, belegnr_, konto_, gegenkonto_, betrag_, soll_, haben_,
                                                      text_, outputTax_, inputTax_})
        w->setEnabled(open);
    // The grid is locked while a line is open, so the selection used by Ändern and Löschen cannot
    // change during an edit.
    view_->setEnabled(!open);
    sum_->setText(QStringLiteral("Abstimmsumme: ") + entry_.reconciliationSumText());
}

void TFBuchBuchVorlauf::refreshLines() {
    model_->setParams({entry_.year()});
    // The newest lines are at the bottom, so the view scrolls there after each requery.
    view_->scrollToBottom();
}

void TFBuchBuchVorlauf::loadDraft() {
    const VoucherDraft& d = entry_.draft();
    datum_->setText(d.Datum);
    belegnr_->setText(d.Belegnr);
    konto_->setText(d.Konto);
    gegenkonto_->setText(d.Gegenkonto);
    betrag_->setText(d.Betrag);
    (d.Buchungstyp == kHaben ? haben_ : soll_)->setChecked(true);
    text_->setText(d.Text);
    showTaxChoices();
}

void TFBuchBuchVorlauf::storeDraft() {
    VoucherDraft& d = entry_.draft();
    d.Datum = datum_->text();
    d.Belegnr = belegnr_->text();
    d.Konto = konto_->text();
    d.Gegenkonto = gegenkonto_->text();
    d.Betrag = betrag_->text();
    d.Buchungstyp = haben_->isChecked() ? kHaben : kSoll;
    d.Text = text_->text();
    // The key comes from chosenKey, which respects hidden groups, rather than straight from a
    // radio group.
    d.Steuerschluessel = chosenKey();
}

void TFBuchBuchVorlauf::showTaxChoices() {
    // taxChoices decides from the draft which groups apply; a locked group stays visible but
    // cannot be changed.
    const TaxChoices t = entry_.taxChoices();
    outputTax_->setVisible(t.output);
    inputTax_->setVisible(t.input);
    outputTax_->setEnabled(entry_.lineOpen() && !t.outputLocked);
    inputTax_->setEnabled(entry_.lineOpen() && !t.inputLocked);
    // Each group checks the key's button if the key belongs to it, and id 0 otherwise. Key 3
    // checks input 3 and output 0; an empty or unknown key gives toInt 0 and checks 0 in both.
    const int key = entry_.draft().Steuerschluessel.toInt();
    outputKeys_->button(key == 1 || key == 2 ? key : 0)->setChecked(true);
    inputKeys_->button(key == 3 || key == 4 ? key : 0)->setChecked(true);
}

QString TFBuchBuchVorlauf::chosenKey() const {
    // A checked non-zero id in a visible group wins, with output tax tried before input tax.
    if (!outputTax_->isHidden() && outputKeys_->checkedId() > 0) return QString::number(outputKeys_->checkedId());
    if (!inputTax_->isHidden() && inputKeys_->checkedId() > 0) return QString::number(inputKeys_->checkedId());
    // A key an automatic account put into the line stays, even with its choice locked.
    const QString key = entry_.draft().Steuerschluessel;
    // Both groups hidden, or no key in the draft, gives "0".
    return (outputTax_->isHidden() && inputTax_->isHidden()) || key.isEmpty() ? QStringLiteral("0") : key;
}

std::optional<int> TFBuchBuchVorlauf::currentNr() const {
    const QVariant nr = ui::currentKey(view_, *model_, QStringLiteral("Nr"));
    // No current row in the grid gives no number.
    if (!nr.isValid()) return std::nullopt;
    return nr.toInt();
}

void TFBuchBuchVorlauf::selectLine(int nr) {
    const int row = model_->find(QStringLiteral("Nr"), nr);
    // A number not in the grid leaves the selection as it was.
    if (row >= 0) view_->setCurrentIndex(model_->index(row, 0));
}

bool TFBuchBuchVorlauf::eventFilter(QObject* watched, QEvent* event) {
    // Entering the date or the account offers what the last stored line had, selected, so that
    // typing replaces it.
    if (event->type() == QEvent::FocusIn && entry_.lineOpen()) {
        auto offer = [](QLineEdit* edit, const QString& text) {
            // Only an empty field is filled, and only with a non-empty offer, so text that was
            // already typed is never overwritten.
            if (!edit->text().isEmpty() || text.isEmpty()) return;
            edit->setText(text);
            edit->selectAll();
        };
        if (watched == datum_) offer(datum_, entry_.dateOnEnter());
        if (watched == konto_) offer(konto_, entry_.accountOnEnter());
    }
    // The event is always passed on, so the normal focus handling still happens.
    return QDialog::eventFilter(watched, event);
}

void TFBuchBuchVorlauf::eingeben() {
    // When startLine refuses a new line, Eingeben is disabled and the form stays closed.
    if (!entry_.startLine()) {
        button(QStringLiteral("btnEingeben"))->setEnabled(false);
        return;
    }
    loadDraft();
    updateState();
    // Focus on the date triggers the date offer in eventFilter.
    datum_->setFocus();
}

void TFBuchBuchVorlauf::uebernehmen() {
    storeDraft();
    // The line's Zeile is read before storeLine, so the stored line can be found and selected in
    // the requeried grid.
    const int zeile = entry_.draft().Zeile;
    const VoucherField failed = entry_.storeLine();
    if (failed != VoucherField::None) {
        // On rejection the draft is shown again, the line stays open, and focus goes to the
        // reported field.
        loadDraft();
        switch (failed) {
        case VoucherField::Datum: datum_->setFocus(); break;
        case VoucherField::Belegnr: belegnr_->setFocus(); break;
        case VoucherField::Konto: konto_->setFocus(); break;
        case VoucherField::Gegenkonto: gegenkonto_->setFocus(); break;
        // A tax failure focuses the output-tax box when it is visible, and the input-tax box
        // otherwise.
        case VoucherField::Steuer: (outputTax_->isVisible() ? outputTax_ : inputTax_)->setFocus(); break;
        default: betrag_->setFocus(); break;
        }
        return;
    }
    refreshLines();
    const int row = model_->find(QStringLiteral("Zeile"), zeile);
    if (row >= 0) view_->setCurrentIndex(model_->index(row, 0));
    // Shows whatever draft storeLine left, then leaves the open-line mode if the entry closed the
    // line.
    loadDraft();
    updateState();
}

void TFBuchBuchVorlauf::abbrechen() {
    // The draft as cancelLine leaves it is shown again, and the mode buttons follow the entry's
    // state.
    entry_.cancelLine();
    loadDraft();
    updateState();
}

void TFBuchBuchVorlauf::beenden() {
    // Switches to finishing mode, where only buchen and löschen are offered.
    finishing_ = true;
    updateState();
}

void TFBuchBuchVorlauf::vortrag() {
    // Runs only if beginVortrag allows it; the grid is refreshed whether the carry-forward dialog
    // was accepted or not.
    if (!entry_.beginVortrag()) return;
    TFVortrag dialog(entry_, app_, this);
    dialog.exec();
    refreshLines();
    updateState();
}

void TFBuchBuchVorlauf::summeBestaetigen() {
    // The grid is requeried only when confirmSum succeeds; the buttons and the reconciliation sum
    // are redrawn either way.
    if (entry_.confirmSum()) refreshLines();
    updateState();
}

void TFBuchBuchVorlauf::korrigieren() {
    // Switches to correction mode, where the lines are inserted, changed or deleted one at a time.
    entry_.startCorrection();
    updateState();
}

void TFBuchBuchVorlauf::einfuegen() {
    // Nothing happens when beginInsert refuses; otherwise the new line's draft opens with focus on
    // the date.
    if (!entry_.beginInsert()) return;
    loadDraft();
    updateState();
    datum_->setFocus();
}

void TFBuchBuchVorlauf::aendern() {
    const auto nr = currentNr();
    // Needs a selected grid row; nothing happens without one or when beginChange refuses that
    // line.
    if (!nr || !entry_.beginChange(*nr)) return;
    loadDraft();
    updateState();
    datum_->setFocus();
}

void TFBuchBuchVorlauf::loeschen() {
    const auto nr = currentNr();
    // The grid is requeried only when the selected line was actually deleted.
    if (nr && entry_.deleteLine(*nr)) refreshLines();
    updateState();
}

void TFBuchBuchVorlauf::korrekturBeenden() {
    entry_.finishCorrection();
    // The draft is reloaded so the form matches the entry's state once correction ends.
    loadDraft();
    updateState();
}

void TFBuchBuchVorlauf::buchen() {
    const PostingSummary s = entry_.post(true);
    refreshLines();
    updateState();
    // The grid and the buttons are refreshed first; the dialog closes only when the summary
    // reports no failed line, and otherwise it stays in finishing mode.
    if (s.failed == 0) accept();
}

void TFBuchBuchVorlauf::alleLoeschen() {
    // The dialog closes only when deleteAllLines succeeds.
    if (entry_.deleteAllLines()) accept();
}

}  // namespace plvx::bookkeeping
