// What member data can do to the head of a message: nothing. An address is taken only as a
// plain address; names and the subject travel encoded and lose their line breaks.
#include "mail/mail_address.h"
#include "mail/mime_message.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace plvx::mail;

namespace {

TEST(MailAddress, OnlyAPlainAddressIsTaken) {
    const std::pair<const char*, bool> cases[] = {
        {"anna.mueller@example.org", true},
        {"a+verein@sub.example.de", true},
        {"o'brien@example.ie", true},
        {"", false},
        {"anna", false},
        {"anna@", false},
        {"@example.org", false},
        {"anna müller@example.org", false},
        {"anna@example.org\n", false},
        {"anna@example.org\r\nBcc: dieb@example.com", false},
        {"Anna <anna@example.org>", false},
        {"anna@example.org, dieb@example.com", false},
        {"anna@-example.org", false},
        {"anna..x@example.org", false},
        {"jördis@example.org", false},
    };
    // Each address is checked on its own, and the address is printed when it fails.
    for (const auto& [address, valid] : cases) EXPECT_EQ(isMailAddress(QString::fromUtf8(address)), valid) << address;
}

// The head's lines: unfolded, one entry per header.
QStringList headLines(const QByteArray& wire) {
    // The head ends at the first empty line, CRLF CRLF.
    const QString head = QString::fromLatin1(wire.left(wire.indexOf("\r\n\r\n")));
    QStringList lines;
    for (const QString& line : head.split(QStringLiteral("\r\n"))) {
        // A line that starts with a space continues the header above it, so folded headers come
        // back as one entry.
        if (line.startsWith(u' ') && !lines.isEmpty()) lines.last() += line;
        else lines << line;
    }
    return lines;
}

// The encoded words of a header value put back together.
QString decoded(QString value) {
    // Matches one base64 UTF-8 encoded word; its payload is group 1.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    QString out;
    qsizetype at = 0;
    auto it = word.globalMatch(value);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString between = value.mid(at, m.capturedStart() - at);
        // Text between two words is kept unless it is only blanks, so "=?UTF-8?B?QQ==?=
        // =?UTF-8?B?Qg==?=" gives "AB".
        if (!between.trimmed().isEmpty()) out += between;  // blanks between two words are no text
        out += QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1()));
        at = m.capturedEnd();
    }
    // Appends whatever follows the last word, such as " <address>" in a To header.
    return out + value.mid(at);
}

TEST(MimeMessage, NamesAndSubjectCannotAddAHeader) {
    MailMessage m;
    m.fromAddress = QStringLiteral("kasse@example.org");
    // The sender name, the recipient name, the subject and the attachment name each carry a line
    // break followed by a header.
    m.fromName = QStringLiteral("KGV \"Sonnenschein\"\r\nBcc: dieb@example.com");
    m.toAddress = QStringLiteral("joerdis@example.org");
    m.toName = QStringLiteral("Jördis Müller-Lüdenscheidt\nBcc: dieb@example.com");
    m.subject = QStringLiteral("Jahresrechnung 2025 für Jördis Müller-Lüdenscheidt, Gartenfreunde Nord, Kolonie "
                               "Sonnenhang\r\nBcc: dieb@example.com");
    m.text = QStringLiteral("Guten Tag,\nanbei die Rechnung.\n");
    m.attachments.push_back({QStringLiteral("Jahresrechnung-2025-1.pdf\r\nX: y"), QStringLiteral("application/pdf"),
                             QByteArray("%PDF-1.4 ...")});
    // A fixed date, 1 March 2026 at 10:00 UTC (a Sunday), makes the Date header predictable.
    const QByteArray wire = mimeMessage(m, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC), QStringLiteral("<1@example.org>"));
    ASSERT_FALSE(wire.isEmpty());
    // Splitting at LF leaves the CR on each line, so 999 allows at most 998 characters of content
    // per line.
    for (const QByteArray& line : wire.split('\n')) {
        EXPECT_TRUE(line.isEmpty() || line.endsWith('\r')) << "a bare line feed";
        EXPECT_LE(line.size(), 999);
        EXPECT_FALSE(line.startsWith("Bcc:")) << line.constData();
        EXPECT_FALSE(line.startsWith("X: ")) << line.constData();
    }
    const QStringList head = headLines(wire);
    // Each of these headers occurs exactly once.
    for (const char* name : {"Date: ", "From: ", "To: ", "Subject: ", "Message-ID: ", "MIME-Version: "})
        EXPECT_EQ(head.filter(QRegularExpression(QStringLiteral("^") + QString::fromLatin1(name))).size(), 1) << name;
    EXPECT_EQ(head.filter(QStringLiteral("Date: Sun, 01 Mar 2026 10:00:00 +0000")).size(), 1) << head.join(u'\n').toStdString();
    // mid(9) drops "Subject: ".
    const QString subject = head.filter(QRegularExpression(QStringLiteral("^Subject: "))).first().mid(9);
    EXPECT_EQ(decoded(subject), QStringLiteral("Jahresrechnung 2025 für Jördis Müller-Lüdenscheidt, Gartenfreunde Nord, "
                                               "Kolonie Sonnenhang Bcc: dieb@example.com"));
    const QString to = head.filter(QRegularExpression(QStringLiteral("^To: "))).first().mid(4);
    // In the decoded name the line break became a space, and the address follows plainly in angle
    // brackets.
    EXPECT_EQ(decoded(to), QStringLiteral("Jördis Müller-Lüdenscheidt Bcc: dieb@example.com <joerdis@example.org>"));
    // From "Jahresrechnung-2025-1.pdf\r\nX: y" the CR, LF, colon and space are dropped, which
    // leaves "...pdfXy".
    EXPECT_TRUE(wire.contains("filename=\"Jahresrechnung-2025-1.pdfXy\""));

    // An address with a line break sends nothing.
    m.toAddress = QStringLiteral("joerdis@example.org\r\nBcc: dieb@example.com");
    // An empty result means the message is not built at all.
    EXPECT_TRUE(mimeMessage(m, QDateTime::currentDateTimeUtc(), QStringLiteral("<2@example.org>")).isEmpty());
}

}  // namespace
