// Voucher entry: the booking year, the line limits, the field checks in their order, group
// control with its reconciliation sum, correction mode and the posting run.
#include "bookkeeping/booking_year.h"
#include "bookkeeping/voucher_entry.h"
#include "bookkeeping/voucher_posting.h"
#include "books_fixture.h"
#include "storage/program_status.h"

using namespace plvx;
using namespace plvx::bookkeeping;
using plvx::test::eur;

namespace {

// The table pins the year expansion: one- and two-digit years 90 to 99 land in 19xx and 00 to 89
// in 20xx (5 → 2005, 89 → 2089, 90 → 1990), four digits stay as typed, and three or five digits,
// an empty text or a non-digit give no year.
TEST(BookingYear, ShortFormsAndTheOpenRange) {
    struct Case {
        const char* typed;
        // Zero works as "no year" only because the check below reads the optional through
        // value_or(0).
        int expanded;  // 0: no year
    } cases[] = {{"5", 2005}, {"95", 1995}, {"90", 1990}, {"89", 2089}, {"12", 2012}, {"2026", 2026},
                 {"123", 0},  {"12345", 0}, {"", 0},      {"2o26", 0}};
    for (const Case& c : cases) EXPECT_EQ(expandYearDigits(c.typed).value_or(0), c.expanded) << c.typed;

    // Each case opens one year by setting both status fields to it, then types a year against it.
    struct Checked {
        int open;
        const char* typed;
        int year;
        const char* error;
    } checked[] = {
        {2005, "5", 2005, ""},
        {2026, "27", 2027, ""},
        {2026, "89", 0, "Buchungsjahr noch nicht eröffnet!"},
        {2026, "123", 0, "Bitte Jahreszahl richtig eingeben!"},
        {2026, "5", 0, "Buchungsjahr bereits abgeschlossen!"},
        {1995, "95", 1995, ""},
        {2026, "", 0, ""},  // nothing typed: nothing happens
    };
    // With 2026 open, 2027 passes while 2089 is refused as not yet opened and 2005 as already
    // closed; a malformed entry gets its own text, and empty input returns nothing without any
    // dialog.
    for (const Checked& c : checked) {
        ScriptedInteraction ui;
        storage::ProgramStatus status;
        status.Jahresabschluss = c.open;
        status.Kalenderjahr = c.open;
        EXPECT_EQ(bookingYearFromInput(c.typed, status, ui).value_or(0), c.year) << c.typed;
        // An empty expected text means no error dialog at all, so the check also proves that the
        // accepted and empty cases stay silent.
        EXPECT_EQ(ui.texts("error"), *c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList()) << c.typed;
    }
}

// SetUp calls confirm("b") before opening the entry; the last test shows open() refusing a year
// that lacks a confirmed method. The accounts opened here are the ones the tests type.
class Vouchers : public test::Books {
protected:
    void SetUp() override {
        confirm("b");
        for (int knr : {1000, 1200, 2900, 4000, 4001, 8000, 8001}) open(knr);
        // ASSERT stops the test here, so no test runs against an entry that failed to open.
        ASSERT_TRUE(entry.open(year));
    }

    // Types a whole line and stores it.
    VoucherField line(const char* konto, const char* gegen, const char* amount, const char* side = "s",
                      const char* key = "0", const char* date = "15.02.2026", const char* belegnr = "B") {
        // A line that a field check refused stays open, so the next call fills the same draft
        // again instead of starting a new one. If startLine refuses (for example past 150 unposted
        // lines), the Zeile field is returned.
        if (!entry.lineOpen() && !entry.startLine()) return VoucherField::Zeile;
        VoucherDraft& d = entry.draft();
        d.Datum = QString::fromUtf8(date);
        d.Konto = QString::fromUtf8(konto);
        d.Gegenkonto = QString::fromUtf8(gegen);
        d.Betrag = QString::fromUtf8(amount);
        d.Buchungstyp = QString::fromUtf8(side);
        d.Steuerschluessel = QString::fromUtf8(key);
        d.Belegnr = QString::fromUtf8(belegnr);
        // Returns the first field that failed, or None once the line is stored.
        return entry.storeLine();
    }
    // Rows go straight into VORBUCHUNG, bypassing the entry's checks. Their numbers are 100000 +
    // jahr·1000 + i (2026, i = 5 → 2126005), which stay unique per year for fewer than 1000 rows
    // and far from the entry's own 100, 200, … numbering.
    void fillUnposted(int n, int jahr) {
        storage::RowInserter ins(a.db(), "VORBUCHUNG", {"Zeile", "Jahr", "Gebucht"});
        for (int i = 0; i < n; ++i) ins.insert({100000 + jahr * 1000 + i, jahr, false});
    }
    // Counts unposted lines of every year, matching how the limit below counts them.
    int unposted() { return count("SELECT count(*) FROM VORBUCHUNG WHERE Gebucht = 0"); }

    VoucherEntry entry{app};
};

// The limit counts unposted lines across all years: 140 is silent, 141 to 150 warn but still open
// a line, and 151 refuses with a differently worded text. Both texts are pinned byte for byte,
// including their spacing and line breaks.
TEST_F(Vouchers, ALineIsRefusedBeyond150UnpostedAndWarnedBeyond140) {
    const QString warn =
        QStringLiteral("Es können maximal 150Belege\r\n auf einmal erfasst werden. Bitte erfasste Belege bald buchen.");
    fillUnposted(140, 2026);
    EXPECT_TRUE(entry.startLine());
    EXPECT_TRUE(a.ui.shown().empty());
    // Each line that opens is cancelled so it is not stored and does not shift the count.
    entry.cancelLine();

    fillUnposted(1, 2027);  // every year counts
    EXPECT_TRUE(entry.startLine());
    EXPECT_EQ(a.ui.texts("information"), QStringList{warn});
    entry.cancelLine();

    fillUnposted(9, 2025);  // 150
    EXPECT_TRUE(entry.startLine());
    entry.cancelLine();
    fillUnposted(1, 2024);  // 151
    // Clears the warnings recorded at 141 and 150, so only the refusal text is compared.
    a.ui.clearRecord();
    EXPECT_FALSE(entry.startLine());
    EXPECT_EQ(a.ui.texts("information"),
              QStringList{"Es können maximal 150 Belege\r\nauf einmal erfasst werden.\r\nBitte erfasste Belege erst buchen."});
    EXPECT_FALSE(entry.lineOpen());
}

// Every case keeps the fields checked before it valid: the amount comes first (an all-empty line
// fails on it), then Konto, Gegenkonto, Datum and the tax key. Only the first failure is reported,
// and the line stays open.
TEST_F(Vouchers, FieldChecksRunInOrderAndTheFirstFailureKeepsTheFocus) {
    struct Case {
        const char* konto;
        const char* gegen;
        const char* amount;
        const char* key;
        const char* date;
        VoucherField field;
        const char* error;
    } cases[] = {
        {"", "", "", "0", "", VoucherField::Betrag, "Bitte Buchungsbetrag eingeben!"},
        {"1200", "2900", "-5", "0", "15.02.2026", VoucherField::Betrag, "Der Betrag darf nicht negativ sein!"},
        {"1200", "2900", "0,005", "0", "15.02.2026", VoucherField::Betrag,
         "Der Betrag '0,005' hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau eingeben!"},
        {"1200", "2900", "1,234", "0", "15.02.2026", VoucherField::Betrag,
         "Der Betrag '1,234' hat mehr als zwei Nachkommastellen. Bitte auf den Cent genau eingeben!"},
        {"1200", "2900", "900.000.000.000.000,00", "0", "15.02.2026", VoucherField::Betrag,
         "Der Betrag '900.000.000.000.000,00' ist zu groß (höchstens 1.000.000.000,00)."},
        {"1200", "2900", "0,00", "0", "15.02.2026", VoucherField::Betrag, "Bitte einen Buchungsbetrag größer 0 eingeben!"},
        {"1200", "2900", "-0", "0", "15.02.2026", VoucherField::Betrag, "Bitte einen Buchungsbetrag größer 0 eingeben!"},
        {"", "2900", "5", "0", "15.02.2026", VoucherField::Konto, "Bitte Kontonummer erfassen!"},
        {"1234", "2900", "5", "0", "15.02.2026", VoucherField::Konto, "Konto nicht vorhanden!"},
        {"12a0", "2900", "5", "0", "15.02.2026", VoucherField::Konto, "Konto nicht vorhanden!"},
        {"9800", "2900", "5", "0", "15.02.2026", VoucherField::Konto, "Konten nur für Vortrag oder Gruppensumme!"},
        {"1200", "", "5", "0", "15.02.2026", VoucherField::Gegenkonto, "Bitte zuerst Gegenkonto eingeben!"},
        {"1200", "7777", "5", "0", "15.02.2026", VoucherField::Gegenkonto, "Gegenkonto nicht vorhanden!"},
        {"1200", "9801", "5", "0", "15.02.2026", VoucherField::Gegenkonto, "Konten nur für Vortrag oder Gruppensumme!"},
        {"1200", "1200", "5", "0", "15.02.2026", VoucherField::Gegenkonto, "Konto = Gegenkonto!"},
        {"1200", "2900", "5", "0", "", VoucherField::Datum, "Bitte Datum erfassen!"},
        {"1200", "2900", "5", "0", "15.02.2025", VoucherField::Datum, "Falsches Buchungsjahr"},
        {"1200", "2900", "5", "0", "31.02.2026", VoucherField::Datum, "'31.02.2026'  ist kein gültiges Datum!"},
        {"4000", "4001", "5", "1", "15.02.2026", VoucherField::Steuer, "Beide Konten können Mehrwertsteuer abgebucht bekommen!"},
        {"8000", "8001", "5", "4", "15.02.2026", VoucherField::Steuer, "Beide Konten können Vorsteuer abgebucht bekommen!"},
    };
    // "-0" is refused as zero and not as negative, so the sign check happens after the value is
    // parsed. "12a0" counts as an unknown account, not as a format error.
    for (const Case& c : cases) {
        a.ui.clearRecord();
        EXPECT_EQ(line(c.konto, c.gegen, c.amount, "s", c.key, c.date), c.field) << c.error;
        EXPECT_EQ(a.ui.texts("error"), QStringList{QString::fromUtf8(c.error)});
        EXPECT_TRUE(entry.lineOpen());
    }
    // None of the refused attempts reached the table.
    entry.cancelLine();
    EXPECT_EQ(count("SELECT count(*) FROM VORBUCHUNG"), 0);

    // 9000 is never typed: the field is cleared with a hint.
    a.ui.clearRecord();
    EXPECT_EQ(line("9000", "2900", "5"), VoucherField::Konto);
    // The order matters: the hint comes before the error.
    EXPECT_EQ(a.ui.shown(), (std::vector<ScriptedInteraction::Shown>{{"information", "Bitte EB-Wert über Menü buchen"},
                                                                      {"error", "Bitte Kontonummer erfassen!"}}));
    entry.cancelLine();
}

// Two entries open on the same year each store a line, and the stored numbers must differ.
TEST_F(Vouchers, TwoEntriesOpenAtOnceNeverShareALineNumber) {
    VoucherEntry other{app};
    ASSERT_TRUE(other.open(year));
    ASSERT_EQ(line("1200", "2900", "5"), VoucherField::None);
    ASSERT_TRUE(other.startLine());
    VoucherDraft& d = other.draft();
    d.Datum = QStringLiteral("15.02.2026");
    d.Konto = QStringLiteral("1200");
    d.Gegenkonto = QStringLiteral("2900");
    d.Betrag = QStringLiteral("7");
    d.Buchungstyp = QStringLiteral("s");
    d.Steuerschluessel = QStringLiteral("0");
    ASSERT_EQ(other.storeLine(), VoucherField::None);
    EXPECT_EQ(count("SELECT count(DISTINCT Zeile) FROM VORBUCHUNG"), 2);
}

// leaveDate rewrites its argument in place, so "10.3.26" becomes "10.03.2026". A future date only
// warns and is still accepted.
TEST_F(Vouchers, AStoredLineCarriesTheRateAndTheNextLineOffersAccountAndDate) {
    QString date = QStringLiteral("10.3.26");
    ASSERT_TRUE(entry.startLine());
    EXPECT_TRUE(entry.leaveDate(date));
    EXPECT_EQ(date, QStringLiteral("10.03.2026"));
    EXPECT_EQ(a.ui.texts("warning"), QStringList{"Datum liegt in der Zukunft!"});
    // Tax key 1 against account 4000 stores the Steuer flag with 19 percent.
    ASSERT_EQ(line("1200", "4000", "119,00", "s", "1", "10.03.2026"), VoucherField::None);
    const auto r = a.db().selectOne("SELECT * FROM VORBUCHUNG");
    EXPECT_EQ(r->toInt("Zeile"), 100);
    EXPECT_EQ(r->toInt("Jahr"), 2026);
    // Accounts are stored as their internal IKNr, not as the typed number.
    EXPECT_EQ(r->toInt("Konto"), acc(1200).IKNr);
    EXPECT_EQ(r->toInt("Gegenkonto"), acc(4000).IKNr);
    EXPECT_EQ(r->money("Betrag"), eur("119,00"));
    EXPECT_TRUE(r->boolean("Steuer"));
    EXPECT_EQ(r->real("Prozent"), 19.0);
    EXPECT_FALSE(r->boolean("Gebucht"));

    // Numbers step by 100, and the next line offers the previous account and date on entering
    // those fields.
    ASSERT_TRUE(entry.startLine());
    EXPECT_EQ(entry.draft().Zeile, 200);
    EXPECT_EQ(entry.accountOnEnter(), QStringLiteral("1200"));
    EXPECT_EQ(entry.dateOnEnter(), QStringLiteral("10.03.2026"));
    entry.cancelLine();
    ASSERT_TRUE(entry.startLine());
    // Cancelling gives the number back, so the next start gets 200 again.
    EXPECT_EQ(entry.draft().Zeile, 200);  // the cancelled line gave its number back
    entry.cancelLine();
}

// 4010 is created in 4000's group with the tax setting {"2", true}. Leaving the counter account on
// it forces key 2 and locks the output-tax choice, while 1000 offers no output tax at all.
TEST_F(Vouchers, AnAutomaticAccountFixesTheTaxKeyAndShowsItsChoice) {
    bookkeeping::ChartOfAccounts chart(app);
    ASSERT_TRUE(chart.addNew(year, groupByStart(a.db(), 4000)->Kgr, "4010", "Getränke", {"2", true}));
    ASSERT_TRUE(entry.startLine());
    entry.draft().Konto = QStringLiteral("1000");
    entry.leaveAccount(VoucherField::Konto);
    EXPECT_FALSE(entry.taxChoices().output);
    entry.draft().Gegenkonto = QStringLiteral("4010");
    entry.leaveAccount(VoucherField::Gegenkonto);
    EXPECT_EQ(entry.draft().Steuerschluessel, QStringLiteral("2"));
    const TaxChoices t = entry.taxChoices();
    EXPECT_TRUE(t.output && t.outputLocked);
    EXPECT_FALSE(t.input);
    EXPECT_EQ(entry.outputTaxCaptions(), (QStringList{"0", "19", "7"}));
    entry.cancelLine();
}

TEST_F(Vouchers, AGroupIsClosedOnAccount9801WithItsNetSumAndItsControlLinesMoveNothing) {
    ASSERT_TRUE(entry.beginVortrag());
    ASSERT_EQ(entry.storeVortrag("1000,00", "01.02.2026", "s", "1200"), VoucherField::None);
    EXPECT_EQ(entry.reconciliationSumText(), QStringLiteral("1000,00"));
    ASSERT_EQ(line("1200", "2900", "200,00", "s"), VoucherField::None);
    ASSERT_EQ(line("1200", "2900", "300,00", "h"), VoucherField::None);
    EXPECT_EQ(entry.reconciliationSum(), eur("900,00"));
    ASSERT_TRUE(entry.confirmSum());
    EXPECT_EQ(entry.reconciliationSumText(), QStringLiteral("0,00"));
    EXPECT_EQ(entry.accountOnEnter(), QString());  // forgotten with the group

    const auto closing = entry.lines().back();
    EXPECT_EQ(closing.Zeile, 400);
    EXPECT_EQ(closing.GegenkontoKNr, 9801);
    EXPECT_EQ(closing.KontoKNr, 1200);
    EXPECT_EQ(closing.Betrag, eur("900,00"));
    EXPECT_EQ(closing.Buchungstyp, QStringLiteral("s"));
    EXPECT_EQ(closing.Belegnr + closing.Text, QStringLiteral("GruppensummeGruppensumme"));
    // The Vortrag itself was stored against 9800.
    EXPECT_EQ(entry.lines().front().GegenkontoKNr, 9800);

    // A group whose sum turns negative closes on the other side.
    ASSERT_EQ(line("1000", "2900", "100,00", "s"), VoucherField::None);
    ASSERT_EQ(line("1000", "2900", "300,00", "h"), VoucherField::None);
    ASSERT_TRUE(entry.confirmSum());
    EXPECT_EQ(entry.lines().back().Betrag, eur("200,00"));
    EXPECT_EQ(entry.lines().back().Buchungstyp, QStringLiteral("h"));

    // Seven lines are posted: the Vortrag, two lines and a sum, then two lines and a sum. The
    // three control lines land in BUCHUNG unposted, so 1200 gets only 200 Soll and 300 Haben, not
    // the Vortrag, and 9800/9801 stay at zero.
    const PostingSummary s = entry.post(false);
    EXPECT_EQ(s.posted, 7);
    EXPECT_EQ(s.failed, 0);
    EXPECT_EQ(count("SELECT count(*) FROM BUCHUNG WHERE Gebucht = 0"), 3);  // Vortrag and two group sums
    EXPECT_EQ(acc(1200).Soll, eur("200,00"));
    EXPECT_EQ(acc(1200).Haben, eur("300,00"));
    EXPECT_EQ(acc(1000).Stand, eur("-200,00"));
    for (int knr : {9800, 9801}) EXPECT_TRUE(acc(knr).Soll.isZero() && acc(knr).Haben.isZero()) << knr;
    // Closing the entry empties VORBUCHUNG once everything is posted.
    entry.close();
    EXPECT_EQ(count("SELECT count(*) FROM VORBUCHUNG"), 0);
}

// storeVortrag checks amount, date year and account, and each refusal shows exactly one error.
TEST_F(Vouchers, VortragAndSumConfirmationHaveTheirRefusals) {
    const struct {
        const char* amount;
        const char* date;
        const char* knr;
        const char* error;
    } refusals[] = {{"", "01.02.2026", "1200", "Bitte einen Betrag eingeben!"},
                    {"5", "01.02.2025", "1200", "Ungültiges Buchungsdatum"},
                    {"5", "01.02.2026", "", "Bitte eine Kontonummer eingeben!"}};
    for (const auto& r : refusals) {
        a.ui.clearRecord();
        EXPECT_NE(entry.storeVortrag(r.amount, r.date, "s", r.knr), VoucherField::None);
        EXPECT_EQ(a.ui.texts("error"), QStringList{QString::fromUtf8(r.error)});
    }
    // confirmSum refuses when no group is open.
    EXPECT_FALSE(entry.confirmSum());  // no group: nothing happens
    ASSERT_EQ(line("1200", "2900", "10,00"), VoucherField::None);
    a.ui.answerOkCancel(false);
    // Any stored line counts as an open group, so a new Vortrag asks first; declining keeps the
    // 10,00 sum.
    EXPECT_FALSE(entry.beginVortrag());
    EXPECT_EQ(a.ui.texts("confirmOkCancel"), QStringList{"Bisherige Gruppensumme geht verloren!"});
    EXPECT_EQ(entry.reconciliationSum(), eur("10,00"));

    // Correction mode refuses both a Vortrag and a sum confirmation, reporting both, and the
    // stored line is kept.
    entry.startCorrection();
    a.ui.clearRecord();
    EXPECT_FALSE(entry.beginVortrag());
    EXPECT_FALSE(entry.confirmSum());
    EXPECT_EQ(a.ui.texts("error"), (QStringList{"Im Korrekturmodus ist kein Vortrag möglich!",
                                                "Im Korrekturmodus ist Summenbestätigung nicht möglich!"}));
    EXPECT_EQ(count("SELECT count(*) FROM VORBUCHUNG"), 1);
}

// Layout: 100 (10 s), 200 closes group 1, 300 (50 s), 400 (20 h), which gives 50 − 20 = 30 for the
// open group.
TEST_F(Vouchers, CorrectionsKeepTheSumAndNeverTouchAConfirmedGroup) {
    ASSERT_EQ(line("1200", "2900", "10,00"), VoucherField::None);  // 100
    ASSERT_TRUE(entry.confirmSum());                               // 200, group 1 closed
    ASSERT_EQ(line("1200", "2900", "50,00"), VoucherField::None);  // 300
    ASSERT_EQ(line("1200", "2900", "20,00", "h"), VoucherField::None);  // 400
    EXPECT_EQ(entry.reconciliationSum(), eur("30,00"));
    const auto lines = entry.lines();
    entry.startCorrection();

    // Lines of a confirmed group can be neither changed nor deleted.
    EXPECT_FALSE(entry.beginChange(lines[0].Nr));
    EXPECT_FALSE(entry.deleteLine(lines[0].Nr));
    EXPECT_EQ(a.ui.texts("error"), (QStringList{"Gruppensumme bereits bestätigt, keine Änderungen mehr möglich.",
                                                "Gruppensumme bereits bestätigt, keine Änderungen mehr möglich."}));

    // Changing takes the amount out; storing puts the new one in; cancelling restores the old.
    ASSERT_TRUE(entry.beginChange(lines[3].Nr));
    EXPECT_EQ(entry.reconciliationSum(), eur("50,00"));
    entry.cancelLine();
    EXPECT_EQ(entry.reconciliationSum(), eur("30,00"));
    ASSERT_TRUE(entry.beginChange(lines[3].Nr));
    entry.draft().Betrag = QStringLiteral("5,00");
    ASSERT_EQ(entry.storeLine(), VoucherField::None);
    EXPECT_EQ(entry.reconciliationSum(), eur("45,00"));

    // Inserting asks the line number and checks it.
    const struct {
        const char* typed;
        const char* error;
    } inserts[] = {{"x", "Kein gültiger Wert"},
                   {"0", "Kein gültiger Wert"},
                   {"150", "Eingaben nur ab Zeile 300 möglich."},
                   {"500", "Eingaben nur bis Zeile 499 möglich."},
                   {"400", "Zeilennummer bereits vorhanden!"}};
    // The inserted number must parse and be positive, must not be below the open group's first
    // line (300), must stay below the next hundred after the last line (499 here) and must not
    // already exist.
    for (const auto& i : inserts) {
        a.ui.clearRecord();
        a.ui.answerText(QString::fromUtf8(i.typed));
        EXPECT_FALSE(entry.beginInsert()) << i.typed;
        EXPECT_EQ(a.ui.texts("error"), QStringList{QString::fromUtf8(i.error)}) << i.typed;
    }
    a.ui.answerText(QStringLiteral("350"));
    ASSERT_TRUE(entry.beginInsert());
    EXPECT_EQ(a.ui.texts("askText").last(), QStringLiteral("Einfügen in Zeile: "));
    // An empty account and date take the remembered ones in correction mode.
    entry.draft().Gegenkonto = QStringLiteral("2900");
    entry.draft().Betrag = QStringLiteral("1,00");
    // The new 1,00 s line sorts in as the fourth line (100, 200, 300, 350, 400) and raises the sum
    // to 46.
    ASSERT_EQ(entry.storeLine(), VoucherField::None);
    EXPECT_EQ(entry.lines()[3].Zeile, 350);
    EXPECT_EQ(entry.lines()[3].KontoKNr, 1200);
    EXPECT_EQ(entry.lines()[3].Datum, QStringLiteral("15.02.2026"));
    EXPECT_EQ(entry.reconciliationSum(), eur("46,00"));

    // Deleting the group's first line moves the group start to the next line.
    ASSERT_TRUE(entry.deleteLine(lines[2].Nr));
    EXPECT_EQ(entry.reconciliationSum(), eur("-4,00"));
    EXPECT_EQ(entry.groupStartLine(), 350);

    // Control lines cannot be changed.
    entry.finishCorrection();
    // The open group's sum is lost here, which is why the OK answer is scripted first.
    a.ui.answerOkCancel(true);  // "Bisherige Gruppensumme geht verloren!"
    ASSERT_TRUE(entry.beginVortrag());
    ASSERT_EQ(entry.storeVortrag("7", "01.02.2026", "s", "1000"), VoucherField::None);
    entry.startCorrection();
    a.ui.clearRecord();
    // The last line is the new Vortrag, a control line, so it cannot be changed.
    EXPECT_FALSE(entry.beginChange(entry.lines().back().Nr));
    EXPECT_EQ(a.ui.texts("error"), QStringList{"Summenzeile, Änderung nicht möglich"});
}

// "Vortrag" and "Gruppensumme" mark the group's control lines; a voucher typed with such a number
// was taken for one at posting and deleted unposted. They are refused at entry, on the command
// line as in the window; a number that merely contains the word is a number like any other.
TEST_F(Vouchers, TheGroupLinesNumbersAreRefusedAsVoucherNumbers) {
    // The check ignores case and surrounding spaces, and the error quotes the trimmed number.
    // leaveBelegnr refuses the same values when the field is left.
    for (const char* number : {"Vortrag", "Gruppensumme", " vortrag ", "GRUPPENSUMME"}) {
        a.ui.clearRecord();
        EXPECT_EQ(line("1200", "2900", "5,00", "s", "0", "15.02.2026", number), VoucherField::Belegnr) << number;
        const QString error = QStringLiteral("Die Belegnummer \"%1\" ist für die Gruppenzeilen reserviert. Bitte eine "
                                             "andere Belegnummer eingeben!")
                                  .arg(QString::fromUtf8(number).trimmed());
        EXPECT_EQ(a.ui.texts("error"), QStringList{error});
        EXPECT_TRUE(entry.lineOpen());
        EXPECT_FALSE(entry.leaveBelegnr(QString::fromUtf8(number)));
        entry.cancelLine();
    }
    EXPECT_EQ(count("SELECT count(*) FROM VORBUCHUNG"), 0);

    // The command-line path goes through the same check: it exits with 1, writes the text to
    // stderr and stores nothing.
    const auto cli = test::runCli(a.paths().startDir, {"--verein", a.paths().name, "--today", "01.03.2026", "voucher", "add",
                                                       "--year", "2026", "--date", "15.02.2026", "--konto", "1200",
                                                       "--gegenkonto", "2900", "--betrag", "5,00", "--seite", "s", "--beleg",
                                                       "Vortrag"});
    EXPECT_EQ(cli.exitCode, 1);
    EXPECT_TRUE(cli.err.contains("Die Belegnummer \"Vortrag\" ist für die Gruppenzeilen reserviert.")) << cli.err.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM VORBUCHUNG"), 0);

    a.ui.clearRecord();
    // A number that only contains the word passes and is posted as an ordinary booking.
    EXPECT_TRUE(entry.leaveBelegnr(QStringLiteral("Vortrag 2025")));
    ASSERT_EQ(line("1200", "2900", "5,00", "s", "0", "15.02.2026", "Vortrag 2025"), VoucherField::None);
    // Declining the offer to confirm the open group does not stop the run.
    a.ui.answerYesNo(false);  // "Gruppensumme noch bestätigen? "
    EXPECT_EQ(entry.post(false).posted, 1);
    EXPECT_EQ(count("SELECT count(*) FROM BUCHUNG WHERE Belegnr = 'Vortrag 2025'"), 1);
}

// A Vortrag with no lines is deleted by the run, which reports that nothing was posted; both
// tables end up empty.
TEST_F(Vouchers, ARunWithOnlyAnEmptyVortragSaysSo) {
    ASSERT_TRUE(entry.beginVortrag());
    ASSERT_EQ(entry.storeVortrag("100", "01.02.2026", "s", "1200"), VoucherField::None);
    const PostingSummary s = entry.post(true);
    EXPECT_EQ(s.posted, 0);
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Der Vortrag ohne Belege wurde gelöscht, es wurde nichts gebucht."});
    EXPECT_EQ(count("SELECT count(*) FROM VORBUCHUNG"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM BUCHUNG"), 0);
}

// Numbering: 100 alone, 200 its sum, 300 the Vortrag, 400, 500 (the taxed line), 600, and 700 the
// sum the run adds after confirming.
TEST_F(Vouchers, AFailureInsideAGroupLeavesTheWholeGroupUnposted) {
    ASSERT_EQ(line("1000", "2900", "5,00"), VoucherField::None);  // alone, before the group
    ASSERT_TRUE(entry.confirmSum());
    ASSERT_TRUE(entry.beginVortrag());
    ASSERT_EQ(entry.storeVortrag("0", "01.02.2026", "s", "1200"), VoucherField::None);
    ASSERT_EQ(line("1200", "2900", "20,00"), VoucherField::None);
    ASSERT_EQ(line("1200", "4000", "119,00", "s", "1"), VoucherField::None);
    ASSERT_EQ(line("1200", "2900", "30,00"), VoucherField::None);
    // Still open: the run offers to confirm it.
    a.db().exec("DELETE FROM KONTO WHERE KNr = 1776");
    a.ui.answerYesNo(true);   // "Gruppensumme noch bestätigen? "
    a.ui.answerYesNo(false);  // no repeat
    const PostingSummary s = entry.post(true);
    EXPECT_EQ(a.ui.texts("confirmYesNo"), (QStringList{"Gruppensumme noch bestätigen? ",
                                                       "Wollen Sie die fehlgeschlagenen Buchungen wiederholen? "}));
    EXPECT_EQ(a.ui.texts("error"),
              QStringList{"Beleg in Zeile 500: Steuerkonto 1776 im Jahr 2026 nicht vorhanden, Buchung nicht möglich!"});
    // A failure rolls back the whole group, including lines before it such as 400. Only the
    // earlier group is posted, so 1200 keeps no Soll.
    EXPECT_EQ(s.posted, 2);  // the line before the group and its sum line
    EXPECT_EQ(s.failed, 5);  // Vortrag, three lines, group sum
    EXPECT_EQ(acc(1000).Soll, eur("5,00"));
    EXPECT_TRUE(acc(1200).Soll.isZero());  // the 20,00 before the failing line stayed unposted too
    EXPECT_EQ(unposted(), 5);
    // Closing keeps the failed lines for the next run.
    entry.close();
    EXPECT_EQ(count("SELECT count(*) FROM VORBUCHUNG"), 5);  // the unposted lines wait for the next run
}

// "Abbrechen" in the posting run's progress keeps what was posted and leaves the rest unposted.
TEST_F(Vouchers, CancellingThePostingRunKeepsWhatWasPosted) {
    ASSERT_EQ(line("1000", "2900", "5,00"), VoucherField::None);
    ASSERT_EQ(line("1000", "2900", "7,00"), VoucherField::None);
    ASSERT_EQ(line("1000", "2900", "9,00"), VoucherField::None);
    ASSERT_TRUE(entry.confirmSum());
    // The scripted progress cancels after one step. The run reports stopped, keeps the posted
    // 5,00, and counts every line left unposted as failed, at least the other two.
    a.ui.cancelProgressAfter(1);
    const PostingRunResult run = postVoucherLines(app, year);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.posted, 1);
    EXPECT_EQ(run.failed, unposted());
    EXPECT_GE(run.failed, 2);
    EXPECT_EQ(acc(1000).Soll, eur("5,00"));
    // The busy state is released even after a cancelled run.
    EXPECT_FALSE(a.ui.busy());
    a.ui.cancelProgressAfter(-1);
}

// deleteAllLines asks first; declining keeps the lines, and confirming empties VORBUCHUNG.
TEST_F(Vouchers, DeletingAllLinesAsksFirst) {
    ASSERT_EQ(line("1200", "2900", "10,00"), VoucherField::None);
    a.ui.answerOkCancel(false);
    EXPECT_FALSE(entry.deleteAllLines());
    a.ui.answerOkCancel(true);
    EXPECT_TRUE(entry.deleteAllLines());
    EXPECT_EQ(a.ui.texts("confirmOkCancel").last(),
              QStringLiteral("Vorsicht: ALLE bisher erfassten Buchungssätze werden gelöscht!"));
    EXPECT_EQ(count("SELECT count(*) FROM VORBUCHUNG"), 0);
}

// A plain association without the fixture's confirm step cannot open the year, and the entry shows
// a hint.
TEST(VoucherEntryGate, AYearWithoutConfirmedMethodDoesNotOpen) {
    test::TestAssociation a;
    AppContext app = a.app();
    VoucherEntry entry(app);
    EXPECT_FALSE(entry.open(2026));
    EXPECT_EQ(a.ui.texts("information"), QStringList{"Bitte erst Buchhaltungsform festlegen!"});
}

}  // namespace
