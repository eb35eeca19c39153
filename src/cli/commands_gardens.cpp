// Commands of the gardens, colonies and the association record: adding, listing, importing and
// deleting gardens, the colonies' recalculation, and showing and setting the association record.
#include "cli/cli.h"
#include "cli/import_command.h"
#include "common/texts.h"
#include "masterdata/association_record.h"
#include "masterdata/colonies.h"
#include "masterdata/demo.h"
#include "masterdata/garden_import.h"
#include "masterdata/gardens.h"
#include "storage/association_setup.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::masterdata;

// The logic tells its refusals as information; the command line wants them on stderr when the
// operation failed. This holds the information texts back until the outcome is known and passes
// everything else (questions answered by --yes/--no) to the console.
class OutcomeInteraction final : public Interaction {
public:
    explicit OutcomeInteraction(Context& ctx) : ctx_(ctx), ui_(ctx.ui()) {}
    // Prints what was held back: on stdout after success, on stderr after a refusal.
    int finish(bool ok) {
        for (const QString& t : held_) (ok ? ctx_.out(t) : ctx_.err(t));
        held_.clear();
        return ok ? kOk : kFailed;
    }

    void information(const QString& text) override { held_ << text; }
    void warning(const QString& text) override { ui_.warning(text); }
    void error(const QString& text) override { ui_.error(text); }
    bool confirmYesNo(const QString& text) override { return ui_.confirmYesNo(text); }
    bool confirmOkCancel(const QString& text) override { return ui_.confirmOkCancel(text); }
    std::optional<QString> askText(const QString& title, const QString& prompt, const QString& preset) override {
        return ui_.askText(title, prompt, preset);
    }
    void progressStart(const QString& caption, const QString& text, int maximum) override {
        ui_.progressStart(caption, text, maximum);
    }
    void progressUpdate(int value, const QString& text) override { ui_.progressUpdate(value, text); }
    bool progressCancelled() override { return ui_.progressCancelled(); }
    void progressEnd() override { ui_.progressEnd(); }

private:
    Context& ctx_;
    Interaction& ui_;
    QStringList held_;
};

// Money in JSON: an exact decimal text with a point.
QString jsonMoney(Money m) { return m.toPlain().replace(u',', u'.'); }

// --- garden add / list / delete --------------------------------------------------------

int gardenAddCommand(Context& ctx, const QStringList& args) {
    static const QMap<QString, QString> optionField{
        {"kolonie", "Kolonie"},           {"flaeche", "Flaeche"},         {"pachtpreis", "Pachtpreis"},
        {"wohnflaeche", "Wohnflaeche"},   {"wg", "WGBerechnung"},         {"wohnpauschal", "Wohnpauschal"},
        {"grundflaeche", "Grundflaeche"}, {"g", "GBerechnung"},           {"grundpauschal", "GrundPauschal"},
        {"text", "Text"}};
    ArgParser parser(args, QStringList{"bez"} + optionField.keys());
    if (!parser.positional().isEmpty() || !parser.has("bez") || !parser.has("kolonie") || !parser.has("flaeche"))
        throw UsageError{QStringLiteral(
            "Aufruf: plvx-cli garden add --bez TEXT --kolonie N --flaeche M2 [--pachtpreis 1-4] [--wohnflaeche M2] "
            "[--wg p|q] [--wohnpauschal BETRAG] [--grundflaeche M2] [--g p|q] [--grundpauschal BETRAG] [--text TEXT]")};
    QMap<QString, QString> texts;
    for (auto it = optionField.cbegin(); it != optionField.cend(); ++it)
        if (parser.has(it.key())) texts.insert(it.value(), parser.value(it.key()));

    OutcomeInteraction ui(ctx);
    AppContext app{ctx.db(), ui, ctx.log(), ctx.clock(), ctx.paths()};
    const auto garden = gardenFromTexts(texts, ui);
    const auto gnr = garden ? createGarden(app, parser.value("bez"), *garden) : std::nullopt;
    if (gnr) {
        const auto created = loadGarden(ctx.db(), *gnr);
        ctx.out(QStringLiteral("Garten angelegt: Garten Nr. \"%1\", GNr \"%2\".").arg(created->GBez, created->GNr));
    }
    return ui.finish(gnr.has_value());
}

QJsonObject gardenJson(const GardenListEntry& e) {
    const GardenData& g = e.garden;
    QJsonObject o{{"GNr", g.GNr},
                  {"GBez", g.GBez},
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
    if (e.tenantPNr != 0)
        o.insert("PAECHTER", QJsonObject{{"PNr", e.tenantPNr}, {"Name", e.tenantName}, {"Vorname", e.tenantVorname}});
    return o;
}

int gardenListCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (!parser.positional().isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli garden list [--json]")};
    const auto gardens = listGardens(ctx.db());
    if (ctx.options().json) {
        QJsonArray list;
        for (const auto& e : gardens) list.append(gardenJson(e));
        ctx.printJson(list);
        return kOk;
    }
    const QString unit = gardenCurrency(ctx.db());
    ctx.out(QStringLiteral("Garten Nr.;Kolonie;Fläche;Pachtpreis;Wohnentgelt;öffentl. rechtl. Lasten;Pächter"));
    auto charge = [&unit](const QString& method, double area, Money flat) -> QString {
        if (method == kLumpSum) return QStringLiteral("pauschal ") + flat.toGerman(unit);
        if (method == kPerArea) return QStringLiteral("qm-abhängig ") + areaText(area) + QStringLiteral(" qm");
        return QString();
    };
    for (const auto& e : gardens) {
        const GardenData& g = e.garden;
        const QString tenant = e.tenantPNr ? e.tenantName + QStringLiteral(", ") + e.tenantVorname : QString();
        ctx.out(QStringList{g.GBez, QString::number(g.Kolonie), areaText(g.Flaeche),
                            QStringLiteral("Pachtpreis ") + QString::number(g.Pachtpreis),
                            charge(g.WGBerechnung, g.Wohnflaeche, g.Wohnpauschal),
                            charge(g.GBerechnung, g.Grundflaeche, g.GrundPauschal), tenant}
                    .join(u';'));
    }
    ctx.out(QStringLiteral("Anzahl Gärten: ") + QString::number(gardens.size()));
    return kOk;
}

int gardenDeleteCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (parser.positional().size() != 1) throw UsageError{QStringLiteral("Aufruf: plvx-cli [--yes] garden delete NR")};
    OutcomeInteraction ui(ctx);
    AppContext app{ctx.db(), ui, ctx.log(), ctx.clock(), ctx.paths()};
    const auto number = gardenNumberFor(parser.positional().front());
    if (!number || !loadGarden(ctx.db(), number->GNr)) {
        ctx.err(QStringLiteral("Den Garten %1 gibt es nicht.").arg(parser.positional().front()));
        return kFailed;
    }
    const bool deleted = deleteGarden(app, number->GNr);
    if (deleted) ctx.out(QStringLiteral("Garten %1 gelöscht.").arg(number->GBez.trimmed()));
    return ui.finish(deleted);
}

// --- import gardens FILE ---------------------------------------------------------------

int importGardensCommand(Context& ctx, const QStringList& args) {
    return runImportCommand(ctx, args, QStringLiteral("gardens"), QStringLiteral("Gärten"), importGardens);
}

// --- colony list / set / recalc --------------------------------------------------------

void printColonies(Context& ctx) {
    const auto colonies = allColonies(ctx.db());
    if (ctx.options().json) {
        QJsonArray list;
        for (const auto& c : colonies)
            list.append(QJsonObject{{"KolonieNr", c.KolonieNr}, {"Text", c.Text},       {"Obmann", c.Obmann},
                                    {"QMSoll", c.QMSoll},       {"QMSumme", c.QMSumme}, {"Differenz", c.Differenz},
                                    {"Gaerten", c.Gaerten},     {"BerDatum", c.BerDatum}});
        ctx.printJson(list);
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

int colonySetCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {"name", "soll"});
    bool ok = false;
    const int nr = parser.positional().size() == 1 ? parser.positional().front().toInt(&ok) : 0;
    if (!ok || (!parser.has("name") && !parser.has("soll")))
        throw UsageError{QStringLiteral("Aufruf: plvx-cli colony set NR [--name TEXT] [--soll M2]")};
    OutcomeInteraction ui(ctx);
    AppContext app{ctx.db(), ui, ctx.log(), ctx.clock(), ctx.paths()};
    createMissingColonies(app);
    const auto colony = loadColony(ctx.db(), nr);
    if (!colony) {
        ctx.err(QStringLiteral("Die Kolonie %1 ist nicht vorhanden.").arg(nr));
        return kFailed;
    }
    double soll = colony->QMSoll;
    if (parser.has("soll")) {
        const auto typed = parseArea(parser.value("soll"));
        if (!typed) {
            ctx.err(QStringLiteral("Soll: '%1' ist keine gültige Fläche.").arg(parser.value("soll")));
            return kFailed;
        }
        soll = *typed;
    }
    return ui.finish(saveColony(app, nr, parser.value("name", colony->Text), soll));
}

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

int vereinSetCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    const QString usage = QStringLiteral("Aufruf: plvx-cli verein set FELD=WERT … (Felder: %1)")
                              .arg(associationRecordFields().join(QStringLiteral(", ")));
    if (parser.positional().isEmpty()) throw UsageError{usage};
    AssociationRecord record = loadAssociationRecord(ctx.db());
    for (const QString& assignment : parser.positional()) {
        const qsizetype eq = assignment.indexOf(u'=');
        const QString field = eq > 0 ? assignment.left(eq) : QString();
        if (!associationRecordFields().contains(field)) throw UsageError{usage};
        if (!setAssociationField(record, field, assignment.mid(eq + 1))) {
            ctx.err(QStringLiteral("%1: bitte ja oder nein angeben.").arg(field));
            return kFailed;
        }
    }
    OutcomeInteraction ui(ctx);
    AppContext app{ctx.db(), ui, ctx.log(), ctx.clock(), ctx.paths()};
    const bool saved = saveAssociationRecord(app, record);
    if (saved) ctx.out(QStringLiteral("Vereinsdaten gespeichert."));
    return ui.finish(saved);
}

// --- demo [--members N] [--seed S] ---------------------------------------------------

int demoCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {"members", "seed"});
    bool membersOk = true;
    bool seedOk = true;
    masterdata::DemoOptions options;
    if (parser.has("members")) options.members = parser.value("members").toInt(&membersOk);
    if (parser.has("seed")) options.seed = parser.value("seed").toULongLong(&seedOk);
    if (!parser.positional().isEmpty() || !membersOk || !seedOk || options.members < 1 || options.members > 1000000)
        throw UsageError{QStringLiteral("Aufruf: plvx-cli [--yes] demo [--members N] [--seed S]  (N von 1 bis 1000000)")};
    // A new association first, unless the one named is there and still empty.
    if (!QFile::exists(ctx.paths().databaseFile()) && !storage::createAssociation(ctx.paths(), ctx.clock(), ctx.ui()))
        return kFailed;
    AppContext app = ctx.app();
    const auto summary = masterdata::fillDemoAssociation(app, options);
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

const CommandRegistration demo{{{"demo"}, QStringLiteral("[--members N] [--seed S]"), demoCommand}};
const CommandRegistration gardenAdd{{{"garden", "add"},
                                     QStringLiteral("--bez TEXT --kolonie N --flaeche M2 [--pachtpreis 1-4] …"),
                                     gardenAddCommand}};
const CommandRegistration gardenList{{{"garden", "list"}, QStringLiteral("[--json]"), gardenListCommand}};
const CommandRegistration gardenDelete{{{"garden", "delete"}, QStringLiteral("NR"), gardenDeleteCommand}};
const CommandRegistration importGardens_{{{"import", "gardens"}, QStringLiteral("DATEI.csv"), importGardensCommand}};
const CommandRegistration colonyList{{{"colony", "list"}, QStringLiteral("[--json]"), colonyListCommand}};
const CommandRegistration colonySet{{{"colony", "set"}, QStringLiteral("NR [--name TEXT] [--soll M2]"), colonySetCommand}};
const CommandRegistration colonyRecalc{{{"colony", "recalc"}, QStringLiteral("[--json]"), colonyRecalcCommand}};
const CommandRegistration vereinShow{{{"verein", "show"}, QStringLiteral("[--json]"), vereinShowCommand}};
const CommandRegistration vereinSet{{{"verein", "set"}, QStringLiteral("FELD=WERT …"), vereinSetCommand}};

}  // namespace
}  // namespace plvx::cli
