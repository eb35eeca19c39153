/*
 * Builds report requests for one meter kind's reading list, consumption and settlement overviews,
 * and bills. Each public routine first checks that there is data, telling the user through app.ui
 * and returning nothing when there is none. It then calls base() to bind every connection the
 * layout file reads, and binds again the connections it narrows. The reading list and the bills
 * first write an order number into work columns, ResInt on the meters and RFNr on the settlements,
 * inside a transaction. The report then selects the rows with a positive number and sorts by it,
 * so the numbering must run before the request is used.
 */
#include "consumption/consumption_prints.h"

#include "common/clock.h"
#include "common/interaction.h"
#include "common/money.h"
#include "storage/database.h"
#include "storage/program_status.h"
#include "storage/transaction.h"

#include <QHash>
#include <QSet>

namespace plvx::consumption {
namespace {

// Connection names under which the report layout reaches the shared tables; the kind-specific
// connection names come from KindInfo.
const QString kGarten = QStringLiteral("RvTC_Garten");
const QString kPaechter = QStringLiteral("RvTC_Paechter");
const QString kPerson = QStringLiteral("RvTC_Person");
const QString kKolonie = QStringLiteral("RvTC_Kolonie");
const QString kSettings = QStringLiteral("RvTC_Verbrauchsabrechnung");

// Used both as a WHERE clause and inside subqueries; a NULL Geloescht counts as not deleted.
const QString kNotDeleted = QStringLiteral("COALESCE(Geloescht, 0) = 0");
// Surname and first name sort with the DE collation, and PNr breaks ties so that the order is
// total.
const QString kPersonsByName = QStringLiteral("Name COLLATE DE, Vorname COLLATE DE, PNr");

// The stored program status, or, when none is stored, one whose four years all equal the clock's
// year.
storage::ProgramStatus status(AppContext& app) {
    if (const auto s = storage::readProgramStatus(app.db)) return *s;
    storage::ProgramStatus s;
    s.Jahresrechnung = s.JErstellung = s.Jahresabschluss = s.Kalenderjahr = app.clock.year();
    return s;
}

QString today(const AppContext& app) { return app.clock.today().toString(QStringLiteral("dd.MM.yyyy")); }

// Table names come from the kind's description; restrictions are program text with bound values.
void bind(reports::ReportRequest& r, AppContext& app, const QString& connection, const QString& table,
          const QString& where, const QString& orderBy, const QVariantList& params = {},
          const QString& extraColumns = QString()) {
    // extraColumns starts with its own comma, so it adds computed columns after the asterisk,
    // giving for example "SELECT *, X AS Y FROM T".
    QString sql = QStringLiteral("SELECT *") + extraColumns + QStringLiteral(" FROM ") + table;
    // An empty where adds no WHERE clause, so the connection sees the whole table.
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ") + orderBy;
    // The public routines call this again for connections that base() has already bound, passing
    // narrower restrictions.
    r.bindQuery(connection, app.db, sql, params);
}

// Readings and consumption rows: the newest of a meter first, so that a look-up finds it.
void bindYearRows(reports::ReportRequest& r, AppContext& app, const QString& connection, const QString& table,
                  const QString& where, const QVariantList& params) {
    // Sorted by ZNr and then ENr descending, so within one meter the row with the highest ENr
    // comes first.
    bind(r, app, connection, table, where, QStringLiteral("ZNr, ENr DESC"), params);
}

void bindSettlements(reports::ReportRequest& r, AppContext& app, const KindInfo& kind, const QString& where,
                     const QString& orderBy, const QVariantList& params = {}) {
    // The unit price keeps four decimals; the report reads it as a number.
    bind(r, app, kind.cSettlements, kind.settlementTable, where, orderBy, params,
         QStringLiteral(", ") + kind.unitPriceField + QStringLiteral(" / 10000.0 AS Einzelpreis"));
}

// Every connection of the module, released from earlier restrictions (meters and persons not
// deleted), and the parameters all reports have.
reports::ReportRequest base(AppContext& app, const KindInfo& kind, const QString& report, const QString& title,
                            int currencyYear) {
    reports::ReportRequest r;
    r.file = kind.reportFile;
    r.report = report;
    // An empty title falls back to the report's own name.
    r.title = title.isEmpty() ? report : title;
    // The currency unit is taken for the year the caller passes, either the billing year or the
    // year the report shows.
    r.currency = currencyUnit(currencyYear);
    r.imageDir = app.paths.associationDir();
    r.previewZoom = 80;
    // Only meters that are not deleted; the reading list later narrows this connection to the
    // numbered meters.
    bind(r, app, kind.cMeters, kind.meterTable, kNotDeleted, QStringLiteral("ZNr, IZNr"));
    bind(r, app, kGarten, QStringLiteral("GARTEN"), QString(), QStringLiteral("GNr"));
    bind(r, app, kPaechter, QStringLiteral("PAECHTER"), QString(), QStringLiteral("GNr, MNr"));
    bind(r, app, kPerson, QStringLiteral("PERSON"), kNotDeleted, QStringLiteral("PNr"));
    bind(r, app, kKolonie, QStringLiteral("KOLONIE"), QString(), QStringLiteral("KolonieNr"));
    // The current and previous-year connections start without any restriction; the overviews and
    // the reading list bind them again to a year and to the year before.
    for (const QString& c : {kind.cReadings, kind.cReadingsOld}) bindYearRows(r, app, c, kind.readingTable, QString(), {});
    for (const QString& c : {kind.cConsumption, kind.cConsumptionOld})
        bindYearRows(r, app, c, kind.consumptionTable, QString(), {});
    bindSettlements(r, app, kind, QString(), QStringLiteral("ZNrSort, RNr"));
    // The bill prints the settings' invoice text only where the amounts are not taken into the
    // annual invoice.
    bind(r, app, kSettings, QStringLiteral("VERBRAUCHSABRECHNUNG"), QStringLiteral("Kennzeichen = ?"),
         QStringLiteral("Kennzeichen"), {kind.letter},
         QStringLiteral(", CASE WHEN COALESCE(Jahresrechnung, 0) = 0 THEN Rechnungstext ELSE '' END AS Hinweis"));
    // The association name comes from the first VEREIN row in insertion order.
    r.setParameter(QStringLiteral("P_Vereinsname"),
                   app.db.scalar(QStringLiteral("SELECT Name FROM VEREIN ORDER BY rowid LIMIT 1")).toString());
    return r;
}

// Counts down from newest over five years: newest n gives n, n-1, n-2, n-3, n-4.
QList<int> fiveYears(int newest) {
    QList<int> years;
    for (int y = newest; y > newest - 5; --y) years << y;
    return years;
}

}  // namespace

// ---------------------------------------------------------------- reading list

const QStringList& readingSelectionCaptions() {
    // The entries are listed in the same order as the enumerators of ReadingSelection.
    static const QStringList c = {QStringLiteral("Gesamt"), QStringLiteral("Kolonie"), QStringLiteral("Hauptzähler")};
    return c;
}

const QStringList& readingOrderCaptions() {
    // The entries are listed in the same order as the enumerators of ReadingOrder.
    static const QStringList c = {QStringLiteral("Zählernummer"), QStringLiteral("Kolonie, Garten"),
                                  QStringLiteral("Garten"), QStringLiteral("Kolonie, Name, Garten")};
    return c;
}

// Works in passes inside one transaction. It collects the meters that are not deleted and records
// the selected ones in mark, then finds the first selected meter of each garden for the garden
// orders. Next it hands out consecutive numbers 1, 2, and so on in the chosen order, and finally
// writes only positive values to ResInt.
int numberReadingList(storage::Database& db, const KindInfo& kind, ReadingSelection selection, ReadingOrder order,
                      int colony, int mainMeter) {
    storage::Transaction tx(db);
    // Every meter starts at 0, deleted or not, so numbers from an earlier list do not carry over.
    db.exec(kind.sql(QStringLiteral("UPDATE $METERS SET ResInt = 0")));

    // The meters not deleted, each garden's first meter first.
    std::vector<int> meters;
    QHash<QString, int> firstOfGarden;
    QHash<int, int> mark;  // IZNr -> ResInt
    for (const storage::Row& m :
         db.select(kind.sql(QStringLiteral("SELECT IZNr, GNr, HZNr FROM $METERS WHERE COALESCE(Geloescht, 0) = 0 "
                                               "ORDER BY IZNr")))) {
        const int iznr = m.toInt(QStringLiteral("IZNr"));
        meters.push_back(iznr);
        // Rows arrive by IZNr and value() returns the stored entry when there is one, so each
        // garden keeps its lowest IZNr. For example, meters 3 and then 7 in one garden leave 3.
        firstOfGarden.insert(m.text(QStringLiteral("GNr")), firstOfGarden.value(m.text(QStringLiteral("GNr")), iznr));
        // For a main meter, every meter whose HZNr equals the key is marked, not only the first
        // meter of its garden.
        if (selection == ReadingSelection::Hauptzaehler && m.toInt(QStringLiteral("HZNr")) == mainMeter) mark.insert(iznr, 1);
    }
    // For a colony, only the first meter of each garden in that colony is marked.
    if (selection == ReadingSelection::Kolonie) {
        // The colony number is bound, never written into the statement.
        for (const storage::Row& g :
             db.select(QStringLiteral("SELECT GNr FROM GARTEN WHERE Kolonie = ? ORDER BY GNr"), {colony})) {
            const auto it = firstOfGarden.constFind(g.text(QStringLiteral("GNr")));
            if (it != firstOfGarden.constEnd()) mark.insert(it.value(), 1);
        }
    }
    QSet<int> selected;
    if (selection == ReadingSelection::Gesamt) {
        // Gesamt gives every meter an entry of 0: the meter is selected, but nothing is written
        // for it until number() gives it a position.
        for (int iznr : meters) mark.insert(iznr, 0);
        selected = QSet<int>(meters.begin(), meters.end());
    } else {
        // For the other selections, every meter that has an entry in mark counts as selected.
        for (auto it = mark.constBegin(); it != mark.constEnd(); ++it) selected.insert(it.key());
    }
    // The first selected meter of each garden.
    QHash<QString, int> selectedOfGarden;
    // Rows come by IZNr again, so the first selected meter found for a garden is its lowest
    // selected IZNr.
    for (const storage::Row& m :
         db.select(kind.sql(QStringLiteral("SELECT IZNr, GNr FROM $METERS WHERE COALESCE(Geloescht, 0) = 0 "
                                               "ORDER BY IZNr")))) {
        const int iznr = m.toInt(QStringLiteral("IZNr"));
        if (selected.contains(iznr) && !selectedOfGarden.contains(m.text(QStringLiteral("GNr"))))
            selectedOfGarden.insert(m.text(QStringLiteral("GNr")), iznr);
    }

    int next = 0;
    QSet<int> numbered;
    // Gives the next number to a selected meter only once. A meter reached twice, for example
    // through a person's second tenancy of the same garden, keeps its first number.
    auto number = [&](int iznr) {
        if (!selected.contains(iznr) || numbered.contains(iznr)) return;
        numbered.insert(iznr);
        mark.insert(iznr, ++next);
    };
    auto numberGardens = [&](const QString& sql, const QVariantList& params = {}) {
        for (const storage::Row& g : db.select(sql, params)) {
            // Gardens without a selected meter are passed over and use no number.
            const auto it = selectedOfGarden.constFind(g.text(QStringLiteral("GNr")));
            if (it != selectedOfGarden.constEnd()) number(it.value());
        }
    };
    switch (order) {
    case ReadingOrder::Zaehlernummer:
        // Meter-number order reaches every selected meter, not just one per garden; IZNr breaks
        // ties between equal ZNr values.
        for (const storage::Row& m : db.select(kind.sql(
                 QStringLiteral("SELECT IZNr FROM $METERS WHERE COALESCE(Geloescht, 0) = 0 ORDER BY ZNr, IZNr"))))
            number(m.toInt(QStringLiteral("IZNr")));
        break;
    case ReadingOrder::KolonieGarten:
        numberGardens(QStringLiteral("SELECT GNr FROM GARTEN ORDER BY Kolonie, GNr"));
        break;
    case ReadingOrder::Garten:
        numberGardens(QStringLiteral("SELECT GNr FROM GARTEN ORDER BY GNr"));
        break;
    case ReadingOrder::KolonieNameGarten:
        // Every garden a person leases, so that a second garden's meter is listed too.
        numberGardens(QStringLiteral("SELECT T.GNr FROM PERSON P JOIN PAECHTER T ON T.MNr = P.PNr "
                                     "WHERE COALESCE(P.Geloescht, 0) = 0 ORDER BY P.Name COLLATE DE, "
                                     "P.Vorname COLLATE DE, P.PNr, T.GNr"));
        break;
    }
    // One prepared statement is reused for every meter; reset() after run() readies it for the
    // next pair of bound values.
    storage::Statement& write = db.cached(kind.sql(QStringLiteral("UPDATE $METERS SET ResInt = ? WHERE IZNr = ?")));
    int listed = 0;
    for (auto it = mark.constBegin(); it != mark.constEnd(); ++it) {
        // Entries of 0 are not written, keep the cleared value and are not counted.
        if (it.value() <= 0) continue;
        write.bind(1, it.value()).bind(2, it.key());
        write.run();
        write.reset();
        ++listed;
    }
    tx.commit();
    // The number of rows written, which readingList checks against zero.
    return listed;
}

QList<Choice> colonyChoices(storage::Database& db) {
    QList<Choice> out;
    for (const storage::Row& r : db.select(QStringLiteral("SELECT KolonieNr, Text FROM KOLONIE ORDER BY KolonieNr")))
        out.append({r.toInt(QStringLiteral("KolonieNr")), r.text(QStringLiteral("Text"))});
    return out;
}

QList<Choice> mainMeterChoices(storage::Database& db, const KindInfo& kind) {
    QList<Choice> out;
    for (const storage::Row& r : db.select(
             QStringLiteral("SELECT IHZNr, HZBez FROM HAUPTZAEHLER WHERE Typ = ? ORDER BY HZNr, IHZNr"), {kind.letter}))
        out.append({r.toInt(QStringLiteral("IHZNr")), r.text(QStringLiteral("HZBez"))});
    return out;
}

std::optional<reports::ReportRequest> readingList(AppContext& app, const KindInfo& kind, ReadingSelection selection,
                                                  ReadingOrder order, const ReadingListChoosers& choose) {
    // A key is asked for only by the selections that need one; a missing chooser counts as no
    // choice.
    std::optional<int> key;
    if (selection == ReadingSelection::Kolonie) {
        key = choose.colony ? choose.colony() : std::nullopt;
        if (!key) {
            app.ui.information(QStringLiteral("Keine Kolonie ausgewählt."));
            return std::nullopt;
        }
    } else if (selection == ReadingSelection::Hauptzaehler) {
        key = choose.mainMeter ? choose.mainMeter() : std::nullopt;
        if (!key) {
            app.ui.information(QStringLiteral("Kein Hauptzähler ausgewählt."));
            return std::nullopt;
        }
    }
    // key is dereferenced only for the selection that set it; the other argument is passed as 0.
    const int listed = numberReadingList(app.db, kind, selection, order, selection == ReadingSelection::Kolonie ? *key : 0,
                                         selection == ReadingSelection::Hauptzaehler ? *key : 0);
    if (listed == 0) {
        app.ui.information(QStringLiteral("Es sind keine Daten vorhanden!"));
        return std::nullopt;
    }

    // The heading uses the calendar year, while the currency passed to base() follows the billing
    // year.
    const storage::ProgramStatus s = status(app);
    QString heading = kind.name + QStringLiteral(": Ableseliste Zählerstände ");
    if (selection == ReadingSelection::Kolonie) {
        heading += QStringLiteral("  --  Kol.: ") + QString::number(*key);
        const auto name = app.db.selectOne(QStringLiteral("SELECT Text FROM KOLONIE WHERE KolonieNr = ?"), {*key});
        // An unknown colony number leaves the name part out of the heading.
        if (name) heading += QStringLiteral(" ( ") + name->text(QStringLiteral("Text")) + QStringLiteral(" ) -- ");
    } else if (selection == ReadingSelection::Hauptzaehler) {
        heading += QStringLiteral("  --  Hauptzähler ") +
                   app.db.scalar(QStringLiteral("SELECT HZBez FROM HAUPTZAEHLER WHERE IHZNr = ?"), {*key}).toString() +
                   QStringLiteral("  --  ");
    }
    heading += QStringLiteral(" für ") + QString::number(s.Kalenderjahr) + QStringLiteral("   erstellt am ") + today(app);

    reports::ReportRequest r = base(app, kind, kReadingListReport, heading, s.Jahresrechnung);
    // Narrows the meters connection to the numbered meters, ordered by their position in the list.
    bind(r, app, kind.cMeters, kind.meterTable, QStringLiteral("ResInt > 0"), QStringLiteral("ResInt, ZNr, IZNr"));
    // Only annual readings ('j') are bound, of the calendar year for the current connection and of
    // the year before for the old one.
    const QString annual = QStringLiteral("Jahr = ? AND Art = 'j'");
    bindYearRows(r, app, kind.cReadings, kind.readingTable, annual, {s.Kalenderjahr});
    bindYearRows(r, app, kind.cReadingsOld, kind.readingTable, annual, {s.Kalenderjahr - 1});
    r.setParameter(QStringLiteral("P_Ueberschrift"), heading);
    return r;
}

// ---------------------------------------------------------------- overviews

QList<int> consumptionOverviewYears(AppContext& app) { return fiveYears(status(app).Kalenderjahr); }
QList<int> settlementOverviewYears(AppContext& app) { return fiveYears(status(app).Jahresrechnung); }

std::optional<reports::ReportRequest> consumptionOverview(AppContext& app, const KindInfo& kind, int year) {
    // The table name comes from the kind; the year is bound as a parameter.
    const QString ofYear = QStringLiteral("SELECT count(*) FROM ") + kind.consumptionTable + QStringLiteral(" WHERE Jahr = ?");
    // Both the year and the year before must have consumption rows. For example, rows only in year
    // n but none in n-1 end here with the message.
    if (app.db.scalar(ofYear, {year}).toInt() == 0 || app.db.scalar(ofYear, {year - 1}).toInt() == 0) {
        app.ui.information(QStringLiteral("2 Keine Vergleichsdaten vorhanden."));
        return std::nullopt;
    }
    const QString heading = kind.meterWord + QStringLiteral("    Verbrauchsübersicht    ") + QString::number(year);
    reports::ReportRequest r = base(app, kind, kConsumptionOverviewReport, heading, year);
    // Overrides the zoom of 80 that base() sets.
    r.previewZoom = 90;
    // Water shows the annual readings, electricity every reading of the year.
    const QString readings = kind.overviewReadsAnnualOnly ? QStringLiteral("Jahr = ? AND Art = 'j'") : QStringLiteral("Jahr = ?");
    bindYearRows(r, app, kind.cReadings, kind.readingTable, readings, {year});
    bindYearRows(r, app, kind.cReadingsOld, kind.readingTable, readings, {year - 1});
    bindYearRows(r, app, kind.cConsumption, kind.consumptionTable, QStringLiteral("Jahr = ?"), {year});
    bindYearRows(r, app, kind.cConsumptionOld, kind.consumptionTable, QStringLiteral("Jahr = ?"), {year - 1});
    r.setParameter(QStringLiteral("P_Ueberschrift"), heading);
    r.setParameter(QStringLiteral("P_Jahr"), QString::number(year));
    r.setParameter(QStringLiteral("P_Vorjahr"), QString::number(year - 1));
    return r;
}

std::optional<reports::ReportRequest> settlementOverview(AppContext& app, const KindInfo& kind, int year) {
    // Only the chosen year needs rows here; the previous year is not checked.
    if (app.db.scalar(QStringLiteral("SELECT count(*) FROM ") + kind.settlementTable + QStringLiteral(" WHERE Jahr = ?"), {year})
            .toInt() == 0) {
        app.ui.information(QStringLiteral("Keine Abrechnungsdaten vorhanden."));
        return std::nullopt;
    }
    // The settlement prefix with "en" appended, then the year.
    const QString heading = kind.settlementPrefix + QStringLiteral("en    ") + QString::number(year);
    reports::ReportRequest r = base(app, kind, kSettlementOverviewReport, heading, year);
    // Rebinds the settlements to the chosen year, keeping the same order that base() uses.
    bindSettlements(r, app, kind, QStringLiteral("Jahr = ?"), QStringLiteral("ZNrSort, RNr"), {year});
    r.setParameter(QStringLiteral("P_Ueberschrift"), heading);
    r.setParameter(QStringLiteral("P_Jahr"), QString::number(year));
    return r;
}

// ---------------------------------------------------------------- bills

const QStringList& billOrderCaptions() {
    static const QStringList c = {QStringLiteral("Gesamtdruck, sortiert nach Name, Vorname"),
                                  QStringLiteral("Gesamtdruck, sortiert nach Kolonie, Garten"),
                                  QStringLiteral("Gesamtdruck, sortiert nach Postleitzahl"), QStringLiteral("Einzeldruck")};
    return c;
}

void clearBillMarks(storage::Database& db, const KindInfo& kind) {
    storage::Transaction tx(db);
    // One statement inside its own transaction, so either every RFNr is reset or none is.
    db.exec(kind.sql(QStringLiteral("UPDATE $SETTLEMENTS SET RFNr = 0")));
    tx.commit();
}

void markBill(storage::Database& db, const KindInfo& kind, int rnr) {
    storage::Transaction tx(db);
    // For example, rnr 42 sets RFNr of that settlement to 1 and of every other to 0; an RNr that
    // does not exist leaves all of them at 0.
    db.exec(kind.sql(QStringLiteral("UPDATE $SETTLEMENTS SET RFNr = CASE WHEN RNr = ? THEN 1 ELSE 0 END")), {rnr});
    tx.commit();
}

// Reads the year's printable settlements once and builds a sequence of RNr values in the chosen
// order. After clearing every mark, it writes positions 1, 2, and so on to RFNr and returns
// billReport, which prints the rows with RFNr > 0 in that order.
std::optional<reports::ReportRequest> bills(AppContext& app, const KindInfo& kind, int year, BillOrder order,
                                            const std::function<std::optional<int>(const QList<BillCandidate>&)>& chooseSingle) {
    // Interim settlements are printed from their dialog only.
    const std::vector<storage::Row> view = app.db.select(
        kind.sql(QStringLiteral("SELECT A.RNr, A.PNr, A.Bezeichnung, M.ZBez FROM $SETTLEMENTS A "
                                    "LEFT JOIN $METERS M ON M.IZNr = A.ZNr "
                                    "WHERE A.Jahr = ? AND A.RTyp <> 'ZwV' AND A.RTyp <> 'ZwN' ORDER BY A.ZNrSort, A.RNr")),
        {year});
    const QString none = QStringLiteral("Es sind keine Abrechnungsdaten vorhanden!");
    // Returns before any RFNr is touched, so marks from an earlier run stay in place.
    if (view.empty()) {
        app.ui.information(none);
        return std::nullopt;
    }

    std::optional<int> single;
    if (order == BillOrder::Einzeldruck) {
        QList<BillCandidate> candidates;
        for (const storage::Row& a : view)
            candidates.append({a.toInt(QStringLiteral("RNr")), a.text(QStringLiteral("ZBez")), a.text(QStringLiteral("Bezeichnung"))});
        // A missing chooser or a cancelled choice returns nothing, with no message and no change
        // to RFNr.
        single = chooseSingle ? chooseSingle(candidates) : std::nullopt;
        if (!single) return std::nullopt;
    }

    // A person's settlements in meter order; every one of them is printed, numbered once.
    QHash<int, std::vector<int>> ofPerson;
    // view is in ZNrSort, RNr order, so each person's list keeps the meter order.
    for (const storage::Row& a : view) ofPerson[a.toInt(QStringLiteral("PNr"))].push_back(a.toInt(QStringLiteral("RNr")));
    std::vector<int> sequence;
    QSet<int> taken;
    // taken stops an RNr from getting a second position when its person is reached more than once.
    auto takePerson = [&](int pnr) {
        for (int rnr : ofPerson.value(pnr))
            if (!taken.contains(rnr)) {
                taken.insert(rnr);
                sequence.push_back(rnr);
            }
    };
    auto takePersons = [&](const QString& orderBy) {
        // Deleted persons are never reached here, so their settlements get no position.
        for (const storage::Row& p : app.db.select(QStringLiteral("SELECT PNr FROM PERSON WHERE ") + kNotDeleted +
                                                   QStringLiteral(" ORDER BY ") + orderBy))
            takePerson(p.toInt(QStringLiteral("PNr")));
    };
    switch (order) {
    case BillOrder::NameVorname:
        takePersons(kPersonsByName);
        break;
    case BillOrder::Postleitzahl:
        takePersons(QStringLiteral("PLZ, ") + kPersonsByName);
        break;
    case BillOrder::KolonieGarten:
        // Each garden's tenant (its first tenancy), then whoever has not been reached, by name.
        for (const storage::Row& g : app.db.select(QStringLiteral(
                 "SELECT (SELECT T.MNr FROM PAECHTER T JOIN PERSON P ON P.PNr = T.MNr "
                 "        WHERE T.GNr = G.GNr AND COALESCE(P.Geloescht, 0) = 0 ORDER BY T.MNr LIMIT 1) AS MNr "
                 "FROM GARTEN G ORDER BY G.Kolonie, G.GNr")))
            if (!g.isNull(QStringLiteral("MNr"))) takePerson(g.toInt(QStringLiteral("MNr")));
        // Persons not reached through a garden follow by name; settlements already taken are not
        // repeated.
        takePersons(kPersonsByName);
        break;
    case BillOrder::Einzeldruck:
        // single is set at this point, because Einzeldruck has already returned above when no
        // choice was made.
        sequence.push_back(*single);
        break;
    }

    storage::Transaction tx(app.db);
    // Clears every settlement of the kind, other years included, so only this run's sequence has
    // RFNr > 0.
    app.db.exec(kind.sql(QStringLiteral("UPDATE $SETTLEMENTS SET RFNr = 0")));
    storage::Statement& write = app.db.cached(kind.sql(QStringLiteral("UPDATE $SETTLEMENTS SET RFNr = ? WHERE RNr = ?")));
    int position = 0;
    for (int rnr : sequence) {
        write.bind(1, ++position).bind(2, rnr);
        write.run();
        write.reset();
    }
    tx.commit();
    // Checked after the commit: an empty sequence, for example when only deleted persons hold
    // settlements, leaves every RFNr at 0 and shows the message.
    if (sequence.empty()) {
        app.ui.information(none);
        return std::nullopt;
    }
    return billReport(app, kind, year);
}

// Prints the settlements with RFNr > 0 ordered by RFNr, so it shows whatever bills() or markBill()
// numbered last. The payment year given to the report is year + 1.
reports::ReportRequest billReport(AppContext& app, const KindInfo& kind, int year, bool advanceForm) {
    reports::ReportRequest r = base(app, kind, advanceForm ? kAdvanceBillReport : kBillReport,
                                    kind.settlementPrefix + QStringLiteral("en ") + QString::number(year), year);
    bindSettlements(r, app, kind, QStringLiteral("RFNr > 0"), QStringLiteral("RFNr"));
    r.setParameter(QStringLiteral("P_Zahljahr"), QString::number(year + 1));
    r.setParameter(QStringLiteral("P_Absender"),
                   app.db.scalar(QStringLiteral("SELECT Absender FROM VEREIN ORDER BY rowid LIMIT 1")).toString());
    return r;
}

}  // namespace plvx::consumption
