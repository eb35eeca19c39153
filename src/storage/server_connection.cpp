#include "storage/server_connection.h"

#include "common/system_error_text.h"
#include "storage/catalogue.h"
#include "storage/database.h"
#include "storage/server_address.h"
#include "storage/server_dialect.h"

#include <QHash>
#include <QRegularExpression>
#include <deque>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace plvx::storage::backend {

namespace {

// The server folds names to lower case; the program reads them as the catalogue spells them.
const QHash<QString, QString>& catalogueSpelling() {
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        for (const TableDef& t : catalogue()) {
            h.insert(t.name.toLower(), t.name);
            for (const FieldDef& f : t.fields) h.insert(f.name.toLower(), f.name);
        }
        return h;
    }();
    return names;
}

// The server's failure in the program's result codes, and in German where a user can act on it.
struct Failure {
    int code = SQLITE_ERROR;
    QString text;
};

Failure failureOf(PGconn* conn, const PGresult* res) {
    Failure f;
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QString server = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed();
    const QString s = state ? QString::fromLatin1(state) : QString();
    // 57P01–57P03: the server ends the session (shut down, crashed, restarting).
    if (PQstatus(conn) != CONNECTION_OK || s.startsWith(QLatin1String("08")) || s == QLatin1String("57P01") ||
        s == QLatin1String("57P02") || s == QLatin1String("57P03")) {
        f.code = kServerConnectionLost;
        f.text = QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen (%1).").arg(server);
    } else if (s == QLatin1String("53100")) {
        f.code = SQLITE_FULL;
    } else if (s == QLatin1String("53200")) {
        f.code = SQLITE_NOMEM;
    } else if (s == QLatin1String("55P03") || s == QLatin1String("40001") || s == QLatin1String("40P01")) {
        f.code = SQLITE_BUSY;
    } else if (s == QLatin1String("57014")) {
        f.code = SQLITE_INTERRUPT;
    } else if (s.startsWith(QLatin1String("23"))) {
        f.code = SQLITE_CONSTRAINT;
    } else if (s == QLatin1String("42501")) {
        f.code = SQLITE_PERM;
        f.text = QStringLiteral("Der Benutzer hat auf dem Datenbankserver keine Berechtigung dafür (%1).").arg(server);
    }
    if (f.text.isEmpty()) f.text = server;
    return f;
}

class ServerConnection;

class ServerCursor final : public Cursor {
public:
    ServerCursor(ServerConnection& conn, const QString& original, dialect::ServerStatement st);
    ~ServerCursor() override;
    int bindNull(int p) override { return put(p, std::nullopt); }
    int bindInt64(int p, qint64 v) override { return put(p, QByteArray::number(v)); }
    int bindDouble(int p, double v) override { return put(p, QByteArray::number(v, 'g', 17)); }
    int bindText(int p, QStringView t) override { return put(p, t.toUtf8()); }
    int bindUtf8Static(int p, const std::string& utf8) override {
        return put(p, QByteArray(utf8.data(), qsizetype(utf8.size())));
    }
    int bindBlob(int p, const QByteArray& b) override { return put(p, "\\x" + b.toHex()); }
    int step() override;
    QVariant column(int i) const override;
    int columnCount() const override {
        describeAhead();
        return int(visible_.size());
    }
    QString columnName(int i) const override {
        describeAhead();
        return names_.at(i);
    }
    bool readOnly() const override { return readOnly_; }
    void reset() override;

    // What the statement is, by its first word.
    enum class Kind { Read, Write, Commit, Rollback, Other };

private:
    int put(int position, std::optional<QByteArray> value) {
        if (position < 1 || position > int(params_.size())) return SQLITE_RANGE;
        params_[size_t(position - 1)] = std::move(value);
        return SQLITE_OK;
    }
    int execute();
    void describe();
    void describeFrom(const PGresult* shape);
    // The result's columns before the statement has run: the server describes it unexecuted.
    void describeAhead() const;

    ServerConnection& conn_;
    dialect::ServerStatement st_;
    QHash<QString, QString> spelling_;  // the statement's own names, as written
    std::vector<std::optional<QByteArray>> params_;
    QString name_;           // the server-side prepared statement, once it is used a second time
    int executions_ = 0;
    bool sentBehind_ = false;  // sent without waiting for the answer (ServerConnection::sendBehind)
    PGresult* result_ = nullptr;
    int row_ = -1;
    bool readOnly_ = true;
    Kind kind_ = Kind::Other;
    mutable std::vector<int> visible_;  // result columns shown (the hidden rowid left out)
    mutable QStringList names_;
    mutable bool described_ = false;
};

class ServerConnection final : public Connection {
public:
    ServerConnection(PGconn* conn, QString where) : conn_(conn), where_(std::move(where)) {}
    ~ServerConnection() override { PQfinish(conn_); }

    int prepare(const QString& sql, std::unique_ptr<Cursor>& out) override {
        dialect::ServerStatement st = dialect::toServer(sql);
        if (st.sql.trimmed().isEmpty()) return SQLITE_MISUSE;
        if (st.insert && !st.sql.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive))
            st.sql += QStringLiteral(" RETURNING ") + QString::fromLatin1(dialect::kRowidColumn);
        out = std::make_unique<ServerCursor>(*this, sql, std::move(st));
        return SQLITE_OK;
    }
    int execQuietly(const QByteArray& sql) override {
        const QByteArray server = dialect::toServer(QString::fromUtf8(sql)).sql.toUtf8();
        const QByteArray head = server.trimmed().left(8).toUpper();
        if (const int rc = beforeWaiting(head.startsWith("ROLLBACK") ? ServerCursor::Kind::Rollback
                                         : head.startsWith("COMMIT") || head.startsWith("END") ? ServerCursor::Kind::Commit
                                                                                                : ServerCursor::Kind::Other);
            rc != SQLITE_OK)
            return rc;
        PGresult* r = PQexec(conn_, server.constData());
        const int rc = judge(r);
        PQclear(r);
        return rc;
    }
    QString errorText() const override { return lastError_; }
    qint64 lastInsertId() const override {
        const_cast<ServerConnection*>(this)->settleAndKeep();
        return lastInsertId_;
    }
    int changes() const override {
        const_cast<ServerConnection*>(this)->settleAndKeep();
        return changes_;
    }

    // --- Writes sent behind ------------------------------------------------------------------
    // Inside a run's transaction an INSERT, UPDATE or DELETE goes out in libpq's pipeline mode
    // without waiting for its answer; whatever next needs the server's word (a read, a savepoint,
    // the commit, lastInsertId or changes) first takes the answers of all of them. The server runs
    // them in order, so a read sees every write before it. A failure among them is that next
    // statement's failure, with the failed write named; the transaction is then in error on the
    // server, and a COMMIT is refused instead of being turned into a silent rollback.
    void setWritesBehind(bool on) override { behind_ = on; }
    int settleWrites() override { return beforeWaiting(ServerCursor::Kind::Other); }
    bool sendsBehind() const {
        return behind_ && (piped_ || PQtransactionStatus(conn_) == PQTRANS_INTRANS);
    }
    int sendBehind(const QString& name, const std::vector<const char*>& values, const std::vector<int>& lengths,
                   const QString& sql, bool insert) {
        if (!piped_) {
            if (PQenterPipelineMode(conn_) != 1) return lostConnection();
            piped_ = true;
        }
        if (PQsendQueryPrepared(conn_, name.toUtf8().constData(), int(values.size()), values.data(), lengths.data(),
                                nullptr, 0) != 1)
            return lostInPipeline();
        pending_.push_back({sql, insert, false});
        // The server works on what was sent while we send more: every kSegment writes ask for a
        // synchronisation, and we only wait for the oldest once more than two are out. The
        // answers so never fill the socket buffers (the server would block on a reader who is
        // still writing), and the server is never idle while the run goes on.
        if (++unsynced_ >= kSegment && !sync()) return lostInPipeline();
        while (syncsOut_ > 2)
            if (!takeSegment()) return lostInPipeline();
        return SQLITE_OK;
    }
    // What must happen before a statement that waits for its answer: the answers of the writes
    // sent behind. A rollback drops them whatever they were; a commit of a transaction the server
    // holds in error is refused with its cause.
    int beforeWaiting(ServerCursor::Kind kind) {
        int rc = settle();
        if (kind == ServerCursor::Kind::Rollback) {
            unreported_ = SQLITE_OK;
            return SQLITE_OK;
        }
        if (rc == SQLITE_OK && unreported_ != SQLITE_OK) {
            rc = unreported_;
            lastError_ = unreportedText_;
        }
        unreported_ = SQLITE_OK;
        if (rc != SQLITE_OK) return rc;
        if (kind == ServerCursor::Kind::Commit && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
            lastError_ = QStringLiteral("Die Datenbank nimmt nach einem Fehler in dieser Transaktion nichts mehr an: %1")
                             .arg(abortCause_);
            return SQLITE_ABORT;
        }
        return SQLITE_OK;
    }
    // Takes the answers where nobody can be told of a failure now (a question for a number, a
    // statement dropped): the next statement that waits reports it.
    void settleAndKeep() {
        const int rc = settle();
        if (rc != SQLITE_OK && unreported_ == SQLITE_OK) {
            unreported_ = rc;
            unreportedText_ = lastError_;
        }
    }
    bool inTransaction() const override {
        const PGTransactionStatusType s = PQtransactionStatus(conn_);
        return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
    }
    QByteArray beginStatement() const override { return QByteArrayLiteral("BEGIN"); }
    void* nativeHandle() const override { return conn_; }
    Engine engine() const override { return Engine::Postgres; }
    QString where() const override { return where_; }

    // SQLITE_OK or the failure's code, with its text kept for errorText().
    int judge(PGresult* r) {
        const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        const bool inError = PQtransactionStatus(conn_) == PQTRANS_INERROR;
        if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY) {
            if (!inError) abortCause_.clear();  // rolled back to a savepoint, or a new transaction
            return SQLITE_OK;
        }
        // After a failed statement the server takes no other command of the transaction until it
        // is rolled back (SQLite goes on). What is refused then is told by the failure that began it.
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        if (state && qstrcmp(state, "25P02") == 0 && !abortCause_.isEmpty()) {
            lastError_ = QStringLiteral("Die Datenbank nimmt nach einem Fehler in dieser Transaktion nichts mehr an: %1")
                             .arg(abortCause_);
            return SQLITE_ABORT;
        }
        const Failure f = failureOf(conn_, r);
        lastError_ = f.text;
        if (inError && abortCause_.isEmpty()) abortCause_ = f.text;
        return f.code;
    }
    PGconn* handle() const { return conn_; }
    QString nextName() { return QStringLiteral("plvx_%1").arg(++statements_); }
    void setOutcome(qint64 id, int changes, bool insert) {
        changes_ = changes;
        if (insert && id > 0) lastInsertId_ = id;
    }
    // Prepared statements of cursors gone are dropped when the session can take commands.
    void retire(const QString& name) {
        retired_ << name;
        settleAndKeep();
        if (PQtransactionStatus(conn_) == PQTRANS_INERROR) return;
        for (const QString& n : std::as_const(retired_)) {
            const QByteArray sql = QStringLiteral("DEALLOCATE %1").arg(n).toUtf8();
            PQclear(PQexec(conn_, sql.constData()));
        }
        retired_.clear();
    }

private:
    static constexpr int kSegment = 128;
    struct Pending {
        QString sql;
        bool insert = false;
        bool sync = false;  // a synchronisation, not a statement
    };

    int lostConnection() {
        lastError_ = QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen (%1).")
                         .arg(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
        return kServerConnectionLost;
    }
    int lostInPipeline() {
        const int rc = lostConnection();
        const QString text = lastError_;
        (void)settle();
        lastError_ = text;
        return rc;
    }

    bool sync() {
        if (PQpipelineSync(conn_) != 1) return false;
        pending_.push_back({{}, false, true});
        unsynced_ = 0;
        ++syncsOut_;
        return true;
    }

    // Takes the answers up to the oldest synchronisation out; false when the connection broke.
    // Every statement answers once (then nothing), the synchronisation once; after a failure the
    // server skips the rest of the segment, answering "aborted".
    bool takeSegment() {
        int nothing = 0;
        while (!pending_.empty()) {
            PGresult* r = PQgetResult(conn_);
            if (!r) {
                if (++nothing > 2 || PQstatus(conn_) != CONNECTION_OK) return false;
                continue;
            }
            nothing = 0;
            const ExecStatusType s = PQresultStatus(r);
            if (s == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                while (!pending_.empty()) {
                    const bool wasSync = pending_.front().sync;
                    pending_.pop_front();
                    if (wasSync) break;
                }
                --syncsOut_;
                return true;
            }
            if (pending_.front().sync) {  // an answer nobody asked for: the protocol is lost
                PQclear(r);
                return false;
            }
            const Pending p = std::move(pending_.front());
            pending_.pop_front();
            if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) {
                const char* tuples = PQcmdTuples(r);
                qint64 id = 0;
                if (p.insert && PQntuples(r) > 0) id = QByteArray(PQgetvalue(r, PQntuples(r) - 1, 0)).toLongLong();
                setOutcome(id, tuples && *tuples ? atoi(tuples) : 0, p.insert);
            } else if (s != PGRES_PIPELINE_ABORTED && behindRc_ == SQLITE_OK) {
                const Failure f = failureOf(conn_, r);
                behindRc_ = f.code;
                behindText_ = f.text + QStringLiteral(" (") + p.sql.simplified().left(200) + u')';
            }
            PQclear(r);
        }
        return true;
    }

    // Ends the pipeline: every answer taken, the first failure among them the result.
    int settle() {
        if (!piped_) return SQLITE_OK;
        bool ok = unsynced_ == 0 && syncsOut_ > 0 ? true : sync();
        while (ok && syncsOut_ > 0) ok = takeSegment();
        if (!ok && behindRc_ == SQLITE_OK) {
            behindRc_ = lostConnection();
            behindText_ = lastError_;
        }
        PQexitPipelineMode(conn_);
        piped_ = false;
        pending_.clear();
        unsynced_ = 0;
        syncsOut_ = 0;
        const int rc = behindRc_;
        if (rc != SQLITE_OK) {
            lastError_ = behindText_;
            if (abortCause_.isEmpty()) abortCause_ = behindText_;
        }
        behindRc_ = SQLITE_OK;
        behindText_.clear();
        return rc;
    }

    PGconn* conn_;
    QString where_;
    bool behind_ = false;
    bool piped_ = false;
    std::deque<Pending> pending_;
    int unsynced_ = 0;   // writes sent since the last synchronisation
    int syncsOut_ = 0;   // synchronisations sent, not yet answered
    int behindRc_ = SQLITE_OK;  // the first failure among the answers taken so far
    QString behindText_;
    int unreported_ = SQLITE_OK;  // a failure taken where it could not be told
    QString unreportedText_;
    QString lastError_;
    QString abortCause_;  // the failure that stopped the open transaction, until it is rolled back
    qint64 lastInsertId_ = 0;
    int changes_ = 0;
    quint64 statements_ = 0;
    QStringList retired_;
};

ServerCursor::ServerCursor(ServerConnection& conn, const QString& original, dialect::ServerStatement st)
    : conn_(conn), st_(std::move(st)), params_(size_t(st_.parameters)) {
    static const QRegularExpression word(QStringLiteral("[\\p{L}_][\\p{L}\\p{N}_]*"));
    for (auto it = word.globalMatch(original); it.hasNext();) {
        const QString w = it.next().captured();
        spelling_.insert(w.toLower(), w);
    }
    const QString head = st_.sql.trimmed().section(u' ', 0, 0).toUpper();
    readOnly_ = head == QLatin1String("SELECT") || head == QLatin1String("WITH") || head == QLatin1String("VALUES");
    if (readOnly_) kind_ = Kind::Read;
    else if (head == QLatin1String("INSERT") || head == QLatin1String("UPDATE") || head == QLatin1String("DELETE")) kind_ = Kind::Write;
    else if (head == QLatin1String("COMMIT") || head == QLatin1String("END")) kind_ = Kind::Commit;
    else if (head == QLatin1String("ROLLBACK")) kind_ = Kind::Rollback;
}

ServerCursor::~ServerCursor() {
    PQclear(result_);
    if (!name_.isEmpty()) conn_.retire(name_);
}

int ServerCursor::execute() {
    std::vector<const char*> values(params_.size());
    std::vector<int> lengths(params_.size());
    for (size_t i = 0; i < params_.size(); ++i) {
        values[i] = params_[i] ? params_[i]->constData() : nullptr;
        lengths[i] = params_[i] ? int(params_[i]->size()) : 0;
    }
    PGconn* pg = conn_.handle();
    ++executions_;
    // A write the program runs again and again (prepared already) goes behind inside a run.
    if (kind_ == Kind::Write && !name_.isEmpty() && conn_.sendsBehind()) {
        const int rc = conn_.sendBehind(name_, values, lengths, st_.sql, st_.insert);
        if (rc == SQLITE_OK) sentBehind_ = true;
        return rc;
    }
    if (const int rc = conn_.beforeWaiting(kind_); rc != SQLITE_OK) return rc;
    // A statement run once goes unnamed; one the program runs again is prepared on the server.
    if (executions_ == 2 && name_.isEmpty()) {
        const QString name = conn_.nextName();
        PGresult* p = PQprepare(pg, name.toUtf8().constData(), st_.sql.toUtf8().constData(), int(params_.size()), nullptr);
        const int rc = conn_.judge(p);
        PQclear(p);
        if (rc != SQLITE_OK) return rc;
        name_ = name;
    }
    if (name_.isEmpty())
        result_ = PQexecParams(pg, st_.sql.toUtf8().constData(), int(params_.size()), nullptr, values.data(), lengths.data(),
                               nullptr, 0);
    else
        result_ = PQexecPrepared(pg, name_.toUtf8().constData(), int(params_.size()), values.data(), lengths.data(), nullptr, 0);
    const int rc = conn_.judge(result_);
    if (rc != SQLITE_OK) {
        PQclear(result_);
        result_ = nullptr;
        return rc;
    }
    const char* tuples = PQcmdTuples(result_);
    qint64 id = 0;
    if (st_.insert && PQntuples(result_) > 0) id = QByteArray(PQgetvalue(result_, PQntuples(result_) - 1, 0)).toLongLong();
    conn_.setOutcome(id, tuples && *tuples ? atoi(tuples) : 0, st_.insert);
    describe();
    return SQLITE_OK;
}

void ServerCursor::describe() {
    if (described_ || !result_) return;
    describeFrom(result_);
}

void ServerCursor::describeAhead() const {
    if (described_) return;
    auto* self = const_cast<ServerCursor*>(this);
    if (result_) {
        self->describeFrom(result_);
        return;
    }
    PGconn* pg = conn_.handle();
    conn_.settleAndKeep();
    PGresult* prepared = PQprepare(pg, "", st_.sql.toUtf8().constData(), int(params_.size()), nullptr);
    const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    PQclear(prepared);
    if (!ok) return;
    PGresult* shape = PQdescribePrepared(pg, "");
    if (PQresultStatus(shape) == PGRES_COMMAND_OK) self->describeFrom(shape);
    PQclear(shape);
}

void ServerCursor::describeFrom(const PGresult* shape) {
    described_ = true;
    visible_.clear();
    names_.clear();
    const int n = PQnfields(shape);
    for (int i = 0; i < n; ++i) {
        QString name = QString::fromUtf8(PQfname(shape, i));
        if (name == QLatin1String(dialect::kRowidColumn)) {
            if (!st_.showsRowid) continue;
            name = QStringLiteral("rowid");
        } else if (auto it = spelling_.constFind(name); it != spelling_.constEnd()) {
            name = *it;
        } else if (auto c = catalogueSpelling().constFind(name); c != catalogueSpelling().constEnd()) {
            name = *c;
        }
        visible_.push_back(i);
        names_ << name;
    }
}

int ServerCursor::step() {
    if (sentBehind_) return SQLITE_DONE;
    if (!result_) {
        const int rc = execute();
        if (rc != SQLITE_OK) return rc;
        if (sentBehind_) return SQLITE_DONE;
        row_ = 0;
    } else {
        ++row_;
    }
    // An INSERT's returned number is the storage's business, not a row for the caller.
    if (st_.insert) return SQLITE_DONE;
    return row_ < PQntuples(result_) ? SQLITE_ROW : SQLITE_DONE;
}

QVariant ServerCursor::column(int i) const {
    if (!result_ || row_ < 0 || row_ >= PQntuples(result_) || i < 0 || i >= int(visible_.size())) return {};
    const int c = visible_[size_t(i)];
    if (PQgetisnull(result_, row_, c)) return {};
    const char* v = PQgetvalue(result_, row_, c);
    const int len = PQgetlength(result_, row_, c);
    switch (PQftype(result_, c)) {
    case 20: case 21: case 23: case 26: return QVariant::fromValue<qlonglong>(QByteArray(v, len).toLongLong());
    case 700: case 701: return QByteArray(v, len).toDouble();
    case 1700: {
        const QByteArray b(v, len);
        if (b.contains('.') || b.contains('e') || b.contains('E')) return b.toDouble();
        return QVariant::fromValue<qlonglong>(b.toLongLong());
    }
    case 16: return QVariant::fromValue<qlonglong>(v[0] == 't' ? 1 : 0);
    case 17: return QByteArray::fromHex(QByteArray(v, len).mid(2));
    default: return QString::fromUtf8(v, len);
    }
}

void ServerCursor::reset() {
    PQclear(result_);
    result_ = nullptr;
    sentBehind_ = false;
    row_ = -1;
    described_ = false;
    for (auto& p : params_) p.reset();
}

}  // namespace

std::unique_ptr<Connection> connectPostgres(const ServerAddress& a, const QString& password) {
    std::vector<QByteArray> keys, values;
    auto add = [&](const char* k, const QString& v) {
        if (v.isEmpty()) return;
        keys.emplace_back(k);
        values.push_back(v.toUtf8());
    };
    add("service", a.service);
    add("host", a.host);
    if (a.service.isEmpty()) add("port", QString::number(a.port));
    add("dbname", a.database);
    add("user", a.user);
    add("password", password);
    add("sslmode", a.sslmode);
    add("application_name", QStringLiteral("plvx"));
    add("connect_timeout", QStringLiteral("10"));
    add("client_encoding", QStringLiteral("UTF8"));
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        const QString server = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
        PQfinish(conn);
        QString why;
        if (server.contains(QLatin1String("password authentication failed")) || server.contains(QLatin1String("no password supplied")) ||
            server.contains(QLatin1String("authentication failed")))
            why = QStringLiteral("Die Anmeldung wurde abgelehnt: Benutzer oder Kennwort stimmen nicht. Das Kennwort steht in der "
                                 "Kennwortdatei von PostgreSQL (~/.pgpass).");
        else if (server.contains(QLatin1String("does not exist")))
            why = QStringLiteral("Die Datenbank oder der Benutzer ist auf dem Server nicht vorhanden.");
        else if (server.contains(QLatin1String("permission denied")))
            why = QStringLiteral("Der Benutzer darf diese Datenbank nicht öffnen.");
        else
            why = QStringLiteral("Der Datenbankserver ist nicht erreichbar.");
        throw StorageError(QStringList{QStringLiteral("%1 (%2)").arg(why, a.describe()), server}, SQLITE_CANTOPEN);
    }
    // The server's notices ("already exists, skipping") are for its log, not the user's terminal.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    auto connection = std::make_unique<ServerConnection>(conn, a.describe());
    // The association's schema; a lock held by somebody else is waited for as long as on a file.
    const QByteArray schema = '"' + a.schema.toUtf8().replace('"', "\"\"") + '"';
    const QByteArray path = QByteArray("SET search_path TO ") + schema;
    const QByteArray wait = QByteArray("SET lock_timeout = ") + QByteArray::number(busyTimeoutMs());
    PQclear(PQexec(conn, path.constData()));
    PQclear(PQexec(conn, wait.constData()));
    return connection;
}

}  // namespace plvx::storage::backend
