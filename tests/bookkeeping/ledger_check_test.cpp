// The books checked from outside: hundreds of generated vouchers go through voucher entry and
// the posting run, the journal is exported with plvx-cli, and `ledger` must find the same
// balance on every account as KONTO holds and as the rule worked out here independently gives.
// The commands of the books are also run the way a treasurer types them.
#include "bookkeeping/opening_balances.h"
#include "bookkeeping/voucher_entry.h"
#include "books_fixture.h"
#include "ledger_support.h"
#include "common/dates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <random>

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;
using plvx::test::centsOf;
using plvx::test::cli;
using plvx::test::ledgerBalances;

namespace {

// Runs on the Books fixture unchanged; the tests use its confirm, open, acc and year.
class LedgerCheck : public test::Books {};

TEST_F(LedgerCheck, HundredsOfGeneratedVouchersAgreeWithLedgerToTheCent) {
    // The closing method is confirmed before any account is opened. The gross test further down
    // uses "e" instead.
    confirm("b");
    // Each voucher is drawn between two of these accounts. Their tax kinds decide which keys a
    // pair may use.
    const std::vector<int> accounts{1000, 1200, 1410, 1600, 2900, 4000, 4001, 5900, 8000, 8001};
    QMap<int, QString> kind;  // tax kind by KNr
    for (int knr : accounts) {
        open(knr);
        kind[knr] = acc(knr).steuerart();
    }
    // Keys 1 and 3 are at 19 % and keys 2 and 4 at 7 %. Keys 1 and 2 apply to kind "m" and post to
    // 1776 and 1771; keys 3 and 4 apply to kind "v" and post to 1576 and 1571.
    const QMap<QString, int> rate{{"1", 19}, {"2", 7}, {"3", 19}, {"4", 7}};
    const QMap<QString, int> taxAccount{{"1", 1776}, {"2", 1771}, {"3", 1576}, {"4", 1571}};
    const QMap<QString, QString> kindOfKey{{"1", "m"}, {"2", "m"}, {"3", "v"}, {"4", "v"}};

    // The expected books in cents, debit positive, worked out here from the rule.
    QMap<int, qint64> expected;
    // The rule rebuilt by hand. With key 0, or when the account's kind is not the key's kind, the
    // full amount goes on the account. Otherwise the gross amount splits into net on the account
    // and tax on the key's tax account. Debits count positive.
    auto postExpected = [&](int knr, bool debit, qint64 amount, const QString& key) {
        const qint64 sign = debit ? 1 : -1;
        if (key != QLatin1String("0") && kind[knr] == kindOfKey[key]) {
            const qint64 p = rate[key];
            // This is amount·p/(100+p) rounded half up in integers. Adding (100+p) before dividing
            // by 2·(100+p) adds one half. Example: 11900 cents at 19 gives (452200+119)/238 =
            // 1900, so the net is 10000. At 7, 100 cents gives 1507/214 = 7. All amounts are
            // positive, so half up is half away from zero.
            const qint64 tax = (2 * amount * p + (100 + p)) / (2 * (100 + p));  // half away from zero
            expected[knr] += sign * (amount - tax);
            expected[taxAccount[key]] += sign * tax;
        } else {
            expected[knr] += sign * amount;
        }
    };

    // Each opening balance enters the expected books twice: on its account, and with the opposite
    // side on 9000.
    OpeningBalances ob(app);
    ASSERT_TRUE(ob.open());
    const struct {
        int knr;
        qint64 cents;
        const char* side;
    } openings[] = {{1000, 50000, "s"}, {1200, 1000000, "s"}, {1600, 200000, "h"}};
    for (const auto& o : openings) {
        // The amount is given as plain money text, and the side as "s" (debit) or "h" (credit).
        ASSERT_TRUE(ob.set(acc(o.knr).IKNr, "01.01.2026", Money::fromCents(o.cents).toPlain(), o.side));
        const bool debit = QLatin1String(o.side) == QLatin1String("s");
        postExpected(o.knr, debit, o.cents, "0");
        postExpected(9000, !debit, o.cents, "0");
    }

    // The fixed seed makes every run generate the same 375 vouchers.
    std::mt19937 random(20260301);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    VoucherEntry entry(app);
    ASSERT_TRUE(entry.open(year));
    int vouchers = 0;
    for (int batch = 0; batch < 3; ++batch) {
        for (int i = 0; i < 125; ++i) {
            if (i == 40) {  // one group per batch, opened with a carry-over
                ASSERT_TRUE(entry.confirmSum());
                ASSERT_TRUE(entry.beginVortrag());
                ASSERT_EQ(entry.storeVortrag("250,00", "02.01.2026", "h", "1200"), VoucherField::None);
            }
            if (i == 50) {
                ASSERT_TRUE(entry.confirmSum());
            }
            // The counter-account is drawn again until it differs from the account.
            const int k = accounts[size_t(pick(int(accounts.size())))];
            int g = k;
            while (g == k) g = accounts[size_t(pick(int(accounts.size())))];
            // Key 0 is always allowed. Tax keys are offered only when the kinds differ: 1 or 2 if
            // either side is "m", 3 or 4 if either is "v".
            QStringList keys{"0"};
            if (kind[k] != kind[g]) {
                if (kind[k] == QLatin1String("m") || kind[g] == QLatin1String("m")) keys << "1" << "2";
                if (kind[k] == QLatin1String("v") || kind[g] == QLatin1String("v")) keys << "3" << "4";
            }
            // When both accounts are of kind "-", one draw in five forces key 1. Neither side
            // matches it, so postExpected books the full amount on both.
            if (kind[k] == QLatin1String("-") && kind[g] == QLatin1String("-") && pick(5) == 0)
                keys = QStringList{"1"};  // a key without a tax account
            const QString key = keys[pick(int(keys.size()))];
            // Amounts run from 1 cent to 5000,00.
            const qint64 cents = 1 + pick(500000);
            const bool debit = pick(2) == 0;

            ASSERT_TRUE(entry.startLine());
            VoucherDraft& d = entry.draft();
            // addDays(0..58) spreads the dates from 1 January to 28 February 2026.
            d.Datum = formatDate(QDate(2026, 1, 1).addDays(pick(59)));
            d.Konto = QString::number(k);
            d.Gegenkonto = QString::number(g);
            d.Betrag = Money::fromCents(cents).toPlain();
            d.Buchungstyp = debit ? kSoll : kHaben;
            d.Steuerschluessel = key;
            d.Belegnr = QStringLiteral("R%1").arg(++vouchers);
            d.Text = QStringLiteral("Beleg %1").arg(vouchers);
            // On failure, the UI's error texts are printed alongside the field that was refused.
            ASSERT_EQ(entry.storeLine(), VoucherField::None) << a.ui.texts("error").join(u'|').toStdString();
            // Both sides go through the same rule on opposite sides, so a taxed voucher moves its
            // tax account twice.
            postExpected(k, debit, cents, key);
            postExpected(g, !debit, cents, key);
        }
        ASSERT_TRUE(entry.confirmSum());
        const PostingSummary s = entry.post(false);
        ASSERT_EQ(s.failed, 0);
        // Each batch posts its 125 lines, the carry-over and three group sums.
        ASSERT_EQ(s.posted, 125 + 4);  // with the carry-over and three group sums
        entry.close();
        // The entry is reopened so the next batch starts fresh.
        ASSERT_TRUE(entry.open(year));
    }
    ASSERT_EQ(vouchers, 375);

    const QString journal = a.paths().startDir + QStringLiteral("/journal.ledger");
    // The journal is exported with the command-line program. ledgerBalances reads the file back
    // into cents per account number.
    const test::CliResult exported = cli(a.paths(), {"journal", "export", "--year", "2026", "--ledger", journal});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const QMap<int, qint64> ledger = ledgerBalances(journal);

    int checked = 0;
    // For each account of the year, Soll minus Haben in cents must equal both the ledger figure
    // and the hand rule. Stand must be that balance taken from the account's normal side.
    for (const Account& x : accountsOfYear(a.db(), year)) {
        const qint64 books = centsOf(x.Soll) - centsOf(x.Haben);
        EXPECT_EQ(ledger.value(x.KNr), books) << "ledger, account " << x.KNr;
        EXPECT_EQ(expected.value(x.KNr), books) << "hand rule, account " << x.KNr;
        EXPECT_EQ(x.Stand, x.debitNormal() ? x.Soll - x.Haben : x.Haben - x.Soll) << x.KNr;
        checked += books != 0;
    }
    // Fifteen accounts must have moved: the ten drawn accounts, four tax accounts and 9000.
    EXPECT_GE(checked, 15);  // the accounts, four tax accounts and 9000 all moved
    // The converse check: every account in the export must exist in the books of the year.
    for (auto it = ledger.cbegin(); it != ledger.cend(); ++it)
        EXPECT_TRUE(accountByNumber(a.db(), year, it.key()).has_value()) << it.key();
}

// --- the commands as typed ---------------------------------------------------------------

TEST(BookkeepingCommands, ATreasurersSessionFromChartToJournal) {
    // The start directory begins empty, and init creates the association's books in it.
    test::TempStartDir dir{QString()};
    const AssociationPaths paths{dir.startDir(), QStringLiteral("Verein")};
    ASSERT_EQ(cli(paths, {"--yes", "init"}).exitCode, 0);

    // Until a closing method is confirmed, voucher entry is refused.
    test::CliResult r = cli(paths, {"voucher", "add", "--year", "2026", "--date", "15.02.2026", "--konto", "1200", "--gegenkonto",
                        "4000", "--betrag", "119", "--seite", "s"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Fehler: Bitte erst Buchhaltungsform festlegen!")) << r.err.toStdString();

    EXPECT_EQ(cli(paths, {"closing", "confirm", "b", "--year", "2026"}).exitCode, 0);
    // Confirming a method is accepted only for 2026.
    r = cli(paths, {"closing", "confirm", "e", "--year", "2027"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("nur für 2026 möglich")) << r.err.toStdString();
    // 1200, 4000 under its own name, and 1300 are created. 1300 is the base that 1301 below is
    // refused against.
    for (const QStringList& add : {QStringList{"1200"}, QStringList{"4000", "--name", "Getränkeverkauf"},
                                   QStringList{"1300"}})
        EXPECT_EQ(cli(paths, QStringList{"account", "add"} + add + QStringList{"--year", "2026"}).exitCode, 0) << add[0].toStdString();
    r = cli(paths, {"account", "add", "1200", "--year", "2026"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Konto existiert bereits!"));
    EXPECT_EQ(cli(paths, {"account", "add", "1301", "--year", "2026"}).exitCode, 1);
    // A number that is not numeric is a usage error with exit code 2.
    EXPECT_EQ(cli(paths, {"account", "add", "12x0", "--year", "2026"}).exitCode, 2);
    // Tax key and automatic flag as the dialog sets them; a key the group does not allow is refused.
    r = cli(paths, {"account", "add", "4010", "--year", "2026", "--name", "Getränke", "--steuer", "1", "--automatisch"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Konto 4010 für 2026 angelegt: Getränke, Steuerschlüssel 1, automatisch ja.")) << r.out.toStdString();
    {
        const auto db = storage::Database::open(paths.databaseFile());
        const auto stored = accountByNumber(*db, 2026, 4010);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Steuerschluessel, QStringLiteral("1"));
        EXPECT_TRUE(stored->Automatisch);
    }
    // Key 3 does not fit 4011's group. The error line is exact, and nothing about 4011 is printed.
    r = cli(paths, {"account", "add", "4011", "--year", "2026", "--steuer", "3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("Fehler: Steuerschlüssel 3 passt nicht zur Kontengruppe!"));
    EXPECT_FALSE(r.out.contains("4011"));

    const QStringList voucher{"voucher", "add", "--date", "15.02.2026", "--konto", "1200", "--gegenkonto", "4000",
                              "--seite", "s", "--steuer", "1", "--beleg", "R1", "--text", "Sommerfest"};
    // The year "26" is accepted as 2026, and a dot is accepted as the decimal separator.
    r = cli(paths, voucher + QStringList{"--year", "26", "--betrag", "119.00"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Beleg in Zeile 100 erfasst."));
    // The years 89 and 123 are refused.
    for (const char* y : {"89", "123"}) {
        r = cli(paths, voucher + QStringList{"--year", y, "--betrag", "1,00"});
        EXPECT_EQ(r.exitCode, 1) << y;
    }
    r = cli(paths, voucher + QStringList{"--year", "2026", "--betrag", "zehn"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Bitte Buchungsbetrag eingeben!"));
    // An unknown key is a usage error with exit code 2.
    r = cli(paths, voucher + QStringList{"--year", "2026", "--betrag", "10,00", "--steuer", "7"});
    EXPECT_EQ(r.exitCode, 2);

    r = cli(paths, {"voucher", "post", "--year", "2026"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("1 Belege gebucht."));

    // An opening balance of 500,00 on the debit side, then a reset on 31.12.2026. A date in 2027
    // is refused, and --no declines the reset.
    EXPECT_EQ(cli(paths, {"opening-balance", "set", "1200", "--betrag", "500,00", "--seite", "S", "--date",
                          "01.01.2026"})
                  .exitCode,
              0);
    r = cli(paths, {"--yes", "opening-balance", "reset", "1200", "--date", "01.01.2027"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Es darf höchstens der 31.12.2026 eingegeben werden.")) << r.err.toStdString();
    EXPECT_EQ(cli(paths, {"--no", "opening-balance", "reset", "1200", "--date", "31.12.2026"}).exitCode, 1);
    EXPECT_EQ(cli(paths, {"--yes", "opening-balance", "reset", "1200", "--date", "31.12.2026"}).exitCode, 0);
    // 2900 does not accept an opening balance.
    EXPECT_EQ(cli(paths, {"opening-balance", "set", "2900", "--betrag", "1", "--seite", "S", "--date", "01.01.2026"})
                  .exitCode,
              1);

    // An empty first rate is refused by name.
    r = cli(paths, {"tax-rates", "set", "", "7"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Bitte Steuersatz 1 eingeben!"));
    EXPECT_EQ(cli(paths, {"tax-rates", "set", "16", "7"}).out.trimmed(), QStringLiteral("Steuersatz 1: 16 %, Steuersatz 2: 7 %"));

    r = cli(paths, {"--json", "account", "list", "--year", "2026"});
    ASSERT_EQ(r.exitCode, 0);
    QMap<int, QJsonObject> byNumber;
    for (const QJsonValue& v : QJsonDocument::fromJson(r.out.toUtf8()).object()["rows"].toArray())
        byNumber[v.toObject()["KNr"].toInt()] = v.toObject();
    // The set and the reset leave 500,00 on each side of 1200, so Soll is 119,00 plus 500,00 and
    // EBWert is back to 0. The 119,00 voucher posted at 19 % split into 100,00 on 4000 and 19,00
    // on 1776; changing rate 1 to 16 afterwards does not move it.
    EXPECT_EQ(byNumber[1200]["Soll"].toString(), QStringLiteral("619.00"));
    EXPECT_EQ(byNumber[1200]["Haben"].toString(), QStringLiteral("500.00"));
    EXPECT_EQ(byNumber[1200]["EBWert"].toString(), QStringLiteral("0.00"));
    EXPECT_EQ(byNumber[4000]["Haben"].toString(), QStringLiteral("100.00"));
    EXPECT_EQ(byNumber[4000]["Bezeichnung"].toString(), QStringLiteral("Getränkeverkauf"));
    EXPECT_EQ(byNumber[1776]["Haben"].toString(), QStringLiteral("19.00"));
    EXPECT_EQ(byNumber[1776]["SaldoText"].toString(), QStringLiteral("Haben"));

    const QString journal = dir.path("j.ledger");
    ASSERT_EQ(cli(paths, {"journal", "export", "--year", "2026", "--ledger", journal}).exitCode, 0);
    const QMap<int, qint64> ledger = ledgerBalances(journal);
    // Only the voucher shows up on 1200: 119,00 debit, against credits of 100,00 on 4000 and 19,00
    // on 1776.
    EXPECT_EQ(ledger, (QMap<int, qint64>{{1200, 11900}, {1776, -1900}, {4000, -10000}}));
}

// Under method e the tax account only records the tax outside the balance.
TEST_F(LedgerCheck, GrossMethodExportsTheTaxAsARecordOutsideTheBalance) {
    confirm("e");
    open(1200);
    open(8000);
    VoucherEntry entry(app);
    ASSERT_TRUE(entry.open(year));
    ASSERT_TRUE(entry.startLine());
    // Account 8000 against 1200 with a gross 107,00 on the debit side under key 4.
    entry.draft() = VoucherDraft{0, entry.draft().Zeile, "15.02.2026", "8000", "1200", "107,00", "s", "", "", "4"};
    ASSERT_EQ(entry.storeLine(), VoucherField::None);
    // Answers no to the yes/no question that posting asks.
    a.ui.answerYesNo(false);
    ASSERT_EQ(entry.post(false).posted, 1);
    const QString journal = a.paths().startDir + QStringLiteral("/e.ledger");
    ASSERT_EQ(cli(a.paths(), {"journal", "export", "--year", "2026", "--ledger", journal}).exitCode, 0);
    // Under "e" there is no net split: both accounts carry the full 107,00. 9571 records the 7,00
    // tax (10700·7/107 = 700 cents) without an offsetting entry on either account.
    EXPECT_EQ(test::ledgerBalances(journal), (QMap<int, qint64>{{1200, -10700}, {8000, 10700}, {9571, 700}}));
    EXPECT_EQ(acc(9571).Soll, eur("7,00"));
}

}  // namespace
