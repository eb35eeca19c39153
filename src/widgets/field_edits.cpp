#include "widgets/field_edits.h"

#include "common/dates.h"
#include "common/interaction.h"
#include "common/texts.h"

namespace plvx::ui {

QLineEdit* fieldEdit(QWidget* parent, const QString& field) { return named(new QLineEdit(parent), field); }

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignRight); }

std::optional<Money> MoneyEdit::money() const {
    if (text().trimmed().isEmpty()) return std::nullopt;
    return Money::parse(text().trimmed());
}

void widenFor(QLineEdit* edit, const QString& sample) {
    // The frame and the text margins come on top of the text.
    const QMargins m = edit->textMargins();
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(sample) + m.left() + m.right() + 16);
}

void MoneyEdit::setMoney(std::optional<Money> amount) {
    if (!amount) {
        clear();
    } else if (amount->roundedToCents() == *amount) {
        setText(amount->toGerman());
    } else {
        // More than cents: show every decimal rather than round what the field holds.
        QString t = currencyText(*amount, QString());
        t.chop(1);  // the blank before the (empty) unit
        setText(t);
    }
}

bool MoneyEdit::check(Interaction& ui) {
    if (text().trimmed().isEmpty()) {
        clear();
        return true;
    }
    // Typed amounts are whole cents and within the limit.
    const TypedAmount typed = parseTypedAmount(text().trimmed());
    if (!typed.value) {
        ui.error(typed.problem.isEmpty() ? u'\'' + text() + QStringLiteral("' ist kein gültiger Betrag!") : typed.problem);
        return false;
    }
    setMoney(typed.value);
    return true;
}

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent) { setMaxLength(10); }

void DateEdit::setDateText(const QString& text) {
    const QDate iso = QDate::fromString(text, Qt::ISODate);
    setText(iso.isValid() ? formatDate(iso) : text);
}

bool DateEdit::check(Interaction& ui) {
    QString t = today_ ? pastCenturyDate(text(), today_()) : text();
    const bool ok = checkDate(t, ui);
    if (t != text()) setText(t);
    return ok;
}

}  // namespace plvx::ui
