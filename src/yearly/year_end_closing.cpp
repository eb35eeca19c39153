/*
 * Moves PROGRAMMSTATUS.Jahresabschluss, the open bookkeeping year, either up to the calendar year
 * or back by one. Each public routine reads the status row, checks its preconditions and may ask
 * the user. Both routines then end in the one shared writer. That writer commits in a transaction
 * of its own and reports a storage failure to the user and the log instead of throwing.
 */
#include "yearly/year_end_closing.h"

#include "bookkeeping/closing_control.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "storage/program_status.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::yearly {

// A yearly process drives the areas below it.
using namespace plvx::bookkeeping;

namespace {

bool setBookkeepingYear(AppContext& app, int year) {
    try {
        storage::Transaction tx(app.db);
        storage::updateRows(app.db, QStringLiteral("PROGRAMMSTATUS"), {{"Jahresabschluss", year}}, QString(), {});
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Programmstatus"), e.messages(), e.technical());
        return false;
    }
}

}  // namespace

bool closeBookkeepingYear(AppContext& app) {
    const auto status = storage::readProgramStatus(app.db);
    if (!status) return false;
    // Closing needs the open year to lie below the calendar year: Jahresabschluss 2025 with
    // Kalenderjahr 2026 passes, while 2026 with 2026 is refused.
    if (status->Jahresabschluss >= status->Kalenderjahr) {
        app.ui.information(QStringLiteral("Der Jahresabschluss ist erst nach Ablauf des Kalenderjahres möglich!"));
        return false;
    }
    if (!isClosingConfirmed(app.db, status->Jahresabschluss)) {
        app.ui.information(closingNotConfirmedText());
        return false;
    }
    // The open year jumps straight to the calendar year, not to Jahresabschluss + 1, so a year
    // that lags by several moves in one step.
    return setBookkeepingYear(app, status->Kalenderjahr);
}

bool reopenPreviousYear(AppContext& app) {
    const auto status = storage::readProgramStatus(app.db);
    if (!status) return false;
    // Reopening needs the open year to have reached the calendar year; 2026 with 2026 goes back to
    // 2025.
    if (status->Jahresabschluss < status->Kalenderjahr) {
        app.ui.information(QStringLiteral("Der Jahresabschluss ist bereits zurückgenommen!"));
        return false;
    }
    if (!app.ui.confirmOkCancel(QStringLiteral("Achtung: Wollen Sie den Jahresabschluss wirklich zurücksetzen?")))
        return false;
    return setBookkeepingYear(app, status->Kalenderjahr - 1);
}

}  // namespace plvx::yearly
