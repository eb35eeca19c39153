#pragma once
// What the database needs of the engine that keeps an association: the embedded SQLite file or a
// PostgreSQL server. Only the storage layer sees this; everybody else speaks to Database and
// Statement (database.h) with the one SQL the program is written in.
//
// Result codes are SQLite's (SQLITE_OK, SQLITE_ROW, SQLITE_DONE, SQLITE_BUSY, SQLITE_FULL, …) on
// both engines: they are the vocabulary the storage's error report, the lost-transaction rule and
// the busy check already speak, so a server's failures are translated into them where they arise.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <memory>
#include <string>

namespace plvx::storage::backend {

class Cursor {
public:
    virtual ~Cursor() = default;
    virtual int bindNull(int position) = 0;
    virtual int bindInt64(int position, qint64 value) = 0;
    virtual int bindDouble(int position, double value) = 0;
    virtual int bindText(int position, QStringView text) = 0;
    // UTF-8 the caller keeps alive until the next reset (mass inserts).
    virtual int bindUtf8Static(int position, const std::string& utf8) = 0;
    virtual int bindBlob(int position, const QByteArray& bytes) = 0;
    // SQLITE_ROW while a row is there, SQLITE_DONE at the end, an error code otherwise.
    virtual int step() = 0;
    virtual QVariant column(int i) const = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int i) const = 0;
    // Whether the statement only reads (a transaction's start and end count as reading).
    virtual bool readOnly() const = 0;
    virtual void reset() = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    // SQLITE_OK and the prepared statement, or an error code (errorText() says why).
    virtual int prepare(const QString& sql, std::unique_ptr<Cursor>& out) = 0;
    // Runs program text (transaction control) without throwing.
    virtual int execQuietly(const QByteArray& sql) = 0;
    // The engine's own text of the last failure.
    virtual QString errorText() const = 0;
    // The system's errno behind the last failure, 0 when none.
    virtual int systemErrno() const { return 0; }
    // Whether writes inside a transaction may be sent without waiting for their answers
    // (database.h, sendWritesBehind); engines that answer at once ignore it.
    virtual void setWritesBehind(bool) {}
    // The answers of writes sent behind: SQLITE_OK or the first failure (errorText() names it).
    virtual int settleWrites() { return 0; }
    virtual qint64 lastInsertId() const = 0;
    virtual int changes() const = 0;
    virtual bool inTransaction() const = 0;
    // How a writing transaction starts: SQLite takes the write lock at once.
    virtual QByteArray beginStatement() const = 0;

    // The engine's own handle (sqlite3*, PGconn*), for tests that provoke an engine's failures.
    virtual void* nativeHandle() const = 0;
    enum class Engine { Sqlite, Postgres };
    virtual Engine engine() const = 0;
    // A short German name of where the data lives, for messages ("Datei …", "Server …").
    virtual QString where() const = 0;
};

}  // namespace plvx::storage::backend
