#pragma once
// What "Per E-Mail" (invoice print window) and "Erinnerung per E-Mail" (open invoices, wired by
// the main window) run: the date for the text's {Faellig} asked, the letters drawn with the
// installation's report files, sent through the association's mail server, the protocol shown.

#include "billing/invoice_mail.h"

#include <functional>
#include <memory>
#include <optional>

namespace plvx::billing {

struct MailAction {
    // The server to send through; nothing after its message. Tests put their own in.
    std::function<std::unique_ptr<mail::MailTransport>()> transport;
    // The run protocol's window.
    std::function<void()> showProtocol;
};

// The action over the association's account and the protocol preview of `parent`.
MailAction accountMailAction(QWidget* parent, AppContext& app);

// Nothing when the user cancelled the date or the run did not start (after its message).
std::optional<InvoiceMailResult> runMailAction(AppContext& app, InvoiceMailKind kind, int year, const MailAction& action);

}  // namespace plvx::billing
