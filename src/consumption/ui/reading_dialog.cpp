/*
 * Builds the reading dialog for one meter. The header shows the billing year, meter, colony,
 * garden, last reading and previous-year consumption, all read once at construction. "Weiter"
 * parses the reading and checks it against the meter with checkReadingValue. It then asks whether
 * another record follows and stores the reading with addReading, marked as annual or interim. Only
 * a stored reading records the answer and closes the dialog.
 */
#include "consumption/ui/reading_dialog.h"

#include "common/interaction.h"
#include "consumption/consumption_settings.h"
#include "consumption/meters.h"
#include "consumption/readings.h"
#include "consumption/ui/dialog_parts.h"
#include "widgets/kit.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace plvx::consumption {

TFAbWasserZStErf::TFAbWasserZStErf(AppContext& app, MeterKind kind, int izn, QWidget* parent)
    : QDialog(parent), app_(app), kind_(kind), izn_(izn) {
    setObjectName(QStringLiteral("TFAbWasserZStErf"));
    setWindowTitle(kindInfo(kind).dialogPrefix + QStringLiteral("Zählerstand erfassen"));
    const auto meter = loadMeter(app.db, kind, izn);
    // The garden is looked up only when the meter was found; otherwise its labels stay empty.
    const auto garden = meter ? gardenOfMeter(app.db, meter->GNr) : std::nullopt;
    const auto last = lastReading(app.db, kind, izn);
    const auto annual = lastAnnualReading(app.db, kind, izn);
    const QString unit = loadSettings(app.db, kind).Einheit;
    // The previous consumption belongs to the year of the last annual reading. Without an annual
    // reading there is none, and the label stays empty.
    const auto previous = annual ? consumptionOfYear(app.db, kind, izn, annual->Jahr) : std::nullopt;

    auto* info = new QFormLayout;
    info->addRow(QStringLiteral("Jahresrechnung"), new QLabel(QString::number(billingYear(app.db)), this));
    info->addRow(QStringLiteral("Zähler Nr."), new QLabel(meter ? meter->ZBez : QString(), this));
    info->addRow(QStringLiteral("Kolonie: "), new QLabel(garden ? garden->text("Kolonie") : QString(), this));
    info->addRow(QStringLiteral("Garten: "), new QLabel(garden ? garden->text("GBez") : QString(), this));
    // The caption carries the date of the last reading and the label its value with the unit. Both
    // are empty when the meter has no reading.
    info->addRow(QStringLiteral("Zählerstand vom ") + (last ? last->Ablesedatum : QString()),
                 new QLabel(last ? QString::number(last->Stand) + u' ' + unit : QString(), this));
    info->addRow(QStringLiteral("Verbrauch Vorjahr"),
                 new QLabel(previous ? QString::number(*previous) + u' ' + unit : QString(), this));

    date_ = plvx::ui::named(new plvx::ui::DateEdit(this), QStringLiteral("Ablesedatum"));
    // The date starts at the last date entered, so a run of readings taken on one day needs the
    // date typed only once.
    date_->setText(lastEnteredReadingDate());
    stand_ = plvx::ui::fieldEdit(this, QStringLiteral("Stand"));
    auto* inputs = new QFormLayout;
    inputs->addRow(QStringLiteral("Ablesedatum"), date_);
    inputs->addRow(QStringLiteral("Zählerstand"), stand_);

    auto* group = new QGroupBox(QStringLiteral("Ablesung"), this);
    annual_ = new QRadioButton(QStringLiteral("jährliche Ablesung"), group);
    annual_->setObjectName(QStringLiteral("ArtJ"));
    interim_ = new QRadioButton(QStringLiteral("Zwischenablesung"), group);
    interim_->setObjectName(QStringLiteral("ArtZ"));
    // An annual reading is preselected; weiter stores an interim reading only when
    // "Zwischenablesung" is checked.
    annual_->setChecked(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(annual_);
    groupLayout->addWidget(interim_);

    // "Weiter" does what the hidden "OK" would.
    const plvx::ui::ButtonRow buttons = plvx::ui::addButtonRow(this, QStringLiteral("Weiter"));
    weiter_ = buttons.ok;
    weiter_->setObjectName(QStringLiteral("BitBtnWeiter"));
    // "Weiter" runs weiter instead of accept. The dialog closes only from the end of weiter, so
    // every early return keeps the fields.
    connect(weiter_, &QPushButton::clicked, this, &TFAbWasserZStErf::weiter);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(info);
    layout->addLayout(inputs);
    layout->addWidget(group);
    layout->addLayout(buttons.layout);
    // Focus starts on the date, the first input.
    date_->setFocus();
}

void TFAbWasserZStErf::weiter() {
    bool valid = true;
    // `stand` can be an empty optional while `valid` stays true. The range check below is then
    // skipped, and the empty value goes to addReading.
    const std::optional<double> stand = typedNumber(stand_->text(), &valid);
    if (!valid) {
        // The message quotes the trimmed text of the field.
        app_.ui.error(u'\'' + stand_->text().trimmed() + QStringLiteral("' ist kein gültiger Zählerstand!"));
        stand_->setFocus();
        return;
    }
    // A reading below the last one is refused before asking about the next record: asked first,
    // the answer was wasted on a reading that could not be kept.
    if (stand && !checkReadingValue(app_, kind_, izn_, *stand)) {
        stand_->setFocus();
        return;
    }
    const bool more = app_.ui.confirmYesNo(kAnotherRecord);
    // The reading type follows the radio buttons: interim when "Zwischenablesung" is checked,
    // annual otherwise. The date is passed as the text of the date field.
    const auto enr = addReading(app_, kind_, izn_,
                                NewReading{date_->text(), stand, interim_->isChecked() ? kInterimReading : kAnnualReading});
    // A refused reading stays in the fields to be corrected, whichever the answer was.
    if (!enr) return;
    // The answer is kept only once the reading was stored, so nextRequested stays false after a
    // refused reading.
    next_ = more;
    accept();
}

}  // namespace plvx::consumption
