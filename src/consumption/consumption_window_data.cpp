/*
 * Builds the read-only data of the consumption windows from the kind's tables, with kind.sql
 * resolving the $ placeholders in each query. The meter list is sorted by key so that the
 * typed-designation search can binary-search it, while the person list is scanned linearly by its
 * German sort key. A chosen meter's details combine one joined query for garden, tenant, main
 * meter and price with four latest-row look-ups. A chosen person leads through tenancy and garden
 * to the garden's meter.
 */
#include "consumption/consumption_window_data.h"

#include "common/clock.h"
#include "common/interaction.h"
#include "storage/database.h"
#include "storage/program_status.h"

#include <QLocale>
#include <algorithm>

namespace plvx::consumption {
namespace {

QString number(const QVariant& v) {
    if (v.isNull()) return QString();
    // Null stays empty; any other value gets German separators and two decimals, so 1234.5 becomes
    // "1.234,50".
    return QLocale(QLocale::German, QLocale::Germany).toString(v.toDouble(), 'f', 2);
}

}  // namespace

std::vector<MeterEntry> meterList(storage::Database& db, const KindInfo& kind) {
    std::vector<MeterEntry> out;
    // Ordered by ZNr because nearestMeter binary-searches this list on znr; IZNr only separates
    // equal keys.
    for (const storage::Row& r : db.select(kind.sql(
             QStringLiteral("SELECT IZNr, ZBez, ZNr FROM $METERS WHERE COALESCE(Geloescht, 0) = 0 ORDER BY ZNr, IZNr"))))
        out.push_back({r.toInt(QStringLiteral("IZNr")), r.text(QStringLiteral("ZBez")), r.text(QStringLiteral("ZNr"))});
    return out;
}

int nearestMeter(const std::vector<MeterEntry>& meters, const QString& typed) {
    if (meters.empty()) return -1;
    QString key = typed;
    // Blanks anywhere in the typed text are removed before padding, so "1 2" searches like "12".
    key.remove(u' ');
    key = key.rightJustified(11, u'0');
    // lower_bound needs the list ascending by znr, as meterList returns it, and yields the first
    // entry whose key is not below the padded text.
    const auto it = std::lower_bound(meters.begin(), meters.end(), key,
                                     [](const MeterEntry& m, const QString& k) { return m.znr < k; });
    return it == meters.end() ? int(meters.size()) - 1 : int(it - meters.begin());
}

std::optional<MeterDetails> meterDetails(storage::Database& db, const KindInfo& kind, int iznr) {
    const auto m = db.selectOne(
        kind.sql(QStringLiteral(
            "SELECT M.*, H.HZBez, G.GBez, G.Kolonie, P.Name, P.Vorname, "
            " CASE M.VPreis WHEN 1 THEN V.VPreis1 WHEN 2 THEN V.VPreis2 WHEN 3 THEN V.VPreis3 "
            "   WHEN 4 THEN V.VPreis4 WHEN 5 THEN V.VPreis5 END AS Preis "
            "FROM $METERS M LEFT JOIN HAUPTZAEHLER H ON H.IHZNr = M.HZNr "
            "LEFT JOIN GARTEN G ON G.GNr = M.GNr "
            "LEFT JOIN PERSON P ON P.PNr = (SELECT T.MNr FROM PAECHTER T WHERE T.GNr = M.GNr ORDER BY T.MNr LIMIT 1) "
            "LEFT JOIN VERBRAUCHSABRECHNUNG V ON V.Kennzeichen = ? "
            "WHERE M.IZNr = ?")),
        {kind.letter, iznr});
    if (!m) return std::nullopt;
    MeterDetails d;
    d.iznr = iznr;
    d.zbez = m->text(QStringLiteral("ZBez"));
    d.gnr = m->text(QStringLiteral("GNr"));
    d.guthaben = m->money(QStringLiteral("Guthaben"));
    // Four decimals here, unlike the two that number() gives.
    if (!m->isNull(QStringLiteral("Preis")))
        d.unitPrice = QLocale(QLocale::German, QLocale::Germany).toString(m->money(QStringLiteral("Preis")).toDouble(), 'f', 4);
    d.textInd1 = m->text(QStringLiteral("TextInd1"));
    d.textInd2 = m->text(QStringLiteral("TextInd2"));
    d.betragInd1 = m->money(QStringLiteral("BetragInd1"));
    d.betragInd2 = m->money(QStringLiteral("BetragInd2"));
    d.mainMeter = m->text(QStringLiteral("HZBez"));
    d.garden = m->text(QStringLiteral("GBez"));
    d.colony = m->text(QStringLiteral("Kolonie"));
    d.tenantName = m->text(QStringLiteral("Name"));
    d.tenantFirstName = m->text(QStringLiteral("Vorname"));

    // The latest of each view is the last row in the order of the meter's rows.
    const QString reading = kind.sql(QStringLiteral("SELECT Ablesedatum, Stand FROM $READINGS WHERE ZNr = ? AND Art = ? "
                                                        "ORDER BY ENr DESC LIMIT 1"));
    // Art "j" selects annual readings and "z" interim readings, each taking the row with the
    // highest ENr.
    if (const auto r = db.selectOne(reading, {iznr, QStringLiteral("j")})) {
        d.annualDate = r->text(QStringLiteral("Ablesedatum"));
        d.annualValue = number(r->value(QStringLiteral("Stand")));
    }
    if (const auto r = db.selectOne(reading, {iznr, QStringLiteral("z")})) {
        d.interimDate = r->text(QStringLiteral("Ablesedatum"));
        d.interimValue = number(r->value(QStringLiteral("Stand")));
    }
    // %1 survives kind.sql and is filled with an RTyp condition: one query for ordinary
    // settlements and one for interim ones (ZwV, ZwN).
    const QString settlement = kind.sql(QStringLiteral("SELECT RDatum, Verbrauch FROM $SETTLEMENTS WHERE ZNr = ? AND %1 "
                                                           "ORDER BY RNr DESC LIMIT 1"));
    if (const auto r = db.selectOne(settlement.arg(QStringLiteral("RTyp <> 'ZwV' AND RTyp <> 'ZwN'")), {iznr})) {
        d.settlementDate = r->text(QStringLiteral("RDatum"));
        d.settlementConsumption = number(r->value(QStringLiteral("Verbrauch")));
    }
    if (const auto r = db.selectOne(settlement.arg(QStringLiteral("(RTyp = 'ZwV' OR RTyp = 'ZwN')")), {iznr}))
        d.interimSettlementDate = r->text(QStringLiteral("RDatum"));
    return d;
}

WindowHead windowHead(AppContext& app, const KindInfo& kind) {
    WindowHead h;
    const auto status = storage::readProgramStatus(app.db);
    // Without a status row the window falls back to the clock's year and is never in display mode.
    h.billingYear = status ? status->Jahresrechnung : app.clock.year();
    h.displayMode = status && status->invoicesCreated();
    h.currency = currencyUnit(h.billingYear);
    // Method and unit stay empty when the kind has no settings row.
    if (const auto s = app.db.selectOne(
            QStringLiteral("SELECT Abrechnungsverfahren, Einheit FROM VERBRAUCHSABRECHNUNG WHERE Kennzeichen = ?"),
            {kind.letter})) {
        h.method = s->text(QStringLiteral("Abrechnungsverfahren"));
        h.unit = s->text(QStringLiteral("Einheit"));
    }
    // The inner join counts only meters whose main meter exists and carries this kind's letter;
    // deleted meters are left out.
    h.meterCount = app.db.scalar(kind.sql(QStringLiteral(
                                     "SELECT count(*) FROM $METERS M JOIN HAUPTZAEHLER H ON H.IHZNr = M.HZNr AND H.Typ = ? "
                                     "WHERE COALESCE(M.Geloescht, 0) = 0")),
                                 {kind.letter}).toInt();
    return h;
}

std::vector<PersonEntry> searchPersons(storage::Database& db) {
    std::vector<PersonEntry> out;
    // The garden subquery takes the lowest garden number among the person's tenancies; persons
    // leasing nothing get a null garden and are still listed.
    for (const storage::Row& r : db.select(QStringLiteral(
             "SELECT P.PNr, P.Name, P.Vorname, "
             " (SELECT G.GBez FROM PAECHTER T JOIN GARTEN G ON G.GNr = T.GNr WHERE T.MNr = P.PNr ORDER BY T.GNr LIMIT 1) AS Garten "
             "FROM PERSON P WHERE P.Beitragsschluessel IN ('a', 'f', '-') AND COALESCE(P.Geloescht, 0) = 0 "
             "ORDER BY P.Name COLLATE DE, P.Vorname COLLATE DE, P.PNr")))
        out.push_back({r.toInt(QStringLiteral("PNr")), r.text(QStringLiteral("Name")), r.text(QStringLiteral("Vorname")),
                       r.text(QStringLiteral("Garten"))});
    return out;
}

int nearestPerson(const std::vector<PersonEntry>& persons, const QString& typed) {
    const QString key = storage::germanSortKey(typed);
    // Both sides go through germanSortKey. The first name not before the typed text wins, and when
    // every name is before it the last row is chosen.
    for (size_t i = 0; i < persons.size(); ++i)
        if (storage::germanSortKey(persons[i].name) >= key) return int(i);
    return persons.empty() ? -1 : int(persons.size()) - 1;
}

std::optional<int> meterOfPerson(AppContext& app, const KindInfo& kind, int pnr) {
    // A person with several tenancies leads to the garden with the lowest number.
    const auto tenancy = app.db.selectOne(QStringLiteral("SELECT GNr FROM PAECHTER WHERE MNr = ? ORDER BY GNr LIMIT 1"), {pnr});
    if (!tenancy) {
        app.ui.information(QStringLiteral("Kein Pächter, d.h. keine ") + kind.settlementPrefix + u'!');
        return std::nullopt;
    }
    const auto garden = app.db.selectOne(kind.sql(QStringLiteral("SELECT GNr, $FLAG AS Flag FROM GARTEN WHERE GNr = ?")),
                                         {tenancy->text(QStringLiteral("GNr"))});
    if (!garden) {
        app.ui.information(QStringLiteral("Kein Garten zugeordnet!"));
        return std::nullopt;
    }
    const QVariant meter = app.db.scalar(
        kind.sql(QStringLiteral("SELECT IZNr FROM $METERS WHERE GNr = ? AND COALESCE(Geloescht, 0) = 0 ORDER BY IZNr LIMIT 1")),
        {garden->text(QStringLiteral("GNr"))});
    // A garden whose meter flag is off is refused just like one without an undeleted meter, even
    // when a meter row points to it.
    if (!garden->boolean(QStringLiteral("Flag")) || meter.isNull()) {
        app.ui.information(kind.noMeterInGarden);
        return std::nullopt;
    }
    return meter.toInt();
}

}  // namespace plvx::consumption
