/*
 * Reads and writes PERSON for the member dialog and the import. It maps the selection box to SQL
 * conditions and builds the person-list query with its sort keys. It also creates persons and
 * validates fields before savePerson writes them. Reads and writes use the column list from
 * editablePersonFields, and each write runs inside a storage::Transaction. Display mode, derived
 * from the program status, blocks creating persons and changing their contribution status.
 */
#include "masterdata/persons.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "masterdata/membership.h"
#include "masterdata/tenancy.h"
#include "storage/program_status.h"
#include "storage/row_writer.h"
#include "storage/number_allocation.h"
#include "storage/record_stamp.h"
#include "storage/transaction.h"

#include <stdexcept>

namespace plvx::masterdata {

using storage::Database;

int nextPersonNumber(Database& db) { return storage::nextNumber(db, QStringLiteral("PERSON"), QStringLiteral("PNr")); }

const std::vector<Selection>& allSelections() {
    // The order of this vector must match shortNames in selectionByName, which matches entries by
    // position.
    static const std::vector<Selection> all{Selection::AllePersonen,      Selection::Mitglieder,
                                            Selection::AktiveMitglieder,  Selection::Foerdermitglieder,
                                            Selection::BeitragsfreieMitglieder, Selection::Partner,
                                            Selection::Bewerber};
    return all;
}

QString selectionLabel(Selection s) {
    switch (s) {
    case Selection::AllePersonen: return QStringLiteral("Alle Personen");
    case Selection::Mitglieder: return QStringLiteral("Mitglieder");
    case Selection::AktiveMitglieder: return QStringLiteral("Aktive Mitglieder");
    case Selection::Foerdermitglieder: return QStringLiteral("Fördermitglieder");
    case Selection::BeitragsfreieMitglieder: return QStringLiteral("Beitragsfreie Mitglieder");
    case Selection::Partner: return QStringLiteral("Partner");
    case Selection::Bewerber: return QStringLiteral("Bewerber");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

std::optional<Selection> selectionByName(const QString& name) {
    // These short names are indexed in parallel with allSelections(), so adding a Selection means
    // adding its word here at the same position.
    static const char* const shortNames[] = {"alle", "mitglieder", "aktive", "foerdermitglieder",
                                             "beitragsfrei", "partner", "bewerber"};
    const auto& all = allSelections();
    for (size_t i = 0; i < all.size(); ++i) {
        // The match ignores case: "AKTIVE" and "aktive mitglieder" both give AktiveMitglieder.
        if (name.compare(selectionLabel(all[i]), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String(shortNames[i]), Qt::CaseInsensitive) == 0)
            return all[i];
    }
    return std::nullopt;
}

QString selectionCondition(Selection s) {
    switch (s) {
    case Selection::AllePersonen: return QStringLiteral("(Geloescht = 0)");
    case Selection::Mitglieder: return QStringLiteral("(Geloescht = 0) and (Mitglied = 1)");
    // Only this selection and Mitglieder test Mitglied. The status '-' can also belong to a
    // non-member (see statusChoices), which is why BeitragsfreieMitglieder adds Mitglied = 1.
    case Selection::AktiveMitglieder: return QStringLiteral("(Geloescht = 0) and (Beitragsschluessel = 'a')");
    case Selection::Foerdermitglieder: return QStringLiteral("(Geloescht = 0) and (Beitragsschluessel = 'f')");
    case Selection::BeitragsfreieMitglieder:
        return QStringLiteral("(Geloescht = 0) and (Beitragsschluessel = '-') and (Mitglied = 1)");
    case Selection::Partner: return QStringLiteral("(Geloescht = 0) and (Beitragsschluessel = 'e')");
    case Selection::Bewerber: return QStringLiteral("(Geloescht = 0) and (Beitragsschluessel = 'b')");
    }
    // "0" as a condition matches no row.
    return QStringLiteral("0");
}

int countPersons(Database& db, Selection s) {
    // A NULL flag counts as false, as it reads in the old tables.
    return db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT coalesce(Geloescht, 0) AS Geloescht, "
                                    "coalesce(Mitglied, 0) AS Mitglied, Beitragsschluessel FROM PERSON) WHERE ") +
                     selectionCondition(s))
        .toInt();
}

QString personListQuery(Selection s, PersonOrder order) {
    // A person's first garden (by colony and garden, or by garden) decides the garden orders.
    const auto firstGarden = [](const char* orderBy) {
        // This picks a single GNr per person from PAECHTER in the given order. A person without a
        // tenancy gets NULL.
        return QStringLiteral("(SELECT G.GNr FROM PAECHTER T JOIN GARTEN G ON G.GNr = T.GNr WHERE T.MNr = PERSON.PNr "
                              "ORDER BY %1 LIMIT 1)")
            .arg(QLatin1String(orderBy));
    };
    QString key;  // the order's own column, NULL for the persons that come last
    switch (order) {
    case PersonOrder::Name: break;
    case PersonOrder::KolonieGarten:
        // Kolonie is zero-padded to ten digits so that the text key sorts like numbers: colony 2,
        // garden 17 gives "0000000002/17", which sorts before colony 10's "0000000010/3". With no
        // garden the inner lookup finds no row and the key is NULL.
        key = QStringLiteral("(SELECT printf('%010d/', Kolonie) || GNr FROM GARTEN WHERE GNr = ") +
              firstGarden("G.Kolonie, G.GNr") + u')';
        break;
    // nullif turns an empty PLZ into NULL so that those persons sort last rather than first.
    case PersonOrder::Postleitzahl: key = QStringLiteral("nullif(PLZ, '')"); break;
    case PersonOrder::Gartennummer: key = firstGarden("G.GNr"); break;
    // Numbers below 1 and NULL both become NULL and go to the end.
    case PersonOrder::Mitgliedsnummer: key = QStringLiteral("CASE WHEN Mitgliedsnummer >= 1 THEN Mitgliedsnummer END"); break;
    }
    // "OrderKey IS NULL" sorts 0 before 1, which puts keyless persons last. For PersonOrder::Name
    // every key is NULL, so the name columns alone decide the order.
    return QStringLiteral("SELECT PNr, Name, Vorname, Beitragsschluessel, Mitglied FROM (SELECT PNr, Name, Vorname, "
                          "Beitragsschluessel, coalesce(Mitglied, 0) AS Mitglied, coalesce(Geloescht, 0) AS Geloescht, ") +
           (key.isEmpty() ? QStringLiteral("NULL") : key) + QStringLiteral(" AS OrderKey FROM PERSON) WHERE ") +
           selectionCondition(s) +
           QStringLiteral(" ORDER BY OrderKey IS NULL, OrderKey, Name COLLATE DE, Vorname COLLATE DE, PNr");
}

std::vector<PersonListEntry> listPersons(Database& db, Selection s, PersonOrder order) {
    std::vector<PersonListEntry> list;
    const auto rows = db.select(personListQuery(s, order));
    list.reserve(rows.size());
    for (const auto& r : rows)
        list.push_back({r.toInt("PNr"), r.text("Name"), r.text("Vorname"), r.text("Beitragsschluessel"),
                        r.boolean("Mitglied")});
    return list;
}

// This is a linear scan that returns the first entry whose Name is at or after `typed`. It only
// finds the alphabetical position when the list was loaded in PersonOrder::Name. For example,
// typing "Mü" gives the first name that sorts at or after "Mü".
int searchByName(const std::vector<PersonListEntry>& list, const QString& typed) {
    for (size_t i = 0; i < list.size(); ++i)
        if (storage::germanCompare(list[i].Name, typed) >= 0) return int(i);
    return -1;
}

std::optional<storage::Row> memberDialogRecord(Database& db, int pnr, int year) {
    QStringList personFields;
    // PERSON's own Bankname is left out so that the row's single Bankname column is the mandate's
    // md.Bankname.
    for (const QString& f : editablePersonFields())
        if (f != u"Bankname") personFields << QStringLiteral("p.\"") + f + u'"';
    // The LEFT JOINs keep a person without a member row or a mandate for `year`. Those columns
    // then come back NULL.
    return db.selectOne(QStringLiteral("SELECT p.PNr, ") + personFields.join(QStringLiteral(", ")) +
                            QStringLiteral(", mi.Eintrittsdatum, md.MandatID, md.MandatDatum, md.IBAN, md.BIC, "
                                           "md.Bankname FROM PERSON p LEFT JOIN MITGLIED mi ON mi.MNr = p.PNr "
                                           "LEFT JOIN MANDAT md ON md.PNr = p.PNr AND md.Jahr = ? WHERE p.PNr = ?"),
                        {QString::number(year), pnr});
}

std::optional<storage::Row> loadPerson(Database& db, int pnr, const QStringList& fields) {
    QString columns = QStringLiteral("*");
    // Field names are wrapped in double quotes to be read as SQL identifiers. They are program
    // text, never user input.
    if (!fields.isEmpty()) columns = u'"' + fields.join(QStringLiteral("\", \"")) + u'"';
    return db.selectOne(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM PERSON WHERE PNr = ?"), {pnr});
}

QString personNameVorname(Database& db, int pnr) {
    const auto p = loadPerson(db, pnr, {"Name", "Vorname"});
    return p ? p->text("Name") + QStringLiteral(", ") + p->text("Vorname") : QString();
}

const QStringList& editablePersonFields() {
    static const QStringList fields{
        "Name",     "Vorname",   "AdrZusatz", "Strasse",  "LKZ",     "PLZ",       "Ort",
        "TelNrP",   "TelNrG",    "TelHandy1", "TelHandy2", "TelFax1", "TelFax2",   "EMail1",
        "EMail2",   "GebDat",    "Beruf",     "Geschlecht", "Beitragsschluessel", "Mitgliedsnummer",
        "BDatum",   "Bemerkung", "Text",      "Zahlungsartschluessel", "Bankname", "BLZ", "Kontonr"};
    return fields;
}

bool memberDialogDisplayMode(Database& db) {
    const auto status = storage::readProgramStatus(db);
    // Without a readable program status the dialog is editable.
    return status && status->invoicesCreated();
}

void prepareMemberDialog(Database& db) {
    // Resetting RNr and syncing the tenant flags either both take effect or neither does.
    storage::Transaction t(db);
    db.exec(QStringLiteral("UPDATE PERSON SET RNr = 0"));
    syncAllTenantFlags(db);
    t.commit();
}

std::optional<int> createPerson(AppContext& app) {
    // Display mode is tested before a number is drawn.
    if (memberDialogDisplayMode(app.db)) {
        app.ui.information(storage::displayModeText());
        return std::nullopt;
    }
    const int pnr = nextPersonNumber(app.db);
    // Without a number there is no row: a row numbered −1 would be a person nobody can reach.
    if (pnr < 0) {
        app.ui.error(QStringLiteral("Fehler in den Personendaten: Anlegen nicht möglich!"));
        return std::nullopt;
    }
    storage::Transaction step(app.db);
    // A new row starts with all relation flags false and RNr 0. The flags change later only
    // through join, linkPartner, linkChild and the tenancy code.
    storage::insertRow(app.db, QStringLiteral("PERSON"),
                       {{"PNr", pnr}, {"Geschlecht", "m"}, {"Beitragsschluessel", "b"}, {"Mitglied", false},
                        {"Partner", false}, {"Kinder", false}, {"Geloescht", false}, {"Rechnung", false},
                        {"RNr", 0}});
    step.commit();
    return pnr;
}

bool checkName(const QString& text, Interaction& ui) {
    if (!text.trimmed().isEmpty()) return true;
    ui.error(QStringLiteral("Bitte Namen eingeben!"));
    return false;
}

bool checkVorname(const QString& text, Interaction& ui) {
    if (!text.trimmed().isEmpty()) return true;
    ui.error(QStringLiteral("Bitte Vornamen eingeben!"));
    return false;
}

namespace {

const QString kFutureDate = QStringLiteral("Bitte kein Datum in der Zukunft eingeben.");

// Text that does not parse is not "in the future", so only a readable date after today is refused.
bool inFuture(const QString& text, const Clock& clock) {
    const auto date = parseDate(text);
    return date && *date > clock.today();
}

}  // namespace

bool checkPastDate(QString& text, Interaction& ui, const Clock& clock) {
    // The text is normalised against today before checkDate. The caller's string keeps the
    // normalised form, and that is what gets stored.
    text = pastCenturyDate(text, clock.today());
    if (!checkDate(text, ui)) return false;
    if (inFuture(text, clock)) {
        ui.error(kFutureDate);
        return false;
    }
    return true;
}

// This differs from checkPastDate in two ways: an empty text is refused, and a future date is
// reported as information rather than as an error.
bool checkEintrittsdatum(QString& text, Interaction& ui, const Clock& clock) {
    if (text.trimmed().isEmpty()) {
        ui.information(QStringLiteral("Bitte zuerst Eintrittsdatum erfassen."));
        return false;
    }
    text = pastCenturyDate(text, clock.today());
    if (!checkDate(text, ui)) return false;
    if (inFuture(text, clock)) {
        ui.information(kFutureDate);
        return false;
    }
    return true;
}

bool hasUsedMandate(Database& db, int pnr) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM MANDAT WHERE PNr = ? AND Verwendet = 1"), {pnr}).toInt() > 0;
}

void noticeNameChange(Database& db, Interaction& ui, int pnr, const QString& oldName, const QString& newName) {
    if (oldName != newName && hasUsedMandate(db, pnr))
        ui.information(QStringLiteral("Name nur bei Heirat ändern. Lastschriften bereits vorhanden"));
}

namespace {

// Texts a code field may hold; the dialog offers nothing else, the import may bring anything.
bool checkCode(const QString& value, const QStringList& allowed, const QString& message, Interaction& ui) {
    // The comparison is exact and case-sensitive. For the address form, "M" is refused where "m"
    // passes.
    if (allowed.contains(value)) return true;
    ui.error(message);
    return false;
}

}  // namespace

storage::RecordStamp personStamp(storage::Database& db, int pnr) {
    // The stamp covers exactly the editable fields, the same set savePerson may write.
    return storage::RecordStamp::take(db, QStringLiteral("PERSON"), QStringLiteral("PNr = ?"), {pnr},
                                      editablePersonFields());
}

bool savePerson(AppContext& app, int pnr, const QVariantMap& fields) {
    // An unknown key is a programming error and throws before any check or message.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (!editablePersonFields().contains(it.key()))
            throw std::logic_error("PERSON." + it.key().toStdString() + " is not edited here");

    // Only the three columns the checks need are read.
    const auto stored = loadPerson(app.db, pnr, {"Name", "Vorname", "Beitragsschluessel"});
    if (!stored) {
        app.ui.error(QStringLiteral("Die Person %1 ist nicht vorhanden.").arg(pnr));
        return false;
    }
    // This yields the value being saved if one is given, otherwise the stored one. A save of
    // {"Ort"} alone is therefore still refused when the stored Name is empty.
    auto current = [&](const QString& field) {
        return fields.contains(field) ? fields.value(field).toString() : stored->text(field);
    };

    if (!checkName(current("Name"), app.ui) || !checkVorname(current("Vorname"), app.ui)) return false;
    // The dialog's fields take no more than the table holds; a longer text would be cut unseen.
    const storage::TableDef& table = storage::tableDef(QStringLiteral("PERSON"));
    // The width is checked on the texts as given, before the dates are normalised. If PERSON
    // declares Ort with width 30, a 31-character Ort is refused. Non-text fields and unknown
    // widths are skipped.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const storage::FieldDef* def = table.field(it.key());
        if (!def || def->type != storage::FieldType::Text || def->width <= 0) continue;
        if (it.value().toString().size() <= def->width) continue;
        app.ui.error(QStringLiteral("Im Feld \"%1\" sind höchstens %2 Zeichen möglich.").arg(it.key()).arg(def->width));
        return false;
    }

    // values starts as a copy of fields. setValue then replaces entries with their normalised
    // forms and never adds a new name.
    storage::Values values;
    for (auto it = fields.begin(); it != fields.end(); ++it) values.emplace_back(it.key(), it.value());
    auto setValue = [&](const QString& field, const QVariant& value) {
        for (auto& [name, v] : values)
            if (name == field) v = value;
    };

    // The birth date and BDatum are trimmed, normalised and checked. The normalised text replaces
    // the posted value.
    for (const char* dateField : {"GebDat", "BDatum"}) {
        if (!fields.contains(dateField)) continue;
        QString text = fields.value(dateField).toString().trimmed();
        if (!checkPastDate(text, app.ui, app.clock)) return false;
        setValue(dateField, text);
    }
    if (fields.contains("Geschlecht") &&
        !checkCode(fields.value("Geschlecht").toString(), {"w", "m", "a"},
                   QStringLiteral("Die Anrede muss w (Frau), m (Herr) oder a (An) sein."), app.ui))
        return false;
    // Unlike Geschlecht, the payment type may be empty.
    if (fields.contains("Zahlungsartschluessel") &&
        !checkCode(fields.value("Zahlungsartschluessel").toString(), {"", "l", "u", "b"},
                   QStringLiteral("Die Zahlungsart muss l (Lastschrift), u (Überweisung), b (Bar) oder leer sein."),
                   app.ui))
        return false;
    // An empty number is stored as NULL. "12" becomes the integer 12, and "12a" is refused.
    if (fields.contains("Mitgliedsnummer")) {
        const QString text = fields.value("Mitgliedsnummer").toString().trimmed();
        bool ok = text.isEmpty();
        const int number = text.toInt(&ok);
        if (!text.isEmpty() && !ok) {
            app.ui.error(QStringLiteral("Die Nr. muss eine Zahl sein."));
            return false;
        }
        setValue("Mitgliedsnummer", text.isEmpty() ? QVariant() : QVariant(number));
    }
    // The status is checked only when it differs from the stored one. An unchanged status passes
    // even in display mode, so other fields can still be saved there.
    if (fields.contains("Beitragsschluessel")) {
        const QString status = fields.value("Beitragsschluessel").toString();
        if (status != stored->text("Beitragsschluessel")) {
            if (memberDialogDisplayMode(app.db)) {
                app.ui.information(storage::displayModeText());
                return false;
            }
            if (!statusChoices(app.db, pnr).contains(status)) {
                app.ui.error(QStringLiteral("Der Beitragsstatus '%1' kann für diese Person nicht gewählt werden.")
                                 .arg(status));
                return false;
            }
        }
    }

    // An empty field map commits an empty transaction and returns true without stamping the row.
    storage::Transaction step(app.db);
    if (!values.empty()) {
        storage::updateRows(app.db, QStringLiteral("PERSON"), values, QStringLiteral("PNr = ?"), {pnr});
        storage::noteSaved(app.db, app.clock, QStringLiteral("PERSON"), QStringLiteral("PNr = ?"), {pnr});
    }
    step.commit();
    return true;
}

}  // namespace plvx::masterdata
