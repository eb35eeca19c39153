// The annual invoices by e-mail, end to end: plvx-cli sends from the demo association through a
// mail server on the loopback address (Debian's aiosmtpd), which reads each message back with
// Python's own e-mail parser; poppler reads the attachments.
#include "common/money.h"
#include "storage/database.h"
#include "support/pdf_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <map>

using namespace plvx;

namespace {

// Returns PLVX_SOURCE_DIR when it is set and not empty, otherwise the compiled-in default; the
// server below uses it to find its Python script.
QString sourceDir() {
    const QString env = qEnvironmentVariable("PLVX_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(PLVX_SOURCE_DIR_DEFAULT) : env;
}

// The server of tests/mail/smtp_server.py, with a login.
class MailServer {
public:
    // Starts the Python server with the folder and login, then reads its output line by line,
    // waiting up to 10 s for each, until a line such as "port 40123" gives mid(5) = "40123" and so
    // port 40123. If the process ends or stays silent first, port_ stays 0, which the test checks
    // right after construction.
    MailServer(const QString& folder, const QString& user, const QString& password) : folder_(folder) {
        QDir().mkpath(folder);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {sourceDir() + QStringLiteral("/tests/mail/smtp_server.py"), folder, QStringLiteral("--user"), user,
                        QStringLiteral("--password"), password});
        while (process_.waitForReadyRead(10000)) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("port "))) {
                port_ = line.mid(5).toInt();
                return;
            }
        }
    }
    // Stops the process even when an assertion leaves the test early.
    ~MailServer() { stop(); }
    // The test also calls this directly to make the server unreachable; the destructor then calls
    // it a second time.
    void stop() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    int port() const { return port_; }
    // The messages taken so far, in order.
    std::vector<QJsonObject> messages() const {
        // Parses every *.json file in the folder in file-name order, one object per file; a file
        // that is not a JSON object yields an empty object.
        std::vector<QJsonObject> out;
        for (const QString& name : QDir(folder_).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
            out.push_back(QJsonDocument::fromJson(test::fileBytes(QDir(folder_).filePath(name))).object());
        return out;
    }

private:
    // Folder the server writes its message files into; the constructor creates it.
    QString folder_;
    QProcess process_;
    // Stays 0 until the server announces its port.
    int port_ = 0;
};

// What one 2025 invoice should produce, keyed by its invoice number and read after the addresses
// are changed.
struct Invoice {
    qint64 rnr;
    QString name, vorname, address;
    Money amount;
};

// The steps run in a fixed order on one association: a wrong password, the right one, a second
// run, reminders, a stopped server, and finally the password check. Later steps rely on the
// MAILVERSAND rows the earlier ones left.
TEST(InvoiceMail, EachInvoiceWithAnAddressGoesOnceAsItsLetterTheOthersToPaper) {
    // "aus" keeps the password in its file instead of a desktop keyring.
    qputenv("PLVX_KEYRING", "aus");
    test::TempStartDir dir{QString()};
    const QString password = QStringLiteral("Kl3ingarten-Geheimnis");
    QStringList said;  // everything the runs printed
    // Each run gets the demo association and the fixed day 01.03.2026, and everything it prints is
    // collected in said for the final password check.
    auto cli = [&](const QStringList& args) {
        const test::CliResult r = test::runCli(dir.startDir(), QStringList{"--verein", "Demo", "--today", "01.03.2026"} + args);
        said << r.out << r.err;
        return r;
    };
    // A fixed member count and seed make the demo data the same on every run.
    ASSERT_EQ(cli({"--yes", "demo", "--members", "30", "--seed", "2"}).exitCode, 0);
    const QString dbFile = dir.path(QStringLiteral("Demo/Daten/plvx.db"));
    // Opens the database anew on each call, so the count includes what the CLI processes have
    // committed.
    auto count = [&](const char* sql) { return storage::Database::open(dbFile)->scalar(QString::fromUtf8(sql)).toInt(); };

    // Three members with an address the server refuses for good, refuses for now, or that
    // would add a header.
    std::map<qint64, Invoice> invoices;
    {
        auto db = storage::Database::open(dbFile);
        const auto withAddress = db->select("SELECT j.PNr FROM JAHRESRECHNUNG j JOIN PERSON p ON p.PNr = j.PNr "
                                            "WHERE j.Rechnungsjahr = '2025' AND p.EMail1 <> '' ORDER BY j.PNr");
        // Indices 0 to 4 are changed below, so at least six are required to leave one ordinary
        // address besides them.
        ASSERT_GE(withAddress.size(), 6u);
        // The first address is refused for good (550), the second for now (451), and the third
        // carries a line break with a Bcc header line.
        const char* odd[] = {"abgelehnt@example.org", "spaeter@example.org", "x@example.org\r\nBcc: dieb@example.com"};
        for (int i = 0; i < 3; ++i)
            db->exec("UPDATE PERSON SET EMail1 = ? WHERE PNr = ?", {QString::fromUtf8(odd[i]), withAddress[size_t(i)].toInt("PNr")});
        // Two of the others have not paid yet (for the reminders).
        for (size_t i = 3; i < 5; ++i)
            db->exec("UPDATE JAHRESRECHNUNG SET Restbetrag = Rechnungsbetrag WHERE PNr = ? AND Rechnungsjahr = '2025'",
                     {withAddress[i].toInt("PNr")});
        // Read after the updates, so each Invoice holds the changed address.
        for (const auto& r : db->select("SELECT j.Rechnungsnr, j.Rechnungsbetrag, p.Name, p.Vorname, p.EMail1 FROM JAHRESRECHNUNG j "
                                        "JOIN PERSON p ON p.PNr = j.PNr WHERE j.Rechnungsjahr = '2025'"))
            invoices[r.integer("Rechnungsnr")] = {r.integer("Rechnungsnr"), r.text("Name"), r.text("Vorname"), r.text("EMail1"),
                                                  r.money("Rechnungsbetrag")};
    }

    const QString box = dir.path(QStringLiteral("postfach"));
    MailServer server(box, QStringLiteral("kasse"), password);
    ASSERT_GT(server.port(), 0);
    const QString passwordFile = dir.path(QStringLiteral("kennwort.txt"));
    // Writes the password with a newline into its file and sets up the account on the loopback
    // address without TLS, so the password never appears on a command line.
    auto setup = [&](const QString& pw) {
        test::writeTextFile(passwordFile, pw + u'\n');
        return cli({"mail", "setup", "--host", "127.0.0.1", "--port", QString::number(server.port()), "--tls", "none",
                    "--user", "kasse", "--password-file", passwordFile, "--from", "kasse@example.org"});
    };

    // A wrong password: the server refuses the login, nothing goes, nothing is recorded.
    ASSERT_EQ(setup(QStringLiteral("falsch")).exitCode, 0);
    // With the refused login the run ends with exit code 1.
    test::CliResult r = cli({"invoices", "mail", "--year", "2025", "--faellig", "20.03.2026"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Der Mailserver hat die Anmeldung abgelehnt"))) << r.err.toStdString();
    EXPECT_TRUE(server.messages().empty());
    // MAILVERSAND keeps a record per dispatch; a refused login must leave it empty.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAILVERSAND"), 0);

    ASSERT_EQ(setup(password).exitCode, 0);
    r = cli({"invoices", "mail", "--year", "2025", "--faellig", "20.03.2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Every message: to the member's address, with the subject and text, its letter attached.
    std::multiset<QString> expected, got;
    for (const auto& [rnr, inv] : invoices)
        if (inv.address.endsWith(QStringLiteral("@example.org")) && !inv.address.startsWith(QStringLiteral("abgelehnt")) &&
            !inv.address.startsWith(QStringLiteral("spaeter")))
            expected.insert(QStringLiteral("%1 %2").arg(rnr).arg(inv.address));
    const auto messages = server.messages();
    for (const QJsonObject& m : messages) {
        const QJsonArray attachments = m["attachments"].toArray();
        // Every message must carry exactly one attachment, the invoice letter.
        ASSERT_EQ(attachments.size(), 1);
        const QJsonObject pdf = attachments[0].toObject();
        // A file name such as "Jahresrechnung-2025-17.pdf" gives "17.pdf" as its third '-'
        // section, and "17" before the dot.
        const qint64 rnr = pdf["filename"].toString().section(u'-', 2, 2).section(u'.', 0, 0).toLongLong();
        ASSERT_TRUE(invoices.count(rnr)) << pdf["filename"].toString().toStdString();
        const Invoice& inv = invoices[rnr];
        // The first envelope recipient, which is the address the server actually delivered to.
        const QString to = m["rcpt_tos"].toArray()[0].toString();
        got.insert(QStringLiteral("%1 %2").arg(rnr).arg(to));
        EXPECT_EQ(m["mail_from"].toString(), QStringLiteral("kasse@example.org"));
        // The server's parser hands back the decoded To header, so the name must come out as
        // "Vorname Name <address>".
        EXPECT_EQ(m["to"].toString(), QStringLiteral("%1 %2 <%3>").arg(inv.vorname, inv.name, inv.address));
        EXPECT_EQ(m["subject"].toString(), QStringLiteral("Ihre Jahresrechnung 2025"));
        EXPECT_TRUE(m["text"].toString().contains(QStringLiteral("über %1 €").arg(inv.amount.toGerman())));
        EXPECT_TRUE(m["text"].toString().contains(QStringLiteral("bis zum 20.03.2026")));
        EXPECT_EQ(pdf["type"].toString(), QStringLiteral("application/pdf"));
        // The attachment was saved to a file, and its text is extracted to check the number, the
        // name and the amount.
        const QString letter = test::pdfText(pdf["file"].toString());
        for (const QString& part : QStringList{QString::number(rnr), inv.vorname + u' ' + inv.name, inv.amount.toGerman()})
            EXPECT_TRUE(letter.contains(part)) << rnr << ": " << part.toStdString();
        // The line break in the third address must not have produced a Bcc header.
        EXPECT_FALSE(m["headers"].toArray().contains(QStringLiteral("Bcc")));
    }
    // Multisets also catch an invoice sent twice.
    EXPECT_EQ(got, expected);
    // Each delivered message has exactly one record with Versendet set.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAILVERSAND WHERE Versendet <> 0"), int(expected.size()));

    // The protocol lists who gets paper, and why.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Per E-Mail versandt: %1").arg(expected.size())));
    // The paper list is the text between "Auf Papier: " and "Beim nächsten".
    const QString paper = r.out.section(QStringLiteral("Auf Papier: "), 1).section(QStringLiteral("Beim nächsten"), 0, 0);
    EXPECT_TRUE(paper.contains(QStringLiteral("abgelehnt@example.org abgelehnt: 550 5.1.1"))) << r.out.toStdString();
    // The protocol shows the line break of the address as a space.
    EXPECT_TRUE(paper.contains(QStringLiteral("E-Mail-Adresse ungültig (x@example.org Bcc: dieb@example.com)")));
    EXPECT_TRUE(paper.contains(QStringLiteral("keine E-Mail-Adresse")));
    // Only the address refused for now is kept for the next run.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Beim nächsten Versand erneut: 1\n")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("spaeter@example.org vorerst abgelehnt: 451")));
    // The permanent refusal is recorded as a paper case for its address.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAILVERSAND WHERE Papier <> 0 AND Adresse = 'abgelehnt@example.org'"), 1);

    // A second run sends nothing twice: only the one refused for now is tried again.
    r = cli({"invoices", "mail", "--year", "2025", "--faellig", "20.03.2026"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The box does not grow: sent ones are skipped, and the one refused for now is refused again.
    EXPECT_EQ(server.messages().size(), messages.size());
    EXPECT_TRUE(r.out.contains(QStringLiteral("Per E-Mail versandt: 0\n")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Schon früher per E-Mail versandt: %1").arg(expected.size())));
    EXPECT_TRUE(r.out.contains(QStringLiteral("abgelehnt@example.org früher abgelehnt: 550")));

    // Reminders go to the open invoices with an address, their letter attached once more.
    std::multiset<QString> open;
    {
        // Open invoices with an ordinary address, as "rnr address remainder", in the form the
        // reminders are compared in.
        auto db = storage::Database::open(dbFile);
        for (const auto& row : db->select("SELECT j.Rechnungsnr, j.Restbetrag, p.EMail1 FROM JAHRESRECHNUNG j JOIN PERSON p "
                                          "ON p.PNr = j.PNr WHERE j.Rechnungsjahr = '2025' AND j.Restbetrag > 0 AND "
                                          "p.EMail1 LIKE '%@example.org' AND p.EMail1 NOT LIKE 'abgelehnt%' AND "
                                          "p.EMail1 NOT LIKE 'spaeter%'"))
            open.insert(QStringLiteral("%1 %2 %3").arg(row.integer("Rechnungsnr")).arg(row.text("EMail1"),
                                                                                        row.money("Restbetrag").toGerman()));
    }
    // Without open invoices the comparison below would prove nothing.
    ASSERT_FALSE(open.empty());
    // The reminders get their own due date.
    r = cli({"reminders", "mail", "--year", "2025", "--faellig", "31.03.2026"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto all = server.messages();
    std::multiset<QString> reminded;
    // The second invoice run added no messages, so everything after the first run's count is a
    // reminder.
    for (size_t i = messages.size(); i < all.size(); ++i) {
        const QJsonObject& m = all[i];
        EXPECT_EQ(m["subject"].toString(), QStringLiteral("Erinnerung: Ihre Jahresrechnung 2025"));
        const QString rnr = m["attachments"].toArray()[0].toObject()["filename"].toString().section(u'-', 2, 2).section(u'.', 0, 0);
        // The amount is the word after " noch ", so "noch 85,00 €" gives "85,00".
        const QString amount = m["text"].toString().section(QStringLiteral(" noch "), 1).section(u' ', 0, 0);
        reminded.insert(QStringLiteral("%1 %2 %3").arg(rnr, m["rcpt_tos"].toArray()[0].toString(), amount));
    }
    EXPECT_EQ(reminded, open);

    // A server that is gone stops the run with its reason; nothing new is recorded.
    server.stop();
    // Records before the run; the failed run must add none.
    const int records = count("SELECT COUNT(*) FROM MAILVERSAND");
    // No --faellig is given; the run still fails, on the connection.
    r = cli({"invoices", "mail", "--year", "2025"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Der Mailserver ist nicht erreichbar"))) << r.err.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAILVERSAND"), records);

    // The password was never shown and went nowhere but its file.
    for (const QString& f : {dbFile, dir.path(QStringLiteral("Demo/Protokol.log"))})
        EXPECT_FALSE(test::fileBytes(f).contains(password.toUtf8())) << f.toStdString();
    // Covers the output of every CLI run collected through the cli lambda.
    EXPECT_FALSE(said.join(u'\n').contains(password));
}

}  // namespace
