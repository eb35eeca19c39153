/*
 * Wraps one storage write in its own nested transaction and turns a StorageError into a report and
 * a false result.
 */
#include "storage/reported_write.h"

#include "common/storage_error_report.h"
#include "storage/transaction.h"
#include "storage/database.h"

namespace plvx::storage {

bool reportedWrite(AppContext& app, const QString& context, const std::function<void()>& write) {
    try {
        // If write throws, commit is never reached; exceptions other than StorageError pass
        // through unreported.
        Transaction step(app.db);
        write();
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, context, e.messages(), e.technical());
        return false;
    }
}

}  // namespace plvx::storage
