// What plvx-cli answers when an invoice run or a payment is refused: the person whose invoice
// failed, each failure once, and what is wrong with an amount.
#include "invoice_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace plvx;

namespace {

class InvoiceAnswers : public test::InvoiceTest {
protected:
    test::CliResult cli(const QStringList& args) {
        return test::runCliOn(assoc, "01.03.2026", args);
    }
    void SetUp() override {
        fees("a", "20,00", "40,00");
        person(56, "Adler", "Anna");
        person(57, "Paechter", "Paul");
        person(58, "Zander", "Zoe");
    }
};

TEST_F(InvoiceAnswers, AFailedRunNamesThePersonEachFailureOnce) {
    // The invoice of one person cannot be written.
    db.exec("CREATE TRIGGER refuse57 BEFORE INSERT ON JAHRESRECHNUNG WHEN NEW.PNr = 57 "
            "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END");
    test::CliResult r = cli({"--yes", "invoices", "create", "--date", "01.03.2026"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Fehler: Fehler bei der Erstellung der Jahresrechnungen!")) << r.err.toStdString();
    EXPECT_EQ(r.err.count("Fehler: 57:Paechter,Paul"), 1) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Fehler: 56:")) << r.err.toStdString();
    EXPECT_EQ(count("JAHRESRECHNUNG"), 0);

    // No posting can be written: the cause is told once, not once per invoice and again as an
    // information, and the protocol names every invoice left unposted.
    db.exec("DROP TRIGGER refuse57");
    db.exec("CREATE TRIGGER refuseBooking BEFORE INSERT ON BUCHUNG BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END");
    r = cli({"--yes", "invoices", "create", "--date", "01.03.2026"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.count("abgelehnt"), 1) << r.err.toStdString();
    for (const char* line : {"Fehler: 56:Adler,Anna", "Fehler: 57:Paechter,Paul", "Fehler: 58:Zander,Zoe"})
        EXPECT_EQ(r.err.count(QString::fromUtf8(line)), 1) << line << "\n" << r.err.toStdString();
}

TEST_F(InvoiceAnswers, PaymentAmountsSayWhatIsWrong) {
    ASSERT_EQ(cli({"payment-accounts", "default"}).exitCode, 0);
    billed(60, "Gutschrift", "u", "12345", "-20,00");
    billed(61, "Zahler", "u", "12345", "50,00");

    test::CliResult r = cli({"--yes", "payment", "book", "2026061", "--betrag", "1,005"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("'1,005' hat mehr als zwei Nachkommastellen")) << r.err.toStdString();

    // A credit is paid out as a negative amount; typed positive, the refusal says so.
    r = cli({"--yes", "payment", "book", "2026060", "--betrag", "20,00"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Fehler: Betrag darf Restbetrag nicht überschreiten!\n")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--betrag -20,00")) << r.err.toStdString();
    EXPECT_EQ(count("ZAHLUNG"), 0);
    r = cli({"--yes", "payment", "book", "2026060", "--betrag", "-20,00"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(cli({"help", "payment", "book"}).out.contains("negativ")) ;
}

}  // namespace
