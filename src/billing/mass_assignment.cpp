/*
 * Assigns a levy or insurance of the billing year to members in bulk, removes such assignments,
 * and rewrites the RNr of existing ones. Each operation runs in a storage::RunScope that commits
 * in blocks, so a cancel or failure keeps the blocks already committed. assignToMembers fixes
 * amount and step by fee kind, lists members by fee key and upserts one row per person.
 * cancelAssignments deletes rows by ZNr. assignAllItems and cancelAllItems call the single-item
 * functions quietly for each item of the year. updateSortOrder walks the items, and graduated
 * insurances step by step.
 */
#include "billing/mass_assignment.h"

#include "billing/billing_year.h"
#include "billing/insurance_rates.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"

namespace plvx::billing {

namespace {

QString single(ItemKind kind) { return kind == ItemKind::Levy ? QStringLiteral("Umlage") : QStringLiteral("Versicherung"); }

QString errorContext(ItemKind kind) {
    return kind == ItemKind::Levy ? QStringLiteral("Mitglied_Umlage") : QStringLiteral("Mitglied_Versicherung");
}

// Counts a null Geloescht as not deleted. Mitglied must be exactly 1.
const QString kMembers = QStringLiteral("coalesce(Geloescht, 0) = 0 AND Mitglied = 1");

// Writes the assignment of the pair: updated where it exists, else inserted.
void upsert(storage::Database& db, ItemKind kind, int nr, int pnr, const storage::Values& values) {
    // The update comes first, and changes() reports the rows that statement touched. Zero means
    // the pair has no row, so one is inserted with the key, MNr and the values. Several rows for
    // one pair are all updated.
    storage::updateRows(db, assignmentTable(kind), values, itemKey(kind) + QStringLiteral(" = ? AND MNr = ?"), {nr, pnr});
    if (db.changes() > 0) return;
    storage::Values all{{itemKey(kind), nr}, {"MNr", pnr}};
    all.insert(all.end(), values.begin(), values.end());
    storage::insertRow(db, assignmentTable(kind), all);
}

std::vector<storage::Row> assignmentRows(storage::Database& db, ItemKind kind, const QString& where,
                                         const QVariantList& params) {
    // where and params come from the caller. ZNr order makes the processing order stable.
    return db.select(QStringLiteral("SELECT ZNr FROM ") + assignmentTable(kind) + QStringLiteral(" WHERE ") + where +
                         QStringLiteral(" ORDER BY ZNr"),
                     params);
}

}  // namespace

const QStringList& bulkKeys() {
    // Built once, on first call, as a function-local static.
    static const QStringList keys = {QStringLiteral("a"), QStringLiteral("f"), QStringLiteral("-"), QStringLiteral("e")};
    return keys;
}

int countMembersWithKey(storage::Database& db, const QString& key) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM PERSON WHERE Beitragsschluessel = ? AND ") + kMembers, {key})
        .toInt();
}

// With no keys, every member is listed. Otherwise one alternative is added per key: {"a","f"}
// gives AND ((Beitragsschluessel = ?) OR (Beitragsschluessel = ?)) with params a, f.
std::vector<int> bulkPersons(storage::Database& db, const QStringList& keys) {
    QString where = kMembers;
    QVariantList params;
    if (!keys.isEmpty()) {
        QStringList alternatives;
        for (const QString& k : keys) {
            alternatives << QStringLiteral("(Beitragsschluessel = ?)");
            params << k;
        }
        where += QStringLiteral(" AND (") + alternatives.join(QStringLiteral(" OR ")) + u')';
    }
    std::vector<int> list;
    for (const auto& r : db.select(QStringLiteral("SELECT PNr FROM PERSON WHERE ") + where +
                                       QStringLiteral(" ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr"),
                                   params))
        list.push_back(r.toInt("PNr"));
    return list;
}

std::optional<int> assignToMembers(AppContext& app, ItemKind kind, int nr, const QStringList& keys, const BulkFee& fee,
                                   bool quiet) {
    if (refusedInDisplayMode(app)) return std::nullopt;
    const int year = billingYear(app.db);
    const auto item = itemByNr(app.db, kind, nr);
    // Returns nullopt without a message when the item is missing or belongs to another year.
    if (!item || item->Jahr != year) return std::nullopt;

    // Every row gets Jahr and RNr = the item's Nummer. A levy adds nothing more, so its rows carry
    // no Betrag or StaffelNr.
    storage::Values fixed{{"Jahr", year}, {"RNr", item->Nummer}};
    // Individual insurances ask an amount per person inside the loop, so `fixed` holds no amount
    // for them.
    const bool individual = kind == ItemKind::Insurance && item->Beitragsart == kFeeIndividual;
    if (kind == ItemKind::Insurance && item->Beitragsart == kFeeUniform) {
        fixed.emplace_back(QStringLiteral("Betrag"), storage::mv(item->Betrag));
        fixed.emplace_back(QStringLiteral("StaffelNr"), 0);
    } else if (kind == ItemKind::Insurance && item->Beitragsart == kFeeGraduated) {
        // The chosen step must belong to this insurance, otherwise nothing is done.
        const auto st = stepByEnr(app.db, fee.stepEnr);
        if (!st || st->VNr != nr) return std::nullopt;  // the dialog offers only the item's steps
        fixed.emplace_back(QStringLiteral("Betrag"), storage::mv(st->Betrag));
        fixed.emplace_back(QStringLiteral("StaffelNr"), st->ENr);
    }

    // n sizes the commit block from the keys. With empty keys, as assignAllItems passes, n is 0
    // while persons holds every member.
    int n = 0;
    for (const QString& k : keys) n += countMembersWithKey(app.db, k);
    const auto persons = bulkPersons(app.db, keys);
    int done = 0;
    // The bar moves with every committed block.
    storage::RunScope run(app, {.caption = QStringLiteral("Mitglieder zuordnen"), .commitBlock = commitBlock(n),
                                .errorContext = errorContext(kind)});
    if (!run.started()) return std::nullopt;
    // The progress step is the commit block, or the whole list as one step when commitBlock(n) is
    // 0.
    run.progress(item->Bezeichnung, int(persons.size()), commitBlock(n) > 0 ? commitBlock(n) : int(persons.size()));
    try {
        for (int pnr : persons) {
            storage::Values values = fixed;
            if (individual) {
                const auto name = app.db.selectOne(QStringLiteral("SELECT Name, Vorname FROM PERSON WHERE PNr = ?"), {pnr});
                const QString shown = name ? name->text("Name") + QStringLiteral(", ") + name->text("Vorname") : QString();
                // Uses the caller's askAmount when set, else the dialog. No amount asks whether to
                // stop everything. Yes breaks out of the loop, and finish then still commits the
                // rows so far. No skips this person.
                const auto amount = fee.askAmount ? fee.askAmount(pnr, shown)
                                                  : askIndividualFee(app.ui, item->Bezeichnung, shown);
                if (!amount) {
                    if (app.ui.confirmYesNo(QStringLiteral("Wollen Sie die Zuordnung ganz abbrechen?"))) break;
                    continue;
                }
                values.emplace_back(QStringLiteral("Betrag"), storage::mv(*amount));
                values.emplace_back(QStringLiteral("StaffelNr"), 0);
            }
            upsert(app.db, kind, nr, pnr, values);
            // done counts every upsert, including updates of rows that already existed.
            ++done;
            // "Abbrechen" keeps the blocks committed so far, as a failure does.
            if (!run.step()) {
                (void)run.cancel();
                return std::nullopt;
            }
        }
    } catch (const storage::StorageError& e) {
        (void)run.fail(e, QStringLiteral("Die Zuordnung der %1 wurde mit einem Fehler beendet!").arg(single(kind)));
        return std::nullopt;
    }
    // quiet passes an empty message. When finish fails, nullopt is returned instead of the count.
    if (!run.finish(quiet ? QString() : QStringLiteral("Die %1 wurde %2 Personen zugeordnet.").arg(single(kind)).arg(done)))
        return std::nullopt;
    return done;
}

std::optional<int> cancelAssignments(AppContext& app, ItemKind kind, int nr, bool quiet) {
    if (refusedInDisplayMode(app)) return std::nullopt;
    if (!quiet &&
        !app.ui.confirmOkCancel(QStringLiteral("Sollen a l l e Zuordnungen dieser %1 gelöscht werden?").arg(single(kind))))
        return std::nullopt;
    const QString where = itemKey(kind) + QStringLiteral(" = ?");
    // Counted first, so 0 returns 0 without opening a run or touching progress.
    const int count = app.db.scalar(QStringLiteral("SELECT count(*) FROM ") + assignmentTable(kind) +
                                        QStringLiteral(" WHERE ") + where,
                                    {nr})
                          .toInt();
    if (count == 0) return 0;
    int done = 0;
    storage::RunScope run(app, {.caption = QStringLiteral("Zuordnungen aufheben"), .commitBlock = commitBlock(count),
                                .errorContext = errorContext(kind)});
    if (!run.started()) return std::nullopt;
    try {
        // The ZNr list is read before the deletes. Each row is then deleted alone, and run.row
        // advances progress and block commits.
        for (const auto& r : assignmentRows(app.db, kind, where, {nr})) {
            storage::deleteRows(app.db, assignmentTable(kind), QStringLiteral("ZNr = ?"), {r.integer("ZNr")});
            ++done;
            run.row();
        }
    } catch (const storage::StorageError& e) {
        (void)run.fail(e, quiet ? QString()
                         : kind == ItemKind::Levy
                             ? QStringLiteral("Das Aufheben der Umlagenzuordnung wurde mit einem Fehler beendet!")
                             : QStringLiteral("Das Aufheben der Versicherungszuordnung wurde mit einem Fehler beendet!"));
        return std::nullopt;
    }
    if (!run.finish(quiet ? QString() : QStringLiteral("Es wurde die Zuordnung zu %1 Personen aufgehoben.").arg(done)))
        return std::nullopt;
    return done;
}

bool assignAllItems(AppContext& app, ItemKind kind) {
    if (refusedInDisplayMode(app)) return false;
    const QString question = kind == ItemKind::Levy
                                 ? QStringLiteral("A L L E Umlagen werden allen Mitgliedern zugeordnet.")
                                 : QStringLiteral("Die Versicherungen mit einheitlichem Beitrag\n\rwerden allen Mitgliedern zugeordnet.");
    if (!app.ui.confirmOkCancel(question)) return false;
    // Insurances other than uniform ones are skipped, since they need an amount or step per
    // person. The loop stops at the first nullopt, and items before it keep their assignments; a
    // count of 0 still counts as success.
    for (const YearlyItem& item : itemsOfYear(app.db, kind, billingYear(app.db))) {
        if (kind == ItemKind::Insurance && item.Beitragsart != kFeeUniform) continue;
        if (!assignToMembers(app, kind, item.nr, {}, {}, true)) return false;
    }
    return true;
}

bool cancelAllItems(AppContext& app, ItemKind kind) {
    if (refusedInDisplayMode(app)) return false;
    const QString question = kind == ItemKind::Levy ? QStringLiteral("ACHTUNG: A L L E Umlagenzuordnungen werden gelöscht!")
                                                    : QStringLiteral("ACHTUNG: A L L E Versicherungszuordnungen werden gelöscht!");
    if (!app.ui.confirmOkCancel(question)) return false;
    // cancelAssignments returns 0, not nullopt, for an item without rows, so such items do not
    // stop the loop.
    for (const YearlyItem& item : itemsOfYear(app.db, kind, billingYear(app.db)))
        if (!cancelAssignments(app, kind, item.nr, true)) return false;
    return true;
}

bool updateSortOrder(AppContext& app, ItemKind kind) {
    if (refusedInDisplayMode(app)) return false;
    // Every item, a graduated insurance step by step, everything else under StaffelNr 0.
    struct Group {
        // Points into `items`, which lives until the function returns and is not changed after the
        // groups are built.
        const YearlyItem* item;
        int staffel;
        QString label;
    };
    const auto items = itemsOfYear(app.db, kind, billingYear(app.db));
    std::vector<Group> groups;
    // A graduated insurance with steps 4 and 5 yields two groups, labelled with the item and step
    // names. Every other item yields one group with staffel 0.
    for (const YearlyItem& item : items) {
        if (kind == ItemKind::Insurance && item.Beitragsart == kFeeGraduated) {
            for (const FeeStep& st : stepsOf(app.db, item.nr))
                groups.push_back({&item, st.ENr, item.Bezeichnung + u' ' + st.Bezeichnung});
        } else {
            groups.push_back({&item, 0, item.Bezeichnung});
        }
    }
    storage::RunScope run(app, {.caption = QStringLiteral("Sortierung aktualisieren"), .errorContext = errorContext(kind)});
    if (!run.started()) return false;
    run.progress(QString(), int(groups.size()));
    try {
        for (const Group& g : groups) {
            // Insurances also match StaffelNr, with null counted as 0. Levy groups match on the
            // key alone.
            QString where = itemKey(kind) + QStringLiteral(" = ?");
            QVariantList params{g.item->nr};
            if (kind == ItemKind::Insurance) {
                where += QStringLiteral(" AND coalesce(StaffelNr, 0) = ?");
                params << g.staffel;
            }
            const auto rows = assignmentRows(app.db, kind, where, params);
            // The commit block is resized for each group from that group's row count.
            run.setCommitBlock(commitBlock(int(rows.size())));
            for (const auto& r : rows) {
                // Sets RNr to the item's current Nummer, so assignment rows follow a renumbered
                // item.
                storage::updateRows(app.db, assignmentTable(kind), {{"RNr", g.item->Nummer}}, QStringLiteral("ZNr = ?"),
                                    {r.integer("ZNr")});
                run.row();
            }
            // stepItem advances per group and shows its label. A false result ends the run as
            // cancelled.
            if (!run.stepItem(g.label)) return run.cancel();
        }
    } catch (const storage::StorageError& e) {
        return run.fail(e, QStringLiteral("Die Sortierung konnte nicht vollständig aktualisiert werden!"));
    }
    return run.finish();
}

}  // namespace plvx::billing
