// The dispatch run inside the program, with a transport that takes every message: what a
// take-back of the invoice run does to the record of what went.
#include "billing/invoice_mail.h"
#include "billing/invoice_run.h"
#include "billing/invoice_takeback.h"
#include "mail/mail_account.h"
#include "yearly/demo.h"
#include "support/test_support.h"

using namespace plvx;

namespace {

class TakingTransport final : public mail::MailTransport {
public:
    mail::SendOutcome send(const mail::MailMessage& m, const QByteArray&) override {
        sent << m.toAddress;
        return {mail::SendOutcome::Kind::Sent, QStringLiteral("250 OK")};
    }
    QStringList sent;
};

// The demo's master data with the invoices of 2026 and a mail account.
class InvoiceMailRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(yearly::fillDemoAssociation(app, {25, 3}));
        mail::MailAccount account = mail::loadMailAccount(assoc.db());
        account.server = {QStringLiteral("127.0.0.1"), 25, mail::MailSecurity::None, QString()};
        account.from = QStringLiteral("kasse@example.org");
        ASSERT_TRUE(mail::saveMailAccount(app, account, QString()));
        const auto created = billing::runInvoiceCreation(app, QStringLiteral("01.03.2026"));
        ASSERT_TRUE(created && created->created);
    }

    test::TestAssociation assoc;
    AppContext app = assoc.app();
    const billing::PdfRenderer render = [](const reports::ReportRequest&) { return std::optional<QByteArray>("%PDF-1.4"); };
    TakingTransport transport;
};

// Invoices taken back and made anew are new letters: they go again, once.
TEST_F(InvoiceMailRun, ATakenBackRunSendsItsNewInvoicesAgain) {
    const billing::InvoiceMailChoice choice{2026, QStringLiteral("15.03.2026")};
    const auto first = billing::sendInvoiceMails(app, choice, transport, render);
    ASSERT_TRUE(first);
    ASSERT_GT(first->sent, 3);
    const int sent = int(transport.sent.size());
    ASSERT_TRUE(billing::sendInvoiceMails(app, choice, transport, render));
    EXPECT_EQ(transport.sent.size(), sent);

    assoc.ui.answerOkCancel(true);  // "Die Jahresrechnungen werden zurückgenommen!"
    ASSERT_TRUE(billing::takeBackInvoiceRun(app)) << assoc.ui.texts("error").join(u'\n').toStdString();
    EXPECT_EQ(assoc.db().scalar("SELECT COUNT(*) FROM MAILVERSAND").toInt(), 0);
    const auto created = billing::runInvoiceCreation(app, QStringLiteral("02.03.2026"));
    ASSERT_TRUE(created && created->created);
    const auto again = billing::sendInvoiceMails(app, choice, transport, render);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->sent, first->sent);
    EXPECT_EQ(again->before, 0);
}

// A reminder goes to each invoice still open, at most once a day.
TEST_F(InvoiceMailRun, RemindersGoToTheOpenInvoicesOnceADay) {
    // Half of them paid.
    assoc.db().exec("UPDATE JAHRESRECHNUNG SET Restbetrag = 0 WHERE Rechnungsnr % 2 = 0");
    const QStringList open = [&] {
        QStringList a;
        for (const auto& r : assoc.db().select("SELECT p.EMail1 FROM JAHRESRECHNUNG j JOIN PERSON p ON p.PNr = j.PNr "
                                               "WHERE j.Restbetrag > 0 AND p.EMail1 <> '' ORDER BY p.Name, p.Vorname, j.Rechnungsnr"))
            a << r.text("EMail1");
        return a;
    }();
    ASSERT_GT(open.size(), 1);
    const billing::InvoiceMailChoice choice{2026, QStringLiteral("15.03.2026"), billing::InvoiceMailKind::Reminder};
    ASSERT_TRUE(billing::sendInvoiceMails(app, choice, transport, render));
    EXPECT_EQ(transport.sent, open);
    ASSERT_TRUE(billing::sendInvoiceMails(app, choice, transport, render));
    EXPECT_EQ(transport.sent, open);  // not again today
    assoc.clock.set(QDateTime(QDate(2026, 3, 20), QTime(9, 0)));
    ASSERT_TRUE(billing::sendInvoiceMails(app, choice, transport, render));
    EXPECT_EQ(transport.sent, open + open);
}

}  // namespace
