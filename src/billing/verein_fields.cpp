/*
 * Writes the billing fields into the single VEREIN row in one transaction. The update has no
 * condition, so it reaches whatever row there is, and an insert follows only when that update
 * changed nothing.
 */
#include "billing/verein_fields.h"

#include "common/storage_error_report.h"
#include "storage/transaction.h"

namespace plvx::billing {

bool writeVereinFields(AppContext& app, const storage::Values& values) {
    try {
        storage::Transaction step(app.db);
        storage::updateRows(app.db, QStringLiteral("VEREIN"), values, QString(), {});
        // Zero changed rows means there was no VEREIN row yet, so the same values become the new
        // row.
        if (app.db.changes() == 0) storage::insertRow(app.db, QStringLiteral("VEREIN"), values);
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Verein"), e.messages(), e.technical());
        return false;
    }
}

}  // namespace plvx::billing
