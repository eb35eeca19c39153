/*
 * Builds the raw bytes of an outgoing message: the header lines, then a multipart/mixed body with
 * the text as its first part and each attachment after it, all in base64. Names and the subject
 * pass through headerSafe and either stay printable ASCII or become UTF-8 encoded words.
 * mimeMessage returns nothing unless isMailAddress accepts both addresses. The boundary and the
 * Message-ID each carry a random 64-bit number.
 */
#include "mail/mime_message.h"

#include "mail/mail_address.h"

#include <QLocale>
#include <QRandomGenerator>

namespace plvx::mail {

namespace {

bool plainAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    // Text holding "=?" counts as not plain and is encoded, so a client cannot read it as an
    // encoded word; empty text counts as plain.
    return !text.contains(QStringLiteral("=?"));
}

// Base64 in lines of 76 characters, each ending CRLF.
QByteArray base64Lines(const QByteArray& data) {
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Each 76-character line gains two bytes for CRLF, which encoded.size()/38 covers; empty data
    // gives empty output.
    out.reserve(encoded.size() + encoded.size() / 38 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76) out += encoded.mid(i, 76) + "\r\n";
    return out;
}

// "Name" <address>, the name quoted or encoded, or the bare address without a name.
QByteArray mailbox(const QString& name, const QString& address) {
    const QString clean = headerSafe(name);
    // A name that cleans to nothing gives the bare address.
    if (clean.isEmpty()) return address.toLatin1();
    QByteArray shown;
    if (plainAscii(clean)) {
        QString quoted = clean;
        // Backslashes are escaped before quotes, so the backslashes added for quotes are not
        // doubled.
        quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        shown = '"' + quoted.toLatin1() + '"';
    } else {
        shown = encodedHeaderText(clean);
    }
    return shown + " <" + address.toLatin1() + '>';
}

QByteArray dateText(const QDateTime& date) {
    // The offset is in minutes: +7200 s gives "+0200" and -5400 s gives "-0130".
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QString(offset < 0 ? u'-' : u'+') + QStringLiteral("%1%2")
                                                                   .arg(std::abs(offset) / 60, 2, 10, QChar(u'0'))
                                                                   .arg(std::abs(offset) % 60, 2, 10, QChar(u'0'));
    // The C locale keeps English day and month names whatever the system locale.
    return (QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

}  // namespace

QByteArray encodedHeaderText(const QString& text) {
    const QString clean = headerSafe(text);
    if (plainAscii(clean)) return clean.toLatin1();
    // Whole characters per word: at most 45 bytes of UTF-8 give 60 of base64 and 72 in all.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty()) return;
        // Every word after the first goes on a folded continuation line.
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < clean.size(); ++i) {
        // A surrogate pair is taken as one character, so no word splits it.
        const qsizetype n = clean.at(i).isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QByteArray ch = clean.mid(i, n).toUtf8();
        i += n - 1;
        // A chunk holding 44 bytes plus a 2-byte "ü" would make 46, so the chunk is flushed first
        // and "ü" starts the next word.
        if (chunk.size() + ch.size() > 45) flush();
        chunk += ch;
    }
    flush();
    return out;
}

QString newMessageId(const QString& fromAddress, const QDateTime& date) {
    // Without '@', indexOf gives -1 and the whole address becomes the domain.
    const QString domain = fromAddress.mid(fromAddress.indexOf(u'@') + 1);
    return QStringLiteral("<%1.%2@%3>")
        .arg(date.toSecsSinceEpoch())
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'))
        .arg(domain);
}

QByteArray mimeMessage(const MailMessage& m, const QDateTime& date, const QString& messageId) {
    if (!isMailAddress(m.fromAddress) || !isMailAddress(m.toAddress)) return {};
    const QByteArray boundary =
        "=_plvx_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray out;
    out += "Date: " + dateText(date) + "\r\n";
    out += "From: " + mailbox(m.fromName, m.fromAddress) + "\r\n";
    out += "To: " + mailbox(m.toName, m.toAddress) + "\r\n";
    out += "Subject: " + encodedHeaderText(m.subject) + "\r\n";
    out += "Message-ID: " + headerSafe(messageId).toLatin1() + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    out += "\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    QString text = m.text;
    // CRLF is reduced to LF first so it is not doubled: "a\r\nb\nc" becomes "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    out += base64Lines(text.toUtf8());
    for (const MailAttachment& a : m.attachments) {
        // The program names its files itself; anything else in a name is left out.
        QString name;
        for (const QChar c : a.fileName)
            if (c.isLetterOrNumber() ? c.unicode() < 0x80 : QStringLiteral("-_.").contains(c)) name += c;
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + headerSafe(a.mimeType).toLatin1() + "; name=\"" + name.toLatin1() + "\"\r\n";
        out += "Content-Disposition: attachment; filename=\"" + name.toLatin1() + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Lines(a.data);
    }
    // The closing boundary ends with "--".
    out += "--" + boundary + "--\r\n";
    return out;
}

}  // namespace plvx::mail
