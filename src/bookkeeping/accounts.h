#pragma once
// Accounts of a year and the groups of the chart they were opened from: the look-ups every
// bookkeeping operation shares, and opening an account from its group.

#include "common/money.h"
#include "storage/database.h"

#include <QString>
#include <optional>
#include <vector>

namespace plvx::storage {
class TFTabFunc;
}

namespace plvx::bookkeeping {

// Fixed account numbers the logic relies on.
inline constexpr int kCashAccount = 1000;
inline constexpr int kBankAccount = 1200;
inline constexpr int kPaymentAccountsFrom = 1000;
inline constexpr int kPaymentAccountsTo = 1299;
inline constexpr int kBalanceSheetAccountsBelow = 2000;
inline constexpr int kOpeningBalanceAccount = 9000;
inline constexpr int kGroupCarryAccount = 9800;  // opens a voucher group ("Vortrag")
inline constexpr int kGroupSumAccount = 9801;    // closes a voucher group ("Gruppensumme")

// Sides of a posting.
inline const QString kSoll = QStringLiteral("s");
inline const QString kHaben = QStringLiteral("h");
QString otherSide(const QString& side);

// A group of the chart (KONTENRAHMEN).
struct AccountGroup {
    int Kgr = 0;
    int Anfangskonto = 0;
    int Endkonto = 0;
    QString Bezeichnung;
    QString Kontenart;
    QString Kontenstatus;
    QString Steuerart;
    QString Steuerschluessel;
    QString Nutzungsschluessel;
    int Abschlussposten = 0;
    bool Pflegbar = false;

    static AccountGroup fromRow(const storage::Row& r);
};

// Debit is the normal side of assets and expenses; every other status counts as credit.
bool isDebitNormal(const QString& kontenstatus);
// "Soll" for status va/ea, "Haben" otherwise: the side a new account's balance starts on.
QString initialSaldoText(const QString& kontenstatus);
// "S" or "H", the same rule for EBWertKz.
QString initialEBWertKz(const QString& kontenstatus);

// An account of a year with its group's codes (empty when the group is gone).
struct Account {
    int IKNr = 0;
    int KNr = 0;
    int Jahr = 0;
    int Kontengruppe = 0;
    QString Bezeichnung;
    QString Steuerschluessel;
    bool Automatisch = false;
    Money Soll, Haben, Stand, Saldo;
    QString SaldoText;
    Money EBWert;
    QString EBWertKz;
    std::optional<AccountGroup> group;

    QString kontenstatus() const { return group ? group->Kontenstatus : QString(); }
    QString steuerart() const { return group ? group->Steuerart : QStringLiteral("-"); }
    QString nutzungsschluessel() const { return group ? group->Nutzungsschluessel : QString(); }
    bool debitNormal() const { return isDebitNormal(kontenstatus()); }
};

std::optional<Account> accountByNumber(storage::Database& db, int year, int knr);
std::optional<Account> accountByIknr(storage::Database& db, int iknr);
// The accounts of a year in number order; `belowKnr` > 0 keeps only smaller numbers.
std::vector<Account> accountsOfYear(storage::Database& db, int year, int belowKnr = 0);

std::optional<AccountGroup> groupByKgr(storage::Database& db, int kgr);
std::optional<AccountGroup> groupByStart(storage::Database& db, int anfangskonto);
// The group whose range Anfangskonto … Endkonto holds the number.
std::optional<AccountGroup> groupContaining(storage::Database& db, int knr);

// How an account opened from its group starts.
struct AccountOpening {
    QString SaldoText;               // empty: by the group's status
    QString Steuerschluessel = QStringLiteral("0");
    bool groupTaxKey = false;        // true: the group's Steuerschluessel instead
    bool Automatisch = false;
    QString Bezeichnung;             // empty: the group's name
    bool setEBWertKz = false;        // EBWertKz := first letter of SaldoText
};

// The IKNr of account `knr` of `year`; when it is missing it is opened from the group whose
// Anfangskonto is `groupStart`. Writes inside the caller's transaction. Nothing when the group
// does not exist or the creator failed (the creator has reported its error).
std::optional<int> ensureAccount(storage::Database& db, storage::TFTabFunc& creators, int year, int knr,
                                 int groupStart, const AccountOpening& opening = {});

}  // namespace plvx::bookkeeping
