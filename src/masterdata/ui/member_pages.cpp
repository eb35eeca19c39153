/*
 * Builds the widgets of the member dialog's pages and hands them over through public pointers.
 * Each constructor only lays out and names widgets; the only signal connected here is the number
 * field's context menu, so the dialog must wire every button itself. The field widgets carry
 * object names that the dialog's binder looks up later. The status and relations pages each create
 * query models parented to the page, which therefore own them. On the status page,
 * showGardenChoice trades the free-garden grid against the special functions and the remarks.
 */
#include "masterdata/ui/member_pages.h"

#include "masterdata/relations.h"
#include "masterdata/tenancy.h"
#include "widgets/grid_rows.h"
#include "widgets/kit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

namespace plvx::masterdata {

namespace {

// Gives every button an object name as well as a caption, so it can be found with findChild by
// that name, whatever its caption says.
QPushButton* button(QWidget* parent, const QString& caption, const QString& name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

// A single form of edit fields. Each field is made by ui::fieldEdit under its field name, which
// often differs from the row caption (for example "Privat" is the field "TelNrP").
MemberAddressPage::MemberAddressPage(QWidget* parent) : QWidget(parent) {
    auto* page = this;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Nr."), ui::fieldEdit(page, QStringLiteral("Mitgliedsnummer")));
    // The edit went straight into addRow, so it is looked up again by its object name. This only
    // works because fieldEdit gives the widget that name, and the next line needs the lookup to
    // succeed.
    auto* nr = page->findChild<QLineEdit*>(QStringLiteral("Mitgliedsnummer"));
    // A right-click shows input hints instead of the standard edit menu. mapToGlobal is needed
    // because QToolTip::showText takes screen coordinates, not widget ones.
    nr->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(nr, &QWidget::customContextMenuRequested, nr, [nr](const QPoint& at) {
        QToolTip::showText(nr->mapToGlobal(at), QStringLiteral("- Nummerisches Feld\r- Vereins-Nr oder 0\r- Nr der Wege\r- ...\r"));
    });
    // Each item pairs the shown salutation with a one-letter code in its item data, so the caption
    // can change without touching the stored code.
    auto* anrede = new QComboBox(page);
    anrede->setObjectName(QStringLiteral("Geschlecht"));
    anrede->addItem(QStringLiteral("Frau"), QStringLiteral("w"));
    anrede->addItem(QStringLiteral("Herr"), QStringLiteral("m"));
    anrede->addItem(QStringLiteral("An"), QStringLiteral("a"));
    form->addRow(QStringLiteral("Anrede"), anrede);
    form->addRow(QStringLiteral("Name"), ui::fieldEdit(page, QStringLiteral("Name")));
    form->addRow(QStringLiteral("Vorname"), ui::fieldEdit(page, QStringLiteral("Vorname")));
    form->addRow(QStringLiteral("Adresszusatz"), ui::fieldEdit(page, QStringLiteral("AdrZusatz")));
    form->addRow(QStringLiteral("Strasse"), ui::fieldEdit(page, QStringLiteral("Strasse")));
    // PLZ and Ort share one row. Stretch factor 1 gives Ort all the spare width, so the postcode
    // stays narrow.
    auto* plzOrt = new QHBoxLayout;
    plzOrt->addWidget(ui::fieldEdit(page, QStringLiteral("PLZ")));
    plzOrt->addWidget(ui::fieldEdit(page, QStringLiteral("Ort")), 1);
    form->addRow(QStringLiteral("PLZ / Ort"), plzOrt);
    form->addRow(QStringLiteral("Privat"), ui::fieldEdit(page, QStringLiteral("TelNrP")));
    form->addRow(QStringLiteral("Geschäftlich"), ui::fieldEdit(page, QStringLiteral("TelNrG")));
    form->addRow(QStringLiteral("Mobil"), ui::fieldEdit(page, QStringLiteral("TelHandy1")));
    form->addRow(QStringLiteral("E-Mail"), ui::fieldEdit(page, QStringLiteral("EMail1")));
    form->addRow(QStringLiteral("Fax"), ui::fieldEdit(page, QStringLiteral("TelFax1")));
    // The birth date uses ui::DateEdit instead of a line edit; ui::named gives it the field name
    // that the binder looks up.
    form->addRow(QStringLiteral("Geburtsdatum"), ui::named(new ui::DateEdit(page), QStringLiteral("GebDat")));
    form->addRow(QStringLiteral("Beruf"), ui::fieldEdit(page, QStringLiteral("Beruf")));
}

// Layout from top to bottom: status form, join/leave buttons, then the memberOnly block. The
// dialog can hide that block as a whole for people who are not members.
MemberStatusPage::MemberStatusPage(storage::Database& db, QWidget* parent) : QWidget(parent) {
    auto* page = this;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    // The status combo gets no items here; whoever fills it must also keep the object name,
    // because the binder looks it up by that name.
    status = new QComboBox(page);
    status->setObjectName(QStringLiteral("Beitragsschluessel"));
    form->addRow(QStringLiteral("Beitragsstatus"), status);
    auto* applied = ui::named(new ui::DateEdit(page), QStringLiteral("BDatum"));
    applied->setToolTip(QStringLiteral("Bewerbungsdatum: der Tag, an dem die Bewerbung einging"));
    form->addRow(QStringLiteral("Bew. Datum"), applied);
    form->addRow(QStringLiteral("Bemerkung"), ui::fieldEdit(page, QStringLiteral("Bemerkung")));
    layout->addLayout(form);
    auto* joinLeave = new QHBoxLayout;
    join = button(page, QStringLiteral("Eintreten"), QStringLiteral("BtnEintreten"));
    leave = button(page, QStringLiteral("Verlassen"), QStringLiteral("BtnVerlassen"));
    joinLeave->addWidget(join);
    joinLeave->addWidget(leave);
    layout->addLayout(joinLeave);

    // What only members have: entry date, award, functions, remarks and the garden.
    memberOnly = new QWidget(page);
    // Zero margins keep the nested layout flush with the outer form, so that both columns line up.
    auto* member = new QVBoxLayout(memberOnly);
    member->setContentsMargins(0, 0, 0, 0);
    auto* memberForm = new QFormLayout;
    memberForm->addRow(QStringLiteral("Eintritt am"), ui::named(new ui::DateEdit(memberOnly), QStringLiteral("Eintrittsdatum")));
    award = new QComboBox(memberOnly);
    award->setObjectName(QStringLiteral("ComboAuszeichnung"));
    awardRemove = button(memberOnly, QStringLiteral("Löschen"), QStringLiteral("BtnAuszeichnungLoeschen"));
    auto* awardRow = new QHBoxLayout;
    awardRow->addWidget(award, 1);
    awardRow->addWidget(awardRemove);
    memberForm->addRow(QStringLiteral("Auszeichnung"), awardRow);
    member->addLayout(memberForm);

    auto* functionBox = new QGroupBox(QStringLiteral("Sonderfunktion"), memberOnly);
    auto* fl = new QVBoxLayout(functionBox);
    // The special-function list starts with the parameter list {0} and shows one column, the query
    // field "Bezeichnung" under the heading "Sonderfunktion".
    functions = new ui::QueryModel(db, functionsOfQuery(), {0},
                                   {{QStringLiteral("Bezeichnung"), QStringLiteral("Sonderfunktion")}}, this);
    functionView = ui::choiceGrid(functionBox, functions, QStringLiteral("DBGridFunktion"));
    auto* fButtons = new QHBoxLayout;
    functionAssign = button(functionBox, QStringLiteral("Zuordnen"), QStringLiteral("BtnFunktionZuordnen"));
    functionRemove = button(functionBox, QStringLiteral("Aufheben"), QStringLiteral("BtnFunktionAufheben"));
    fButtons->addWidget(functionAssign);
    fButtons->addWidget(functionRemove);
    fl->addWidget(functionView);
    fl->addLayout(fButtons);
    member->addWidget(functionBox);

    auto* remarks = new QPlainTextEdit(memberOnly);
    remarks->setObjectName(QStringLiteral("Text"));
    // Without this, Tab would insert a tab character. The dialog's keyboard flow relies on Tab
    // leaving the last remark to ask for the next person.
    remarks->setTabChangesFocus(true);
    auto* remarksCaption = new QLabel(QStringLiteral("Bemerkungen"), memberOnly);
    member->addWidget(remarksCaption);
    member->addWidget(remarks);
    // These three widgets are exactly the ones showGardenChoice hides while the free-garden grid
    // is in sight.
    besideGardenChoice_ = {functionBox, remarksCaption, remarks};

    auto* gardenBox = new QGroupBox(QStringLiteral("Garten"), memberOnly);
    gardenBox->setObjectName(QStringLiteral("GroupBoxGarten"));
    auto* gl = new QGridLayout(gardenBox);
    gardenTitle = new QLabel(gardenBox);
    gardenTitle->setObjectName(QStringLiteral("LabelGarten"));
    gardenColony = new QLabel(gardenBox);
    gardenColony->setObjectName(QStringLiteral("LabelKolonie"));
    gardenSteward = new QLabel(gardenBox);
    gardenSteward->setObjectName(QStringLiteral("LabelObmann"));
    gardenChange = button(gardenBox, QStringLiteral("Ändern"), QStringLiteral("BtnGartenAendern"));
    gardenDelete = button(gardenBox, QStringLiteral("Löschen"), QStringLiteral("BtnGartenLoeschen"));
    // The free-garden query takes no parameters. The colony column is marked as Integer, so it is
    // treated as a number and not as text.
    freeGardens = new ui::QueryModel(db, freeGardenQuery(), {},
                                     {{QStringLiteral("GBez"), QStringLiteral("Garten Nr.")},
                                      {QStringLiteral("Kolonie"), QStringLiteral("Kolonie"), ui::Column::Kind::Integer}},
                                     this);
    gardenView = ui::choiceGrid(gardenBox, freeGardens, QStringLiteral("DBGridGarten"));
    // Hidden from the start; only showGardenChoice(true) brings it into view.
    gardenView->setVisible(false);
    // Eight gardens in sight under the heading.
    gardenView->setMinimumHeight(gardenView->horizontalHeader()->sizeHint().height() +
                                 8 * gardenView->verticalHeader()->defaultSectionSize() + 2 * gardenView->frameWidth());
    // The three garden labels fill rows 0–2 of column 0, and the two buttons sit beside the first
    // two. The hidden grid takes row 3 across both columns.
    gl->addWidget(gardenTitle, 0, 0);
    gl->addWidget(gardenColony, 1, 0);
    gl->addWidget(gardenSteward, 2, 0);
    gl->addWidget(gardenChange, 0, 1);
    gl->addWidget(gardenDelete, 1, 1);
    gl->addWidget(gardenView, 3, 0, 1, 2);
    member->addWidget(gardenBox);

    layout->addWidget(memberOnly);
    // The stretch keeps the content at the top when the page is taller than it needs.
    layout->addStretch(1);
}

// Each widget in besideGardenChoice_ gets the opposite visibility of the grid, so
// showGardenChoice(false) fully restores the functions and remarks.
void MemberStatusPage::showGardenChoice(bool on) {
    for (QWidget* w : besideGardenChoice_) w->setVisible(!on);
    gardenView->setVisible(on);
}

MemberBankPage::MemberBankPage(QWidget* parent) : QWidget(parent) {
    auto* page = this;
    auto* layout = new QVBoxLayout(page);
    payment = new QComboBox(page);
    payment->setObjectName(QStringLiteral("Zahlungsartschluessel"));
    // A first item with empty text and empty data lets the combo show a person who has no payment
    // type yet.
    payment->addItem(QString(), QString());
    payment->addItem(QStringLiteral("Lastschrift"), QStringLiteral("l"));
    payment->addItem(QStringLiteral("Überweisung"), QStringLiteral("u"));
    payment->addItem(QStringLiteral("Bar"), QStringLiteral("b"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Zahlungsart"), payment);
    layout->addLayout(form);

    // Account fields and mandate group are separate containers, so each can be shown, hidden or
    // disabled in one step.
    accountFields = new QWidget(page);
    auto* account = new QFormLayout(accountFields);
    account->setContentsMargins(0, 0, 0, 0);
    QLineEdit* iban = ui::fieldEdit(accountFields, QStringLiteral("IBAN"));
    // ui::widenFor sizes the edit for ui::kLongestIban, so the longest IBAN fits without
    // scrolling.
    ui::widenFor(iban, ui::kLongestIban);
    account->addRow(QStringLiteral("IBAN"), iban);
    account->addRow(QStringLiteral("BIC"), ui::fieldEdit(accountFields, QStringLiteral("BIC")));
    account->addRow(QStringLiteral("Bankname"), ui::fieldEdit(accountFields, QStringLiteral("Bankname")));
    layout->addWidget(accountFields);

    mandateFields = new QGroupBox(QStringLiteral("Mandat"), page);
    auto* mandate = new QFormLayout(mandateFields);
    mandate->addRow(QStringLiteral("Mandat-ID"), ui::fieldEdit(mandateFields, QStringLiteral("MandatID")));
    // The year is a plain label and not a bound field; its text must be set by whoever shows the
    // mandate.
    mandateYear = new QLabel(mandateFields);
    mandateYear->setObjectName(QStringLiteral("LabelJahr"));
    mandate->addRow(QStringLiteral("Jahr"), mandateYear);
    mandate->addRow(QStringLiteral("Unterschrieben"), ui::named(new ui::DateEdit(mandateFields), QStringLiteral("MandatDatum")));
    mandateEdit = button(mandateFields, QStringLiteral("Neu / Edit"), QStringLiteral("BtnMandat"));
    mandate->addRow(QString(), mandateEdit);
    layout->addWidget(mandateFields);
    layout->addStretch(1);
}

MemberRelationsPage::MemberRelationsPage(storage::Database& db, QWidget* parent) : QWidget(parent) {
    auto* page = this;
    auto* layout = new QVBoxLayout(page);
    auto* partnerBox = new QGroupBox(QStringLiteral("Partner"), page);
    auto* pl = new QVBoxLayout(partnerBox);
    partnerName = new QLabel(partnerBox);
    partnerName->setObjectName(QStringLiteral("LabelPartner"));
    pl->addWidget(partnerName);
    auto* pButtons = new QHBoxLayout;
    partnerAssign = button(partnerBox, QStringLiteral("Zuordnen"), QStringLiteral("BtnPartnerZuordnen"));
    partnerDissolve = button(partnerBox, QStringLiteral("Aufheben"), QStringLiteral("BtnPartnerAufheben"));
    partnerData = button(partnerBox, QStringLiteral("Partnerdaten"), QStringLiteral("BtnPartnerdaten"));
    pButtons->addWidget(partnerAssign);
    pButtons->addWidget(partnerDissolve);
    pButtons->addWidget(partnerData);
    pl->addLayout(pButtons);
    layout->addWidget(partnerBox);

    auto* childBox = new QGroupBox(QStringLiteral("Kinder"), page);
    auto* cl = new QVBoxLayout(childBox);
    // The children list starts with the parameter list {0} and shows name, first name, birth date
    // and relationship.
    children = new ui::QueryModel(db, childrenOfQuery(), {0},
                                  {{QStringLiteral("Name"), QStringLiteral("Name")},
                                   {QStringLiteral("Vorname"), QStringLiteral("Vorname")},
                                   {QStringLiteral("GebDat"), QStringLiteral("geboren am")},
                                   {QStringLiteral("BBezeichnung"), QStringLiteral("Beziehung")}},
                                  this);
    childView = ui::choiceGrid(childBox, children, QStringLiteral("DBGridKinder"));
    // Only the name and first-name columns (0 and 1) are fitted; the date and relationship keep
    // their default widths.
    ui::fitNameColumns(childView, {0, 1}, 12);
    cl->addWidget(childView);
    auto* cButtons = new QHBoxLayout;
    childAssign = button(childBox, QStringLiteral("Zuordnen"), QStringLiteral("BtnKindZuordnen"));
    childRemove = button(childBox, QStringLiteral("Aufheben"), QStringLiteral("BtnKindAufheben"));
    childEdit = button(childBox, QStringLiteral("Bearbeiten"), QStringLiteral("BtnKindBearbeiten"));
    cButtons->addWidget(childAssign);
    cButtons->addWidget(childRemove);
    cButtons->addWidget(childEdit);
    cl->addLayout(cButtons);
    layout->addWidget(childBox);
}

}  // namespace plvx::masterdata
