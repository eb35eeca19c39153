/*
 * Three FormDialog subclasses for the settings of a meter kind: settlement method and period,
 * prices and tax, and invoice text. Each constructor fills its fields from loadSettings. Each save
 * override returns false after showing a problem, and otherwise returns the result of the storing
 * call. The price and text dialogs reload the settings in save and change only their own fields,
 * so the other settings go back as they are stored.
 */
#include "consumption/ui/settings_dialogs.h"

#include "common/interaction.h"
#include "widgets/kit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdlib>

namespace plvx::consumption {

namespace {

// The order is the button id of each method radio: id 0 is kMethodNone through id 3 for
// kMethodSharedLoss. The constructor and save both index this list, so the captions there must
// keep the same order.
const QStringList& methodLetters() {
    static const QStringList letters{kMethodNone, kMethodMeter, kMethodFlatLoss, kMethodSharedLoss};
    return letters;
}

// A unit price as "#####0.0000" shows it, with the German comma.
QString fourDecimals(Money price) {
    // The sign is taken off before dividing, so a negative price gets one leading minus. For
    // example, a remainder of 500 is padded to "0500" and shows as ",0500".
    const qint64 units = price.units();
    const QString whole = QString::number(std::llabs(units) / Money::kScale);
    const QString frac = QString::number(std::llabs(units) % Money::kScale).rightJustified(4, u'0');
    return (units < 0 ? QStringLiteral("-") : QString()) + whole + u',' + frac;
}

// Adds the button both to the exclusive group under `id` and to the box's layout. The box must
// already have a layout, which is why each box gets a QVBoxLayout before its first radio.
QRadioButton* radio(QGroupBox* box, QButtonGroup* group, const QString& caption, int id) {
    auto* b = new QRadioButton(caption, box);
    group->addButton(b, id);
    box->layout()->addWidget(b);
    return b;
}

}  // namespace

TFAbWasserStammAb::TFAbWasserStammAb(AppContext& app, MeterKind kind, QWidget* parent)
    : FormDialog(QStringLiteral("TFAbWasserStammAb"), kindInfo(kind).dialogPrefix + QStringLiteral("Abrechnungsverfahren"),
                 parent),
      app_(app), kind_(kind), year_(billingYear(app.db)) {
    const KindInfo& k = kindInfo(kind);
    SettlementPeriod period;
    try {
        // If the period cannot be created, the error is shown and the dialog still opens with a
        // default-constructed period.
        period = ensurePeriod(app.db, kind, year_);
    } catch (const storage::StorageError&) {
        app.ui.error(QStringLiteral("DB-Fehler: Zeitraum kann nicht initialisiert werden."));
    }
    const QString method = loadSettings(app.db, kind).Abrechnungsverfahren;

    auto* methodBox = new QGroupBox(k.methodGroup, this);
    new QVBoxLayout(methodBox);
    methods_ = new QButtonGroup(this);
    const QStringList captions{QStringLiteral("keine Zählerabrechnung"), QStringLiteral("Zählerabrechnung"),
                               QStringLiteral("Zählerabrechnung mit Schwundpauschale"), k.sharedLossCaption};
    // A radio is checked only when its letter equals the stored method. With no match none is
    // checked, and save then leaves the settings alone.
    for (int i = 0; i < captions.size(); ++i) radio(methodBox, methods_, captions.at(i), i)->setChecked(methodLetters().at(i) == method);

    auto* periodBox = new QGroupBox(QStringLiteral("Zeitraum"), this);
    new QVBoxLayout(periodBox);
    periods_ = new QButtonGroup(this);
    radio(periodBox, periods_, QString::number(year_ - 1), int(PeriodChoice::PreviousYear));
    radio(periodBox, periods_, QString::number(year_), int(PeriodChoice::CurrentYear));
    // A period whose second reading year equals the billing year selects the current-year choice;
    // any other value selects the previous year.
    periods_->button(int(period.Zaehler2 == year_ ? PeriodChoice::CurrentYear : PeriodChoice::PreviousYear))->setChecked(true);
    first_ = new QLabel(this);
    second_ = new QLabel(this);
    periodBox->layout()->addWidget(first_);
    periodBox->layout()->addWidget(second_);
    connect(periods_, &QButtonGroup::idClicked, this, &TFAbWasserStammAb::periodChosen);
    // Called once here so the two reading labels are filled before the first click.
    periodChosen();

    form()->addRow(k.methodLabel, methodBox);
    form()->addRow(periodBox);
}

QString TFAbWasserStammAb::readingLabel(int which) const { return (which == 1 ? first_ : second_)->text(); }

void TFAbWasserStammAb::periodChosen() {
    // With billing year J, the current-year choice gives readings in J−1 and J, and the
    // previous-year choice gives J−2 and J−1.
    const int opening = periods_->checkedId() == int(PeriodChoice::CurrentYear) ? year_ - 1 : year_ - 2;
    first_->setText(QStringLiteral("1. Ablesung im Jahr ") + QString::number(opening));
    second_->setText(QStringLiteral("2. Ablesung im Jahr ") + QString::number(opening + 1));
}

bool TFAbWasserStammAb::save() {
    const int method = methods_->checkedId();
    if (method < 0) return true;  // nothing chosen: the settings stay
    // The checked id is turned back into a letter through methodLetters and into a PeriodChoice by
    // its int value.
    return setMethodAndPeriod(app_, kind_, methodLetters().at(method), PeriodChoice(periods_->checkedId()));
}

TFAbWasserStammStamm::TFAbWasserStammStamm(AppContext& app, MeterKind kind, QWidget* parent)
    : FormDialog(QStringLiteral("TFAbWasserStammStamm"), kindInfo(kind).settlementPrefix + QStringLiteral(": Stammdaten"),
                 parent),
      app_(app), kind_(kind) {
    const KindSettings s = loadSettings(app.db, kind);
    for (int i = 0; i < 3; ++i) {
        // The fields are named VPreis1 to VPreis3, and prices_ index i holds class i+1, as
        // priceEdit expects.
        prices_[size_t(i)] = plvx::ui::fieldEdit(this, QStringLiteral("VPreis%1").arg(i + 1));
        prices_[size_t(i)]->setAlignment(Qt::AlignRight);
        prices_[size_t(i)]->setText(fourDecimals(s.VPreis[size_t(i)]));
        form()->addRow(QStringLiteral("%1. Preis pro ").arg(i + 1) + s.Einheit, prices_[size_t(i)]);
    }
    tax_ = plvx::ui::fieldEdit(this, QStringLiteral("Mehrwertsteuersatz"));
    tax_->setText(numberText(s.Mehrwertsteuersatz));
    form()->addRow(QStringLiteral("Umsatzsteuer in Prozent"), tax_);
    annual_ = plvx::ui::named(new QCheckBox(QStringLiteral("Übernahme in die  Jahresrechnung"), this), QStringLiteral("Jahresrechnung"));
    annual_->setChecked(s.Jahresrechnung);
    form()->addRow(annual_);
}

bool TFAbWasserStammStamm::save() {
    KindSettings s = loadSettings(app_.db, kind_);
    for (int i = 0; i < 3; ++i) {
        QLineEdit* edit = prices_[size_t(i)];
        // An empty field stores a default Money for that class instead of being refused.
        if (edit->text().trimmed().isEmpty()) {
            s.VPreis[size_t(i)] = Money();
            continue;
        }
        // Unit prices carry four decimals.
        const TypedAmount typed = parseTypedAmount(edit->text().trimmed(), 4);
        // A specific problem from the parser is shown when it has one; otherwise a generic message
        // quotes the text. The first bad price stops the save, so the later classes and the tax
        // are not read.
        if (!typed.value) {
            app_.ui.error(typed.problem.isEmpty() ? u'\'' + edit->text() + QStringLiteral("' ist kein gültiger Betrag!")
                                                  : typed.problem);
            edit->setFocus();
            return false;
        }
        s.VPreis[size_t(i)] = *typed.value;
    }
    // The tax rate is read only after all three prices passed, and a refusal returns false before
    // anything is stored.
    if (!numberOfField(tax_, app_.ui, &s.Mehrwertsteuersatz)) return false;
    s.Jahresrechnung = annual_->isChecked();
    return saveSettings(app_, kind_, s);
}

TFAbWasserAbText::TFAbWasserAbText(AppContext& app, MeterKind kind, QWidget* parent)
    : FormDialog(QStringLiteral("TFAbWasserAbText"),
                 kindInfo(kind).dialogPrefix + QStringLiteral("Rechnungstext (Zwischenabrechnung und entkoppelte Jahresrechnung)"),
                 parent),
      app_(app), kind_(kind) {
    text_ = plvx::ui::named(new QPlainTextEdit(this), QStringLiteral("Rechnungstext"));
    text_->setPlainText(loadSettings(app.db, kind).Rechnungstext);
    form()->addRow(text_);
}

bool TFAbWasserAbText::save() {
    KindSettings s = loadSettings(app_.db, kind_);
    // Only the invoice text is replaced; the rest of the reloaded settings is written back
    // unchanged.
    s.Rechnungstext = text_->toPlainText();
    return saveSettings(app_, kind_, s);
}

}  // namespace plvx::consumption
