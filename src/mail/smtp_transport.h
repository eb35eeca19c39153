#pragma once
// Sending messages through the association's SMTP account with libcurl: plain, STARTTLS or
// TLS from the start, with or without login. One connection is kept for a whole run. The
// password is handed to libcurl and nowhere else: it is never logged or shown, and the server's
// answers kept for the record are those it sends, never what was sent to it.

#include "mail/mime_message.h"

#include <QString>
#include <memory>

namespace plvx::mail {

enum class MailSecurity { None, StartTls, Tls };
// "none", "starttls", "ssl" (the words of the command line and of MAILKONTO.Verschluesselung).
QString securityWord(MailSecurity security);
std::optional<MailSecurity> securityFromWord(const QString& word);

struct SmtpServer {
    QString host;
    int port = 587;
    MailSecurity security = MailSecurity::StartTls;
    QString user;  // empty: no login
};

struct SendOutcome {
    enum class Kind {
        Sent,
        Refused,   // the server refused this message for good (5xx): it goes on paper
        Deferred,  // refused for now (4xx): tried again next time
        Failed,    // no connection, no login, no TLS: the run cannot go on
    };
    Kind kind = Kind::Failed;
    QString reply;  // the server's answer (refusals), or what went wrong, in German where it is ours
};

// What sends a message; the tests put a recording one in its place.
class MailTransport {
public:
    virtual ~MailTransport() = default;
    virtual SendOutcome send(const MailMessage& message, const QByteArray& wire) = 0;
};

class SmtpTransport final : public MailTransport {
public:
    SmtpTransport(SmtpServer server, QString password);
    ~SmtpTransport() override;
    SmtpTransport(const SmtpTransport&) = delete;
    SmtpTransport& operator=(const SmtpTransport&) = delete;

    SendOutcome send(const MailMessage& message, const QByteArray& wire) override;

private:
    struct Handle;
    SmtpServer server_;
    QString password_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace plvx::mail
