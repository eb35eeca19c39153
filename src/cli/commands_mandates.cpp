// Commands of the SEPA direct-debit mandates, as the mandate dialog keeps them: one mandate per
// person and billing year, with the person's payment method beside it. The year is the billing
// year unless another (an earlier one) is named.
#include "cli/cli.h"
#include "masterdata/mandate.h"
#include "masterdata/persons.h"
#include "storage/program_status.h"

#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::masterdata;

// Shared field options, appended both to the add/set usage in saveCommand and to the two
// registrations, so a new field is listed once.
const QString kFieldOptions = QStringLiteral(
    "[--id MANDATSID] [--datum TT.MM.JJJJ] [--iban IBAN] [--bic BIC] [--bank NAME] [--name NAME] [--vorname VORNAME] "
    "[--zahlart l|u|b|-]");

// The year of the stored program status, Jahresrechnung. Without a readable status it falls back
// to the current year of ctx.clock().
int billingYearOf(Context& ctx) {
    const auto status = storage::readProgramStatus(ctx.db());
    return status ? status->Jahresrechnung : ctx.clock().year();
}

// PNR and --year of a mandate command; the year no later than the billing year.
std::optional<std::pair<int, int>> personAndYear(Context& ctx, const ArgParser& parser, const QString& usage) {
    // Exactly one free word that parses as an integer is the PNR. ok is reused so that a wrong
    // word count and a non-number both become the same usage error.
    bool ok = parser.positional().size() == 1;
    const int pnr = ok ? parser.positional().front().toInt(&ok) : 0;
    if (!ok) throw UsageError{usage};
    const int billingYear = billingYearOf(ctx);
    int year = billingYear;
    if (parser.has("year")) {
        year = parser.value("year").toInt(&ok);
        // Years below 1990 and text that is not a number are usage errors. The message quotes the
        // typed value and then the full usage.
        if (!ok || year < 1990) throw UsageError{QStringLiteral("--year erwartet ein Jahr, nicht '%1'.\n").arg(parser.value("year")) + usage};
    }
    // Loads only the PNr column, just to prove that the person exists. A refusal returns
    // std::nullopt and the caller returns kFailed.
    if (!loadPerson(ctx.db(), pnr, {"PNr"})) {
        ctx.refuse(QStringLiteral("Die Person %1 ist nicht vorhanden.").arg(pnr));
        return std::nullopt;
    }
    // Later years are refused, earlier ones allowed. With billing year 2026, --year 2025 passes
    // and --year 2027 is refused.
    if (year > billingYear) {
        ctx.refuse(QStringLiteral("Ein Mandat gilt für ein Abrechnungsjahr bis %1, nicht für %2.").arg(billingYear).arg(year));
        return std::nullopt;
    }
    return std::pair{pnr, year};
}

// One-line summary used after add, set and delete. An empty mandate ID or IBAN is shown as a dash
// so the line still reads.
QString mandateText(Context& ctx, const MandateData& m) {
    return QStringLiteral("%1 (PNr %2), %3: Mandats-ID %4, unterschrieben am %5, IBAN %6")
        .arg(personNameVorname(ctx.db(), m.PNr))
        .arg(m.PNr)
        .arg(m.Jahr, m.MandatID.isEmpty() ? QStringLiteral("–") : m.MandatID, m.MandatDatum,
             m.IBAN.isEmpty() ? QStringLiteral("–") : m.IBAN);
}

// mandate add / set: the dialog's fields over the stored (or new) mandate, its OK, the result.
int saveCommand(Context& ctx, const QStringList& args, bool adding) {
    // The usage names add or set, depending on which command runs.
    const QString usage = QStringLiteral("Aufruf: plvx-cli mandate %1 PNR [--year JAHR] ").arg(adding ? "add" : "set") + kFieldOptions;
    ArgParser parser(args, {"year", "id", "datum", "iban", "bic", "bank", "name", "vorname", "zahlart"});
    static const QStringList methods{"l", "u", "b", "-"};
    // An invalid --zahlart is a usage error before the person is even looked up. Only l, u, b and
    // - are accepted.
    if (parser.has("zahlart") && !methods.contains(parser.value("zahlart"))) throw UsageError{usage};
    const auto target = personAndYear(ctx, parser, usage);
    if (!target) return kFailed;
    const auto [pnr, year] = *target;
    // add needs the person and year to have no stored mandate, and set needs one. A mismatch
    // refuses and names the other command.
    const bool stored = storedMandate(ctx.db(), pnr, year).has_value();
    if (adding && stored) {
        ctx.refuse(QStringLiteral("%1 hat für %2 bereits ein Mandat; ändern mit mandate set.")
                       .arg(personNameVorname(ctx.db(), pnr))
                       .arg(year));
        return kFailed;
    }
    if (!adding && !stored) {
        ctx.refuse(QStringLiteral("%1 hat für %2 kein Mandat; anlegen mit mandate add.").arg(personNameVorname(ctx.db(), pnr)).arg(year));
        return kFailed;
    }
    // mandateFor, given the clock, supplies the mandate that the options are laid over.
    MandateData m = mandateFor(ctx.db(), ctx.clock(), pnr, year);
    // Overwrites a field only when its option is given, so set changes just the named fields. An
    // option given with empty text clears that field.
    auto take = [&parser](const char* option, QString& field) {
        if (parser.has(QLatin1String(option))) field = parser.value(QLatin1String(option));
    };
    take("id", m.MandatID);
    take("datum", m.MandatDatum);
    take("iban", m.IBAN);
    take("bic", m.BIC);
    take("bank", m.Bankname);
    take("name", m.Name);
    take("vorname", m.Vorname);
    // Starts from the person's current payment method. Dereferencing the result without a check
    // relies on personAndYear having just confirmed that the person exists.
    QString method = loadPerson(ctx.db(), pnr, {"Zahlungsartschluessel"})->text("Zahlungsartschluessel");
    // "-" becomes an empty method, meaning none. The other letters are stored as typed.
    if (parser.has("zahlart")) method = parser.value("zahlart") == u"-" ? QString() : parser.value("zahlart");
    AppContext app = ctx.app();
    // Mandate and payment method go to saveMandateAndPaymentMethod in one call. If that fails,
    // nothing is printed here and kFailed is returned.
    if (!saveMandateAndPaymentMethod(app, m, method)) return kFailed;
    ctx.out((adding ? QStringLiteral("Mandat angelegt: ") : QStringLiteral("Mandat geändert: ")) + mandateText(ctx, m));
    return kOk;
}

int mandateDeleteCommand(Context& ctx, const QStringList& args) {
    // The usage shows --yes before the command words. The question that --yes answers is not asked
    // in this function.
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--yes] mandate delete PNR [--year JAHR]");
    ArgParser parser(args, {"year"});
    const auto target = personAndYear(ctx, parser, usage);
    if (!target) return kFailed;
    const auto [pnr, year] = *target;
    // The mandate is loaded before it is deleted, so that its summary can still be printed
    // afterwards.
    const auto m = storedMandate(ctx.db(), pnr, year);
    if (!m) {
        ctx.refuse(QStringLiteral("%1 hat für %2 kein Mandat.").arg(personNameVorname(ctx.db(), pnr)).arg(year));
        return kFailed;
    }
    AppContext app = ctx.app();
    if (!deleteMandate(app, pnr, year)) return kFailed;
    ctx.out(QStringLiteral("Mandat gelöscht: ") + mandateText(ctx, *m));
    return kOk;
}

int mandateListCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli mandate list [--year JAHR | --all]");
    // "all" is registered as a flag in a separate list, "year" as an option with a value. Naming
    // both is a usage error.
    ArgParser parser(args, {"year"}, {"all"});
    if (!parser.positional().isEmpty() || (parser.has("year") && parser.has("all"))) throw UsageError{usage};
    // Starts from the billing year, becomes std::nullopt for --all so that storedMandates gets no
    // year filter, and is overridden by --year. Here --year is not checked against 1990 or the
    // billing year, unlike personAndYear.
    std::optional<int> year = billingYearOf(ctx);
    if (parser.has("all")) year.reset();
    if (parser.has("year")) {
        bool ok = false;
        year = parser.value("year").toInt(&ok);
        if (!ok) throw UsageError{usage};
    }
    const auto mandates = storedMandates(ctx.db(), year);
    if (ctx.options().json) {
        QJsonArray rows;
        for (const auto& m : mandates)
            rows.append(QJsonObject{{"PNr", m.PNr},
                                    {"Jahr", m.Jahr.toInt()},
                                    {"Name", m.Name},
                                    {"Vorname", m.Vorname},
                                    {"MandatID", m.MandatID},
                                    {"MandatDatum", m.MandatDatum},
                                    {"IBAN", m.IBAN},
                                    {"BIC", m.BIC},
                                    {"Bankname", m.Bankname},
                                    {"Verwendet", m.Verwendet}});
        ctx.printRows(rows);
        return kOk;
    }
    // Text output: a header row, one semicolon-separated row per mandate, and finally the count.
    ctx.out(QStringLiteral("PNr;Jahr;Name;Vorname;Mandats-ID;unterschrieben;IBAN;BIC;Bank;verwendet"));
    for (const auto& m : mandates)
        ctx.out(QStringList{QString::number(m.PNr), m.Jahr, m.Name, m.Vorname, m.MandatID, m.MandatDatum, m.IBAN, m.BIC,
                            m.Bankname, m.Verwendet ? QStringLiteral("ja") : QStringLiteral("nein")}
                    .join(u';'));
    ctx.out(QStringLiteral("Anzahl Mandate: ") + QString::number(mandates.size()));
    return kOk;
}

// Shared details for mandate add and mandate set.
const QString kMandateDetails = QStringLiteral(
    "--year JAHR    das Abrechnungsjahr des Mandats (Vorgabe: das aktuelle; frühere Jahre nachtragen)\n"
    "--id           die Mandats-ID (6 bis 35 Zeichen: Buchstaben, Ziffern und + , - . / :)\n"
    "--datum        das Datum der Unterschrift (Vorgabe beim Anlegen: heute)\n"
    "--zahlart      die Zahlungsart der Person: l Lastschrift, u Überweisung, b bar, - keine\n"
    "Geprüft wird wie im Fenster \"Lastschriftmandat pflegen\"; bei einem Fehler bleibt alles, wie es war.");

const CommandRegistration mandateAdd{{
    .words = {"mandate", "add"},
    .usage = QStringLiteral("PNR [--year JAHR] ") + kFieldOptions,
    .run = [](Context& c, const QStringList& a) { return saveCommand(c, a, true); },
    .summary = QStringLiteral("Legt das Lastschriftmandat einer Person für ein Abrechnungsjahr an."),
    .example = QStringLiteral("mandate add 17 --id MITGL-17 --datum 02.01.2026 --iban DE89370400440532013000 --zahlart l"),
    .details = kMandateDetails}};
const CommandRegistration mandateSet{{
    .words = {"mandate", "set"},
    .usage = QStringLiteral("PNR [--year JAHR] ") + kFieldOptions,
    .run = [](Context& c, const QStringList& a) { return saveCommand(c, a, false); },
    .summary = QStringLiteral("Ändert das Lastschriftmandat einer Person für ein Abrechnungsjahr."),
    .example = QStringLiteral("mandate set 17 --year 2025 --iban DE89370400440532013000"),
    .details = kMandateDetails}};
const CommandRegistration mandateDelete{{
    .words = {"mandate", "delete"},
    .usage = QStringLiteral("PNR [--year JAHR]"),
    .run = mandateDeleteCommand,
    .summary = QStringLiteral("Löscht das Lastschriftmandat einer Person für ein Abrechnungsjahr (fragt nach: --yes)."),
    .example = QStringLiteral("--yes mandate delete 17 --year 2025")}};
const CommandRegistration mandateList{{
    .words = {"mandate", "list"},
    .usage = QStringLiteral("[--year JAHR | --all]"),
    .run = mandateListCommand,
    .summary = QStringLiteral("Listet die Lastschriftmandate des Abrechnungsjahres (oder eines Jahres, oder alle)."),
    .example = QStringLiteral("--json mandate list --year 2025")}};

}  // namespace
}  // namespace plvx::cli
