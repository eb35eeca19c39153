#pragma once
// The trial balance ("Summen- und Saldenliste") at a reference date: per account of the date's
// year the opening balance, the turnover of the month and of the year up to the date, and the
// balance. The turnovers are read from what each booking itself posted (its own tax account,
// tax amount and tax side), so every row agrees with the account's balance in KONTO and with an
// independent tool reading the exported journal. All sums come from one aggregate query.

#include "common/money.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QDate>
#include <optional>
#include <vector>

namespace plvx::bookkeeping {

struct TrialBalanceRow {
    int IKNr = 0;
    int KontoNr = 0;
    int KLasse = 0;
    QString Bezeichnung;
    Money EBAktiv, EBPassiv;
    Money AbrSoll, AbrHaben;
    Money JahrSoll, JahrHaben;
    Money SaldoSoll, SaldoHaben;
};

struct TrialBalanceTotals {
    Money EBAktiv, EBPassiv, AbrSoll, AbrHaben, JahrSoll, JahrHaben, SaldoSoll, SaldoHaben;
};

// Account class: the thousands digit of numbers 1000 – 9999, else 0.
int accountClass(int knr);

// The reference date as typed: empty gives "Bitte ein Datum eingeben!", a wrong date the date
// check's message, a date after today "Datum darf nicht in der Zukunft liegen!".
std::optional<QDate> trialBalanceDate(const AppContext& app, QString text);

class TrialBalance {
public:
    explicit TrialBalance(AppContext& app) : app_(app) {}

    // Computes the list at `date` (accounts of its year below 9001) and stores it in
    // SUMSALDLISTE, all or nothing. False after "Fehler bei der Erstellung der Summen- und
    // Saldenliste"; the previous list is then left as it was.
    [[nodiscard]] bool create(const QDate& date);

    const std::vector<TrialBalanceRow>& rows() const { return rows_; }
    TrialBalanceTotals totals() const;
    const QDate& date() const { return date_; }

    // "Summen- und Saldenliste per dd.mm.yyyy"
    static QString heading(const QDate& date);
    // The printout "RepSSL" of "RvP_SSL.rav" over the stored rows, in class and number order.
    reports::ReportRequest report() const;

private:
    AppContext& app_;
    QDate date_;
    std::vector<TrialBalanceRow> rows_;
};

}  // namespace plvx::bookkeeping
