#pragma once
// Journal runs ("Journal"): numbered printouts over the bookings of a year, each continuing after
// the previous run's last booking. The printout reads BUCHUNGDRUCK, prepared from one run.

#include "storage/app_context.h"

#include <functional>
#include <optional>
#include <vector>

namespace plvx::bookkeeping {

struct JournalRun {
    int JNr = 0;  // year × 1000 + running number, the first being 0
    int Jahr = 0;
    int BNrAnfang = 0;
    int BNrEnde = 0;
    QString Ausdruck;
};

class Journal {
public:
    explicit Journal(AppContext& app) : app_(app) {}

    // "Journal erstellen": the next run of the year; nothing after "Keine Buchungen vorhanden!"
    // or "Keine neuen Buchungen vorhanden!".
    std::optional<JournalRun> create(int year);
    // The same with its printout made before the run is kept: `print` gets the new run with
    // BUCHUNGDRUCK prepared from it and returns true once its output is complete. Otherwise, or
    // when the commit fails, nothing of the run is kept (a journal is recorded only as printed).
    std::optional<JournalRun> createPrinted(int year, const std::function<bool(const JournalRun&)>& print);
    // The runs of the year ("Vorherige Journale drucken").
    std::vector<JournalRun> runs(int year);
    // Fills BUCHUNGDRUCK with the bookings of run `jnr`, numbered from 0 in booking order.
    [[nodiscard]] bool prepare(int jnr);

private:
    AppContext& app_;
};

}  // namespace plvx::bookkeeping
