#pragma once
// Opening balances ("EB-Werte"): booked by hand against account 9000, reset by a reversing
// booking. Both are ordinary posted bookings with fixed texts.

#include "bookkeeping/accounts.h"
#include "storage/app_context.h"

#include <vector>

namespace plvx::bookkeeping {

class OpeningBalances {
public:
    explicit OpeningBalances(AppContext& app);

    // Opening the window: account 9000 is opened for the calendar year and for the open
    // bookkeeping year J where missing; J is selected.
    bool open();
    // J and J + 1.
    std::vector<int> years() const;
    // Selects the year whose accounts are shown; opens its account 9000 when missing.
    bool selectYear(int year);
    int year() const { return year_; }
    QString currency() const;
    // The accounts below 2000 of the selected year, in number order.
    std::vector<Account> accounts() const;

    // "Setzen" pressed: false with "Der EB-Wert ist bereits gesetzt!" when it is.
    bool beginSet(const Account& account);
    // Leaving the date field of "Eröffnungsbilanzwert buchen".
    bool leaveSetDate(QString& date);
    // "OK": checks the fields, books the opening balance on side "s"/"h" against 9000 and posts
    // both accounts. False after a message; nothing is written then.
    bool set(int iknr, QString date, const QString& amount, const QString& side);

    // "Zurücksetzen" pressed: "Der EB-Wert ist bereits 0!" or the question
    // "Soll der EB-Wert wirklich zurückgesetzt werden?".
    bool beginReset(const Account& account);
    // The date dialog's bounds for the account's year.
    static QString earliestResetDate(int year) { return QStringLiteral("01.01.") + QString::number(year); }
    static QString latestResetDate(int year) { return QStringLiteral("31.12.") + QString::number(year); }
    // The reset booking on the date; the date must lie in the account's year.
    bool reset(int iknr, QString date);

private:
    std::optional<int> openingBalanceAccount(int year);
    AppContext& app_;
    int year_ = 0;
};

}  // namespace plvx::bookkeeping
