/*
 * Builds a small association in a TestAssociation's database for one meter kind, taking every
 * kind-specific table and field name from the KindInfo, so the same fixture serves water and
 * electricity. The constructor writes the fixed base data: association, colonies, persons,
 * gardens, tenancies, main meters and meters. reading(), consumption() and settlement() add rows
 * on demand and return ids the tests compare against. marks() reads back the numbering the print
 * functions write into ResInt or RFNr. The KindInfo is held by reference and must outlive the
 * fixture.
 */
#pragma once
// A small association with meters of one kind: two colonies, four gardens (garden 4 without
// tenant), Eva Weiß leasing gardens 1 and 3, Udo Adam leasing garden 2, a deleted meter 9 and
// two main meters. Meters 1 to 4 stand in gardens 1 to 4; meters 1 and 2 hang on main meter
// "H1", meters 3 and 4 on "H2".

#include "consumption/meter_kind.h"
#include "storage/row_writer.h"
#include "support/test_support.h"

namespace plvx::test {

class ConsumptionFixture {
public:
    // Garden g lies in colony colonyOf[g - 1], so colony 1 holds gardens 2 and 3 and colony 2
    // gardens 1 and 4; only garden 4 gets a false Paechter flag.
    explicit ConsumptionFixture(const consumption::KindInfo& kind) : kind(kind) {
        using storage::insertRow;
        auto& db = a.db();
        // The condition 1 = 1 updates every VEREIN row, setting the name and sender that the
        // prints read back.
        storage::updateRows(db, QStringLiteral("VEREIN"),
                            {{"Name", "KGV Am Bach e.V."}, {"Absender", "KGV Am Bach, Weg 1, 12345 Bachdorf"}}, QStringLiteral("1 = 1"), {});
        insertRow(db, QStringLiteral("KOLONIE"), {{"KolonieNr", 1}, {"Text", "Am Bach"}});
        insertRow(db, QStringLiteral("KOLONIE"), {{"KolonieNr", 2}, {"Text", "Sonnenhang"}});
        person(1, "Weiß", "Eva", "12345");
        person(2, "Adam", "Udo", "99999");
        const char* colonyOf[] = {"2", "1", "1", "2"};
        for (int g = 1; g <= 4; ++g)
            insertRow(db, QStringLiteral("GARTEN"),
                      {{"GNr", gnr(g)}, {"GBez", QString::number(g)}, {"Kolonie", QString::fromLatin1(colonyOf[g - 1]).toInt()},
                       {"Paechter", g != 4}, {kind.gardenFlagField, true}});
        insertRow(db, QStringLiteral("PAECHTER"), {{"MNr", 1}, {"GNr", gnr(1)}});
        insertRow(db, QStringLiteral("PAECHTER"), {{"MNr", 1}, {"GNr", gnr(3)}});
        insertRow(db, QStringLiteral("PAECHTER"), {{"MNr", 2}, {"GNr", gnr(2)}});
        // Main meter 10 is H1 and 11 is H2; the meters refer to them by this IZNr in HZNr.
        for (int h : {10, 11})
            insertRow(db, QStringLiteral("HAUPTZAEHLER"),
                      {{"IHZNr", h}, {"HZBez", h == 10 ? "H1" : "H2"}, {"HZNr", h == 10 ? "0000000000H1" : "0000000000H2"},
                       {"Typ", kind.letter}});
        // Meters 1 and 2 hang on 10, 3 and 4 on 11; meter 9 is deleted, with no garden and HZNr 0.
        for (int m = 1; m <= 4; ++m) meter(m, gnr(m), m <= 2 ? 10 : 11, false);
        meter(9, QString(), 0, true);
    }

    // gnr(3) is "0003": the garden number zero-padded to four digits.
    static QString gnr(int g) { return QStringLiteral("%1").arg(g, 4, 10, QLatin1Char('0')); }
    // The sort key of a designation made of digits: zero-padded, with its trailing blank.
    static QString sortKey(int m) { return QStringLiteral("%1 ").arg(m, 11, 10, QLatin1Char('0')); }

    void person(int pnr, const char* name, const char* vorname, const char* plz, bool deleted = false) {
        storage::insertRow(a.db(), QStringLiteral("PERSON"),
                           {{"PNr", pnr}, {"Name", QString::fromUtf8(name)}, {"Vorname", QString::fromUtf8(vorname)},
                            {"PLZ", plz}, {"Strasse", "Bachweg 3"}, {"Ort", "Bachdorf"}, {"Beitragsschluessel", "a"},
                            {"Geschlecht", "w"}, {"Geloescht", deleted}});
    }
    // ZNr holds the sort key and ZBez the designation with its trailing blank, so meter 4 gets
    // "00000000004 " and "4 "; ResInt starts at 0, the unmarked state that marks() skips.
    void meter(int iznr, const QString& gnr, int hznr, bool deleted) {
        storage::insertRow(a.db(), kind.meterTable,
                           {{"IZNr", iznr}, {"ZNr", sortKey(iznr)}, {"ZBez", QStringLiteral("%1 ").arg(iznr)}, {"GNr", gnr},
                            {"Guthaben", storage::mv(Money())}, {"Geloescht", deleted}, {"VPreis", 1}, {"HZNr", hznr},
                            {"ResInt", 0}});
    }
    // ENr counts up from 1 per fixture. Jahr comes from the last four characters of the date, so
    // "01.10.2025" gives 2025. The returned id is what settlements take as altEnr and neuEnr.
    int reading(int znr, const char* date, double stand, char art = 'j') {
        const QString d = QString::fromLatin1(date);
        storage::insertRow(a.db(), kind.readingTable,
                           {{"ENr", ++lastReading}, {"ZNr", znr}, {"Ablesedatum", d}, {"Stand", stand},
                            {"Jahr", d.right(4).toInt()}, {"Art", QString(QChar::fromLatin1(art))}});
        return int(a.db().lastInsertId());
    }
    // ZNrSort gets the same sort key as the meter's ZNr.
    void consumption(int znr, int year, double amount) {
        storage::insertRow(a.db(), kind.consumptionTable,
                           {{"ZNr", znr}, {"ZNrSort", sortKey(znr)}, {"Jahr", year}, {"Verbrauch", amount}});
    }
    // A settlement with its money fields as the user reads them ("78,54").
    struct Settlement {
        // The defaults give a standard 2025 settlement of meter 1 for person 1 with zero amounts;
        // designated initializers must name fields in this declaration order, as in {.znr = 4,
        // .pnr = 2, .typ = "ZwV"}.
        int znr = 1, pnr = 1;
        const char* typ = "Std";
        int year = 2025;
        double verbrauch = 0;
        const char* netto = "0,00";
        const char* voraus = "0,00";
        const char* rbetrag = "0,00";
        // These are reading ids for Stand_Alt and Stand_Neu; the ids returned by reading() start
        // at 1.
        int altEnr = 0, neuEnr = 0;
    };
    // The money strings go through eur() and mv(). RDatum is fixed at 15.01.2026, VerbrSumme
    // copies verbrauch, and RFNr starts at 0, so the row is unmarked until the bill numbering
    // marks it. The returned id is the value billOrder() lists as RNr.
    int settlement(const Settlement& s) {
        storage::insertRow(
            a.db(), kind.settlementTable,
            {{"ZNr", s.znr}, {"ZNrSort", sortKey(s.znr)}, {"PNr", s.pnr}, {"RTyp", s.typ}, {"Jahr", s.year},
             {"RDatum", "15.01.2026"}, {"Bezeichnung", QStringLiteral("%1 %2 Zähler %3").arg(kind.settlementPrefix).arg(s.year).arg(s.znr)},
             {"Anrede", "Frau"}, {"Stand_Alt", s.altEnr}, {"Stand_Neu", s.neuEnr}, {"VerbrTage", 365},
             {"Verbrauch", s.verbrauch}, {"VerbrSumme", s.verbrauch}, {"NettoBetrag", storage::mv(eur(s.netto))},
             {"Voraus", storage::mv(eur(s.voraus))}, {"RBetrag", storage::mv(eur(s.rbetrag))}, {"RFNr", 0}});
        return int(a.db().lastInsertId());
    }

    // "IZNr:ResInt" of the listed meters, in list order.
    QString readingListOrder() { return marks(kind.meterTable, QStringLiteral("IZNr"), QStringLiteral("ResInt")); }
    // "RNr:RFNr" of the marked settlements, in print order.
    QString billOrder() { return marks(kind.settlementTable, QStringLiteral("RNr"), QStringLiteral("RFNr")); }
    // Lists the rows whose mark is above 0 as "key:mark", ordered by mark and then by key, and
    // joined by commas. Equal marks keep key order, e.g. "1:1,4:1", and no marked row gives an
    // empty string.
    QString marks(const QString& table, const QString& key, const QString& mark) {
        QStringList out;
        for (const auto& r : a.db().select(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 > 0 ORDER BY %2, %1").arg(key, mark, table)))
            out << r.text(key) + u':' + r.text(mark);
        return out.join(u',');
    }

    const consumption::KindInfo& kind;
    TestAssociation a;
    // This is the source of ENr values; each reading() call increments it first.
    int lastReading = 0;
};

}  // namespace plvx::test
