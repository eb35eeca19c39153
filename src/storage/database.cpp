#include "storage/database.h"

#include "common/system_error_text.h"
#include "storage/connection.h"
#include "storage/sqlite_connection.h"

#include <algorithm>
#include <cstring>

#include <QDate>
#include <QFileInfo>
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

}  // namespace

int busyTimeoutMs() {
    static const int ms = [] {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue("PLVX_BUSY_TIMEOUT_MS", &ok);
        return ok && v >= 0 && v <= 60000 ? v : 5000;
    }();
    return ms;
}

bool StorageError::connectionLost() const { return code_ == kServerConnectionLost; }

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
    const int rc = db.conn_->prepare(sql, cursor_);
    if (rc == SQLITE_MISUSE && !cursor_) throw StorageError(QStringLiteral("Leere SQL-Anweisung: ") + sql);
    db.check(rc, sql);
}

Statement::~Statement() = default;

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), cursor_(std::move(other.cursor_)), sql_(std::move(other.sql_)), names_(std::move(other.names_)) {}

Statement& Statement::bind(int position, const QVariant& value) {
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = cursor_->bindNull(position);
    } else if (value.metaType() == QMetaType::fromType<Money>()) {
        rc = cursor_->bindInt64(position, value.value<Money>().units());
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            rc = cursor_->bindInt64(position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
            rc = cursor_->bindInt64(position, value.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            rc = cursor_->bindDouble(position, value.toDouble());
            break;
        case QMetaType::QByteArray:
            rc = cursor_->bindBlob(position, value.toByteArray());
            break;
        case QMetaType::QDate:
            rc = cursor_->bindText(position, value.toDate().toString(Qt::ISODate));
            break;
        default:
            rc = cursor_->bindText(position, value.toString());
        }
    }
    db_->check(rc, sql_);
    return *this;
}

Statement& Statement::bindNull(int position) {
    db_->check(cursor_->bindNull(position), sql_);
    return *this;
}

Statement& Statement::bindInt64(int position, qint64 value) {
    db_->check(cursor_->bindInt64(position, value), sql_);
    return *this;
}

Statement& Statement::bindDouble(int position, double value) {
    db_->check(cursor_->bindDouble(position, value), sql_);
    return *this;
}

Statement& Statement::bindText(int position, QStringView text) {
    db_->check(cursor_->bindText(position, text), sql_);
    return *this;
}

Statement& Statement::bindUtf8Static(int position, const std::string& utf8) {
    db_->check(cursor_->bindUtf8Static(position, utf8), sql_);
    return *this;
}

Statement& Statement::bindAll(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) bind(i + 1, values.at(i));
    return *this;
}

bool Statement::next() {
    // After a lost transaction nothing may write on its own: it would be committed by itself,
    // apart from the work the scope lost. Reading is harmless.
    if (db_->lost_ && !cursor_->readOnly()) db_->refuseWhenLost();
    const int rc = cursor_->step();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_->check(rc, sql_);
    return false;
}

void Statement::run() {
    while (next()) {
    }
}

QVariant Statement::column(int i) const { return cursor_->column(i); }

Row Statement::row() const {
    auto* self = const_cast<Statement*>(this);
    const int n = cursor_->columnCount();
    if (!names_) self->names_ = std::make_shared<const QStringList>(columnNames());
    std::vector<QVariant> values;
    values.reserve(size_t(n));
    for (int i = 0; i < n; ++i) values.push_back(cursor_->column(i));
    return Row(names_, std::move(values));
}

QStringList Statement::columnNames() const {
    QStringList names;
    const int n = cursor_->columnCount();
    for (int i = 0; i < n; ++i) names << cursor_->columnName(i);
    return names;
}

void Statement::reset() {
    cursor_->reset();
    names_.reset();  // the columns of "SELECT *" change with the schema
}

// --- Database -----------------------------------------------------------------------------

Database::Database(std::unique_ptr<backend::Connection> connection, QString file)
    : conn_(std::move(connection)), file_(std::move(file)) {}

std::unique_ptr<Database> Database::open(const QString& file, Mode mode) {
    const bool memory = file == QLatin1String(":memory:");
    if (!memory) {
        const bool exists = QFileInfo::exists(file);
        if (mode == Mode::OpenExisting && !exists)
            throw StorageError(QStringLiteral("Die Datenbank %1 ist nicht vorhanden.").arg(file), SQLITE_CANTOPEN);
        if (mode == Mode::CreateNew && exists)
            throw StorageError(QStringLiteral("Die Datenbank %1 ist bereits vorhanden.").arg(file), SQLITE_CANTOPEN);
    }
    std::unique_ptr<Database> db(new Database(backend::openSqlite(file, mode == Mode::CreateNew), file));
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

std::unique_ptr<Database> Database::adopt(std::unique_ptr<backend::Connection> connection, QString name) {
    return std::unique_ptr<Database>(new Database(std::move(connection), std::move(name)));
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
    conn_.reset();  // an open transaction is rolled back with the connection
}

sqlite3* Database::sqliteHandle() const {
    return onServer() ? nullptr : static_cast<sqlite3*>(conn_->nativeHandle());
}

int Database::execQuietly(const QByteArray& sql) { return conn_->execQuietly(sql); }

void Database::check(int rc, const QString& context) const {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    const int primary = rc & 0xff;
    const QString technical =
        conn_->errorText() + QStringLiteral(" (") + context.simplified().left(200) + u')';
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
    if (scopes_ > 0 && !conn_->inTransaction()) {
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
    if (onServer())
        return scalar(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                                     "AND upper(table_name) = upper(?)"),
                      {table}).toInt() > 0;
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND upper(name) = upper(?)"),
                  {table}).toInt() > 0;
}

qint64 Database::lastInsertId() const {
    check(conn_->settleWrites(), QStringLiteral("lastInsertId"));
    return conn_->lastInsertId();
}

int Database::changes() const {
    check(conn_->settleWrites(), QStringLiteral("changes"));
    return conn_->changes();
}

void Database::sendWritesBehind(bool on) {
    writesBehind_ = std::max(0, writesBehind_ + (on ? 1 : -1));
    conn_->setWritesBehind(writesBehind_ > 0);
}

void Database::settleWrites() { check(conn_->settleWrites(), QStringLiteral("settleWrites")); }

bool Database::inTransaction() const { return conn_->inTransaction(); }

void Database::Tarns_Start() {
    refuseWhenLost();
    if (!inTransaction()) exec(QString::fromLatin1(conn_->beginStatement()));
}

void Database::Trans_Com() {
    refuseWhenLost();
    if (inTransaction()) exec(QStringLiteral("COMMIT"));
}

void Database::rollback() {
    if (inTransaction()) exec(QStringLiteral("ROLLBACK"));
}

// --- What the schema checks read ----------------------------------------------------------
// Each engine keeps its own catalogue of tables; the questions are the same.

bool Database::onServer() const { return conn_->engine() == backend::Connection::Engine::Postgres; }

namespace {
QStringList firstColumn(Database& db, const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    for (const Row& r : db.select(sql, params)) out << r.value(0).toString();
    return out;
}
}  // namespace

namespace {
// The association's schema on the server.
constexpr const char* kCurrentSchemaOid = "SELECT oid FROM pg_namespace WHERE nspname = current_schema()";
}  // namespace

QStringList Database::tableNames() {
    if (onServer())
        // From the catalogue itself: the information schema leaves out what the user may not
        // touch, which would read as missing rather than forbidden.
        return firstColumn(*this, QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relnamespace = (%1) "
                                                 "AND c.relkind IN ('r', 'p') AND c.relname NOT LIKE 'plvx_%'")
                                      .arg(QLatin1String(kCurrentSchemaOid)));
    return firstColumn(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
}

QStringList Database::indexNames() {
    if (onServer())
        return firstColumn(*this, QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"));
    return firstColumn(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
}

QStringList Database::viewsAndTriggers() {
    if (onServer())
        return firstColumn(*this, QStringLiteral("SELECT 'view ' || table_name FROM information_schema.views "
                                                 "WHERE table_schema = current_schema() "
                                                 "UNION ALL SELECT DISTINCT 'trigger ' || trigger_name FROM "
                                                 "information_schema.triggers WHERE trigger_schema = current_schema() "
                                                 "AND trigger_name NOT LIKE 'plvx_%' ORDER BY 1"));
    return firstColumn(*this, QStringLiteral("SELECT type || ' ' || name FROM sqlite_master "
                                             "WHERE type IN ('trigger', 'view') ORDER BY type, name"));
}

QStringList Database::columnNames(const QString& table) {
    if (onServer())
        return firstColumn(*this,
                           QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                          "WHERE c.relnamespace = (%1) AND upper(c.relname) = upper(?) AND a.attnum > 0 "
                                          "AND NOT a.attisdropped AND a.attname <> 'plvx_rowid' ORDER BY a.attnum")
                               .arg(QLatin1String(kCurrentSchemaOid)),
                           {table});
    return firstColumn(*this, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
}

QStringList Database::tablesWithoutRights() {
    if (!onServer()) return {};
    return firstColumn(*this, QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relnamespace = (%1) AND c.relkind "
                                             "IN ('r', 'p') AND c.relname NOT LIKE 'plvx_%' AND NOT ("
                                             "has_table_privilege(c.oid, 'SELECT') AND has_table_privilege(c.oid, 'INSERT') "
                                             "AND has_table_privilege(c.oid, 'UPDATE') AND has_table_privilege(c.oid, "
                                             "'DELETE')) ORDER BY c.relname")
                                  .arg(QLatin1String(kCurrentSchemaOid)));
}

QString Database::integrityProblem() {
    // The server checks its pages itself, as it reads them.
    if (onServer()) return {};
    const QString quick = scalar(QStringLiteral("PRAGMA quick_check")).toString();
    return quick == QLatin1String("ok") ? QString() : quick;
}

int Database::schemaGeneration() {
    if (onServer()) {
        // Kept as the comment of the association's schema, which changes with the transaction.
        const QString note = scalar(QStringLiteral("SELECT obj_description(oid, 'pg_namespace') FROM pg_namespace "
                                                   "WHERE nspname = current_schema()")).toString();
        return note.startsWith(QLatin1String("plvx ")) ? note.mid(5).toInt() : 0;
    }
    return scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

void Database::setSchemaGeneration(int generation) {
    if (onServer()) {
        const QString schema = scalar(QStringLiteral("SELECT current_schema()")).toString();
        exec(QStringLiteral("COMMENT ON SCHEMA \"%1\" IS 'plvx %2'").arg(schema).arg(generation));
        return;
    }
    exec(QStringLiteral("PRAGMA user_version = %1").arg(generation));
}

void Database::relaxDurability() {
    exec(onServer() ? QStringLiteral("SET synchronous_commit = off") : QStringLiteral("PRAGMA synchronous = OFF"));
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
