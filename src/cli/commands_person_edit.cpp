// Commands that change a person as the member dialog does: its fields (address, status, payment
// method, the bank group's mandate of the billing year, joining and leaving), the partner and the
// children. Every change runs the dialog's checks and says what it stored.
#include "cli/cli.h"
#include "masterdata/member_record.h"
#include "masterdata/membership.h"
#include "masterdata/persons.h"
#include "masterdata/relations.h"
#include "storage/program_status.h"

namespace plvx::cli {
namespace {

using namespace plvx::masterdata;


// The person named, or a refusal naming the number.
bool personExists(Context& ctx, int pnr) {
    // Only the PNr column is loaded, and a result is enough to show that the row exists.
    if (loadPerson(ctx.db(), pnr, {"PNr"})) return true;
    ctx.refuse(QStringLiteral("Die Person %1 ist nicht vorhanden.").arg(pnr));
    return false;
}

// Gives the number followed by personNameVorname's text in parentheses, for example "17 (…)". It
// is used in every success and refusal message of this file.
QString personText(Context& ctx, int pnr) {
    return QStringLiteral("%1 (%2)").arg(pnr).arg(personNameVorname(ctx.db(), pnr));
}

// --- person set PNR FELD=WERT … ----------------------------------------------------------

const QString kMembershipField = QStringLiteral("Mitglied");

// The listed fields are those of memberRecordFields plus the extra field Mitglied, which is
// handled apart from the record fields.
QString personSetUsage() {
    return QStringLiteral("Aufruf: plvx-cli person set PNR FELD=WERT [FELD=WERT]\nFelder: %1, %2 (ja: eintreten, nein: austreten)")
        .arg(memberRecordFields().join(QStringLiteral(", ")), kMembershipField);
}

int personSetCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    if (parser.positional().size() < 2) throw UsageError{personSetUsage()};
    const int pnr = positiveNumber(parser.positional().front(), personSetUsage());
    QVariantMap fields;
    std::optional<bool> member;
    QStringList named;
    for (const QString& assignment : parser.positional().mid(1)) {
        // The field name needs at least one character before '='. For "=x" or text without '=' the
        // field is empty, and the error reports "Kein FELD=WERT".
        const qsizetype eq = assignment.indexOf(u'=');
        const QString field = eq > 0 ? assignment.left(eq) : QString();
        const QString value = assignment.mid(eq + 1);
        // Mitglied is trimmed and compared without case, so "JA " counts as ja. When Mitglied or
        // another field is given twice, the last value wins and its name appears once in the
        // output.
        if (field == kMembershipField) {
            const QString word = value.trimmed().toLower();
            if (word != u"ja" && word != u"nein")
                throw UsageError{QStringLiteral("Mitglied: bitte ja oder nein angeben, nicht '%1'.").arg(value)};
            member = word == u"ja";
        } else if (memberRecordFields().contains(field)) {
            fields.insert(field, value);
        } else {
            throw UsageError{(field.isEmpty() ? QStringLiteral("Kein FELD=WERT: ") + assignment
                                              : QStringLiteral("Unbekanntes Feld: ") + field) +
                             u'\n' + personSetUsage()};
        }
        if (!named.contains(field)) named << field;
    }
    // All assignments are parsed before the person is looked up, so syntax errors are reported
    // before any database lookup.
    if (!personExists(ctx, pnr)) return kFailed;
    AppContext app = ctx.app();
    // The member dialog's notice when a name used for direct debits changes.
    if (fields.contains(QStringLiteral("Name")))
        noticeNameChange(ctx.db(), ctx.ui(), pnr, loadPerson(ctx.db(), pnr, {"Name"})->text("Name"),
                         fields.value(QStringLiteral("Name")).toString());
    // The year is the billing year from the program status, or the clock's year when no status is
    // stored. The mandate fields are stored for this year.
    const auto status = storage::readProgramStatus(ctx.db());
    const int year = status ? status->Jahresrechnung : ctx.clock().year();
    // The membership change and all fields go to changeMemberRecord in a single call.
    if (!changeMemberRecord(app, pnr, year, member, fields)) return kFailed;
    // The stored fields are named in the order first given, for example "Strasse,
    // Beitragsschluessel".
    ctx.out(QStringLiteral("Person %1 gespeichert: %2.").arg(personText(ctx, pnr), named.join(QStringLiteral(", "))));
    return kOk;
}

// --- person partner PNR1 PNR2 | PNR --none -----------------------------------------------

int personPartnerCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli person partner PNR1 PNR2 | plvx-cli [--yes] person partner PNR --none");
    // "none" is declared in the list of flags, so it takes no value.
    ArgParser parser(args, {}, {"none"});
    const bool none = parser.has("none");
    // With --none exactly one person number is expected; without it, exactly two.
    if (parser.positional().size() != (none ? 1 : 2)) throw UsageError{usage};
    const int pnr = positiveNumber(parser.positional().front(), usage);
    if (!personExists(ctx, pnr)) return kFailed;
    AppContext app = ctx.app();
    if (none) {
        // The partner is looked up first, so a person without a partner gets a refusal by name
        // instead of a call to dissolvePartnership.
        const auto partner = partnerOf(ctx.db(), pnr);
        if (!partner) {
            ctx.refuse(QStringLiteral("%1 hat keinen Partner.").arg(personNameVorname(ctx.db(), pnr)));
            return kFailed;
        }
        // The message text is built before dissolving, from the partner number that was read while
        // the partnership still existed.
        const QString names = personText(ctx, pnr) + QStringLiteral(" und ") + personText(ctx, *partner);
        if (!dissolvePartnership(app, pnr)) return kFailed;
        ctx.out(QStringLiteral("Partnerschaft aufgehoben: %1.").arg(names));
        return kOk;
    }
    // Both persons are checked to exist here. Any further rules for linking are left to
    // linkPartner.
    const int partner = positiveNumber(parser.positional().at(1), usage);
    if (!personExists(ctx, partner)) return kFailed;
    if (!linkPartner(app, pnr, partner)) return kFailed;
    ctx.out(QStringLiteral("Partnerschaft angelegt: %1 und %2.").arg(personText(ctx, pnr), personText(ctx, partner)));
    return kOk;
}

// --- person child add / remove -----------------------------------------------------------

int personChildAddCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli person child add PNR (--kind KINDNR | --name NAME --vorname VORNAME [--geboren TT.MM.JJJJ] "
        "[--geschlecht w|m]) [--beziehung TEXT]");
    ArgParser parser(args, {"kind", "name", "vorname", "geboren", "geschlecht", "beziehung"});
    // Exactly one of the two forms is allowed. The equality is true, which means a usage error,
    // when --kind comes together with --name or --vorname, or when neither is given. --name alone
    // without --vorname passes this check.
    if (parser.positional().size() != 1 || parser.has("kind") == (parser.has("name") || parser.has("vorname")))
        throw UsageError{usage};
    const int pnr = positiveNumber(parser.positional().front(), usage);
    if (!personExists(ctx, pnr)) return kFailed;
    AppContext app = ctx.app();
    std::optional<int> kindNr;
    if (parser.has("kind")) {
        // An existing child is linked with the --beziehung text, which is empty when that option
        // is not given.
        kindNr = positiveNumber(parser.value("kind"), usage);
        if (!linkChild(app, pnr, *kindNr, parser.value("beziehung"))) return kFailed;
    } else {
        ChildData child;
        child.Name = parser.value("name");
        child.Vorname = parser.value("vorname");
        child.GebDat = parser.value("geboren");
        // Geschlecht defaults to "w", and only w or m is accepted. This is checked only after the
        // person has been found.
        child.Geschlecht = parser.value("geschlecht", QStringLiteral("w"));
        if (child.Geschlecht != u"w" && child.Geschlecht != u"m") throw UsageError{usage};
        // createChild gives the new child's number, which the message below prints. An empty
        // result ends the command with kFailed.
        kindNr = createChild(app, pnr, child, parser.value("beziehung"));
        if (!kindNr) return kFailed;
    }
    ctx.out(QStringLiteral("Kind %1 der Person %2 zugeordnet.").arg(*kindNr).arg(personText(ctx, pnr)));
    return kOk;
}

int personChildRemoveCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli [--yes] person child remove PNR KINDNR");
    ArgParser parser(args, {});
    if (parser.positional().size() != 2) throw UsageError{usage};
    const int pnr = positiveNumber(parser.positional().front(), usage);
    const int kindNr = positiveNumber(parser.positional().at(1), usage);
    if (!personExists(ctx, pnr)) return kFailed;
    bool linked = false;
    // The link is checked against childrenOf first, so a child that is not linked gets a specific
    // refusal and unlinkChild is never called.
    for (const auto& c : childrenOf(ctx.db(), pnr)) linked = linked || c.child.KindNr == kindNr;
    if (!linked) {
        ctx.refuse(QStringLiteral("Das Kind %1 ist der Person %2 nicht zugeordnet.").arg(kindNr).arg(personText(ctx, pnr)));
        return kFailed;
    }
    AppContext app = ctx.app();
    if (!unlinkChild(app, pnr, kindNr)) return kFailed;
    ctx.out(QStringLiteral("Zuordnung des Kindes %1 zur Person %2 gelöscht.").arg(kindNr).arg(personText(ctx, pnr)));
    return kOk;
}

const CommandRegistration personSet{{
    .words = {"person", "set"},
    .usage = QStringLiteral("PNR FELD=WERT [FELD=WERT]"),
    .run = personSetCommand,
    .summary = QStringLiteral("Ändert eine Person wie die Mitgliederpflege: Anschrift, Beitragsstatus, Zahlungsart, "
                              "Mandat des Abrechnungsjahres, Eintritt und Austritt."),
    .example = QStringLiteral("person set 17 Strasse=\"Am Bach 3\" Beitragsschluessel=a Zahlungsartschluessel=l"),
    .details = QStringLiteral(
        "Felder mit ihren Namen aus person show: Name, Vorname, AdrZusatz, Strasse, LKZ, PLZ, Ort, Telefon- und "
        "E-Mail-Felder, GebDat, Beruf, Geschlecht (w, m, a), Beitragsschluessel (a, f, e, -, b, wie die "
        "Mitgliederpflege ihn anbietet), Mitgliedsnummer, BDatum, Bemerkung, Text, Zahlungsartschluessel (l, u, b "
        "oder leer)\n"
        "Eintrittsdatum  nur für Mitglieder\n"
        "MandatID, MandatDatum, IBAN, BIC, Bankname  das Mandat des Abrechnungsjahres (andere Jahre: mandate set)\n"
        "Mitglied=ja     tritt ein (mit Eintrittsdatum=TT.MM.JJJJ); Mitglied=nein tritt aus\n"
        "Alle Felder werden zusammen geprüft und gespeichert oder keines.")}};
const CommandRegistration personPartner{{
    .words = {"person", "partner"},
    .usage = QStringLiteral("PNR1 PNR2 | PNR --none"),
    .run = personPartnerCommand,
    .summary = QStringLiteral("Verbindet zwei Personen als Partner oder hebt die Partnerschaft auf (--none, fragt nach: --yes)."),
    .example = QStringLiteral("person partner 17 18"),
    .details = QStringLiteral("Den Partnerbeitrag (Beitragsschlüssel e) wählt danach person set; solange einer der "
                              "beiden ihn zahlt, lässt sich die Partnerschaft nicht aufheben.")}};
const CommandRegistration personChildAdd{{
    .words = {"person", "child", "add"},
    .usage = QStringLiteral("PNR (--kind KINDNR | --name NAME --vorname VORNAME [--geboren TT.MM.JJJJ] [--geschlecht w|m]) "
                            "[--beziehung TEXT]"),
    .run = personChildAddCommand,
    .summary = QStringLiteral("Ordnet einer Person ein vorhandenes Kind (--kind) oder ein neues zu."),
    .example = QStringLiteral("person child add 17 --name Muster --vorname Lena --geboren 04.05.2015 --beziehung Tochter")}};
const CommandRegistration personChildRemove{{
    .words = {"person", "child", "remove"},
    .usage = QStringLiteral("PNR KINDNR"),
    .run = personChildRemoveCommand,
    .summary = QStringLiteral("Hebt die Zuordnung eines Kindes auf; das letzte Elternteil löscht das Kind (fragt nach: --yes)."),
    .example = QStringLiteral("--yes person child remove 17 3")}};

}  // namespace
}  // namespace plvx::cli
