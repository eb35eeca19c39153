// Commands of the billing master data: prices, fees, levies, insurances with their rates,
// assignments, community work and individual amounts. Each refuses with the German message the
// dialog would show.
#include "billing/assignments.h"
#include "billing/billing_year.h"
#include "billing/community_work.h"
#include "billing/contributions.h"
#include "billing/individual_amounts.h"
#include "billing/insurance_rates.h"
#include "billing/mass_assignment.h"
#include "billing/prices.h"
#include "billing/yearly_items.h"
#include "cli/cli.h"
#include "masterdata/persons.h"

#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::billing;

// An amount as typed; a text that is none is refused as the amount fields refuse it.
std::optional<Money> amountOption(Context& ctx, const ArgParser& p, const QString& name) {
    // An absent option gives an empty result; the shown callers call this only for options that
    // are present, so empty means a refused text.
    if (!p.has(name)) return std::nullopt;
    const QString text = p.value(name);
    // A blank text counts as a default-constructed Money rather than as an error.
    if (text.trimmed().isEmpty()) return Money();
    const TypedAmount typed = parseTypedAmount(text);
    // The parser's own problem text is preferred; without one, the text is quoted in the general
    // message.
    if (!typed.value)
        ctx.ui().error(typed.problem.isEmpty() ? u'\'' + text + QStringLiteral("' ist kein gültiger Betrag!") : typed.problem);
    // An invalid amount comes back empty after its error has been shown.
    return typed.value;
}


// "--step NAME=AMOUNT" may be given several times; ArgParser keeps one value per option.
QStringList takeRepeated(QStringList& args, const QString& option) {
    // Each "--step VALUE" pair is cut out of args in place, and the values are kept in the order
    // given. Example: ["--name","X","--step","a=1","--step","b=2"] gives ["a=1","b=2"] and leaves
    // ["--name","X"]. This has to run before ArgParser sees the arguments.
    QStringList values;
    for (int i = 0; i < args.size();) {
        if (args.at(i) == option) {
            // A trailing "--step" with no value after it is a usage error.
            if (i + 1 >= args.size()) throw UsageError{QStringLiteral("Zur Option %1 fehlt der Wert.").arg(option)};
            values << args.at(i + 1);
            // After a removal i stays where it is, because the next element has moved into
            // position i.
            args.remove(i, 2);
        } else {
            // Only elements that are not a --step pair move the index on.
            ++i;
        }
    }
    return values;
}

ItemKind kindWord(const QString& word, const QString& usage) {
    if (word == u"levy") return ItemKind::Levy;
    if (word == u"insurance") return ItemKind::Insurance;
    // Any word other than "levy" or "insurance" is a usage error.
    throw UsageError{usage};
}

// Every kind other than Levy is named as an insurance.
QString kindName(ItemKind kind) { return kind == ItemKind::Levy ? QStringLiteral("Umlage") : QStringLiteral("Versicherung"); }

// The item of the billing year with the running number, or nothing after the message.
std::optional<YearlyItem> itemArg(Context& ctx, ItemKind kind, const QString& text, const QString& usage) {
    // The user gives the item's running number in the year, as levy list and insurance list show
    // it, not its stored key.
    const int running = positiveNumber(text, usage);
    // Only items of the current billing year are searched.
    const auto item = itemByRunning(ctx.db(), kind, billingYear(ctx.db()), running);
    // A missing item is refused here, so callers only have to return kFailed on an empty result.
    if (!item) ctx.refuse(QStringLiteral("Es gibt keine %1 mit der laufenden Nummer %2.").arg(kindName(kind)).arg(running));
    return item;
}

// --- prices set ------------------------------------------------------------------------

int pricesSet(Context& ctx, const QStringList& args) {
    // The six option names line up by index with the six fields below, and the output loop uses
    // the same indexes.
    const QStringList names{"pacht1", "pacht2", "pacht3", "pacht4", "wohn", "grundsteuer"};
    ArgParser p(args, names);
    if (!p.positional().isEmpty())
        throw UsageError{QStringLiteral("Aufruf: plvx-cli prices set [--pacht1 P] [--pacht2 P] [--pacht3 P] [--pacht4 P] [--wohn P] [--grundsteuer P]")};
    AppContext app = ctx.app();
    // The stored prices are loaded first, so options that are not given keep their values.
    LeasePrices prices = loadPrices(app.db);
    std::array<double*, 6> fields{&prices.Pachtpreis[0], &prices.Pachtpreis[1], &prices.Pachtpreis[2],
                                  &prices.Pachtpreis[3], &prices.Wohnpreis,      &prices.Grundsteuerpreis};
    for (int i = 0; i < names.size(); ++i) {
        if (!p.has(names[i])) continue;
        // The first invalid price is refused before anything is saved.
        const auto v = parsePrice(p.value(names[i]));
        if (!v) {
            ctx.refuse(QStringLiteral("'%1' ist kein gültiger Preis.").arg(p.value(names[i])));
            return kFailed;
        }
        *fields[size_t(i)] = *v;
    }
    // savePrices shows its own refusal.
    if (!savePrices(app, prices)) return kFailed;
    // The pointers in fields point into prices, which is overwritten in place, so after this
    // reload they show the values as stored.
    prices = loadPrices(app.db);
    const QStringList labels = priceLabels();
    // Each label is printed with the price at the same index, so all six prices are shown, not
    // only the ones changed.
    for (int i = 0; i < labels.size(); ++i) ctx.out(labels[i] + QStringLiteral(": ") + priceText(*fields[size_t(i)]));
    return kOk;
}

// --- fees set --------------------------------------------------------------------------

int feesSet(Context& ctx, const QStringList& args) {
    // "--verein" names the association for every command, so the association's fee is "--vereinsbeitrag".
    ArgParser p(args, {"land", "vereinsbeitrag", "beitrag1", "beitrag2"});
    const QString usage =
        QStringLiteral("Aufruf: plvx-cli fees set KENNZEICHEN --land BETRAG --vereinsbeitrag BETRAG [--beitrag1 BETRAG] [--beitrag2 BETRAG]");
    // --land and --vereinsbeitrag are required; the other two fees are optional.
    if (p.positional().size() != 1 || !p.has("land") || !p.has("vereinsbeitrag")) throw UsageError{usage};
    AppContext app = ctx.app();
    Contribution unknown;
    unknown.Kennzeichen = p.positional().front();
    // When the key has no stored fees yet, they start from a Contribution that has only the key
    // set.
    Contribution c = contributionOf(app.db, unknown.Kennzeichen).value_or(unknown);
    // The targets and the option names are parallel arrays of four.
    Money* targets[] = {&c.BeitragLand, &c.BeitragVerein, &c.Beitrag1, &c.Beitrag2};
    const char* options[] = {"land", "vereinsbeitrag", "beitrag1", "beitrag2"};
    for (int i = 0; i < 4; ++i) {
        if (!p.has(options[i])) continue;
        // The option is known to be present here, so an empty result means the amount text was
        // refused.
        const auto m = amountOption(ctx, p, options[i]);
        if (!m) return kFailed;
        *targets[i] = *m;
    }
    // Nothing is saved until all given amounts have been read.
    if (!saveContribution(app, c)) return kFailed;
    ctx.out(QStringLiteral("Beiträge für Beitragsschlüssel %1 gespeichert: Land %2, Verein %3, Beitrag 1 %4, Beitrag 2 %5.")
                .arg(c.Kennzeichen)
                .arg(c.BeitragLand.toGerman(), c.BeitragVerein.toGerman(), c.Beitrag1.toGerman(), c.Beitrag2.toGerman()));
    return kOk;
}

// --- levy|insurance add/edit/delete/list ----------------------------------------------

QJsonObject itemJson(storage::Database& db, ItemKind kind, const YearlyItem& i) {
    QJsonObject o{{"running", i.running},           {"nummer", i.Nummer},     {"bezeichnung", i.Bezeichnung},
                  {"kurz", i.Kurzbezeichnung},       {"betrag", jsonMoney(i.Betrag)}};
    // The posting item's number and the account numbers of its income and expense accounts are
    // looked up through the stored internal keys.
    const auto posten = db.selectOne(QStringLiteral("SELECT p.PostenNr, e.KNr AS Einnahmen, a.KNr AS Ausgaben "
                                                    "FROM RECHNUNGSPOSTEN p LEFT JOIN KONTO e ON e.IKNr = p.Einnahmenkontonr "
                                                    "LEFT JOIN KONTO a ON a.IKNr = p.Ausgabenkontonr WHERE p.IPNr = ?"),
                                     {i.Rechnungsposten});
    // Without a matching posting item these three keys are left out of the object.
    if (posten) {
        o.insert("postennr", posten->toInt("PostenNr"));
        o.insert("einnahmenkonto", posten->toInt("Einnahmen"));
        o.insert("ausgabenkonto", posten->toInt("Ausgaben"));
    }
    // Only insurances carry a fee kind and steps; the steps key is added only when there are
    // steps.
    if (kind == ItemKind::Insurance) {
        o.insert("kind", i.Beitragsart);
        QJsonArray steps;
        for (const FeeStep& s : stepsOf(db, i.nr))
            steps.append(QJsonObject{{"bezeichnung", s.Bezeichnung}, {"betrag", jsonMoney(s.Betrag)}});
        if (!steps.isEmpty()) o.insert("steps", steps);
    }
    return o;
}

int itemList(Context& ctx, ItemKind kind, const QStringList& args) {
    ArgParser p(args, {});
    storage::Database& db = ctx.db();
    // Lists only the items of the current billing year.
    const auto items = itemsOfYear(db, kind, billingYear(db));
    // JSON lists each item as an object with its posting item and steps; text output is
    // semicolon-separated.
    if (ctx.options().json) {
        QJsonArray list;
        for (const auto& i : items) list.append(itemJson(db, kind, i));
        ctx.printRows(list);
        return kOk;
    }
    // The insurance header has an extra Beitragsart column, filled in before the amount.
    ctx.out(kind == ItemKind::Levy ? QStringLiteral("Lfd.;Nr.;Bezeichnung;Kurz;Betrag")
                                   : QStringLiteral("Lfd.;Nr.;Bezeichnung;Kurz;Beitragsart;Beitrag"));
    for (const auto& i : items) {
        QStringList cells{QString::number(i.running), QString::number(i.Nummer), i.Bezeichnung, i.Kurzbezeichnung};
        if (kind == ItemKind::Insurance) cells << i.Beitragsart;
        cells << i.Betrag.toGerman();
        ctx.out(cells.join(u';'));
        // Each insurance's steps follow it on indented lines.
        if (kind == ItemKind::Insurance)
            for (const FeeStep& s : stepsOf(db, i.nr))
                ctx.out(QStringLiteral("  Staffel %1;%2;%3").arg(s.SNr).arg(s.Bezeichnung, s.Betrag.toGerman()));
    }
    return kOk;
}

// --beitrag belongs to kind 1, --step to kind 2: checked before anything is written.
void checkRateOptions(const ArgParser& p, const QStringList& steps, const QString& kind) {
    // The kind is compared as text; for example --beitrag together with --kind 2 is refused with
    // the message for kind 1.
    if (p.has("beitrag") && kind != kFeeUniform)
        throw UsageError{QStringLiteral("--beitrag gilt nur für die Beitragsart 1 (einheitlich).")};
    if (!steps.isEmpty() && kind != kFeeGraduated)
        throw UsageError{QStringLiteral("--step gilt nur für die Beitragsart 2 (gestaffelt).")};
}

// Applies --beitrag and --step of an insurance whose kind is set, then the check of the rate
// dialog's closing. False when something was refused.
bool applyRates(Context& ctx, AppContext& app, int vnr, const ArgParser& p, const QStringList& steps) {
    // ok only collects failures, so every step is still tried after an earlier one was refused.
    bool ok = true;
    if (p.has("beitrag")) {
        const auto fee = amountOption(ctx, p, "beitrag");
        // A refused amount and a refused uniform rate both make ok false.
        ok = fee && setUniformRate(app, vnr, *fee);
    }
    for (const QString& s : steps) {
        // The last "=" separates name from amount, so "a=b=5,00" gives the name "a=b" and the
        // amount "5,00".
        const qsizetype eq = s.lastIndexOf(u'=');
        if (eq < 0) throw UsageError{QStringLiteral("--step erwartet NAME=BETRAG: ") + s};
        const QString name = s.left(eq).trimmed();
        const TypedAmount typed = parseTypedAmount(s.mid(eq + 1));
        const auto& fee = typed.value;
        if (!fee) {
            // A step with an invalid amount is reported and skipped, and the other steps are still
            // applied.
            app.ui.error(typed.problem.isEmpty() ? u'\'' + s.mid(eq + 1) + QStringLiteral("' ist kein gültiger Betrag!")
                                                 : typed.problem);
            ok = false;
            continue;
        }
        // A step that already has this name is changed; otherwise a new step is added.
        if (const auto existing = stepByName(app.db, vnr, name))
            ok = editStep(app, existing->ENr, name, *fee) && ok;
        else
            ok = addStep(app, vnr, name, *fee).has_value() && ok;
    }
    // The kind as stored before the closing check; finishRates answers with the kind it leaves.
    const QString before = itemByNr(app.db, ItemKind::Insurance, vnr)->Beitragsart;
    // The result is false when the closing check changed the kind or any earlier step was refused.
    return finishRates(app, vnr) == before && ok;
}

int itemAdd(Context& ctx, ItemKind kind, QStringList args) {
    // args is a copy, so taking the --step pairs out does not change the caller's list.
    const QStringList steps = kind == ItemKind::Insurance ? takeRepeated(args, QStringLiteral("--step")) : QStringList();
    const QString usage = kind == ItemKind::Levy
                              ? QStringLiteral("Aufruf: plvx-cli levy add --name TEXT [--kurz TEXT] --betrag BETRAG")
                              : QStringLiteral("Aufruf: plvx-cli insurance add --name TEXT [--kurz TEXT] --kind 1|2|3 "
                                               "[--beitrag BETRAG] [--step NAME=BETRAG]");
    // Levies take an amount, insurances a kind and a uniform fee; --step was already removed
    // above.
    ArgParser p(args, kind == ItemKind::Levy ? QStringList{"name", "kurz", "betrag"}
                                             : QStringList{"name", "kurz", "kind", "beitrag"});
    if (!p.positional().isEmpty() || !p.has("name")) throw UsageError{usage};
    ItemInput in;
    in.Bezeichnung = p.value("name");
    in.Kurzbezeichnung = p.value("kurz");
    if (kind == ItemKind::Levy) {
        if (!p.has("betrag")) throw UsageError{usage};
        const auto m = amountOption(ctx, p, "betrag");
        if (!m) return kFailed;
        in.Betrag = *m;
    } else {
        // Without --kind an insurance is created with individual fees.
        in.Beitragsart = p.value("kind", kFeeIndividual);
        if (in.Beitragsart != kFeeUniform && in.Beitragsart != kFeeGraduated && in.Beitragsart != kFeeIndividual)
            throw UsageError{usage};
        // Checked before createItem, so a rate option that does not fit the kind writes nothing.
        checkRateOptions(p, steps, in.Beitragsart);
    }
    AppContext app = ctx.app();
    // createItem gives back the new item's key, or nothing after its own refusal.
    const auto nr = createItem(app, kind, in);
    if (!nr) return kFailed;
    // Levies and kind 3 have no rates to apply, so they skip applyRates.
    const bool ratesOk = kind == ItemKind::Levy || in.Beitragsart == kFeeIndividual || applyRates(ctx, app, *nr, p, steps);
    // The creation message is printed even when the rates were refused; that case shows only in
    // the exit code.
    ctx.out(QStringLiteral("%1 %2 angelegt.").arg(kindName(kind)).arg(itemByNr(app.db, kind, *nr)->running));
    return ratesOk ? kOk : kFailed;
}

int itemEdit(Context& ctx, ItemKind kind, QStringList args) {
    const QStringList steps = kind == ItemKind::Insurance ? takeRepeated(args, QStringLiteral("--step")) : QStringList();
    const QString usage = kind == ItemKind::Levy
                              ? QStringLiteral("Aufruf: plvx-cli levy edit URNR [--name TEXT] [--kurz TEXT] [--betrag BETRAG]")
                              : QStringLiteral("Aufruf: plvx-cli insurance edit VRNR [--name TEXT] [--kurz TEXT] [--kind 1|2|3] "
                                               "[--beitrag BETRAG] [--step NAME=BETRAG]");
    ArgParser p(args, kind == ItemKind::Levy ? QStringList{"name", "kurz", "betrag"}
                                             : QStringList{"name", "kurz", "kind", "beitrag"});
    if (p.positional().size() != 1) throw UsageError{usage};
    const auto item = itemArg(ctx, kind, p.positional().front(), usage);
    if (!item) return kFailed;
    // The current values are the defaults, so each option that is not given keeps its stored
    // value.
    ItemInput in{p.value("name", item->Bezeichnung), p.value("kurz", item->Kurzbezeichnung), item->Betrag,
                 p.value("kind", item->Beitragsart)};
    // Only levies take --betrag; an insurance's fee comes through --beitrag and --step.
    if (kind == ItemKind::Levy && p.has("betrag")) {
        const auto m = amountOption(ctx, p, "betrag");
        if (!m) return kFailed;
        in.Betrag = *m;
    }
    // A kind given as anything other than 1, 2 or 3 is a usage error.
    if (kind == ItemKind::Insurance && in.Beitragsart != kFeeUniform && in.Beitragsart != kFeeGraduated &&
        in.Beitragsart != kFeeIndividual)
        throw UsageError{usage};
    if (kind == ItemKind::Insurance) checkRateOptions(p, steps, in.Beitragsart);
    AppContext app = ctx.app();
    if (!updateItem(app, kind, item->nr, in)) return kFailed;
    // As the dialog does: a kind changed to 1 or 2 goes on to its rates.
    if (kind == ItemKind::Insurance && (p.has("beitrag") || !steps.isEmpty() || in.Beitragsart != item->Beitragsart) &&
        !applyRates(ctx, app, item->nr, p, steps))
        return kFailed;
    ctx.out(QStringLiteral("%1 %2 geändert.").arg(kindName(kind)).arg(item->running));
    return kOk;
}

int itemDelete(Context& ctx, ItemKind kind, const QStringList& args) {
    ArgParser p(args, {});
    // The command word in the usage follows the kind.
    const QString usage = QStringLiteral("Aufruf: plvx-cli %1 delete NUMMER").arg(kind == ItemKind::Levy ? "levy" : "insurance");
    if (p.positional().size() != 1) throw UsageError{usage};
    const auto item = itemArg(ctx, kind, p.positional().front(), usage);
    if (!item) return kFailed;
    AppContext app = ctx.app();
    // deleteItem shows its own refusal; a false result only sets the exit code.
    if (!deleteItem(app, kind, item->nr)) return kFailed;
    ctx.out(QStringLiteral("%1 %2 (%3) gelöscht.").arg(kindName(kind)).arg(item->running).arg(item->Bezeichnung));
    return kOk;
}

// --- assign / unassign -----------------------------------------------------------------

std::optional<int> personArg(Context& ctx, const ArgParser& p, const QString& usage) {
    // The --pnr value must be a positive number of a person that exists.
    const int pnr = positiveNumber(p.value("pnr"), usage);
    if (!masterdata::loadPerson(ctx.db(), pnr)) {
        ctx.refuse(QStringLiteral("Die Person %1 ist nicht vorhanden.").arg(pnr));
        return std::nullopt;
    }
    return pnr;
}

int assignCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli assign levy|insurance NUMMER (--pnr N | --bulk [--status a,f,-,e]) [--step NAME] [--betrag BETRAG]");
    ArgParser p(args, {"pnr", "status", "step", "betrag"}, {"bulk"});
    // Exactly one of --pnr and --bulk: both or neither make the two has() calls equal.
    if (p.positional().size() != 2 || p.has("pnr") == p.has("bulk")) throw UsageError{usage};
    const ItemKind kind = kindWord(p.positional().at(0), usage);
    const auto item = itemArg(ctx, kind, p.positional().at(1), usage);
    if (!item) return kFailed;
    AppContext app = ctx.app();

    // Stays 0 for levies and for insurances that are not graduated.
    int stepEnr = 0;
    // A graduated insurance needs a step of that name; when none is found, the command ends with
    // kUsage after a message instead of throwing.
    if (kind == ItemKind::Insurance && item->Beitragsart == kFeeGraduated) {
        const auto step = stepByName(app.db, item->nr, p.value("step"));
        if (!step) {
            ctx.err(QStringLiteral("Bitte mit --step eine Staffel der Versicherung wählen."));
            return kUsage;
        }
        stepEnr = step->ENr;
    }
    std::optional<Money> amount;
    if (p.has("betrag")) {
        // Read before either branch, so the same amount serves one person or all members.
        amount = amountOption(ctx, p, "betrag");
        if (!amount) return kFailed;
        // The one amount for everybody is checked once, as the dialog checks each typed one.
        if (p.has("bulk") && !checkIndividualFee(amount, app.ui)) return kFailed;
    }

    // A single person gets the item with the chosen step and the optional amount.
    if (p.has("pnr")) {
        const auto pnr = personArg(ctx, p, usage);
        if (!pnr) return kFailed;
        if (!assignItem(app, kind, item->nr, *pnr, {stepEnr, amount})) return kFailed;
        ctx.out(QStringLiteral("%1 %2 der Person %3 zugeordnet.").arg(kindName(kind)).arg(item->running).arg(*pnr));
        return kOk;
    }
    QStringList keys;
    // Empty parts are skipped, so "a,,f" gives the keys a and f; any key not in bulkKeys is a
    // usage error.
    if (p.has("status"))
        for (const QString& k : p.value("status").split(u',', Qt::SkipEmptyParts)) {
            if (!bulkKeys().contains(k)) throw UsageError{usage};
            keys << k;
        }
    // Nobody answers at the console: kind 3 takes the one amount given for everybody, and without
    // it nobody would be asked and nobody assigned.
    if (kind == ItemKind::Insurance && item->Beitragsart == kFeeIndividual && !amount) {
        ctx.refuse(QStringLiteral("Für eine Versicherung mit individuellem Beitrag bitte mit --betrag den Beitrag angeben."));
        return kFailed;
    }
    BulkFee fee;
    fee.stepEnr = stepEnr;
    // Every member gets the same amount. The lambda captures amount by reference, which stays
    // valid for the whole assignToMembers call; without --betrag no callback is set.
    if (amount) fee.askAmount = [&](int, const QString&) { return amount; };
    if (!assignToMembers(app, kind, item->nr, keys, fee)) return kFailed;
    // The key list is printed only when --status limited the members.
    ctx.out(QStringLiteral("%1 %2 den Mitgliedern%3 zugeordnet.")
                .arg(kindName(kind))
                .arg(item->running)
                .arg(keys.isEmpty() ? QString() : QStringLiteral(" mit Beitragsschlüssel ") + keys.join(QStringLiteral(", "))));
    return kOk;
}

int unassignCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli unassign levy|insurance NUMMER (--pnr N | --all)");
    ArgParser p(args, {"pnr"}, {"all"});
    // Exactly one of --pnr and --all.
    if (p.positional().size() != 2 || p.has("pnr") == p.has("all")) throw UsageError{usage};
    const ItemKind kind = kindWord(p.positional().at(0), usage);
    const auto item = itemArg(ctx, kind, p.positional().at(1), usage);
    if (!item) return kFailed;
    AppContext app = ctx.app();
    if (p.has("all")) {
        // Gives back the number of cancelled assignments, or nothing after a refusal.
        const auto cancelled = cancelAssignments(app, kind, item->nr);
        if (!cancelled) return kFailed;
        ctx.out(QStringLiteral("%1 Zuordnungen der %2 %3 aufgehoben.").arg(*cancelled).arg(kindName(kind)).arg(item->running));
        return kOk;
    }
    const auto pnr = personArg(ctx, p, usage);
    if (!pnr) return kFailed;
    if (!removeAssignment(app, kind, item->nr, *pnr)) return kFailed;
    ctx.out(QStringLiteral("Zuordnung der %1 %2 zur Person %3 aufgehoben.").arg(kindName(kind)).arg(item->running).arg(*pnr));
    return kOk;
}

// --- work set / work bulk --------------------------------------------------------------

int workSet(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli work set PNR --anteil BETRAG [--geleistet BETRAG]");
    ArgParser p(args, {"anteil", "geleistet"});
    if (p.positional().size() != 1 || !p.has("anteil")) throw UsageError{usage};
    const int pnr = positiveNumber(p.positional().front(), usage);
    AppContext app = ctx.app();
    // A person without a row for the billing year starts from empty amounts; the share is always
    // replaced, and the work done only with --geleistet.
    WorkAmounts w = workOf(app.db, pnr, billingYear(app.db)).value_or(WorkAmounts{});
    const auto anteil = amountOption(ctx, p, "anteil");
    if (!anteil) return kFailed;
    w.Anteil = *anteil;
    if (p.has("geleistet")) {
        const auto g = amountOption(ctx, p, "geleistet");
        if (!g) return kFailed;
        w.Geleistet = *g;
    }
    // The result is kept so that the cleanup below runs whether or not saving succeeded.
    const bool ok = saveWork(app, pnr, w);
    removeEmptyWorkRows(app);  // as the window does when it closes
    if (!ok) return kFailed;
    ctx.out(QStringLiteral("Gemeinschaftsarbeit der Person %1 gespeichert: Anteil %2, geleistet %3.")
                .arg(pnr)
                .arg(w.Anteil.toGerman(), w.Geleistet.toGerman()));
    return kOk;
}

int workBulk(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli work bulk [--status a|f|e|-] --anteil BETRAG");
    ArgParser p(args, {"status", "anteil"});
    const QString key = p.value("status");
    // The status key may be empty (all members) or one of a, f, e and -.
    if (!p.positional().isEmpty() || !p.has("anteil") ||
        !(key.isEmpty() || key == u"a" || key == u"f" || key == u"e" || key == u"-"))
        throw UsageError{usage};
    const auto anteil = amountOption(ctx, p, "anteil");
    if (!anteil) return kFailed;
    AppContext app = ctx.app();
    // Gives back the number of persons changed, or nothing after a refusal.
    const auto done = assignWorkShare(app, *anteil, key);
    // The empty rows are removed before the result is checked, as in workSet.
    removeEmptyWorkRows(app);
    if (!done) return kFailed;
    ctx.out(QStringLiteral("Anteil an der Gemeinschaftsarbeit %1 für %2 Personen gesetzt.").arg(anteil->toGerman()).arg(*done));
    return kOk;
}

// --- individual set --------------------------------------------------------------------

int individualSet(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli individual set PNR 1|2|3|4|5 --text TEXT --betrag BETRAG");
    ArgParser p(args, {"text", "betrag"});
    if (p.positional().size() != 2 || !p.has("betrag")) throw UsageError{usage};
    const int pnr = positiveNumber(p.positional().at(0), usage);
    const int line = positiveNumber(p.positional().at(1), usage);
    if (line > kIndividualLines) throw UsageError{usage};
    const auto amount = amountOption(ctx, p, "betrag");
    if (!amount) return kFailed;
    AppContext app = ctx.app();
    // Without stored amounts the person starts from empty ones; only the chosen line is changed.
    IndividualAmounts a = loadIndividualAmounts(app.db, pnr).value_or(IndividualAmounts{});
    a.TextInd[size_t(line - 1)] = p.value("text");
    a.BetragInd[size_t(line - 1)] = *amount;
    if (!saveIndividualAmounts(app, pnr, a)) return kFailed;
    ctx.out(QStringLiteral("Individueller Betrag %1 der Person %2 gespeichert: %3, %4.")
                .arg(line)
                .arg(pnr)
                .arg(p.value("text"), amount->toGerman()));
    return kOk;
}

// The example writes prices with a decimal comma.
const CommandRegistration pricesCmd{{
    .words = {"prices", "set"},
    .usage = QStringLiteral("[--pacht1 P] [--pacht2 P] [--pacht3 P] [--pacht4 P] [--wohn P] [--grundsteuer P]"),
    .run = pricesSet,
    .summary = QStringLiteral("Setzt die Preise je m² des Abrechnungsjahres und zeigt alle sechs danach."),
    .example = QStringLiteral("prices set --pacht1 0,1850 --wohn 1,25"),
    .details = QStringLiteral("--pacht1 bis --pacht4  die vier Pachtpreise je m²\n--wohn               Wohnnutzungsentgelt je m²\n"
                              "--grundsteuer        öffentlich rechtliche Lasten je m²\nPreise mit Komma, bis zu vier Nachkommastellen")}};
// The details point out that --vereinsbeitrag is used because --verein already names the
// association.
const CommandRegistration feesCmd{{
    .words = {"fees", "set"},
    .usage = QStringLiteral("KENNZEICHEN --land BETRAG --vereinsbeitrag BETRAG [--beitrag1 BETRAG] [--beitrag2 BETRAG]"),
    .run = feesSet,
    .summary = QStringLiteral("Setzt die Beiträge eines Beitragsschlüssels (a, f, -, e)."),
    .example = QStringLiteral("fees set a --land 12,00 --vereinsbeitrag 48,00"),
    .details = QStringLiteral("--land             Beitrag an den Landesverband\n--vereinsbeitrag   Beitrag an den Verein "
                              "(--verein nennt schon den Verein)\n--beitrag1, --beitrag2  weitere Beiträge")}};
// The levy and insurance commands share the item functions, and each lambda fixes the kind.
const CommandRegistration levyAdd{{
    .words = {"levy", "add"},
    .usage = QStringLiteral("--name TEXT [--kurz TEXT] --betrag BETRAG"),
    .run = [](Context& c, const QStringList& a) { return itemAdd(c, ItemKind::Levy, a); },
    .summary = QStringLiteral("Legt eine Umlage des Abrechnungsjahres an."),
    .example = QStringLiteral("levy add --name Wegebau --kurz Weg --betrag 25,00")}};
const CommandRegistration levyEdit{{
    .words = {"levy", "edit"},
    .usage = QStringLiteral("URNR [--name TEXT] [--kurz TEXT] [--betrag BETRAG]"),
    .run = [](Context& c, const QStringList& a) { return itemEdit(c, ItemKind::Levy, a); },
    .summary = QStringLiteral("Ändert eine Umlage (URNR: ihre laufende Nummer aus levy list)."),
    .example = QStringLiteral("levy edit 1 --betrag 30,00")}};
const CommandRegistration levyDelete{{
    .words = {"levy", "delete"},
    .usage = QStringLiteral("URNR"),
    .run = [](Context& c, const QStringList& a) { return itemDelete(c, ItemKind::Levy, a); },
    .summary = QStringLiteral("Löscht eine Umlage mit ihren Zuordnungen (fragt nach: --yes)."),
    .example = QStringLiteral("--yes levy delete 1")}};
const CommandRegistration levyList{{
    .words = {"levy", "list"},
    .usage = QString(),
    .run = [](Context& c, const QStringList& a) { return itemList(c, ItemKind::Levy, a); },
    .summary = QStringLiteral("Listet die Umlagen des Abrechnungsjahres."),
    .example = QStringLiteral("--json levy list")}};
// The example repeats --step, which takeRepeated collects before parsing.
const CommandRegistration insAdd{{
    .words = {"insurance", "add"},
    .usage = QStringLiteral("--name TEXT [--kurz TEXT] --kind 1|2|3 [--beitrag BETRAG] [--step NAME=BETRAG]"),
    .run = [](Context& c, const QStringList& a) { return itemAdd(c, ItemKind::Insurance, a); },
    .summary = QStringLiteral("Legt eine Versicherung des Abrechnungsjahres an."),
    .example = QStringLiteral("insurance add --name Glasbruch --kind 2 --step klein=10,00 --step groß=18,00"),
    .details = QStringLiteral("--kind 1|2|3          Beitragsart: 1 einheitlich, 2 gestaffelt, 3 individuell (Vorgabe 3)\n"
                              "--beitrag BETRAG      der einheitliche Beitrag (Beitragsart 1)\n"
                              "--step NAME=BETRAG    eine Staffel (Beitragsart 2); mehrmals angeben für mehrere Staffeln")}};
const CommandRegistration insEdit{{
    .words = {"insurance", "edit"},
    .usage = QStringLiteral("VRNR [--name TEXT] [--kurz TEXT] [--kind 1|2|3] [--beitrag BETRAG] [--step NAME=BETRAG]"),
    .run = [](Context& c, const QStringList& a) { return itemEdit(c, ItemKind::Insurance, a); },
    .summary = QStringLiteral("Ändert eine Versicherung (VRNR: ihre laufende Nummer aus insurance list)."),
    .example = QStringLiteral("insurance edit 2 --beitrag 12,50"),
    .details = QStringLiteral("--step NAME=BETRAG  eine Staffel; mehrmals angeben für mehrere Staffeln")}};
const CommandRegistration insDelete{{
    .words = {"insurance", "delete"},
    .usage = QStringLiteral("VRNR"),
    .run = [](Context& c, const QStringList& a) { return itemDelete(c, ItemKind::Insurance, a); },
    .summary = QStringLiteral("Löscht eine Versicherung mit ihren Zuordnungen (fragt nach: --yes)."),
    .example = QStringLiteral("--yes insurance delete 2")}};
const CommandRegistration insList{{
    .words = {"insurance", "list"},
    .usage = QString(),
    .run = [](Context& c, const QStringList& a) { return itemList(c, ItemKind::Insurance, a); },
    .summary = QStringLiteral("Listet die Versicherungen des Abrechnungsjahres mit ihren Staffeln."),
    .example = QStringLiteral("insurance list")}};
// The example limits the bulk assignment to the keys a and f.
const CommandRegistration assignCmd{{
    .words = {"assign"},
    .usage = QStringLiteral("levy|insurance NUMMER (--pnr N | --bulk [--status a,f,-,e]) [--step NAME] [--betrag BETRAG]"),
    .run = assignCommand,
    .summary = QStringLiteral("Ordnet eine Umlage oder Versicherung einer Person oder allen Mitgliedern zu."),
    .example = QStringLiteral("assign levy 1 --bulk --status a,f"),
    .details = QStringLiteral("--pnr N            eine Person\n--bulk             alle Mitglieder (mit --status nur die "
                              "mit diesen Beitragsschlüsseln)\n--step NAME        die Staffel einer gestaffelten Versicherung\n"
                              "--betrag BETRAG    der Betrag einer Versicherung mit individuellem Beitrag")}};
const CommandRegistration unassignCmd{{
    .words = {"unassign"},
    .usage = QStringLiteral("levy|insurance NUMMER (--pnr N | --all)"),
    .run = unassignCommand,
    .summary = QStringLiteral("Hebt die Zuordnung einer Person oder aller Personen auf."),
    .example = QStringLiteral("unassign insurance 2 --pnr 17")}};
const CommandRegistration workSetCmd{{
    .words = {"work", "set"},
    .usage = QStringLiteral("PNR --anteil BETRAG [--geleistet BETRAG]"),
    .run = workSet,
    .summary = QStringLiteral("Setzt die Gemeinschaftsarbeit einer Person: Anteil und geleistete Arbeit."),
    .example = QStringLiteral("work set 17 --anteil 60,00 --geleistet 20,00")}};
const CommandRegistration workBulkCmd{{
    .words = {"work", "bulk"},
    .usage = QStringLiteral("[--status a|f|e|-] --anteil BETRAG"),
    .run = workBulk,
    .summary = QStringLiteral("Setzt den Anteil an der Gemeinschaftsarbeit für alle Mitglieder (eines Beitragsschlüssels)."),
    .example = QStringLiteral("work bulk --status a --anteil 60,00")}};
// The line number is checked against kIndividualLines in individualSet.
const CommandRegistration individualCmd{{
    .words = {"individual", "set"},
    .usage = QStringLiteral("PNR 1|2|3|4|5 --text TEXT --betrag BETRAG"),
    .run = individualSet,
    .summary = QStringLiteral("Setzt einen der fünf individuellen Beträge einer Person."),
    .example = QStringLiteral("individual set 17 1 --text Schlüssel --betrag 15,00")}};

}  // namespace
}  // namespace plvx::cli
