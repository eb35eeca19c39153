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
    auto* heading = new QLabel(person ? person->text("Vorname") + u' ' + person->text("Name") : QString(), this);
    heading->setObjectName(QStringLiteral("LabelPerson"));

    female_ = new QRadioButton(QStringLiteral("weiblich"), this);
    female_->setObjectName(QStringLiteral("RadioWeiblich"));
    male_ = new QRadioButton(QStringLiteral("männlich"), this);
    male_->setObjectName(QStringLiteral("RadioMaennlich"));
    auto* genders = new QButtonGroup(this);
    genders->addButton(female_);
    genders->addButton(male_);

    const QString start = defaultPartnerGender(app.db, pnr);
    model_ = new ui::QueryModel(app.db, partnerCandidateQuery(), {start, pnr},
                                {{QStringLiteral("NameVorname"), QStringLiteral("Name")}}, this);
    view_ = ui::choiceGrid(this, model_, QStringLiteral("DBGridPartner"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("EditName"));
    ui::searchAtOrAfter(search_, view_, model_, QStringLiteral("Name"));

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("BitBtnOK"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    auto* neu = new QPushButton(QStringLiteral("Neu anlegen"), this);
    neu->setObjectName(QStringLiteral("BitBtnNeu"));
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (chosen() > 0) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(neu, &QPushButton::clicked, this, [this] { done(NeuAnlegen); });
    connect(female_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) showGender(QStringLiteral("w"));
    });
    connect(male_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) showGender(QStringLiteral("m"));
    });
    (start == u"w" ? female_ : male_)->setChecked(true);
    showGender(start);

    auto* radios = new QHBoxLayout;
    radios->addWidget(female_);
    radios->addWidget(male_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addWidget(neu);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(radios);
    layout->addWidget(search_);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
    search_->setFocus();
}

void TFStammMitgliedPartner::showGender(const QString& geschlecht) {
    model_->setParams({geschlecht, pnr_});
    if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
    ok_->setEnabled(model_->rowCount() > 0);
}

int TFStammMitgliedPartner::chosen() const {
    const int row = ui::currentRow(view_);
    return row >= 0 ? model_->rowAt(row).toInt(QStringLiteral("PNr")) : 0;
}

}  // namespace plvx::masterdata
