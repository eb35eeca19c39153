/*
 * Sends one prepared message per call through libcurl's SMTP support and turns the outcome into
 * Sent, Refused, Deferred or Failed. The transport keeps one libcurl easy handle for its whole
 * life. The handle is created on the first send, and its options are reset at the start of every
 * send, so each message brings its own sender, recipient and upload. During the transfer a debug
 * callback collects the server's reply lines. After the transfer, the libcurl result code, the
 * last SMTP reply code, the error buffer and the last 4xx/5xx line together decide the kind of
 * outcome and its text. securityWord and securityFromWord translate between the encryption mode
 * and its stored word.
 */
#include "mail/smtp_transport.h"

#include <curl/curl.h>

#include <QStringList>
#include <cstring>
#include <mutex>

namespace plvx::mail {

QString securityWord(MailSecurity security) {
    switch (security) {
    case MailSecurity::None: return QStringLiteral("none");
    case MailSecurity::StartTls: return QStringLiteral("starttls");
    case MailSecurity::Tls: return QStringLiteral("ssl");
    }
    // Only reached for a value outside the three enumerators, which gives an empty word.
    return {};
}

// Compares without regard to case, so "STARTTLS" gives StartTls; any other word gives nothing.
std::optional<MailSecurity> securityFromWord(const QString& word) {
    for (const MailSecurity s : {MailSecurity::None, MailSecurity::StartTls, MailSecurity::Tls})
        if (word.compare(securityWord(s), Qt::CaseInsensitive) == 0) return s;
    return std::nullopt;
}

// Owns the easy handle and frees it with curl_easy_cleanup when the transport is destroyed.
struct SmtpTransport::Handle {
    CURL* curl = nullptr;
    ~Handle() {
        if (curl) curl_easy_cleanup(curl);
    }
};

namespace {

// The message as libcurl reads it.
struct Upload {
    const QByteArray* data;
    qsizetype offset = 0;
};

// Hands libcurl at most size*count bytes from the current offset and advances it. Once the whole
// message is delivered it returns 0, which ends the upload. For example, a 100000-byte message
// with a 65536-byte buffer gives 65536, then 34464, then 0.
size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* up = static_cast<Upload*>(user);
    const size_t n = std::min(size * count, size_t(up->data->size() - up->offset));
    std::memcpy(buffer, up->data->constData() + up->offset, n);
    up->offset += qsizetype(n);
    return n;
}

// The server's lines, as they come; what the program sends (the login among it) is not kept.
int keepReplies(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    // Only CURLINFO_HEADER_IN is kept, which for SMTP is what the server sends. Outgoing commands,
    // including AUTH, never reach the list.
    if (type == CURLINFO_HEADER_IN) {
        auto* replies = static_cast<QStringList*>(user);
        replies->append(QString::fromUtf8(data, qsizetype(size)).trimmed());
        // Holds only the last 20 lines, so a long conversation does not grow the list.
        if (replies->size() > 20) replies->removeFirst();
    }
    // libcurl requires a debug callback to return 0.
    return 0;
}

// curl_global_init must run once before any handle is made; std::call_once ensures this even when
// several threads send.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString failureText(CURLcode code, const char* detail) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("Der Mailserver ist unbekannt (Name nicht auflösbar).");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("Der Mailserver ist nicht erreichbar (keine Verbindung).");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("Der Mailserver antwortet nicht (Zeitüberschreitung).");
    case CURLE_LOGIN_DENIED: return QStringLiteral("Der Mailserver hat die Anmeldung abgelehnt (Benutzer oder Kennwort).");
    case CURLE_USE_SSL_FAILED: return QStringLiteral("Der Mailserver bietet keine Verschlüsselung (STARTTLS) an.");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Die verschlüsselte Verbindung zum Mailserver ist gescheitert (Zertifikat oder TLS).");
    default: break;
    }
    // For codes without a text of their own, the error buffer's detail is preferred; when it is
    // empty, libcurl's generic text for the code is used.
    const QString d = QString::fromUtf8(detail).trimmed();
    return QStringLiteral("Der Versand über den Mailserver ist gescheitert: %1")
        .arg(d.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : d);
}

}  // namespace

SmtpTransport::SmtpTransport(SmtpServer server, QString password)
    : server_(std::move(server)), password_(std::move(password)), handle_(std::make_unique<Handle>()) {}

SmtpTransport::~SmtpTransport() = default;

SendOutcome SmtpTransport::send(const MailMessage& message, const QByteArray& wire) {
    initCurlOnce();
    // The handle is made lazily. If curl_easy_init fails, the next send tries again.
    if (!handle_->curl) handle_->curl = curl_easy_init();
    CURL* curl = handle_->curl;
    if (!curl) return {SendOutcome::Kind::Failed, QStringLiteral("Der Versand kann nicht beginnen (libcurl).")};
    // Clears every option of the previous message, including the pointer to its recipient list,
    // which has been freed by then; live connections stay with the handle.
    curl_easy_reset(curl);

    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(server_.security == MailSecurity::Tls ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                    server_.host)
                               .arg(server_.port)
                               .toUtf8();
    const QByteArray from = '<' + message.fromAddress.toUtf8() + '>';
    const QByteArray to = '<' + message.toAddress.toUtf8() + '>';
    const QByteArray user = server_.user.toUtf8();
    const QByteArray password = password_.toUtf8();
    curl_slist* recipients = curl_slist_append(nullptr, to.constData());
    Upload upload{&wire};
    QStringList replies;
    char error[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // With CURLUSESSL_ALL, a server that cannot upgrade to TLS makes the transfer fail with
    // CURLE_USE_SSL_FAILED instead of continuing in plain text.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(server_.security == MailSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    // With an empty user, no credentials are set, so no login is attempted.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(wire.size()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    // NOSIGNAL keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, keepReplies);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &replies);
    // VERBOSE must be on, or libcurl never calls the debug function.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

    const CURLcode code = curl_easy_perform(curl);
    long reply = 0;
    // RESPONSE_CODE gives the last SMTP reply code the server sent, or 0 if none arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    curl_slist_free_all(recipients);
    // Nothing of the login stays with the handle between messages.
    curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);

    // On success, the latest kept server line is returned as the reply, or an empty text if none
    // came.
    if (code == CURLE_OK) return {SendOutcome::Kind::Sent, replies.isEmpty() ? QString() : replies.last()};
    // The answer that refused: the last one with a 4xx or 5xx code (the goodbye comes after it).
    QString last;
    for (const QString& r : replies)
        if (r.startsWith(u'4') || r.startsWith(u'5')) last = r;
    const QString detail = QString::fromUtf8(error);
    // The sender refused: no message of the run would go.
    if (detail.startsWith(QLatin1String("MAIL failed")))
        return {SendOutcome::Kind::Failed,
                QStringLiteral("Der Mailserver nimmt den Absender %1 nicht an: %2").arg(message.fromAddress, last)};
    // The recipient or the message itself refused after the login: the server's own words.
    const bool answered = reply >= 400 && reply < 600 && code != CURLE_LOGIN_DENIED && code != CURLE_USE_SSL_FAILED;
    // Only a real server reply (400 to 599) that arrives with one of these transfer codes counts
    // as a refusal of this message. A reply of 500 or above is Refused, and 400 to 499 is
    // Deferred. For example, reply 452 with CURLE_RECV_ERROR gives Deferred with the 452 line, or
    // "452" if no such line was kept.
    if (answered && (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_UPLOAD_FAILED ||
                     code == CURLE_WEIRD_SERVER_REPLY))
        return {reply >= 500 ? SendOutcome::Kind::Refused : SendOutcome::Kind::Deferred,
                last.isEmpty() ? QString::number(reply) : last};
    // Everything else, such as a failed login, no TLS, no connection or a timeout, stops the run
    // as Failed.
    return {SendOutcome::Kind::Failed, failureText(code, error)};
}

}  // namespace plvx::mail
