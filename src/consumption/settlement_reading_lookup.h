#pragma once
// The meter readings a settlement stands on: the look-up by meter, year and kind of reading, and
// the opening and closing reading each settlement type takes.

#include "consumption/consumption_settings.h"
#include "consumption/meter_kind.h"
#include "consumption/readings.h"
#include "consumption/settlement_types.h"
#include "storage/database.h"

#include <QString>
#include <optional>
#include <unordered_map>

namespace plvx::consumption {

struct FoundReading {
    int ENr = 0;
    double Stand = 0;
    QString Ablesedatum;
};

// Where a settlement finds a meter's readings, looked up by (meter, year, kind of reading), the
// first in ENr order. A single settlement asks the table; the batch reads the readings of the
// period's two years once, so that no meter costs a query of its own.
class ReadingLookup {
public:
    ReadingLookup(storage::Database& db, const KindInfo& k) : db_(db), k_(k) {}

    void preload(const SettlementPeriod& p) {
        storage::Statement st = db_.prepare(QStringLiteral("SELECT ZNr, Jahr, Art, ENr, Stand, Ablesedatum FROM ") +
                                            k_.readingTable + QStringLiteral(" WHERE Jahr IN (?, ?) ORDER BY ENr"));
        st.bind(1, p.Zaehler1).bind(2, p.Zaehler2);
        while (st.next())
            found_.try_emplace(key(st.column(0).toInt(), st.column(1).toInt(), st.column(2).toString()),
                               FoundReading{st.column(3).toInt(), st.column(4).toDouble(), st.column(5).toString()});
        preloaded_ = true;
    }

    std::optional<FoundReading> find(int izn, int year, const QString& art) {
        if (preloaded_) {
            const auto it = found_.find(key(izn, year, art));
            if (it == found_.end()) return std::nullopt;
            return it->second;
        }
        const auto r = db_.selectOne(QStringLiteral("SELECT ENr, Stand, Ablesedatum FROM ") + k_.readingTable +
                                         QStringLiteral(" WHERE ZNr = ? AND Jahr = ? AND Art = ? ORDER BY ENr LIMIT 1"),
                                     {izn, year, art});
        if (!r) return std::nullopt;
        return FoundReading{r->toInt("ENr"), r->real("Stand"), r->text("Ablesedatum")};
    }

private:
    static qint64 key(int izn, int year, const QString& art) {
        return (qint64(izn) << 20) | (qint64(year & 0x7ffff) << 1) | (art == kInterimReading ? 1 : 0);
    }
    storage::Database& db_;
    const KindInfo& k_;
    bool preloaded_ = false;
    std::unordered_map<qint64, FoundReading> found_;
};

// The opening and closing reading of a settlement type; the year of a missing one in `missingYear`.
struct ReadingPair {
    std::optional<FoundReading> opening, closing;
    int missingYear = 0;
};
ReadingPair readingsFor(ReadingLookup& readings, int izn, SettlementType t, const SettlementPeriod& p);

}  // namespace plvx::consumption
