#include "storage/sqlite_connection.h"

#include "common/system_error_text.h"
#include "storage/database.h"

#include <QDate>
#include <QFile>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace plvx::storage::backend {

namespace {

// Plain ASCII on both sides (most names and keys): the German rule is the case-folded byte order
// with the bytes themselves breaking ties, so no text needs converting or normalising.
bool isAscii(const unsigned char* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i] >= 0x80) return false;
    return true;
}

int compareAsciiGerman(const unsigned char* a, int la, const unsigned char* b, int lb) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : int(c); };
    const int n = std::min(la, lb);
    for (int i = 0; i < n; ++i) {
        const int ca = lower(a[i]), cb = lower(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (la != lb) return la < lb ? -1 : 1;
    const int raw = std::memcmp(a, b, size_t(n));
    return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

int collateGerman(void*, int la, const void* a, int lb, const void* b) {
    const auto* ua = static_cast<const unsigned char*>(a);
    const auto* ub = static_cast<const unsigned char*>(b);
    if (isAscii(ua, la) && isAscii(ub, lb)) return compareAsciiGerman(ua, la, ub, lb);
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), la);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), lb);
    return germanCompare(sa, sb);
}

// A statement that starts or ends a transaction or savepoint (SQLite counts them as read-only).
bool controlsTransaction(const QString& sql) {
    const QString head = sql.trimmed().section(u' ', 0, 0).toUpper();
    return head == QLatin1String("BEGIN") || head == QLatin1String("COMMIT") || head == QLatin1String("END") ||
           head == QLatin1String("SAVEPOINT") || head == QLatin1String("RELEASE");
}

class SqliteCursor final : public Cursor {
public:
    SqliteCursor(sqlite3_stmt* stmt, bool controls) : stmt_(stmt), controls_(controls) {}
    ~SqliteCursor() override { sqlite3_finalize(stmt_); }
    int bindNull(int p) override { return sqlite3_bind_null(stmt_, p); }
    int bindInt64(int p, qint64 v) override { return sqlite3_bind_int64(stmt_, p, v); }
    int bindDouble(int p, double v) override { return sqlite3_bind_double(stmt_, p, v); }
    int bindText(int p, QStringView t) override {
        // An empty text stays a text: SQLite takes a null pointer for NULL.
        static const char16_t empty[] = u"";
        return sqlite3_bind_text16(stmt_, p, t.utf16() ? static_cast<const void*>(t.utf16()) : empty, int(t.size() * 2),
                                   SQLITE_TRANSIENT);
    }
    int bindUtf8Static(int p, const std::string& utf8) override {
        return sqlite3_bind_text(stmt_, p, utf8.data(), int(utf8.size()), SQLITE_STATIC);
    }
    int bindBlob(int p, const QByteArray& b) override {
        return sqlite3_bind_blob(stmt_, p, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    int step() override { return sqlite3_step(stmt_); }
    QVariant column(int i) const override {
        switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER: return QVariant::fromValue<qlonglong>(sqlite3_column_int64(stmt_, i));
        case SQLITE_FLOAT: return sqlite3_column_double(stmt_, i);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                     sqlite3_column_bytes(stmt_, i));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, i)), sqlite3_column_bytes(stmt_, i));
        default: return QVariant();
        }
    }
    int columnCount() const override { return sqlite3_column_count(stmt_); }
    QString columnName(int i) const override { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }
    bool readOnly() const override { return sqlite3_stmt_readonly(stmt_) && !controls_; }
    void reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_;
    bool controls_;
};

class SqliteConnection final : public Connection {
public:
    SqliteConnection(sqlite3* db, QString file) : db_(db), file_(std::move(file)) {}
    ~SqliteConnection() override {
        if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }
    int prepare(const QString& sql, std::unique_ptr<Cursor>& out) override {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return rc;
        }
        if (!stmt) return SQLITE_MISUSE;  // nothing but blanks or a comment
        out = std::make_unique<SqliteCursor>(stmt, controlsTransaction(sql));
        return SQLITE_OK;
    }
    int execQuietly(const QByteArray& sql) override { return sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr); }
    QString errorText() const override { return QString::fromUtf8(sqlite3_errmsg(db_)); }
    int systemErrno() const override { return sqlite3_system_errno(db_); }
    qint64 lastInsertId() const override { return sqlite3_last_insert_rowid(db_); }
    int changes() const override { return sqlite3_changes(db_); }
    bool inTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }
    QByteArray beginStatement() const override { return QByteArrayLiteral("BEGIN IMMEDIATE"); }
    void* nativeHandle() const override { return db_; }
    Engine engine() const override { return Engine::Sqlite; }
    QString where() const override { return file_; }

private:
    sqlite3* db_;
    QString file_;
};

}  // namespace

std::unique_ptr<Connection> openSqlite(const QString& file, bool create) {
    const bool memory = file == QLatin1String(":memory:");
    sqlite3* handle = nullptr;
    // The program uses a connection from one thread only: no locking inside SQLite.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The cause in German where the disk or the system names one; SQLite's text otherwise.
        QString msg = germanStorageCause(rc);
        if (msg.isEmpty() && handle && sqlite3_system_errno(handle) != 0) msg = germanSystemError(sqlite3_system_errno(handle));
        if (msg.isEmpty()) msg = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : germanStorageCause(SQLITE_NOMEM);
        sqlite3_close(handle);
        throw StorageError(QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden: %2").arg(file, msg), rc);
    }
    // A new database holds members' bank data: readable by its owner only (the journal files
    // SQLite makes beside it take its permissions).
    if (!memory && create) ::chmod(QFile::encodeName(file).constData(), 0600);
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, busyTimeoutMs());
    // Room for the pages one run changes (64 MiB, taken only as used): with SQLite's default of
    // 2 MiB a run over thousands of wide rows, such as the invoices' remaining amounts of a
    // collective payment, spills changed pages into the file mid-transaction and pays a journal
    // sync for each spill.
    sqlite3_exec(handle, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    sqlite3_create_collation(handle, "DE", SQLITE_UTF8, nullptr, collateGerman);
    return std::make_unique<SqliteConnection>(handle, file);
}

}  // namespace plvx::storage::backend
