#pragma once
// The tests' PostgreSQL cluster (scripts/pg-cluster). CTest names its folder in PLVX_PG_CLUSTER
// for the runs against the server; without it the tests run on SQLite files as always.

#include "storage/database.h"
#include "storage/server_address.h"

#include <memory>
#include <optional>

namespace plvx::test {

// Whether this run keeps associations on the test cluster.
bool onServerEngine();
// The cluster's address (schema "public"), when there is a cluster; sets PGPASSFILE for libpq
// and for every plvx-cli the test starts.
std::optional<storage::ServerAddress> testCluster();
// A schema of its own on the test cluster, new for each call, with nothing in it.
storage::ServerAddress freshServerSchema();

}  // namespace plvx::test
