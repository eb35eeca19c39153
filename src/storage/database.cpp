#include "storage/database.h"

#include "common/system_error_text.h"

#include <algorithm>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sqlite3.h>

namespace plvx::storage {

StorageError::StorageError(const QString& message, int code)
    : std::runtime_error(message.toStdString()), messages_{message}, code_(code) {}

StorageError::StorageError(const QStringList& messages, int code)
    : std::runtime_error(messages.join(u'\n').toStdString()), messages_(messages), code_(code) {}

namespace {

// The German cause of a failure that may take the whole transaction with it; empty for others.
QString causeText(int rc) {
    const QString cause = germanStorageCause(rc);
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return cause + QStringLiteral(" Der Lauf wurde nicht gespeichert; bitte Platz schaffen und den Lauf wiederholen.");
    case SQLITE_INTERRUPT: return QStringLiteral("Der Lauf wurde unterbrochen und nicht gespeichert.");
    default: return cause.isEmpty() ? cause : cause + QStringLiteral(" Der Lauf wurde nicht gespeichert.");
    }
}

// A statement that starts or ends a transaction or savepoint (SQLite counts them as read-only).
bool controlsTransaction(const QString& sql) {
    const QString head = sql.trimmed().section(u' ', 0, 0).toUpper();
    return head == QLatin1String("BEGIN") || head == QLatin1String("COMMIT") || head == QLatin1String("END") ||
           head == QLatin1String("SAVEPOINT") || head == QLatin1String("RELEASE");
}

}  // namespace

int busyTimeoutMs() {
    static const int ms = [] {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue("PLVX_BUSY_TIMEOUT_MS", &ok);
        return ok && v >= 0 && v <= 60000 ? v : 5000;
    }();
    return ms;
}

bool StorageError::busy() const {
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// --- Row ----------------------------------------------------------------------------------

int Row::indexOf(const QString& column) const {
    if (!names_) return -1;
    // Callers nearly always spell a column as the table does: the exact comparison first, since
    // mass runs read every field of every row by name.
    for (int i = 0; i < names_->size(); ++i)
        if (names_->at(i) == column) return i;
    for (int i = 0; i < names_->size(); ++i)
        if (names_->at(i).compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const QVariant& Row::value(const QString& column) const {
    const int i = indexOf(column);
    if (i < 0) throw std::logic_error("no column " + column.toStdString() + " in this row");
    return values_.at(size_t(i));
}

// --- Statement ----------------------------------------------------------------------------

Statement::Statement(Database& db, const QString& sql) : db_(&db), sql_(sql) {
    const QByteArray utf8 = sql.toUtf8();
    db.check(sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &stmt_, nullptr), sql);
    if (!stmt_) throw StorageError(QStringLiteral("Leere SQL-Anweisung: ") + sql);
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), sql_(std::move(other.sql_)), names_(std::move(other.names_)) {
    other.stmt_ = nullptr;
}

Statement& Statement::bind(int position, const QVariant& value) {
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, position);
    } else if (value.metaType() == QMetaType::fromType<Money>()) {
        rc = sqlite3_bind_int64(stmt_, position, value.value<Money>().units());
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt_, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
            rc = sqlite3_bind_int64(stmt_, position, value.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob(stmt_, position, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate:
            rc = sqlite3_bind_text(stmt_, position, value.toDate().toString(Qt::ISODate).toUtf8().constData(), -1,
                                   SQLITE_TRANSIENT);
            break;
        default: {
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt_, position, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        }
    }
    db_->check(rc, sql_);
    return *this;
}

Statement& Statement::bindNull(int position) {
    db_->check(sqlite3_bind_null(stmt_, position), sql_);
    return *this;
}

Statement& Statement::bindInt64(int position, qint64 value) {
    db_->check(sqlite3_bind_int64(stmt_, position, value), sql_);
    return *this;
}

Statement& Statement::bindDouble(int position, double value) {
    db_->check(sqlite3_bind_double(stmt_, position, value), sql_);
    return *this;
}

Statement& Statement::bindText(int position, QStringView text) {
    db_->check(sqlite3_bind_text16(stmt_, position, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT), sql_);
    return *this;
}

Statement& Statement::bindUtf8Static(int position, const std::string& utf8) {
    db_->check(sqlite3_bind_text(stmt_, position, utf8.data(), int(utf8.size()), SQLITE_STATIC), sql_);
    return *this;
}

Statement& Statement::bindAll(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) bind(i + 1, values.at(i));
    return *this;
}

bool Statement::next() {
    // After a lost transaction nothing may write on its own: it would be committed by itself,
    // apart from the work the scope lost. Reading is harmless.
    if (db_->lost_ && (!sqlite3_stmt_readonly(stmt_) || controlsTransaction(sql_))) db_->refuseWhenLost();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_->check(rc, sql_);
    return false;
}

void Statement::run() {
    while (next()) {
    }
}

QVariant Statement::column(int i) const {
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

Row Statement::row() const {
    auto* self = const_cast<Statement*>(this);
    const int n = sqlite3_column_count(stmt_);
    if (!names_) {
        QStringList names;
        for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(stmt_, i));
        self->names_ = std::make_shared<const QStringList>(names);
    }
    std::vector<QVariant> values;
    values.reserve(size_t(n));
    for (int i = 0; i < n; ++i) values.push_back(column(i));
    return Row(names_, std::move(values));
}

QStringList Statement::columnNames() const {
    QStringList names;
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) names << QString::fromUtf8(sqlite3_column_name(stmt_, i));
    return names;
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    names_.reset();  // the columns of "SELECT *" change with the schema
}

// --- Database -----------------------------------------------------------------------------

// Plain ASCII on both sides (most names and keys): the German rule is the case-folded byte order
// with the bytes themselves breaking ties, so no text needs converting or normalising.
static bool isAscii(const unsigned char* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i] >= 0x80) return false;
    return true;
}

static int compareAsciiGerman(const unsigned char* a, int la, const unsigned char* b, int lb) {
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

static int collateGerman(void*, int la, const void* a, int lb, const void* b) {
    const auto* ua = static_cast<const unsigned char*>(a);
    const auto* ub = static_cast<const unsigned char*>(b);
    if (isAscii(ua, la) && isAscii(ub, lb)) return compareAsciiGerman(ua, la, ub, lb);
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), la);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), lb);
    return germanCompare(sa, sb);
}

std::unique_ptr<Database> Database::open(const QString& file, Mode mode) {
    const bool memory = file == QLatin1String(":memory:");
    if (!memory) {
        const bool exists = QFileInfo::exists(file);
        if (mode == Mode::OpenExisting && !exists)
            throw StorageError(QStringLiteral("Die Datenbank %1 ist nicht vorhanden.").arg(file), SQLITE_CANTOPEN);
        if (mode == Mode::CreateNew && exists)
            throw StorageError(QStringLiteral("Die Datenbank %1 ist bereits vorhanden.").arg(file), SQLITE_CANTOPEN);
    }
    sqlite3* handle = nullptr;
    // The program uses a connection from one thread only: no locking inside SQLite.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mode == Mode::CreateNew ? SQLITE_OPEN_CREATE : 0);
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
    if (!memory && mode == Mode::CreateNew) ::chmod(QFile::encodeName(file).constData(), 0600);
    std::unique_ptr<Database> db(new Database(handle, file));
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, busyTimeoutMs());
    // Room for the pages one run changes (64 MiB, taken only as used): with SQLite's default of
    // 2 MiB a run over thousands of wide rows, such as the invoices' remaining amounts of a
    // collective payment, spills changed pages into the file mid-transaction and pays a journal
    // sync for each spill.
    sqlite3_exec(handle, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    sqlite3_create_collation(handle, "DE", SQLITE_UTF8, nullptr, collateGerman);
    // A damaged file shows here, before anybody works on it.
    try {
        db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const StorageError& e) {
        // Locked by another program is not damaged: the caller must not repair anything.
        if (e.busy()) throw;
        throw StorageError(QStringLiteral("Die Datenbank %1 ist beschädigt: %2").arg(file, QString::fromStdString(e.what())),
                           e.code());
    }
    return db;
}

Statement& Database::cached(const QString& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        // Program texts are few; a flood of generated ones must not grow the cache without end.
        // Every user of a cached statement finishes with it before the next call, so clearing is safe.
        if (cache_.size() >= 512) cache_.clear();
        it = cache_.emplace(sql, std::make_unique<Statement>(*this, sql)).first;
    }
    it->second->reset();
    return *it->second;
}

Database::~Database() {
    cache_.clear();
    if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

void Database::check(int rc, const QString& context) const {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    const int primary = rc & 0xff;
    const QString technical =
        QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral(" (") + context.simplified().left(200) + u')';
    QStringList messages;
    QString withheld;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        messages << QString::fromUtf8(kDatabaseBusy);
    } else if (const QString cause = causeText(rc); !cause.isEmpty()) {
        // The disk or the machine failed: the user gets the German cause, SQLite's English text
        // and the statement are for the protocol log only.
        messages << cause;
        withheld = technical;
    } else {
        messages << technical;
    }
    StorageError error(messages, rc);
    error.technical_ = withheld;
    // SQLite may roll the whole transaction back after a failed statement (a full disk, an I/O
    // error, no memory, an interrupt, a failed COMMIT). The scopes still open have failed then.
    if (scopes_ > 0 && sqlite3_get_autocommit(db_)) {
        markLost(error);
        throw *lost_;
    }
    throw error;
}

void Database::markLost(const StorageError& cause) const {
    if (lost_) return;  // the first cause is the one to tell
    QStringList messages = cause.messages();
    if (causeText(cause.code()).isEmpty())
        messages.prepend(QStringLiteral("Die Datenbank hat die Transaktion abgebrochen. Der Lauf wurde nicht gespeichert."));
    lost_.emplace(messages, cause.code());
    lost_->technical_ = cause.technical_;
    lost_->lost_ = true;
}

void Database::refuseWhenLost() const {
    if (lost_) throw *lost_;
}

void Database::scopeEnded() {
    // The outermost scope has ended: what was lost is over, the next transaction may begin.
    if (--scopes_ <= 0) {
        scopes_ = 0;
        lost_.reset();
    }
}

void Database::exec(const QString& sql, const QVariantList& params) {
    Statement st(*this, sql);
    st.bindAll(params);
    st.run();
}

// Queries run from the statement cache: preparing costs more than most of these queries.
// Each one is reset after use, so no statement stays open between calls.
QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    Statement& st = cached(sql);
    st.bindAll(params);
    QVariant v = st.next() ? st.column(0) : QVariant();
    st.reset();
    return v;
}

std::vector<Row> Database::select(const QString& sql, const QVariantList& params) {
    Statement& st = cached(sql);
    st.bindAll(params);
    std::vector<Row> rows;
    while (st.next()) rows.push_back(st.row());
    st.reset();
    return rows;
}

std::optional<Row> Database::selectOne(const QString& sql, const QVariantList& params) {
    Statement& st = cached(sql);
    st.bindAll(params);
    std::optional<Row> row;
    if (st.next()) row = st.row();
    st.reset();
    return row;
}

bool Database::tableExists(const QString& table) {
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND upper(name) = upper(?)"),
                  {table}).toInt() > 0;
}

qint64 Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

void Database::Tarns_Start() {
    refuseWhenLost();
    if (!inTransaction()) exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::Trans_Com() {
    refuseWhenLost();
    if (inTransaction()) exec(QStringLiteral("COMMIT"));
}

void Database::rollback() {
    if (inTransaction()) exec(QStringLiteral("ROLLBACK"));
}

// --- German order -------------------------------------------------------------------------

QString germanSortKey(const QString& text) {
    QString folded = text.toLower();
    folded.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    folded = folded.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(folded.size());
    for (const QChar c : folded)
        if (c.category() != QChar::Mark_NonSpacing) out.append(c);
    return out;
}

int germanCompare(const QString& a, const QString& b) {
    const int c = germanSortKey(a).compare(germanSortKey(b));
    if (c != 0) return c < 0 ? -1 : 1;
    // Equal under the German rule: keep a stable, deterministic order.
    const int raw = a.compare(b);
    return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

}  // namespace plvx::storage
