/*
 * Creates, finds, edits and soft-deletes the garden meters of either kind, keeping three stores in
 * step: the meter row, the garden's meter flag and the meter count (Anzahl_Zaehler) held on each
 * main meter. Reads go through one shared field binding and firstMeter's fixed ordering. Writes
 * run inside meterWrite, so a storage failure is reported under the kind's meter context and turns
 * into a false or empty result. A deleted meter keeps its row with Geloescht set and its garden
 * and main meter cleared. Every lookup by designation or garden skips such rows, and after a
 * deletion or a change of main meter the counts are rebuilt. Each edit first checks that the meter
 * exists and is not deleted.
 */
#include "consumption/meters.h"

#include "storage/number_allocation.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "consumption/consumption_settings.h"
#include "consumption/designation.h"
#include "consumption/main_meters.h"
#include "consumption/readings.h"
#include "storage/reported_write.h"
#include "storage/transaction.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"

#include <algorithm>
#include <functional>
#include <map>

namespace plvx::consumption {

using storage::mv;

namespace {

// A NULL Geloescht counts as not deleted.
const QString kNotDeleted = QStringLiteral("COALESCE(Geloescht, 0) = 0");

}  // namespace

namespace {

// Water and electricity meters share their fields.
const storage::RecordBinding<MeterData>& meterBinding() {
    using storage::field;
    // One binding serves both meter tables because they share these columns. ResInt is not part of
    // it, which is why createMeter adds that value by hand.
    static const storage::RecordBinding<MeterData> b(
        QStringList{QStringLiteral("WASSERZAEHLER"), QStringLiteral("STROMZAEHLER")}, {
            field("IZNr", &MeterData::IZNr),
            field("ZNr", &MeterData::ZNr),
            field("ZBez", &MeterData::ZBez),
            field("GNr", &MeterData::GNr),
            field("Guthaben", &MeterData::Guthaben),
            field("Geloescht", &MeterData::Geloescht),
            field("TextInd1", &MeterData::TextInd1),
            field("TextInd2", &MeterData::TextInd2),
            field("BetragInd1", &MeterData::BetragInd1),
            field("BetragInd2", &MeterData::BetragInd2),
            field("VPreis", &MeterData::VPreis),
            field("HZNr", &MeterData::HZNr),
        });
    return b;
}

}  // namespace

MeterData meterFromRow(const storage::Row& r) { return meterBinding().read(r); }

namespace {

// The WHERE text may hold placeholders bound from params. Ordering by designation key and then
// internal number makes the pick deterministic when several rows match, and nearestMeter relies on
// it. Deleted rows are not excluded here; callers add kNotDeleted themselves.
std::optional<MeterData> firstMeter(storage::Database& db, MeterKind kind, const QString& where,
                                    const QVariantList& params) {
    const auto r = db.selectOne(QStringLiteral("SELECT * FROM ") + kindInfo(kind).meterTable + QStringLiteral(" WHERE ") +
                                    where + QStringLiteral(" ORDER BY ZNr, IZNr LIMIT 1"),
                                params);
    if (!r) return std::nullopt;
    return meterFromRow(*r);
}

// True only when the callback's writes succeeded; failures are reported under the kind's meter
// context.
bool meterWrite(AppContext& app, MeterKind kind, const std::function<void()>& write) {
    return storage::reportedWrite(app, kindInfo(kind).storageContextMeter, write);
}

// A deleted meter is treated as missing: the user gets the same message and the caller gets
// nothing.
std::optional<MeterData> existingMeter(AppContext& app, MeterKind kind, int izn) {
    auto m = loadMeter(app.db, kind, izn);
    if (!m || m->Geloescht) {
        app.ui.information(QStringLiteral("Den Zähler %1 gibt es nicht.").arg(izn));
        return std::nullopt;
    }
    return m;
}

// Returns true when deletion must be refused, after showing the message. It matches settlement
// rows whose ZNr equals the meter's internal number and whose year is the current billing year.
bool hasSettlementOfBillingYear(AppContext& app, MeterKind kind, int izn) {
    const int year = billingYear(app.db);
    if (!app.db.scalar(QStringLiteral("SELECT 1 FROM ") + kindInfo(kind).settlementTable +
                           QStringLiteral(" WHERE ZNr = ? AND Jahr = ? LIMIT 1"),
                       {izn, year})
             .isValid())
        return false;
    app.ui.error(QStringLiteral("Es sind bereits Abrechnungen für %1 vorhanden, löschen nicht möglich!").arg(year));
    return true;
}

// The writes of a deletion: the garden's flag, the meter's flag, garden and main meter.
void writeDeletion(storage::Database& db, MeterKind kind, const MeterData& m) {
    // Performs no recount and opens no transaction; callers wrap it in one and recount afterwards.
    // Once GNr is emptied, Geloescht is set and HZNr is 0, the row drops out of garden lookups and
    // of every main meter's count.
    const KindInfo& k = kindInfo(kind);
    // A meter without a garden leaves every garden flag untouched.
    if (!m.GNr.isEmpty())
        storage::updateRows(db, QStringLiteral("GARTEN"), {{k.gardenFlagField, false}}, QStringLiteral("GNr = ?"), {m.GNr});
    storage::updateRows(db, k.meterTable, {{"GNr", QString()}, {"Geloescht", true}, {"HZNr", 0}},
                        QStringLiteral("IZNr = ?"), {m.IZNr});
}

}  // namespace

// Unlike the finders below, this also returns deleted meters; existingMeter filters them.
std::optional<MeterData> loadMeter(storage::Database& db, MeterKind kind, int izn) {
    return firstMeter(db, kind, QStringLiteral("IZNr = ?"), {izn});
}

std::vector<MeterData> listMeters(storage::Database& db, MeterKind kind) {
    std::vector<MeterData> list;
    for (const auto& r : db.select(QStringLiteral("SELECT * FROM ") + kindInfo(kind).meterTable + QStringLiteral(" WHERE ") +
                                   kNotDeleted + QStringLiteral(" ORDER BY ZNr, IZNr")))
        list.push_back(meterFromRow(r));
    return list;
}

// Nothing when the typed text cannot be normalised. Otherwise only a live meter whose key equals
// the normalised key exactly.
std::optional<MeterData> findMeter(storage::Database& db, MeterKind kind, const QString& typed) {
    const auto d = normalizeDesignation(typed);
    if (!d) return std::nullopt;
    return firstMeter(db, kind, QStringLiteral("ZNr = ? AND ") + kNotDeleted, {d->key});
}

// Gives the first live meter whose key sorts at or after the search key, which lets a partial
// entry jump to the next meter. Nothing once the key sorts past the last meter.
std::optional<MeterData> nearestMeter(storage::Database& db, MeterKind kind, const QString& typed) {
    return firstMeter(db, kind, QStringLiteral("ZNr >= ? AND ") + kNotDeleted, {searchKey(typed)});
}

std::optional<MeterData> meterOfGarden(storage::Database& db, MeterKind kind, const QString& gnr) {
    return firstMeter(db, kind, QStringLiteral("GNr = ? AND ") + kNotDeleted, {gnr});
}

// A negative number means the allocation failed; createMeter refuses on that.
int nextMeterNumber(storage::Database& db, MeterKind kind) { return storage::nextNumber(db, kindInfo(kind).meterTable, QStringLiteral("IZNr")); }
int nextReadingNumber(storage::Database& db, MeterKind kind) { return storage::nextNumber(db, kindInfo(kind).readingTable, QStringLiteral("ENr")); }

// A garden whose flag is NULL counts as having no meter.
std::vector<GardenChoice> gardensWithoutMeter(storage::Database& db, MeterKind kind) {
    std::vector<GardenChoice> list;
    for (const auto& r : db.select(QStringLiteral("SELECT GNr, GBez FROM GARTEN WHERE COALESCE(") +
                                   kindInfo(kind).gardenFlagField + QStringLiteral(", 0) = 0 ORDER BY GNr")))
        list.push_back({r.text("GNr"), r.text("GBez")});
    return list;
}

// The checks run in a fixed order. The first one that fails shows its message and returns nothing
// before any write. Passing all of them needs: a designation that normalises and is not used by a
// live meter; a reading date that is not after today; a reading of 0 or more; an existing garden
// with neither its flag set nor a live meter; an existing main meter; and a price class from 1 to
// 5.
std::optional<int> createMeter(AppContext& app, MeterKind kind, const NewMeter& meter) {
    const KindInfo& k = kindInfo(kind);
    auto& ui = app.ui;
    if (meter.designation.trimmed().isEmpty()) {
        ui.information(QStringLiteral("Bitte eine Zählernummer eingeben!"));
        return std::nullopt;
    }
    const auto designation = normalizeDesignation(meter.designation);
    if (!designation) {
        ui.information(designationTooLongText());
        return std::nullopt;
    }
    if (app.db.scalar(QStringLiteral("SELECT 1 FROM ") + k.meterTable + QStringLiteral(" WHERE ZNr = ? AND ") +
                          kNotDeleted + QStringLiteral(" LIMIT 1"),
                      {designation->key})
            .isValid()) {
        ui.error(QStringLiteral("Zählernummer bereits vorhanden!"));
        return std::nullopt;
    }
    QString date = meter.readingDate.trimmed();
    if (date.isEmpty()) {
        ui.information(QStringLiteral("Bitte ein Ablesedatum eingeben!"));
        return std::nullopt;
    }
    if (!checkDate(date, ui)) return std::nullopt;
    if (parseDate(date) > app.clock.today()) {
        ui.error(QStringLiteral("Ablesedatum darf nicht in der Zukunft liegen!"));
        return std::nullopt;
    }
    if (!meter.reading) {
        ui.information(QStringLiteral("Bitte einen Anfangszählerstand eingeben!"));
        return std::nullopt;
    }
    if (*meter.reading < 0) {
        ui.error(QStringLiteral("Zählerstand muß größer oder gleich Null sein!"));
        return std::nullopt;
    }
    if (meter.GNr.isEmpty()) {
        ui.information(QStringLiteral("Zähler muß einem Garten zugeordnet werden!"));
        return std::nullopt;
    }
    const auto garden = app.db.selectOne(QStringLiteral("SELECT GNr, COALESCE(") + k.gardenFlagField +
                                             QStringLiteral(", 0) AS Flag FROM GARTEN WHERE GNr = ?"),
                                         {meter.GNr});
    if (!garden) {
        ui.information(QStringLiteral("Den Garten %1 gibt es nicht.").arg(meter.GNr.trimmed()));
        return std::nullopt;
    }
    if (garden->boolean("Flag") || meterOfGarden(app.db, kind, meter.GNr)) {
        ui.error(QStringLiteral("Dem Garten ist bereits ein Zähler zugeordnet!"));
        return std::nullopt;
    }
    int mainMeter = meter.HZNr;
    // HZNr 0 means the lowest IHZNr of the kind is taken: for main meters 7, 3 and 12 it picks 3.
    // With no main meters it stays 0, and the next check refuses.
    if (mainMeter == 0) {
        const auto mains = listMainMeters(app.db, kind);
        int lowest = 0;
        for (const auto& m : mains)
            if (lowest == 0 || m.IHZNr < lowest) lowest = m.IHZNr;
        mainMeter = lowest;
    }
    if (!loadMainMeter(app.db, kind, mainMeter)) {
        ui.information(QStringLiteral("Hauptzähler nicht vorhanden!"));
        return std::nullopt;
    }
    if (meter.VPreis < 1 || meter.VPreis > 5) {
        ui.information(QStringLiteral("Die Preisklasse muß zwischen 1 und 5 liegen!"));
        return std::nullopt;
    }
    // Both numbers are taken before the write starts; a negative one stops the creation with no
    // row written.
    const int izn = nextMeterNumber(app.db, kind);
    const int enr = nextReadingNumber(app.db, kind);
    if (izn < 0 || enr < 0) {
        ui.error(QStringLiteral("Fehler in den Zählerdaten: Keine Eingabe möglich!"));
        return std::nullopt;
    }
    // The meter row, its opening reading, the garden flag and the count all change inside one
    // reported write.
    const bool ok = meterWrite(app, kind, [&] {
        MeterData stored;
        stored.IZNr = izn;
        stored.ZNr = designation->key;
        stored.ZBez = designation->text;
        stored.GNr = meter.GNr;
        stored.Guthaben = meter.Guthaben;
        stored.VPreis = meter.VPreis;
        stored.HZNr = mainMeter;
        // The invoice texts stay NULL until they are given.
        storage::Values values = meterBinding().values(stored, {"IZNr", "ZNr", "ZBez", "GNr", "Guthaben", "Geloescht",
                                                                "BetragInd1", "BetragInd2", "VPreis", "HZNr"});
        // ResInt is outside the binding, so it is set explicitly.
        values.push_back({"ResInt", 0});
        storage::insertRow(app.db, k.meterTable, values);
        // The opening reading is stored as an annual reading of the year of its date.
        storage::insertRow(app.db, k.readingTable,
                           readingBinding().values({enr, izn, date, *meter.reading, yearOfDate(date), kAnnualReading}));
        storage::updateRows(app.db, QStringLiteral("GARTEN"), {{k.gardenFlagField, true}}, QStringLiteral("GNr = ?"),
                            {meter.GNr});
        // Only its main meter has one more: counting every main meter's meters for each new one
        // made creating the meters of a large association slow beyond use.
        recountMainMeter(app.db, kind, mainMeter);
    });
    if (!ok) return std::nullopt;
    return izn;
}

// Refused for a missing or deleted meter, when a settlement of the billing year exists, or when
// the user declines. Every count of the kind is rebuilt afterwards.
bool deleteMeter(AppContext& app, MeterKind kind, int izn) {
    const auto m = existingMeter(app, kind, izn);
    if (!m || hasSettlementOfBillingYear(app, kind, izn)) return false;
    if (!app.ui.confirmYesNo(QStringLiteral("Sollen die Zählerdaten wirklich gelöscht werden?"))) return false;
    return meterWrite(app, kind, [&] {
        writeDeletion(app.db, kind, *m);
        recountMeters(app.db, kind);
    });
}

// Deletes the old meter and creates its successor inside one transaction. The successor takes over
// the old meter's garden, credit and main meter, and its price class is raised to at least 1 so it
// passes createMeter's range check. The deletion must come first: it clears the garden flag,
// without which createMeter would refuse with "Dem Garten ist bereits ein Zähler zugeordnet!".
std::optional<int> replaceMeter(AppContext& app, MeterKind kind, int izn, const QString& designation,
                                const QString& readingDate, std::optional<double> reading) {
    const auto old = existingMeter(app, kind, izn);
    if (!old || hasSettlementOfBillingYear(app, kind, izn)) return std::nullopt;
    std::optional<int> created;
    try {
        storage::Transaction step(app.db);
        writeDeletion(app.db, kind, *old);
        NewMeter successor{designation, old->GNr, readingDate, reading, old->Guthaben, std::max(1, old->VPreis),
                           old->HZNr};
        created = createMeter(app, kind, successor);
        // When createMeter refuses, the function returns before commit, so the deletion is not
        // committed.
        if (!created) return std::nullopt;
        // Copies the old meter's two invoice texts and amounts onto the new row, since createMeter
        // leaves them unset.
        storage::updateRows(app.db, kindInfo(kind).meterTable,
                            meterBinding().values(*old, {"TextInd1", "BetragInd1", "TextInd2", "BetragInd2"}),
                            QStringLiteral("IZNr = ?"), {*created});
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, kindInfo(kind).storageContextMeter, e.messages(), e.technical());
        return std::nullopt;
    }
    return created;
}

bool assignMainMeter(AppContext& app, MeterKind kind, int izn, int ihznr) {
    const auto m = existingMeter(app, kind, izn);
    if (!m) return false;
    if (!loadMainMeter(app.db, kind, ihznr)) {
        app.ui.information(QStringLiteral("Hauptzähler nicht vorhanden!"));
        return false;
    }
    // Reassigning the same main meter writes nothing and counts as success.
    if (m->HZNr == ihznr) return true;
    return meterWrite(app, kind, [&] {
        storage::updateRows(app.db, kindInfo(kind).meterTable, {{"HZNr", ihznr}}, QStringLiteral("IZNr = ?"), {izn});
        // Both the old and the new main meter change their count, so every count of the kind is
        // rebuilt.
        recountMeters(app.db, kind);
    });
}

bool setPriceClass(AppContext& app, MeterKind kind, int izn, int priceClass) {
    if (!existingMeter(app, kind, izn)) return false;
    if (priceClass < 1 || priceClass > 5) {
        app.ui.information(QStringLiteral("Die Preisklasse muß zwischen 1 und 5 liegen!"));
        return false;
    }
    return meterWrite(app, kind, [&] {
        storage::updateRows(app.db, kindInfo(kind).meterTable, {{"VPreis", priceClass}}, QStringLiteral("IZNr = ?"),
                            {izn});
    });
}

// The credit is written without any range check, so negative amounts are stored as given.
bool setCredit(AppContext& app, MeterKind kind, int izn, Money credit) {
    if (!existingMeter(app, kind, izn)) return false;
    return meterWrite(app, kind, [&] {
        storage::updateRows(app.db, kindInfo(kind).meterTable, {{"Guthaben", mv(credit)}}, QStringLiteral("IZNr = ?"),
                            {izn});
    });
}

// An amount other than 0 needs its text; a text with an amount of 0 is accepted.
bool setFreeItems(AppContext& app, MeterKind kind, int izn, const QString& text1, Money amount1, const QString& text2,
                  Money amount2) {
    if (!existingMeter(app, kind, izn)) return false;
    if (!amount1.isZero() && text1.trimmed().isEmpty()) {
        app.ui.information(QStringLiteral("Bitte Rechnungstext 1 pflegen!"));
        return false;
    }
    if (!amount2.isZero() && text2.trimmed().isEmpty()) {
        app.ui.information(QStringLiteral("Bitte Rechnungstext 2 pflegen!"));
        return false;
    }
    return meterWrite(app, kind, [&] {
        storage::updateRows(app.db, kindInfo(kind).meterTable,
                            {{"TextInd1", text1}, {"BetragInd1", mv(amount1)}, {"TextInd2", text2}, {"BetragInd2", mv(amount2)}},
                            QStringLiteral("IZNr = ?"), {izn});
    });
}

// A single UPDATE with a subquery counts the live meters that point at this main meter. It changes
// only the row with that IHZNr whose Typ is this kind's letter. Example: three live meters with
// HZNr 5 set Anzahl_Zaehler of main meter 5 to 3.
void recountMainMeter(storage::Database& db, MeterKind kind, int ihznr) {
    const KindInfo& k = kindInfo(kind);
    db.exec(QStringLiteral("UPDATE HAUPTZAEHLER SET Anzahl_Zaehler = (SELECT COUNT(*) FROM ") + k.meterTable +
                QStringLiteral(" WHERE HZNr = ? AND ") + kNotDeleted + QStringLiteral(") WHERE IHZNr = ? AND Typ = ?"),
            {ihznr, ihznr, k.letter});
}

// Counts the live meters per main meter in one grouped query, then writes only the main meters
// whose stored count is NULL or different. Returns the sum over the kind's main meters only.
// Example: counts {3: 2, 9: 1} with main meters 3 and 4 give 2 for 3 and 0 for 4, and a total of
// 2; the meter on 9 is left out.
int recountMeters(storage::Database& db, MeterKind kind) {
    const KindInfo& k = kindInfo(kind);
    std::map<int, int> counts;
    for (const auto& r : db.select(QStringLiteral("SELECT HZNr, COUNT(*) AS Anzahl FROM ") + k.meterTable +
                                   QStringLiteral(" WHERE ") + kNotDeleted + QStringLiteral(" GROUP BY HZNr")))
        counts[r.toInt("HZNr")] = r.toInt("Anzahl");
    int total = 0;
    for (const auto& r : db.select(QStringLiteral("SELECT IHZNr, Anzahl_Zaehler FROM HAUPTZAEHLER WHERE Typ = ?"),
                                   {k.letter})) {
        const int ihznr = r.toInt("IHZNr");
        const int count = counts.count(ihznr) ? counts[ihznr] : 0;
        total += count;
        if (r.isNull("Anzahl_Zaehler") || r.toInt("Anzahl_Zaehler") != count)
            storage::updateRows(db, QStringLiteral("HAUPTZAEHLER"), {{"Anzahl_Zaehler", count}},
                                QStringLiteral("IHZNr = ?"), {ihznr});
    }
    return total;
}

// When a garden has several tenant rows, the lowest MNr wins. The LEFT JOIN still yields a tenant
// when no matching person row exists; the name fields then come from NULL columns.
std::optional<Tenant> tenantOfGarden(storage::Database& db, const QString& gnr) {
    const auto r = db.selectOne(QStringLiteral("SELECT t.MNr AS PNr, p.Name, p.Vorname, p.Geschlecht FROM PAECHTER t "
                                               "LEFT JOIN PERSON p ON p.PNr = t.MNr WHERE t.GNr = ? ORDER BY t.MNr LIMIT 1"),
                                {gnr});
    if (!r) return std::nullopt;
    return Tenant{r->toInt("PNr"), r->text("Name"), r->text("Vorname"), r->text("Geschlecht")};
}

std::optional<Tenant> loadTenantPerson(storage::Database& db, int pnr) {
    const auto r = db.selectOne(QStringLiteral("SELECT PNr, Name, Vorname, Geschlecht FROM PERSON WHERE PNr = ?"), {pnr});
    if (!r) return std::nullopt;
    return Tenant{r->toInt("PNr"), r->text("Name"), r->text("Vorname"), r->text("Geschlecht")};
}

// Returns the raw row with Kolonie and GBez, or nothing for an unknown garden number.
std::optional<storage::Row> gardenOfMeter(storage::Database& db, const QString& GNr) {
    return db.selectOne(QStringLiteral("SELECT Kolonie, GBez FROM GARTEN WHERE GNr = ?"), {GNr});
}

}  // namespace plvx::consumption
