/*
 * Assigns a new account to a statement line. The account number picks the balance-sheet or
 * result-statement tables, and an account already assigned is left alone. The line comes from the
 * group's lowest-numbered assigned account whose line exists at Stufe '0'. Otherwise it comes from
 * the line the shipped content names for the group, if the layout still has it.
 */
#include "storage/statement_lines.h"

#include "storage/initial_content.h"
#include "storage/row_writer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace plvx::storage {

namespace {

// The lines the shipped layouts give each group: "_group_lines" of the initial content.
const QJsonObject& shippedGroupLines() {
    // Parsed once, on first use. A missing key gives an empty object, so lookups find no line.
    static const QJsonObject lines =
        QJsonDocument::fromJson(shippedInitialContent()).object().value(QStringLiteral("_group_lines")).toObject();
    return lines;
}

}  // namespace

void placeOnGroupLine(Database& db, int knr, int kgr) {
    // Accounts from 9000 on return without writing anything.
    if (knr >= 9000) return;
    const bool balance = knr < 2000;
    const QString assignments = balance ? QStringLiteral("BILANZZEILEN") : QStringLiteral("GUVZEILEN");
    const QString layout = balance ? QStringLiteral("BILANZAUFBAU") : QStringLiteral("GUVAUFBAU");
    // An existing assignment is kept, so no second row is written.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + assignments + QStringLiteral(" WHERE KontoNr = ?"), {knr}).toInt() > 0)
        return;
    // Joins assigned accounts to group kgr through its account range in KONTENRAHMEN and takes the
    // lowest account's line.
    QVariant line = db.scalar(QStringLiteral("SELECT z.ZeilenNr FROM ") + assignments +
                                  QStringLiteral(" z JOIN KONTENRAHMEN g ON z.KontoNr BETWEEN g.Anfangskonto AND g.Endkonto"
                                                 " JOIN ") +
                                  layout + QStringLiteral(" a ON a.Zeile = z.ZeilenNr AND a.Stufe = '0'"
                                                          " WHERE g.Kgr = ? ORDER BY z.KontoNr LIMIT 1"),
                              {kgr});
    if (line.isNull()) {
        // The lookup is keyed by table name, then by group number as text.
        const QJsonValue shipped = shippedGroupLines().value(assignments).toObject().value(QString::number(kgr));
        if (shipped.isDouble() &&
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + layout + QStringLiteral(" WHERE Zeile = ? AND Stufe = '0'"),
                      {shipped.toInt()})
                    .toInt() > 0)
            line = shipped.toInt();
    }
    // Nothing is written when neither source gives a line.
    if (!line.isNull()) insertRow(db, assignments, {{"KontoNr", knr}, {"ZeilenNr", line}});
}

}  // namespace plvx::storage
