/*
 * Each check reads the database and speaks to the user only when something is missing, or, for the
 * preview, when invoices are pending.
 */
#include "app/command_checks.h"

#include "bookkeeping/closing_control.h"
#include "common/interaction.h"
#include "storage/database.h"
#include "storage/program_status.h"

namespace plvx::app {

namespace {

// A row counts as present when the query's first value is valid, so callers select a constant that
// is never null.
bool hasRows(storage::Database& db, const QString& sql) { return db.scalar(sql).isValid(); }

// The form of the open bookkeeping year.
bool formConfirmed(storage::Database& db) {
    const auto status = storage::readProgramStatus(db);
    // Without a program status the form counts as not confirmed.
    return status && bookkeeping::isClosingConfirmed(db, status->Jahresabschluss);
}

}  // namespace

bool gardensExist(storage::Database& db, Interaction& ui) {
    if (hasRows(db, QStringLiteral("SELECT 1 FROM GARTEN LIMIT 1"))) return true;
    ui.information(QStringLiteral("Bitte erst die Gärten und Kolonien eingeben"));
    return false;
}

bool previewDataExist(storage::Database& db, Interaction& ui) {
    if (!hasRows(db, QStringLiteral("SELECT 1 FROM PERSON LIMIT 1")) ||
        !hasRows(db, QStringLiteral("SELECT 1 FROM GARTEN LIMIT 1"))) {
        ui.information(QStringLiteral("Es liegen noch keine Daten vor!"));
        return false;
    }
    const auto status = storage::readProgramStatus(db);
    // The hint does not block: the preview still opens.
    if (status && status->invoicesCreated())
        ui.information(QStringLiteral("Jahresrechnungen erstellt, aber noch nicht abgeschlossen."));
    return true;
}

bool closingFormConfirmed(storage::Database& db, Interaction& ui, const std::function<void()>& openClosingControl) {
    if (formConfirmed(db)) return true;
    ui.information(bookkeeping::closingNotConfirmedText());
    if (openClosingControl) openClosingControl();
    // Tested again after the dialog, because the user may close it without confirming; with an
    // empty callback this only repeats the first test.
    return formConfirmed(db);
}

}  // namespace plvx::app
