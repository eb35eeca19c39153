/*
 * Maintains the catalogues of special functions and awards, each colony's steward and the board.
 * Reads are plain selects that return value rows; every write runs inside reportedWrite under its
 * table's name, and its boolean or optional result reports whether the write held. names() maps a
 * Catalogue to its table, number allocation and holder table, so one set of functions serves both
 * catalogues. Deleting an entry first counts its holders and asks for confirmation only when there
 * are none.
 */
#include "lists/functions_catalogue.h"

#include "common/interaction.h"
#include "storage/reported_write.h"
#include "masterdata/persons.h"
#include "masterdata/relations.h"
#include "storage/database.h"
#include "storage/number_allocation.h"
#include "storage/row_writer.h"

namespace plvx::lists {

// Each write is one step: kept in the caller's transaction, or undone and reported with the
// table's name.
using storage::reportedWrite;

namespace {

// The fixed table and column names of one catalogue. They are the only strings spliced into SQL
// text here; every entry number is bound as a parameter.
struct CatalogueNames {
    const char* table;
    const char* allocation;  // the number allocation's name
    const char* holders;     // holder table and its column naming the entry
    const char* holderColumn;
    const char* what;  // "Sonderfunktion" / "Auszeichnung" in the messages
};

// Any value other than Sonderfunktion yields the award names.
CatalogueNames names(Catalogue c) {
    if (c == Catalogue::Sonderfunktion)
        return {"SONDERFUNKTION", "Sonderfunktion", "FUNKTIONSTRAEGER", "Funktion", "Sonderfunktion"};
    return {"AUSZEICHNUNG", "Auszeichnung", "AUSZEICHNUNGSTRAEGER", "Auszeichnung", "Auszeichnung"};
}

}  // namespace

std::vector<CatalogueEntry> catalogueEntries(storage::Database& db, Catalogue c) {
    std::vector<CatalogueEntry> out;
    // Awards come from masterdata::allAwards, special functions from a direct query in number
    // order.
    if (c == Catalogue::Auszeichnung) {
        for (const masterdata::AwardEntry& a : masterdata::allAwards(db)) out.push_back({a.Nr, a.Bezeichnung});
        return out;
    }
    for (const storage::Row& r : db.select(QStringLiteral("SELECT Nr, Bezeichnung FROM SONDERFUNKTION ORDER BY Nr")))
        out.push_back({r.toInt(QStringLiteral("Nr")), r.text(QStringLiteral("Bezeichnung"))});
    return out;
}

std::optional<int> insertCatalogueEntry(AppContext& app, Catalogue c) {
    const CatalogueNames n = names(c);
    const QString failed = QStringLiteral("Fehler beim Anlegen der %1!").arg(QString::fromLatin1(n.what));
    // The number is drawn from the allocation before the insert. A negative result means no number
    // could be drawn, and nothing is written.
    const int nr = storage::number_get_next(app.db, QString::fromLatin1(n.allocation));
    if (nr < 0) {
        app.ui.error(failed);
        return std::nullopt;
    }
    if (!reportedWrite(app, QString::fromLatin1(n.table), [&] {
            // The new row starts with an empty Bezeichnung, which the grid fills in later through
            // setCatalogueText.
            storage::insertRow(app.db, QString::fromLatin1(n.table), {{"Nr", nr}, {"Bezeichnung", QString()}});
        })) {
        app.ui.error(failed);
        return std::nullopt;
    }
    return nr;
}

bool setCatalogueText(AppContext& app, Catalogue c, int nr, const QString& bezeichnung) {
    const QString table = QString::fromLatin1(names(c).table);
    return reportedWrite(app, table, [&] {
        // Leading and trailing spaces are dropped before storing.
        storage::updateRows(app.db, table, {{"Bezeichnung", bezeichnung.trimmed()}}, QStringLiteral("Nr = ?"), {nr});
    });
}

// count(DISTINCT PNr) counts a person with several holder rows for the same entry only once.
int catalogueHolders(storage::Database& db, Catalogue c, int nr) {
    const CatalogueNames n = names(c);
    return db
        .scalar(QStringLiteral("SELECT count(DISTINCT PNr) FROM ") + QString::fromLatin1(n.holders) + QStringLiteral(" WHERE ") +
                    QString::fromLatin1(n.holderColumn) + QStringLiteral(" = ?"),
                {nr})
        .toInt();
}

bool deleteCatalogueEntry(AppContext& app, Catalogue c, int nr) {
    const CatalogueNames n = names(c);
    // With 1 holder the award message reads "noch 1 Mitglied zugeordnet", with 3 it reads "noch 3
    // Mitgliedern". The special-function message gives no count.
    if (const int held = catalogueHolders(app.db, c, nr); held > 0) {
        if (c == Catalogue::Sonderfunktion)
            app.ui.error(QStringLiteral("Diese Sonderfunktion ist noch Mitgliedern zugeordnet\n\rLöschen ist nicht möglich!"));
        else
            app.ui.error(QStringLiteral("Diese Auszeichnung ist noch %1 %2 zugeordnet\n\rLöschen ist nicht möglich!")
                             .arg(held)
                             .arg(held == 1 ? QStringLiteral("Mitglied") : QStringLiteral("Mitgliedern")));
        return false;
    }
    // The question is asked only once no holder is left, so a refusal never follows an OK.
    if (!app.ui.confirmOkCancel(QStringLiteral("Wollen Sie die %1 wirklich löschen?").arg(QString::fromLatin1(n.what))))
        return false;
    const QString table = QString::fromLatin1(n.table);
    return reportedWrite(app, table, [&] { storage::deleteRows(app.db, table, QStringLiteral("Nr = ?"), {nr}); });
}

QString nameVorname(const QString& name, const QString& vorname) { return name + QStringLiteral(", ") + vorname; }

std::vector<PersonChoice> functionPersonChoices(storage::Database& db) {
    std::vector<PersonChoice> out;
    for (const masterdata::PersonListEntry& p : masterdata::listPersons(db, masterdata::Selection::Mitglieder))
        out.push_back({p.PNr, nameVorname(p.Name, p.Vorname)});
    return out;
}

std::vector<StewardRow> stewardRows(storage::Database& db) {
    std::vector<StewardRow> out;
    for (const storage::Row& r : db.select(QStringLiteral(
             "SELECT k.KolonieNr, k.Text, p.PNr, p.Name, p.Vorname FROM KOLONIE k LEFT JOIN PERSON p ON p.PNr = k.MNr "
             "ORDER BY k.KolonieNr"))) {
        // A colony with no matching person yields a PNr of zero here, and Obmann then stays empty.
        const qint64 pnr = r.integer(QStringLiteral("PNr"));
        out.push_back({r.toInt(QStringLiteral("KolonieNr")), pnr,
                       pnr ? nameVorname(r.text(QStringLiteral("Name")), r.text(QStringLiteral("Vorname"))) : QString(),
                       r.text(QStringLiteral("Text"))});
    }
    return out;
}

bool setSteward(AppContext& app, int kolonieNr, qint64 mnr) {
    return reportedWrite(app, QStringLiteral("KOLONIE"), [&] {
        // Any mnr of zero or less stores NULL, so the colony has no steward.
        storage::updateRows(app.db, QStringLiteral("KOLONIE"), {{"MNr", mnr > 0 ? QVariant(mnr) : QVariant()}},
                            QStringLiteral("KolonieNr = ?"), {kolonieNr});
    });
}

std::vector<BoardRow> boardRows(storage::Database& db) {
    std::vector<BoardRow> out;
    for (const storage::Row& r : db.select(QStringLiteral(
             "SELECT v.ENr, v.RangNr, v.Aufgabe, v.MNr, p.Name, p.Vorname FROM VORSTAND v LEFT JOIN PERSON p ON p.PNr = v.MNr "
             "ORDER BY v.RangNr, v.ENr"))) {
        // Whether the member is known depends on the joined Name. An MNr that points to no person
        // leaves Mitglied empty while MNr keeps its value.
        const bool known = !r.value(QStringLiteral("Name")).isNull();
        out.push_back({r.integer(QStringLiteral("ENr")), r.toInt(QStringLiteral("RangNr")), r.text(QStringLiteral("Aufgabe")),
                       r.integer(QStringLiteral("MNr")),
                       known ? nameVorname(r.text(QStringLiteral("Name")), r.text(QStringLiteral("Vorname"))) : QString()});
    }
    return out;
}

namespace {

// Shared by insert and update. ENr is never written: the database assigns it on insert, and on
// update it only selects the row.
storage::Values boardValues(const BoardRow& row) {
    return {{"RangNr", row.RangNr}, {"Aufgabe", row.Aufgabe.trimmed()}, {"MNr", row.MNr > 0 ? QVariant(row.MNr) : QVariant()}};
}

}  // namespace

std::optional<int> boardRank(const QString& typed, Interaction& ui) {
    const QString rank = typed.trimmed();
    // An empty entry counts as rank 0; it is not treated as an error.
    if (rank.isEmpty()) return 0;
    bool ok = false;
    const int value = rank.toInt(&ok);
    // Text that is not a whole number is refused, as is any value outside 0..32767, so "-1" and
    // "40000" both fail.
    if (!ok || value < 0 || value > 32767) {
        ui.error(QStringLiteral("'%1' ist keine gültige Reihenfolge!").arg(rank));
        return std::nullopt;
    }
    return value;
}

int nextBoardRank(storage::Database& db) {
    // With no board rows this gives 0 + 1 = 1. With ranks 3 and 7 it gives 8.
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(RangNr), 0) + 1 FROM VORSTAND")).toInt();
}

std::optional<qint64> insertBoardRow(AppContext& app, const BoardRow& row) {
    qint64 enr = 0;
    if (!reportedWrite(app, QStringLiteral("VORSTAND"), [&] {
            storage::insertRow(app.db, QStringLiteral("VORSTAND"), boardValues(row));
            // The id is read inside the same write, right after the insert, so it belongs to this
            // row.
            enr = app.db.lastInsertId();
        }))
        return std::nullopt;
    return enr;
}

bool updateBoardRow(AppContext& app, const BoardRow& row) {
    return reportedWrite(app, QStringLiteral("VORSTAND"), [&] {
        storage::updateRows(app.db, QStringLiteral("VORSTAND"), boardValues(row), QStringLiteral("ENr = ?"), {row.ENr});
    });
}

bool deleteBoardRow(AppContext& app, qint64 enr) {
    // Deletes at once, with no question and no check for references.
    return reportedWrite(app, QStringLiteral("VORSTAND"),
                [&] { storage::deleteRows(app.db, QStringLiteral("VORSTAND"), QStringLiteral("ENr = ?"), {enr}); });
}

}  // namespace plvx::lists
