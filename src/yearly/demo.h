#pragma once
// A complete, plausible association made up from a seed: the association record, colonies,
// gardens with their charges, persons with German names and addresses, members with statuses and
// payment methods, partners, children, functions, awards, SEPA mandates with valid IBANs, and the
// billing year ready for its invoices: prices, fees, levies and insurances with their
// assignments, community work and individual amounts.
// Everything goes through the rules of the dialogs, so the data are what a treasurer could have
// typed. The same seed and the same day give the same association.

#include "storage/app_context.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace plvx::yearly {

struct DemoOptions {
    int members = 120;  // members, the partners who joined included
    std::uint64_t seed = 1;
};

struct DemoSummary {
    int persons = 0;
    int members = 0;
    int gardens = 0;
    int colonies = 0;
    int mandates = 0;
    int levies = 0;
    int insurances = 0;
};

// Fills the freshly initialised database of `app` (one transaction: all or nothing). Refused with
// an error when the association holds persons or gardens already, or when a rule refused a
// generated value (then nothing is written and the refusals are in `problems`).
[[nodiscard]] std::optional<DemoSummary> fillDemoAssociation(AppContext& app, const DemoOptions& options,
                                               QStringList* problems = nullptr);

// A German IBAN with valid check digits for a bank code of eight and an account of ten digits.
QString demoIban(const QString& bankCode, const QString& account);

}  // namespace plvx::yearly
