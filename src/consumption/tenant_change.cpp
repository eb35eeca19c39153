/*
 * Ends one person's tenancy of a garden, together with the interim readings and settlements this
 * needs. The first pass checks the tenancy and finds each read kind's meter before anything is
 * written. The second pass runs inside one storage transaction: it adds each interim reading and,
 * for kinds settled by meter, the old tenant's ZwV settlement. The garden is removed last, and
 * only then is the transaction committed.
 */
#include "consumption/tenant_change.h"

#include "common/interaction.h"
#include "consumption/consumption_settings.h"
#include "consumption/meters.h"
#include "consumption/readings.h"
#include "consumption/settlements.h"
#include "masterdata/persons.h"
#include "masterdata/tenancy.h"
#include "storage/transaction.h"

namespace plvx::consumption {

std::optional<std::vector<InterimResult>> endTenancy(AppContext& app, int pnr, const QString& gnr,
                                                     const TenancyEnd& change) {
    const QString garden =
        app.db.scalar(QStringLiteral("SELECT TRIM(GBez) FROM GARTEN WHERE GNr = ?"), {gnr}).toString();
    // The tenancy is checked before the readings, so a wrong person stops the step before any
    // meter is looked up.
    if (!masterdata::gardensOf(app.db, pnr).contains(gnr)) {
        app.ui.error(QStringLiteral("%1 ist nicht Pächter des Gartens %2.")
                         .arg(masterdata::personNameVorname(app.db, pnr), garden.isEmpty() ? gnr.trimmed() : garden));
        return std::nullopt;
    }
    std::vector<InterimResult> results;
    // Collects every meter first, so a missing meter of any kind stops the step before anything is
    // written.
    for (const InterimReading& r : change.readings) {
        const auto meter = meterOfGarden(app.db, r.kind, gnr);
        if (!meter) {
            app.ui.error(QStringLiteral("Dem Garten %1 ist kein %2 zugeordnet.").arg(garden, kindInfo(r.kind).meterWord));
            return std::nullopt;
        }
        results.push_back({r.kind, meter->IZNr, 0, std::nullopt});
    }
    // Every early return below leaves the transaction without its commit, so a refused reading,
    // settlement or removal gives up the whole step.
    storage::Transaction step(app.db);
    for (size_t i = 0; i < results.size(); ++i) {
        InterimResult& result = results[i];
        const auto enr = addReading(app, result.kind, result.IZNr, {change.date, change.readings[i].stand, kInterimReading});
        if (!enr) return std::nullopt;
        result.ENr = *enr;
        // The old tenant's share up to the reading is settled while the garden is still theirs.
        if (loadSettings(app.db, result.kind).Abrechnungsverfahren == kMethodNone) continue;
        // pnr bills the old tenant explicitly; 0 would bill whoever is the garden's current
        // tenant.
        result.RNr = settleMeter(app, result.kind, {result.IZNr, SettlementType::ZwV, change.invoiceDate, pnr});
        if (!result.RNr) return std::nullopt;
    }
    // Removal comes after the settlements, which are made while the garden still belongs to pnr.
    if (!masterdata::removeGarden(app, pnr, gnr)) return std::nullopt;
    step.commit();
    return results;
}

}  // namespace plvx::consumption
