#include "storage/number_allocation.h"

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

int number_get_next(Database& db, const QString& name) {
    for (const Counter& c : kCounters) {
        if (name != QLatin1String(c.name)) continue;
        try {
            // Table and field come from the list above, never from the caller's text.
            const QVariant highest = db.scalar(QStringLiteral("SELECT max(\"%1\") FROM \"%2\"")
                                                   .arg(QLatin1String(c.field), QLatin1String(c.table)));
            return int(highest.toLongLong()) + 1;
        } catch (const std::exception&) {
            return -1;
        }
    }
    return -1;
}

}  // namespace plvx::storage
