// The windows of the dispatch by e-mail: the mail account from the association data, and
// "Per E-Mail" in the invoice print window, after which "Nur Papier" prints what is left.
#include "billing/invoice_mail.h"
#include "billing/ui/invoice_print_dialog.h"
#include "mail/mail_account.h"
#include "mail/secret_store.h"
#include "mail/ui/mail_account_dialog.h"
#include "masterdata/ui/verein_dialog.h"
#include "support/gui_app.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace plvx;

namespace {

// The mail button of the association dialog opens TFMailKonto through the dialog runner, which
// fills the window instead of a user.
TEST(MailWindows, TheAccountIsSetUpFromTheAssociationData) {
    test::guiApp();
    qputenv("PLVX_KEYRING", "aus");
    test::TestAssociation assoc;
    AppContext app = assoc.app();
    masterdata::TFStammVereinPflegen verein(app);
    bool shown = false;
    // Stands in for the modal run of the dialog, and its return value counts as the dialog's
    // result.
    verein.setDialogRunner([&](QDialog& d) {
        auto* w = qobject_cast<mail::TFMailKonto*>(&d);
        EXPECT_NE(w, nullptr);
        if (!w) return int(QDialog::Rejected);
        shown = true;
        QTest::keyClicks(w->server(), QStringLiteral("smtp.example.org"));
        // Chooses the entry whose item data is "ssl", which is stored as MailSecurity::Tls.
        w->security()->setCurrentIndex(w->security()->findData(QStringLiteral("ssl")));
        w->port()->setValue(465);
        QTest::keyClicks(w->user(), QStringLiteral("kasse@example.org"));
        QTest::keyClicks(w->password(), QStringLiteral("geheim"));
        // A sender that is none is refused and the window stays.
        QTest::keyClicks(w->from(), QStringLiteral("kasse"));
        w->okButton()->click();
        EXPECT_EQ(assoc.ui.texts("error"), QStringList{"Die Absenderadresse \"kasse\" ist keine gültige E-Mail-Adresse."});
        EXPECT_EQ(w->result(), 0);
        QTest::keyClicks(w->from(), QStringLiteral("@example.org"));
        w->okButton()->click();
        return w->result();
    });
    verein.mailButton()->click();
    ASSERT_TRUE(shown);
    const mail::MailAccount a = mail::loadMailAccount(assoc.db());
    EXPECT_EQ(a.server.host, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(a.server.port, 465);
    EXPECT_EQ(a.server.security, mail::MailSecurity::Tls);
    EXPECT_EQ(a.from, QStringLiteral("kasse@example.org"));
    EXPECT_EQ(mail::accountPassword(assoc.paths(), a).password, QStringLiteral("geheim"));

    // Opened again it shows no password, only that one is kept; left empty it stays.
    mail::TFMailKonto again(app);
    // A newly opened window leaves the password field empty and uses its placeholder to say that
    // one is kept.
    EXPECT_TRUE(again.password()->text().isEmpty());
    EXPECT_FALSE(again.password()->placeholderText().isEmpty());
    // OK with the field left empty keeps the stored password.
    again.okButton()->click();
    EXPECT_EQ(mail::accountPassword(assoc.paths(), mail::loadMailAccount(assoc.db())).password, QStringLiteral("geheim"));
}

// Takes every message and refuses one address for good.
class RecordingTransport final : public mail::MailTransport {
public:
    // Refuses addresses beginning with "abgelehnt" with 550 and records every other recipient; the
    // encoded message must never be empty.
    mail::SendOutcome send(const mail::MailMessage& m, const QByteArray& wire) override {
        if (m.toAddress.startsWith(QStringLiteral("abgelehnt"))) return {mail::SendOutcome::Kind::Refused, QStringLiteral("550 nein")};
        EXPECT_FALSE(wire.isEmpty());
        sent << m.toAddress;
        return {mail::SendOutcome::Kind::Sent, QStringLiteral("250 OK")};
    }
    QStringList sent;
};

// The window owns its transport; this one hands the messages on to the test's.
class ForwardingTransport final : public mail::MailTransport {
public:
    // The factory hands the window a new transport it will own, so this one only refers to the
    // test's RecordingTransport, which outlives the window.
    explicit ForwardingTransport(mail::MailTransport& to) : to_(to) {}
    mail::SendOutcome send(const mail::MailMessage& m, const QByteArray& wire) override { return to_.send(m, wire); }

private:
    mail::MailTransport& to_;
};

TEST(MailWindows, PerEMailSendsTheLettersAndLeavesTheRestForPaper) {
    test::guiApp();
    test::TempStartDir dir{QString()};
    ASSERT_EQ(test::runCli(dir.startDir(), {"--verein", "Demo", "--today", "01.03.2026", "--yes", "demo", "--members", "20",
                                            "--seed", "4"})
                  .exitCode,
              0);
    // An account without user or password; the window's transport comes from mailAction below.
    ASSERT_EQ(test::runCli(dir.startDir(), {"--verein", "Demo", "mail", "setup", "--host", "127.0.0.1", "--port", "25",
                                            "--tls", "none", "--from", "kasse@example.org"})
                  .exitCode,
              0);
    const AssociationPaths paths{dir.startDir(), QStringLiteral("Demo")};
    auto db = storage::Database::open(paths.databaseFile());
    // The first person with an address gets one the transport refuses.
    db->exec("UPDATE PERSON SET EMail1 = 'abgelehnt@example.org' WHERE PNr = (SELECT MIN(PNr) FROM PERSON WHERE EMail1 <> '')");
    const int invoices = db->scalar("SELECT COUNT(*) FROM JAHRESRECHNUNG WHERE Rechnungsjahr = '2025'").toInt();
    // Counts invoices whose person has either address, EMail1 or EMail2.
    const int withAddress = db->scalar("SELECT COUNT(*) FROM JAHRESRECHNUNG j JOIN PERSON p ON p.PNr = j.PNr WHERE "
                                       "j.Rechnungsjahr = '2025' AND (p.EMail1 <> '' OR p.EMail2 <> '')").toInt();
    ASSERT_GT(withAddress, 2);
    FixedClock clock(QDate(2026, 3, 1));
    ScriptedInteraction ui;
    ProtocolLog log(paths.associationDir(), clock);
    // Built by hand so the window works on the same database handle the test queries.
    AppContext app{*db, ui, log, clock, paths};

    billing::TFAbJahresDruck window(app);
    ASSERT_EQ(window.years()->currentData().toInt(), 2025);
    RecordingTransport transport;
    int protocols = 0;
    // The first function makes the transport for each dispatch; the second counts how often the
    // protocol is shown.
    window.mailAction = {[&] { return std::unique_ptr<mail::MailTransport>(new ForwardingTransport(transport)); },
                         [&] { ++protocols; }};
    // Answers the question for the due date.
    ui.answerText(QStringLiteral("20.03.2026"));
    window.email()->click();
    // Every invoice with an address is sent except the refused one.
    EXPECT_EQ(transport.sent.size(), withAddress - 1);
    EXPECT_EQ(protocols, 1);
    // After the dispatch the window switches to "Nur Papier" for what is left.
    EXPECT_TRUE(window.paperOnly()->isChecked());

    // "Vorschau" now shows the letters of those without e-mail and of the refused one.
    int letters = -1;
    // Instead of opening a preview, counts the invoices with RNr > 0 at that moment.
    window.showPreview = [&](const reports::ReportRequest&) {
        letters = db->scalar("SELECT COUNT(*) FROM JAHRESRECHNUNG WHERE RNr > 0").toInt();
    };
    window.vorschau()->click();
    // Those without an address plus the refused one; with 20 sent out of the invoices, that is the
    // total minus 20.
    EXPECT_EQ(letters, invoices - (withAddress - 1));
}

}  // namespace
