/*
 * Carries the database into a new calendar or billing year. The closing control, accounts, invoice
 * items and texts, levies and insurances with their member assignments, direct-debit mandates and
 * meter periods are taken over from year − 1. JahreswechselKalender and JahreswechselRechnung each
 * wrap their parts in wholeChange, one transaction with a progress window. Every part writes
 * through step, whose savepoints undo a failed part, while a lost transaction ends the whole
 * change. Most copies skip what the new year already holds, so a change run again adds little
 * twice. The calendar change also brings along a billing year that lags behind.
 */
#include "yearly/year_change.h"

#include "bookkeeping/accounts.h"
#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "masterdata/mandate.h"
#include "storage/transaction.h"
#include "storage/database_init.h"
#include "storage/invoice_text_blocks.h"
#include "storage/program_status.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"

#include <algorithm>

namespace plvx::yearly {

// A yearly process drives the areas below it.
using namespace plvx::bookkeeping;

namespace {

using storage::Database;
using storage::Row;

// Runs one step in a savepoint of its own: kept when `work` returns true (done), undone when it
// returns false or throws. `failure` is the message of a storage error; empty: the storage-error
// report with `context`. True when the step was kept. A lost transaction ends the whole change.
template <typename Work>
bool step(AppContext& app, const QString& context, const QString& failure, Work work) {
    try {
        storage::Transaction s(app.db);
        if (!work()) return false;
        s.commit();
        return true;
    } catch (const storage::StorageError& e) {
        // Rethrown so that wholeChange's catch fails the whole run; every other storage error is
        // reported here and the step counts as not kept.
        if (e.transactionLost()) throw;
        if (failure.isEmpty()) reportStorageError(app.ui, app.log, context, e.messages(), e.technical());
        else app.ui.error(failure);
        return false;
    }
}

// A whole change as one transaction: whatever fails (a step, the disk, a kill), the database is as
// before it, never half carried into the new year. The steps are savepoints inside it.
// `caption` not empty: the change's window with `text` from the start.
template <typename Work>
bool wholeChange(AppContext& app, Work work, const QString& caption = QString(), const QString& text = QString()) {
    storage::RunScope run(app, {.caption = caption, .errorContext = QStringLiteral("Jahreswechsel")});
    // When the run cannot start, no work is done and the change reports false.
    if (!run.started()) return false;
    if (!caption.isEmpty()) run.progress(text, 0);
    try {
        // A part returning false and a storage error both end in run.fail; only run.finish keeps
        // the work.
        if (!work()) return run.fail();
    } catch (const storage::StorageError& e) {
        return run.fail(e);
    }
    return run.finish();
}

int ownGroupOf9800(Database& db) {
    // The group of the chart rows whose closing item is 9800; with several, the smallest Kgr is
    // taken.
    return db.scalar(QStringLiteral("SELECT Kgr FROM KONTENRAHMEN WHERE \"Abschlußposten\" = 9800 ORDER BY Kgr LIMIT 1")).toInt();
}

// The levy and insurance pair: one design, two tables.
struct ItemKindNames {
    // key is each row's own number, running the number that matches a definition across years,
    // code selects the RECHNUNGSSTEUERUNG row, assignments names the member table, and caption the
    // progress window's title.
    const char* table;
    const char* key;
    const char* running;
    const char* amount;
    const char* code;
    const char* assignments;
    const char* caption;
};
const ItemKindNames kLevies{"UMLAGE", "UNr", "URNr", "Betrag", "u", "MITGLIED_UMLAGE", "Umlagen übernehmen"};
const ItemKindNames kInsurances{"VERSICHERUNG", "VNr", "VRNr", "Beitrag", "v", "MITGLIED_VERSICHERUNG",
                                "Versicherungen übernehmen"};

// Converts the UTF-8 literals, such as the captions with umlauts, to QString.
QString s(const char* text) { return QString::fromUtf8(text); }

// The message window during one step, a phase of the change's window: its caption and text, and
// the bar over the step's rows, advancing by the shared step rule (or every `every` rows).
class StepProgress {
public:
    // The scope is opened with transaction = false, so it only shows the phase inside the
    // surrounding step's savepoint.
    StepProgress(AppContext& app, const QString& caption, const QString& text, int rows, int every = 0)
        : run_(app, {.transaction = false}) {
        run_.phase(caption, text, rows, every);
    }
    // The change has no "Abbrechen" of its own: it runs whole.
    void advance() { (void)run_.stepItem(); }

private:
    storage::RunScope run_;
};

// Deletes the new year's account KNr and creates it anew in the group starting at `groupStart`.
int replaceAccount(AppContext& app, storage::TFTabFunc& creators, int year, int knr, int groupStart, const QString& side,
                   const QString& name) {
    const auto group = bookkeeping::groupByStart(app.db, groupStart);
    // Throwing makes the enclosing step undo everything it wrote, accounts made before included.
    if (!group) throw storage::StorageError(QStringLiteral("Kontengruppe %1 nicht vorhanden").arg(groupStart));
    // Deleting first clears any account KNr the year already had, so Konto_anlegen can use the
    // number.
    storage::deleteRows(app.db, QStringLiteral("KONTO"), QStringLiteral("Jahr = ? AND KNr = ?"), {year, knr});
    const storage::Created c =
        creators.Konto_anlegen({knr, year, side, false, false, QStringLiteral("0"), name, group->Kgr});
    if (c.Fehler) throw storage::StorageError(QStringLiteral("Konto %1 konnte nicht angelegt werden").arg(knr));
    // The number Konto_anlegen reports is what the caller puts on the invoice item.
    return c.number;
}

// Copies the levies or insurances of year − 1 that the year does not have (same running number),
// each with its item and its two accounts; insurances with their fee steps.
bool copyDefinitions(AppContext& app, int year, const ItemKindNames& k) {
    return step(app, s(k.table), QString(), [&] {
        Database& db = app.db;
        storage::TFTabFunc creators(db, app.ui, app.log);
        const auto steering = db.selectOne(
            QStringLiteral("SELECT Postennr, EKontoNr, AKontoNr FROM RECHNUNGSSTEUERUNG WHERE Kennzeichen = ?"), {s(k.code)});
        // A missing steering row throws, which step reports as a storage error with the table name
        // as context.
        if (!steering) throw storage::StorageError(QStringLiteral("Rechnungssteuerung %1 fehlt").arg(s(k.code)));
        // The kind is told by identity with kInsurances, so only that very object counts as
        // insurances.
        const bool insurance = &k == &kInsurances;
        const auto previous =
            db.select(QStringLiteral("SELECT * FROM %1 WHERE Jahr = ? ORDER BY %2").arg(s(k.table), s(k.key)), {year - 1});
        StepProgress progress(app, s(k.caption), QStringLiteral("Definition"), int(previous.size()));
        for (const Row& old : previous) {
            progress.advance();
            const int running = old.toInt(s(k.running));
            // A definition whose running number the year already has is left alone, so a repeated
            // change does not copy it again.
            if (db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE Jahr = ? AND %2 = ?").arg(s(k.table), s(k.running)),
                          {year, running})
                    .toInt() > 0)
                continue;
            // Running number r maps to each first number + r − 1: with Postennr 300, EKontoNr 5000
            // and running 3, the item is 302 and the income account 5002.
            const int postenNr = steering->toInt("Postennr") + running - 1;
            // An item already at that number is deleted, then made anew with the new accounts.
            storage::deleteRows(db, QStringLiteral("RECHNUNGSPOSTEN"), QStringLiteral("Jahr = ? AND PostenNr = ?"),
                                {year, postenNr});
            const QString name = old.text("Bezeichnung");
            // The income account goes on Haben and the expense account on Soll, both named like
            // the definition, in the groups that start at the first account numbers.
            const int income = replaceAccount(app, creators, year, steering->toInt("EKontoNr") + running - 1,
                                              steering->toInt("EKontoNr"), QStringLiteral("Haben"), name);
            const int expense = replaceAccount(app, creators, year, steering->toInt("AKontoNr") + running - 1,
                                               steering->toInt("AKontoNr"), QStringLiteral("Soll"), name);
            const storage::Created item = creators.Rechnungsposten_anlegen(
                {postenNr, year, expense, income, old.text("Kurzbezeichnung"), name});
            // A creator's refusal returns false and undoes this kind's whole step, not only the
            // one definition.
            if (item.Fehler) return false;
            storage::Created made;
            if (insurance)
                made = creators.Versicherung_anlegen({year, old.toInt("Nummer"), running, old.money("Beitrag"),
                                                      old.text("Beitragsart"), item.number, old.text("Kurzbezeichnung"), name});
            else
                made = creators.Umlage_anlegen({year, old.toInt("Nummer"), running, old.money("Betrag"), item.number,
                                                old.text("Kurzbezeichnung"), name});
            if (made.Fehler) return false;
            // Only fee type 2 carries fee steps; they are copied by SNr onto the number of the new
            // insurance.
            if (insurance && old.text("Beitragsart") == QLatin1String("2"))
                for (const Row& st : db.select(QStringLiteral("SELECT SNr, Betrag, Bezeichnung FROM STAFFELBEITRAG "
                                                              "WHERE VNr = ? ORDER BY SNr"),
                                               {old.integer("VNr")}))
                    if (creators.Staffelbeitrag_anlegen({made.number, st.toInt("SNr"), st.money("Betrag"), st.text("Bezeichnung")})
                            .Fehler)
                        return false;
        }
        return true;
    });
}

// Copies the assignments of year − 1 to the item of the same running number in the year.
bool copyAssignments(AppContext& app, int year, const ItemKindNames& k) {
    const bool insurance = &k == &kInsurances;
    const QString key = s(k.key);
    return step(app, s(k.assignments), QString(), [&] {
        Database& db = app.db;
        // The join gives each assignment of year − 1 the new-year definition with the same running
        // number as NewNr; assignments whose definition was not carried over drop out of the join.
        const auto rows = db.select(
            QStringLiteral("SELECT a.*, n.%1 AS NewNr FROM %2 a JOIN %3 o ON o.%1 = a.%1 "
                           "JOIN %3 n ON n.Jahr = ? AND n.%4 = o.%4 WHERE o.Jahr = ? ORDER BY a.ZNr")
                .arg(key, s(k.assignments), s(k.table), s(k.running)),
            {year, year - 1});
        // The bar moves every tenth of the rows.
        StepProgress progress(app, s(k.caption), QStringLiteral("Zuordnungen"), int(rows.size()),
                              std::max(1, int(rows.size()) / 10));
        for (const Row& a : rows) {
            progress.advance();
            const int newNr = a.toInt("NewNr");
            // A member already assigned to the new definition is skipped.
            if (db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE MNr = ? AND %2 = ?").arg(s(k.assignments), key),
                          {a.integer("MNr"), newNr})
                    .toInt() > 0)
                continue;
            storage::Values v{{"MNr", a.integer("MNr")}, {key, newNr}, {"Jahr", year}};
            if (insurance) {
                v.push_back({"Betrag", storage::mv(a.money("Betrag"))});
                // The step reference follows the step's position to the new insurance.
                int staffel = 0;
                // The old step's ENr leads to its SNr, and the new insurance's step with that SNr
                // gives the new ENr; with no step, or an old ENr that is not found, StaffelNr
                // stays 0.
                if (a.toInt("StaffelNr") > 0) {
                    const QVariant snr = db.scalar(QStringLiteral("SELECT SNr FROM STAFFELBEITRAG WHERE ENr = ?"),
                                                   {a.integer("StaffelNr")});
                    if (!snr.isNull())
                        staffel = db.scalar(QStringLiteral("SELECT ENr FROM STAFFELBEITRAG WHERE VNr = ? AND SNr = ?"),
                                            {newNr, snr})
                                      .toInt();
                }
                v.push_back({"StaffelNr", staffel});
            }
            storage::insertRow(db, s(k.assignments), v);
        }
        return true;
    });
}

// One line per mandate field, the field name padded to 13 characters after the prefix and ended
// with a carriage return, for the duplicate notice.
QString mandateLines(const Row& m, const QString& prefix) {
    QString out;
    for (const char* field : {"PNr", "Jahr", "Name", "Vorname", "MandatID", "MandatDatum", "CreditorID", "CreditorName",
                              "IBAN", "BIC", "Bankname"})
        out += prefix + s(field).leftJustified(13) + QStringLiteral(": ") + m.text(s(field)) + u'\r';
    return out;
}

}  // namespace

bool AbschlusssteuerungFuellen(AppContext& app, int year, int previous) {
    Database& db = app.db;
    const auto old = db.selectOne(QStringLiteral("SELECT Abschlusstyp, Bestaetigt FROM ABSCHLUSSSTEUERUNG WHERE Jahr = ?"),
                                  {previous});
    // The closing type follows the previous year's row, or b when there is no row or its type is
    // empty.
    const QString type = old && !old->text("Abschlusstyp").isEmpty() ? old->text("Abschlusstyp") : QStringLiteral("b");
    // An unconfirmed previous year is confirmed first; when that step fails, no row is created for
    // the new year.
    if (old && !old->boolean("Bestaetigt") &&
        !step(app, QString(), QStringLiteral("Fehler bei der Übernahme der Abschlusssteuerung (Altjahr)."), [&] {
            storage::updateRows(db, QStringLiteral("ABSCHLUSSSTEUERUNG"), {{"Bestaetigt", true}}, QStringLiteral("Jahr = ?"),
                                {previous});
            // A bookkeeping form never chosen does not hold the bookkeeping year back.
            db.exec(QStringLiteral("UPDATE PROGRAMMSTATUS SET Jahresabschluss = ? WHERE Jahresabschluss = ?"),
                    {year, previous});
            return true;
        }))
        return false;
    return step(app, QString(), QStringLiteral("Fehler bei der Übernahme der Abschlusssteuerung."), [&] {
        // The new year's row starts unconfirmed and unbooked; an existing row is kept as it is.
        if (db.scalar(QStringLiteral("SELECT count(*) FROM ABSCHLUSSSTEUERUNG WHERE Jahr = ?"), {year}).toInt() == 0)
            storage::insertRow(db, QStringLiteral("ABSCHLUSSSTEUERUNG"),
                               {{"Jahr", year}, {"Abschlusstyp", type}, {"Bestaetigt", false}, {"Gebucht", false}});
        return true;
    });
}

bool Konten_uebernehmen(AppContext& app, int year) {
    Database& db = app.db;
    storage::TFTabFunc creators(db, app.ui, app.log);
    auto exists = [&](int knr) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM KONTO WHERE Jahr = ? AND KNr = ?"), {year, knr}).toInt() > 0;
    };
    // 9800 and 9801 come first, each on Soll in the 9800 group and named after that group, unless
    // the year has them.
    if (!step(app, QStringLiteral("Konto"), QString(), [&] {
            const int group = ownGroupOf9800(db);
            for (int knr : {9800, 9801}) {
                if (exists(knr)) continue;
                const QString name =
                    db.scalar(QStringLiteral("SELECT Bezeichnung FROM KONTENRAHMEN WHERE Kgr = ?"), {group}).toString();
                if (creators.Konto_anlegen({knr, year, QStringLiteral("Soll"), false, false, QStringLiteral("0"), name, group})
                        .Fehler)
                    return false;
            }
            return true;
        }))
        return false;
    // The LEFT JOIN keeps accounts whose group is missing from the chart; their status is then
    // empty and they go to Haben.
    const auto previous = db.select(QStringLiteral("SELECT k.KNr, k.Kontengruppe, k.Bezeichnung, k.Steuerschluessel, "
                                                   "k.Automatisch, g.Nutzungsschluessel, g.Kontenstatus FROM KONTO k "
                                                   "LEFT JOIN KONTENRAHMEN g ON g.Kgr = k.Kontengruppe "
                                                   "WHERE k.Jahr = ? ORDER BY k.KNr"),
                                    {year - 1});
    StepProgress progress(app, QStringLiteral("Jahreswechsel durchführen"), QStringLiteral("Konten"), int(previous.size()));
    for (const Row& a : previous) {
        progress.advance();
        // Accounts the year has, and accounts of groups whose Nutzungsschluessel is j, are not
        // carried over.
        if (exists(a.toInt("KNr")) || a.text("Nutzungsschluessel") == QLatin1String("j")) continue;
        const QString status = a.text("Kontenstatus");
        // Status va or ea gives Soll; any other status gives Haben.
        const QString side = status == QLatin1String("va") || status == QLatin1String("ea") ? QStringLiteral("Soll")
                                                                                            : QStringLiteral("Haben");
        // Each account is its own savepoint; the first refusal stops the copy and the change then
        // fails as a whole.
        if (!step(app, QStringLiteral("Konto"), QString(), [&] {
                return !creators
                    .Konto_anlegen({a.toInt("KNr"), year, side, false, a.boolean("Automatisch"), a.text("Steuerschluessel"),
                                    a.text("Bezeichnung"), a.toInt("Kontengruppe")})
                    .Fehler;
            }))
            return false;
    }
    return true;
}

bool RechnungspostenFuellen(AppContext& app, int year) {
    storage::DatabaseInit init(app.db, app.ui, app.log);
    bool ok = true;
    const auto templates = app.db.select(QStringLiteral("SELECT * FROM RECHNUNGSSTEUERUNG ORDER BY Kennzeichen"));
    StepProgress progress(app, QStringLiteral("Rechnungsdaten übernehmen"), QStringLiteral("Rechnungsposten"),
                          int(templates.size()), 1);
    // Every item on its own; one that fails does not stop the others.
    for (const Row& t : templates) {
        // step stands before && ok so that it runs for every template, even after one has failed.
        ok = step(app, QStringLiteral("Rechnungsposten"), QString(),
                  [&] { return init.RPEintrag(t, year, storage::yearChangeItemTexts()); }) &&
             ok;
        progress.advance();
    }
    return ok;
}

bool RechnungstexteFuellen(AppContext& app, int year) {
    Database& db = app.db;
    StepProgress progress(app, QStringLiteral("Rechnungsdaten übernehmen"), QStringLiteral("Rechnungstexte"), 4, 1);
    if (!step(app, QString(), QStringLiteral("Fehler beim Initialisieren der Rechnungstexte "), [&] {
            // When the year has text blocks already, none are inserted, but the lines below are
            // still copied over them.
            if (db.scalar(QStringLiteral("SELECT count(*) FROM RECHNUNGSTEXT WHERE Jahr = ?"), {year}).toInt() > 0) return true;
            // The blocks are inserted empty here and filled by the copy that follows.
            storage::insertTextBlocks(db, year, false);  // the lines come from the year before
            return true;
        }))
        return false;
    return step(app, QString(), QStringLiteral("Fehler beim Kopieren der Rechnungstexte "), [&] {
        for (const Row& r : db.select(QStringLiteral("SELECT * FROM RECHNUNGSTEXT WHERE Jahr = ?"), {year - 1})) {
            progress.advance();
            storage::Values v;
            for (int i = 1; i <= 10; ++i) v.push_back({QStringLiteral("Zeile%1").arg(i), r.text(QStringLiteral("Zeile%1").arg(i))});
            storage::updateRows(db, QStringLiteral("RECHNUNGSTEXT"), v, QStringLiteral("Jahr = ? AND Kennzeichen = ?"),
                                {year, r.text("Kennzeichen")});
        }
        return true;
    });
}

bool UmlagenDef_uebernehmen(AppContext& app, int year) { return copyDefinitions(app, year, kLevies); }
bool VersicherungenDef_uebernehmen(AppContext& app, int year) { return copyDefinitions(app, year, kInsurances); }
bool UmlagenZuordnung_uebernehmen(AppContext& app, int year) { return copyAssignments(app, year, kLevies); }
bool VersicherungenZuordnung_uebernehmen(AppContext& app, int year) { return copyAssignments(app, year, kInsurances); }

bool Lastschriftmandate_uebernehmen(AppContext& app, int year) {
    Database& db = app.db;
    // MANDAT's Jahr is read and written as text here, so the year is passed as a string.
    const QString y = QString::number(year);
    const auto previous = db.select(QStringLiteral("SELECT * FROM MANDAT WHERE Jahr = ? ORDER BY PNr"), {QString::number(year - 1)});
    StepProgress progress(app, QStringLiteral("Lastschriftmandate übernehmen"), QStringLiteral("Definition"),
                          int(previous.size()));
    for (const Row& old : previous) {
        progress.advance();
        const int pnr = old.toInt("PNr");
        // The person's mandate of the year is there already (a change run before): nothing to copy.
        if (db.scalar(QStringLiteral("SELECT count(*) FROM MANDAT WHERE PNr = ? AND Jahr = ?"), {pnr, y}).toInt() > 0) continue;
        QString reference = old.text("MandatID");
        const auto clash = db.selectOne(QStringLiteral("SELECT * FROM MANDAT WHERE Jahr = ? AND MandatID = ?"), {y, reference});
        // A reference another person already uses in the new year is replaced by a free one from
        // freeMandateReference; the clash is logged under Abschluss and shown with the fields of
        // both mandates.
        if (clash) {
            reference = masterdata::freeMandateReference(db, pnr, year);
            app.log.entry(QStringLiteral("Abschluss"),
                          clash->text("PNr") + QStringLiteral(" - ") + clash->text("Vorname") + QStringLiteral(" - ") +
                              clash->text("Name") + QStringLiteral(" - ") + clash->text("MandatID") +
                              QStringLiteral("/ > ") + old.text("PNr") + QStringLiteral(" > ") + old.text("Vorname") +
                              QStringLiteral(" > ") + old.text("Name"));
            app.ui.information(QStringLiteral("Achtung doppelte Mandant ID\rEs wird automatisch korregiert\rneue MandatsID : ") +
                               reference + u'\r' + mandateLines(*clash, QStringLiteral("T_MandatJahr")) +
                               QStringLiteral("\r\rVorJahr: ") + mandateLines(old, QStringLiteral("T_MandatVorJahr")) +
                               QStringLiteral("\r\r"));
        }
        // The copy starts unused (Verwendet false) and keeps the block reason; each mandate is its
        // own savepoint, and a failure stops the rest.
        if (!step(app, QStringLiteral("Mandat"), QString(), [&] {
                storage::insertRow(db, QStringLiteral("MANDAT"),
                                   {{"PNr", pnr}, {"Jahr", y}, {"Name", old.text("Name")}, {"Vorname", old.text("Vorname")},
                                    {"MandatID", reference}, {"MandatDatum", old.value("MandatDatum")},
                                    {"CreditorID", old.text("CreditorID")}, {"IBAN", old.text("IBAN")},
                                    {"BIC", old.text("BIC")}, {"Bankname", old.text("Bankname")}, {"Verwendet", false},
                                    {"Sperrgrund", old.text("Sperrgrund")}});
                return true;
            }))
            return false;
    }
    return true;
}

bool Zeitraeume_uebernehmen(AppContext& app, int year) {
    const std::pair<const char*, const char*> tables[] = {
        {"WZEITRAUM", "Fehler bei Übernahme Abrechnungszeitraum Wasser)."},
        {"SZEITRAUM", "Fehler bei Übernahme Abrechnungszeitraum Strom)."}};
    // Water and electricity each follow the previous period with both counters raised by one:
    // counters 41 and 42 become 42 and 43.
    for (const auto& [table, failure] : tables) {
        const QString t = s(table);
        if (!step(app, QString(), s(failure), [&] {
                const auto old = app.db.selectOne(QStringLiteral("SELECT Zaehler1, Zaehler2 FROM ") + t +
                                                      QStringLiteral(" WHERE AbrJahr = ?"),
                                                  {year - 1});
                if (!old) return true;  // no period to follow
                // The new year's row is replaced, not kept, so a repeated change computes it again
                // from year − 1.
                storage::deleteRows(app.db, t, QStringLiteral("AbrJahr = ?"), {year});
                storage::insertRow(app.db, t,
                                   {{"AbrJahr", year}, {"Zaehler1", old->toInt("Zaehler1") + 1},
                                    {"Zaehler2", old->toInt("Zaehler2") + 1}});
                return true;
            }))
            return false;
    }
    return true;
}

bool JahreswechselRechnung(AppContext& app, int year) {
    return wholeChange(
        app,
        [&] {
        // The items and texts are copied even after a failure before them; from the levy
        // definitions on, each part runs only when everything before it succeeded, since the
        // assignments need the definitions.
        bool ok = RechnungspostenFuellen(app, year);
        ok = RechnungstexteFuellen(app, year) && ok;
        ok = ok && UmlagenDef_uebernehmen(app, year);
        ok = ok && VersicherungenDef_uebernehmen(app, year);
        ok = ok && UmlagenZuordnung_uebernehmen(app, year);
        ok = ok && VersicherungenZuordnung_uebernehmen(app, year);
        ok = ok && Lastschriftmandate_uebernehmen(app, year);
        ok = ok && Zeitraeume_uebernehmen(app, year);
        // Only a complete carry-over sets Jahresrechnung to the year and JErstellung to the year
        // before; any failure returns false, and wholeChange then fails the run.
        if (ok)
            ok = step(app, QStringLiteral("Programmstatus"), QString(), [&] {
                app.db.exec(QStringLiteral("UPDATE PROGRAMMSTATUS SET Jahresrechnung = ?, JErstellung = ?"), {year, year - 1});
                return true;
            });
        return ok;
        },
        QStringLiteral("Datenübernahme"), QStringLiteral("Rechnungsdaten"));
}

// Sets Kalenderjahr and lifts a bookkeeping year lagging more than one behind to year − 1: for
// year Y with Jahresabschluss Y − 3 it becomes Y − 1, while Y − 1 itself stays.
void setCalendarYear(Database& db, int year) {
    storage::Transaction tx(db);
    const auto now = storage::readProgramStatus(db);  // the carry-over may have moved the bookkeeping year
    storage::Values values{{"Kalenderjahr", year}};
    // With no readable program status, only the calendar year is written.
    if (now && now->Jahresabschluss < year - 1) values.push_back({"Jahresabschluss", year - 1});
    storage::updateRows(db, QStringLiteral("PROGRAMMSTATUS"), values, QString(), {});
    tx.commit();
}

bool JahreswechselKalender(AppContext& app, int year) {
    return wholeChange(app, [&] {
        bool ok = false;
        {
            // The window lives in its own block so that it is closed before the billing change,
            // which opens its own window.
            storage::RunScope window(app, {.caption = QStringLiteral("Jahreswechsel durchführen"), .transaction = false});
            window.progress(QStringLiteral("Bitte warten ..."), 0);
            window.show(0, QStringLiteral("Abschlussverfahren"));
            // Accounts are carried over only after the closing control succeeded.
            ok = AbschlusssteuerungFuellen(app, year, year - 1);
            if (ok) {
                window.show(0, QStringLiteral("Konten übernehmen"));
                ok = Konten_uebernehmen(app, year);
            }
        }
        if (!ok) return false;
        const auto status = storage::readProgramStatus(app.db);
        // A billing year behind year − 1 is carried one step to year − 1 from year − 2; its
        // failure makes this change fail as well.
        if (status && status->Jahresrechnung < year - 1) return JahreswechselRechnung(app, year - 1);
        return true;
    });
}

}  // namespace plvx::yearly
