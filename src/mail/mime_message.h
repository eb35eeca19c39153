#pragma once
// A message as it goes to the mail server: head and body after RFC 5322 and MIME, built here
// from plain parts so that nothing a member's record holds can reach the head unencoded. Names
// and the subject travel as encoded words (RFC 2047), the text and each attachment in base64.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

namespace plvx::mail {

struct MailAttachment {
    QString fileName;  // plain ASCII, as the program names its files
    QString mimeType = QStringLiteral("application/pdf");
    QByteArray data;
};

struct MailMessage {
    QString fromAddress;
    QString fromName;
    QString toAddress;
    QString toName;
    QString subject;
    QString text;  // lines ending "\n"
    std::vector<MailAttachment> attachments;
};

// The message with its head (Date, From, To, Subject, Message-ID, MIME), lines ending CRLF.
// Empty when an address is not a plain address (isMailAddress).
QByteArray mimeMessage(const MailMessage& message, const QDateTime& date, const QString& messageId);

// A text as the head carries it: printable ASCII as it is, anything else as encoded words of at
// most 75 characters, folded onto lines of their own. Line breaks never pass (headerSafe).
QByteArray encodedHeaderText(const QString& text);

// "<unique@domain of the sender>"
QString newMessageId(const QString& fromAddress, const QDateTime& date);

}  // namespace plvx::mail
