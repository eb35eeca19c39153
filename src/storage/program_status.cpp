/*
 * Reads the program-status row and the association name, each with a single query.
 */
#include "storage/program_status.h"

namespace plvx::storage {

std::optional<ProgramStatus> readProgramStatus(Database& db) {
    // With more than one status row the lowest Nr wins; no row at all gives nullopt.
    const auto row = db.selectOne(QStringLiteral(
        "SELECT Jahresrechnung, JErstellung, Jahresabschluss, Kalenderjahr FROM PROGRAMMSTATUS ORDER BY Nr LIMIT 1"));
    if (!row) return std::nullopt;
    return ProgramStatus{row->toInt("Jahresrechnung"), row->toInt("JErstellung"), row->toInt("Jahresabschluss"),
                         row->toInt("Kalenderjahr")};
}

QString vereinName(Database& db) {
    // The first VEREIN row by rowid supplies the name.
    return db.scalar(QStringLiteral("SELECT Name FROM VEREIN ORDER BY rowid LIMIT 1")).toString();
}

QString displayModeText() {
    return QStringLiteral("Anzeigemodus: Jahresrechnungen erstellt, aber noch nicht abgeschlossen. ");
}

}  // namespace plvx::storage
