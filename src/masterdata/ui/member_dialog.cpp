/*
 * Runs the member master-data dialog: a filtered, searchable person list on the left and four
 * tabbed pages (address, status, bank, partner/children) on the right, whose fields are bound
 * through a FieldBinder and governed by an EditState. Choosing a row calls showPerson, which loads
 * the person's record of the billing year into the binder and refreshes the membership, payment
 * and relation parts. The data-changing actions open the dialog's transaction with tx_.begin(),
 * and most hand their outcome to afterStep, which saves through confirmEdit, keeps the edit open,
 * or rolls back. confirmEdit writes the person and mandate fields as one record, confirms the
 * transaction and keeps the saved person in the list, switching to all persons if needed. Handlers
 * for fields left by Tab chain the pages into a keyboard entry flow that ends by offering another
 * new person.
 */
#include "masterdata/ui/member_dialog.h"

#include "widgets/kit.h"
#include "storage/code_labels.h"
#include "common/account_checks.h"
#include "common/clock.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "masterdata/mandate.h"
#include "masterdata/member_record.h"
#include "masterdata/master_data_prints.h"
#include "masterdata/membership.h"
#include "masterdata/persons.h"
#include "masterdata/relations.h"
#include "masterdata/tenancy.h"
#include "masterdata/ui/child_dialogs.h"
#include "masterdata/ui/function_dialog.h"
#include "widgets/grid_rows.h"
#include "masterdata/ui/mandate_dialog.h"
#include "masterdata/ui/member_pages.h"
#include "masterdata/ui/partner_dialog.h"
#include "reports/ui/report_preview.h"
#include "storage/program_status.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::masterdata {

namespace {

// Fields of the binder that are PERSON fields, and those of the mandate of the billing year.
const QStringList kPersonFields{"Name",    "Vorname", "AdrZusatz", "Strasse", "PLZ",    "Ort",
                                "Mitgliedsnummer", "TelNrP", "TelNrG", "TelHandy1", "EMail1", "TelFax1",
                                "GebDat",  "Beruf",   "Geschlecht", "Beitragsschluessel", "BDatum", "Bemerkung",
                                "Text",    "Zahlungsartschluessel"};
// The mandate field list comes from memberMandateFields(), so binding, the saved record and the
// mandate dialog's starting values all use the same names.
const QStringList& kMandateFields = memberMandateFields();

// Key presses in the garden list that choose the garden (the old list took any key).
class GardenKeys : public QObject {
public:
    GardenKeys(QObject* parent, std::function<void()> choose) : QObject(parent), choose_(std::move(choose)) {}
    // Only a key press of Return, Enter or Space runs the callback. Returning true consumes that
    // key so the table does not also act on it; every other key and event passes on unchanged.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
        choose_();
        return true;
    }

private:
    std::function<void()> choose_;
};

}  // namespace

// The pages are built before bindFields, because bindFields looks up the date widgets among the
// dialog's children by object name. The binder has to exist before the EditState can follow it.
TFStammMitgliedPflegen::TFStammMitgliedPflegen(AppContext& app, QWidget* parent)
    : QDialog(parent), app_(app), tx_(app.db) {
    setObjectName(QStringLiteral("TFStammMitgliedPflegen"));
    setWindowTitle(QStringLiteral("Stammdaten Mitglieder "));

    prepareMemberDialog(app.db);
    const auto status = storage::readProgramStatus(app.db);
    // The billing year comes from the program status; without a status row the clock's current
    // year is used.
    year_ = status ? status->Jahresrechnung : app.clock.year();
    // Display mode disables deleting in showPerson and shows the notice label below.
    displayMode_ = memberDialogDisplayMode(app.db);

    // The person list with its selection, count and name search.
    selection_ = new QComboBox(this);
    selection_->setObjectName(QStringLiteral("ComboBoxAuswahl"));
    // The items follow the order of allSelections(), so a combo index doubles as an index into
    // that list in applySelection and refreshList.
    for (Selection s : allSelections()) selection_->addItem(selectionLabel(s));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("LabelAnzahl"));
    // Says why the choice changed by itself (a saved person the old choice does not hold).
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("LabelHinweis"));
    hint_->setWordWrap(true);
    hint_->hide();
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("EditSuche"));
    // The first model lists all persons, matching combo index 0, which is set at the end of the
    // constructor.
    model_ = new ui::QueryModel(app.db, personListQuery(Selection::AllePersonen), {},
                                {{QStringLiteral("Name"), QStringLiteral("Name")},
                                 {QStringLiteral("Vorname"), QStringLiteral("Vorname")}},
                                this);
    view_ = ui::choiceGrid(this, model_, QStringLiteral("DBGridPerson"));

    pages_ = new QTabWidget(this);
    pages_->setMinimumWidth(420);  // every page's tab readable at once
    pages_->setObjectName(QStringLiteral("PageControl"));
    pages_->addTab(new MemberAddressPage(this), QStringLiteral("Adresse"));
    pages_->addTab(buildStatusPage(), QStringLiteral("Status"));
    pages_->addTab(buildBankPage(), QStringLiteral("Bank"));
    pages_->addTab(buildRelationsPage(), QStringLiteral("Partner / Kinder"));

    bindFields();
    state_ = new ui::EditState(this);
    state_->follow(*binder_);
    // The list, the choice box and the search are handed to the edit state while editing; the row
    // handler below also ignores row changes during an edit.
    state_->lockWhileEditing(view_);
    state_->lockWhileEditing(selection_);
    state_->lockWhileEditing(search_);
    stammblatt_ = new QPushButton(QStringLiteral("Stammblatt"), this);
    stammblatt_->setObjectName(QStringLiteral("BitBtnStammblatt"));
    state_->buttonLayout()->addWidget(stammblatt_);
    connect(stammblatt_, &QPushButton::clicked, this, &TFStammMitgliedPflegen::printMasterSheet);
    // The callback handed to showMasterSheet, so the master sheet's report is previewed with this
    // dialog as parent.
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };

    // The first change of an edit opens the dialog's transaction. "Stammblatt" belongs to browsing.
    connect(state_, &ui::EditState::modeChanged, this, [this](ui::EditState::Mode mode) {
        if (mode == ui::EditState::Mode::Edit) tx_.begin();
        stammblatt_->setVisible(mode == ui::EditState::Mode::Browse);
    });
    connect(binder_, &ui::FieldBinder::left, this, &TFStammMitgliedPflegen::fieldLeft);
    connect(state_, &ui::EditState::saveRequested, this, [this] { confirmEdit(); });
    connect(state_, &ui::EditState::cancelRequested, this, &TFStammMitgliedPflegen::cancelEdit);
    connect(state_, &ui::EditState::createRequested, this, &TFStammMitgliedPflegen::createPerson);
    connect(state_, &ui::EditState::deleteRequested, this, &TFStammMitgliedPflegen::deletePerson);
    connect(selection_, &QComboBox::activated, this, &TFStammMitgliedPflegen::applySelection);
    // A row change loads the person through the row's PNr column; an invalid index yields no
    // change.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (state_->editing() || !i.isValid()) return;
        showPerson(model_->rowAt(i.row()).toInt(QStringLiteral("PNr")));
    });
    // A name begins so, else a first name ("Felix" finds "Fischer, Felix"), else the next name.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        int row = model_->searchPrefix(QStringLiteral("Name"), typed);
        if (row < 0) row = model_->searchPrefix(QStringLiteral("Vorname"), typed);
        // When neither name nor first name begins with the typed text, the row at or after it by
        // name is taken. If no row results, the current row stays as it is.
        if (row < 0) row = ui::rowAtOrAfter(*model_, QStringLiteral("Name"), typed);
        if (row >= 0) {
            view_->setCurrentIndex(model_->index(row, 0));
            view_->scrollTo(model_->index(row, 0));
        }
    });
    search_->setToolTip(QStringLiteral("Suche nach Name oder Vorname"));
    // While editing, the pages stay where they are.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        // Setting the index back inside this handler emits currentChanged again; the flag makes
        // that nested call return at once instead of warning a second time.
        if (revertingPage_) return;
        if (state_->editing()) {
            revertingPage_ = true;
            pages_->setCurrentIndex(currentPage_);
            revertingPage_ = false;
            app_.ui.information(QStringLiteral("Bitte zuerst Eingaben bestätigen!"));
            state_->ok()->setFocus();
            return;
        }
        // The remembered page is where an attempted page change during an edit is sent back to.
        currentPage_ = index;
    });

    auto* notice = new QLabel(QStringLiteral("Keine Änderungen \nmöglich!\nKein Mitglied oder \nJahresrechnung \nbereits \nerstellt."),
                              this);
    notice->setObjectName(QStringLiteral("LabelAnzeigemodus"));
    // The notice is shown only in display mode.
    notice->setVisible(displayMode_);
    if (ui::openInDisplayMode(app.ui, displayMode_, {state_->anlegen(), statusPage_->status})) {
        // Captions of the address fields in red.
        pages_->widget(0)->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    }

    auto* listHead = new QHBoxLayout;
    listHead->addWidget(selection_);
    listHead->addWidget(count_);
    auto* left = new QVBoxLayout;
    left->addLayout(listHead);
    left->addWidget(hint_);
    left->addWidget(search_);
    left->addWidget(view_, 1);
    left->addWidget(notice);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(pages_, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(state_->buttonLayout());

    // All persons, and the box says so: the choice, the list and the count agree.
    selection_->setCurrentIndex(0);
    // Index 0 is the "all persons" choice, matching the model built above. An empty list shows no
    // person (0).
    count_->setText(QStringLiteral("Anzahl: ") + QString::number(countPersons(app.db, Selection::AllePersonen)));
    showPerson(model_->rowCount() > 0 ? model_->rowAt(0).toInt(QStringLiteral("PNr")) : 0);
}

QWidget* TFStammMitgliedPflegen::buildStatusPage() {
    // statusPage_ is set here and used by later handlers, such as the Eintrittsdatum check and
    // showMemberParts.
    auto* page = statusPage_ = new MemberStatusPage(app_.db, this);
    connect(page->join, &QPushButton::clicked, this, &TFStammMitgliedPflegen::joinAssociation);
    connect(page->leave, &QPushButton::clicked, this, &TFStammMitgliedPflegen::leaveAssociation);
    connect(page->award, &QComboBox::activated, this, &TFStammMitgliedPflegen::chooseAward);
    connect(page->awardRemove, &QPushButton::clicked, this, &TFStammMitgliedPflegen::removeAward);
    connect(page->functionAssign, &QPushButton::clicked, this, &TFStammMitgliedPflegen::chooseFunction);
    connect(page->functionRemove, &QPushButton::clicked, this, &TFStammMitgliedPflegen::removeFunction);
    // Chosen from the keyboard the entry goes on with the next person.
    page->gardenView->installEventFilter(new GardenKeys(page->gardenView, [this] {
        if (chooseGarden()) askForNextPerson();
    }));
    connect(page->gardenView, &QTableView::doubleClicked, this, [this] { chooseGarden(); });
    connect(page->gardenChange, &QPushButton::clicked, this, &TFStammMitgliedPflegen::toggleGardenChoice);
    connect(page->gardenDelete, &QPushButton::clicked, this, &TFStammMitgliedPflegen::removeGarden);
    return page;
}

QWidget* TFStammMitgliedPflegen::buildBankPage() {
    auto* page = bankPage_ = new MemberBankPage(this);
    // A different payment method in the combo shows or hides the account and mandate rows at once.
    connect(page->payment, &QComboBox::currentIndexChanged, this, [this] { showPaymentFields(); });
    connect(page->mandateEdit, &QPushButton::clicked, this, &TFStammMitgliedPflegen::editMandate);
    return page;
}

QWidget* TFStammMitgliedPflegen::buildRelationsPage() {
    auto* page = relationsPage_ = new MemberRelationsPage(app_.db, this);
    connect(page->partnerAssign, &QPushButton::clicked, this, &TFStammMitgliedPflegen::choosePartner);
    connect(page->partnerDissolve, &QPushButton::clicked, this, &TFStammMitgliedPflegen::dissolvePartner);
    connect(page->partnerData, &QPushButton::clicked, this, &TFStammMitgliedPflegen::showPartner);
    connect(page->childAssign, &QPushButton::clicked, this, &TFStammMitgliedPflegen::chooseChild);
    connect(page->childRemove, &QPushButton::clicked, this, &TFStammMitgliedPflegen::removeChild);
    connect(page->childEdit, &QPushButton::clicked, this, &TFStammMitgliedPflegen::editChild);
    return page;
}

void TFStammMitgliedPflegen::bindFields() {
    // Birth, application, joining and signature lie in the past: "1.2.60" is 1960.
    for (const char* field : {"GebDat", "BDatum", "Eintrittsdatum", "MandatDatum"})
        if (auto* date = findChild<ui::DateEdit*>(QLatin1String(field)))
            date->setPastOnly([this] { return app_.clock.today(); });
    binder_ = new ui::FieldBinder(this, app_.ui);
    // Eintrittsdatum is bound like the person fields, but confirmEdit saves it only for a member.
    binder_->bind(kPersonFields + QStringList{QStringLiteral("Eintrittsdatum")} + kMandateFields);
    // Field widths follow the column definitions of the PERSON table.
    binder_->applyWidths(storage::tableDef(QStringLiteral("PERSON")));
    // The local reference is captured by the Vorname check and names the same Interaction as
    // app_.ui.
    Interaction& ui = app_.ui;
    // A rejected name stops there. An accepted one is compared by noticeNameChange with
    // nameOnArrival_, the name held when the person was loaded.
    binder_->setCheck(QStringLiteral("Name"), [this](QVariant& v) {
        if (!checkName(v.toString(), app_.ui)) return false;
        noticeNameChange(app_.db, app_.ui, pnr_, nameOnArrival_, v.toString());
        return true;
    });
    binder_->setCheck(QStringLiteral("Vorname"), [&ui](QVariant& v) { return checkVorname(v.toString(), ui); });
    for (const char* field : {"GebDat", "BDatum"})
        binder_->setCheck(QLatin1String(field), [this](QVariant& v) {
            QString text = v.toString();
            const bool ok = checkPastDate(text, app_.ui, app_.clock);
            v = text;
            return ok;
        });
    binder_->setCheck(QStringLiteral("Eintrittsdatum"), [this](QVariant& v) {
        // memberOnly is visible only for a member (see showMemberParts), so a non-member's joining
        // date is never checked.
        if (!statusPage_->memberOnly->isVisibleTo(this)) return true;  // checked while shown
        QString text = v.toString();
        const bool ok = checkEintrittsdatum(text, app_.ui, app_.clock);
        v = text;
        return ok;
    });
    // Bank fields are checked while they are shown and filled in; the bank-data check before a
    // direct-debit file reports what is missing.
    binder_->setCheck(QStringLiteral("IBAN"), [this](QVariant& v) {
        // An empty IBAN passes; a valid one is replaced by the checker's normalized form.
        if (!bankPage_->accountFields->isVisibleTo(this) || v.toString().trimmed().isEmpty()) return true;
        const auto r = checkIban(v.toString());
        if (!r.valid) app_.ui.error(r.message);
        else v = r.normalized;
        return r.valid;
    });
    binder_->setCheck(QStringLiteral("BIC"), [this](QVariant& v) {
        // Unlike the IBAN, an empty BIC is handed to the checker while the account rows are shown,
        // and its verdict stands.
        if (!bankPage_->accountFields->isVisibleTo(this)) return true;
        const auto r = checkBic(v.toString());
        if (!r.valid) app_.ui.error(r.message);
        else v = r.normalized;
        return r.valid;
    });
    binder_->setCheck(QStringLiteral("MandatID"), [this](QVariant& v) {
        if (!bankPage_->mandateFields->isVisibleTo(this) || v.toString().trimmed().isEmpty()) return true;
        // The checker gets the database and the current person number; on success its returned id
        // replaces the typed text.
        const auto id = checkMandateId(app_.db, app_.ui, v.toString(), pnr_);
        if (id) v = *id;
        return id.has_value();
    });
    binder_->setCheck(QStringLiteral("MandatDatum"), [this](QVariant& v) {
        // Unlike the bank fields, the signature date is checked whether or not the mandate rows
        // are shown.
        QString text = v.toString();
        const bool ok = checkPastDate(text, app_.ui, app_.clock);
        v = text;
        return ok;
    });
}

// --- list and current person -------------------------------------------------------------

void TFStammMitgliedPflegen::showPage(int index) {
    // The flag makes the currentChanged handler return at once, so the page neither snaps back nor
    // warns; currentPage_ is then set directly.
    revertingPage_ = true;  // the dialog itself may turn the page while editing
    pages_->setCurrentIndex(index);
    currentPage_ = index;
    revertingPage_ = false;
}

// The view gets a new model built for the chosen set. The old one is deleted only later, so
// pending signals may still reach it.
void TFStammMitgliedPflegen::applySelection(int index) {
    appliedSelection_ = index;
    hint_->hide();
    const Selection s = allSelections().at(size_t(index));
    auto* model = new ui::QueryModel(app_.db, personListQuery(s), {},
                                     {{QStringLiteral("Name"), QStringLiteral("Name")},
                                      {QStringLiteral("Vorname"), QStringLiteral("Vorname")}},
                                     this);
    view_->setModel(model);
    model_->deleteLater();
    model_ = model;
    // setModel gives the view a new selection model, so the row handler has to be connected again
    // to reach showPerson.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (state_->editing() || !i.isValid()) return;
        showPerson(model_->rowAt(i.row()).toInt(QStringLiteral("PNr")));
    });
    count_->setText(QStringLiteral("Anzahl: ") + QString::number(countPersons(app_.db, s)));
    // Selecting row 0 of the new model emits currentRowChanged, which shows that person; an empty
    // list shows none.
    if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
    else showPerson(0);
}

void TFStammMitgliedPflegen::refreshList() {
    // The count always follows the choice last applied, not what the combo may display.
    model_->refresh();
    count_->setText(QStringLiteral("Anzahl: ") +
                    QString::number(countPersons(app_.db, allSelections().at(size_t(appliedSelection_)))));
    const int row = model_->find(QStringLiteral("PNr"), pnr_);
    // Setting the same row again emits no row change, so showPerson is called directly. If the
    // person is gone (deleted, or no longer in the set), the first row is shown, else no one.
    if (row >= 0) {
        view_->setCurrentIndex(model_->index(row, 0));
        showPerson(pnr_);
    } else if (model_->rowCount() > 0) {
        view_->setCurrentIndex(model_->index(0, 0));
        showPerson(model_->rowAt(0).toInt(QStringLiteral("PNr")));
    } else {
        showPerson(0);
    }
}

// A person outside the current set switches the list to all persons first; the person is shown
// even if still not found.
void TFStammMitgliedPflegen::selectPerson(int pnr) {
    if (model_->find(QStringLiteral("PNr"), pnr) < 0) {
        selection_->setCurrentIndex(0);
        applySelection(0);
    }
    const int row = model_->find(QStringLiteral("PNr"), pnr);
    if (row >= 0) view_->setCurrentIndex(model_->index(row, 0));
    showPerson(pnr);
}

// A number of 0 or below leaves no record, so the binder is cleared and the person-bound buttons
// are disabled.
void TFStammMitgliedPflegen::showPerson(int pnr) {
    pnr_ = pnr;
    const auto record = pnr > 0 ? memberDialogRecord(app_.db, pnr, year_) : std::nullopt;
    // The statuses offered for this person, the current one always among them.
    statusPage_->status->clear();
    if (record) {
        QStringList codes = statusChoices(app_.db, pnr);
        if (!codes.contains(record->text("Beitragsschluessel"))) codes << record->text("Beitragsschluessel");
        for (const QString& code : codes) {
            const QString label = storage::codeLabel(app_.db, QStringLiteral("BEITRAGSSTATUS"), code);
            // A code without a label in BEITRAGSSTATUS is offered under its raw code.
            statusPage_->status->addItem(label.isEmpty() ? code : label, code);
        }
    }
    // The status choices are rebuilt before the record's values are loaded into the bound fields.
    if (record) binder_->load(*record);
    else binder_->clear();
    nameOnArrival_ = record ? record->text("Name") : QString();
    // While the search has focus its text stays, since the search itself selects rows and so calls
    // showPerson during typing.
    if (!search_->hasFocus()) search_->setText(nameOnArrival_);
    bankPage_->mandateYear->setText(QString::number(year_));
    // A name used for direct debits is changed only by marriage.
    if (auto* vorname = findChild<QLineEdit*>(QStringLiteral("Vorname")))
        vorname->setReadOnly(record && hasUsedMandate(app_.db, pnr));
    state_->loeschen()->setEnabled(record.has_value() && !displayMode_);
    // Printing changes nothing the display mode protects.
    stammblatt_->setEnabled(record.has_value());
    showMemberParts();
    showPaymentFields();
    showRelations();
}

void TFStammMitgliedPflegen::showMemberParts() {
    // Join is enabled only for a shown non-member, leave only for a member. memberOnly's
    // visibility also decides whether the Eintrittsdatum check runs.
    const bool member = pnr_ > 0 && isMember(app_.db, pnr_);
    statusPage_->join->setEnabled(pnr_ > 0 && !member);
    statusPage_->leave->setEnabled(member);
    statusPage_->memberOnly->setVisible(member);

    const auto tenancy = member ? tenancyOf(app_.db, pnr_) : std::nullopt;
    statusPage_->gardenTitle->setText(tenancy ? tenancy->title : QStringLiteral("Garten : "));
    statusPage_->gardenColony->setText(tenancy ? tenancy->colony : QString());
    // The colony's steward, named as such: without a caption the name read like the tenant's.
    statusPage_->gardenSteward->setText(tenancy && !tenancy->steward.isEmpty() ? QStringLiteral("Obmann: ") + tenancy->steward
                                                                               : QString());
    // The garden chooser is closed again with every person shown.
    statusPage_->showGardenChoice(false);
    statusPage_->gardenChange->setText(QStringLiteral("Ändern"));

    // The functions query takes the person number as its parameter; removing is enabled only while
    // it returns rows.
    statusPage_->functions->setParams({pnr_});
    statusPage_->functionRemove->setEnabled(statusPage_->functions->rowCount() > 0);
    statusPage_->award->clear();
    // The blank first item carries 0, which chooseAward ignores. setCurrentIndex below emits no
    // activated signal, so loading the held award never calls chooseAward.
    statusPage_->award->addItem(QString(), 0);
    for (const auto& a : allAwards(app_.db)) statusPage_->award->addItem(a.Bezeichnung, a.Nr);
    if (const auto held = awardOf(app_.db, pnr_)) statusPage_->award->setCurrentIndex(statusPage_->award->findData(held->Nr));
}

void TFStammMitgliedPflegen::showPaymentFields() {
    // The binder value is read, so the rows follow the method just chosen, saved or not: "l" shows
    // account and mandate rows, "u" only the account rows, any other value hides both.
    const QString method = binder_->value(QStringLiteral("Zahlungsartschluessel")).toString();
    bankPage_->accountFields->setVisible(method == u"l" || method == u"u");
    bankPage_->mandateFields->setVisible(method == u"l");
}

void TFStammMitgliedPflegen::showRelations() {
    const auto partner = pnr_ > 0 ? partnerView(app_.db, pnr_) : std::nullopt;
    QString text;
    if (partner) {
        // The text is "Name, Vorname  GebDat", with a second line for the marriage date when the
        // partner is married.
        text = partner->Name + QStringLiteral(", ") + partner->Vorname + QStringLiteral("  ") + partner->GebDat;
        if (partner->Ehe) text += QStringLiteral("\nverheiratet seit ") + partner->Datum;
    }
    relationsPage_->partnerName->setText(text);
    // A partner can be assigned only while none is linked; dissolving and showing need one.
    relationsPage_->partnerAssign->setEnabled(pnr_ > 0 && !partner);
    relationsPage_->partnerDissolve->setEnabled(partner.has_value());
    relationsPage_->partnerData->setEnabled(partner.has_value());
    relationsPage_->children->setParams({pnr_});
}

// --- confirming and cancelling -------------------------------------------------------------

bool TFStammMitgliedPflegen::confirmEdit() {
    // A false result (no person, a failed field check, a failed save) leaves the transaction open
    // and the edit running, so the user can correct and confirm again.
    if (pnr_ <= 0) return false;
    if (state_->editing()) {
        if (!binder_->checkAll()) return false;
        QVariantMap record;
        // One record carries the person fields and the mandate fields of the billing year; the
        // joining date is added only for a member.
        for (const QString& f : kPersonFields + kMandateFields) record.insert(f, binder_->value(f));
        if (isMember(app_.db, pnr_))
            record.insert(QStringLiteral("Eintrittsdatum"), binder_->value(QStringLiteral("Eintrittsdatum")));
        if (!saveMemberRecord(app_, pnr_, year_, record)) return false;
    }
    // Outside an edit nothing is written here, but the transaction an action opened is confirmed;
    // afterStep relies on this for steps saved at once.
    tx_.confirm();
    if (state_->editing()) state_->endEdit();
    keepInView(pnr_);
    return true;
}

// Reloading first lets the search below see the saved state. Example: the list shows a narrower
// set, a person there joins and is saved, is no longer found, and the list switches to all persons
// with a hint. With all persons chosen (0) it never switches.
void TFStammMitgliedPflegen::keepInView(int pnr) {
    model_->refresh();
    if (pnr > 0 && appliedSelection_ != 0 && model_->find(QStringLiteral("PNr"), pnr) < 0) {
        // The saved person left the chosen set (an applicant who joined, a new person): the
        // list changes to all persons rather than lose them from sight.
        const QString left = selection_->itemText(appliedSelection_);
        selection_->setCurrentIndex(0);
        applySelection(0);
        const auto person = loadPerson(app_.db, pnr);
        const QString name = person ? person->text("Name") + QStringLiteral(", ") + person->text("Vorname") : QString();
        hint_->setText(QStringLiteral("Auswahl „%1“ gewählt: %2 gehört nicht mehr zu „%3“.")
                           .arg(selection_->itemText(0), name, left));
        hint_->show();
    }
    // pnr_ is set before refreshList so that it reselects this person.
    pnr_ = pnr;
    refreshList();
}

void TFStammMitgliedPflegen::cancelEdit() {
    // Rolling back drops the edit's changes; refreshList then reloads the person from the
    // database, discarding typed values.
    tx_.cancel();
    statusPage_->showGardenChoice(false);
    refreshList();
}

// ok and confirm saves at once. ok alone keeps the changes in the open transaction and enters the
// edit, so OK or cancel decides. A failure outside an edit rolls back; inside an edit the
// transaction stays open, keeping the edit's earlier changes.
void TFStammMitgliedPflegen::afterStep(bool ok, bool confirm) {
    if (ok && confirm) {
        confirmEdit();
    } else if (ok) {
        if (!state_->editing()) state_->beginEdit();
        showMemberParts();
        showRelations();
    } else if (!state_->editing()) {
        tx_.cancel();
    }
}

void TFStammMitgliedPflegen::createPerson() {
    // The state is Edit already, so the transaction is open.
    tx_.begin();
    const auto pnr = masterdata::createPerson(app_);
    // A failed creation rolls back, leaves the edit and shows the list as it was.
    if (!pnr) {
        tx_.cancel();
        state_->endEdit();
        refreshList();
        return;
    }
    // The list shows all persons, as the box says, so that the new one is among them when saved.
    if (appliedSelection_ != 0) {
        selection_->setCurrentIndex(0);
        applySelection(0);
    }
    showPerson(*pnr);
    showPage(0);
    // Focus on the membership number starts the keyboard entry flow through the address page.
    binder_->widget(QStringLiteral("Mitgliedsnummer"))->setFocus();
}

void TFStammMitgliedPflegen::deletePerson() {
    if (pnr_ <= 0) return;
    // Deleting has its own transaction, confirmed only when the delete succeeds. refreshList then
    // shows the first row, as the deleted number is no longer found.
    tx_.begin();
    if (masterdata::deletePerson(app_, pnr_)) tx_.confirm();
    else tx_.cancel();
    refreshList();
}

// --- master sheet and the keyboard flow ---------------------------------------------------

void TFStammMitgliedPflegen::printMasterSheet() {
    if (state_->editing() || pnr_ <= 0) return;
    try {
        showMasterSheet(app_, pnr_, showPreview);
    } catch (const storage::StorageError& e) {
        // A storage error from printing is reported under the PERSON table rather than leaving the
        // slot.
        reportStorageError(app_.ui, app_.log, QStringLiteral("PERSON"), e.messages(), e.technical());
    }
}

void TFStammMitgliedPflegen::fieldLeft(const QString& field, Qt::FocusReason reason) {
    if (!state_->editing() || pnr_ <= 0) return;
    // The flow follows Tab. A click elsewhere is the user's own way: only "Beruf" still stores
    // the person then, and a click on "OK" does that itself.
    const bool tab = reason == Qt::TabFocusReason;
    // Example: Tab out of Beruf saves, turns to the status page and focuses the status combo, or
    // BDatum when the combo is disabled. Leaving Beruf toward OK does nothing, as OK's own save
    // follows. A failed save stays on the field.
    if (field == u"Beruf") {
        if (!tab && QApplication::focusWidget() == state_->ok()) return;
        if (!confirmEdit() || !tab) return;
        showPage(1);
        QWidget* next = statusPage_->status->isEnabled() ? static_cast<QWidget*>(statusPage_->status)
                                             : binder_->widget(QStringLiteral("BDatum"));
        next->setFocus(Qt::TabFocusReason);
        return;
    }
    if (!tab) return;
    // Tab out of Bemerkung ends a non-member's entry; out of Text a member goes on to the garden
    // step.
    if (field == u"Bemerkung" && !isMember(app_.db, pnr_)) askForNextPerson();
    else if (field == u"Text" && isMember(app_.db, pnr_)) afterRemarks();
}

void TFStammMitgliedPflegen::afterRemarks() {
    // A supporting member leases no garden; nor is one offered to a member who has one: a key
    // press in the list would move the member to another garden.
    if (binder_->value(QStringLiteral("Beitragsschluessel")).toString() == u"f" || tenancyOf(app_.db, pnr_)) {
        askForNextPerson();
        return;
    }
    // With free gardens the chooser is opened and the flow waits for a choice there; GardenKeys
    // continues it to askForNextPerson.
    if (!freeGardens(app_.db).empty()) {
        if (!statusPage_->gardenView->isVisible()) toggleGardenChoice();
        return;
    }
    app_.ui.information(QStringLiteral("Es sind keine Gärten mehr frei!"));
    // With no garden free, the entry is saved and the next person is offered only if saving
    // succeeded.
    if (confirmEdit()) askForNextPerson();
}

void TFStammMitgliedPflegen::askForNextPerson() {
    // The question is asked before saving, so a "no" still saves.
    const bool another = app_.ui.confirmYesNo(QStringLiteral("Möchten Sie noch \n\reinen Datensatz eingeben"));
    // The entry shown is stored either way; refused, the focus stands at the field to correct.
    if (!confirmEdit() || !another) return;
    // A disabled create button ends the flow quietly.
    if (state_->anlegen()->isEnabled()) state_->anlegen()->click();
}

// --- membership and garden -------------------------------------------------------------

void TFStammMitgliedPflegen::joinAssociation() {
    if (pnr_ <= 0 || isMember(app_.db, pnr_)) return;
    tx_.begin();
    // On failure afterStep rolls back unless an edit was already running.
    if (!join(app_, pnr_)) return afterStep(false, false);
    // After a successful join the dialog is in an edit, so the membership is saved only with OK
    // and dropped with cancel.
    if (!state_->editing()) state_->beginEdit();
    binder_->setValue(QStringLiteral("Beitragsschluessel"), QStringLiteral("-"));
    const QString chosen = QStringLiteral("-");
    statusPage_->status->clear();
    // The status choices are rebuilt for the new member and the preset "-" is selected among them.
    for (const QString& code : statusChoices(app_.db, pnr_))
        statusPage_->status->addItem(storage::codeLabel(app_.db, QStringLiteral("BEITRAGSSTATUS"), code), code);
    statusPage_->status->setCurrentIndex(statusPage_->status->findData(chosen));
    // The person now counts as a member inside the open transaction, so memberOnly shows and the
    // joining date is checked; focus goes there on the status page.
    showMemberParts();
    showPage(1);
    binder_->widget(QStringLiteral("Eintrittsdatum"))->setFocus();
}

void TFStammMitgliedPflegen::leaveAssociation() {
    // Leaving is refused during an edit; its result is saved at once through afterStep.
    if (state_->editing() || pnr_ <= 0) return;
    tx_.begin();
    afterStep(leave(app_, pnr_), true);
}

void TFStammMitgliedPflegen::toggleGardenChoice() {
    if (statusPage_->gardenView->isVisible()) {
        statusPage_->showGardenChoice(false);
        statusPage_->gardenChange->setText(QStringLiteral("Ändern"));
        return;
    }
    // An empty garden table and a table with no free garden get different messages; the chooser
    // opens only when a free garden exists.
    if (allGardens(app_.db).empty()) {
        app_.ui.information(QStringLiteral("Es sind noch keine Gärten eingerichtet!"));
        return;
    }
    if (freeGardens(app_.db).empty()) {
        app_.ui.information(QStringLiteral("Es sind keine Gärten mehr frei!"));
        return;
    }
    // The free list is reloaded and its first row selected, so a Return at once chooses a garden.
    statusPage_->freeGardens->refresh();
    statusPage_->gardenView->setCurrentIndex(statusPage_->freeGardens->index(0, 0));
    statusPage_->showGardenChoice(true);
    statusPage_->gardenChange->setText(QStringLiteral("Ändern Aus"));
    statusPage_->gardenView->setFocus();
}

bool TFStammMitgliedPflegen::chooseGarden() {
    const int row = ui::currentRow(statusPage_->gardenView);
    if (row < 0 || pnr_ <= 0) return false;
    tx_.begin();
    // The garden number comes from the refreshed free list's current row. afterStep with confirm
    // saves at once, together with whatever the running edit holds.
    const bool ok = assignGarden(app_, pnr_, statusPage_->freeGardens->rowAt(row).text(QStringLiteral("GNr")));
    statusPage_->showGardenChoice(false);
    statusPage_->gardenChange->setText(QStringLiteral("Ändern"));
    afterStep(ok, true);
    return ok;
}

void TFStammMitgliedPflegen::removeGarden() {
    if (pnr_ <= 0) return;
    tx_.begin();
    // Removing the garden stays in the open transaction; OK or cancel of the edit decides.
    afterStep(masterdata::removeGarden(app_, pnr_), false);
}

// --- relations ---------------------------------------------------------------------------

void TFStammMitgliedPflegen::choosePartner() {
    if (pnr_ <= 0) return;
    TFStammMitgliedPartner choice(app_, pnr_, this);
    const int result = choice.exec();
    // An accepted choice links the partner and saves at once.
    if (result == QDialog::Accepted) {
        tx_.begin();
        afterStep(linkPartner(app_, pnr_, choice.chosen()), true);
        return;
    }
    // Any other end of the choice cancels the member dialog's edit; "Neu anlegen" then starts a
    // new person, so that the partner can be entered first.
    if (state_->editing()) state_->abbrechen()->click();
    else cancelEdit();
    if (result == TFStammMitgliedPartner::NeuAnlegen && state_->anlegen()->isEnabled()) state_->anlegen()->click();
}

void TFStammMitgliedPflegen::dissolvePartner() {
    if (pnr_ <= 0) return;
    tx_.begin();
    afterStep(dissolvePartnership(app_, pnr_), true);
}

void TFStammMitgliedPflegen::showPartner() {
    if (state_->editing()) return;
    // The list jumps to the partner, switching to all persons if the partner is outside the
    // current set.
    if (const auto partner = partnerOf(app_.db, pnr_)) selectPerson(*partner);
}

void TFStammMitgliedPflegen::chooseChild() {
    if (pnr_ <= 0) return;
    // The transaction is opened before the child dialog runs; an accepted dialog enters the edit,
    // a rejected one outside an edit rolls back.
    tx_.begin();
    TFStammMitgliedKind choice(app_, pnr_, this);
    afterStep(choice.exec() == QDialog::Accepted, false);
}

void TFStammMitgliedPflegen::removeChild() {
    const int row = ui::currentRow(relationsPage_->childView);
    // Without a selected child nothing happens and no transaction is opened.
    if (row < 0) return;
    tx_.begin();
    afterStep(unlinkChild(app_, pnr_, relationsPage_->children->rowAt(row).toInt(QStringLiteral("KindNr"))), false);
}

void TFStammMitgliedPflegen::editChild() {
    const int row = ui::currentRow(relationsPage_->childView);
    if (row < 0) return;
    tx_.begin();
    TFStammMitgliedKindPflegen dialog(app_, pnr_, relationsPage_->children->rowAt(row).toInt(QStringLiteral("KindNr")), this);
    afterStep(dialog.exec() == QDialog::Accepted, false);
}

void TFStammMitgliedPflegen::chooseFunction() {
    if (pnr_ <= 0) return;
    tx_.begin();
    TFStammMitgliedFunktion choice(app_, pnr_, this);
    afterStep(choice.exec() == QDialog::Accepted, false);
}

void TFStammMitgliedPflegen::removeFunction() {
    const int row = ui::currentRow(statusPage_->functionView);
    if (row < 0) return;
    tx_.begin();
    afterStep(masterdata::removeFunction(app_, pnr_, statusPage_->functions->rowAt(row).toInt(QStringLiteral("ENr"))), false);
}

// The blank item carries 0 and is ignored; an award is taken away only through removeAward.
void TFStammMitgliedPflegen::chooseAward(int index) {
    const int nr = statusPage_->award->itemData(index).toInt();
    if (nr <= 0) return;
    tx_.begin();
    afterStep(setAward(app_, pnr_, nr), false);
}

void TFStammMitgliedPflegen::removeAward() {
    tx_.begin();
    afterStep(masterdata::removeAward(app_, pnr_), false);
}

void TFStammMitgliedPflegen::editMandate() {
    if (pnr_ <= 0) return;
    tx_.begin();
    TFStammMitgliedMandat dialog(app_, pnr_, year_, this);
    // The mandate starts from the bank data on this page, typed or stored.
    QVariantMap shown;
    // The mandate dialog starts from the binder's values, so unsaved typing on the bank page is
    // carried over.
    for (const QString& f : kMandateFields) shown.insert(f, binder_->value(f));
    shown.insert(QStringLiteral("Zahlungsartschluessel"), binder_->value(QStringLiteral("Zahlungsartschluessel")));
    dialog.startFrom(shown);
    const bool ok = ui::runDialog(runMandate_, dialog) == QDialog::Accepted;
    if (ok) {
        // Shows what the mandate dialog stored, keeping the other fields as typed.
        if (const auto record = memberDialogRecord(app_.db, pnr_, year_)) {
            for (const QString& f : kMandateFields) binder_->setValue(f, record->value(f));
            binder_->setValue(QStringLiteral("Zahlungsartschluessel"), record->text("Zahlungsartschluessel"));
        }
    }
    // An accepted mandate keeps the edit open; a cancelled one outside an edit rolls back the
    // transaction opened above.
    afterStep(ok, false);
}

}  // namespace plvx::masterdata
