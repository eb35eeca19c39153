/*
 * A WriteStep opens SQLite savepoint plvx_step when built; done() releases it once, and
 * destruction before done() rolls back to it. EditTransaction hands begin, confirm and cancel to
 * the database.
 */
#include "masterdata/write_step.h"

#include <sqlite3.h>

namespace plvx::masterdata {

WriteStep::WriteStep(storage::Database& db) : db_(db) {
    db_.exec(QStringLiteral("SAVEPOINT plvx_step"));
}

void WriteStep::done() {
    if (finished_) return;
    db_.exec(QStringLiteral("RELEASE plvx_step"));
    finished_ = true;
}

WriteStep::~WriteStep() {
    if (finished_) return;
    // Never throws from here: a failed rollback leaves the outer transaction to its owner.
    sqlite3_exec(db_.handle(), "ROLLBACK TO plvx_step", nullptr, nullptr, nullptr);
    // ROLLBACK TO keeps the savepoint on the stack, so this RELEASE is still needed to remove it.
    sqlite3_exec(db_.handle(), "RELEASE plvx_step", nullptr, nullptr, nullptr);
}

EditTransaction::~EditTransaction() {
    if (db_.inTransaction()) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void EditTransaction::begin() { db_.Tarns_Start(); }
void EditTransaction::confirm() { db_.Trans_Com(); }
void EditTransaction::cancel() { db_.rollback(); }

}  // namespace plvx::masterdata
