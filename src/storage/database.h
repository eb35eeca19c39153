#pragma once
// The association database: one SQLite file or one database on a PostgreSQL server (the engine
// is the storage's business, connection.h), one transaction at a time, parameterised statements
// only. Rows are written through the catalogue (row_writer.h), which cuts texts to
// their width and stores money in ten-thousandths.

#include "common/money.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <stdexcept>
#include <vector>

struct sqlite3;

namespace plvx::storage {

namespace backend {
class Connection;
class Cursor;
}  // namespace backend

// A failure reported by the storage. messages() holds one line per problem, the way the
// storage-error report shows them one box each.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString& message, int code = 0);
    StorageError(const QStringList& messages, int code);
    const QStringList& messages() const { return messages_; }
    int code() const { return code_; }
    // Another program holds the database: nothing is wrong with it, try again later.
    bool busy() const;
    // The connection to the database server broke off.
    bool connectionLost() const;
    // SQLite ended the transaction of open scopes by itself (full disk, I/O error, …): nothing of
    // the whole scope can be kept; messages() names the cause first.
    bool transactionLost() const { return lost_; }
    // What messages() leaves out for the user: SQLite's own (English) text and the statement of a
    // failure of the disk or the machine, for the protocol log. Empty for all other errors.
    const QString& technical() const { return technical_; }

private:
    friend class Database;
    QStringList messages_;
    QString technical_;
    int code_ = 0;
    bool lost_ = false;
};

// Shown whenever another program holds the database longer than we wait for it.
inline constexpr const char* kDatabaseBusy =
    "Die Datenbank wird gerade von einem anderen Programm benutzt. Bitte später noch einmal versuchen.";
// How long every connection, and the lock of an association, waits for another program before it
// gives up: 5 s. The environment variable PLVX_BUSY_TIMEOUT_MS sets another wait (0 to 60000 ms):
// the tests that hold a lock on purpose shorten it.
int busyTimeoutMs();

class Database;

// One row read by a query. Columns are found by name, case-insensitively.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> names, std::vector<QVariant> values)
        : names_(std::move(names)), values_(std::move(values)) {}

    int columnCount() const { return int(values_.size()); }
    QString columnName(int i) const { return names_->at(i); }
    bool has(const QString& column) const { return indexOf(column) >= 0; }
    const QVariant& value(int i) const { return values_.at(size_t(i)); }
    const QVariant& value(const QString& column) const;
    bool isNull(const QString& column) const { return value(column).isNull(); }

    QString text(const QString& column) const { return value(column).toString(); }
    qint64 integer(const QString& column) const { return value(column).toLongLong(); }
    int toInt(const QString& column) const { return value(column).toInt(); }
    double real(const QString& column) const { return value(column).toDouble(); }
    bool boolean(const QString& column) const { return value(column).toLongLong() != 0; }
    // Money columns hold ten-thousandths; NULL reads as zero.
    Money money(const QString& column) const { return Money::fromUnits(value(column).toLongLong()); }

private:
    int indexOf(const QString& column) const;
    std::shared_ptr<const QStringList> names_;
    std::vector<QVariant> values_;
};

// A prepared statement. Parameters are bound by position (1-based in SQL as "?").
class Statement {
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(int position, const QVariant& value);
    Statement& bindAll(const QVariantList& values);
    // Typed binds for mass writes, without a QVariant in between.
    Statement& bindNull(int position);
    Statement& bindInt64(int position, qint64 value);
    Statement& bindDouble(int position, double value);
    Statement& bindText(int position, QStringView text);
    // Binds UTF-8 bytes that the caller keeps alive until the next reset.
    Statement& bindUtf8Static(int position, const std::string& utf8);
    // Steps once; true while a row is there.
    bool next();
    // Runs a statement that returns no rows.
    void run();
    Row row() const;
    QVariant column(int i) const;
    // The names of the result columns, known before the first step (a query without rows, too).
    QStringList columnNames() const;
    void reset();

private:
    Database* db_;
    std::unique_ptr<backend::Cursor> cursor_;
    QString sql_;
    std::shared_ptr<const QStringList> names_;
};

class Database {
public:
    enum class Mode { OpenExisting, CreateNew };
    // Opens a database file. OpenExisting fails when the file is missing; CreateNew fails
    // when it exists. ":memory:" gives an in-memory database (tests).
    static std::unique_ptr<Database> open(const QString& file, Mode mode = Mode::OpenExisting);
    // A database on an engine the storage opened itself (a server's, see server_database.h).
    static std::unique_ptr<Database> adopt(std::unique_ptr<backend::Connection> connection, QString name);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& fileName() const { return file_; }

    Statement prepare(const QString& sql) { return Statement(*this, sql); }
    // A prepared statement kept for the life of the connection, reset and unbound: for
    // statements a run executes thousands of times.
    Statement& cached(const QString& sql);
    void exec(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    std::vector<Row> select(const QString& sql, const QVariantList& params = {});
    std::optional<Row> selectOne(const QString& sql, const QVariantList& params = {});
    bool tableExists(const QString& table);
    // The rowid of the last row inserted and how many rows the last write changed: asked right
    // after the write. Where writes are sent behind (below), asking waits for their answers.
    qint64 lastInsertId() const;
    int changes() const;

    // Writes sent behind: on a server, a write inside a transaction is sent without waiting for its
    // answer, and the answers of all writes sent so far are taken together at the next read,
    // savepoint, commit or settleWrites(): one wait for many writes instead of one per write. A
    // failed write fails there (its statement named), and the transaction cannot commit it. Runs
    // turn it on for their lifetime (run_scope.h); a file answers at once, so there it changes
    // nothing. Nested settings count: on until every one has turned it off again.
    void sendWritesBehind(bool on);
    // Takes the answers of the writes sent behind; throws the first failure among them.
    void settleWrites();

    // Session-level transaction routines: they act on whatever transaction is open, whoever
    // opened it. Only the start-up and the main window's close call them; a routine that writes
    // holds a storage::Transaction (transaction.h) instead.
    // Start one unless one is active; commit if one is active; roll back if one is active.
    void Tarns_Start();
    void Trans_Com();
    void rollback();
    bool inTransaction() const;

    // SQLite's handle of a database kept in its file (nullptr on a server): for tests that make
    // SQLite fail on purpose.
    sqlite3* sqliteHandle() const;
    // Runs program text (transaction control) without throwing; the result code for the caller to judge.
    int execQuietly(const QByteArray& sql);

    // What the schema checks read of the database, the same on every engine. Names as stored.
    QStringList tableNames();
    QStringList indexNames();
    // Views and triggers nobody of ours made: "view NAME" or "trigger NAME".
    QStringList viewsAndTriggers();
    QStringList columnNames(const QString& table);
    // Tables the user may not read and write all of (on a server; a file has no such rights).
    QStringList tablesWithoutRights();
    // Empty when the engine finds the stored data sound, else its finding.
    QString integrityProblem();
    // The schema generation the database says it has (0: none, not one of ours).
    int schemaGeneration();
    void setSchemaGeneration(int generation);
    // Commits stop waiting for the disk: for a database that is nobody's data until it is complete.
    void relaxDurability();
    // Whether the association lives on a server rather than in its file.
    bool onServer() const;

    // Throws StorageError with the engine's message when rc is an error code; a full disk, an I/O
    // error, lack of memory and an interrupt are named in German first.
    void check(int rc, const QString& context) const;
    // Whether SQLite ended the transaction under open Transaction scopes (transaction.h). Until
    // the outermost scope has ended, every scope, commit and write refuses with the cause.
    bool transactionLost() const { return lost_.has_value(); }
    // Throws the cause when the transaction was lost.
    void refuseWhenLost() const;

private:
    friend class Statement;
    friend class Transaction;
    Database(std::unique_ptr<backend::Connection> connection, QString file);
    void scopeOpened() { ++scopes_; }
    void scopeEnded();
    void markLost(const StorageError& cause) const;
    std::unique_ptr<backend::Connection> conn_;
    QString file_;
    std::unordered_map<QString, std::unique_ptr<Statement>> cache_;
    int scopes_ = 0;  // open Transaction objects, savepoints included
    int writesBehind_ = 0;  // sendWritesBehind(true) not yet turned off
    mutable std::optional<StorageError> lost_;
};

// Key used to sort texts a person reads the way a German user expects: case-insensitive,
// umlauts with their base letter, "ß" as "ss". SQL uses it as COLLATE DE.
QString germanSortKey(const QString& text);
int germanCompare(const QString& a, const QString& b);

}  // namespace plvx::storage
