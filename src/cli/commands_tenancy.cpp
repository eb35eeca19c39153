// Commands of the tenancies: a garden is taken from its tenant (with the interim reading of its
// meters at the change) and given to a member, the two steps of a change of tenant in the member
// dialog's garden group.
#include "cli/cli.h"
#include "common/dates.h"
#include "consumption/meters.h"
#include "consumption/readings.h"
#include "consumption/settlements.h"
#include "consumption/tenant_change.h"
#include "masterdata/persons.h"
#include "masterdata/tenancy.h"

namespace plvx::cli {
namespace {

using namespace plvx::consumption;

// The garden a user typed ("12", "12a"), as its key; a refusal when there is none.
std::optional<QString> gardenNamed(Context& ctx, const QString& typed) {
    // masterdata::findGarden turns the typed text into the garden's key. When there is none, the
    // refusal quotes the text as typed and the empty optional is passed on, so each caller only
    // has to return kFailed.
    const auto gnr = masterdata::findGarden(ctx.db(), typed);
    if (!gnr) ctx.refuse(QStringLiteral("Den Garten %1 gibt es nicht.").arg(typed));
    return gnr;
}

// Gives the garden's display text, trimmed by the query itself, for messages only. The key in
// `gnr` stays the value passed to the data functions.
QString gardenText(Context& ctx, const QString& gnr) {
    return ctx.db().scalar(QStringLiteral("SELECT TRIM(GBez) FROM GARTEN WHERE GNr = ?"), {gnr}).toString();
}

int tenancyEndCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli [--yes] tenancy end GARTEN [--date TT.MM.JJJJ] [--wasser STAND] [--strom STAND] "
        "[--rechnungsdatum TT.MM.JJJJ]");
    // The four names take values. Beside them, exactly one positional word, the garden, is
    // allowed.
    ArgParser parser(args, {"date", "wasser", "strom", "rechnungsdatum"});
    if (parser.positional().size() != 1) throw UsageError{usage};
    TenancyEnd change;
    // Each meter option given becomes one reading of the change. With neither option the list
    // stays empty, and the check below relies on that.
    if (const auto v = numberOption(parser, "wasser")) change.readings.push_back({MeterKind::Water, *v});
    if (const auto v = numberOption(parser, "strom")) change.readings.push_back({MeterKind::Electricity, *v});
    // The dates only belong to an interim reading, so giving them without --wasser or --strom is a
    // usage error rather than being ignored. For example, `tenancy end 12 --date 26.05.2026` alone
    // throws here.
    if ((parser.has("date") || parser.has("rechnungsdatum")) && change.readings.empty())
        throw UsageError{QStringLiteral("--date und --rechnungsdatum gelten der Zwischenablesung: bitte --wasser oder "
                                        "--strom angeben.\n") +
                         usage};
    // The change date defaults to today's date from the context's clock, in the same text form the
    // option expects.
    change.date = parser.value("date", formatDate(ctx.clock().today()));
    change.invoiceDate = parser.value("rechnungsdatum");
    const auto gnr = gardenNamed(ctx, parser.positional().front());
    if (!gnr) return kFailed;
    // Only a garden with a tenant can be taken away. The tenant's PNr and name are needed both for
    // endTenancy and for the closing message.
    const auto tenant = tenantOfGarden(ctx.db(), *gnr);
    if (!tenant) {
        ctx.refuse(QStringLiteral("Der Garten %1 ist nicht verpachtet.").arg(gardenText(ctx, *gnr)));
        return kFailed;
    }
    AppContext app = ctx.app();
    // Gets the tenant's PNr, the garden and the collected readings. An empty result ends the
    // command with kFailed without printing anything here.
    const auto results = endTenancy(app, tenant->PNr, *gnr, change);
    if (!results) return kFailed;
    const QString person = QStringLiteral("%1, %2 (PNr %3)").arg(tenant->Name, tenant->Vorname).arg(tenant->PNr);
    // Reports each interim result by reading the stored meter and reading back from the database.
    // A settlement line follows only when the result carries an RNr and that settlement loads.
    for (const InterimResult& r : *results) {
        const auto meter = loadMeter(ctx.db(), r.kind, r.IZNr);
        const auto reading = loadReading(ctx.db(), r.kind, r.ENr);
        ctx.out(QStringLiteral("Zwischenablesung %1 %2 am %3: %4")
                    .arg(kindInfo(r.kind).meterWord, meter->ZBez.trimmed(), reading->Ablesedatum, germanNumber(reading->Stand)));
        if (const auto settled = r.RNr ? loadSettlement(ctx.db(), r.kind, *r.RNr) : std::nullopt)
            ctx.out(QStringLiteral("Zwischenabrechnung (ZwV) Nr. %1 für %2: %3")
                        .arg(settled->RNr)
                        .arg(person, settled->RBetrag.toGerman()));
    }
    // Printed only after every interim result, so the line naming the former tenant closes the
    // output.
    ctx.out(QStringLiteral("Pacht beendet: Garten %1, bisher %2.").arg(gardenText(ctx, *gnr), person));
    return kOk;
}

int tenancyStartCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli tenancy start GARTEN PNR");
    ArgParser parser(args, {});
    bool ok = false;
    // The PNr is parsed only when there are exactly two positionals; otherwise `ok` stays false. A
    // wrong count and a non-numeric PNr ("tenancy start 12 x") therefore give the same usage
    // error.
    const int pnr = parser.positional().size() == 2 ? parser.positional().at(1).toInt(&ok) : 0;
    if (!ok) throw UsageError{usage};
    const auto gnr = gardenNamed(ctx, parser.positional().front());
    if (!gnr) return kFailed;
    // Loading only the PNr column serves as a check that the person exists.
    if (!masterdata::loadPerson(ctx.db(), pnr, {"PNr"})) {
        ctx.refuse(QStringLiteral("Die Person %1 ist nicht vorhanden.").arg(pnr));
        return kFailed;
    }
    AppContext app = ctx.app();
    // A member who holds a garden moves to the new one, as "Ändern" in the member dialog does.
    const QStringList before = masterdata::gardensOf(ctx.db(), pnr);
    // The gardens are read before the assignment, because afterwards the member's former garden
    // could no longer be named.
    if (!masterdata::assignGarden(app, pnr, *gnr)) return kFailed;
    ctx.out(QStringLiteral("Garten %1 verpachtet an %2 (PNr %3).")
                .arg(gardenText(ctx, *gnr), masterdata::personNameVorname(ctx.db(), pnr))
                .arg(pnr));
    // Only the first former garden is compared. When it is the garden just assigned, nothing
    // became free and no line is printed.
    if (!before.isEmpty() && before.front() != *gnr)
        ctx.out(QStringLiteral("Der bisherige Garten %1 ist frei.").arg(gardenText(ctx, before.front())));
    return kOk;
}

// Ties the words "tenancy end" to tenancyEndCommand together with its usage, example and help
// texts.
const CommandRegistration tenancyEnd{{
    .words = {"tenancy", "end"},
    .usage = QStringLiteral("GARTEN [--date TT.MM.JJJJ] [--wasser STAND] [--strom STAND] [--rechnungsdatum TT.MM.JJJJ]"),
    .run = tenancyEndCommand,
    .summary = QStringLiteral("Nimmt dem Pächter den Garten (Pächterwechsel, fragt nach: --yes), mit Zwischenablesung und "
                              "Zwischenabrechnung seiner Zähler."),
    .example = QStringLiteral("--yes tenancy end 12 --date 26.05.2026 --wasser 123,4"),
    .details = QStringLiteral(
        "--wasser, --strom  der Zählerstand der Zwischenablesung am Wechseltag (--date, Vorgabe heute); der bisherige\n"
        "                   Pächter bekommt damit seine Zwischenabrechnung (ZwV, Rechnungsdatum --rechnungsdatum,\n"
        "                   Vorgabe heute), der neue nach tenancy start mit settle ZwN und am Jahresende EmZ.\n"
        "Ohne Zwischenablesung: vorher settle --type End für den bisherigen Pächter, danach EoZ für den neuen.\n"
        "Ablesung und Abrechnung werden geprüft wie bei reading add und settle; wird etwas abgelehnt, bleibt alles, wie es war.")}};
const CommandRegistration tenancyStart{{
    .words = {"tenancy", "start"},
    .usage = QStringLiteral("GARTEN PNR"),
    .run = tenancyStartCommand,
    .summary = QStringLiteral("Gibt einen freien Garten einem Mitglied in Pacht."),
    .example = QStringLiteral("tenancy start 12 57")}};

}  // namespace
}  // namespace plvx::cli
