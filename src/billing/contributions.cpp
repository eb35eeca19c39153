/*
 * Reads and writes the fee amounts per fee key in BEITRAGSSTATUS and the names of the two extra
 * contributions in VEREIN. One static binding maps the columns to Contribution fields: it gives
 * the select list, turns rows into structs and yields the update values, so a field added there
 * changes all three. Amounts are saved in one transaction each; names go through
 * writeVereinFields.
 */
#include "billing/contributions.h"

#include "billing/billing_year.h"
#include "billing/verein_fields.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::billing {

namespace {

const storage::RecordBinding<Contribution>& contributionBinding() {
    using storage::field;
    // Built once, on first use; the column order here is the order of the SELECT list made from
    // names().
    static const storage::RecordBinding<Contribution> b(QStringLiteral("BEITRAGSSTATUS"), {
        field("Kennzeichen", &Contribution::Kennzeichen),
        field("Nummer", &Contribution::Nummer),
        field("Bezeichnung", &Contribution::Bezeichnung),
        field("BeitragLand", &Contribution::BeitragLand),
        field("BeitragVerein", &Contribution::BeitragVerein),
        field("Beitrag1", &Contribution::Beitrag1),
        field("Beitrag2", &Contribution::Beitrag2),
    });
    return b;
}

Contribution fromRow(const storage::Row& r) { return contributionBinding().read(r); }

QString selectContributions() {
    // The trailing space lets callers append their WHERE clause directly.
    return QStringLiteral("SELECT ") + contributionBinding().names().join(QStringLiteral(", ")) +
           QStringLiteral(" FROM BEITRAGSSTATUS ");
}

}  // namespace

std::vector<Contribution> listContributions(storage::Database& db) {
    std::vector<Contribution> list;
    // '-' is excluded here and in contributionOf, so it can be neither listed nor saved.
    for (const auto& r : db.select(selectContributions() + QStringLiteral("WHERE Kennzeichen <> '-' ORDER BY Nummer")))
        list.push_back(fromRow(r));
    return list;
}

std::optional<Contribution> contributionOf(storage::Database& db, const QString& key) {
    const auto r = db.selectOne(selectContributions() + QStringLiteral("WHERE Kennzeichen = ? AND Kennzeichen <> '-'"), {key});
    if (!r) return std::nullopt;
    return fromRow(*r);
}

bool saveContribution(AppContext& app, const Contribution& c) {
    if (refusedInDisplayMode(app)) return false;
    // Since contributionOf excludes '-', that key is also refused as unknown.
    if (!contributionOf(app.db, c.Kennzeichen)) {
        app.ui.information(QStringLiteral("Unbekannter Beitragsschlüssel: ") + c.Kennzeichen);
        return false;
    }
    // The invoice charges a fee only when it is above 0: a negative one would vanish from the
    // invoices without a word.
    for (const Money& m : {c.BeitragLand, c.BeitragVerein, c.Beitrag1, c.Beitrag2}) {
        // The negative check comes first, and only an amount of 0 or more reaches the limit check.
        // The first problem found stops the save.
        const QString problem = m.isNegative() ? QStringLiteral("Der Beitrag darf nicht negativ sein!") : feeLimitProblem(m);
        if (!problem.isEmpty()) {
            app.ui.error(problem);
            return false;
        }
    }
    try {
        storage::Transaction step(app.db);
        storage::updateRows(app.db, QStringLiteral("BEITRAGSSTATUS"),
                            contributionBinding().values(c, {"BeitragLand", "BeitragVerein", "Beitrag1", "Beitrag2"}),
                            QStringLiteral("Kennzeichen = ?"), {c.Kennzeichen});
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Beitragsstatus"), e.messages(), e.technical());
        return false;
    }
}

ContributionNames loadContributionNames(storage::Database& db) {
    ContributionNames n;
    const auto r = db.selectOne(
        QStringLiteral("SELECT TextBeitrag1, KurztextBeitrag1, TextBeitrag2, KurztextBeitrag2 FROM VEREIN LIMIT 1"));
    // Without a VEREIN row all four names stay empty.
    if (!r) return n;
    n.TextBeitrag1 = r->text("TextBeitrag1");
    n.KurztextBeitrag1 = r->text("KurztextBeitrag1");
    n.TextBeitrag2 = r->text("TextBeitrag2");
    n.KurztextBeitrag2 = r->text("KurztextBeitrag2");
    return n;
}

ContributionNames ensureContributionNames(AppContext& app) {
    ContributionNames n = loadContributionNames(app.db);
    storage::Values v;
    // A name of blanks only also counts as empty, and its short text is replaced with it, whatever
    // that short text held.
    if (n.TextBeitrag1.trimmed().isEmpty()) {
        n.TextBeitrag1 = QStringLiteral("Beitrag 1");
        n.KurztextBeitrag1 = QStringLiteral("Beitr.1");
        // Plain assignment works here because v is still empty; the second block appends.
        v = {{"TextBeitrag1", n.TextBeitrag1}, {"KurztextBeitrag1", n.KurztextBeitrag1}};
    }
    if (n.TextBeitrag2.trimmed().isEmpty()) {
        n.TextBeitrag2 = QStringLiteral("Beitrag 2");
        n.KurztextBeitrag2 = QStringLiteral("Beitr.2");
        v.emplace_back(QStringLiteral("TextBeitrag2"), n.TextBeitrag2);
        v.emplace_back(QStringLiteral("KurztextBeitrag2"), n.KurztextBeitrag2);
    }
    // Writes only when a default was filled in. Its result is not checked, so the defaults are
    // returned even if the write failed.
    if (!v.empty()) writeVereinFields(app, v);
    return n;
}

bool saveContributionNames(AppContext& app, ContributionNames n) {
    // Each text is filled on its own, and the short texts get a space ("Beitr. 1"), unlike the
    // defaults of ensureContributionNames.
    auto fill = [](QString& text, const char* fallback) {
        if (text.trimmed().isEmpty()) text = QString::fromUtf8(fallback);
    };
    fill(n.TextBeitrag1, "Beitrag 1");
    fill(n.TextBeitrag2, "Beitrag 2");
    fill(n.KurztextBeitrag1, "Beitr. 1");
    fill(n.KurztextBeitrag2, "Beitr. 2");
    // All four fields are written every time, whether filled in or not.
    return writeVereinFields(app, {{"TextBeitrag1", n.TextBeitrag1},
                             {"KurztextBeitrag1", n.KurztextBeitrag1},
                             {"TextBeitrag2", n.TextBeitrag2},
                             {"KurztextBeitrag2", n.KurztextBeitrag2}});
}

}  // namespace plvx::billing
