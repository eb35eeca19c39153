/*
 * Runs the consistency checks of one meter kind and writes their findings into the run protocol
 * kept in the database. Each check clears that protocol, writes a heading with the current date
 * and a dashed rule whose length the kind sets, then one line per problem, and returns the problem
 * count. The placeholders $FLAG, $METERS and $SETTLEMENTS are filled in by the kind's sql(), so
 * one set of statements serves both kinds. Protocol writes and repairs run inside transactions
 * that are committed at the end of each step.
 */
#include "consumption/consumption_checks.h"

#include "common/clock.h"
#include "storage/database.h"
#include "storage/program_status.h"
#include "storage/transaction.h"
#include "storage/run_protocol.h"

namespace plvx::consumption {
namespace {

// Formats the clock's current date as zero-padded day and month with a four-digit year, for the
// protocol headings.
QString today(const AppContext& app) { return app.clock.today().toString(QStringLiteral("dd.MM.yyyy")); }

// Table and field names come from the kind's description, never from input.
}  // namespace

int checkGardens(AppContext& app, const KindInfo& kind) {
    // The protocol is cleared and its heading written inside the first transaction, so they commit
    // together with the flag repair.
    storage::RunProtocol protocol(app.db);
    {
        // One statement: every flag is repaired, or none.
        storage::Transaction tx(app.db);
        protocol.clear();
        protocol.append(QStringLiteral("Prüfprotokoll Zuordnung: Garten -> ") + kind.meterWord +
                        QStringLiteral(" erstellt am ") + today(app));
        // A rule of dashes under the heading; the kind gives its length so it matches that kind's
        // heading.
        protocol.append(QString(kind.gardenCheckDashes, u'-'));
        // A meter counts only while it is not deleted, with a NULL Geloescht treated as 0, so a
        // garden whose meters are all deleted gets flag 0.
        app.db.exec(kind.sql(QStringLiteral("UPDATE GARTEN SET $FLAG = CASE WHEN EXISTS (SELECT 1 FROM $METERS M "
                                             "WHERE M.GNr = GARTEN.GNr AND COALESCE(M.Geloescht, 0) = 0) THEN 1 ELSE 0 END")));
        tx.commit();
    }
    int count = 0;
    // The second transaction covers the listing and the total, and it reads the flags the block
    // above has already committed.
    storage::Transaction tx(app.db);
    for (const storage::Row& g :
         app.db.select(kind.sql(QStringLiteral("SELECT GBez FROM GARTEN WHERE COALESCE($FLAG, 0) = 0 ORDER BY GNr")))) {
        protocol.append(QStringLiteral("Garten Nr. ") + g.text(QStringLiteral("GBez")) + kind.gardenCheckLine);
        ++count;
    }
    protocol.append(QStringLiteral("Gärten ohne Zaehlerzuordnung: ") + QString::number(count));
    tx.commit();
    return count;
}

int checkTenants(AppContext& app, const KindInfo& kind) {
    storage::RunProtocol protocol(app.db);
    storage::Transaction tx(app.db);
    protocol.clear();
    protocol.append(QStringLiteral("Prüfprotokoll Pächterzuordnung  erstellt am ") + today(app));
    protocol.append(QString(kind.tenantCheckDashes, u'-'));
    int count = 0;
    // The LEFT JOIN keeps meters whose GNr matches no garden: G.Paechter is then NULL, COALESCE
    // turns it into 0, and the meter is listed with the garden part empty.
    for (const storage::Row& m : app.db.select(kind.sql(
             QStringLiteral("SELECT M.ZNr, G.GBez FROM $METERS M LEFT JOIN GARTEN G ON G.GNr = M.GNr "
                                  "WHERE COALESCE(M.Geloescht, 0) = 0 AND COALESCE(G.Paechter, 0) = 0 ORDER BY M.IZNr")))) {
        protocol.append(m.text(QStringLiteral("ZNr")) + u'/' + m.text(QStringLiteral("GBez")) + kind.tenantCheckLine);
        ++count;
    }
    // An empty line separates the list from the total.
    protocol.append(QString());
    protocol.append(QStringLiteral("Fehlende Pächterzuordnungen: ") + QString::number(count));
    tx.commit();
    return count;
}

int checkSettlements(AppContext& app, const KindInfo& kind) {
    const auto status = storage::readProgramStatus(app.db);
    // Without a stored program status, the billing year falls back to the clock's year.
    const int year = status ? status->Jahresrechnung : app.clock.year();
    storage::RunProtocol protocol(app.db);
    storage::Transaction tx(app.db);
    protocol.clear();
    protocol.append(QStringLiteral("Prüfprotokoll ") + kind.settlementPrefix + u' ' + QString::number(year) +
                    QStringLiteral(" erstellt am ") + today(app));
    protocol.append(QString(kind.settlementCheckDashes, u'-'));
    // The meter's first settlement of the year and whether it has the types that complete it.
    const QString query = kind.sql(QStringLiteral(
        "SELECT M.ZNr, "
        " (SELECT A.RTyp FROM $SETTLEMENTS A WHERE A.ZNr = M.IZNr AND A.Jahr = ?1 ORDER BY A.ZNrSort, A.RNr LIMIT 1) AS Erste, "
        " EXISTS (SELECT 1 FROM $SETTLEMENTS A WHERE A.ZNr = M.IZNr AND A.Jahr = ?1 AND A.RTyp = 'EoZ') AS MitEoZ, "
        " EXISTS (SELECT 1 FROM $SETTLEMENTS A WHERE A.ZNr = M.IZNr AND A.Jahr = ?1 AND A.RTyp = 'EmZ') AS MitEmZ "
        "FROM $METERS M WHERE COALESCE(M.Geloescht, 0) = 0 ORDER BY M.IZNr"));
    int count = 0;
    // ?1 is bound once to the year and reused by all three subqueries.
    for (const storage::Row& m : app.db.select(query, {year})) {
        const QString znr = m.text(QStringLiteral("ZNr"));
        const QString first = m.text(QStringLiteral("Erste"));
        QString line;
        // The three cases are tried in order and exclude each other; a first settlement of any
        // other type leaves line empty, and the meter is skipped below.
        if (m.isNull(QStringLiteral("Erste")))
            line = znr + kind.noSettlementLine;
        else if (first == u"End" && !m.boolean(QStringLiteral("MitEoZ")))
            line = znr + QStringLiteral(" : Endabrechnung, aber keine Erstabrechnung vorhanden");
        else if (first == u"ZwV" && !m.boolean(QStringLiteral("MitEmZ")))
            line = znr + kind.interimWithoutFirst;
        if (line.isEmpty()) continue;
        protocol.append(line);
        ++count;
    }
    protocol.append(QString());
    protocol.append(kind.missingSettlements + QString::number(count));
    tx.commit();
    return count;
}

}  // namespace plvx::consumption
