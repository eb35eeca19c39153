// Commands of the dispatch by e-mail: the association's mail account and its text, and the
// annual invoices sent by e-mail.
#include "billing/billing_year.h"
#include "billing/invoice_mail.h"
#include "cli/cli.h"
#include "cli/report_output.h"
#include "common/dates.h"
#include "mail/mail_account.h"
#include "storage/run_protocol.h"

#include <QFile>

namespace plvx::cli {
namespace {

using namespace plvx::mail;

// A text file's content: the password's first line, or a whole text. Nothing after the message.
std::optional<QString> readTextFile(Context& ctx, const QString& path, bool firstLine) {
    // Reads the file's bytes as UTF-8. If the file cannot be opened, it reports the path and Qt's
    // error text through ctx.refuse and returns std::nullopt, so a caller only checks the optional
    // and returns kFailed without printing a second message.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ctx.refuse(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(file.readAll());
    // Mail bodies pass firstLine false and get the whole text unchanged, line breaks included.
    if (!firstLine) return text;
    // section(u'\n', 0, 0) keeps everything before the first newline, and removing '\r' drops a
    // Windows line end. For example "geheim\r\nmehr" gives "geheim", and a file without any
    // newline gives its whole content.
    return text.section(u'\n', 0, 0).remove(u'\r');
}

// Shared printout for mail setup, mail text and mail show. An account that is not configured gives
// one line and nothing else.
void showAccount(Context& ctx) {
    const MailAccount a = loadMailAccount(ctx.db());
    if (!a.configured()) {
        ctx.out(QStringLiteral("Der E-Mail-Versand ist nicht eingerichtet."));
        return;
    }
    // The password is looked up only to tell whether it is there. An empty problem string prints
    // "hinterlegt", any problem prints "fehlt", and the password itself is never printed.
    const AccountPassword password = accountPassword(ctx.paths(), a);
    ctx.out(QStringLiteral("Mailserver: %1:%2 (%3)").arg(a.server.host).arg(a.server.port).arg(securityWord(a.server.security)));
    ctx.out(QStringLiteral("Benutzer: %1").arg(a.server.user.isEmpty() ? QStringLiteral("keine Anmeldung") : a.server.user));
    // Without a user no login is made, so the password line is left out entirely.
    if (!a.server.user.isEmpty())
        ctx.out(QStringLiteral("Kennwort: %1").arg(password.problem.isEmpty() ? QStringLiteral("hinterlegt")
                                                                              : QStringLiteral("fehlt")));
    ctx.out(QStringLiteral("Absender: %1%2").arg(a.from, a.fromName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(a.fromName)));
    ctx.out(QStringLiteral("Betreff: %1").arg(a.subject));
    ctx.out(QStringLiteral("Text:"));
    // Each line of the text is indented by two spaces so it stands apart from the labels. An empty
    // text still prints one indented blank line, because split returns one empty element.
    for (const QString& line : a.text.split(u'\n')) ctx.out(QStringLiteral("  ") + line);
    ctx.out(QStringLiteral("Betreff der Erinnerung: %1").arg(a.reminderSubject));
    ctx.out(QStringLiteral("Text der Erinnerung:"));
    for (const QString& line : a.reminderText.split(u'\n')) ctx.out(QStringLiteral("  ") + line);
}

// Writes server, login and sender over the stored account, saves it together with the password,
// then prints the result with showAccount.
int mailSetup(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli mail setup --host H --port P [--tls none|starttls|ssl] [--user U --password-file F] "
        "--from ADRESSE [--from-name NAME]");
    ArgParser p(args, {"host", "port", "tls", "user", "password-file", "from", "from-name"});
    // host, port and from are required and no free words are allowed. A password file without
    // --user is refused as well, because such a password would belong to no login.
    if (!p.positional().isEmpty() || !p.has("host") || !p.has("port") || !p.has("from")) throw UsageError{usage};
    if (p.has("password-file") && !p.has("user")) throw UsageError{usage};
    // Starting from the stored account keeps the fields this command does not set: subjects,
    // texts, and the display name unless --from-name is given.
    MailAccount account = loadMailAccount(ctx.db());
    account.server.host = p.value("host").trimmed();
    bool portOk = false;
    // portOk rejects input that is not a number, such as "smtp". The port's range is not checked
    // here.
    account.server.port = p.value("port").toInt(&portOk);
    if (!portOk) throw UsageError{usage};
    // --tls defaults to starttls. An unknown word leaves the optional empty, which is a usage
    // error.
    const auto security = securityFromWord(p.value("tls", QStringLiteral("starttls")));
    if (!security) throw UsageError{usage};
    account.server.security = *security;
    account.server.user = p.value("user").trimmed();
    account.from = p.value("from").trimmed();
    if (p.has("from-name")) account.fromName = p.value("from-name");
    // Three cases for the password. A password file gives its first line. No user gives an empty
    // string. A user without a file leaves std::nullopt, and that is what saveMailAccount
    // receives.
    std::optional<QString> password;
    if (p.has("password-file")) {
        password = readTextFile(ctx, p.value("password-file"), true);
        if (!password) return kFailed;
        // An empty first line is refused instead of being stored as the password.
        if (password->isEmpty()) {
            ctx.refuse(QStringLiteral("Die Kennwortdatei ist leer."));
            return kFailed;
        }
    } else if (account.server.user.isEmpty()) {
        password = QString();  // no login: no password either
    }
    AppContext app = ctx.app();
    QString where;
    // saveMailAccount fills where with a description of where the password was put. When it stays
    // empty, no location line is printed.
    if (!saveMailAccount(app, account, password, &where)) return kFailed;
    ctx.out(QStringLiteral("E-Mail-Versand eingerichtet."));
    if (!where.isEmpty()) ctx.out(QStringLiteral("Das Kennwort liegt %1.").arg(where));
    // Only a warning on stderr: the unencrypted setup with a login is still saved and returns kOk.
    if (account.server.security == MailSecurity::None && !account.server.user.isEmpty())
        ctx.err(QStringLiteral("Warnung: ohne Verschlüsselung geht das Kennwort lesbar über das Netz."));
    showAccount(ctx);
    return kOk;
}

int mailShow(Context& ctx, const QStringList& args) {
    // The command takes no words or options at all.
    if (!args.isEmpty()) throw UsageError{QStringLiteral("Aufruf: plvx-cli mail show")};
    showAccount(ctx);
    return kOk;
}

int mailText(Context& ctx, const QStringList& args) {
    const QString usage = QStringLiteral(
        "Aufruf: plvx-cli mail text [--betreff TEXT] [--text-file DATEI] [--erinnerung-betreff TEXT] "
        "[--erinnerung-text-file DATEI]");
    ArgParser p(args, {"betreff", "text-file", "erinnerung-betreff", "erinnerung-text-file"});
    // At least one of the four options is required, and no free words are allowed.
    if (!p.positional().isEmpty() || (!p.has("betreff") && !p.has("text-file") && !p.has("erinnerung-betreff") &&
                                      !p.has("erinnerung-text-file")))
        throw UsageError{usage};
    MailAccount account = loadMailAccount(ctx.db());
    // Texts can only be changed after mail setup has stored an account; otherwise the command
    // refuses and saves nothing.
    if (!account.configured()) {
        ctx.refuse(QStringLiteral("Bitte zuerst den E-Mail-Versand einrichten (plvx-cli mail setup)."));
        return kFailed;
    }
    if (p.has("betreff")) account.subject = p.value("betreff");
    if (p.has("erinnerung-betreff")) account.reminderSubject = p.value("erinnerung-betreff");
    // Pairs each option name with a pointer to the field it fills, so both text files share one
    // read path. An unreadable file returns kFailed before anything is saved, even if the other
    // file was already read.
    for (const auto& [option, text] : {std::pair{"text-file", &account.text}, std::pair{"erinnerung-text-file", &account.reminderText}}) {
        if (!p.has(QString::fromLatin1(option))) continue;
        const auto read = readTextFile(ctx, p.value(QString::fromLatin1(option)), false);
        if (!read) return kFailed;
        *text = *read;
    }
    AppContext app = ctx.app();
    // Unlike setup, this passes std::nullopt as the password argument.
    if (!saveMailAccount(app, account, std::nullopt)) return kFailed;
    ctx.out(QStringLiteral("E-Mail-Text gespeichert."));
    showAccount(ctx);
    return kOk;
}

// Shared by invoices mail and reminders mail. kind selects what is sent, and words only names the
// command in the usage text.
int sendMails(Context& ctx, const QStringList& args, billing::InvoiceMailKind kind, const QString& words) {
    const QString usage = QStringLiteral("Aufruf: plvx-cli %1 [--year JAHR] [--faellig TT.MM.JJJJ]").arg(words);
    ArgParser p(args, {"year", "faellig"});
    if (!p.positional().isEmpty()) throw UsageError{usage};
    bool ok = true;
    billing::InvoiceMailChoice choice;
    choice.kind = kind;
    // ok starts true so the default path passes. Without --year the year comes from billingYear;
    // with --year, text that is not a number or a year of 0 or less is a usage error.
    choice.year = p.has("year") ? p.value("year").toInt(&ok) : billing::billingYear(ctx.db());
    if (!ok || choice.year <= 0) throw UsageError{usage};
    // The default due date is today plus 14 days, formatted by formatDate. A given --faellig is
    // passed on as typed, without a check here.
    choice.dueDate = p.value("faellig", formatDate(ctx.clock().today().addDays(14)));
    AppContext app = ctx.app();
    // The transport is built from the stored account. If none can be built, the command fails
    // before any invoice is touched.
    const auto transport = billing::accountTransport(app);
    if (!transport) return kFailed;
    const auto result = billing::sendInvoiceMails(app, choice, *transport, pdfRenderer(ctx));
    // The run protocol is printed in every case, so a run that stopped part-way still lists what
    // happened.
    for (const QString& line : storage::RunProtocol(ctx.db()).lines()) ctx.out(line);
    // kOk only when a result exists and is marked complete. An incomplete run returns kFailed even
    // though some mails may have gone out.
    return result && result->complete ? kOk : kFailed;
}

int invoicesMail(Context& ctx, const QStringList& args) {
    return sendMails(ctx, args, billing::InvoiceMailKind::Invoice, QStringLiteral("invoices mail"));
}

int remindersMail(Context& ctx, const QStringList& args) {
    return sendMails(ctx, args, billing::InvoiceMailKind::Reminder, QStringLiteral("reminders mail"));
}

// The usage here leaves out the "Aufruf" prefix and the command words that mailSetup's own usage
// string repeats. Both texts must be kept in step when options change.
const CommandRegistration setup{{
    .words = {"mail", "setup"},
    .usage = QStringLiteral("--host H --port P [--tls none|starttls|ssl] [--user U --password-file F] --from ADRESSE "
                            "[--from-name NAME]"),
    .run = mailSetup,
    .summary = QStringLiteral("Richtet das Mailkonto des Vereins für den Versand der Jahresrechnungen ein."),
    .example = QStringLiteral("mail setup --host smtp.example.org --port 587 --tls starttls --user kasse@example.org "
                              "--password-file kennwort.txt --from kasse@example.org"),
    .details = QStringLiteral("--tls            none (unverschlüsselt), starttls (Vorgabe) oder ssl (TLS von Anfang an)\n"
                              "--user U         Anmeldename beim Mailserver (ohne: keine Anmeldung)\n"
                              "--password-file  Datei mit dem Kennwort in der ersten Zeile; es kommt in den "
                              "Schlüsselbund, ohne Schlüsselbund in eine nur für den Besitzer lesbare Datei des Vereins, "
                              "nie in die Datenbank\n"
                              "--from ADRESSE   Absenderadresse\n"
                              "--from-name NAME angezeigter Absender (Vorgabe: Kurzname des Vereins)")}};
const CommandRegistration show{{
    .words = {"mail", "show"},
    .usage = QString(),
    .run = mailShow,
    .summary = QStringLiteral("Zeigt das Mailkonto und den E-Mail-Text (ohne Kennwort)."),
    .example = QStringLiteral("mail show")}};
const CommandRegistration text{{
    .words = {"mail", "text"},
    .usage = QStringLiteral("[--betreff TEXT] [--text-file DATEI] [--erinnerung-betreff TEXT] [--erinnerung-text-file DATEI]"),
    .run = mailText,
    .summary = QStringLiteral("Ändert Betreff und Text der E-Mails zu den Jahresrechnungen und der Erinnerungen."),
    .example = QStringLiteral("mail text --betreff \"Jahresrechnung {Jahr}\" --text-file text.txt"),
    .details = QStringLiteral("Felder: {Anrede} {Vorname} {Name} {Jahr} {Betrag} {Offen} {Faellig} {Rechnungsnr} {Verein}\n"
                              "--erinnerung-betreff, --erinnerung-text-file  Betreff und Text der Erinnerung an eine offene "
                              "Rechnung")}};
// The invoice and reminder commands differ only in the run function, and through it in the
// InvoiceMailKind passed to sendMails.
const PageCommand mail{{
    .words = {"invoices", "mail"},
    .usage = QStringLiteral("[--year JAHR] [--faellig TT.MM.JJJJ]"),
    .run = invoicesMail,
    .summary = QStringLiteral("Versendet die Jahresrechnungen an Mitglieder mit E-Mail-Adresse als PDF; die anderen "
                              "bleiben für den Druck."),
    .example = QStringLiteral("invoices mail --year 2026 --faellig 15.12.2026"),
    .details = QStringLiteral("Jede Rechnung geht nur einmal; was der Mailserver endgültig ablehnt, kommt auf Papier. "
                              "Das Protokoll nennt, wer Papier bekommt.\n"
                              "--faellig D  das Datum im Text ({Faellig}); Vorgabe: heute in 14 Tagen")}};

const PageCommand reminders{{
    .words = {"reminders", "mail"},
    .usage = QStringLiteral("[--year JAHR] [--faellig TT.MM.JJJJ]"),
    .run = remindersMail,
    .summary = QStringLiteral("Erinnert per E-Mail an die offenen Jahresrechnungen eines Jahres, die Rechnung als PDF "
                              "im Anhang."),
    .example = QStringLiteral("reminders mail --year 2025 --faellig 31.03.2026"),
    .details = QStringLiteral("Jede offene Rechnung eines Mitglieds mit E-Mail-Adresse bekommt höchstens eine "
                              "Erinnerung am Tag; das Protokoll nennt, wer auf Papier erinnert werden muss.\n"
                              "--faellig D  das Datum im Text ({Faellig}); Vorgabe: heute in 14 Tagen")}};

}  // namespace
}  // namespace plvx::cli
