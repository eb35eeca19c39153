#include "storage/number_allocation.h"

#include "storage/schema.h"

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

int nextNumber(Database& db, const QString& table, const QString& field) {
    try {
        if (db.onServer()) return int(db.scalar(QStringLiteral("SELECT plvx_draw(?, ?)"), {table, field}).toLongLong());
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
