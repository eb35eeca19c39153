// Commands of the gardens, colonies and the association record: adding, listing, importing and
// deleting gardens, the colonies' recalculation, and showing and setting the association record.
#include "cli/cli.h"
#include "cli/import_command.h"
#include "common/texts.h"
#include "masterdata/association_record.h"
#include "masterdata/colonies.h"
#include "storage/association_database.h"
#include "yearly/demo.h"
#include "yearly/demo_year.h"
#include "masterdata/garden_import.h"
#include "masterdata/gardens.h"
#include "storage/association_setup.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::masterdata;

// Money in JSON: an exact decimal text with a point.

// --- garden add / list / delete --------------------------------------------------------

int gardenAddCommand(Context& ctx, const QStringList& args) {
    // Maps each command-line option to the field name gardenFromTexts reads. --wg and --g choose
    // the charge method, p for lump sum and q per square metre, as the help details state. QMap
    // keeps its keys sorted, so keys() yields the allowed options in a fixed order.
    static const QMap<QString, QString> optionField{
        {"kolonie", "Kolonie"},           {"flaeche", "Flaeche"},         {"pachtpreis", "Pachtpreis"},
        {"wohnflaeche", "Wohnflaeche"},   {"wg", "WGBerechnung"},         {"wohnpauschal", "Wohnpauschal"},
        {"grundflaeche", "Grundflaeche"}, {"g", "GBerechnung"},           {"grundpauschal", "GrundPauschal"},
        {"text", "Text"}};
    // --bez is allowed but is no garden field: it goes to createGarden as a separate argument.
    ArgParser parser(args, QStringList{"bez"} + optionField.keys());
    // No positionals are allowed, and --bez, --kolonie and --flaeche are all required; every other
    // option is optional.
    if (!parser.positional().isEmpty() || !parser.has("bez") || !parser.has("kolonie") || !parser.has("flaeche"))
        throw UsageError{QStringLiteral(
            "Aufruf: plvx-cli garden add --bez TEXT --kolonie N --flaeche M2 [--pachtpreis 1-4] [--wohnflaeche M2] "
            "[--wg p|q] [--wohnpauschal BETRAG] [--grundflaeche M2] [--g p|q] [--grundpauschal BETRAG] [--text TEXT]")};
    // Only options actually given are copied. For example "--kolonie 1 --flaeche 350" yields
    // {Kolonie: "1", Flaeche: "350"}, and gardenFromTexts handles the absent fields.
    QMap<QString, QString> texts;
    for (auto it = optionField.cbegin(); it != optionField.cend(); ++it)
        if (parser.has(it.key())) texts.insert(it.value(), parser.value(it.key()));

    AppContext app = ctx.app();
    // gardenFromTexts reports bad texts through ctx.ui() and yields nullopt. In that case
    // createGarden is never called and the command returns kFailed.
    const auto garden = gardenFromTexts(texts, ctx.ui());
    const auto gnr = garden ? createGarden(app, parser.value("bez"), *garden) : std::nullopt;
    if (gnr) {
        // The new garden is loaded again so the message shows the designation as stored, trimmed
        // of padding.
        const auto created = loadGarden(ctx.db(), *gnr);
        ctx.out(QStringLiteral("Garten angelegt: Garten Nr. \"%1\".").arg(created->GBez.trimmed()));
    }
    return gnr.has_value() ? kOk : kFailed;
}

// Builds one garden as a JSON object for --json output. Money fields go through jsonMoney as exact
// decimal text. The tenant object is added only when the entry carries a tenant.
QJsonObject gardenJson(const GardenListEntry& e) {
    const GardenData& g = e.garden;
    // GNr as GBez: the designation the user types, not the zero-padded sort key.
    QJsonObject o{{"GNr", g.GBez.trimmed()},
                  {"GBez", g.GBez.trimmed()},
                  {"Kolonie", g.Kolonie},
                  {"Flaeche", g.Flaeche},
                  {"Pachtpreis", g.Pachtpreis},
                  {"WGBerechnung", g.WGBerechnung},
                  {"Wohnflaeche", g.Wohnflaeche},
                  {"Wohnpauschal", jsonMoney(g.Wohnpauschal)},
                  {"GBerechnung", g.GBerechnung},
                  {"Grundflaeche", g.Grundflaeche},
                  {"GrundPauschal", jsonMoney(g.GrundPauschal)},
                  {"Paechter", g.Paechter},
                  {"Wasserzaehler", g.Wasserzaehler},
                  {"Stromzaehler", g.Stromzaehler},
                  {"Text", g.Text}};
    // A tenant number of 0 means no tenant, and the PAECHTER key is then left out entirely rather
    // than set to null.
    if (e.tenantPNr != 0)
        o.insert("PAECHTER", QJsonObject{{"PNr", e.tenantPNr}, {"Name", e.tenantName}, {"Vorname", e.tenantVorname}});
    return o;
}

// Lists all gardens. With --json it prints a JSON array through printRows. Otherwise it prints a
// header, one semicolon-separated line per garden and a final count line.
int gardenListCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli garden list [--json]")};
    const auto gardens = listGardens(ctx.db());
    if (ctx.options().json) {
        QJsonArray list;
        for (const auto& e : gardens) list.append(gardenJson(e));
        ctx.printRows(list);
        return kOk;
    }
    // The currency unit is read once and used for every lump-sum amount in the listing.
    const QString unit = gardenCurrency(ctx.db());
    ctx.out(QStringLiteral("Garten Nr.;Kolonie;Fläche;Pachtpreis;Wohnentgelt;öffentl. rechtl. Lasten;Pächter"));
    // Formats one charge column. Lump sum gives "pauschal " plus the amount in the unit; per area
    // gives "qm-abhängig ", the area text and " qm". Any other method value leaves the column
    // empty, so each line keeps seven fields.
    auto charge = [&unit](const QString& method, double area, Money flat) -> QString {
        if (method == kLumpSum) return QStringLiteral("pauschal ") + flat.toGerman(unit);
        if (method == kPerArea) return QStringLiteral("qm-abhängig ") + areaText(area) + QStringLiteral(" qm");
        return QString();
    };
    for (const auto& e : gardens) {
        const GardenData& g = e.garden;
        // The tenant is shown as "Name, Vorname", or empty when there is none, keeping the column
        // count equal to the header's.
        const QString tenant = e.tenantPNr ? e.tenantName + QStringLiteral(", ") + e.tenantVorname : QString();
        ctx.out(QStringList{g.GBez.trimmed(), QString::number(g.Kolonie), areaText(g.Flaeche),
                            QStringLiteral("Pachtpreis ") + QString::number(g.Pachtpreis),
                            charge(g.WGBerechnung, g.Wohnflaeche, g.Wohnpauschal),
                            charge(g.GBerechnung, g.Grundflaeche, g.GrundPauschal), tenant}
                    .join(u';'));
    }
    // The count is printed after the rows, so it is the last line of the plain output.
    ctx.out(QStringLiteral("Anzahl Gärten: ") + QString::number(gardens.size()));
    return kOk;
}

// Deletes the garden named by the designation as the user types it. gardenNumberFor turns that
// text into the stored number and designation. An unparsable or unknown designation is refused
// before deleteGarden is reached.
int gardenDeleteCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (parser.positional().size() != 1) throw UsageError{QStringLiteral("Aufruf: plvx-cli [--yes] garden delete NR")};
    AppContext app = ctx.app();
    const auto number = gardenNumberFor(parser.positional().front());
    if (!number || !loadGarden(ctx.db(), number->GNr)) {
        ctx.refuse(QStringLiteral("Den Garten %1 gibt es nicht.").arg(parser.positional().front()));
        return kFailed;
    }
    // deleteGarden's result alone decides the message and the exit code.
    const bool deleted = deleteGarden(app, number->GNr);
    if (deleted) ctx.out(QStringLiteral("Garten %1 gelöscht.").arg(number->GBez.trimmed()));
    return deleted ? kOk : kFailed;
}

// --- import gardens FILE ---------------------------------------------------------------

int importGardensCommand(Context& ctx, const QStringList& args) {
    // The shared import runner does the work; it gets the command word, the display name of the
    // rows and the garden import function.
    return runImportCommand(ctx, args, QStringLiteral("gardens"), QStringLiteral("Gärten"), importGardens);
}

// --- colony list / set / recalc --------------------------------------------------------

void printColonies(Context& ctx) {
    // Prints the colonies for both colony list and colony recalc: a JSON array with --json,
    // otherwise a header and one semicolon-separated line per colony.
    const auto colonies = allColonies(ctx.db());
    if (ctx.options().json) {
        QJsonArray list;
        for (const auto& c : colonies)
            list.append(QJsonObject{{"KolonieNr", c.KolonieNr}, {"Text", c.Text},       {"Obmann", c.Obmann},
                                    {"QMSoll", c.QMSoll},       {"QMSumme", c.QMSumme}, {"Differenz", c.Differenz},
                                    {"Gaerten", c.Gaerten},     {"BerDatum", c.BerDatum}});
        ctx.printRows(list);
        return;
    }
    ctx.out(QStringLiteral("Kolonie;Koloniename;Obmann;Soll;Ist;Differenz;Anzahl Gärten;berechnet am"));
    for (const auto& c : colonies)
        ctx.out(QStringList{QString::number(c.KolonieNr), c.Text, c.Obmann, areaText(c.QMSoll), areaText(c.QMSumme),
                            areaText(c.Differenz), QString::number(c.Gaerten), c.BerDatum}
                    .join(u';'));
}

int colonyListCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli colony list [--json]")};
    printColonies(ctx);
    return kOk;
}

// The target area of --soll, else `fallback`; nothing after the message when it is none.
std::optional<double> sollOption(Context& ctx, const ArgParser& parser, double fallback) {
    // Returns the fallback when --soll is absent. When --soll is present but unparsable, it prints
    // the refusal and yields nullopt, and callers then return kFailed without further output.
    if (!parser.has("soll")) return fallback;
    const auto typed = parseArea(parser.value("soll"));
    if (!typed) ctx.refuse(QStringLiteral("Soll: '%1' ist keine gültige Fläche.").arg(parser.value("soll")));
    return typed;
}

// Needs exactly one numeric positional and at least one of --name or --soll. A wrong positional
// count leaves ok false, so it lands in the same usage error as a non-numeric number such as
// "abc".
int colonySetCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {"name", "soll"});
    bool ok = false;
    const int nr = parser.positional().size() == 1 ? parser.positional().front().toInt(&ok) : 0;
    if (!ok || (!parser.has("name") && !parser.has("soll")))
        throw UsageError{QStringLiteral("Aufruf: plvx-cli colony set NR [--name TEXT] [--soll M2]")};
    AppContext app = ctx.app();
    // Creating missing colony rows first lets a colony that gardens already use, but that has no
    // row yet, be loaded and changed.
    createMissingColonies(app);
    const auto colony = loadColony(ctx.db(), nr);
    if (!colony) {
        ctx.refuse(QStringLiteral("Die Kolonie %1 ist nicht vorhanden.").arg(nr));
        return kFailed;
    }
    // Each option left out keeps the current value: the fallback for --soll is the stored target
    // area, and the name defaults to the stored text.
    const auto soll = sollOption(ctx, parser, colony->QMSoll);
    if (!soll) return kFailed;
    const QString name = parser.value("name", colony->Text);
    if (!saveColony(app, nr, name, *soll)) return kFailed;
    ctx.out(QStringLiteral("Kolonie %1 gespeichert: \"%2\", Soll %3 qm.").arg(nr).arg(name, areaText(*soll)));
    return kOk;
}

// Neither option is required: the name defaults to the parser's empty value and the target area to
// 0. Whether the number is free is left to addColony.
int colonyAddCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli colony add NR [--name TEXT] [--soll M2]");
    ArgParser parser(args, {"name", "soll"});
    bool ok = false;
    const int nr = parser.positional().size() == 1 ? parser.positional().front().toInt(&ok) : 0;
    if (!ok) throw UsageError{usage};
    const auto soll = sollOption(ctx, parser, 0);
    if (!soll) return kFailed;
    AppContext app = ctx.app();
    if (!addColony(app, nr, parser.value("name"), *soll)) return kFailed;
    ctx.out(QStringLiteral("Kolonie %1 angelegt: \"%2\", Soll %3 qm.").arg(nr).arg(parser.value("name"), areaText(*soll)));
    return kOk;
}

// The colonies are printed even when the recalculation fails; only the exit code reports the
// failure.
int colonyRecalcCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli colony recalc [--json]")};
    AppContext app = ctx.app();
    // As the colony dialog does on opening: every colony number in use gets its row first.
    createMissingColonies(app);
    const bool ok = recalculateColonies(app);
    printColonies(ctx);
    return ok ? kOk : kFailed;
}

// --- verein show / set -----------------------------------------------------------------

int vereinShowCommand(Context& ctx, const QStringList& args) {
    // Shows the association record field by field, in the order of associationRecordFields. In
    // JSON, Jahresrechnungskopf is taken from the record directly rather than as associationField
    // text; every other field is text.
    ArgParser parser(args, {});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli verein show [--json]")};
    const AssociationRecord record = loadAssociationRecord(ctx.db());
    if (ctx.options().json) {
        QJsonObject o;
        for (const QString& f : associationRecordFields())
            o.insert(f, f == QLatin1String("Jahresrechnungskopf") ? QJsonValue(record.Jahresrechnungskopf)
                                                                  : QJsonValue(associationField(record, f)));
        ctx.printJson(o);
        return kOk;
    }
    for (const QString& f : associationRecordFields()) ctx.out(f + QStringLiteral(": ") + associationField(record, f));
    return kOk;
}

// All assignments are applied to the loaded record in memory and saved once at the end. A bad
// field name throws, and a rejected value returns before saving, so nothing is stored in either
// case.
int vereinSetCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    const QString usage = QStringLiteral("Aufruf: plvx-cli verein set FELD=WERT [FELD=WERT] (Felder: %1)")
                              .arg(associationRecordFields().join(QStringLiteral(", ")));
    if (parser.positional().isEmpty()) throw UsageError{usage};
    AssociationRecord record = loadAssociationRecord(ctx.db());
    for (const QString& assignment : parser.positional()) {
        // Only the first '=' splits, so "Absender=a=b" sets Absender to "a=b". "=x" (eq 0) and a
        // text without '=' (eq -1) both give an empty field name, which is rejected below.
        const qsizetype eq = assignment.indexOf(u'=');
        const QString field = eq > 0 ? assignment.left(eq) : QString();
        if (!associationRecordFields().contains(field)) throw UsageError{usage};
        if (!setAssociationField(record, field, assignment.mid(eq + 1))) {
            // The refusal text assumes the failing field is the yes/no field;
            // setAssociationField's result is the only sign of failure.
            ctx.refuse(QStringLiteral("%1: bitte ja oder nein angeben.").arg(field));
            return kFailed;
        }
    }
    AppContext app = ctx.app();
    const bool saved = saveAssociationRecord(app, record);
    if (saved) ctx.out(QStringLiteral("Vereinsdaten gespeichert."));
    return saved ? kOk : kFailed;
}

// --- demo [--members N] [--seed S] ---------------------------------------------------

int demoCommand(Context& ctx, const QStringList& args) {
    // --members and --seed take values, and --stammdaten is passed separately as a third list. The
    // member range is checked after parsing, so the default in DemoOptions is checked as well.
    ArgParser parser(args, {"members", "seed"}, {"stammdaten"});
    bool membersOk = true;
    bool seedOk = true;
    yearly::DemoOptions options;
    if (parser.has("members")) options.members = parser.value("members").toInt(&membersOk);
    if (parser.has("seed")) options.seed = parser.value("seed").toULongLong(&seedOk);
    // Both numbers must parse: "--members 0", "--members x" and a non-numeric seed all end in the
    // usage error, as do positionals.
    if (!parser.positional().isEmpty() || !membersOk || !seedOk || options.members < 1 || options.members > 1000000)
        throw UsageError{QStringLiteral(
            "Aufruf: plvx-cli [--yes] demo [--members N] [--seed S] [--stammdaten]  (N von 1 bis 1000000)")};
    // Without --stammdaten the full demo with a lived previous year is built, under an association
    // lock taken before creation starts.
    if (!parser.has("stammdaten")) {
        // Whatever is there (an empty association) is replaced: nobody else may hold it meanwhile.
        ctx.lockAssociation();
        const auto lived = yearly::createLivedDemo(ctx.paths(), ctx.clock(), ctx.ui(), options);
        if (!lived) return kFailed;
        const yearly::DemoSummary& m = lived->masterData;
        ctx.out(QStringLiteral("Demoverein \"%1\" angelegt: %2 Personen, %3 Mitglieder, %4 Gärten in %5 Kolonien, %6 "
                               "Lastschriftmandate, %7 Wasser- und %8 Stromzähler; %9 abgeschlossen mit %10 "
                               "Jahresrechnungen über %11, davon %12 noch offen, und %13 Belegen.")
                    .arg(ctx.paths().name)
                    .arg(m.persons)
                    .arg(m.members)
                    .arg(m.gardens)
                    .arg(m.colonies)
                    .arg(m.mandates)
                    .arg(lived->waterMeters)
                    .arg(lived->powerMeters)
                    .arg(lived->lastYear)
                    .arg(lived->invoices)
                    .arg(lived->invoiced.toGerman(QStringLiteral("€")))
                    .arg(lived->openInvoices)
                    .arg(lived->vouchers));
        return kOk;
    }
    // A new association first, unless the one named is there and still empty.
    if (!storage::associationExists(ctx.paths()) && !storage::createAssociation(ctx.paths(), ctx.clock(), ctx.ui()))
        return kFailed;
    AppContext app = ctx.app();
    const auto summary = yearly::fillDemoAssociation(app, options);
    if (!summary) return kFailed;
    ctx.out(QStringLiteral("Demoverein \"%1\" angelegt: %2 Personen, %3 Mitglieder, %4 Gärten in %5 Kolonien, %6 "
                           "Lastschriftmandate, %7 Umlagen und %8 Versicherungen.")
                .arg(ctx.paths().name)
                .arg(summary->persons)
                .arg(summary->members)
                .arg(summary->gardens)
                .arg(summary->colonies)
                .arg(summary->mandates)
                .arg(summary->levies)
                .arg(summary->insurances));
    return kOk;
}

// Each registration below pairs the command words with their run function and help texts. The
// usage strings repeat the parsers' checks, so they must be changed together with them.
const CommandRegistration demo{{
    .words = {"demo"},
    .usage = QStringLiteral("[--members N] [--seed S] [--stammdaten]"),
    .run = demoCommand,
    .summary = QStringLiteral("Legt einen Demoverein zum Ausprobieren an, der ein Jahr mit dem Programm hinter sich hat."),
    .example = QStringLiteral("--verein Demo --yes demo --members 200 --seed 7"),
    .details = QStringLiteral("Das Vorjahr ist abgerechnet, eingezogen, gebucht und abgeschlossen; im laufenden Jahr "
                              "sind die Zählerstände erfasst und warten auf die Abrechnung. Ein vorhandener Verein "
                              "muss leer sein; sein Ordner bleibt als \"<Verein> - vor Demo\" daneben erhalten.\n"
                              "--members N   Anzahl der Mitglieder, Partner eingerechnet (1 bis 1000000, Vorgabe 120)\n"
                              "--seed S      Startwert des Zufalls: derselbe Wert gibt am selben Tag denselben Verein\n"
                              "--stammdaten  nur Stammdaten und das vorbereitete Abrechnungsjahr, ohne das gelebte "
                              "Vorjahr")}};
const CommandRegistration gardenAdd{{
    .words = {"garden", "add"},
    .usage = QStringLiteral("--bez TEXT --kolonie N --flaeche M2 [--pachtpreis 1|2|3|4] [--wohnflaeche M2] [--wg p|q] "
                            "[--wohnpauschal BETRAG] [--grundflaeche M2] [--g p|q] [--grundpauschal BETRAG] [--text TEXT]"),
    .run = gardenAddCommand,
    .summary = QStringLiteral("Legt einen Garten an."),
    .example = QStringLiteral("garden add --bez 12a --kolonie 1 --flaeche 350 --pachtpreis 1"),
    .details = QStringLiteral("--bez TEXT          die Gartennummer, wie sie der Verein schreibt\n"
                              "--pachtpreis 1-4    welcher der vier Pachtpreise gilt\n"
                              "--wg p|q            Wohnnutzungsentgelt pauschal (p, --wohnpauschal) oder je m² (q, --wohnflaeche)\n"
                              "--g p|q             öffentlich rechtliche Lasten pauschal (p, --grundpauschal) oder je m² "
                              "(q, --grundflaeche)")}};
const CommandRegistration gardenList{{
    .words = {"garden", "list"},
    .usage = QString(),
    .run = gardenListCommand,
    .summary = QStringLiteral("Listet die Gärten mit Kolonie, Fläche, Entgelten und Pächter."),
    .example = QStringLiteral("--json garden list")}};
const CommandRegistration gardenDelete{{
    .words = {"garden", "delete"},
    .usage = QStringLiteral("NR"),
    .run = gardenDeleteCommand,
    .summary = QStringLiteral("Löscht einen Garten ohne Pächter (fragt nach: --yes)."),
    .example = QStringLiteral("--yes garden delete 12a")}};
// The trailing underscore keeps this object's name apart from the importGardens function, which
// the using-directive above brings into scope and importGardensCommand passes on.
const CommandRegistration importGardens_{{
    .words = {"import", "gardens"},
    .usage = QStringLiteral("DATEI.csv"),
    .run = importGardensCommand,
    .summary = QStringLiteral("Liest Gärten aus einer Tabelle (CSV mit Semikolon): alle Zeilen oder keine."),
    .example = QStringLiteral("import gardens gaerten.csv")}};
const CommandRegistration colonyList{{
    .words = {"colony", "list"},
    .usage = QString(),
    .run = colonyListCommand,
    .summary = QStringLiteral("Listet die Kolonien mit Soll- und Ist-Fläche."),
    .example = QStringLiteral("colony list")}};
// The summary refers to colony recalc, which removes a colony that still has no garden.
const CommandRegistration colonyAdd{{
    .words = {"colony", "add"},
    .usage = QStringLiteral("NR [--name TEXT] [--soll M2]"),
    .run = colonyAddCommand,
    .summary = QStringLiteral("Legt eine Kolonie vor ihrem ersten Garten an (ohne Garten entfernt sie colony recalc wieder)."),
    .example = QStringLiteral("colony add 5 --name \"Am Bach\" --soll 12000")}};
const CommandRegistration colonySet{{
    .words = {"colony", "set"},
    .usage = QStringLiteral("NR [--name TEXT] [--soll M2]"),
    .run = colonySetCommand,
    .summary = QStringLiteral("Ändert den Namen oder die Soll-Fläche einer Kolonie."),
    .example = QStringLiteral("colony set 1 --name \"Am Bach\" --soll 12000")}};
const CommandRegistration colonyRecalc{{
    .words = {"colony", "recalc"},
    .usage = QString(),
    .run = colonyRecalcCommand,
    .summary = QStringLiteral("Berechnet die Flächen und Gartenzahlen aller Kolonien neu und listet sie."),
    .example = QStringLiteral("colony recalc")}};
const CommandRegistration vereinShow{{
    .words = {"verein", "show"},
    .usage = QString(),
    .run = vereinShowCommand,
    .summary = QStringLiteral("Zeigt die Vereinsdaten."),
    .example = QStringLiteral("verein show")}};
const CommandRegistration vereinSet{{
    .words = {"verein", "set"},
    .usage = QStringLiteral("FELD=WERT [FELD=WERT]"),
    .run = vereinSetCommand,
    .summary = QStringLiteral("Ändert Felder der Vereinsdaten; beliebig viele FELD=WERT nacheinander."),
    .example = QStringLiteral("verein set Name=\"Gartenfreunde e.V.\" Ort=Musterstadt"),
    .details = QStringLiteral("Felder: Name, Strasse, PLZ, Ort, Bankname, IBAN, BIC, Kurzname, GlaeubigerID, Absender, "
                              "Jahresrechnungskopf (ja/nein)")}};

}  // namespace
}  // namespace plvx::cli
