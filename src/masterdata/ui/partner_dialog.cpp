/*
 * Lets the user choose a partner for person pnr from a candidate list filtered by gender. The list
 * is a query model with the parameters (gender code, pnr). The two radio buttons reload it through
 * showGender, and the search field moves to the first name at or after the typed text. OK accepts
 * only when a row with a positive person number is current. "Neu anlegen" ends the dialog with
 * NeuAnlegen, so the caller can create a new person instead.
 */
#include "masterdata/ui/partner_dialog.h"

#include "widgets/kit.h"
#include "masterdata/persons.h"
#include "masterdata/relations.h"
#include "widgets/grid_rows.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::masterdata {

TFStammMitgliedPartner::TFStammMitgliedPartner(AppContext& app, int pnr, QWidget* parent)
    : QDialog(parent), app_(app), pnr_(pnr) {
    setObjectName(QStringLiteral("TFStammMitgliedPartner"));
    setWindowTitle(QStringLiteral("Mitglieder: Partnerauswahl"));
    const auto person = loadPerson(app.db, pnr);
    // When loadPerson finds no person, the heading stays empty instead of failing.
    auto* heading = new QLabel(person ? person->text("Vorname") + u' ' + person->text("Name") : QString(), this);
    heading->setObjectName(QStringLiteral("LabelPerson"));

    female_ = new QRadioButton(QStringLiteral("weiblich"), this);
    female_->setObjectName(QStringLiteral("RadioWeiblich"));
    male_ = new QRadioButton(QStringLiteral("männlich"), this);
    male_->setObjectName(QStringLiteral("RadioMaennlich"));
    auto* genders = new QButtonGroup(this);
    genders->addButton(female_);
    genders->addButton(male_);

    // defaultPartnerGender gives the gender the list first shows. The matching radio button is
    // checked below.
    const QString start = defaultPartnerGender(app.db, pnr);
    model_ = new ui::QueryModel(app.db, partnerCandidateQuery(), {start, pnr},
                                {{QStringLiteral("NameVorname"), QStringLiteral("Name")}}, this);
    view_ = ui::choiceGrid(this, model_, QStringLiteral("DBGridPartner"));
    ui::fitNameColumns(view_, {0});
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("EditName"));
    ui::searchAtOrAfter(search_, view_, model_, QStringLiteral("Name"));

    auto* neu = ui::makeButton(this, QStringLiteral("Neu anlegen"), QStringLiteral("BitBtnNeu"));
    const ui::ButtonRow buttons = ui::addButtonRow(this, QStringLiteral("OK"), QStringLiteral("Abbrechen"), {neu});
    ok_ = buttons.ok;
    connect(ok_, &QPushButton::clicked, this, [this] {
        // Clicking OK without a chosen person does nothing; the dialog stays open.
        if (chosen() > 0) accept();
    });
    // NeuAnlegen (2) is distinct from Rejected (0) and Accepted (1), so the caller can tell this
    // way out apart.
    connect(neu, &QPushButton::clicked, this, [this] { done(NeuAnlegen); });
    connect(female_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) showGender(QStringLiteral("w"));
    });
    connect(male_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) showGender(QStringLiteral("m"));
    });
    (start == u"w" ? female_ : male_)->setChecked(true);
    // Checking the radio button above already calls showGender for "w" or "m". This call reloads
    // the list for start itself, and that list is the one in force afterwards.
    showGender(start);

    auto* radios = new QHBoxLayout;
    radios->addWidget(female_);
    radios->addWidget(male_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(radios);
    layout->addWidget(search_);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons.layout);
    search_->setFocus();
}

// Reloads the candidates for the gender code, makes the first row current and enables OK only when
// at least one candidate exists. An empty list therefore leaves OK disabled.
void TFStammMitgliedPartner::showGender(const QString& geschlecht) {
    model_->setParams({geschlecht, pnr_});
    if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
    ok_->setEnabled(model_->rowCount() > 0);
}

// Reads the PNr column of the current row through ui::currentKeyInt.
int TFStammMitgliedPartner::chosen() const {
    return ui::currentKeyInt(view_, *model_, QStringLiteral("PNr"));
}

}  // namespace plvx::masterdata
