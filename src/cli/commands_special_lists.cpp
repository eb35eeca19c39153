// The special lists from the command line: stewards, holders of a special function or an award,
// board, members, tenants, members with children, birthdays and anniversaries. With --pdf the
// list is printed; without, the persons (or the anniversaries) are written out in their order.
#include "cli/cli.h"
#include "cli/report_output.h"
#include "lists/special_lists.h"
#include "storage/database.h"
#include "storage/program_status.h"

#include <QJsonArray>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::lists;

// Appended to every usage error raised in this file, so each message ends with the full call
// syntax.
const QString kUsage = QStringLiteral(
    "Aufruf: plvx-cli list special jubilaeen|vorstand|obleute|funktionen|auszeichnungen|mitglieder|paechter|kinder "
    "[--year JAHR] [--alle] [--nr N] [--order name|kolonie|garten|plz|mitgliedsnummer] "
    "[--status alle|aktiv|foerder|partner|frei|bewerber] [--sex alle|w|m] [--from TT.MM.JJJJ] [--to TT.MM.JJJJ] [--pdf DATEI]");

// Maps an option's value through a table: an absent option gives the fallback, an unknown value
// throws, e.g. "--sex x" gives "Unbekannter Wert für --sex: x" followed by the usage.
template <typename T>
T word(const ArgParser& p, const char* option, const QMap<QString, T>& words, T fallback) {
    if (!p.has(QString::fromLatin1(option))) return fallback;
    const QString w = p.value(QString::fromLatin1(option));
    if (!words.contains(w)) throw UsageError{QStringLiteral("Unbekannter Wert für --%1: %2\n").arg(QString::fromLatin1(option), w) + kUsage};
    return words.value(w);
}

// An absent option gives a null QDate; a present one must parse as dd.MM.yyyy, so "31.02.2026" or
// "2026-02-01" throws.
QDate dateOption(const ArgParser& p, const char* option) {
    if (!p.has(QString::fromLatin1(option))) return QDate();
    const QDate d = QDate::fromString(p.value(QString::fromLatin1(option)), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) throw UsageError{QStringLiteral("--%1 erwartet ein Datum TT.MM.JJJJ\n").arg(QString::fromLatin1(option)) + kUsage};
    return d;
}

int specialList(Context& ctx, const QStringList& args) {
    // The first list names options that take a value, the second the flag --alle, which takes
    // none.
    ArgParser p(args,
                {QStringLiteral("year"), QStringLiteral("nr"), QStringLiteral("order"), QStringLiteral("status"),
                 QStringLiteral("sex"), QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("pdf")},
                {QStringLiteral("alle")});
    if (p.positional().size() != 1) throw UsageError{kUsage};
    static const QMap<QString, SpecialList> lists = {
        {"jubilaeen", SpecialList::Jubilaeen}, {"vorstand", SpecialList::Vorstand},   {"obleute", SpecialList::Obleute},
        {"funktionen", SpecialList::Funktionen}, {"auszeichnungen", SpecialList::Auszeichnungen},
        {"mitglieder", SpecialList::Mitglieder}, {"paechter", SpecialList::Paechter}, {"kinder", SpecialList::Kinder}};
    const QString which = p.positional().first();
    if (!lists.contains(which)) throw UsageError{QStringLiteral("Unbekannte Liste: ") + which + u'\n' + kUsage};
    SpecialListChoice c;
    c.list = lists.value(which);
    // The orders the chosen list offers; the first of them is its preset.
    const std::vector<OrderChoice> offered = specialOrders(c.list);
    static const QMap<QString, SpecialOrder> orders = {{"name", SpecialOrder::NameVorname},
                                                       {"kolonie", SpecialOrder::KolonieGarten},
                                                       {"garten", SpecialOrder::Garten},
                                                       {"plz", SpecialOrder::Postleitzahl},
                                                       {"mitgliedsnummer", SpecialOrder::Mitgliedsnummer}};
    // The stewards' preset order is by colony; "kolonie" means it for them.
    c.order = offered.empty() ? SpecialOrder::NameVorname : offered.front().order;
    if (c.list == SpecialList::Obleute) c.order = SpecialOrder::Kolonie;
    // A requested order must be one the list offers, checked against the offered entries, e.g.
    // "--order plz" for a list that does not offer it throws.
    if (p.has(QStringLiteral("order"))) {
        SpecialOrder o = word(p, "order", orders, SpecialOrder::NameVorname);
        if (c.list == SpecialList::Obleute && o == SpecialOrder::KolonieGarten) o = SpecialOrder::Kolonie;
        bool known = false;
        for (const OrderChoice& oc : offered) known = known || oc.order == o;
        if (!known) throw UsageError{QStringLiteral("Diese Liste kennt die Sortierung nicht: ") + p.value("order") + u'\n' + kUsage};
        c.order = o;
    }
    // Status and sex default to all when not given; the tables tie the command words to the enum
    // values.
    c.status = word(p, "status",
                    QMap<QString, MemberStatus>{{"alle", MemberStatus::Alle}, {"aktiv", MemberStatus::Aktiv},
                                                {"foerder", MemberStatus::Foerdermitglied},
                                                {"partner", MemberStatus::Partnerbeitrag},
                                                {"frei", MemberStatus::Beitragsfrei}, {"bewerber", MemberStatus::Bewerber}},
                    MemberStatus::Alle);
    c.sex = word(p, "sex", QMap<QString, MemberSex>{{"alle", MemberSex::Alle}, {"w", MemberSex::Weiblich}, {"m", MemberSex::Maennlich}},
                 MemberSex::Alle);
    c.from = dateOption(p, "from");
    c.to = dateOption(p, "to");
    c.all = p.has(QStringLiteral("alle"));
    // --nr is required only for the special-function and award lists; when it is missing the empty
    // text fails to parse and the usage error follows.
    if (c.list == SpecialList::Funktionen || c.list == SpecialList::Auszeichnungen) {
        bool ok = false;
        c.nr = p.value(QStringLiteral("nr")).toInt(&ok);
        if (!ok) throw UsageError{QStringLiteral("--nr N nennt die Sonderfunktion oder Auszeichnung\n") + kUsage};
    }
    AppContext app = ctx.app();
    // Only the anniversary list uses a year: --year goes through anniversaryYear, which may refuse
    // it, and without it the year comes from the clock.
    if (c.list == SpecialList::Jubilaeen) {
        const std::optional<int> year =
            p.has(QStringLiteral("year")) ? anniversaryYear(p.value(QStringLiteral("year")), ctx.ui()) : std::optional<int>(app.clock.year());
        if (!year) return kFailed;
        c.year = *year;
    }
    // An empty request means the list could not be produced; nothing is written then.
    const std::optional<reports::ReportRequest> request = runSpecialList(app, c);
    if (!request) return kFailed;
    // With --pdf the report is written and the command ends there, so no rows are printed.
    if (p.has(QStringLiteral("pdf"))) return writeReport(ctx, *request, p.value(QStringLiteral("pdf")));

    QJsonArray rows;
    if (c.list == SpecialList::Jubilaeen) {
        // Anniversaries are read from FEIER sorted by month and day, with rowid as the tie-breaker
        // for equal dates.
        for (const storage::Row& r : app.db.select(QStringLiteral("SELECT Datum, Text FROM FEIER ORDER BY Monat, Tag, rowid"))) {
            rows.append(QJsonObject{{"Datum", r.text("Datum")}, {"Text", r.text("Text")}});
            if (!ctx.options().json) ctx.out(r.text("Datum") + QStringLiteral("  ") + r.text("Text"));
        }
    } else {
        // Persons with a positive RNr are read in RNr order, which is the order the list gives
        // them.
        for (const storage::Row& r : app.db.select(QStringLiteral("SELECT RNr, PNr, Name, Vorname FROM PERSON WHERE RNr > 0 ORDER BY RNr"))) {
            rows.append(QJsonObject{{"RNr", r.toInt("RNr")}, {"PNr", r.toInt("PNr")}, {"Name", r.text("Name")}, {"Vorname", r.text("Vorname")}});
            if (!ctx.options().json) ctx.out(QStringLiteral("%1  %2, %3").arg(r.toInt("RNr")).arg(r.text("Name"), r.text("Vorname")));
        }
    }
    // The heading comes from the report's P_Ueberschrift parameter: in JSON it travels with the
    // rows, in text mode it is printed after them.
    if (ctx.options().json) ctx.printRows(rows, QJsonObject{{"heading", request->parameter(QStringLiteral("P_Ueberschrift"))}});
    else ctx.out(request->parameter(QStringLiteral("P_Ueberschrift")));
    return kOk;
}

const PageCommand special{{
    .words = {"list", "special"},
    .usage = QStringLiteral("jubilaeen|vorstand|obleute|funktionen|auszeichnungen|mitglieder|paechter|kinder [--year JAHR] "
                            "[--alle] [--nr N] [--order name|kolonie|garten|plz|mitgliedsnummer] "
                            "[--status alle|aktiv|foerder|partner|frei|bewerber] [--sex alle|w|m] [--from TT.MM.JJJJ] "
                            "[--to TT.MM.JJJJ] [--pdf DATEI]"),
    .run = specialList,
    .summary = QStringLiteral("Eine Sonderliste: die Personen in ihrer Reihenfolge, mit --pdf gedruckt."),
    .example = QStringLiteral("list special jubilaeen --year 2026 --pdf feier.pdf"),
    .details = QStringLiteral(
        "--year    Jahr der Geburtstage und Jubiläen (Vorgabe: das laufende)\n"
        "--alle    alle Geburtstage, nicht nur die runden ab 50\n"
        "--nr      Nummer der Sonderfunktion oder Auszeichnung\n"
        "--order   Sortierung; welche eine Liste kennt, wie im Fenster (Obleute: Vorgabe kolonie)\n"
        "--status, --sex  Auswahl der Mitgliederliste\n"
        "--from, --to     Geburtsdaten der Kinder (Vorgabe 01.01.1900 bis 01.01.2100)\n"
        "--json    ohne --pdf: die Personen als Zeilen")}};

}  // namespace
}  // namespace plvx::cli
