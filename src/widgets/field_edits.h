#pragma once
// Line edits for the fields of a table: a plain one named after its field, and the two kinds of
// field that need more than text, amounts with the German decimal comma and dates as text
// dd.mm.yyyy. These two bring their own check, which the field binder runs before the field's
// check.

#include <QLineEdit>
#include <QDate>
#include <functional>
#include <optional>

#include "common/money.h"

namespace plvx {
class Interaction;
}

namespace plvx::ui {

// The binder finds a field's widget by its object name: the widget gets the field's name.
template <typename W>
W* named(W* widget, const QString& field) {
    widget->setObjectName(field);
    return widget;
}

// A plain line edit for `field`.
QLineEdit* fieldEdit(QWidget* parent, const QString& field);

// Makes `edit` wide enough to show `sample` whole (an IBAN, a name): its minimum width.
void widenFor(QLineEdit* edit, const QString& sample);
// The longest IBAN as it is shown, in groups of four.
inline const QString kLongestIban = QStringLiteral("MT84 MALT 0110 0001 2345 MTLC AST0 01S");

class MoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget* parent = nullptr);

    // Nothing for an empty field or a text that is no amount.
    std::optional<Money> money() const;
    // "1.234,56"; amounts with more than two decimals keep them ("0,1234").
    void setMoney(std::optional<Money> amount);

    // An empty field or an amount passes (and is shown in German form); otherwise the error
    // "'<text>' ist kein gültiger Betrag!".
    bool check(Interaction& ui);
};

class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // Takes "dd.MM.yyyy" or ISO "yyyy-MM-dd" (a catalogue date column) and shows dd.MM.yyyy.
    void setDateText(const QString& text);
    // A date that must not lie in the future (birth, joining): a two-digit year that would put
    // it after `today()` is read as 19xx before the check ("1.2.60" → 01.02.1960).
    void setPastOnly(std::function<QDate()> today) { today_ = std::move(today); }

    // The date check of every date field (checkDate): normalises the text, or shows
    // "'<text>'  ist kein gültiges Datum!".
    bool check(Interaction& ui);

private:
    std::function<QDate()> today_;
};

}  // namespace plvx::ui
