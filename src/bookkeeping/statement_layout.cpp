/*
 * Builds the grid queries and the edits of one statement layout, using BILANZAUFBAU and
 * BILANZZEILEN for the balance sheet and GUVAUFBAU and GUVZEILEN otherwise. Reads go straight to
 * the database. Each write runs in its own transaction that commits only at its end, and a
 * StorageError is reported under the table's name and turned into false, so callers get a plain
 * success flag.
 */
#include "bookkeeping/statement_layout.h"

#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

QString StatementLayout::layoutTable() const {
    return kind_ == StatementKind::Bilanz ? QStringLiteral("BILANZAUFBAU") : QStringLiteral("GUVAUFBAU");
}
QString StatementLayout::assignmentTable() const {
    return kind_ == StatementKind::Bilanz ? QStringLiteral("BILANZZEILEN") : QStringLiteral("GUVZEILEN");
}

QString StatementLayout::linesQuery() const {
    return QStringLiteral("SELECT Zeile, Text, Stufe, Schriftgroesse, Fett, Kursiv, Unterstrichen FROM ") + layoutTable() +
           QStringLiteral(" ORDER BY Zeile");
}

// The placeholders are numbered, so ?1 binds the year and ?2 the line. The LEFT JOIN keeps
// assignments whose account is missing in that year, leaving them with no Bezeichnung.
QString StatementLayout::assignmentsQuery(bool ofOneLine) const {
    return QStringLiteral("SELECT z.KontoNr, k.Bezeichnung, z.ZeilenNr FROM ") + assignmentTable() +
           QStringLiteral(" z LEFT JOIN KONTO k ON k.KNr = z.KontoNr AND k.Jahr = ?1") +
           (ofOneLine ? QStringLiteral(" WHERE z.ZeilenNr = ?2") : QString()) + QStringLiteral(" ORDER BY z.ZeilenNr, z.KontoNr");
}

// Starts from KONTO and left-joins the assignments, so accounts on no line still appear. The
// balance sheet takes accounts below 2000 and the other statement 2000 to 8999.
QString StatementLayout::accountsQuery() const {
    return QStringLiteral("SELECT k.KNr, k.Bezeichnung, z.ZeilenNr FROM KONTO k LEFT JOIN ") + assignmentTable() +
           QStringLiteral(" z ON z.KontoNr = k.KNr WHERE k.Jahr = ? AND ") +
           (kind_ == StatementKind::Bilanz ? QStringLiteral("k.KNr < 2000") : QStringLiteral("k.KNr > 1999 AND k.KNr < 9000")) +
           QStringLiteral(" ORDER BY k.KNr");
}

std::optional<LayoutLine> StatementLayout::line(int zeile) {
    // Only the first row is used; when no row has that number, nothing is returned.
    const auto rows = app_.db.select(QStringLiteral("SELECT * FROM ") + layoutTable() + QStringLiteral(" WHERE Zeile = ?"), {zeile});
    if (rows.empty()) return std::nullopt;
    const auto& r = rows.front();
    return LayoutLine{r.toInt("Zeile"), r.text("Text"), r.text("Stufe"), r.toInt("Schriftgroesse"),
                      r.boolean("Fett"), r.boolean("Kursiv"), r.boolean("Unterstrichen")};
}

bool StatementLayout::saveLine(const LayoutLine& l, std::optional<int> previous) {
    // A number of 0 or below counts as a line the user left empty: nothing is written and the call
    // still succeeds.
    if (l.Zeile <= 0) return true;
    try {
        storage::Transaction tx(app_.db);
        if ((!previous || *previous != l.Zeile) &&
            app_.db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + layoutTable() + QStringLiteral(" WHERE Zeile = ?"), {l.Zeile})
                    .toInt() > 0) {
            app_.ui.error(QStringLiteral("Die Zeile %1 ist schon vorhanden.").arg(l.Zeile));
            return false;
        }
        const storage::Values values{{"Zeile", l.Zeile},   {"Text", l.Text},     {"Stufe", l.Stufe},
                                     {"Schriftgroesse", l.Schriftgroesse}, {"Fett", l.Fett}, {"Kursiv", l.Kursiv},
                                     {"Unterstrichen", l.Unterstrichen}};
        // A change updates the row found by its old number, so the number itself can change in the
        // same write.
        if (previous)
            storage::updateRows(app_.db, layoutTable(), values, QStringLiteral("Zeile = ?"), {*previous});
        else
            storage::insertRow(app_.db, layoutTable(), values);
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, layoutTable(), e.messages(), e.technical());
        return false;
    }
}

bool StatementLayout::deleteLine(int zeile) {
    try {
        storage::Transaction tx(app_.db);
        storage::deleteRows(app_.db, layoutTable(), QStringLiteral("Zeile = ?"), {zeile});
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, layoutTable(), e.messages(), e.technical());
        return false;
    }
}

bool StatementLayout::unassign(int knr) {
    // This check runs before the transaction. Every assignment row of the account is then deleted,
    // whatever its line.
    if (app_.db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + assignmentTable() + QStringLiteral(" WHERE KontoNr = ?"), {knr})
            .toInt() == 0) {
        app_.ui.error(QStringLiteral("Das Konto %1 ist keiner Zeile zugeordnet.").arg(knr));
        return false;
    }
    try {
        storage::Transaction tx(app_.db);
        storage::deleteRows(app_.db, assignmentTable(), QStringLiteral("KontoNr = ?"), {knr});
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app_.ui, app_.log, assignmentTable(), e.messages(), e.technical());
        return false;
    }
}

}  // namespace plvx::bookkeeping
