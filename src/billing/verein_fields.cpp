#include "billing/verein_fields.h"

#include "common/storage_error_report.h"
#include "masterdata/write_step.h"

namespace plvx::billing {

bool writeVereinFields(AppContext& app, const storage::Values& values) {
    try {
        masterdata::WriteStep step(app.db);
        if (storage::updateRows(app.db, QStringLiteral("VEREIN"), values, QString(), {}) == 0)
            storage::insertRow(app.db, QStringLiteral("VEREIN"), values);
        step.done();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Verein"), e.messages());
        return false;
    }
}

}  // namespace plvx::billing
