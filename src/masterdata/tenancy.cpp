/*
 * Reads and changes which member leases which garden, and keeps GARTEN.Paechter in step with the
 * PAECHTER rows. The lookups turn GARTEN rows into GardenEntry lists ordered by GNr. assignGarden
 * and removeGarden check their preconditions and report through app.ui, then change PAECHTER
 * inside a storage::Transaction and resync the flag of every garden they touched.
 * removeAllTenancies changes the rows the same way but asks nothing and opens no transaction. The
 * list of free gardens and the existence test share one condition, kFreeGarden, so they always
 * agree.
 */
#include "masterdata/tenancy.h"

#include "common/interaction.h"
#include "common/texts.h"
#include "masterdata/membership.h"
#include "masterdata/persons.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::masterdata {

using storage::Database;

namespace {

// `condition` goes between FROM and ORDER BY, so a non-empty one must start with a space and
// WHERE; allGardens passes an empty one.
std::vector<GardenEntry> gardens(Database& db, const QString& condition) {
    std::vector<GardenEntry> list;
    for (const auto& r : db.select(QStringLiteral("SELECT GNr, GBez, Kolonie, Flaeche FROM GARTEN") + condition +
                                   QStringLiteral(" ORDER BY GNr")))
        list.push_back({r.text("GNr"), r.text("GBez"), r.toInt("Kolonie"), r.real("Flaeche")});
    return list;
}

// Whether any garden is set up: the first row answers it, a count would visit every garden.
bool anyGarden(Database& db) { return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM GARTEN)")).toBool(); }

// A garden without tenant; the list of free gardens and the test for one ask the same.
const QString kFreeGarden = QStringLiteral("coalesce(Paechter, 0) = 0");

// Shared by assignGarden and removeGarden, which both refuse when GARTEN has no rows.
const QString kNoGardens = QStringLiteral("Es sind noch keine Gärten eingerichtet!");

}  // namespace

std::vector<GardenEntry> allGardens(Database& db) { return gardens(db, QString()); }

// The bare text is handed out so a list model can run the same query that freeGardens runs.
QString freeGardenQuery() {
    return QStringLiteral("SELECT GNr, GBez, Kolonie, Flaeche FROM GARTEN WHERE ") + kFreeGarden +
           QStringLiteral(" ORDER BY GNr");
}

std::vector<GardenEntry> freeGardens(Database& db) {
    std::vector<GardenEntry> list;
    for (const auto& r : db.select(freeGardenQuery()))
        list.push_back({r.text("GNr"), r.text("GBez"), r.toInt("Kolonie"), r.real("Flaeche")});
    return list;
}

bool hasFreeGarden(Database& db) {
    // kFreeGarden plus the parenthesis closing EXISTS, which stops at the first matching garden.
    return db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM GARTEN WHERE ") + kFreeGarden + u')').toBool();
}

// The flag is computed from PAECHTER rather than toggled, so it comes out right whatever it held
// before; an unknown gnr updates no row.
void syncTenantFlag(Database& db, const QString& gnr) {
    db.exec(QStringLiteral("UPDATE GARTEN SET Paechter = CASE WHEN EXISTS (SELECT 1 FROM PAECHTER WHERE PAECHTER.GNr = GARTEN.GNr) "
                           "THEN 1 ELSE 0 END WHERE GNr = ?"),
            {gnr});
}

// The same CASE as syncTenantFlag, with no WHERE, so every garden is set.
void syncAllTenantFlags(Database& db) {
    db.exec(QStringLiteral(
        "UPDATE GARTEN SET Paechter = CASE WHEN EXISTS (SELECT 1 FROM PAECHTER WHERE PAECHTER.GNr = GARTEN.GNr) "
        "THEN 1 ELSE 0 END"));
}

// Ordered by GNr, so front() is the first tenancy, the one assignGarden moves and removeGarden
// deletes by default.
QStringList gardensOf(Database& db, int pnr) {
    QStringList list;
    for (const auto& r : db.select(QStringLiteral("SELECT GNr FROM PAECHTER WHERE MNr = ? ORDER BY GNr"), {pnr}))
        list << r.text("GNr");
    return list;
}

// The LEFT JOINs keep the garden's row when it has no colony row or the colony has no steward;
// LIMIT 1 with ORDER BY keeps only the first tenancy.
std::optional<TenancyView> tenancyOf(Database& db, int pnr) {
    const auto row = db.selectOne(
        QStringLiteral("SELECT g.GNr, g.GBez, g.Kolonie, k.Text AS KolonieText, o.Name AS OName, o.Vorname AS OVorname "
                       "FROM PAECHTER p JOIN GARTEN g ON g.GNr = p.GNr "
                       "LEFT JOIN KOLONIE k ON k.KolonieNr = g.Kolonie LEFT JOIN PERSON o ON o.PNr = k.MNr "
                       "WHERE p.MNr = ? ORDER BY p.GNr LIMIT 1"),
        {pnr});
    if (!row) return std::nullopt;
    // For GBez "12 " the title is "Garten : 12   ", with the designation's own blank kept.
    return TenancyView{row->text("GNr"), QStringLiteral("Garten : ") + row->text("GBez") + QStringLiteral("  "),
                       row->text("Kolonie") + QStringLiteral(", ") + row->text("KolonieText"),
                       row->text("OName") + QStringLiteral(", ") + row->text("OVorname")};
}

std::optional<QString> findGarden(Database& db, const QString& typed) {
    // Two candidates are tried in order: the designation built from the typed text, then the text
    // as typed.
    const QString designation = numberSuffixBlank(trailingRun(typed));
    for (const QString& candidate : {designation, typed}) {
        if (candidate.isEmpty()) continue;
        const auto byBez = db.select(QStringLiteral("SELECT GNr FROM GARTEN WHERE GBez = ?"), {candidate});
        // A designation counts only when exactly one garden has it; with two, the candidate is
        // tried as the key GNr instead.
        if (byBez.size() == 1) return byBez.front().text("GNr");
        if (const auto byKey = db.selectOne(QStringLiteral("SELECT GNr FROM GARTEN WHERE GNr = ?"), {candidate}))
            return byKey->text("GNr");
    }
    return std::nullopt;
}

// Refusals come in this order: no garden at all, none free, not a member, unknown garden, garden
// leased. Example: a member holding "A" assigned "B" has the row's GNr changed to "B", then "A" is
// flagged free and "B" taken.
bool assignGarden(AppContext& app, int pnr, const QString& gnr) {
    Database& db = app.db;
    if (!anyGarden(db)) {
        app.ui.information(kNoGardens);
        return false;
    }
    if (!hasFreeGarden(db)) {
        app.ui.information(QStringLiteral("Es sind keine Gärten mehr frei!"));
        return false;
    }
    if (!isMember(db, pnr)) {
        app.ui.error(QStringLiteral("Nur ein Mitglied kann einen Garten pachten."));
        return false;
    }
    const auto garden = db.selectOne(QStringLiteral("SELECT GBez FROM GARTEN WHERE GNr = ?"), {gnr});
    if (!garden) {
        app.ui.error(QStringLiteral("Den Garten %1 gibt es nicht.").arg(gnr.trimmed()));
        return false;
    }
    // Only free gardens are offered: a second tenant would be charged the same lease twice.
    if (db.scalar(QStringLiteral("SELECT count(*) FROM PAECHTER WHERE GNr = ?"), {gnr}).toInt() > 0) {
        app.ui.error(QStringLiteral("Der Garten %1 ist bereits verpachtet.").arg(garden->text("GBez").trimmed()));
        return false;
    }
    // The tenancy change and both flag updates are committed together at step.commit().
    storage::Transaction step(db);
    const QStringList held = gardensOf(db, pnr);
    if (held.isEmpty()) {
        storage::insertRow(db, QStringLiteral("PAECHTER"), {{"MNr", pnr}, {"GNr", gnr}});
    } else {
        // Only the first held garden moves; a member's further tenancy rows stay as they are.
        storage::updateRows(db, QStringLiteral("PAECHTER"), {{"GNr", gnr}}, QStringLiteral("MNr = ? AND GNr = ?"),
                            {pnr, held.front()});
        syncTenantFlag(db, held.front());
    }
    syncTenantFlag(db, gnr);
    step.commit();
    return true;
}

// An empty gnr means the member's first garden.
bool removeGarden(AppContext& app, int pnr, const QString& gnr) {
    if (!anyGarden(app.db)) {
        app.ui.information(kNoGardens);
        return false;
    }
    QStringList held = gardensOf(app.db, pnr);
    // A gnr that is not among the member's gardens leaves the list empty, and the function returns
    // false without a message.
    if (!gnr.isEmpty()) held = held.contains(gnr) ? QStringList{gnr} : QStringList{};
    if (held.isEmpty()) return false;
    // The question names the garden and its tenant, each as the user knows them.
    const QString garden = app.db.scalar(QStringLiteral("SELECT TRIM(COALESCE(GBez, GNr)) FROM GARTEN WHERE GNr = ?"),
                                         {held.front()}).toString();
    // When the designation query gives an empty text, the trimmed GNr names the garden instead.
    if (!app.ui.confirmOkCancel(QStringLiteral("Soll die Gartenzuordnung wirklich gelöscht werden?\nGarten %1 – %2")
                                    .arg(garden.isEmpty() ? held.front().trimmed() : garden, personNameVorname(app.db, pnr))))
        return false;
    storage::Transaction step(app.db);
    // Deletes just the one tenancy row; the member's other gardens remain.
    storage::deleteRows(app.db, QStringLiteral("PAECHTER"), QStringLiteral("MNr = ? AND GNr = ?"), {pnr, held.front()});
    syncTenantFlag(app.db, held.front());
    step.commit();
    return true;
}

void removeAllTenancies(Database& db, int pnr) {
    // The gardens are read before the delete, since afterwards gardensOf would find none to free.
    const QStringList held = gardensOf(db, pnr);
    storage::deleteRows(db, QStringLiteral("PAECHTER"), QStringLiteral("MNr = ?"), {pnr});
    for (const QString& gnr : held) syncTenantFlag(db, gnr);
}

}  // namespace plvx::masterdata
