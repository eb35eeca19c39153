// Commands of the member records: checking bank data, importing a member list, listing and
// showing persons.
#include "common/account_checks.h"
#include "cli/cli.h"
#include "cli/import_command.h"
#include "common/texts.h"
#include "masterdata/mandate.h"
#include "masterdata/membership.h"
#include "masterdata/person_import.h"
#include "masterdata/persons.h"
#include "masterdata/relations.h"
#include "masterdata/tenancy.h"
#include "storage/program_status.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace plvx::cli {
namespace {

using namespace plvx::masterdata;

// --- check iban|bic|creditor TEXT ----------------------------------------------------------

int checkBankData(Context& ctx, const QStringList& args, const QString& what) {
    // No named options: every word given is part of the text to check.
    ArgParser parser(args, {});
    if (parser.positional().isEmpty())
        throw UsageError{QStringLiteral("Aufruf: plvx-cli check %1 TEXT").arg(what)};
    // Words given apart are the text with its blanks, as typed into the field.
    const QString typed = parser.positional().join(u' ');
    BankDataCheck result;
    // Any value of what other than iban or bic takes the creditor check. Only the three
    // registrations below call this function, each with a fixed word.
    if (what == u"iban") result = checkIban(typed);
    else if (what == u"bic") result = checkBic(typed);
    else result = checkCreditorIdText(typed);
    // JSON always carries all three fields. Text mode prints a valid result on stdout in its
    // normalized form, and an invalid one on stderr with the message and the checked text.
    if (ctx.options().json) {
        ctx.printJson(QJsonObject{{"valid", result.valid}, {"normalized", result.normalized}, {"message", result.message}});
    } else if (result.valid) {
        ctx.out(QStringLiteral("Gültig: ") + result.normalized);
    } else {
        // The refused text only beside the error, never where an accepted one is printed.
        ctx.err(QStringLiteral("Fehler: ") + result.message);
        ctx.err(QStringLiteral("Geprüft wurde: ") + result.normalized);
    }
    // The exit code follows validity in both modes, so a script can test it even with --json.
    return result.valid ? kOk : kFailed;
}

// --- import persons FILE ---------------------------------------------------------------

int importPersonsCommand(Context& ctx, const QStringList& args) {
    // The whole import runs in runImportCommand. This passes the command word, the German label
    // for messages and importPersons as the function that does the work.
    return runImportCommand(ctx, args, QStringLiteral("persons"), QStringLiteral("Personen"), importPersons);
}

// --- person list / person show ---------------------------------------------------------

const QString kPersonListUsage = QStringLiteral(
    "[--selection alle|mitglieder|aktive|foerdermitglieder|beitragsfrei|partner|bewerber] "
    "[--order name|kolonie|plz|garten|mitgliedsnummer]");

int personListCommand(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli person list ") + kPersonListUsage;
    ArgParser parser(args, {"selection", "order"});
    if (!parser.positional().isEmpty()) throw UsageError{usage};
    // orderIndex reads --order from the parser, and its result is cast to PersonOrder.
    const auto order = PersonOrder(orderIndex(parser, usage));
    Selection selection = Selection::AllePersonen;
    // Without --selection all persons are listed. An unknown name is a usage error that lists
    // every label from allSelections.
    if (parser.has("selection")) {
        const auto chosen = selectionByName(parser.value("selection"));
        if (!chosen) {
            QStringList labels;
            for (Selection s : allSelections()) labels << selectionLabel(s);
            throw UsageError{QStringLiteral("Unbekannte Auswahl '%1'. Möglich sind: %2.")
                                 .arg(parser.value("selection"), labels.join(QStringLiteral(", ")))};
        }
        selection = *chosen;
    }
    storage::Database& db = ctx.db();
    const auto list = listPersons(db, selection, order);
    // The count comes from a separate countPersons call, not from the list's size. Only the text
    // output prints it.
    const int count = countPersons(db, selection);
    if (ctx.options().json) {
        QJsonArray persons;
        for (const auto& p : list)
            persons.append(QJsonObject{{"PNr", p.PNr}, {"Name", p.Name}, {"Vorname", p.Vorname},
                                       {"Beitragsschluessel", p.Beitragsschluessel}, {"Mitglied", p.Mitglied}});
        // printRows receives the rows together with the chosen selection's label as an extra
        // field.
        ctx.printRows(persons, {{"selection", selectionLabel(selection)}});
        return kOk;
    }
    ctx.out(QStringLiteral("PNr;Name;Vorname;Beitragsschluessel;Mitglied"));
    // Name, first name and fee key go through semicolonField before being joined. PNr and the
    // ja/nein column are written as they are.
    for (const auto& p : list)
        ctx.out(QStringLiteral("%1;%2;%3;%4;%5")
                    .arg(p.PNr)
                    .arg(semicolonField(p.Name), semicolonField(p.Vorname), semicolonField(p.Beitragsschluessel),
                         p.Mitglied ? QStringLiteral("ja") : QStringLiteral("nein")));
    ctx.out(selectionLabel(selection) + QStringLiteral(" – Anzahl: ") + QString::number(count));
    return kOk;
}

int personShowCommand(Context& ctx, const QStringList& args) {
    ArgParser parser(args, {});
    bool ok = false;
    // Exactly one free word that parses as an integer; anything else is a usage error.
    const int pnr = parser.positional().size() == 1 ? parser.positional().front().toInt(&ok) : 0;
    if (!ok) throw UsageError{QStringLiteral("Aufruf: plvx-cli person show PNR")};
    storage::Database& db = ctx.db();
    // Loads the full person row without a column list, so every column appears in the output.
    const auto person = loadPerson(db, pnr);
    if (!person) {
        ctx.refuse(QStringLiteral("Die Person %1 ist nicht vorhanden.").arg(pnr));
        return kFailed;
    }
    // One object per table of the person's records, the person's own fields under PERSON.
    QJsonObject personFields;
    // Each column goes into the JSON object under its own name, converted with toJsonValue.
    for (int i = 0; i < person->columnCount(); ++i)
        personFields.insert(person->columnName(i), person->value(i).toJsonValue());
    QJsonObject data{{"PERSON", personFields}};
    // The MITGLIED query matches MNr against the PNR. The entry is added only when such a row
    // exists.
    if (const auto member =
            db.selectOne(QStringLiteral("SELECT Eintrittsdatum, Auszeichnung, Sonderfunktion FROM MITGLIED WHERE MNr = ?"),
                         {pnr}))
        data.insert("MITGLIED", QJsonObject{{"Eintrittsdatum", member->text("Eintrittsdatum")},
                                            {"Auszeichnung", member->boolean("Auszeichnung")},
                                            {"Sonderfunktion", member->boolean("Sonderfunktion")}});
    // PAECHTER, KIND and SONDERFUNKTION are always present, possibly as empty arrays. MITGLIED,
    // PARTNERSCHAFT, AUSZEICHNUNG and MANDAT appear only when found.
    QJsonArray gardens;
    for (const QString& g : gardensOf(db, pnr)) gardens.append(g);
    data.insert("PAECHTER", gardens);
    if (const auto partner = partnerView(db, pnr))
        data.insert("PARTNERSCHAFT", QJsonObject{{"PNr", partner->partner},
                                                 {"Name", partner->Name},
                                                 {"Vorname", partner->Vorname},
                                                 {"Ehe", partner->Ehe},
                                                 {"Datum", partner->Datum}});
    QJsonArray children;
    for (const auto& c : childrenOf(db, pnr))
        children.append(QJsonObject{{"KindNr", c.child.KindNr},
                                    {"Name", c.child.Name},
                                    {"Vorname", c.child.Vorname},
                                    {"GebDat", c.child.GebDat},
                                    {"Bezeichnung", c.Bezeichnung}});
    data.insert("KIND", children);
    QJsonArray functions;
    for (const auto& f : functionsOf(db, pnr)) functions.append(f.Bezeichnung);
    data.insert("SONDERFUNKTION", functions);
    if (const auto award = awardOf(db, pnr)) data.insert("AUSZEICHNUNG", award->Bezeichnung);
    const auto status = storage::readProgramStatus(db);
    // Same year rule as the mandate commands: the status year, otherwise the clock year. Only that
    // year's mandate is shown.
    const int year = status ? status->Jahresrechnung : ctx.clock().year();
    if (const auto m = storedMandate(db, pnr, year))
        data.insert("MANDAT", QJsonObject{{"Jahr", m->Jahr},
                                          {"MandatID", m->MandatID},
                                          {"MandatDatum", m->MandatDatum},
                                          {"IBAN", m->IBAN},
                                          {"BIC", m->BIC},
                                          {"Bankname", m->Bankname},
                                          {"Verwendet", m->Verwendet}});
    // The data object is built first for both modes. Text mode then prints from it, so each table
    // is read from the database only once.
    if (ctx.options().json) {
        ctx.printJson(data);
        return kOk;
    }
    // Text: the person's fields in table order, then one line per further table.
    for (int i = 0; i < person->columnCount(); ++i)
        ctx.out(person->columnName(i) + QStringLiteral(": ") + person->value(i).toString());
    // Sections print in this fixed order and absent ones are skipped. Strings print as they are,
    // while arrays and objects print as compact JSON, e.g. "KIND: []" for no children.
    for (const char* section : {"MITGLIED", "PAECHTER", "PARTNERSCHAFT", "KIND", "SONDERFUNKTION", "AUSZEICHNUNG", "MANDAT"}) {
        if (!data.contains(QLatin1String(section))) continue;
        const QJsonValue v = data.value(QLatin1String(section));
        QString text = v.toString();
        if (v.isArray()) text = QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        if (v.isObject()) text = QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        ctx.out(QLatin1String(section) + QStringLiteral(": ") + text);
    }
    return kOk;
}

// Each lambda fixes the word that chooses the check in checkBankData.
const CommandRegistration checkIban{{
    .words = {"check", "iban"},
    .usage = QStringLiteral("TEXT"),
    .run = [](Context& c, const QStringList& a) { return checkBankData(c, a, "iban"); },
    .summary = QStringLiteral("Prüft eine IBAN (Länge, Land, Prüfziffer)."),
    .example = QStringLiteral("check iban \"DE89 3704 0044 0532 0130 00\"")}};
const CommandRegistration checkBic{{
    .words = {"check", "bic"},
    .usage = QStringLiteral("TEXT"),
    .run = [](Context& c, const QStringList& a) { return checkBankData(c, a, "bic"); },
    .summary = QStringLiteral("Prüft eine BIC."),
    .example = QStringLiteral("check bic COBADEFFXXX")}};
const CommandRegistration checkCreditor{{
    .words = {"check", "creditor"},
    .usage = QStringLiteral("TEXT"),
    .run = [](Context& c, const QStringList& a) { return checkBankData(c, a, "creditor"); },
    .summary = QStringLiteral("Prüft eine Gläubiger-Identifikationsnummer."),
    .example = QStringLiteral("check creditor DE98ZZZ09999999999")}};
const CommandRegistration importPersons_{{
    .words = {"import", "persons"},
    .usage = QStringLiteral("DATEI.csv"),
    .run = importPersonsCommand,
    .summary = QStringLiteral("Liest Personen aus einer Tabelle (CSV mit Semikolon): alle Zeilen oder keine."),
    .example = QStringLiteral("import persons mitglieder.csv")}};
const CommandRegistration personList{{
    .words = {"person", "list"},
    .usage = kPersonListUsage,
    .run = personListCommand,
    .summary = QStringLiteral("Listet die Personen einer Auswahl mit ihrer Anzahl."),
    .example = QStringLiteral("--json person list --selection foerdermitglieder --order plz"),
    .details = QStringLiteral("--selection  die Auswahl der Mitgliederpflege (Vorgabe alle)\n"
                              "--order      Sortierung wie bei list: name (Vorgabe), kolonie (Kolonie und Garten), plz, "
                              "garten, mitgliedsnummer; wer keinen Garten oder keine Mitgliedsnummer hat, steht am Ende")}};
const CommandRegistration personShow{{
    .words = {"person", "show"},
    .usage = QStringLiteral("PNR"),
    .run = personShowCommand,
    .summary = QStringLiteral("Zeigt eine Person mit Mitgliedschaft, Gärten, Partner, Kindern, Funktionen und Mandat."),
    .example = QStringLiteral("--json person show 17")}};

}  // namespace
}  // namespace plvx::cli
