#include "storage/number_allocation.h"

#include "storage/schema.h"

#include <algorithm>
#include <array>

namespace plvx::storage {

namespace {
struct Counter {
    const char* name;
    const char* table;
    const char* field;
};
constexpr std::array<Counter, 13> kCounters{{
    {"Konto", "KONTO", "IKNr"},
    {"Rechnungsposten", "RECHNUNGSPOSTEN", "IPNr"},
    {"Umlage", "UMLAGE", "UNr"},
    {"Versicherung", "VERSICHERUNG", "VNr"},
    {"Auszeichnung", "AUSZEICHNUNG", "Nr"},
    {"Buchung", "BUCHUNG", "BNr"},
    {"Kind", "KIND", "KindNr"},
    {"Kontenblatt", "KONTENBLATT", "KBINr"},
    {"Kontenrahmen", "KONTENRAHMEN", "Kgr"},
    {"Sammelzahlung", "SAMMELZAHLUNG", "SZNr"},
    {"Sonderfunktion", "SONDERFUNKTION", "Nr"},
    {"Staffelbeitrag", "STAFFELBEITRAG", "ENr"},
    {"Hauptzaehler", "HAUPTZAEHLER", "IHZNr"},
}};
}  // namespace

namespace {

NumberBlocks* innermostBlocks = nullptr;

qint64 drawOne(Database& db, const QString& table, const QString& field) {
    return db.scalar(QStringLiteral("SELECT plvx_draw(?, ?)"), {table, field}).toLongLong();
}

QString sequenceOf(const QString& table, const QString& field) {
    return QStringLiteral("plvx_num_") + table.toLower() + u'_' + field.toLower();
}

// The sequence's own lock, the one plvx_draw takes while it moves the sequence. Only taken
// outside a transaction: there a failing statement cannot keep the unlock from running.
class SequenceLock {
public:
    SequenceLock(Database& db, const QString& sequence) : db_(db), sequence_(sequence) {
        db_.scalar(QStringLiteral("SELECT pg_advisory_lock(1347179609, hashtext(current_schema() || '.' || ?))"), {sequence_});
    }
    ~SequenceLock() {
        try {
            db_.scalar(QStringLiteral("SELECT pg_advisory_unlock(1347179609, hashtext(current_schema() || '.' || ?))"),
                       {sequence_});
        } catch (const StorageError&) {
            // A broken connection lets go of it by itself.
        }
    }
    SequenceLock(const SequenceLock&) = delete;
    SequenceLock& operator=(const SequenceLock&) = delete;

private:
    Database& db_;
    QString sequence_;
};

}  // namespace

NumberBlocks::NumberBlocks(Database& db) : db_(db), previous_(innermostBlocks) { innermostBlocks = this; }

NumberBlocks::~NumberBlocks() {
    innermostBlocks = previous_;
    // Inside a caller's transaction the unlock could fail behind a failed statement: a gap then.
    if (db_.inTransaction()) return;
    for (const auto& [key, block] : blocks_)
        if (!block.unused.empty()) giveBack(sequenceOf(key.first, key.second), block);
}

NumberBlocks* NumberBlocks::of(const Database& db) {
    for (NumberBlocks* b = innermostBlocks; b; b = b->previous_)
        if (&b->db_ == &db) return b;
    return nullptr;
}

qint64 NumberBlocks::draw(const QString& table, const QString& field) {
    Block& b = blocks_[{table, field}];
    if (!b.unused.empty()) {
        const qint64 n = b.unused.front();
        b.unused.pop_front();
        return n;
    }
    // The first through plvx_draw, which moves the sequence past the table's highest number.
    const qint64 first = drawOne(db_, table, field);
    if (b.size == 0) {
        // A run that numbers one row asks as often as without blocks.
        b.size = 1;
        return first;
    }
    b.size = std::min<qint64>(b.size == 1 ? 16 : b.size * 2, 1024);
    Statement more = db_.prepare(QStringLiteral("SELECT nextval(?::regclass) FROM generate_series(2, ?)"));
    more.bind(1, sequenceOf(table, field)).bind(2, b.size);
    while (more.next()) b.unused.push_back(more.column(0).toLongLong());
    std::sort(b.unused.begin(), b.unused.end());
    return first;
}

void NumberBlocks::giveBack(const QString& sequence, const Block& b) {
    // Only numbers that lie together at the sequence's top can go back.
    for (size_t i = 1; i < b.unused.size(); ++i)
        if (b.unused[i] != b.unused[i - 1] + 1) return;
    try {
        SequenceLock lock(db_, sequence);
        const qint64 last = db_.scalar(QStringLiteral("SELECT pg_sequence_last_value(?::regclass)"), {sequence}).toLongLong();
        if (last == b.unused.back())
            db_.scalar(QStringLiteral("SELECT setval(?::regclass, ?, false)"), {sequence, b.unused.front()});
    } catch (const StorageError&) {
        // Not given back: a gap, as a number drawn and not used.
    }
}

int nextNumber(Database& db, const QString& table, const QString& field) {
    try {
        if (db.onServer()) {
            if (NumberBlocks* blocks = NumberBlocks::of(db)) return int(blocks->draw(table, field));
            return int(drawOne(db, table, field));
        }
        const QVariant highest = db.scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(quotedName(field), quotedName(table)));
        return int(highest.toLongLong()) + 1;
    } catch (const StorageError& e) {
        if (e.busy() || e.transactionLost()) throw;
        return -1;
    }
}

int number_get_next(Database& db, const QString& name) {
    for (const Counter& c : kCounters)
        if (name == QLatin1String(c.name)) return nextNumber(db, QLatin1String(c.table), QLatin1String(c.field));
    return -1;
}

}  // namespace plvx::storage
