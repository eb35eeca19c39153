#pragma once
// A schema that grows. Every table and field of the catalogue records the generation that brought
// it (catalogue.h: `since`); PRAGMA user_version holds the generation a database was last brought
// to. Opening a database of an older generation adds what the catalogue gained since then (tables,
// columns with their defaults, indexes) and runs the numbered data steps of the generations in
// between, all in one transaction: a failure leaves the database exactly as it was. The caller
// backs the database up first (backup.h: backupBeforeUpgrade).
//
// Adding a table or field: give it the next generation (`introducedIn(N, table(…))`,
// `money("Feld") | since(N)`), raise kSchemaVersion to N, and keep a fixture of the generation
// before (tests/storage/fixtures) so that the test opens it complete.

#include "storage/catalogue.h"
#include "storage/database.h"

#include <QString>
#include <functional>
#include <vector>

namespace plvx::storage {

// A change of stored data that a generation brings (a changed stored form, a value to fill in).
struct DataStep {
    int generation = 0;  // runs when a database older than this is brought up
    QString what;        // for the protocol and for error messages
    std::function<void(Database&)> run;
};

// The generation stored in the database; 0 for a file that is none of ours (or empty).
int storedGeneration(Database& db);

// Whether opening must bring the database up: one of ours, of an older generation.
bool needsUpgrade(Database& db);

// Brings a database of an older generation up to this one (kSchemaVersion). Does nothing to a
// current one, a newer one, or a file that is none of ours: the checks say what is wrong there.
// Never creates a table or field that the stored generation should already have: that is damage,
// and the completeness check must see it. Throws StorageError; nothing is changed then.
void migrateSchema(Database& db);

// The same against a given catalogue, target generation and data steps (the tests grow a
// catalogue of their own this way).
void growSchema(Database& db, const std::vector<TableDef>& tables, int target, const std::vector<DataStep>& steps);

}  // namespace plvx::storage
