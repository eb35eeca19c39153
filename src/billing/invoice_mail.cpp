/*
 * Sends a year's invoices or reminders by e-mail, each with its invoice letter attached as a PDF,
 * and writes a MAILVERSAND row for every attempt the server answered. For each invoice, earlier
 * MAILVERSAND rows decide whether it counts as already sent or its address was refused; otherwise
 * the letter is prepared as for printing on a context without progress window, rendered, and put
 * into the account's subject and text templates before going to the transport. A RunScope carries
 * the progress, commits and a protocol that lists the sent, paper and retry cases. A transport
 * failure ends the run early but still returns the partial result.
 */
#include "billing/invoice_mail.h"

#include "billing/invoice_print.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "common/money.h"
#include "mail/mail_account.h"
#include "mail/mail_address.h"
#include "mail/mime_message.h"
#include "storage/program_status.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"

namespace plvx::billing {

namespace {

// The letter stored in MAILVERSAND.Art: "r" for invoices, "m" for reminders.
QString kindLetter(InvoiceMailKind kind) { return kind == InvoiceMailKind::Invoice ? QStringLiteral("r") : QStringLiteral("m"); }

// Gender "m" or "w" picks the formal greeting with the surname. Any other value uses first name
// and surname, trimmed so that a missing first name leaves no stray space.
QString salutation(const storage::Row& p) {
    const QString name = p.text(QStringLiteral("Name"));
    const QString g = p.text(QStringLiteral("Geschlecht"));
    if (g == u"m") return QStringLiteral("Sehr geehrter Herr ") + name;
    if (g == u"w") return QStringLiteral("Sehr geehrte Frau ") + name;
    return QStringLiteral("Guten Tag ") + QString(p.text(QStringLiteral("Vorname")) + u' ' + name).trimmed();
}

// What earlier runs did with an invoice: sent (a reminder: today), or an address refused for good
// (by either kind of message).
struct Earlier {
    bool sent = false;
    // Taken from the last row with Papier set, of either kind, because rows are read in VNr order.
    QString refusedAddress;
    QString refusal;
};

// For invoices, any sent row of the same kind counts. For reminders, only one whose Zeitpunkt
// starts with today's formatted date counts, so a reminder can go out again on a later day.
Earlier earlierDispatch(AppContext& app, qint64 rnr, InvoiceMailKind kind) {
    Earlier e;
    const QString today = formatDate(app.clock.today());
    for (const storage::Row& r : app.db.select(QStringLiteral("SELECT Art, Adresse, Zeitpunkt, Versendet, Papier, Antwort "
                                                              "FROM MAILVERSAND WHERE Rechnungsnr = ? ORDER BY VNr"),
                                               {rnr})) {
        const bool same = r.text(QStringLiteral("Art")) == kindLetter(kind);
        if (same && r.boolean(QStringLiteral("Versendet")) &&
            (kind == InvoiceMailKind::Invoice || r.text(QStringLiteral("Zeitpunkt")).startsWith(today)))
            e.sent = true;
        if (r.boolean(QStringLiteral("Papier"))) {
            e.refusedAddress = r.text(QStringLiteral("Adresse"));
            e.refusal = r.text(QStringLiteral("Antwort"));
        }
    }
    return e;
}

// Versendet is set only for Sent and Papier only for Refused, so a deferred outcome counts as
// neither and is tried again in the next run. The server reply is passed through headerSafe before
// it is stored.
void record(AppContext& app, qint64 rnr, InvoiceMailKind kind, const QString& address, const mail::SendOutcome& outcome) {
    storage::insertRow(app.db, QStringLiteral("MAILVERSAND"),
                       {{"Rechnungsnr", rnr},
                        {"Art", kindLetter(kind)},
                        {"Adresse", address},
                        {"Zeitpunkt", app.clock.now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))},
                        {"Versendet", outcome.kind == mail::SendOutcome::Kind::Sent},
                        {"Papier", outcome.kind == mail::SendOutcome::Kind::Refused},
                        {"Antwort", mail::headerSafe(outcome.reply)}});
}

}  // namespace

// Both addresses are trimmed, and EMail1 is preferred; an EMail1 of only spaces falls back to
// EMail2.
QString invoiceAddress(const QString& email1, const QString& email2) {
    return email1.trimmed().isEmpty() ? email2.trimmed() : email1.trimmed();
}

// Gives nullptr after showing the error when the account is not set up or its password cannot be
// had.
std::unique_ptr<mail::MailTransport> accountTransport(AppContext& app) {
    const mail::MailAccount account = mail::loadMailAccount(app.db);
    if (!account.configured()) {
        app.ui.error(QStringLiteral("Der E-Mail-Versand ist nicht eingerichtet: bitte Mailserver und Absender in den "
                                    "Vereinsdaten (E-Mail-Versand) oder mit \"plvx-cli mail setup\" angeben."));
        return nullptr;
    }
    const mail::AccountPassword password = mail::accountPassword(app.paths, account);
    if (!password.problem.isEmpty()) {
        app.ui.error(password.problem);
        return nullptr;
    }
    return std::make_unique<mail::SmtpTransport>(account.server, password.password);
}

std::optional<InvoiceMailResult> sendInvoiceMails(AppContext& app, const InvoiceMailChoice& choice,
                                                  mail::MailTransport& transport, const PdfRenderer& render) {
    // When the account is not set up, accountTransport is called only for its error message; the
    // transport it would give is discarded.
    const mail::MailAccount account = mail::loadMailAccount(app.db);
    if (!account.configured()) {
        (void)accountTransport(app);  // says what is missing
        return std::nullopt;
    }
    // The due date is checked before anything is selected, so a bad date sends nothing.
    const auto due = parseDate(choice.dueDate);
    if (!due) {
        app.ui.error(QStringLiteral("Bitte ein gültiges Fälligkeitsdatum angeben (TT.MM.JJJJ)."));
        return std::nullopt;
    }
    const bool reminder = choice.kind == InvoiceMailKind::Reminder;
    const QString year = QString::number(choice.year);
    // Reminders take only invoices with Restbetrag > 0. Deleted persons are left out, and the year
    // is bound as text.
    const auto invoices = app.db.select(
        QStringLiteral("SELECT j.Rechnungsnr, j.PNr, j.Rechnungsbetrag, j.Restbetrag, p.Name, p.Vorname, p.Geschlecht, "
                       "p.EMail1, p.EMail2 FROM JAHRESRECHNUNG j JOIN PERSON p ON p.PNr = j.PNr "
                       "WHERE j.Rechnungsjahr = ? AND COALESCE(p.Geloescht, 0) = 0") +
            (reminder ? QStringLiteral(" AND j.Restbetrag > 0") : QString()) +
            QStringLiteral(" ORDER BY p.Name, p.Vorname, j.Rechnungsnr"),
        {year});
    if (invoices.empty()) {
        app.ui.information(reminder ? QStringLiteral("Für %1 sind keine offenen Jahresrechnungen vorhanden.").arg(year)
                                    : QStringLiteral("Für %1 sind keine Jahresrechnungen vorhanden.").arg(year));
        return std::nullopt;
    }
    const QString verein = storage::vereinName(app.db);
    // Without a sender name on the account, the association's Kurzname is used.
    const QString sender = account.fromName.isEmpty()
                               ? app.db.scalar(QStringLiteral("SELECT Kurzname FROM VEREIN LIMIT 1")).toString()
                               : account.fromName;
    const QString unit = currencyUnit(choice.year);

    InvoiceMailResult result;
    QStringList sentLines, paperLines, laterLines;
    // Each letter is prepared as the print window prepares it, without a progress window of its own.
    WithoutProgress quietUi(app.ui);
    // Shares the database, log, clock and paths, and only the interaction is wrapped.
    AppContext quiet{app.db, quietUi, app.log, app.clock, app.paths};
    // Every record is committed at once: a message the server took is never sent again.
    const QString what = reminder ? QStringLiteral("Erinnerungen") : QStringLiteral("Jahresrechnungen");
    storage::RunScope run(app, {.caption = what + QStringLiteral(" per E-Mail"),
                                .commitBlock = 1,
                                .clearProtocol = true,
                                .errorContext = QStringLiteral("MAILVERSAND")});
    if (!run.started()) return std::nullopt;
    run.progress(QStringLiteral("%1 %2 werden versandt ...").arg(what, year), int(invoices.size()));
    // Writes the totals and line lists to the protocol. It is called on every exit once the run
    // has started, so stopped runs keep their protocol too.
    auto finishProtocol = [&] {
        run.protocol(reminder ? QStringLiteral("Erinnerungen an offene Jahresrechnungen %1 per E-Mail, %2")
                                    .arg(year, formatDate(app.clock.today()))
                              : QStringLiteral("Jahresrechnungen %1 per E-Mail, %2").arg(year, formatDate(app.clock.today())));
        run.protocol(QStringLiteral("Per E-Mail versandt: %1").arg(result.sent));
        for (const QString& l : sentLines) run.protocol(l);
        run.protocol(QStringLiteral("Auf Papier: %1").arg(result.paper));
        for (const QString& l : paperLines) run.protocol(l);
        if (result.later > 0) {
            run.protocol(QStringLiteral("Beim nächsten Versand erneut: %1").arg(result.later));
            for (const QString& l : laterLines) run.protocol(l);
        }
        if (result.before > 0)
            run.protocol(reminder ? QStringLiteral("Heute schon erinnert: %1").arg(result.before)
                                  : QStringLiteral("Schon früher per E-Mail versandt: %1").arg(result.before));
    };
    try {
        for (const storage::Row& inv : invoices) {
            const qint64 rnr = inv.integer(QStringLiteral("Rechnungsnr"));
            const QString who = QStringLiteral("%1 %2, %3").arg(rnr).arg(inv.text(QStringLiteral("Name")),
                                                                      inv.text(QStringLiteral("Vorname")));
            const QString address = invoiceAddress(inv.text(QStringLiteral("EMail1")), inv.text(QStringLiteral("EMail2")));
            const Earlier earlier = earlierDispatch(app, rnr, choice.kind);
            auto paper = [&](const QString& why) {
                ++result.paper;
                paperLines << QStringLiteral("  %1: %2").arg(who, why);
            };
            // The order matters. An earlier dispatch counts as before, not paper. A refused
            // address blocks only while it is unchanged, so a new address is tried again.
            if (earlier.sent) {
                ++result.before;
            } else if (address.isEmpty()) {
                paper(QStringLiteral("keine E-Mail-Adresse"));
            } else if (!mail::isMailAddress(address)) {
                paper(QStringLiteral("E-Mail-Adresse ungültig (%1)").arg(mail::headerSafe(address)));
            } else if (!earlier.refusedAddress.isEmpty() && earlier.refusedAddress == address) {
                paper(QStringLiteral("%1 früher abgelehnt: %2").arg(address, earlier.refusal));
            } else {
                const auto request = personInvoicePrint(quiet, inv.integer(QStringLiteral("PNr")), choice.year);
                // The renderer runs only when the letter could be prepared. Either failure stops
                // the whole run, because no message is sent without its letter.
                const auto pdf = request ? render(*request) : std::nullopt;
                if (!pdf) {
                    finishProtocol();
                    (void)run.fail(QStringLiteral("Die Jahresrechnung %1 kann nicht als PDF erstellt werden; der Versand "
                                                  "wurde angehalten.")
                                       .arg(rnr));
                    return std::nullopt;
                }
                const QMap<QString, QString> fields{
                    {QStringLiteral("Anrede"), salutation(inv)},
                    {QStringLiteral("Vorname"), inv.text(QStringLiteral("Vorname"))},
                    {QStringLiteral("Name"), inv.text(QStringLiteral("Name"))},
                    {QStringLiteral("Jahr"), year},
                    {QStringLiteral("Betrag"), inv.money(QStringLiteral("Rechnungsbetrag")).toGerman(unit)},
                    {QStringLiteral("Offen"), inv.money(QStringLiteral("Restbetrag")).toGerman(unit)},
                    {QStringLiteral("Faellig"), formatDate(*due)},
                    {QStringLiteral("Rechnungsnr"), QString::number(rnr)},
                    {QStringLiteral("Verein"), verein}};
                mail::MailMessage message;
                message.fromAddress = account.from;
                message.fromName = sender;
                message.toAddress = address;
                message.toName = inv.text(QStringLiteral("Vorname")) + u' ' + inv.text(QStringLiteral("Name"));
                message.subject = mail::fillMailTemplate(reminder ? account.reminderSubject : account.subject, fields);
                message.text = mail::fillMailTemplate(reminder ? account.reminderText : account.text, fields);
                message.attachments.push_back(
                    {QStringLiteral("Jahresrechnung-%1-%2.pdf").arg(year).arg(rnr), QStringLiteral("application/pdf"), *pdf});
                const QDateTime now = app.clock.now();
                const mail::SendOutcome outcome =
                    transport.send(message, mail::mimeMessage(message, now, mail::newMessageId(account.from, now)));
                using Kind = mail::SendOutcome::Kind;
                // A failure writes no MAILVERSAND row, so this invoice is tried again next time.
                // run.finish keeps what was already recorded, and the partial result is returned
                // with complete false.
                if (outcome.kind == Kind::Failed) {
                    result.complete = false;
                    finishProtocol();
                    (void)run.finish();
                    app.ui.error(outcome.reply + QStringLiteral("\nBis dahin per E-Mail versandt: %1; der Rest folgt beim "
                                                                "nächsten Versand.")
                                                     .arg(result.sent));
                    return result;
                }
                record(app, rnr, choice.kind, address, outcome);
                if (outcome.kind == Kind::Sent) {
                    ++result.sent;
                    sentLines << QStringLiteral("  %1 an %2").arg(who, address);
                } else if (outcome.kind == Kind::Refused) {
                    paper(QStringLiteral("%1 abgelehnt: %2").arg(address, mail::headerSafe(outcome.reply)));
                } else {
                    // Recorded as neither sent nor refused, so the next run sends again.
                    ++result.later;
                    laterLines << QStringLiteral("  %1: %2 vorerst abgelehnt: %3").arg(who, address, mail::headerSafe(outcome.reply));
                }
            }
            // A cancel leaves the loop with complete false, and the summary then ends with
            // "(abgebrochen)".
            if (!run.step()) {
                result.complete = false;
                break;
            }
        }
        // The letters were work data of the run.
        (void)clearInvoicePrint(app);
    } catch (const storage::StorageError& e) {
        finishProtocol();
        (void)run.fail(e, QStringLiteral("Der Versand wurde angehalten."));
        return std::nullopt;
    }
    finishProtocol();
    // For example 12 sent, 3 on paper and none later, with the run complete, gives "12
    // Jahresrechnungen per E-Mail versandt, 3 auf Papier."; invoices counted as before stay out of
    // the summary.
    const QString summary = QStringLiteral("%1 %2 per E-Mail versandt, %3 auf Papier%4%5.")
                                .arg(result.sent)
                                .arg(what)
                                .arg(result.paper)
                                .arg(result.later ? QStringLiteral(", %1 beim nächsten Versand erneut").arg(result.later) : QString())
                                .arg(result.complete ? QString() : QStringLiteral(" (abgebrochen)"));
    // If finishing fails, nothing is returned although the records of sent messages were already
    // committed.
    if (!run.finish(summary + QStringLiteral(" Das Protokoll nennt, wer Papier bekommt."))) return std::nullopt;
    return result;
}

}  // namespace plvx::billing
