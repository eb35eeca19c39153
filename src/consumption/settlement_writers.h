#pragma once
// What a settlement run writes with statements prepared once: the settlement rows with the
// meter's new credit, and the run protocol's lines.

#include "common/money.h"
#include "consumption/meter_kind.h"
#include "consumption/settlement_types.h"
#include "consumption/settlements.h"
#include "storage/database.h"
#include "storage/row_writer.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace plvx::consumption {

// Writes settlement rows and moves the meter's credit, with statements prepared once per run.
class SettlementInserter {
public:
    SettlementInserter(storage::Database& db, MeterKind kind)
        : db_(db),
          kind_(kindInfo(kind)),
          insert_(db, kind_.settlementTable,
                  {"ZNr", "ZNrSort", "PNr", "RTyp", "Jahr", "RDatum", "Bezeichnung", "Anrede", "Stand_Alt", "Stand_Neu",
                   "VerbrTage", "Verbrauch", "Schwund", "Anteil_Sch", "VerbrSumme", kind_.basicFeeField,
                   kind_.unitPriceField, "NVerbrBetrag", "NettoBetrag", "ProzentS", "AnteilSteuer", "BruttoBetrag",
                   "Voraus", "Guthaben", "Schwundpauschale", "TextInd1", "BetragInd1", "TextInd2", "BetragInd2",
                   "RBetrag", "RFNr"}) {}

    int insert(const SettlementRow& r);
    // The batch keeps the meters' new credits and writes them after its last meter.
    void deferCredits() { deferred_.emplace(); }
    bool defersCredits() const { return deferred_.has_value(); }
    void setCredit(int izn, Money credit) {
        if (deferred_) {
            deferred_->push_back({izn, credit});
            return;
        }
        writeCredit(izn, credit);
    }
    void writeDeferredCredits() {
        if (!deferred_) return;
        for (const auto& [izn, credit] : *deferred_) writeCredit(izn, credit);
        deferred_->clear();
    }

private:
    void writeCredit(int izn, Money credit) {
        storage::Statement& st =
            db_.cached(QStringLiteral("UPDATE ") + kind_.meterTable + QStringLiteral(" SET Guthaben = ? WHERE IZNr = ?"));
        st.bindInt64(1, credit.units()).bindInt64(2, izn).run();
        st.reset();
    }

    storage::Database& db_;
    const KindInfo& kind_;
    storage::RowInserter insert_;
    std::optional<std::vector<std::pair<int, Money>>> deferred_;
};

// The run protocol's lines of a settlement, written with one prepared statement.
class ProtocolSink {
public:
    explicit ProtocolSink(storage::Database& db) : insert_(db, QStringLiteral("PROTOKOLL"), {"Text"}) {}
    void append(const QString& line) {
        insert_.insert({line});
        last_ = line;
    }
    const QString& last() const { return last_; }

private:
    storage::RowInserter insert_;
    QString last_;
};

}  // namespace plvx::consumption
