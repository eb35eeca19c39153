#include "billing/ui/item_choice_dialog.h"

#include "widgets/kit.h"
#include "billing/assignments.h"
#include "billing/billing_year.h"
#include "billing/ui/fee_dialogs.h"
#include "common/interaction.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::billing {

using ui::Column;

namespace {

// The items of the year the person has no assignment of (parameters: year, PNr).
QString offeredQuery(ItemKind kind) {
    if (kind == ItemKind::Levy)
        return QStringLiteral("SELECT u.UNr AS nr, u.Nummer, u.Bezeichnung, u.Betrag FROM UMLAGE u WHERE u.Jahr = ? "
                              "AND NOT EXISTS (SELECT 1 FROM MITGLIED_UMLAGE a WHERE a.UNr = u.UNr AND a.MNr = ?) "
                              "ORDER BY u.Nummer, u.UNr");
    return QStringLiteral("SELECT v.VNr AS nr, v.Nummer, v.Bezeichnung, k.Bezeichnung AS Art FROM VERSICHERUNG v "
                          "LEFT JOIN VERSICHERUNGSART k ON k.Kennzeichen = v.Beitragsart WHERE v.Jahr = ? "
                          "AND NOT EXISTS (SELECT 1 FROM MITGLIED_VERSICHERUNG a WHERE a.VNr = v.VNr AND a.MNr = ?) "
                          "ORDER BY v.Nummer, v.VNr");
}

}  // namespace

ItemChoiceDialog::ItemChoiceDialog(AppContext& app, ItemKind kind, int pnr, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind), pnr_(pnr) {
    std::vector<Column> columns{{QStringLiteral("Nummer"), QStringLiteral("Nr."), Column::Kind::Integer},
                                {QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")}};
    if (kind == ItemKind::Levy) columns.push_back({QStringLiteral("Betrag"), QStringLiteral("Betrag"), Column::Kind::Money});
    else columns.push_back({QStringLiteral("Art"), QStringLiteral("Beitragsart")});
    model_ = new ui::QueryModel(app.db, offeredQuery(kind), {billingYear(app.db), pnr}, columns, this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridAuswahl"));
    assign_ = makeButton(this, QStringLiteral("Zuordnen"), QStringLiteral("butZuordnen"));
    connect(assign_, &QPushButton::clicked, this, &ItemChoiceDialog::assignCurrent);
    auto* exit = makeButton(this, QStringLiteral("Exit"), QStringLiteral("BitBtnExit"));
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(assign_);
    buttons->addStretch(1);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);

    selectRow(view_, 0);
    if (model_->rowCount() == 0) {
        app.ui.information(nothingOfferedText(kind));
        assign_->setEnabled(false);
    }
}

void ItemChoiceDialog::assignCurrent() {
    const int row = currentRow(view_);
    if (row < 0) return;
    const auto item = itemByNr(app_.db, kind_, model_->rowAt(row).toInt(QStringLiteral("nr")));
    if (!item) return;
    FeeChoice fee;
    if (kind_ == ItemKind::Insurance && item->Beitragsart == kFeeGraduated) {
        TFAbJahresVersicherungBeitragStaffel steps(app_, item->nr, this);
        if (runDialog(run_, steps) != QDialog::Accepted) return;  // cancel drops the assignment
        fee.stepEnr = steps.chosenStep();
    } else if (kind_ == ItemKind::Insurance && item->Beitragsart == kFeeIndividual) {
        const auto person = app_.db.selectOne(QStringLiteral("SELECT Name, Vorname FROM PERSON WHERE PNr = ?"), {pnr_});
        fee.amount = askIndividualFeeDialog(app_, this, run_, item->Bezeichnung,
                                            person ? person->text("Name") + QStringLiteral(", ") + person->text("Vorname")
                                                   : QString());
        if (!fee.amount) return;
    }
    assignItem(app_, kind_, item->nr, pnr_, fee);
    refresh();
}

void ItemChoiceDialog::refresh() {
    model_->refresh();
    selectRow(view_, 0);
    assign_->setEnabled(model_->rowCount() > 0);
}

TFAbJahresUmlageAuswahl::TFAbJahresUmlageAuswahl(AppContext& app, int pnr, QWidget* parent)
    : ItemChoiceDialog(app, ItemKind::Levy, pnr, parent) {
    setObjectName(QStringLiteral("TFAbJahresUmlageAuswahl"));
    setWindowTitle(QStringLiteral("Jahresrechnung: Umlage zuordnen"));
}

TFAbJahresVersicherungAuswahl::TFAbJahresVersicherungAuswahl(AppContext& app, int pnr, QWidget* parent)
    : ItemChoiceDialog(app, ItemKind::Insurance, pnr, parent) {
    setObjectName(QStringLiteral("TFAbJahresVersicherungAuswahl"));
    setWindowTitle(QStringLiteral("Jahresrechung: Versicherung zuordnen"));
}

}  // namespace plvx::billing
