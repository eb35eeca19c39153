#pragma once
// Closing and reopening the bookkeeping year: PROGRAMMSTATUS.Jahresabschluss moves between the
// calendar year and the year before it. Nothing else is computed or locked; voucher entry
// refuses years below Jahresabschluss.

#include "storage/app_context.h"

namespace plvx::yearly {

// "Jahr abschließen": refused with "Der Jahresabschluss ist erst nach Ablauf des Kalenderjahres
// möglich!" while the open year is the calendar year, and before the year's closing method is
// confirmed. True when the year moved.
[[nodiscard]] bool closeBookkeepingYear(AppContext& app);

// "Vorjahr öffnen": refused with "Der Jahresabschluss ist bereits zurückgenommen!" when the
// previous year is open; else the question "Achtung: Wollen Sie den Jahresabschluss wirklich
// zurücksetzen?". True when the year moved back.
[[nodiscard]] bool reopenPreviousYear(AppContext& app);

}  // namespace plvx::yearly
