#pragma once
// An in-memory database with the whole schema and nothing in it.

#include "storage/database.h"
#include "storage/schema.h"

#include <memory>

inline std::unique_ptr<plvx::storage::Database> freshSchema() {
    auto db = plvx::storage::Database::open(QStringLiteral(":memory:"), plvx::storage::Database::Mode::CreateNew);
    plvx::storage::createSchema(*db);
    return db;
}
