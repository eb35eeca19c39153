/*
 * Loads and saves a member's five individual text and amount pairs, kept in the MITGLIED columns
 * TextInd1..5 and BetragInd1..5 of the row whose MNr is the person number, and supplies the query
 * for the member list of the dialog. Loading reads the whole row. Saving first checks display mode
 * and the limit of every amount, then writes all ten columns in one transaction.
 */
#include "billing/individual_amounts.h"

#include "billing/billing_year.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::billing {

QString individualMemberQuery() {
    return QStringLiteral("SELECT PNr, Name, Vorname FROM PERSON WHERE coalesce(Geloescht, 0) = 0 AND Mitglied = 1 "
                          "ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr");
}

std::optional<IndividualAmounts> loadIndividualAmounts(storage::Database& db, int pnr) {
    const auto r = db.selectOne(QStringLiteral("SELECT * FROM MITGLIED WHERE MNr = ?"), {pnr});
    // A person without a MITGLIED row gives nothing rather than a set of empty lines.
    if (!r) return std::nullopt;
    IndividualAmounts a;
    // The columns are numbered from 1, so array index 0 maps to TextInd1/BetragInd1 and index 4 to
    // TextInd5/BetragInd5.
    for (int i = 0; i < kIndividualLines; ++i) {
        a.TextInd[size_t(i)] = r->text(QStringLiteral("TextInd%1").arg(i + 1));
        a.BetragInd[size_t(i)] = r->money(QStringLiteral("BetragInd%1").arg(i + 1));
    }
    return a;
}

bool saveIndividualAmounts(AppContext& app, int pnr, const IndividualAmounts& amounts) {
    if (refusedInDisplayMode(app)) return false;
    const QString failed = QStringLiteral("Die Daten konnten nicht gesichert werden.");
    // Every amount is checked before anything is written, so one out-of-range amount rejects the
    // whole save, showing the first problem found.
    for (const Money& m : amounts.BetragInd)
        if (const QString problem = feeLimitProblem(m); !problem.isEmpty()) {
            app.ui.error(problem);
            return false;
        }
    storage::Values v;
    for (int i = 0; i < kIndividualLines; ++i) {
        v.emplace_back(QStringLiteral("TextInd%1").arg(i + 1), amounts.TextInd[size_t(i)]);
        v.emplace_back(QStringLiteral("BetragInd%1").arg(i + 1), storage::mv(amounts.BetragInd[size_t(i)]));
    }
    try {
        storage::Transaction step(app.db);
        storage::updateRows(app.db, QStringLiteral("MITGLIED"), v, QStringLiteral("MNr = ?"), {pnr});
        // A pnr without a member row updates zero rows; the return here comes before commit, so
        // nothing is committed and only the general failure message shows.
        if (app.db.changes() != 1) {
            app.ui.error(failed);
            return false;
        }
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Mitglied"), e.messages(), e.technical());
        app.ui.error(failed);
        return false;
    }
}

}  // namespace plvx::billing
