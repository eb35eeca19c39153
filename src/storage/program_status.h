#pragma once
// The program-status record (one row): the billing year, the last billing year with created
// invoices, the open bookkeeping year and the calendar year of the last start.

#include "storage/database.h"

#include <optional>

namespace plvx::storage {

struct ProgramStatus {
    int Jahresrechnung = 0;   // billing year
    int JErstellung = 0;      // last billing year whose invoices were created
    int Jahresabschluss = 0;  // open bookkeeping year
    int Kalenderjahr = 0;     // calendar year of the last start

    // Invoices of the billing year exist and the year is not closed: the billing dialogs show only.
    bool invoicesCreated() const { return Jahresrechnung == JErstellung; }
};

// The status row, or nothing when the database has not been initialised yet.
std::optional<ProgramStatus> readProgramStatus(Database& db);

// The association's name (VEREIN.Name), as every printout heads its pages with it.
QString vereinName(Database& db);

// "Anzeigemodus: Jahresrechnungen erstellt, aber noch nicht abgeschlossen. "
QString displayModeText();

}  // namespace plvx::storage
