/*
 * Turns each special list's selection and sort order into PERSON.RNr values, then requests the
 * matching print. Each mark function collects the PNr of the persons it picks. ordered() sorts
 * them by name, postcode, member number or garden, and writeOrder() clears RNr for everybody
 * before numbering those persons 1, 2, … in one transaction. Anniversaries go a different way:
 * FEIER is filled with the year's birthdays, membership jubilees and weddings. runSpecialList()
 * runs the marking or filling first, shows a message and returns nothing when zero rows result,
 * and otherwise builds the print request.
 */
#include "lists/special_lists.h"

#include "common/dates.h"
#include "common/interaction.h"
#include "output/standard_list_print.h"
#include "storage/database.h"
#include "storage/transaction.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace plvx::lists {

namespace {

// PNr comes last so that persons with equal names still keep a fixed order.
const QString kByName = QStringLiteral(" ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr");
const QString kNotDeleted = QStringLiteral("COALESCE(Geloescht, 0) = 0");

// Returns the PNr column of every row, in the query's order.
QList<qint64> pnrs(storage::Database& db, const QString& sql, const QVariantList& params = {}) {
    QList<qint64> out;
    for (const storage::Row& r : db.select(sql, params)) out << r.integer(QStringLiteral("PNr"));
    return out;
}

// RNr 0 for everybody, then 1, 2, … in `ordered` (a person named twice keeps the later place).
int writeOrder(storage::Database& db, const QList<qint64>& ordered) {
    // Ordering [5, 9, 5] gives place {5: 3, 9: 2}. The sorted pairs become (2, 9), (3, 5), so
    // person 9 gets RNr 1, person 5 gets RNr 2, and the result is 2.
    QHash<qint64, int> place;
    int n = 0;
    for (qint64 p : ordered) place[p] = ++n;
    // places in ascending order without gaps, the later place of a repeated person kept
    std::vector<std::pair<int, qint64>> byPlace;
    for (auto it = place.cbegin(); it != place.cend(); ++it) byPlace.emplace_back(it.value(), it.key());
    std::sort(byPlace.begin(), byPlace.end());
    storage::Transaction tx(db);
    // Everyone not in the list, including rows with a NULL RNr, ends with 0. An empty list
    // therefore clears all persons and returns 0.
    db.exec(QStringLiteral("UPDATE PERSON SET RNr = 0 WHERE RNr IS NULL OR RNr <> 0"));
    storage::Statement& set = db.cached(QStringLiteral("UPDATE PERSON SET RNr = ? WHERE PNr = ?"));
    int rnr = 0;
    // RNr counts up from 1 without gaps, so the return value equals the number of distinct
    // persons.
    for (const auto& [ignored, pnr] : byPlace) {
        set.reset();
        set.bindInt64(1, ++rnr).bindInt64(2, pnr).run();
    }
    tx.commit();
    return rnr;
}

// The selected persons in the order: by name, postcode or membership number; or the tenants in
// garden order (each garden's first tenant, gardens by colony or by number), followed by the
// others by name unless `tenantsOnly`.
QList<qint64> ordered(storage::Database& db, const QSet<qint64>& selected, SpecialOrder order, bool tenantsOnly = false) {
    QList<qint64> out;
    // Walks all persons in the given SQL order and keeps the selected ones, so the selection
    // itself needs no ordering.
    auto walk = [&](const QString& orderBy, const QString& extra = QString()) {
        for (qint64 p : pnrs(db, QStringLiteral("SELECT PNr FROM PERSON") + extra + orderBy))
            if (selected.contains(p)) out << p;
    };
    switch (order) {
    case SpecialOrder::NameVorname:
    // The Kolonie order only changes anything for the steward list, which markStewards handles
    // itself; in this function it sorts by name.
    case SpecialOrder::Kolonie: walk(kByName); break;
    case SpecialOrder::Postleitzahl: walk(QStringLiteral(" ORDER BY PLZ, Name COLLATE DE, Vorname COLLATE DE, PNr")); break;
    case SpecialOrder::Mitgliedsnummer:
        // Selected persons without a member number above zero are left out of this order.
        walk(QStringLiteral(" ORDER BY Mitgliedsnummer, PNr"), QStringLiteral(" WHERE Mitgliedsnummer > 0"));
        break;
    case SpecialOrder::KolonieGarten:
    case SpecialOrder::Garten: {
        const QString gardens = order == SpecialOrder::Garten ? QStringLiteral("G.GNr") : QStringLiteral("G.Kolonie, G.GNr");
        // Each garden yields the tenant from its first PAECHTER row by rowid. A garden without a
        // tenant yields a value that fails the p > 0 test.
        QList<qint64> tenants = pnrs(db, QStringLiteral(
            "SELECT (SELECT P.MNr FROM PAECHTER P WHERE P.GNr = G.GNr ORDER BY P.rowid LIMIT 1) AS PNr FROM GARTEN G "
            "ORDER BY ") + gardens);
        QSet<qint64> numbered;
        for (qint64 p : tenants)
            if (p > 0 && selected.contains(p)) {
                out << p;
                numbered.insert(p);
            }
        if (tenantsOnly) break;
        // The others follow by name. numbered keeps tenants who were already placed from appearing
        // a second time.
        for (qint64 p : pnrs(db, QStringLiteral("SELECT PNr FROM PERSON") + kByName))
            if (selected.contains(p) && !numbered.contains(p)) out << p;
        break;
    }
    }
    return out;
}

QSet<qint64> asSet(const QList<qint64>& list) { return QSet<qint64>(list.begin(), list.end()); }

}  // namespace

int markStewards(storage::Database& db, SpecialOrder order) {
    // The join drops a steward number that names no person. A steward of two colonies shows up
    // twice, and writeOrder keeps the later place.
    const QList<qint64> stewards = pnrs(db, QStringLiteral(
        "SELECT k.MNr AS PNr FROM KOLONIE k JOIN PERSON p ON p.PNr = k.MNr ORDER BY k.KolonieNr"));
    // In colony order the stewards are numbered exactly as the query returns them, without going
    // through ordered().
    if (order == SpecialOrder::Kolonie) return writeOrder(db, stewards);
    return writeOrder(db, ordered(db, asSet(stewards), order));
}

int markFunctionHolders(storage::Database& db, int funktion, SpecialOrder order) {
    return writeOrder(db, ordered(db, asSet(pnrs(db, QStringLiteral("SELECT PNr FROM FUNKTIONSTRAEGER WHERE Funktion = ?"), {funktion})),
                                  order));
}

int markAwardHolders(storage::Database& db, int award, SpecialOrder order) {
    // Only holders whose MITGLIED row has Auszeichnung = 1 are listed.
    return writeOrder(db, ordered(db, asSet(pnrs(db, QStringLiteral(
                                      "SELECT t.PNr FROM AUSZEICHNUNGSTRAEGER t JOIN MITGLIED m ON m.MNr = t.PNr "
                                      "WHERE m.Auszeichnung = 1 AND t.Auszeichnung = ?"), {award})),
                                  order));
}

int markBoard(storage::Database& db) {
    // The board always comes in rank order, then ENr; the chosen order has no effect here.
    return writeOrder(db, pnrs(db, QStringLiteral(
        "SELECT v.MNr AS PNr FROM VORSTAND v JOIN PERSON p ON p.PNr = v.MNr ORDER BY v.RangNr, v.ENr")));
}

int markMembers(storage::Database& db, MemberStatus status, MemberSex sex, SpecialOrder order) {
    // Indexed by int(status), just like membersHeading's headings. Alle never reaches this table
    // because it adds no condition.
    static const char* keys[] = {"", "a", "f", "e", "-", "b"};
    QString sql = QStringLiteral("SELECT PNr FROM PERSON WHERE ") + kNotDeleted;
    QVariantList params;
    if (status != MemberStatus::Alle) {
        sql += QStringLiteral(" AND Beitragsschluessel = ?");
        params << QString::fromLatin1(keys[int(status)]);
    }
    if (sex != MemberSex::Alle) {
        sql += QStringLiteral(" AND Geschlecht = ?");
        // Any sex other than Weiblich and Alle filters on "m".
        params << (sex == MemberSex::Weiblich ? QStringLiteral("w") : QStringLiteral("m"));
    }
    return writeOrder(db, ordered(db, asSet(pnrs(db, sql, params)), order));
}

int markTenants(storage::Database& db, SpecialOrder order) {
    const QSet<qint64> tenants = asSet(pnrs(db, QStringLiteral(
        "SELECT PNr FROM PERSON WHERE ") + kNotDeleted + QStringLiteral(" AND PNr IN (SELECT MNr FROM PAECHTER)")));
    // Only the garden order lists tenants alone; the other orders pass false.
    return writeOrder(db, ordered(db, tenants, order, order == SpecialOrder::KolonieGarten));
}

int markParents(storage::Database& db, const QDate& from, const QDate& to, SpecialOrder order) {
    QSet<qint64> selected;
    for (const storage::Row& r : db.select(QStringLiteral(
             "SELECT p.PNr, k.GebDat FROM PERSON p JOIN BEZIEHUNG b ON b.PNr = p.PNr JOIN KIND k ON k.KindNr = b.KindNr "
             "WHERE COALESCE(p.Geloescht, 0) = 0 AND p.Kinder = 1 AND p.Mitglied = 1"))) {
        const QString born = r.text(QStringLiteral("GebDat")).trimmed();
        const QDate d = QDate::fromString(born, QStringLiteral("dd.MM.yyyy"));
        // A child without (readable) birth date is listed whatever the range.
        if (born.isEmpty() || !d.isValid() || (d >= from && d <= to)) selected.insert(r.integer(QStringLiteral("PNr")));
    }
    return writeOrder(db, ordered(db, selected, order));
}

QString membersHeading(MemberStatus status, MemberSex sex) {
    static const char* headings[] = {"Mitglieder", "Aktive Mitglieder", "Fördermitglieder", "Mitglieder mit Partnerbeitrag",
                                     "Beitragsfreie Mitglieder", "Bewerber"};
    // Indexed by int(status), so the order of headings follows MemberStatus.
    QString h = QString::fromUtf8(headings[int(status)]);
    if (sex == MemberSex::Weiblich) h += QStringLiteral(" / weiblich");
    if (sex == MemberSex::Maennlich) h += QStringLiteral(" / männlich");
    return h;
}

namespace {

const QStringList kMonths = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                             "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

// The entry's date in the year: day and month of the stored date (29 February stays 29.2.).
std::optional<Anniversary> entry(const QString& stored, int year, const QString& text) {
    // "15.03.1960" with year 2024 becomes "15.03." plus "2024", which parses as 15 March 2024. A
    // date that does not parse drops the entry.
    const QString dayMonth = stored.left(6);
    // 29 February is parsed in a leap year so it stays valid in any year. Datum still carries the
    // requested year, for example "29.02.2023".
    const QDate d = dayMonth == u"29.02." ? QDate(1996, 2, 29)
                                          : QDate::fromString(dayMonth + QString::number(year), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) return std::nullopt;
    return Anniversary{dayMonth + QString::number(year), text, d.day(), d.month(), kMonths.at(d.month() - 1)};
}

int yearOf(const QString& date) {
    const QDate d = QDate::fromString(date.trimmed(), QStringLiteral("dd.MM.yyyy"));
    // A blank or unreadable date gives 0, which the callers read as having no date.
    return d.isValid() ? d.year() : 0;
}

}  // namespace

std::vector<Anniversary> anniversaries(storage::Database& db, int year, bool all) {
    std::vector<Anniversary> out;
    auto add = [&](const QString& date, const QString& text) {
        if (auto e = entry(date, year, text)) out.push_back(*e);
    };
    for (const storage::Row& p : db.select(QStringLiteral(
             "SELECT p.PNr, p.Name, p.Vorname, p.GebDat, p.Geschlecht, p.Partner, m.Eintrittsdatum FROM PERSON p "
             "LEFT JOIN MITGLIED m ON m.MNr = p.PNr WHERE COALESCE(p.Geloescht, 0) = 0") + QStringLiteral(" ORDER BY p.PNr"))) {
        const QString name = p.text(QStringLiteral("Vorname")) + u' ' + p.text(QStringLiteral("Name"));
        if (const int born = yearOf(p.text(QStringLiteral("GebDat")))) {
            const int n = year - born;
            // A birthday not yet reached (or in the year of birth) is no anniversary.
            if (n > 0 && (all || (n % 5 == 0 && n > 49)))
                add(p.text(QStringLiteral("GebDat")), QString::number(n) + QStringLiteral(". Geburtstag  ") + name);
        }
        if (const int entered = yearOf(p.text(QStringLiteral("Eintrittsdatum")))) {
            const int n = year - entered;
            // Membership jubilees count only multiples of 5 from 20 years on, whatever all says.
            if (n % 5 == 0 && n > 19)
                add(p.text(QStringLiteral("Eintrittsdatum")), QString::number(n) + QStringLiteral("  Jahre Mitglied  ") + name);
        }
        if (!p.boolean(QStringLiteral("Partner"))) continue;
        // Only the first marriage by ENr counts, and only if the partner is not deleted.
        const auto w = db.selectOne(QStringLiteral(
            "SELECT s.Datum, o.Name, o.Vorname FROM PARTNERSCHAFT s JOIN PERSON o ON o.PNr = s.PNr2 "
            "WHERE s.PNr1 = ? AND s.Ehe = 1 AND COALESCE(o.Geloescht, 0) = 0 ORDER BY s.ENr LIMIT 1"),
            {p.integer(QStringLiteral("PNr"))});
        if (!w) continue;
        const int married = yearOf(w->text(QStringLiteral("Datum")));
        if (!married) continue;
        const int n = year - married;
        // Only the 25th, 50th and 60th year produce an entry; every other distance skips the
        // person.
        const QString kind = n == 25 ? QStringLiteral("Silberne Hochzeit  ")
                             : n == 50 ? QStringLiteral("Goldene Hochzeit  ")
                             : n == 60 ? QStringLiteral("Diamant Hochzeit  ")
                                       : QString();
        if (kind.isEmpty()) continue;
        // The man first: the person when it is "m", else the partner.
        const bool personIsMan = p.text(QStringLiteral("Geschlecht")) == u"m";
        const QString manFirst = personIsMan ? p.text(QStringLiteral("Vorname")) : w->text(QStringLiteral("Vorname"));
        const QString manName = personIsMan ? p.text(QStringLiteral("Name")) : w->text(QStringLiteral("Name"));
        const QString womanFirst = personIsMan ? w->text(QStringLiteral("Vorname")) : p.text(QStringLiteral("Vorname"));
        const QString womanName = personIsMan ? w->text(QStringLiteral("Name")) : p.text(QStringLiteral("Name"));
        // The same surname gives "Hans und Eva Muster". Different surnames give both full names,
        // "Hans Muster und Eva Beispiel".
        const QString couple = manName == womanName
                                   ? QString(manFirst + QStringLiteral(" und ") + womanFirst + u' ' + manName)
                                   : QString(manFirst + u' ' + manName + QStringLiteral(" und ") + womanFirst + u' ' + womanName);
        add(w->text(QStringLiteral("Datum")), kind + couple);
    }
    return out;
}

int fillAnniversaries(storage::Database& db, int year, bool all) {
    const std::vector<Anniversary> entries = anniversaries(db, year, all);
    // FEIER is emptied and refilled in one transaction, so it holds only this run's entries.
    storage::Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM FEIER"));
    storage::Statement& add = db.cached(QStringLiteral("INSERT INTO FEIER (Tag, Monat, Datum, Text, Monatbez) VALUES (?, ?, ?, ?, ?)"));
    for (const Anniversary& e : entries) {
        add.reset();
        // Text is cut to 80 characters before it is stored.
        add.bindInt64(1, e.Tag).bindInt64(2, e.Monat).bindText(3, e.Datum).bindText(4, e.Text.left(80)).bindText(5, e.Monatbez).run();
    }
    tx.commit();
    return int(entries.size());
}

QString anniversaryHeading(int year, bool all) {
    return (all ? QStringLiteral("Alle Geburtstage und Jubiläen für ") : QStringLiteral("Geburtstage und Jubiläen für ")) +
           QString::number(year);
}

std::optional<int> anniversaryYear(const QString& text, Interaction& ui) {
    QString t = text;
    // Every space is removed first, so "20 24" reads as 2024.
    t.remove(u' ');
    if (t.isEmpty()) {
        ui.error(QStringLiteral("Bitte eine Jahreszahl angeben!"));
        return std::nullopt;
    }
    bool ok = false;
    const int n = t.toInt(&ok);
    // Only 2 or 4 digits are accepted: "123" is refused, and so is "-5", which fails because it is
    // negative.
    if (!ok || n < 0 || (t.size() != 2 && t.size() != 4)) {
        ui.error(QStringLiteral("Ungültige Jahresangabe"));
        return std::nullopt;
    }
    // "95" becomes 1995, and "24" becomes 2024.
    if (t.size() == 2) return n >= 90 ? 1900 + n : 2000 + n;
    return n;
}

std::vector<OrderChoice> specialOrders(SpecialList list) {
    const OrderChoice name{SpecialOrder::NameVorname, QStringLiteral("Name, Vorname")};
    const OrderChoice garden{SpecialOrder::KolonieGarten, QStringLiteral("Kolonie, Garten")};
    const OrderChoice plz{SpecialOrder::Postleitzahl, QStringLiteral("Postleitzahl")};
    switch (list) {
    case SpecialList::Obleute: return {name, {SpecialOrder::Kolonie, QStringLiteral("Kolonie")}, plz};
    case SpecialList::Mitglieder:
        return {name, garden, {SpecialOrder::Garten, QStringLiteral("Garten")}, plz,
                {SpecialOrder::Mitgliedsnummer, QStringLiteral("Mitgliedsnummer")}};
    case SpecialList::Vorstand:
    // Neither list offers a choice of order: the board has its own fixed order and anniversaries
    // follow the FEIER table.
    case SpecialList::Jubilaeen: return {};
    // Functions, awards, tenants and children fall to this default.
    default: return {name, garden, plz};
    }
}

QString stewardGridQuery() {
    return QStringLiteral("SELECT k.KolonieNr, p.Name, p.Vorname FROM KOLONIE k LEFT JOIN PERSON p ON p.PNr = k.MNr "
                          "ORDER BY k.KolonieNr");
}

QString boardGridQuery() {
    return QStringLiteral("SELECT v.ENr, v.RangNr, v.Aufgabe, CASE WHEN p.PNr IS NULL THEN '' ELSE p.Name || ', ' || p.Vorname END "
                          "AS Mitglied FROM VORSTAND v LEFT JOIN PERSON p ON p.PNr = v.MNr ORDER BY v.RangNr, v.ENr");
}

QString catalogueGridQuery(SpecialList list) {
    return list == SpecialList::Auszeichnungen ? QStringLiteral("SELECT Nr, Bezeichnung FROM AUSZEICHNUNG ORDER BY Nr")
                                               : QStringLiteral("SELECT Nr, Bezeichnung FROM SONDERFUNKTION ORDER BY Nr");
}

QString parentsGridQuery() {
    return QStringLiteral("SELECT PNr, Name, Vorname FROM PERSON WHERE ") + kNotDeleted +
           QStringLiteral(" AND Kinder = 1 AND Mitglied = 1") + kByName;
}

QString childrenGridQuery() {
    return QStringLiteral("SELECT k.KindNr, k.Name, k.Vorname, k.GebDat, b.Bezeichnung FROM BEZIEHUNG b "
                          "JOIN KIND k ON k.KindNr = b.KindNr WHERE b.PNr = ? ORDER BY b.ENr");
}

bool checkBirthLimit(QString& text, const QString& empty, Interaction& ui) {
    if (text.trimmed().isEmpty()) {
        // An empty limit is replaced by the caller's default and accepted without any check.
        text = empty;
        return true;
    }
    return checkDate(text, ui);
}

std::optional<reports::ReportRequest> runSpecialList(AppContext& app, const SpecialListChoice& c) {
    output::ListStandardDruck print(app);
    if (c.list == SpecialList::Jubilaeen) {
        // Anniversaries fill FEIER instead of marking RNr; when there is no entry, no print is
        // built.
        if (fillAnniversaries(app.db, c.year, c.all) == 0) {
            app.ui.information(QStringLiteral("Keine Geburtstage oder Jubiläen für %1.").arg(c.year));
            return std::nullopt;
        }
        return print.feier(anniversaryHeading(c.year, c.all));
    }
    int n = 0;
    switch (c.list) {
    case SpecialList::Obleute: n = markStewards(app.db, c.order); break;
    case SpecialList::Funktionen: n = markFunctionHolders(app.db, c.nr, c.order); break;
    case SpecialList::Auszeichnungen: n = markAwardHolders(app.db, c.nr, c.order); break;
    case SpecialList::Vorstand: n = markBoard(app.db); break;
    case SpecialList::Mitglieder: n = markMembers(app.db, c.status, c.sex, c.order); break;
    case SpecialList::Paechter: n = markTenants(app.db, c.order); break;
    case SpecialList::Kinder:
        // A missing or invalid limit widens the range to 1.1.1900 to 1.1.2100.
        n = markParents(app.db, c.from.isValid() ? c.from : QDate(1900, 1, 1), c.to.isValid() ? c.to : QDate(2100, 1, 1), c.order);
        break;
    case SpecialList::Jubilaeen: break;
    }
    // Every marking function returns the number of persons it numbered, so zero means nothing to
    // print.
    if (n == 0) {
        app.ui.information(QStringLiteral("Es sind keine Daten vorhanden!"));
        return std::nullopt;
    }
    switch (c.list) {
    case SpecialList::Obleute: return print.obleute(QString());
    case SpecialList::Funktionen:
        // The heading is the special function's Bezeichnung, looked up by its number.
        return print.adressen(app.db.scalar(QStringLiteral("SELECT Bezeichnung FROM SONDERFUNKTION WHERE Nr = ?"), {c.nr}).toString());
    case SpecialList::Auszeichnungen:
        return print.auszeichnungen(QStringLiteral("Auszeichnungsträger ") +
                                    app.db.scalar(QStringLiteral("SELECT Bezeichnung FROM AUSZEICHNUNG WHERE Nr = ?"), {c.nr}).toString());
    case SpecialList::Vorstand: return print.vorstand(QString());
    case SpecialList::Mitglieder: return print.mitglieder(membersHeading(c.status, c.sex));
    case SpecialList::Paechter: return print.adressen(QStringLiteral("Pächter"));
    case SpecialList::Kinder: return print.kinder(QStringLiteral("Liste der Kinder"));
    case SpecialList::Jubilaeen: break;
    }
    return std::nullopt;
}

}  // namespace plvx::lists
