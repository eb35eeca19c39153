#pragma once
// The association's mail account (MAILKONTO): the SMTP server with its port, encryption and
// login, the sender, and the text every invoice message carries (a subject and a text with
// fields the member's data fill in). The password goes to the keyring or its file
// (secret_store.h), never to the database.

#include "mail/smtp_transport.h"
#include "storage/app_context.h"
#include "storage/database.h"

#include <QString>
#include <optional>

namespace plvx::mail {

struct MailAccount {
    SmtpServer server;
    QString from;      // the sender's address
    QString fromName;  // shown as sender; the association's short name when empty
    QString subject;   // with fields, see mailTemplateFields()
    QString text;
    QString reminderSubject;  // of the reminder of an open invoice
    QString reminderText;

    bool configured() const { return !server.host.isEmpty() && !from.isEmpty(); }
    // "user@host:port": what the password is kept under.
    QString secretKey() const;
};

// The fields a subject or text may hold, each as {Name}: Anrede (the whole salutation, "Sehr
// geehrte Frau Müller"), Vorname, Name, Jahr, Betrag, Offen (what is still open), Faellig,
// Rechnungsnr, Verein.
QStringList mailTemplateFields();
// The text of a new account.
QString defaultMailSubject();
QString defaultMailText();
QString defaultReminderSubject();
QString defaultReminderText();

// The stored account; a missing row gives an unconfigured account with the default texts.
MailAccount loadMailAccount(storage::Database& db);

// Checks and stores the account. `password`: nothing keeps the one kept (unless the user or
// server changed), an empty text forgets it, else it is kept anew (secret_store.h). Refused with a
// German message (nothing changed): a server name that is none, a port outside 1..65535, a
// sender that is no plain address, a user or password with a line break, a password without a
// user, fields the text does not know. `where` tells where the password went.
[[nodiscard]] bool saveMailAccount(AppContext& app, const MailAccount& account, const std::optional<QString>& password,
                                   QString* where = nullptr);

// The password of the stored account: nothing when the account has no login; an error text when
// a login needs a password and none is kept.
struct AccountPassword {
    QString password;
    QString problem;
};
AccountPassword accountPassword(const AssociationPaths& paths, const MailAccount& account);

// {Name} fields filled in; unknown ones stay as they are.
QString fillMailTemplate(const QString& text, const QMap<QString, QString>& values);

}  // namespace plvx::mail
