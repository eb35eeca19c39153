/*
 * Checks, stores and lists GARTEN rows for the garden dialog, the command line and the spreadsheet
 * import. Typed texts become a GardenData through gardenFromTexts and checkGardenValues.
 * createGarden, updateGarden and deleteGarden then write it, each refusing first when the program
 * status says invoices exist (display mode). A garden is deleted only when no tenant or meter
 * still points at it, by flag or by row. The remaining functions build list queries, look up
 * tenants and convert area text in both directions with a decimal comma.
 */
#include "masterdata/gardens.h"

#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "common/texts.h"
#include "storage/program_status.h"
#include "storage/record_binding.h"
#include "storage/row_writer.h"
#include "storage/transaction.h"

#include <QRegularExpression>

namespace plvx::masterdata {

using storage::Row;

namespace {

// Width of GNr and GBez; createGarden refuses longer typed numbers with it.
constexpr int kNumberWidth = 10;

// Built once. The binding is the full GARTEN record: createGarden writes all of it, while
// editedValues picks only gardenTextFields from it.
const storage::RecordBinding<GardenData>& gardenBinding() {
    using storage::field;
    static const storage::RecordBinding<GardenData> b(QStringLiteral("GARTEN"), {
        field("GNr", &GardenData::GNr),
        field("GBez", &GardenData::GBez),
        field("Kolonie", &GardenData::Kolonie),
        field("Flaeche", &GardenData::Flaeche),
        field("Pachtpreis", &GardenData::Pachtpreis),
        field("Wohnflaeche", &GardenData::Wohnflaeche),
        field("WGBerechnung", &GardenData::WGBerechnung),
        field("Wohnpauschal", &GardenData::Wohnpauschal),
        field("Grundflaeche", &GardenData::Grundflaeche),
        field("GBerechnung", &GardenData::GBerechnung),
        field("GrundPauschal", &GardenData::GrundPauschal),
        field("Paechter", &GardenData::Paechter),
        field("Wasserzaehler", &GardenData::Wasserzaehler),
        field("Stromzaehler", &GardenData::Stromzaehler),
        field("Text", &GardenData::Text),
    });
    return b;
}

GardenData gardenFromRow(const Row& r) { return gardenBinding().read(r); }

// The fields the garden dialog and the command line edit; number and flags are written elsewhere.
storage::Values editedValues(const GardenData& g) { return gardenBinding().values(g, gardenTextFields()); }

// Returns true after telling the user, so each writer can stop with a single if.
bool refusedInDisplayMode(AppContext& app) {
    if (!gardenDisplayMode(app.db)) return false;
    app.ui.information(storage::displayModeText());
    return true;
}

// An empty method is accepted, so a garden may have neither charge; any text other than the two
// constants is refused.
bool isChargeMethod(const QString& m) { return m.isEmpty() || m == kLumpSum || m == kPerArea; }

// The garden's tenant: its flag or a tenancy row, so a flag out of step never lets a garden
// go whose tenancy would then point nowhere.
bool hasTenant(storage::Database& db, const GardenData& g) {
    // Short-circuits on the flag, so the PAECHTER query runs only when the flag is false.
    // isValid() is true when the LIMIT 1 query returned a value.
    return g.Paechter || db.scalar(QStringLiteral("SELECT 1 FROM PAECHTER WHERE GNr = ? LIMIT 1"), {g.GNr}).isValid();
}

// Likewise a meter not deleted that names the garden. The table name is program text.
bool hasMeter(storage::Database& db, const QString& meterTable, bool flag, const QString& gnr) {
    // A set flag blocks without a query. Otherwise only rows whose Geloescht is null or 0 count,
    // so a meter marked deleted no longer holds the garden.
    if (flag) return true;
    return db.scalar(QStringLiteral("SELECT 1 FROM ") + meterTable +
                         QStringLiteral(" WHERE GNr = ? AND COALESCE(Geloescht, 0) = 0 LIMIT 1"),
                     {gnr})
        .isValid();
}

}  // namespace

bool gardenDisplayMode(storage::Database& db) {
    const auto status = storage::readProgramStatus(db);
    // Without a status row the program is not in display mode.
    return status && status->invoicesCreated();
}

QString gardenCurrency(storage::Database& db) {
    const auto status = storage::readProgramStatus(db);
    // Without a status row the currency is chosen as for Jahresrechnung 0.
    return currencyUnit(status ? status->Jahresrechnung : 0);
}

// Returns the number itself so the caller can use GBez and GNr; the message appears only for empty
// or blank input.
std::optional<GardenNumber> checkGardenNumber(const QString& typed, Interaction& ui) {
    auto number = gardenNumberFor(typed);
    if (!number) ui.information(QStringLiteral("Bitte die Gartennummer eingeben!"));
    return number;
}

bool checkColonyGiven(const QString& kolonieText, Interaction& ui) {
    if (!kolonieText.trimmed().isEmpty()) return true;
    ui.information(QStringLiteral("Kolonienummer eingeben!"));
    return false;
}

bool checkGardenValues(const GardenData& g, Interaction& ui) {
    auto refuse = [&ui](const char* text) {
        ui.information(QString::fromUtf8(text));
        return false;
    };
    // Order matters: 0 gets the "enter a number" message before the range check, which then
    // catches negatives and values above 32767. Only the first failed rule is reported.
    if (g.Kolonie == 0) return refuse("Kolonienummer eingeben!");
    // KOLONIE.KolonieNr is a small integer.
    if (g.Kolonie < 1 || g.Kolonie > 32767) return refuse("Die Kolonienummer muss zwischen 1 und 32767 liegen.");
    // gardenFromTexts sets an unreadable level to 0, so it is refused here.
    if (g.Pachtpreis < 1 || g.Pachtpreis > 4) return refuse("Bitte Pachtpreis 1 bis 4 wählen.");
    if (!isChargeMethod(g.WGBerechnung))
        return refuse("Wohnentgelt: bitte pauschal (p) oder qm-abhängig (q) wählen.");
    if (!isChargeMethod(g.GBerechnung))
        return refuse("öffentl. rechtl. Lasten: bitte pauschal (p) oder qm-abhängig (q) wählen.");
    if (g.Flaeche < 0 || g.Wohnflaeche < 0 || g.Grundflaeche < 0)
        return refuse("Eine Fläche darf nicht negativ sein.");
    if (g.Wohnpauschal.isNegative() || g.GrundPauschal.isNegative())
        return refuse("Ein Pauschalbetrag darf nicht negativ sein.");
    // Amounts already known to be non-negative are then checked by feeLimitProblem; a non-empty
    // result is the message shown.
    for (const Money m : {g.Wohnpauschal, g.GrundPauschal})
        if (const QString problem = feeLimitProblem(m); !problem.isEmpty()) {
            ui.information(problem);
            return false;
        }
    return true;
}

// Column order of the import file, and the set of fields that editedValues and gardenStamp cover,
// so a change here changes all of them.
const QStringList& gardenTextFields() {
    static const QStringList fields{"Kolonie",      "Flaeche",      "Pachtpreis",  "Wohnflaeche",   "WGBerechnung",
                                    "Wohnpauschal", "Grundflaeche", "GBerechnung", "GrundPauschal", "Text"};
    return fields;
}

// Every refusal goes through refuse, area or amount, so only the first problem is shown while
// parsing goes on and fills the rest with fallbacks; fine records whether any failed. A blank
// Kolonie is the one immediate stop. checkGardenValues runs only when parsing was clean, and any
// refusal returns null.
std::optional<GardenData> gardenFromTexts(const QMap<QString, QString>& texts, Interaction& ui) {
    const auto value = [&](const char* field) { return texts.value(QLatin1String(field)).trimmed(); };
    bool fine = true;
    auto refuse = [&](const QString& text) {
        if (fine) ui.information(text);
        fine = false;
    };
    auto area = [&](const char* field, const char* label) {
        // After an earlier refusal the area is parsed silently, with 0 for unreadable text.
        if (!fine) return parseArea(value(field)).value_or(0.0);  // only the first refusal is shown
        const auto a = checkAreaText(QString::fromUtf8(label), value(field), ui);
        if (!a) fine = false;
        return a.value_or(0.0);
    };
    auto amount = [&](const char* field) {
        const QString t = value(field);
        // Empty text means no amount, a zero Money.
        if (t.isEmpty()) return Money();
        const TypedAmount typed = parseTypedAmount(t);
        // The parser's own problem text is preferred; otherwise a generic message quotes the typed
        // text.
        if (!typed.value)
            refuse(typed.problem.isEmpty() ? QStringLiteral("'%1' ist kein gültiger Betrag!").arg(t) : typed.problem);
        return typed.value.value_or(Money());
    };
    // An explicit method wins and is lowercased, so "P" becomes "p". Otherwise it is inferred:
    // only an amount gives kLumpSum and only an area gives kPerArea. Both at once is refused;
    // neither gives an empty method.
    auto method = [&](const char* field, const char* flatField, const char* areaField, const char* label) -> QString {
        const QString m = value(field).toLower();
        if (!m.isEmpty()) return m;
        const bool flat = !value(flatField).isEmpty();
        const bool byArea = !value(areaField).isEmpty();
        if (flat && byArea)
            refuse(QString::fromUtf8(label) + QStringLiteral(": bitte pauschal (p) oder qm-abhängig (q) wählen."));
        return flat == byArea ? QString() : flat ? kLumpSum : kPerArea;
    };

    GardenData g;
    const QString kolonie = value("Kolonie");
    if (!checkColonyGiven(kolonie, ui)) return std::nullopt;
    bool ok = false;
    g.Kolonie = kolonie.toInt(&ok);
    // toInt fails on text such as "12a". The value is then 0, but checkGardenValues is not reached
    // because fine is false.
    if (!ok) refuse(QStringLiteral("Die Kolonienummer '%1' ist keine ganze Zahl.").arg(kolonie));
    // Flaeche is mandatory here; Wohnflaeche and Grundflaeche may be blank and become 0 through
    // checkAreaText.
    if (value("Flaeche").isEmpty()) refuse(QStringLiteral("Bitte die Fläche des Gartens eingeben."));
    g.Flaeche = area("Flaeche", "Fläche");
    if (const QString level = value("Pachtpreis"); !level.isEmpty()) {
        g.Pachtpreis = level.toInt(&ok);
        if (!ok) g.Pachtpreis = 0;  // refused by the check below
    }
    g.Wohnflaeche = area("Wohnflaeche", "Wohnfläche");
    g.Wohnpauschal = amount("Wohnpauschal");
    // The method is read after its area and amount, so their refusals come before its own.
    g.WGBerechnung = method("WGBerechnung", "Wohnpauschal", "Wohnflaeche", "Wohnentgelt");
    g.Grundflaeche = area("Grundflaeche", "Grundfläche");
    g.GrundPauschal = amount("GrundPauschal");
    g.GBerechnung = method("GBerechnung", "GrundPauschal", "Grundflaeche", "öffentl. rechtl. Lasten");
    // Text is taken untrimmed, unlike every other field.
    g.Text = texts.value(QStringLiteral("Text"));
    if (!fine || !checkGardenValues(g, ui)) return std::nullopt;
    return g;
}

std::optional<GardenData> loadGarden(storage::Database& db, const QString& gnr) {
    const auto row = db.selectOne(QStringLiteral("SELECT * FROM GARTEN WHERE GNr = ?"), {gnr});
    if (!row) return std::nullopt;
    return gardenFromRow(*row);
}

// FlaecheText example: 12.5 prints as "12.5000", trimming zeros gives "12.5", and the point
// becomes a comma, giving "12,5". 300 goes "300.0000", "300.", "300". The tenant shown is the one
// with the smallest MNr among the garden's PAECHTER rows.
const QString& gardenListQuery() {
    // The area with up to four decimals, trailing zeros and point dropped, decimal comma.
    static const QString sql = QStringLiteral(
        "SELECT g.*, k.Text AS KolonieText, p.PNr AS TPNr, p.Name AS TName, p.Vorname AS TVorname, "
        "replace(rtrim(rtrim(printf('%.4f', COALESCE(g.Flaeche, 0)), '0'), '.'), '.', ',') AS FlaecheText "
        "FROM GARTEN g LEFT JOIN KOLONIE k ON k.KolonieNr = g.Kolonie "
        "LEFT JOIN PERSON p ON p.PNr = (SELECT MIN(t.MNr) FROM PAECHTER t WHERE t.GNr = g.GNr) "
        "ORDER BY g.GNr");
    return sql;
}

const QString& colonyOverviewQuery() {
    static const QString sql =
        QStringLiteral("SELECT MIN(GNr) AS FirstGNr, Kolonie FROM GARTEN GROUP BY Kolonie ORDER BY Kolonie");
    return sql;
}

const QString& gardensOfColonyQuery() {
    static const QString sql = QStringLiteral("SELECT * FROM GARTEN WHERE Kolonie = ? ORDER BY GNr");
    return sql;
}

// Each person appears once, with the lowest-numbered garden of their tenancies, or a null GNr when
// they have none. Persons with Beitragsschluessel "b" or marked deleted are left out, and names
// sort with the DE collation.
const QString& tenantListQuery() {
    static const QString sql = QStringLiteral(
        "SELECT p.PNr, p.Name, p.Vorname, t.GNr, g.GBez FROM PERSON p "
        "LEFT JOIN (SELECT MNr, MIN(GNr) AS GNr FROM PAECHTER GROUP BY MNr) t ON t.MNr = p.PNr "
        "LEFT JOIN GARTEN g ON g.GNr = t.GNr "
        "WHERE COALESCE(p.Beitragsschluessel, '') <> 'b' AND COALESCE(p.Geloescht, 0) = 0 "
        "ORDER BY p.Name COLLATE DE, p.Vorname COLLATE DE, p.PNr");
    return sql;
}

std::vector<GardenListEntry> listGardens(storage::Database& db) {
    std::vector<GardenListEntry> list;
    for (const Row& r : db.select(gardenListQuery())) {
        // Tenant and colony text come from the joins in gardenListQuery; for a garden without a
        // tenant those columns are null.
        list.push_back({gardenFromRow(r), r.toInt("TPNr"), r.text("TName"), r.text("TVorname"), r.text("KolonieText")});
    }
    return list;
}

// Checks run in order: display mode, blank number, length, field values, existing key. Each shows
// its own message and returns null. On success the padded GNr is returned.
std::optional<QString> createGarden(AppContext& app, const QString& typedNumber, const GardenData& garden) {
    if (refusedInDisplayMode(app)) return std::nullopt;
    const auto number = checkGardenNumber(typedNumber, app.ui);
    if (!number) return std::nullopt;
    // The field holds ten characters; a longer number would be cut into another one.
    if (trailingRun(typedNumber).size() > kNumberWidth) {
        app.ui.information(QStringLiteral("Die Gartennummer darf höchstens 10 Zeichen lang sein."));
        return std::nullopt;
    }
    if (!checkGardenValues(garden, app.ui)) return std::nullopt;
    // The duplicate check uses the padded key GNr, not the designation.
    if (loadGarden(app.db, number->GNr)) {
        app.ui.error(QStringLiteral("Die Garten Nr. ") + number->GBez.trimmed() +
                     QStringLiteral(" ist bereits vorhanden."));
        return std::nullopt;
    }
    try {
        storage::Transaction step(app.db);
        // A new garden has no tenant and no meter yet, whatever the flags given say.
        GardenData stored = garden;
        stored.GNr = number->GNr;
        stored.GBez = number->GBez;
        stored.Paechter = stored.Wasserzaehler = stored.Stromzaehler = false;
        // values(stored) writes every bound column, including the computed key and the cleared
        // flags.
        storage::insertRow(app.db, QStringLiteral("GARTEN"), gardenBinding().values(stored));
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("GARTEN"), e.messages(), e.technical());
        return std::nullopt;
    }
    return number->GNr;
}

storage::RecordStamp gardenStamp(storage::Database& db, const QString& gnr) {
    // Same field list that editedValues writes, so the stamp covers exactly what updateGarden can
    // overwrite.
    return storage::RecordStamp::take(db, QStringLiteral("GARTEN"), QStringLiteral("GNr = ?"), {gnr}, gardenTextFields());
}

// Unlike createGarden, the key is taken from garden.GNr as given, and only the edited fields are
// written, so number and flags stay untouched. A change count other than 1 means the garden is
// gone, and the early return leaves the guard to roll back.
bool updateGarden(AppContext& app, const GardenData& garden, const storage::RecordStamp& openedAs) {
    if (refusedInDisplayMode(app)) return false;
    if (!checkGardenValues(garden, app.ui)) return false;
    try {
        storage::Transaction step(app.db);
        if (!openedAs.stillAsShown(app.db, app.ui)) return false;
        storage::updateRows(app.db, QStringLiteral("GARTEN"), editedValues(garden), QStringLiteral("GNr = ?"), {garden.GNr});
        if (app.db.changes() != 1) {
            app.ui.information(QStringLiteral("Der Garten ") + garden.GBez.trimmed() +
                               QStringLiteral(" ist nicht mehr vorhanden."));
            return false;
        }
        storage::noteSaved(app.db, app.clock, QStringLiteral("GARTEN"), QStringLiteral("GNr = ?"), {garden.GNr});
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("GARTEN"), e.messages(), e.technical());
        return false;
    }
    return true;
}

// An unknown key returns false without a message. Tenant, water meter and power meter are checked
// in that order, then the user must confirm; a cancel returns false with nothing changed.
bool deleteGarden(AppContext& app, const QString& gnr) {
    if (refusedInDisplayMode(app)) return false;
    const auto garden = loadGarden(app.db, gnr);
    if (!garden) return false;
    if (hasTenant(app.db, *garden)) {
        app.ui.error(QStringLiteral("Garten ist Pächter zugeordnet, löschen nicht möglich!"));
        return false;
    }
    if (hasMeter(app.db, QStringLiteral("WASSERZAEHLER"), garden->Wasserzaehler, gnr)) {
        app.ui.error(QStringLiteral("Garten ist Wasserzähler zugeordnet, löschen nicht möglich!"));
        return false;
    }
    if (hasMeter(app.db, QStringLiteral("STROMZAEHLER"), garden->Stromzaehler, gnr)) {
        app.ui.error(QStringLiteral("Garten ist Stromzähler zugeordnet, löschen nicht möglich!"));
        return false;
    }
    // Named as the user typed it, not by its padded key.
    const QString which = garden->GBez.trimmed().isEmpty() ? garden->GNr.trimmed() : garden->GBez.trimmed();
    if (!app.ui.confirmOkCancel(QStringLiteral("Garten wirklich löschen?\nGarten ") + which)) return false;
    try {
        storage::Transaction step(app.db);
        storage::deleteRows(app.db, QStringLiteral("GARTEN"), QStringLiteral("GNr = ?"), {gnr});
        step.commit();
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("GARTEN"), e.messages(), e.technical());
        return false;
    }
    return true;
}

std::vector<ColonyOverviewEntry> colonyOverview(storage::Database& db) {
    std::vector<ColonyOverviewEntry> list;
    // FirstGNr is read as text, the padded key of the colony's first garden in GNr order.
    for (const Row& r : db.select(colonyOverviewQuery())) list.push_back({r.toInt("Kolonie"), r.text("FirstGNr")});
    return list;
}

std::vector<GardenData> gardensOfColony(storage::Database& db, int kolonie) {
    std::vector<GardenData> list;
    for (const Row& r : db.select(gardensOfColonyQuery(), {kolonie}))
        list.push_back(gardenFromRow(r));
    return list;
}

std::vector<TenantListEntry> tenantList(storage::Database& db) {
    std::vector<TenantListEntry> list;
    for (const Row& r : db.select(tenantListQuery()))
        list.push_back({r.toInt("PNr"), r.text("Name"), r.text("Vorname"), r.text("GNr")});
    return list;
}

// Meant for a list in name order, as tenantList returns it. Returns the first entry whose name
// does not sort below the typed text under germanCompare, so typing "Mei" stops at the first
// "Meier". Returns -1 when every name sorts before it.
int nearestByName(const std::vector<TenantListEntry>& list, const QString& typed) {
    for (size_t i = 0; i < list.size(); ++i)
        if (storage::germanCompare(list[i].Name, typed) >= 0) return int(i);
    return -1;
}

std::optional<QString> gardenOfTypedName(const std::vector<TenantListEntry>& list, const QString& typed,
                                         Interaction& ui) {
    const int i = nearestByName(list, typed);
    if (i < 0) return std::nullopt;
    const TenantListEntry& e = list[size_t(i)];
    // An empty GNr means the person has no PAECHTER row; the message reports that case as a
    // tenant's partner.
    if (e.GNr.isEmpty()) {
        ui.information(QStringLiteral("keine Garten Nr. , weil Partner vom Pächter"));
        return std::nullopt;
    }
    return e.GNr;
}

std::optional<QString> gardenOfTenant(const TenantListEntry& entry, Interaction& ui) {
    // Same empty-GNr test as gardenOfTypedName, with a different message.
    if (!entry.GNr.isEmpty()) return entry.GNr;
    ui.information(QStringLiteral("kein aktives Mitglied"));
    return std::nullopt;
}

std::optional<double> checkAreaText(const QString& label, const QString& text, Interaction& ui) {
    // Blank text counts as area 0, not as an error. Non-blank text that parseArea refuses shows
    // the label and text, and null comes back.
    if (text.trimmed().isEmpty()) return 0.0;
    const auto a = parseArea(text);
    if (!a) ui.information(QStringLiteral("%1: '%2' ist keine gültige Fläche.").arg(label, text.trimmed()));
    return a;
}

std::optional<double> parseArea(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\d+([.,]\\d+)?$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch()) return std::nullopt;
    QString dotted = t;
    dotted.replace(u',', u'.');
    bool ok = false;
    const double v = dotted.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The C++ counterpart of FlaecheText in gardenListQuery: 12.5 gives "12.5000", then "12.5", then
// "12,5", and 300 loses zeros and point to "300". Rounding to four decimals first keeps binary
// noise out of the fixed text.
QString areaText(double area) {
    QString t = QString::number(roundToDecimals(area, 4), 'f', 4);
    while (t.endsWith(u'0')) t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
    t.replace(u'.', u',');
    return t;
}

}  // namespace plvx::masterdata
