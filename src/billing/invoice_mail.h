#pragma once
// The annual invoices by e-mail: every invoice of a year whose member has an e-mail address goes
// to it as the same letter the print makes (a PDF, payment code included), with the subject and
// text of the association's mail account filled in for the member. The others go on paper as
// before. Each message tried is recorded (MAILVERSAND): to which address, when, sent or the
// server's answer. A later run sends only what has not gone: an invoice sent before is left, an
// address the server refused for good stays on paper, a refusal for now is tried again.
//
// Reminders of open invoices go the same way, with the account's reminder text and the invoice's
// letter once more: to every invoice of the year with something open, once a day at most.
//
// The run protocol lists what went by e-mail, who gets paper and why, and what is tried again.
// Each message's record is committed as soon as the server took it, so that a run stopped or
// failed half-way never sends a message twice.

#include "mail/smtp_transport.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace plvx::billing {

// Draws a report as the bytes of a PDF file (the front end owns the report engine); nothing
// after its message.
using PdfRenderer = std::function<std::optional<QByteArray>(const reports::ReportRequest&)>;

enum class InvoiceMailKind { Invoice, Reminder };

struct InvoiceMailChoice {
    int year = 0;
    QString dueDate;  // dd.mm.yyyy, the text's {Faellig}
    InvoiceMailKind kind = InvoiceMailKind::Invoice;
};

struct InvoiceMailResult {
    int sent = 0;
    int paper = 0;
    int later = 0;   // refused for now: tried again by the next run
    int before = 0;  // sent by an earlier run (a reminder: today)
    bool complete = true;  // false: stopped by the server, a failure or "Abbrechen"
};

// The first of the person's two addresses that is not empty (EMail1, else EMail2).
QString invoiceAddress(const QString& email1, const QString& email2);

// The run. Refused before it sends anything (nothing then): no mail account, no password for
// its login, no invoice of the year, an invalid due date. A server that cannot be reached or
// refuses the login stops the run with its message; what went until then stays recorded.
[[nodiscard]] std::optional<InvoiceMailResult> sendInvoiceMails(AppContext& app, const InvoiceMailChoice& choice,
                                                                mail::MailTransport& transport,
                                                                const PdfRenderer& render);

// The server of the stored account with the kept password, ready to send; nothing after the
// message (no account, no password).
std::unique_ptr<mail::MailTransport> accountTransport(AppContext& app);

}  // namespace plvx::billing
