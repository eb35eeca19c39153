#pragma once
// The demo association as a new treasurer should meet it: in the autumn of its second year with
// the program. Last year was lived through with the program's own runs, each on the day it would
// have run: the bookkeeping set up (closing method, payment accounts, a chart with opening
// balances), water and electricity meters with their main meters, a tenant change with its
// interim reading, the readings and the settlements, the invoice run, the direct-debit file
// booked as a collective payment, transfers paid, one debit returned, a year's vouchers posted,
// the statements, and both closings. This year has its opening balances and its readings,
// waiting for the settlement.
//
// Because every figure comes out of the runs themselves, the books hold together by
// construction: the receivables equal what is open, every account agrees with its bookings.
// The same seed and the same day give the same association.

#include "common/association_paths.h"
#include "common/money.h"
#include "yearly/demo.h"

#include <QStringList>
#include <optional>

namespace plvx {
class Clock;
class Interaction;
}  // namespace plvx

namespace plvx::yearly {

struct LivedDemoSummary {
    DemoSummary masterData;
    int lastYear = 0;  // the year lived through; the current one follows it
    int waterMeters = 0;
    int powerMeters = 0;
    int invoices = 0;
    Money invoiced;
    int openInvoices = 0;
    int vouchers = 0;
};

// Makes the association `paths` the demo. It is built in a scratch folder of the start
// directory and put in place whole when every step succeeded, so that the association appears
// complete or not at all. An association that exists already must be empty (no persons, no
// gardens; the caller holds its lock); its folder is kept beside the demo as "<name> - vor Demo".
// A refusal of any step is shown through `ui` with the step's messages (also in `problems`), and
// nothing changes.
[[nodiscard]] std::optional<LivedDemoSummary> createLivedDemo(const AssociationPaths& paths, const Clock& clock,
                                                              Interaction& ui, const DemoOptions& options,
                                                              QStringList* problems = nullptr);

}  // namespace plvx::yearly
