/*
 * Gives a test an empty database with the whole schema. On the server engine it connects to a
 * freshly made server schema and creates the tables there; otherwise it opens a new in-memory
 * database. The caller owns the returned handle.
 */
#pragma once
// An in-memory database with the whole schema and nothing in it.

#include "storage/database.h"
#include "storage/association_database.h"
#include "storage/schema.h"
#include "support/server_engine.h"

#include <memory>

inline std::unique_ptr<plvx::storage::Database> freshSchema() {
    if (plvx::test::onServerEngine()) {
        const plvx::storage::ServerAddress address = plvx::test::freshServerSchema();
        auto db = plvx::storage::connectServer(address);
        plvx::storage::createServerSchema(*db, address.schema);
        return db;
    }
    auto db = plvx::storage::Database::open(QStringLiteral(":memory:"), plvx::storage::Database::Mode::CreateNew);
    plvx::storage::createSchema(*db);
    return db;
}
