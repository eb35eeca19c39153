/*
 * Reads the test cluster's connection details from the `env` file in the folder that
 * PLVX_PG_CLUSTER names, and builds server addresses from them. `testCluster` parses that file
 * once per process and caches the result, and its first call also points PGPASSFILE at the
 * folder's `pgpass`. `freshServerSchema` copies that address and adds a schema name that is new
 * for each call within the process.
 */
#include "support/server_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "storage/association_database.h"

namespace plvx::test {

bool onServerEngine() { return !qEnvironmentVariableIsEmpty("PLVX_PG_CLUSTER"); }

std::optional<storage::ServerAddress> testCluster() {
    // The lambda runs only on the first call. A missing `env` file is reported as one test
    // failure, and every later call gets the cached `nullopt` without a further failure.
    static const std::optional<storage::ServerAddress> cluster = []() -> std::optional<storage::ServerAddress> {
        const QString dir = qEnvironmentVariable("PLVX_PG_CLUSTER");
        if (dir.isEmpty()) return std::nullopt;
        QFile env(QDir(dir).filePath(QStringLiteral("env")));
        if (!env.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "the test cluster is not running: " << dir.toStdString();
            return std::nullopt;
        }
        const QString text = QString::fromUtf8(env.readAll());
        storage::ServerAddress a;
        const auto field = [&](const char* key) {
            // Matches `key=` at a word boundary and captures up to the next space or double quote.
            // For `host=/tmp/c port=5433` the call `field("port")` gives "5433`. An absent key
            // gives an empty text, which `toInt` turns into port 0.
            const QRegularExpression re(QStringLiteral("\\b%1=([^ \"]+)").arg(QLatin1String(key)));
            return re.match(text).captured(1);
        };
        a.host = field("host");
        a.port = field("port").toInt();
        a.user = field("user");
        a.database = field("dbname");
        a.sslmode = QStringLiteral("disable");
        // Set in the process environment, so libpq in this process and any child process started
        // later both find the password file.
        qputenv("PGPASSFILE", QDir(dir).filePath(QStringLiteral("pgpass")).toUtf8());
        return a;
    }();
    return cluster;
}

storage::ServerAddress freshServerSchema() {
    static int counter = 0;
    // Without a cluster this is a default address, but it still gets a unique schema.
    storage::ServerAddress a = testCluster().value_or(storage::ServerAddress{});
    // With pid 4711 the third call gives "t4711_3"; the counter keeps the names distinct within
    // one run, and the pid keeps them apart between runs.
    a.schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    return a;
}

}  // namespace plvx::test
