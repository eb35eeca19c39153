// Commands of the water and electricity billing: meters and main meters, the settings of a kind,
// readings with their checks, single and batch settlements, and the settlements' list, reset,
// deletion and edits. Every command names the kind first: w (water) or s (electricity).
#include "cli/cli.h"
#include "common/dates.h"
#include "consumption/consumption_settings.h"
#include "consumption/main_meters.h"
#include "consumption/meters.h"
#include "consumption/readings.h"
#include "consumption/settlements.h"
#include "masterdata/garden_number.h"
#include "storage/run_protocol.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>

namespace plvx::cli {
namespace {

using namespace plvx::consumption;

// --- arguments ---------------------------------------------------------------------------

MeterKind kindOf(const ArgParser& parser, const QString& usage) {
    // The first positional is the kind letter. An unknown letter gives nullopt from
    // kindFromLetter, and an empty positional list never reaches it, so both end as the usage
    // error.
    const auto kind = parser.positional().isEmpty() ? std::nullopt : kindFromLetter(parser.positional().front());
    if (!kind) throw UsageError{usage};
    return *kind;
}

// The positional argument after the kind.
QString secondArg(const ArgParser& parser, const QString& usage) {
    // Used where the command takes exactly the kind and one name or number; any extra or missing
    // positional throws the usage text.
    if (parser.positional().size() != 2) throw UsageError{usage};
    return parser.positional().at(1);
}

// An amount to the cent (unit prices to a hundredth of a cent, `decimals` 4): "1,005" for a credit
// is refused with what is wrong with it, never stored as 1,005 €.
std::optional<Money> moneyOption(Context& ctx, const ArgParser& parser, const QString& name, int decimals = 2) {
    // An absent option yields nullopt, so callers can keep the stored value with value_or.
    if (!parser.has(name)) return std::nullopt;
    const auto m = Money::parse(parser.value(name));
    // Text that Money::parse rejects, such as "abc", is a usage error naming the option.
    if (!m) throw UsageError{QStringLiteral("'%1' ist kein gültiger Betrag (--%2).").arg(parser.value(name), name)};
    // The bounds of each amount are the operation's to tell; the parts of a cent are said here.
    if (decimals == 2 && m->units() % 100 != 0)
        throw UsageError{parseTypedAmount(parser.value(name)).problem + QStringLiteral(" (--%1)").arg(name)};
    (void)ctx;
    return m;
}

std::optional<int> intOption(const ArgParser& parser, const QString& name) {
    if (!parser.has(name)) return std::nullopt;
    bool ok = false;
    // toInt with an ok flag rejects "12abc" and other non-integers by throwing; an absent option
    // has already returned nullopt.
    const int v = parser.value(name).toInt(&ok);
    if (!ok) throw UsageError{QStringLiteral("'%1' ist keine ganze Zahl (--%2).").arg(parser.value(name), name)};
    return v;
}

std::optional<MeterData> meterNamed(Context& ctx, MeterKind kind, const QString& typed) {
    // findMeter resolves the typed designation; the optional is passed through, so callers return
    // kFailed after the refusal.
    auto m = findMeter(ctx.db(), kind, typed);
    if (!m) ctx.refuse(QStringLiteral("Den Zähler %1 gibt es nicht.").arg(typed));
    return m;
}

// A main meter is named by its number from `mainmeter list` (IHZNr), never by its designation:
// a designation "3" must not be taken for number 3.
std::optional<MainMeterData> mainMeterNamed(Context& ctx, MeterKind kind, const QString& typed) {
    bool isNumber = false;
    // The text is trimmed before parsing, so " 3 " names main meter 3. "HZ-1", "0" and "-2" throw
    // the usage error pointing to mainmeter list rather than being refused.
    const int ihznr = typed.trimmed().toInt(&isNumber);
    if (!isNumber || ihznr <= 0)
        throw UsageError{QStringLiteral("Einen Hauptzähler nennen Sie mit seiner Nummer aus \"plvx-cli mainmeter list %1\", "
                                        "nicht '%2'.")
                             .arg(kindInfo(kind).letter, typed)};
    // A well-formed number that matches no main meter is a refusal, not a usage error, and the
    // empty optional makes the caller return kFailed.
    auto m = loadMainMeter(ctx.db(), kind, ihznr);
    if (!m) ctx.refuse(QStringLiteral("Den Hauptzähler Nr. %1 gibt es nicht (plvx-cli mainmeter list %2).").arg(ihznr).arg(kindInfo(kind).letter));
    return m;
}

// What a user calls a meter, a main meter and a garden: their designations without the blank and
// the zeros of the sort keys ("W1", "HW1", "12").
QString gardenShown(storage::Database& db, const QString& gnr) {
    // When no garden is found for the GNr, the trimmed GNr itself is shown.
    const auto g = gardenOfMeter(db, gnr);
    return g ? g->text("GBez").trimmed() : gnr.trimmed();
}
QString mainMeterShown(storage::Database& db, MeterKind kind, int ihznr) {
    // A main meter number that loads nothing shows as an empty string, so lists print an empty
    // column instead of failing.
    const auto main = loadMainMeter(db, kind, ihznr);
    return main ? main->HZBez.trimmed() : QString();
}
QString meterShown(storage::Database& db, MeterKind kind, int izn) {
    const auto m = loadMeter(db, kind, izn);
    return m ? m->ZBez.trimmed() : QString();
}

// --- meter -------------------------------------------------------------------------------

int meterAddCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli meter add w|s --garten GBEZ --nummer ZBEZ [--hauptzaehler N] [--preisklasse K] "
        "[--guthaben A] [--stand X] [--date D]");
    ArgParser parser(args, {"garten", "nummer", "hauptzaehler", "preisklasse", "guthaben", "stand", "date"});
    const MeterKind kind = kindOf(parser, usage);
    // Only the kind may be positional; --garten and --nummer are required, and the other fields
    // get defaults below.
    if (parser.positional().size() != 1 || !parser.has("garten") || !parser.has("nummer")) throw UsageError{usage};
    NewMeter m;
    m.designation = parser.value("nummer");
    // The typed garden designation is turned into the internal GNr; one that gardenNumberFor does
    // not resolve is passed to createMeter as an empty GNr.
    const auto garden = masterdata::gardenNumberFor(parser.value("garten"));
    m.GNr = garden ? garden->GNr : QString();
    // The defaults are today's date from ctx.clock() in formatDate form, an opening reading of 0,
    // a zero credit and price class 1.
    m.readingDate = parser.value("date", formatDate(ctx.clock().today()));
    m.reading = numberOption(parser, "stand").value_or(0);
    m.Guthaben = moneyOption(ctx, parser, "guthaben").value_or(Money());
    m.VPreis = intOption(parser, "preisklasse").value_or(1);
    // The main meter is resolved before createMeter, so an unknown number ends the command before
    // any meter exists.
    if (parser.has("hauptzaehler")) {
        const auto main = mainMeterNamed(ctx, kind, parser.value("hauptzaehler"));
        if (!main) return kFailed;
        m.HZNr = main->IHZNr;
    }
    AppContext app = ctx.app();
    const auto izn = createMeter(app, kind, m);
    // The confirmation reloads the new meter by its IZNr, so it prints the stored designation with
    // the number.
    if (izn) ctx.out(QStringLiteral("Zähler angelegt: %1 (IZNr %2).").arg(meterShown(ctx.db(), kind, *izn)).arg(*izn));
    return (izn.has_value()) ? kOk : kFailed;
}

// A meter in JSON, with the keys meaning what they mean in every list of the command line:
// ZNr the meter's internal number (= IZNr, as a settlement names its meter), ZBez its designation,
// HZNr the number of its main meter (IHZNr of mainmeter list) and HZBez that one's designation,
// GNr the garden's designation.
QJsonObject meterJson(storage::Database& db, MeterKind kind, const MeterData& m) {
    // IZNr and ZNr both carry m.IZNr; GNr carries the garden designation from gardenShown, not the
    // internal garden number.
    return QJsonObject{{"IZNr", m.IZNr},
                       {"ZNr", m.IZNr},
                       {"ZBez", m.ZBez.trimmed()},
                       {"GNr", gardenShown(db, m.GNr)},
                       {"Guthaben", jsonMoney(m.Guthaben)},
                       {"VPreis", m.VPreis},
                       {"HZNr", m.HZNr},
                       {"HZBez", mainMeterShown(db, kind, m.HZNr)},
                       {"TextInd1", m.TextInd1},
                       {"BetragInd1", jsonMoney(m.BetragInd1)},
                       {"TextInd2", m.TextInd2},
                       {"BetragInd2", jsonMoney(m.BetragInd2)}};
}

int meterListCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli meter list w|s [--json]");
    ArgParser parser(args, {});
    const MeterKind kind = kindOf(parser, usage);
    if (parser.positional().size() != 1) throw UsageError{usage};
    const auto meters = listMeters(ctx.db(), kind);
    // With --json the rows go to printRows; otherwise a semicolon-separated header, one row per
    // meter and a closing count line are printed.
    if (ctx.options().json) {
        QJsonArray list;
        for (const auto& m : meters) list.append(meterJson(ctx.db(), kind, m));
        ctx.printRows(list);
        return kOk;
    }
    ctx.out(QStringLiteral("Zähler;Garten;Hauptzähler;Preisklasse;Guthaben"));
    for (const auto& m : meters)
        ctx.out(QStringList{m.ZBez.trimmed(), gardenShown(ctx.db(), m.GNr), mainMeterShown(ctx.db(), kind, m.HZNr),
                            QString::number(m.VPreis), m.Guthaben.toGerman()}
                    .join(u';'));
    ctx.out(QStringLiteral("Anzahl Zähler: ") + QString::number(meters.size()));
    return kOk;
}

int meterReplaceCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli meter replace w|s ZNR --nummer NEU --stand X --date D");
    ArgParser parser(args, {"nummer", "stand", "date"});
    const MeterKind kind = kindOf(parser, usage);
    const QString typed = secondArg(parser, usage);
    // --nummer and --date are required. --stand is passed as an optional, so replaceMeter receives
    // nullopt when it is absent.
    if (!parser.has("nummer") || !parser.has("date")) throw UsageError{usage};
    // The old meter is resolved by designation first, so an unknown designation ends the command
    // before replaceMeter is called.
    const auto old = meterNamed(ctx, kind, typed);
    if (!old) return kFailed;
    AppContext app = ctx.app();
    const auto izn = replaceMeter(app, kind, old->IZNr, parser.value("nummer"), parser.value("date"),
                                  numberOption(parser, "stand"));
    // The new meter is loaded by the IZNr replaceMeter returned, so its stored designation is
    // printed beside the old one.
    if (izn) ctx.out(QStringLiteral("Zähler %1 ersetzt durch %2.").arg(old->ZBez.trimmed(), loadMeter(ctx.db(), kind, *izn)->ZBez.trimmed()));
    return (izn.has_value()) ? kOk : kFailed;
}

// A command on one named meter whose operation only succeeds or refuses.
int onMeter(Context& ctx, const QStringList& args, const QString& usage,
            const std::function<bool(AppContext&, MeterKind, const MeterData&)>& operation, const QString& doneText) {
    // The parser is given no option names; the only inputs are the kind and the meter's
    // designation from secondArg.
    ArgParser parser(args, {});
    const MeterKind kind = kindOf(parser, usage);
    const auto m = meterNamed(ctx, kind, secondArg(parser, usage));
    if (!m) return kFailed;
    AppContext app = ctx.app();
    // The operation's bool decides both the message and the exit code; %1 of doneText becomes the
    // meter's trimmed designation.
    const bool ok = operation(app, kind, *m);
    if (ok) ctx.out(doneText.arg(m->ZBez.trimmed()));
    return (ok) ? kOk : kFailed;
}

int meterDeleteCommand(Context& ctx, const QStringList& args) {
    return onMeter(ctx, args, QStringLiteral("Aufruf: plvx-cli [--yes] meter delete w|s ZNR"),
                   [](AppContext& app, MeterKind kind, const MeterData& m) { return deleteMeter(app, kind, m.IZNr); },
                   QStringLiteral("Zähler %1 gelöscht."));
}

int meterSetCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli meter set w|s ZNR [--hauptzaehler N] [--preisklasse K] [--guthaben A] "
        "[--text1 T --betrag1 A] [--text2 T --betrag2 A]");
    ArgParser parser(args, {"hauptzaehler", "preisklasse", "guthaben", "text1", "betrag1", "text2", "betrag2"});
    const MeterKind kind = kindOf(parser, usage);
    const auto m = meterNamed(ctx, kind, secondArg(parser, usage));
    if (!m) return kFailed;
    AppContext app = ctx.app();
    // The changes run in a fixed order, and each runs only while the earlier ones succeeded. A
    // failing step stops the rest; steps already done are not reverted here.
    bool ok = true;
    if (ok && parser.has("hauptzaehler")) {
        const auto main = mainMeterNamed(ctx, kind, parser.value("hauptzaehler"));
        // A main meter that is not found leaves main empty, so ok turns false and assignMainMeter
        // is not called.
        ok = main && assignMainMeter(app, kind, m->IZNr, main->IHZNr);
    }
    // has() was checked, so the dereferenced intOption holds a value; a non-integer throws before
    // setPriceClass runs.
    if (ok && parser.has("preisklasse")) ok = setPriceClass(app, kind, m->IZNr, *intOption(parser, "preisklasse"));
    if (ok && parser.has("guthaben")) ok = setCredit(app, kind, m->IZNr, *moneyOption(ctx, parser, "guthaben"));
    // Any one of the four free-item options triggers a single setFreeItems call with all four
    // values. Each missing value is the meter's current one, so "--betrag1 5,00" alone keeps
    // TextInd1, TextInd2 and BetragInd2.
    if (ok && (parser.has("text1") || parser.has("betrag1") || parser.has("text2") || parser.has("betrag2")))
        ok = setFreeItems(app, kind, m->IZNr, parser.value("text1", m->TextInd1),
                          moneyOption(ctx, parser, "betrag1").value_or(m->BetragInd1), parser.value("text2", m->TextInd2),
                          moneyOption(ctx, parser, "betrag2").value_or(m->BetragInd2));
    return (ok) ? kOk : kFailed;
}

// --- main meters -------------------------------------------------------------------------

int mainMeterAddCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli mainmeter add w|s --name BEZEICHNUNG [--grundpreis A]");
    // --nummer is the older word for the designation, still read.
    ArgParser parser(args, {"name", "nummer", "grundpreis"});
    const MeterKind kind = kindOf(parser, usage);
    // The equality rejects --name and --nummer given together as well as neither of them.
    if (parser.positional().size() != 1 || parser.has("name") == parser.has("nummer")) throw UsageError{usage};
    const QString designation = parser.has("name") ? parser.value("name") : parser.value("nummer");
    AppContext app = ctx.app();
    // A missing --grundpreis becomes a zero Money.
    const auto ihznr = createMainMeter(app, kind, designation, moneyOption(ctx, parser, "grundpreis").value_or(Money()));
    if (ihznr)
        ctx.out(QStringLiteral("Hauptzähler %1 angelegt: Nummer %2.").arg(loadMainMeter(ctx.db(), kind, *ihznr)->HZBez.trimmed()).arg(*ihznr));
    return (ihznr.has_value()) ? kOk : kFailed;
}

int mainMeterListCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli mainmeter list w|s [--json]");
    ArgParser parser(args, {});
    const MeterKind kind = kindOf(parser, usage);
    if (parser.positional().size() != 1) throw UsageError{usage};
    // recountMeters runs on the database before listMainMeters reads the rows, so the listed
    // Anzahl_Zaehler reflects it.
    recountMeters(ctx.db(), kind);
    const auto mains = listMainMeters(ctx.db(), kind);
    if (ctx.options().json) {
        QJsonArray list;
        for (const auto& m : mains)
            list.append(QJsonObject{{"IHZNr", m.IHZNr},
                                    {"HZNr", m.IHZNr},
                                    {"HZBez", m.HZBez.trimmed()},
                                    {"Grundpreis", jsonMoney(m.Grundpreis)},
                                    {"Hauptverbrauch", m.Hauptverbrauch},
                                    {"Summenverbrauch", m.Summenverbrauch},
                                    {"Schwund", m.Schwund},
                                    {"Anzahl_Zaehler", m.Anzahl_Zaehler},
                                    {"VorausProzent", m.VorausProzent},
                                    {"VorausPauschale", jsonMoney(m.VorausPauschale)},
                                    {"SchwundPauschale", jsonMoney(m.SchwundPauschale)}});
        ctx.printRows(list);
        return kOk;
    }
    ctx.out(QStringLiteral("IHZNr;Hauptzähler;Grundpreis;Zähler;Vorauszahlung;Schwundpauschale;Schwund"));
    for (const auto& m : mains) {
        // In the text form a nonzero flat advance is shown instead of the percentage: with
        // VorausPauschale 0 and VorausProzent 80 the column reads "80 %". The JSON form gives both
        // fields.
        const QString advance = !m.VorausPauschale.isZero() ? m.VorausPauschale.toGerman() + QStringLiteral(" pauschal")
                                                            : germanNumber(m.VorausProzent) + QStringLiteral(" %");
        ctx.out(QStringList{QString::number(m.IHZNr), m.HZBez.trimmed(), m.Grundpreis.toGerman(),
                            QString::number(m.Anzahl_Zaehler), advance, m.SchwundPauschale.toGerman(), germanNumber(m.Schwund)}
                    .join(u';'));
    }
    return kOk;
}

int mainMeterSetCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli mainmeter set w|s N [--grundpreis A] [--prozent P | --pauschale A] [--schwundpauschale A]");
    ArgParser parser(args, {"grundpreis", "prozent", "pauschale", "schwundpauschale"});
    const MeterKind kind = kindOf(parser, usage);
    // --prozent and --pauschale select competing advance rules, so giving both is a usage error.
    if (parser.has("prozent") && parser.has("pauschale")) throw UsageError{usage};
    const auto main = mainMeterNamed(ctx, kind, secondArg(parser, usage));
    if (!main) return kFailed;
    // termsOf starts from the stored terms, so options not given keep their values and one
    // setMainMeterTerms call writes the whole set.
    MainMeterTerms t = termsOf(*main);
    if (const auto v = moneyOption(ctx, parser, "grundpreis")) t.Grundpreis = *v;
    // Whichever of --prozent or --pauschale is given also switches t.advance; the other rule's
    // stored value stays in t unchanged.
    if (const auto v = numberOption(parser, "prozent")) {
        t.advance = AdvanceRule::Percent;
        t.VorausProzent = *v;
    }
    if (const auto v = moneyOption(ctx, parser, "pauschale")) {
        t.advance = AdvanceRule::Flat;
        t.VorausPauschale = *v;
    }
    if (const auto v = moneyOption(ctx, parser, "schwundpauschale")) t.SchwundPauschale = *v;
    AppContext app = ctx.app();
    return (setMainMeterTerms(app, kind, main->IHZNr, t)) ? kOk : kFailed;
}

int mainMeterDeleteCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--yes] mainmeter delete w|s N");
    ArgParser parser(args, {});
    const MeterKind kind = kindOf(parser, usage);
    // The main meter must be named by its number; a designation makes mainMeterNamed throw before
    // anything is deleted.
    const auto main = mainMeterNamed(ctx, kind, secondArg(parser, usage));
    if (!main) return kFailed;
    AppContext app = ctx.app();
    return (deleteMainMeter(app, kind, main->IHZNr)) ? kOk : kFailed;
}

int mainMeterLossCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli mainmeter loss w|s N --verbrauch X");
    ArgParser parser(args, {"verbrauch"});
    const MeterKind kind = kindOf(parser, usage);
    const auto main = mainMeterNamed(ctx, kind, secondArg(parser, usage));
    if (!main) return kFailed;
    AppContext app = ctx.app();
    // --verbrauch is passed as an optional, so computeLoss receives nullopt when it is missing.
    const auto loss = computeLoss(app, kind, main->IHZNr, numberOption(parser, "verbrauch"));
    // The text reads loss->found as the meters counted out of loss->meterCount. Schwund is printed
    // as computeLoss returned it.
    if (loss)
        ctx.out(QStringLiteral("Verbrauch Hauptzähler %1; Summe Verbrauch Einzelzähler %2; eingegangen %3 von %4 Zählern; "
                               "Differenz (Schwund) %5")
                    .arg(germanNumber(loss->Hauptverbrauch), germanNumber(loss->Summenverbrauch))
                    .arg(loss->found)
                    .arg(loss->meterCount)
                    .arg(germanNumber(loss->Schwund)));
    return (loss.has_value()) ? kOk : kFailed;
}

// --- settings ----------------------------------------------------------------------------

int settingsCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli consumption settings w|s [--method -|o|p|s] [--period prev|current] [--mwst P] "
        "[--preis1 A] [--preis2 A] [--preis3 A] [--preis4 A] [--preis5 A] [--jahresrechnung 0|1] [--text T]");
    ArgParser parser(args, {"method", "period", "mwst", "preis1", "preis2", "preis3", "preis4", "preis5",
                            "jahresrechnung", "text"});
    const MeterKind kind = kindOf(parser, usage);
    if (parser.positional().size() != 1) throw UsageError{usage};
    // The period word is checked before anything is saved, so a wrong value changes nothing.
    if (parser.has("period") && parser.value("period") != u"prev" && parser.value("period") != u"current")
        throw UsageError{usage};
    AppContext app = ctx.app();
    KindSettings s = loadSettings(ctx.db(), kind);
    bool changed = false;
    // Unit prices are parsed with four decimals, and --preis1 to --preis5 fill VPreis[0] to
    // VPreis[4]; e.g. "--preis2 2,1525" sets VPreis[1].
    for (int i = 1; i <= 5; ++i)
        if (const auto p = moneyOption(ctx, parser, QStringLiteral("preis%1").arg(i), 4)) {
            s.VPreis[size_t(i - 1)] = *p;
            changed = true;
        }
    if (const auto v = numberOption(parser, "mwst")) {
        s.Mehrwertsteuersatz = *v;
        changed = true;
    }
    if (parser.has("jahresrechnung")) {
        // Only the exact value "1" turns the setting on; "0", "ja" or any other text turns it off.
        s.Jahresrechnung = parser.value("jahresrechnung") == u"1";
        changed = true;
    }
    if (parser.has("text")) {
        s.Rechnungstext = parser.value("text");
        changed = true;
    }
    // saveSettings is called only when one of these fields changed; without such options ok stays
    // true.
    bool ok = !changed || saveSettings(app, kind, s);
    // Method and period are written together through setMethodAndPeriod, after the other settings
    // were saved.
    if (ok && (parser.has("method") || parser.has("period"))) {
        const int year = billingYear(ctx.db());
        const auto period = loadPeriod(ctx.db(), kind, year);
        // Without --period the current choice is kept. The billing year's stored period counts as
        // CurrentYear when Zaehler2 equals that year. Otherwise, or when no period is stored, it
        // counts as PreviousYear.
        PeriodChoice choice = period && period->Zaehler2 == year ? PeriodChoice::CurrentYear : PeriodChoice::PreviousYear;
        if (parser.has("period"))
            choice = parser.value("period") == u"current" ? PeriodChoice::CurrentYear : PeriodChoice::PreviousYear;
        // Without --method the stored Abrechnungsverfahren is passed again, so "--period current"
        // alone changes only the period.
        ok = setMethodAndPeriod(app, kind, parser.value("method", s.Abrechnungsverfahren), choice);
    }
    // Everything is reloaded and printed after the changes, so a call with only the kind just
    // shows the settings.
    if (ok) {
        const KindSettings now = loadSettings(ctx.db(), kind);
        const auto period = loadPeriod(ctx.db(), kind, billingYear(ctx.db()));
        ctx.out(QStringLiteral("Abrechnungsverfahren: ") + now.Abrechnungsverfahren);
        if (period)
            ctx.out(QStringLiteral("Zeitraum %1: 1. Ablesung im Jahr %2, 2. Ablesung im Jahr %3")
                        .arg(period->AbrJahr)
                        .arg(period->Zaehler1)
                        .arg(period->Zaehler2));
        for (int i = 0; i < 5; ++i)
            ctx.out(QStringLiteral("%1. Preis pro %2: %3").arg(i + 1).arg(now.Einheit, priceClassText(now.VPreis[size_t(i)])));
        ctx.out(QStringLiteral("Umsatzsteuer in Prozent: ") + germanNumber(now.Mehrwertsteuersatz));
        ctx.out(QStringLiteral("Übernahme in die  Jahresrechnung: ") + (now.Jahresrechnung ? QStringLiteral("ja") : QStringLiteral("nein")));
    }
    return (ok) ? kOk : kFailed;
}

// --- readings ----------------------------------------------------------------------------

int readingAddCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli reading add w|s ZNR --date D --stand X [--art j|z]");
    ArgParser parser(args, {"date", "stand", "art"});
    const MeterKind kind = kindOf(parser, usage);
    const auto m = meterNamed(ctx, kind, secondArg(parser, usage));
    if (!m) return kFailed;
    AppContext app = ctx.app();
    // Without --art the reading is stored as kAnnualReading; --stand is passed as an optional, so
    // addReading also sees a missing value.
    const auto enr = addReading(app, kind, m->IZNr,
                                NewReading{parser.value("date"), numberOption(parser, "stand"),
                                           parser.value("art", kAnnualReading)});
    if (enr) ctx.out(QStringLiteral("Zählerstand erfasst (ENr %1).").arg(*enr));
    return (enr.has_value()) ? kOk : kFailed;
}

int readingUndoCommand(Context& ctx, const QStringList& args) {
    return onMeter(ctx, args, QStringLiteral("Aufruf: plvx-cli [--yes] reading undo w|s ZNR"),
                   [](AppContext& app, MeterKind kind, const MeterData& m) {
                       return withdrawLastReading(app, kind, m.IZNr);
                   },
                   QStringLiteral("Letzter Zählerstand des Zählers %1 gelöscht."));
}

int readingListCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli reading list w|s ZNR [--json]");
    ArgParser parser(args, {});
    const MeterKind kind = kindOf(parser, usage);
    const auto m = meterNamed(ctx, kind, secondArg(parser, usage));
    if (!m) return kFailed;
    const auto readings = readingsOfMeter(ctx.db(), kind, m->IZNr);
    if (ctx.options().json) {
        QJsonArray list;
        for (const auto& r : readings)
            list.append(QJsonObject{{"ENr", r.ENr}, {"Ablesedatum", r.Ablesedatum}, {"Stand", r.Stand}, {"Jahr", r.Jahr},
                                    {"Art", r.Art}});
        ctx.printRows(list);
        return kOk;
    }
    ctx.out(QStringLiteral("ENr;Ablesedatum;Stand;Art"));
    for (const auto& r : readings)
        ctx.out(QStringList{QString::number(r.ENr), r.Ablesedatum, germanNumber(r.Stand), r.Art}.join(u';'));
    return kOk;
}

int readingConsumptionCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli reading consumption w|s [--year JAHR]");
    ArgParser parser(args, {"year"});
    const MeterKind kind = kindOf(parser, usage);
    if (parser.positional().size() != 1) throw UsageError{usage};
    // Without --year consumptionRows receives nullopt.
    const auto rows = consumptionRows(ctx.db(), kind, intOption(parser, "year"));
    if (ctx.options().json) {
        QJsonArray list;
        for (const auto& r : rows)
            list.append(QJsonObject{{"ZNr", r.IZNr},
                                    {"ZBez", r.ZBez},
                                    {"Jahr", r.Jahr},
                                    {"Verbrauch", r.Verbrauch},
                                    {"DatumAlt", r.DatumAlt},
                                    {"StandAlt", r.StandAlt},
                                    {"DatumNeu", r.DatumNeu},
                                    {"StandNeu", r.StandNeu}});
        ctx.printRows(list);
        return kOk;
    }
    ctx.out(QStringLiteral("Zähler;Jahr;Verbrauch;von;Stand;bis;Stand"));
    for (const auto& r : rows)
        ctx.out(QStringList{r.ZBez, QString::number(r.Jahr), germanNumber(r.Verbrauch), r.DatumAlt, germanNumber(r.StandAlt),
                            r.DatumNeu, germanNumber(r.StandNeu)}
                    .join(u';'));
    ctx.out(QStringLiteral("Anzahl Verbräuche: ") + QString::number(rows.size()));
    return kOk;
}

int readingCheckCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli reading check w|s (--year Y | --verbrauch)");
    // verbrauch is passed in the second name list and only tested with has(); --year carries a
    // value.
    ArgParser parser(args, {"year"}, {"verbrauch"});
    const MeterKind kind = kindOf(parser, usage);
    // Exactly one of --year and --verbrauch is allowed: the equality rejects both together and
    // neither.
    if (parser.positional().size() != 1 || parser.has("year") == parser.has("verbrauch")) throw UsageError{usage};
    AppContext app = ctx.app();
    // The protocol object is created before the check runs and printed after it.
    CommandProtocol protocol(ctx);
    // The check's return value is discarded; once a check has run, the command prints the protocol
    // and returns kOk.
    if (parser.has("verbrauch"))
        (void)checkConsumption(app, kind);
    else
        (void)checkReadingsOfYear(app, kind, *intOption(parser, "year"));
    protocol.print(true);
    return (true) ? kOk : kFailed;
}

// --- settlements -------------------------------------------------------------------------

int settleCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli settle w|s --batch [--date D] | settle w|s --meter ZNR --type Std|End|EoZ|EmZ|ZwV|ZwN "
        "[--date D] [--person PNR]");
    ArgParser parser(args, {"meter", "type", "date", "person"}, {"batch"});
    const MeterKind kind = kindOf(parser, usage);
    // Exactly one of --batch and --meter is allowed, and batch mode also rejects --type and
    // --person.
    if (parser.positional().size() != 1 || parser.has("batch") == parser.has("meter")) throw UsageError{usage};
    AppContext app = ctx.app();
    CommandProtocol protocol(ctx);
    if (parser.has("batch")) {
        if (parser.has("type") || parser.has("person")) throw UsageError{usage};
        const auto result = settleAll(app, kind, parser.value("date"));
        // A run that gives no result or was cancelled fails without printing the protocol or the
        // counts.
        if (!result || result->cancelled) return kFailed;
        // The protocol names each meter the run left out and why; a run that left any out failed.
        protocol.print(result->failed == 0);
        const QString counts =
            QStringLiteral("Abrechnungen erstellt: %1, nicht erstellt: %2.").arg(result->created).arg(result->failed);
        // When any meter was left out, the counts go through ctx.refuse and the command fails,
        // even if other settlements were created.
        if (result->failed > 0) {
            ctx.refuse(counts);
            return kFailed;
        }
        // A run that created nothing and failed nothing reports through ui().information instead
        // of ctx.out, naming the billing year.
        if (result->created == 0)
            ctx.ui().information(QStringLiteral("Keine Abrechnung zu erstellen: jeder Zähler hat für %1 schon eine.")
                                     .arg(billingYear(ctx.db())));
        else
            ctx.out(counts);
        return kOk;
    }
    // An unknown --type code is a usage error, checked before the meter is looked up.
    const auto type = typeFromCode(parser.value("type"));
    if (!type) throw UsageError{usage};
    const auto m = meterNamed(ctx, kind, parser.value("meter"));
    if (!m) return kFailed;
    // --date is passed as typed, possibly empty, and a missing --person becomes 0.
    const auto rnr = settleMeter(app, kind, {m->IZNr, *type, parser.value("date"), intOption(parser, "person").value_or(0)});
    protocol.print(rnr.has_value());
    if (rnr) ctx.out(QStringLiteral("Abrechnung Nr. %1 erstellt.").arg(*rnr));
    return (rnr.has_value()) ? kOk : kFailed;
}

int settlementListCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli settlement list w|s [--year Y] [--json]");
    ArgParser parser(args, {"year"});
    const MeterKind kind = kindOf(parser, usage);
    if (parser.positional().size() != 1) throw UsageError{usage};
    // k supplies the JSON key names for the basic fee and unit price, which differ between water
    // and electricity.
    const KindInfo& k = kindInfo(kind);
    const auto rows = listSettlements(ctx.db(), kind, intOption(parser, "year"));
    if (ctx.options().json) {
        QJsonArray list;
        for (const auto& r : rows)
            list.append(QJsonObject{{"RNr", r.RNr},
                                    {"ZNr", r.ZNr},
                                    {"IZNr", r.ZNr},
                                    {"ZBez", meterShown(ctx.db(), kind, r.ZNr)},
                                    {"ZNrSort", meterShown(ctx.db(), kind, r.ZNr)},
                                    {"PNr", r.PNr},
                                    {"RTyp", r.RTyp},
                                    {"Jahr", r.Jahr},
                                    {"RDatum", r.RDatum},
                                    {"Bezeichnung", r.Bezeichnung.trimmed()},
                                    {"Anrede", r.Anrede},
                                    {"Stand_Alt", r.Stand_Alt},
                                    {"Stand_Neu", r.Stand_Neu},
                                    {"VerbrTage", r.VerbrTage},
                                    {"Verbrauch", r.Verbrauch},
                                    {"Schwund", r.Schwund},
                                    {"Anteil_Sch", r.Anteil_Sch},
                                    {"VerbrSumme", r.VerbrSumme},
                                    {k.basicFeeField, jsonMoney(r.Grund)},
                                    {k.unitPriceField, jsonMoney(r.Preis)},
                                    {"NVerbrBetrag", jsonMoney(r.NVerbrBetrag)},
                                    {"NettoBetrag", jsonMoney(r.NettoBetrag)},
                                    {"ProzentS", r.ProzentS},
                                    {"AnteilSteuer", jsonMoney(r.AnteilSteuer)},
                                    {"BruttoBetrag", jsonMoney(r.BruttoBetrag)},
                                    {"Voraus", jsonMoney(r.Voraus)},
                                    {"Guthaben", jsonMoney(r.Guthaben)},
                                    {"Schwundpauschale", jsonMoney(r.Schwundpauschale)},
                                    {"TextInd1", r.TextInd1},
                                    {"BetragInd1", jsonMoney(r.BetragInd1)},
                                    {"TextInd2", r.TextInd2},
                                    {"BetragInd2", jsonMoney(r.BetragInd2)},
                                    {"RBetrag", jsonMoney(r.RBetrag)}});
        ctx.printRows(list);
        return kOk;
    }
    ctx.out(QStringLiteral("RNr;Jahr;Typ;Zähler;PNr;Verbrauch;Netto;Steuer;Brutto;Voraus;Guthaben;Betrag"));
    for (const auto& r : rows)
        ctx.out(QStringList{QString::number(r.RNr), QString::number(r.Jahr), r.RTyp, meterShown(ctx.db(), kind, r.ZNr),
                            QString::number(r.PNr), germanNumber(r.Verbrauch), r.NettoBetrag.toGerman(), r.AnteilSteuer.toGerman(),
                            r.BruttoBetrag.toGerman(), r.Voraus.toGerman(), r.Guthaben.toGerman(), r.RBetrag.toGerman()}
                    .join(u';'));
    return kOk;
}

int settlementResetCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--yes] settlement reset w|s");
    ArgParser parser(args, {});
    const MeterKind kind = kindOf(parser, usage);
    if (parser.positional().size() != 1) throw UsageError{usage};
    AppContext app = ctx.app();
    CommandProtocol protocol(ctx);
    // resetStandardSettlements returns the number deleted. The protocol and the count are printed
    // only when a value comes back, including a count of 0.
    const auto deleted = resetStandardSettlements(app, kind);
    if (deleted) {
        protocol.print(true);
        ctx.out(QStringLiteral("Standardabrechnungen gelöscht: %1.").arg(*deleted));
    }
    return (deleted.has_value()) ? kOk : kFailed;
}

int settlementDeleteCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--yes] settlement delete w|s RNR");
    ArgParser parser(args, {});
    const MeterKind kind = kindOf(parser, usage);
    bool isNumber = false;
    // The settlement number must parse as an integer, so "12a" is a usage error; no range check is
    // made here.
    const int rnr = secondArg(parser, usage).toInt(&isNumber);
    if (!isNumber) throw UsageError{usage};
    AppContext app = ctx.app();
    const bool ok = deleteSettlement(app, kind, rnr);
    if (ok) ctx.out(QStringLiteral("Abrechnung Nr. %1 gelöscht.").arg(rnr));
    return (ok) ? kOk : kFailed;
}

int settlementSetCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli settlement set w|s RNR [--voraus A] [--schwundpauschale A]");
    ArgParser parser(args, {"voraus", "schwundpauschale"});
    const MeterKind kind = kindOf(parser, usage);
    bool isNumber = false;
    const int rnr = secondArg(parser, usage).toInt(&isNumber);
    // A numeric RNR and at least one of --voraus and --schwundpauschale are required.
    if (!isNumber || (!parser.has("voraus") && !parser.has("schwundpauschale"))) throw UsageError{usage};
    AppContext app = ctx.app();
    CommandProtocol protocol(ctx);
    bool ok = true;
    // --voraus is applied first; --schwundpauschale is applied only when that succeeded or was not
    // given.
    if (const auto v = moneyOption(ctx, parser, "voraus")) ok = changeAdvance(app, kind, rnr, *v);
    if (ok)
        if (const auto v = moneyOption(ctx, parser, "schwundpauschale")) ok = changeLossCharge(app, kind, rnr, *v);
    // The protocol is printed with the combined outcome of both changes.
    protocol.print(ok);
    return (ok) ? kOk : kFailed;
}

// As in the other registrations, the usage strings leave out the "plvx-cli" prefix and the command
// words. The examples put global options such as --json and --yes before the words.
const CommandRegistration meterAdd{{
    .words = {"meter", "add"},
    .usage = QStringLiteral("w|s --garten GBEZ --nummer ZBEZ [--hauptzaehler N] [--preisklasse K] [--guthaben A] [--stand X] [--date D]"),
    .run = meterAddCommand,
    .summary = QStringLiteral("Legt einen Wasser- oder Stromzähler eines Gartens an."),
    .example = QStringLiteral("meter add w --garten 12 --nummer W12 --hauptzaehler 1 --stand 120 --date 01.03.2026"),
    .details = QStringLiteral("w|s: Wasser oder Strom\n--hauptzaehler N  der Hauptzähler, an dem er hängt: seine Nummer aus mainmeter list (IHZNr)\n--preisklasse K   welcher der fünf Preise gilt\n--stand X, --date D  der Anfangsstand und sein Datum")}};
const CommandRegistration meterList{{
    .words = {"meter", "list"},
    .usage = QStringLiteral("w|s"),
    .run = meterListCommand,
    .summary = QStringLiteral("Listet die Wasser- oder Stromzähler."),
    .example = QStringLiteral("--json meter list w")}};
const CommandRegistration meterReplace{{
    .words = {"meter", "replace"},
    .usage = QStringLiteral("w|s ZNR --nummer NEU --stand X --date D"),
    .run = meterReplaceCommand,
    .summary = QStringLiteral("Tauscht einen Zähler gegen einen neuen mit Anfangsstand."),
    .example = QStringLiteral("meter replace w W12 --nummer W12N --stand 0 --date 15.05.2026")}};
const CommandRegistration meterDelete{{
    .words = {"meter", "delete"},
    .usage = QStringLiteral("w|s ZNR"),
    .run = meterDeleteCommand,
    .summary = QStringLiteral("Löscht einen Zähler (fragt nach: --yes)."),
    .example = QStringLiteral("--yes meter delete w W12")}};
const CommandRegistration meterSet{{
    .words = {"meter", "set"},
    .usage = QStringLiteral("w|s ZNR [--hauptzaehler N] [--preisklasse K] [--guthaben A] [--text1 T --betrag1 A] [--text2 T --betrag2 A]"),
    .run = meterSetCommand,
    .summary = QStringLiteral("Ändert Hauptzähler, Preisklasse, Guthaben und die zwei individuellen Beträge eines Zählers."),
    .example = QStringLiteral("meter set w W12 --preisklasse 2 --text1 Plombe --betrag1 5,00")}};
const CommandRegistration mainMeterAdd{{
    .words = {"mainmeter", "add"},
    .usage = QStringLiteral("w|s --name BEZEICHNUNG [--grundpreis A]"),
    .run = mainMeterAddCommand,
    .summary = QStringLiteral("Legt einen Hauptzähler an und nennt seine Nummer, mit der ihn die anderen Befehle ansprechen."),
    .example = QStringLiteral("mainmeter add s --name HZ-1 --grundpreis 60,00"),
    .details = QStringLiteral("--name  die Bezeichnung des Hauptzählers (früher --nummer)\n"
                              "Angesprochen wird er danach mit seiner Nummer (Spalte IHZNr von mainmeter list).")}};
const CommandRegistration mainMeterList{{
    .words = {"mainmeter", "list"},
    .usage = QStringLiteral("w|s"),
    .run = mainMeterListCommand,
    .summary = QStringLiteral("Listet die Hauptzähler."),
    .example = QStringLiteral("--json mainmeter list s")}};
const CommandRegistration mainMeterSet{{
    .words = {"mainmeter", "set"},
    .usage = QStringLiteral("w|s N [--grundpreis A] [--prozent P | --pauschale A] [--schwundpauschale A]"),
    .run = mainMeterSetCommand,
    .summary = QStringLiteral("Ändert Grundpreis, Vorauszahlung (Prozent oder Pauschale) und Schwundpauschale eines Hauptzählers."),
    .example = QStringLiteral("mainmeter set s 1 --prozent 80")}};
const CommandRegistration mainMeterDelete{{
    .words = {"mainmeter", "delete"},
    .usage = QStringLiteral("w|s N"),
    .run = mainMeterDeleteCommand,
    .summary = QStringLiteral("Löscht einen Hauptzähler (fragt nach: --yes)."),
    .example = QStringLiteral("--yes mainmeter delete s 1")}};
const CommandRegistration mainMeterLoss{{
    .words = {"mainmeter", "loss"},
    .usage = QStringLiteral("w|s N --verbrauch X"),
    .run = mainMeterLossCommand,
    .summary = QStringLiteral("Vergleicht den Verbrauch eines Hauptzählers mit der Summe seiner Einzelzähler (Schwund)."),
    .example = QStringLiteral("mainmeter loss w 1 --verbrauch 2500")}};
const CommandRegistration consumptionSettings{{
    .words = {"consumption", "settings"},
    .usage = QStringLiteral("w|s [--method -|o|p|s] [--period prev|current] [--mwst P] [--preis1 A] [--preis2 A] [--preis3 A] [--preis4 A] [--preis5 A] [--jahresrechnung 0|1] [--text T]"),
    .run = settingsCommand,
    .summary = QStringLiteral("Zeigt und ändert die Einstellungen der Wasser- oder Stromabrechnung."),
    .example = QStringLiteral("consumption settings w --method o --preis1 2,15 --jahresrechnung 1"),
    .details = QStringLiteral("--method   Abrechnungsverfahren: - keines, o Zählerabrechnung, p mit Schwundpauschale, s mit verbrauchsabhängiger Aufteilung des Schwunds\n--period   Ablesung im Vorjahr (prev) oder im Abrechnungsjahr (current)\n--mwst P   Umsatzsteuer in Prozent\n--preis1 bis --preis5  die Preise der fünf Preisklassen\n--jahresrechnung 0|1  in die Jahresrechnung übernehmen")}};
const CommandRegistration readingAdd{{
    .words = {"reading", "add"},
    .usage = QStringLiteral("w|s ZNR --date D --stand X [--art j|z]"),
    .run = readingAddCommand,
    .summary = QStringLiteral("Erfasst eine Ablesung (j jährlich, z Zwischenablesung)."),
    .example = QStringLiteral("reading add w W12 --date 30.09.2026 --stand 187,5")}};
const CommandRegistration readingUndo{{
    .words = {"reading", "undo"},
    .usage = QStringLiteral("w|s ZNR"),
    .run = readingUndoCommand,
    .summary = QStringLiteral("Nimmt die letzte Ablesung eines Zählers zurück (fragt nach: --yes)."),
    .example = QStringLiteral("--yes reading undo w W12")}};
const CommandRegistration readingList{{
    .words = {"reading", "list"},
    .usage = QStringLiteral("w|s ZNR"),
    .run = readingListCommand,
    .summary = QStringLiteral("Listet die Ablesungen eines Zählers."),
    .example = QStringLiteral("--json reading list w W12")}};
const CommandRegistration readingConsumption{{
    .words = {"reading", "consumption"},
    .usage = QStringLiteral("w|s [--year JAHR]"),
    .run = readingConsumptionCommand,
    .summary = QStringLiteral("Listet die Jahresverbräuche der Zähler mit den beiden Ablesungen, zwischen denen sie liegen."),
    .example = QStringLiteral("--json reading consumption w --year 2026")}};
const CommandRegistration readingCheck{{
    .words = {"reading", "check"},
    .usage = QStringLiteral("w|s (--year Y | --verbrauch)"),
    .run = readingCheckCommand,
    .summary = QStringLiteral("Prüft die Ablesungen: fehlende eines Jahres oder auffällige Verbräuche."),
    .example = QStringLiteral("reading check w --year 2026")}};
const CommandRegistration settle{{
    .words = {"settle"},
    .usage = QStringLiteral("w|s (--batch [--date D] | --meter ZNR --type Std|End|EoZ|EmZ|ZwV|ZwN [--date D] [--person PNR])"),
    .run = settleCommand,
    .summary = QStringLiteral("Rechnet den Verbrauch ab: alle Zähler (--batch) oder einen Zähler mit einer Abrechnungsart."),
    .example = QStringLiteral("settle w --batch --date 31.12.2026"),
    .details = QStringLiteral("--type  Std Standardabrechnung, End Endabrechnung des bisherigen Pächters, EoZ erste Abrechnung des "
                              "neuen ohne Zwischenablesung; mit Zwischenablesung: ZwV Zwischenabrechnung des bisherigen, ZwN "
                              "Vorauszahlung des neuen für den Rest des Jahres, EmZ seine erste Abrechnung am Jahresende")}};
const CommandRegistration settlementList{{
    .words = {"settlement", "list"},
    .usage = QStringLiteral("w|s [--year Y]"),
    .run = settlementListCommand,
    .summary = QStringLiteral("Listet die Verbrauchsabrechnungen (eines Jahres)."),
    .example = QStringLiteral("--json settlement list w --year 2026")}};
const CommandRegistration settlementReset{{
    .words = {"settlement", "reset"},
    .usage = QStringLiteral("w|s"),
    .run = settlementResetCommand,
    .summary = QStringLiteral("Setzt die Abrechnungen des Jahres zurück (fragt nach: --yes)."),
    .example = QStringLiteral("--yes settlement reset w")}};
const CommandRegistration settlementDelete{{
    .words = {"settlement", "delete"},
    .usage = QStringLiteral("w|s RNR"),
    .run = settlementDeleteCommand,
    .summary = QStringLiteral("Löscht eine Verbrauchsabrechnung (fragt nach: --yes)."),
    .example = QStringLiteral("--yes settlement delete w 12")}};
const CommandRegistration settlementSet{{
    .words = {"settlement", "set"},
    .usage = QStringLiteral("w|s RNR [--voraus A] [--schwundpauschale A]"),
    .run = settlementSetCommand,
    .summary = QStringLiteral("Ändert Vorauszahlung und Schwundpauschale einer Abrechnung."),
    .example = QStringLiteral("settlement set w 12 --voraus 40,00")}};

}  // namespace
}  // namespace plvx::cli
