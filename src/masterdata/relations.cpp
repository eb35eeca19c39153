/*
 * Maintains a person's relations: partnerships, children, special functions and awards. Each
 * relation has a table plus a flag or summary column that the code keeps in step with it:
 * PARTNERSCHAFT with PERSON.Partner, BEZIEHUNG and KIND with PERSON.Kinder, FUNKTIONSTRAEGER with
 * MITGLIED.Sonderfunktion, and AUSZEICHNUNGSTRAEGER with MITGLIED.Auszeichnung. Each change checks
 * its preconditions first, may ask for confirmation through app.ui, and then writes the rows and
 * the flag in one storage::Transaction. Each *Query function returns program SQL with positional
 * parameters, which the matching list function runs and converts into entries.
 */
#include "masterdata/relations.h"

#include "common/dates.h"
#include "common/interaction.h"
#include "masterdata/membership.h"
#include "masterdata/persons.h"
#include "storage/number_allocation.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

namespace plvx::masterdata {

using storage::Database;

namespace {

// Returns an empty string for an unknown number.
QString statusOf(Database& db, int pnr) {
    return db.scalar(QStringLiteral("SELECT Beitragsschluessel FROM PERSON WHERE PNr = ?"), {pnr}).toString();
}

void setPersonFlag(Database& db, int pnr, const char* flag, bool value) {
    storage::updateRows(db, QStringLiteral("PERSON"), {{QString::fromLatin1(flag), value}}, QStringLiteral("PNr = ?"),
                        {pnr});
}

}  // namespace

// --- partner ---------------------------------------------------------------------------

namespace {

// Who may become the partner of a person, with the parameters Geschlecht and PNr: the choice list
// and the check of one chosen person ask the same.
const QString kPartnerCandidate = QStringLiteral(
    "coalesce(Geloescht, 0) = 0 AND Geschlecht = ? AND coalesce(Partner, 0) = 0 AND PNr <> ?");

// One person looked up by key, not the whole choice list loaded and sorted.
bool isPartnerCandidate(Database& db, int pnr, int partner) {
    // The shared condition requires a given Geschlecht, so both 'm' and 'w' are tried. A person of
    // any other address form, the person itself (PNr <> ?) or anyone already flagged Partner or
    // Geloescht never qualifies.
    for (const QString& g : {QStringLiteral("m"), QStringLiteral("w")})
        if (db.scalar(QStringLiteral("SELECT count(*) FROM PERSON WHERE PNr = ? AND ") + kPartnerCandidate,
                      {partner, g, pnr})
                .toInt() > 0)
            return true;
    return false;
}

}  // namespace

QString partnerCandidateQuery() {
    // The parameters are Geschlecht, then the person's own PNr, matching the order inside
    // kPartnerCandidate.
    return QStringLiteral("SELECT PNr, Name, Vorname, Name || ', ' || Vorname AS NameVorname FROM PERSON WHERE ") +
           kPartnerCandidate + QStringLiteral(" ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr");
}

std::vector<PersonChoice> partnerCandidates(Database& db, int pnr, const QString& geschlecht) {
    std::vector<PersonChoice> list;
    for (const auto& r : db.select(partnerCandidateQuery(), {geschlecht, pnr}))
        list.push_back({r.toInt("PNr"), r.text("Name") + QStringLiteral(", ") + r.text("Vorname"), r.text("Name")});
    return list;
}

QString defaultPartnerGender(Database& db, int pnr) {
    const QString g =
        db.scalar(QStringLiteral("SELECT Geschlecht FROM PERSON WHERE PNr = ?"), {pnr}).toString();
    // Only 'm' yields 'w'. Every other value, including 'w', 'a' and empty, yields 'm'.
    return g == u"m" ? QStringLiteral("w") : QStringLiteral("m");
}

bool linkPartner(AppContext& app, int pnr, int partner) {
    // The candidate test covers the partner, and the loaded flags cover the person itself.
    const bool candidate = isPartnerCandidate(app.db, pnr, partner);
    const auto person = loadPerson(app.db, pnr, {"Partner", "Geloescht"});
    // Both flags must describe one partnership: a person already linked cannot take a second one.
    if (!candidate || !person || person->boolean("Partner") || person->boolean("Geloescht")) {
        app.ui.error(QStringLiteral("Diese Partnerschaft kann nicht angelegt werden: eine der beiden Personen hat "
                                    "bereits einen Partner oder ist gelöscht."));
        return false;
    }
    storage::Transaction step(app.db);
    // The person becomes PNr1 and the partner PNr2, with Ehe false. Both flags and the row are
    // committed together.
    setPersonFlag(app.db, pnr, "Partner", true);
    storage::insertRow(app.db, QStringLiteral("PARTNERSCHAFT"), {{"PNr1", pnr}, {"PNr2", partner}, {"Ehe", false}});
    setPersonFlag(app.db, partner, "Partner", true);
    step.commit();
    return true;
}

bool dissolvePartnership(AppContext& app, int pnr) {
    // With no partnership the call returns false without a message.
    const auto partner = partnerOf(app.db, pnr);
    if (!partner) return false;
    // Either side paying the partner contribution ('e') blocks the dissolution.
    if (statusOf(app.db, pnr) == u"e") {
        app.ui.error(QStringLiteral(
            "Die Beziehung kann nicht aufgehoben werden:\n\rDas Mitglied zahlt den Beitrag für Partner."));
        return false;
    }
    if (statusOf(app.db, *partner) == u"e") {
        app.ui.error(QStringLiteral(
            "Die Beziehung kann nicht aufgehoben werden:\n\rDer Partner zahlt den Mitgliedsbeitrag für Partner."));
        return false;
    }
    if (!app.ui.confirmOkCancel(QStringLiteral("Die Informationen zur Beziehung werden gelöscht!"))) return false;
    storage::Transaction step(app.db);
    setPersonFlag(app.db, pnr, "Partner", false);
    setPersonFlag(app.db, *partner, "Partner", false);
    // Both orders of the pair are deleted, because partnerOf accepts the person in either column.
    storage::deleteRows(app.db, QStringLiteral("PARTNERSCHAFT"),
                        QStringLiteral("(PNr1 = ? AND PNr2 = ?) OR (PNr1 = ? AND PNr2 = ?)"),
                        {pnr, *partner, *partner, pnr});
    step.commit();
    return true;
}

std::optional<PartnerView> partnerView(Database& db, int pnr) {
    const auto partner = partnerOf(db, pnr);
    if (!partner) return std::nullopt;
    // The PERSON join fetches the partner's name and birth date. If the pair has several rows, the
    // lowest ENr is used.
    const auto row = db.selectOne(
        QStringLiteral("SELECT s.ENr, s.Ehe, s.Datum, p.Name, p.Vorname, p.GebDat FROM PARTNERSCHAFT s "
                       "LEFT JOIN PERSON p ON p.PNr = ? WHERE (s.PNr1 = ? AND s.PNr2 = ?) OR (s.PNr1 = ? AND s.PNr2 = ?) "
                       "ORDER BY s.ENr LIMIT 1"),
        {*partner, pnr, *partner, *partner, pnr});
    if (!row) return std::nullopt;
    return PartnerView{row->toInt("ENr"),  *partner,           row->text("Name"), row->text("Vorname"),
                       row->text("GebDat"), row->boolean("Ehe"), row->text("Datum")};
}

bool savePartnership(AppContext& app, int enr, bool ehe, QString datum) {
    // Only trimmed text that passes checkDate is written. ENr is not checked to exist.
    datum = datum.trimmed();
    if (!checkDate(datum, app.ui)) return false;
    storage::Transaction step(app.db);
    storage::updateRows(app.db, QStringLiteral("PARTNERSCHAFT"), {{"Ehe", ehe}, {"Datum", datum}},
                        QStringLiteral("ENr = ?"), {enr});
    step.commit();
    return true;
}

// --- children --------------------------------------------------------------------------

namespace {

const storage::RecordBinding<ChildData>& childBinding() {
    using storage::field;
    // Maps the KIND columns to ChildData members for both reading rows and building values.
    static const storage::RecordBinding<ChildData> b(QStringLiteral("KIND"), {
        field("KindNr", &ChildData::KindNr),
        field("Name", &ChildData::Name),
        field("Vorname", &ChildData::Vorname),
        field("GebDat", &ChildData::GebDat),
        field("Geschlecht", &ChildData::Geschlecht),
        field("Text", &ChildData::Text),
    });
    return b;
}

ChildData childFromRow(const storage::Row& r) { return childBinding().read(r); }

// Name and first name must be given; an invalid birth date is emptied, as OK of the child
// dialogs does it.
bool checkChild(ChildData& child, Interaction& ui) {
    if (!checkName(child.Name, ui) || !checkVorname(child.Vorname, ui)) return false;
    QString born = child.GebDat.trimmed();
    // The date check has told the user already; OK empties what it refused.
    child.GebDat = checkDate(born, ui) ? born : QString();
    // Any address form other than 'w' or 'm' is replaced by 'w' instead of being refused.
    if (child.Geschlecht != u"w" && child.Geschlecht != u"m") child.Geschlecht = QStringLiteral("w");
    return true;
}

// What the child dialogs edit: all but the number.
storage::Values childValues(const ChildData& c) {
    // KindNr is left out so that an update never rewrites the key it is matched on.
    return childBinding().values(c, {"Name", "Vorname", "GebDat", "Geschlecht", "Text"});
}

}  // namespace

QString childrenOfQuery() {
    // BEZIEHUNG's ENr and Bezeichnung get aliases so they do not clash with the KIND columns from
    // k.*.
    return QStringLiteral("SELECT k.*, b.ENr AS BENr, b.Bezeichnung AS BBezeichnung FROM BEZIEHUNG b "
                          "JOIN KIND k ON k.KindNr = b.KindNr WHERE b.PNr = ? ORDER BY k.Name COLLATE DE, "
                          "k.Vorname COLLATE DE");
}

std::vector<ChildOfPerson> childrenOf(Database& db, int pnr) {
    std::vector<ChildOfPerson> list;
    for (const auto& r : db.select(childrenOfQuery(), {pnr}))
        list.push_back({childFromRow(r), r.toInt("BENr"), r.text("BBezeichnung")});
    return list;
}

QString childCandidateQuery(bool byFirstName) {
    const QString order = byFirstName ? QStringLiteral("Vorname COLLATE DE, Name COLLATE DE")
                                      : QStringLiteral("Name COLLATE DE, Vorname COLLATE DE");
    // Children linked only to other persons are still offered.
    return QStringLiteral("SELECT * FROM KIND WHERE KindNr NOT IN (SELECT KindNr FROM BEZIEHUNG WHERE PNr = ?) "
                          "ORDER BY ") +
           order;
}

std::vector<ChildData> childCandidates(Database& db, int pnr, bool byFirstName) {
    std::vector<ChildData> list;
    for (const auto& r : db.select(childCandidateQuery(byFirstName), {pnr}))
        list.push_back(childFromRow(r));
    return list;
}

bool linkChild(AppContext& app, int pnr, int kindNr, const QString& bezeichnung) {
    // A missing child and an existing link both refuse before anything is written.
    if (app.db.scalar(QStringLiteral("SELECT count(*) FROM KIND WHERE KindNr = ?"), {kindNr}).toInt() == 0) {
        app.ui.error(QStringLiteral("Das Kind %1 ist nicht vorhanden.").arg(kindNr));
        return false;
    }
    // The choice offers only children not yet linked: a second row would list the child twice.
    if (app.db.scalar(QStringLiteral("SELECT count(*) FROM BEZIEHUNG WHERE PNr = ? AND KindNr = ?"), {pnr, kindNr}).toInt() > 0) {
        app.ui.error(QStringLiteral("Das Kind %1 ist der Person bereits zugeordnet.").arg(kindNr));
        return false;
    }
    storage::Transaction step(app.db);
    storage::insertRow(app.db, QStringLiteral("BEZIEHUNG"),
                       {{"PNr", pnr}, {"KindNr", kindNr}, {"Bezeichnung", bezeichnung}});
    // Setting Kinder again when it is already true changes nothing.
    setPersonFlag(app.db, pnr, "Kinder", true);
    step.commit();
    return true;
}

std::optional<int> createChild(AppContext& app, int pnr, ChildData child, const QString& bezeichnung) {
    if (!checkChild(child, app.ui)) return std::nullopt;
    // The number comes from the counter named "Kind". A negative result means no number could be
    // allocated, and nothing is written.
    const int number = storage::number_get_next(app.db, QStringLiteral("Kind"));
    if (number < 0) {
        app.ui.error(QStringLiteral("Fehler: Neueingabe nicht möglich!"));
        return std::nullopt;
    }
    storage::Transaction step(app.db);
    child.KindNr = number;
    storage::Values values = childBinding().values(child);
    // RNr is not part of the binding, so it is added for the new row.
    values.push_back({"RNr", 0});
    storage::insertRow(app.db, QStringLiteral("KIND"), values);
    storage::insertRow(app.db, QStringLiteral("BEZIEHUNG"),
                       {{"PNr", pnr}, {"KindNr", number}, {"Bezeichnung", bezeichnung}});
    setPersonFlag(app.db, pnr, "Kinder", true);
    step.commit();
    return number;
}

bool updateChild(AppContext& app, int pnr, ChildData child, const QString& bezeichnung) {
    if (!checkChild(child, app.ui)) return false;
    storage::Transaction step(app.db);
    storage::updateRows(app.db, QStringLiteral("KIND"), childValues(child), QStringLiteral("KindNr = ?"),
                        {child.KindNr});
    // Only this person's link gets the new Bezeichnung. The child's data is shared by every person
    // linked to it.
    storage::updateRows(app.db, QStringLiteral("BEZIEHUNG"), {{"Bezeichnung", bezeichnung}},
                        QStringLiteral("PNr = ? AND KindNr = ?"), {pnr, child.KindNr});
    step.commit();
    return true;
}

bool unlinkChild(AppContext& app, int pnr, int kindNr) {
    Database& db = app.db;
    if (db.scalar(QStringLiteral("SELECT count(*) FROM BEZIEHUNG WHERE PNr = ? AND KindNr = ?"), {pnr, kindNr})
            .toInt() == 0)
        return false;
    // The confirmation text depends on whether the child would survive. When no other person is
    // linked, the child's own row is deleted as well.
    const bool otherRelations =
        db.scalar(QStringLiteral("SELECT count(*) FROM BEZIEHUNG WHERE KindNr = ? AND PNr <> ?"), {kindNr, pnr})
            .toInt() > 0;
    if (!app.ui.confirmOkCancel(otherRelations
                                    ? QStringLiteral("Wollen Sie die Zuordnung wirklich löschen?")
                                    : QStringLiteral("Achtung: Wollen Sie die Daten des Kindes wirklich löschen?")))
        return false;
    storage::Transaction step(db);
    storage::deleteRows(db, QStringLiteral("BEZIEHUNG"), QStringLiteral("PNr = ? AND KindNr = ?"), {pnr, kindNr});
    // This is counted again inside the transaction after the delete. KIND goes only when no link
    // is left.
    if (db.scalar(QStringLiteral("SELECT count(*) FROM BEZIEHUNG WHERE KindNr = ?"), {kindNr}).toInt() == 0)
        storage::deleteRows(db, QStringLiteral("KIND"), QStringLiteral("KindNr = ?"), {kindNr});
    // Kinder drops to false when the person's last link is gone.
    if (db.scalar(QStringLiteral("SELECT count(*) FROM BEZIEHUNG WHERE PNr = ?"), {pnr}).toInt() == 0)
        setPersonFlag(db, pnr, "Kinder", false);
    step.commit();
    return true;
}

// --- special functions -----------------------------------------------------------------

namespace {

void syncFunctionFlag(Database& db, int pnr) {
    // Recomputes the flag from whether any FUNKTIONSTRAEGER row exists. A person without a
    // MITGLIED row has nothing to update.
    db.exec(QStringLiteral("UPDATE MITGLIED SET Sonderfunktion = CASE WHEN EXISTS (SELECT 1 FROM FUNKTIONSTRAEGER WHERE PNr = ?) "
                           "THEN 1 ELSE 0 END WHERE MNr = ?"),
            {pnr, pnr});
}

}  // namespace

QString functionsOfQuery() {
    return QStringLiteral("SELECT f.ENr, f.Funktion, s.Bezeichnung FROM FUNKTIONSTRAEGER f LEFT JOIN SONDERFUNKTION s "
                          "ON s.Nr = f.Funktion WHERE f.PNr = ? ORDER BY f.ENr");
}

std::vector<FunctionEntry> functionsOf(Database& db, int pnr) {
    std::vector<FunctionEntry> list;
    for (const auto& r : db.select(functionsOfQuery(), {pnr}))
        list.push_back({r.toInt("Funktion"), r.text("Bezeichnung"), r.toInt("ENr")});
    return list;
}

QString availableFunctionQuery() {
    // IS NOT NULL is needed because NOT IN over a set containing NULL matches no row in SQL, which
    // would empty the list.
    return QStringLiteral("SELECT Nr, Bezeichnung FROM SONDERFUNKTION WHERE Nr NOT IN (SELECT Funktion FROM "
                          "FUNKTIONSTRAEGER WHERE PNr = ? AND Funktion IS NOT NULL) ORDER BY Nr");
}

std::vector<FunctionEntry> availableFunctions(Database& db, int pnr) {
    std::vector<FunctionEntry> list;
    for (const auto& r : db.select(availableFunctionQuery(), {pnr}))
        list.push_back({r.toInt("Nr"), r.text("Bezeichnung"), 0});
    return list;
}

bool assignFunction(AppContext& app, int pnr, int functionNr) {
    bool available = false;
    // The function must be among those not yet held, and the person must be a member. Either
    // failure returns false without a message.
    for (const auto& f : availableFunctions(app.db, pnr)) available = available || f.Nr == functionNr;
    if (!available || !isMember(app.db, pnr)) return false;
    storage::Transaction step(app.db);
    storage::insertRow(app.db, QStringLiteral("FUNKTIONSTRAEGER"), {{"PNr", pnr}, {"Funktion", functionNr}});
    syncFunctionFlag(app.db, pnr);
    step.commit();
    return true;
}

bool removeFunction(AppContext& app, int pnr, int enr) {
    // The entry must belong to this person, so a foreign ENr cannot be removed through it.
    if (app.db.scalar(QStringLiteral("SELECT count(*) FROM FUNKTIONSTRAEGER WHERE ENr = ? AND PNr = ?"), {enr, pnr})
            .toInt() == 0)
        return false;
    if (!app.ui.confirmOkCancel(QStringLiteral("Wollen Sie den Eintrag wirklich löschen?"))) return false;
    storage::Transaction step(app.db);
    storage::deleteRows(app.db, QStringLiteral("FUNKTIONSTRAEGER"), QStringLiteral("ENr = ?"), {enr});
    syncFunctionFlag(app.db, pnr);
    step.commit();
    return true;
}

// --- awards ----------------------------------------------------------------------------

std::vector<AwardEntry> allAwards(Database& db) {
    std::vector<AwardEntry> list;
    for (const auto& r : db.select(QStringLiteral("SELECT Nr, Bezeichnung FROM AUSZEICHNUNG ORDER BY Nr")))
        list.push_back({r.toInt("Nr"), r.text("Bezeichnung")});
    return list;
}

std::optional<AwardEntry> awardOf(Database& db, int pnr) {
    // Only the entry with the lowest ENr is shown.
    const auto row = db.selectOne(QStringLiteral("SELECT t.Auszeichnung, a.Bezeichnung FROM AUSZEICHNUNGSTRAEGER t "
                                                 "LEFT JOIN AUSZEICHNUNG a ON a.Nr = t.Auszeichnung WHERE t.PNr = ? "
                                                 "ORDER BY t.ENr LIMIT 1"),
                                  {pnr});
    if (!row) return std::nullopt;
    return AwardEntry{row->toInt("Auszeichnung"), row->text("Bezeichnung")};
}

bool setAward(AppContext& app, int pnr, int awardNr) {
    // The person must be a member and the award number must exist. Otherwise the call returns
    // false silently.
    if (!isMember(app.db, pnr) ||
        app.db.scalar(QStringLiteral("SELECT count(*) FROM AUSZEICHNUNG WHERE Nr = ?"), {awardNr}).toInt() == 0)
        return false;
    storage::Transaction step(app.db);
    // The read happens inside the transaction. When a row exists, its award is replaced instead of
    // a second row being added.
    const QVariant enr =
        app.db.scalar(QStringLiteral("SELECT min(ENr) FROM AUSZEICHNUNGSTRAEGER WHERE PNr = ?"), {pnr});
    if (enr.isNull())
        storage::insertRow(app.db, QStringLiteral("AUSZEICHNUNGSTRAEGER"), {{"PNr", pnr}, {"Auszeichnung", awardNr}});
    else
        storage::updateRows(app.db, QStringLiteral("AUSZEICHNUNGSTRAEGER"), {{"Auszeichnung", awardNr}},
                            QStringLiteral("ENr = ?"), {enr});
    // The member row's Auszeichnung flag marks that an award is held.
    storage::updateRows(app.db, QStringLiteral("MITGLIED"), {{"Auszeichnung", true}}, QStringLiteral("MNr = ?"), {pnr});
    step.commit();
    return true;
}

bool removeAward(AppContext& app, int pnr) {
    const QVariant enr =
        app.db.scalar(QStringLiteral("SELECT min(ENr) FROM AUSZEICHNUNGSTRAEGER WHERE PNr = ?"), {pnr});
    if (enr.isNull()) {
        app.ui.information(QStringLiteral("Dem Mitglied ist keine Auszeichnung zugeordnet."));
        return false;
    }
    storage::Transaction step(app.db);
    // The flag is cleared and the row with the lowest ENr, the one setAward maintains, is deleted.
    storage::updateRows(app.db, QStringLiteral("MITGLIED"), {{"Auszeichnung", false}}, QStringLiteral("MNr = ?"),
                        {pnr});
    storage::deleteRows(app.db, QStringLiteral("AUSZEICHNUNGSTRAEGER"), QStringLiteral("ENr = ?"), {enr});
    step.commit();
    return true;
}

}  // namespace plvx::masterdata
