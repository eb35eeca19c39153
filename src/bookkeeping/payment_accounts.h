#pragma once
// Payment accounts of annual invoices ("Zahlungskonten für die Jahresrechnungen"): the bank and
// cash accounts 1000–1299 that payments of invoices are booked on, and the closing of outdated
// open invoices before the first choice.

#include "bookkeeping/accounts.h"
#include "storage/app_context.h"

#include <QString>
#include <array>
#include <vector>

namespace plvx::bookkeeping {

// "Bank 1", "Bank 2", "Kasse 1 ", "Kasse 2": ZAHLUNGSSTEUERUNG rows 1, 2, 5, 6.
inline constexpr std::array<const char*, 4> kPaymentSteeringKeys{"1", "2", "5", "6"};
// The number a payment steering row holds until an account is chosen.
inline constexpr int kNoPaymentAccount = 20000;

class PaymentAccounts {
public:
    explicit PaymentAccounts(AppContext& app);

    // Loads the fields and shows the opening messages. Afterwards needsOutdatedInvoices() says
    // whether the dialog for outdated open invoices opens first. Without `askForAccounts` the
    // request to set up payment accounts is left out (a caller about to apply the defaults).
    void open(bool askForAccounts = true);
    bool needsOutdatedInvoices() const { return needsOutdated_; }
    int calendarYear() const { return calendarYear_; }

    // The accounts 1000–1299 of the calendar year.
    std::vector<Account> accounts() const;
    // The four fields in the order Bank 1, Bank 2, Kasse 1, Kasse 2.
    std::array<QString, 4>& fields() { return fields_; }
    // What the dialog shows: each field holding a listed account as it is; one never chosen (or
    // emptied) gets a proposal that its check accepts: Bank 1 and 2 the bank accounts 1200–1299,
    // Kasse 1 and 2 the cash accounts 1000–1099, two different ones where the chart has two, else
    // the one twice (as "Voreinstellung" does); empty when the chart has none of the kind.
    std::array<QString, 4> proposedFields() const;

    // Leaving a field: an empty field (information) or a number not among the listed accounts
    // (error) is refused.
    bool checkField(const QString& text);
    // "Voreinstellung": accounts 1000 and 1200 opened where missing; Bank 1 = Bank 2 = 1200,
    // Kasse 1 = Kasse 2 = 1000.
    bool applyDefaults();
    // "OK": all four checked in order, then stored.
    bool save();

private:
    AppContext& app_;
    int calendarYear_ = 0;
    bool needsOutdated_ = false;
    std::array<QString, 4> fields_;
};

// One year of the dialog "Veraltete, offene Jahresrechnungen … abschließen".
struct OutdatedInvoiceYear {
    int year = 0;
    int open = 0;  // invoices with Restbetrag > 0
    QString caption;
    bool enabled() const { return open > 0; }
};

// The calendar year − 1 … − 5.
std::vector<OutdatedInvoiceYear> outdatedInvoiceYears(storage::Database& db, int calendarYear);
// "OK": every open invoice of the checked years gets Restbetrag 0, in one transaction; for the
// year before the calendar year "Bitte EB-Wert für das Konto 1401 prüfen!" follows.
bool closeOutdatedInvoices(AppContext& app, int calendarYear, const std::vector<int>& years);

}  // namespace plvx::bookkeeping
