// The SEPA files of the billing year: layout and values against a hand-written file, first and
// recurrent collections with the amendment cases, refusals, escaping, and undoing a failed run.
#include "bank/bank_check.h"
#include "bank/sepa_file.h"
#include "common/sepa_format.h"
#include "bank/sepa_writer.h"
#include "storage/run_protocol.h"
#include "support/collection_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace plvx;
using namespace plvx::bank;
using plvx::test::Collection;

namespace {

// Parses an amount in the German form ("120,00", "1.234.567,89") into Money; `.value()` assumes
// the parse succeeded, so only well-formed texts may be passed.
Money eur(const char* text) { return Money::parse(QString::fromUtf8(text)).value(); }

// Each test gets a fresh association whose clock stands at 15.10.2026, an AppContext taken from
// it, and a Collection helper that writes persons, mandates and invoices for billing year 2026.
class SepaFileTest : public ::testing::Test {
protected:
    // The initializers of app and c use a, and members are built in declaration order, so a must
    // stay declared before them.
    SepaFileTest() : a(QDate(2026, 10, 15)), app(a.app()), c(a.db(), 2026) {}

    // Precheck and file with the earliest due date; the file's text, or empty when none came.
    SepaOutcome make(SepaKind kind = SepaKind::DirectDebit) {
        // When the precheck does not answer Ok, a default-constructed outcome comes back and no
        // file is created.
        if (sepaPrecheck(app, kind) != SepaPrecheck::Ok) return {};
        // With the clock at 15.10.2026 the earliest due date is 24.10.2026, nine days on; the
        // hand-written file's ReqdColltnDt shows it.
        return createSepaFile(app, kind, earliestDueDate(a.clock));
    }
    // Reads the written file at the outcome's path back as UTF-8 so it can be compared as text.
    QString text(const SepaOutcome& o) { return QString::fromUtf8(test::fileBytes(o.path)); }
    // Runs a scalar query with bound parameters and reads the result as an int; the tests use it
    // for COUNT(*) checks on the tables.
    int count(const QString& sql, const QVariantList& params = {}) { return a.db().scalar(sql, params).toInt(); }
    // The run protocol lines stored in the database, in the order they were written.
    QStringList protocol() { return storage::RunProtocol(a.db()).lines(); }
    // Collects only the messages of kind "error" that the ui recorded, in the order they were
    // shown; RefusalsInTheirOrder depends on that order.
    QStringList errors() {
        QStringList out;
        for (const auto& s : a.ui.shown())
            if (s.kind == QLatin1String("error")) out << s.text;
        return out;
    }
    // An ASSERT inside a helper leaves only the helper, so a failed run stops the schema check
    // here while the calling test carries on; dd picks the direct-debit rather than the
    // credit-transfer schema.
    void expectSchemaValid(const SepaOutcome& o, bool dd = true) {
        ASSERT_TRUE(o.ok);
        // An empty text from xmllintProblems means the file passed the schema.
        EXPECT_EQ(test::xmllintProblems(o.path, dd), QString());
    }

    // Declared first because app and c are built from it.
    test::TestAssociation a;
    AppContext app;
    Collection c;
};

// Written by hand from the layout rules; CR LF is added below.
const char* const kOnePayer = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:pain.008.003.02" 
xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" 
xsi:schemaLocation="urn:iso:std:iso:20022:tech:xsd:pain.008.003.02  pain.008.003.02.xsd">
<CstmrDrctDbtInitn>
  <GrpHdr>
    <MsgId>LAST-2026-15-10-2026-1-120000</MsgId>
    <CreDtTm>2026-10-15T12:00:00</CreDtTm>
    <NbOfTxs>1</NbOfTxs>
    <InitgPty>
      <Nm>KGV Am Teich</Nm>
    </InitgPty>
  </GrpHdr>
  <PmtInf>
    <PmtInfId>LFIRST2026</PmtInfId>
    <PmtMtd>DD</PmtMtd>
    <BtchBookg>true</BtchBookg>
    <NbOfTxs>1</NbOfTxs>
    <CtrlSum>120</CtrlSum>
    <PmtTpInf>
      <SvcLvl>
        <Cd>SEPA</Cd>
      </SvcLvl>
      <LclInstrm>
        <Cd>CORE</Cd>
      </LclInstrm>
      <SeqTp>FRST</SeqTp>
    </PmtTpInf>
    <ReqdColltnDt>2026-10-24</ReqdColltnDt>
    <Cdtr>
      <Nm>KGV Am Teich</Nm>
    </Cdtr>
    <CdtrAcct>
      <Id>
        <IBAN>DE02120300000000202051</IBAN>
      </Id>
    </CdtrAcct>
    <CdtrAgt>
      <FinInstnId>
        <BIC>BYLADEM1001</BIC>
      </FinInstnId>
    </CdtrAgt>
    <ChrgBr>SLEV</ChrgBr>
    <CdtrSchmeId>
      <Id>
        <PrvtId>
          <Othr>
            <Id>DE98ZZZ09999999999</Id>
            <SchmeNm>
              <Prtry>SEPA</Prtry>
            </SchmeNm>
          </Othr>
        </PrvtId>
      </Id>
    </CdtrSchmeId>
    <DrctDbtTxInf>
      <PmtId>
        <EndToEndId>202657</EndToEndId>
      </PmtId>
      <InstdAmt Ccy="EUR">120.00</InstdAmt>
      <DrctDbtTx>
        <MndtRltdInf>
          <MndtId>KGV-57-2020</MndtId>
          <DtOfSgntr>2020-05-01</DtOfSgntr>
          <AmdmntInd>false</AmdmntInd>
        </MndtRltdInf>
      </DrctDbtTx>
      <DbtrAgt>
        <FinInstnId>
          <BIC>COBADEFFXXX</BIC>
        </FinInstnId>
      </DbtrAgt>
      <Dbtr>
        <Nm>Mueller, Joerg</Nm>
      </Dbtr>
      <DbtrAcct>
        <Id>
          <IBAN>DE89370400440532013000</IBAN>
        </Id>
      </DbtrAcct>
      <RmtInf>
        <Ustrd>JAHRESRECHNUNG 2026/3/12</Ustrd>
      </RmtInf>
    </DrctDbtTxInf>
  </PmtInf>
</CstmrDrctDbtInitn>
</Document>
)";

// The names with umlauts must reach the file as "Mueller, Joerg", last name first, and the
// lower-case BIC as COBADEFFXXX.
TEST_F(SepaFileTest, OnePayerGivesTheHandWrittenFile) {
    c.person(57, QStringLiteral("Müller"), QStringLiteral("Jörg"));
    // typed in lower case with blanks: the file carries what the bank reads
    c.mandate(57, 2026, {QStringLiteral("KGV-57-2020"), QStringLiteral("DE89370400440532013000"), QStringLiteral("cobadeffxxx")});
    // The invoice number comes out as 202657, the year followed by the person number (compare
    // 20261, 20263 and 202610 below); its text is prefixed with "JAHRESRECHNUNG" in Ustrd.
    c.invoice(57, eur("120,00"), true, 0, QStringLiteral("2026/3/12"));

    const SepaOutcome o = make();
    // On failure the shown errors and the protocol are printed to tell which step refused.
    ASSERT_TRUE(o.ok) << errors().join(u'|').toStdString() << protocol().join(u'|').toStdString();
    // File number 1 padded to seven digits, followed by the type letter L for direct debit.
    EXPECT_EQ(o.DateiName, QStringLiteral("SEPA0000001L.XML"));
    EXPECT_EQ(o.path, QDir(a.paths().associationDir()).filePath(QStringLiteral("Datenaustausch/SEPA0000001L.XML")));
    // The writer ends every line with CR LF, so the expected text's LF line ends are converted
    // before the byte-for-byte comparison.
    EXPECT_EQ(text(o), QString::fromUtf8(kOnePayer).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    expectSchemaValid(o);

    // the records of the file and its collective payment
    EXPECT_EQ(count("SELECT COUNT(*) FROM SEPADATEI WHERE DateiNr = 1 AND OK = 1 AND AnzahlSaetze = 1 AND Typ = 'L'"
                    " AND DateiName = 'SEPA0000001L.XML' AND Jahr = '2026'"), 1);
    // The collective payment is dated with today's date from the clock (15.10.2026), not the due
    // date, and is not yet executed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAMMELZAHLUNG WHERE Jahr = 2026 AND Typ = 'L' AND Anzahl = 1 AND DateiNr = 1"
                    " AND Ausgefuehrt = 0 AND Datum = '15.10.2026'"), 1);
    // The payment item ties invoice 202657 of person 57 to the collective payment.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZAHLUNGSPOSTEN z JOIN SAMMELZAHLUNG s ON s.SZNr = z.SZNr"
                    " WHERE z.JRNr = 202657 AND z.PNr = 57"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM GROUPHEADER WHERE DateiNr = 1 AND NumberOfTransactions = 1"), 1);
    // the empty recurrent block is gone
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAYMENTINFO"), 1);
    // Using a mandate marks it and stamps it with the creditor identifier and name; the sequence
    // test compares these stamps of an earlier year with the current mandate.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MANDAT WHERE PNr = 57 AND Verwendet = 1 AND CreditorID = ?"
                    " AND CreditorName = 'KGV Am Teich'", {test::kCreditorId}), 1);
    // The protocol lines, in order: file number, one two-line entry per payer, count, sum, file
    // name, exchange directory.
    EXPECT_EQ(protocol(), (QStringList{QStringLiteral("SEPA-Datei Nr: 1"),
                                       // the reader's amount form; the file keeps the dot
                                       QStringLiteral("Rechnungsnummer: 202657 Betrag: 120,00 EUR MandatID KGV-57-2020"),
                                       QStringLiteral("  BIC: COBADEFFXXX IBAN: DE89370400440532013000 Name: Mueller, Joerg"),
                                       QStringLiteral("Anzahl der Lastschriften: 1"),
                                       QStringLiteral("Summe: 120,00 EUR"),
                                       QStringLiteral("Datei SEPA0000001L.XML erstellt."),
                                       QStringLiteral("Verzeichnis: ") + a.paths().exchangeDir()}));
}

// Two payers, 120,50 and 0,07: each amount keeps only the decimals it needs ("120.5", "0.07") and
// the control sum is their total, 120.57.
TEST_F(SepaFileTest, AmountsAreWrittenWithOnlyTheDecimalsNeeded) {
    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
    c.person(2, QStringLiteral("Brandt"), QStringLiteral("Bernd"));
    c.mandate(1, QStringLiteral("M000001"));
    c.mandate(2, QStringLiteral("M000002"));
    c.invoice(1, eur("120,50"));
    c.invoice(2, eur("0,07"));
    const SepaOutcome o = make();
    expectSchemaValid(o);
    const QString t = text(o);
    EXPECT_TRUE(t.contains(QStringLiteral("<InstdAmt Ccy=\"EUR\">120.5</InstdAmt>")));
    EXPECT_TRUE(t.contains(QStringLiteral("<InstdAmt Ccy=\"EUR\">0.07</InstdAmt>")));
    EXPECT_TRUE(t.contains(QStringLiteral("<CtrlSum>120.57</CtrlSum>")));
}

// Each case gives an input amount and the two expected texts: the control sum drops zero decimals
// entirely ("140"), the instructed amount keeps two decimals for whole amounts ("140.00") but
// otherwise drops a trailing zero ("12.4"); signs stay and thousands dots of the input vanish.
TEST(SepaFormat, AmountTexts) {
    struct Case {
        const char* amount;
        const char* ctrlSum;
        const char* instructed;
    };
    for (const Case& k : {Case{"140,00", "140", "140.00"}, Case{"12,40", "12.4", "12.4"}, Case{"120,50", "120.5", "120.5"},
                          Case{"0,05", "0.05", "0.05"}, Case{"1.234.567,89", "1234567.89", "1234567.89"},
                          Case{"0,00", "0", "0.00"}, Case{"-3,07", "-3.07", "-3.07"}, Case{"-0,50", "-0.5", "-0.5"},
                          Case{"-900,00", "-900", "-900.00"}}) {
        // Every input in the table is well formed, so `.value()` does not fail.
        const Money m = Money::parse(QString::fromUtf8(k.amount)).value();
        // Streaming the input amount names the failing case in the output.
        EXPECT_EQ(controlSumText(m), QString::fromUtf8(k.ctrlSum)) << k.amount;
        EXPECT_EQ(instructedAmountText(m), QString::fromUtf8(k.instructed)) << k.amount;
    }
}

// Whitespace of every kind (blanks, tab, CR LF) is removed and the rest upper-cased, giving the
// IBAN as the bank reads it.
TEST(SepaFormat, IbanAndBicWithoutBlanksInCapitals) {
    EXPECT_EQ(compactUpper(QStringLiteral(" de44 4306\t0967 1865\r\n838288 ")), QStringLiteral("DE44430609671865838288"));
    EXPECT_EQ(compactUpper(QStringLiteral("genodem1gls")), QStringLiteral("GENODEM1GLS"));
    // Letters and blanks beyond ASCII as Unicode has them.
    EXPECT_EQ(compactUpper(QStringLiteral("äb\u00A0ç-1")), QStringLiteral("ÄBÇ-1"));
    // An empty text stays empty.
    EXPECT_EQ(compactUpper(QString()), QString());
}

// Umlauts and ß are spelled out, other letters reduced to their base letters, and the euro sign
// written as EUR.
TEST(SepaFormat, BankNameForm) {
    EXPECT_EQ(bankName(QStringLiteral("Müller, Jörg")), QStringLiteral("Mueller, Joerg"));
    EXPECT_EQ(bankName(QStringLiteral("ÄÖÜäöüß")), QStringLiteral("AEOEUEaeoeuess"));
    EXPECT_EQ(bankName(QStringLiteral("Łukasz Ørsted €")), QStringLiteral("Lukasz Orsted EUR"));
    // Sixty-eight characters, so the characters appended at positions 69 and 70 decide where a
    // long name is cut.
    const QString base = QString(68, QLatin1Char('x'));
    // 75 characters with a comma at 69: the comma goes, 69 remain
    EXPECT_EQ(bankName(base + QStringLiteral(",yzzzzz")), base + QStringLiteral("y"));
    // a blank at 70 goes
    EXPECT_EQ(bankName(base + QStringLiteral("y zzzzz")), base + QStringLiteral("y"));
    // comma at 69 and comma at 70: 68 remain
    EXPECT_EQ(bankName(base + QStringLiteral(",,zzzzz")), base);
    // With neither comma nor blank at positions 69 or 70, the name is cut to 70 characters: the 68
    // x, then "yz".
    EXPECT_EQ(bankName(base + QStringLiteral("yzzzzzz")), base + QStringLiteral("yz"));
}

// Names and texts in the set the German banks take: umlauts spelled out, other letters as their
// base letters, everything else a blank.
TEST(SepaFormat, TextsInTheBanksCharacterSet) {
    // Each pair is an input and its form at width 140: characters outside the set become one blank
    // each, the en dash becomes "-", and a surrogate-pair emoji also becomes a single blank ("李 😀"
    // gives three blanks).
    const std::pair<const char*, const char*> cases[] = {
        {"Zoë Brontë", "Zoe Bronte"},
        {"Ayşe Yılmaz-Öztürk", "Ayse Yilmaz-OEztuerk"},
        {"A=B|C@D;E", "A B C D E"},
        {"Meier & Co. (GbR) 50% +1 *$ ?:/',", "Meier & Co. (GbR) 50% +1 *$ ?:/',"},
        {"„Gärten“ – Nr. #1", " Gaerten  - Nr.  1"},
        {"Tab\tNeu\nZeile", "Tab Neu Zeile"},
        {"李 😀", "   "},
    };
    // Streaming the input names the failing case.
    for (const auto& [text, sepa] : cases) EXPECT_EQ(sepaText(QString::fromUtf8(text), 140), QString::fromUtf8(sepa)) << text;
    // The width applies to the result after spelling out: "Ä" becomes "AE" and the cut at 3 leaves
    // only the "a" of "ae".
    EXPECT_EQ(sepaText(QStringLiteral("Ää"), 3), QStringLiteral("AEa"));
    // A 200-character remittance text is cut to 140.
    EXPECT_EQ(remittanceText(QString(200, u'x')).size(), 140);
}

// The number is padded with zeros to seven digits; a wider number is written in full, not cut.
TEST(SepaFormat, FileNames) {
    EXPECT_EQ(sepaFileName(12, QStringLiteral("L")), QStringLiteral("SEPA0000012L.XML"));
    EXPECT_EQ(sepaFileName(9999999, QStringLiteral("G")), QStringLiteral("SEPA9999999G.XML"));
    // Eight digits stay eight, making the name one character longer.
    EXPECT_EQ(sepaFileName(10000000, QStringLiteral("L")), QStringLiteral("SEPA10000000L.XML"));
}

// First or recurrent collection and the amendment details, from the mandates of the two years
// before.
TEST(SepaSequence, FromTheMandateHistory) {
    using Mandate = Collection::MandateRow;
    // The payer's IBAN and BIC in every case; otherIban stands for a changed account.
    const QString iban = QStringLiteral("DE89370400440532013000");
    const QString otherIban = QStringLiteral("DE02500105170137075030");
    const QString bic = QStringLiteral("COBADEFFXXX");
    // Each case: the mandates of earlier years, the current mandate, the expected payment-block
    // id, whether amendment details are expected, and texts the file must contain.
    struct Case {
        const char* name;
        std::vector<std::pair<int, Mandate>> earlier;  // year, mandate
        Mandate current;
        const char* block;
        bool amended;
        std::vector<const char*> contains;
    };
    // The creditor identifier and name that the current run stamps; an earlier mandate stamped
    // differently counts as an amendment.
    const QString cred = test::kCreditorId, credName = QStringLiteral("KGV Am Teich");
    // Only a used mandate of 2025 or 2024 makes a recurrent collection; one from 2023 or an unused
    // one gives FRST. A changed reference, creditor or IBAN at the same BIC gives RCUR with
    // amendment details; a changed bank gives FRST with the SMNDA marker.
    const std::vector<Case> cases{
        {"none before", {}, Mandate{"M-1"}, "LFIRST2026", false, {"<SeqTp>FRST</SeqTp>"}},
        {"used last year", {{2025, Mandate{"M-1", iban, bic, "01.05.2020", true, cred, credName}}}, Mandate{"M-1"},
         "LRCUR2026", false, {"<SeqTp>RCUR</SeqTp>"}},
        {"used two years ago", {{2024, Mandate{"M-1", iban, bic, "01.05.2020", true, cred, credName}}}, Mandate{"M-1"},
         "LRCUR2026", false, {}},
        {"used three years ago", {{2023, Mandate{"M-1", iban, bic, "01.05.2020", true, cred, credName}}}, Mandate{"M-1"},
         "LFIRST2026", false, {}},
        {"last year's not used", {{2025, Mandate{"M-1", iban, bic, "01.05.2020", false, cred, credName}}}, Mandate{"M-1"},
         "LFIRST2026", false, {}},
        {"new reference", {{2025, Mandate{"M-0", iban, bic, "01.05.2020", true, cred, credName}}}, Mandate{"M-1"},
         "LRCUR2026", true, {"<OrgnlMndtId>M-0</OrgnlMndtId>"}},
        {"new creditor identifier",
         {{2025, Mandate{"M-1", iban, bic, "01.05.2020", true, QStringLiteral("DE26ZZZ00000012345"), credName}}},
         Mandate{"M-1"}, "LRCUR2026", true,
         {"<OrgnlCdtrSchmeId>", "<Nm>KGV Am Teich</Nm>", "<Id>DE26ZZZ00000012345</Id>"}},
        {"new creditor name", {{2025, Mandate{"M-1", iban, bic, "01.05.2020", true, cred, "Gartenfreunde"}}}, Mandate{"M-1"},
         "LRCUR2026", true, {"<Nm>Gartenfreunde</Nm>", "<Id>DE98ZZZ09999999999</Id>"}},
        {"new IBAN at the same bank", {{2025, Mandate{"M-1", otherIban, bic, "01.05.2020", true, cred, credName}}},
         Mandate{"M-1"}, "LRCUR2026", true, {"<OrgnlDbtrAcct>", "<IBAN>DE02500105170137075030</IBAN>"}},
        {"other bank", {{2025, Mandate{"M-1", otherIban, "INGDDEFFXXX", "01.05.2020", true, cred, credName}}},
         Mandate{"M-1"}, "LFIRST2026", true, {"<SeqTp>FRST</SeqTp>", "<OrgnlDbtrAgt>", "<Id>SMNDA</Id>"}},
    };
    // Each case builds its own association, so no rows or files of one case reach the next.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::TestAssociation a(QDate(2026, 10, 15));
        AppContext app = a.app();
        Collection c(a.db(), 2026);
        c.person(7, QStringLiteral("Schulz"), QStringLiteral("Eva"));
        // The earlier mandates go in first with their years, then the current one for 2026.
        for (const auto& [year, row] : k.earlier) c.mandate(7, year, row);
        c.mandate(7, 2026, k.current);
        c.invoice(7, eur("80,00"));
        ASSERT_EQ(sepaPrecheck(app, SepaKind::DirectDebit), SepaPrecheck::Ok);
        // The run is called directly with a fixed due date, after the precheck has answered Ok.
        const SepaOutcome o = createSepaFile(app, SepaKind::DirectDebit, QDate(2026, 11, 1));
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(test::xmllintProblems(o.path, true), QString());
        // One invoice gives exactly one PAYMENT row, read to check block id and flags.
        const auto row = a.db().selectOne(QStringLiteral("SELECT InfoID, AmendmentIndicator, First FROM PAYMENT"));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text("InfoID"), QString::fromLatin1(k.block));
        // The First flag holds exactly when the payment lies in the first-collection block.
        EXPECT_EQ(row->boolean("First"), QString::fromLatin1(k.block).startsWith(QLatin1String("LFIRST")));
        EXPECT_EQ(row->boolean("AmendmentIndicator"), k.amended);
        const QString t = QString::fromUtf8(test::fileBytes(o.path));
        // Amendment details appear in the file exactly when the stored indicator is set.
        EXPECT_EQ(t.contains(QStringLiteral("<AmdmntInfDtls>")), k.amended);
        for (const char* part : k.contains) EXPECT_TRUE(t.contains(QString::fromUtf8(part))) << part;
    }
}

// The run writes the file from the transactions it holds in memory, before their rows are
// stored: the file must be exactly what the stored rows give, for both kinds, with amendments,
// names and texts cut to their width, and invoice numbers of different lengths (numeric order:
// 20263 before 202610).
TEST_F(SepaFileTest, FileIsWhatItsStoredRecordsGive) {
    using Mandate = Collection::MandateRow;
    // The creditor stamp of the current run, used for the earlier mandates that differ only
    // elsewhere.
    const QString cred = test::kCreditorId, credName = QStringLiteral("KGV Am Teich");
    const QString iban = QStringLiteral("DE89370400440532013000"), bic = QStringLiteral("COBADEFFXXX");
    // Sixty "Ä", each spelled out as "AE", followed by an emoji, make a debtor name far beyond the
    // width kept.
    const QString longName = QString(QStringLiteral("Ä")).repeated(60) + QStringLiteral("\U0001F600");  // emoji across 70
    c.person(3, QStringLiteral("Zander"), QStringLiteral("Zoe"));
    c.mandate(3, QStringLiteral("M-3"));
    // A 200-character text, which the remittance cut brings to 140.
    c.invoice(3, eur("10,00"), true, 0, QString(QStringLiteral("x")).repeated(200));
    c.person(12, QStringLiteral("Adler"), longName);
    // last year's creditor name is longer than a payment keeps (40), with an emoji across the cut
    const QString oldCreditor = QString(QStringLiteral("K")).repeated(39) + QStringLiteral("\U0001F600 Gartenfreunde");
    // Last year's mandate had reference M-0 and another IBAN, so person 12 gets amendment details
    // carrying the old creditor name too.
    c.mandate(12, 2025, Mandate{"M-0", QStringLiteral("DE02500105170137075030"), bic, "01.05.2020", true, cred, oldCreditor});
    c.mandate(12, QStringLiteral("M-12"));
    c.invoice(12, eur("120,50"));
    c.person(7, QStringLiteral("meier"), QStringLiteral("Ute"));
    // Same reference but another BIC last year: person 7 is collected as a first collection with
    // amendment.
    c.mandate(7, 2025, Mandate{"M-7", iban, QStringLiteral("INGDDEFFXXX"), "01.05.2020", true, cred, credName});
    c.mandate(7, QStringLiteral("M-7"));
    c.invoice(7, eur("0,01"));
    c.person(45, QStringLiteral("Müller"), QStringLiteral("Jörg"));
    // Used two years ago with the same data: person 45 is recurrent without amendment.
    c.mandate(45, 2024, Mandate{"M-45", iban, bic, "01.05.2020", true, cred, credName});
    c.mandate(45, QStringLiteral("M-45"));
    c.invoice(45, eur("80,00"));
    c.person(10, QStringLiteral("Berg"), QStringLiteral("Bo"));
    c.mandate(10, QStringLiteral("M-10"));
    c.invoice(10, eur("33,33"));
    c.person(8, QStringLiteral("Credit"), QStringLiteral("Carl"));
    c.mandate(8, QStringLiteral("M-8"));
    // The only negative invoice: it goes into the credit transfer, not the direct debit.
    c.invoice(8, eur("-25,50"));

    // Both kinds run in the same association, so the direct-debit file is number 1 and the credit
    // transfer number 2.
    for (SepaKind kind : {SepaKind::DirectDebit, SepaKind::CreditTransfer}) {
        SCOPED_TRACE(kind == SepaKind::DirectDebit ? "direct debit" : "credit transfer");
        const SepaOutcome o = make(kind);
        expectSchemaValid(o, kind == SepaKind::DirectDebit);
        // The group header's message id is the key under which the stored rows of this file are
        // found.
        const QString msgId = a.db().scalar(QStringLiteral("SELECT MessageID FROM GROUPHEADER WHERE DateiNr = ?"), {o.DateiNr}).toString();
        // Rebuilds the file from the stored rows alone; it must give the very bytes the run wrote
        // from memory.
        const SepaXml again = buildSepaXml(a.db(), msgId, kind);
        EXPECT_EQ(test::fileBytes(o.path), again.xml);
        // Five direct debits (persons 3, 7, 10, 12, 45) and one credit transfer (person 8).
        EXPECT_EQ(again.transactions, kind == SepaKind::DirectDebit ? 5 : 1);
        // The protocol names the transactions as the file has them (each line cut at 100).
        const QStringList lines = protocol();
        // The stored protocol cuts each line at 100 characters, so the rebuilt lines are cut the
        // same way before the lookup.
        for (const QString& line : again.protocol) EXPECT_TRUE(lines.contains(line.left(100))) << line.toStdString();
    }
    // Reads the direct-debit file, number 1 with type L, after both runs.
    const QString t = QString::fromUtf8(test::fileBytes(QDir(app.paths.exchangeDir()).filePath(sepaFileName(1, QStringLiteral("L")))));
    // Invoice 20263 of person 3 must come before 202610 of person 10, although as text "202610"
    // sorts first.
    EXPECT_LT(t.indexOf(QStringLiteral("<EndToEndId>20263<")), t.indexOf(QStringLiteral("<EndToEndId>202610<")));
    // the emoji is nothing the banks take: a blank, and the name cut where the payment keeps it
    EXPECT_TRUE(t.contains(QStringLiteral("<Nm>") + oldCreditor.left(39) + QStringLiteral(" </Nm>")));
}

// Every name and remittance text of a file lies in the set the German banks take ("&" escaped).
TEST_F(SepaFileTest, ReservedCharactersInNamesGiveAValidFile) {
    // The debtor name is "last, first", so both parts with their reserved characters end up in one
    // Nm element.
    c.person(3, QStringLiteral("Meier & Söhne <GbR>"), QStringLiteral("O'Neil \"Jo\""));
    c.mandate(3, QStringLiteral("M-3"));
    // Angle brackets become blanks while the ampersand stays and is written escaped as &amp;.
    c.invoice(3, eur("50,00"), true, 0, QStringLiteral("2026/1/<7>&"));
    c.person(4, QStringLiteral("Brontë=|@;"), QStringLiteral("Ayşe"));
    c.mandate(4, QStringLiteral("M-4"));
    c.invoice(4, eur("60,00"), true, 0, QStringLiteral("Zoë; =SUMME|@x"));
    const SepaOutcome o = make();
    expectSchemaValid(o);
    const QString t = text(o);
    // Umlauts spelled out, "<", ">" and the double quotes each turned into one blank, the
    // ampersand escaped.
    EXPECT_TRUE(t.contains(QStringLiteral("<Nm>Meier &amp; Soehne  GbR , O'Neil  Jo </Nm>")));
    EXPECT_TRUE(t.contains(QStringLiteral("<Ustrd>JAHRESRECHNUNG 2026/1/ 7 &amp;</Ustrd>")));
    EXPECT_TRUE(t.contains(QStringLiteral("<Nm>Bronte    , Ayse</Nm>")));
    EXPECT_TRUE(t.contains(QStringLiteral("<Ustrd>JAHRESRECHNUNG Zoe   SUMME  x</Ustrd>")));
    // Captures the content of every Nm and Ustrd element in the file.
    const QRegularExpression texts(QStringLiteral("<(Nm|Ustrd)>([^<]*)</"));
    // The characters allowed besides "&"; before matching, each "&amp;" is replaced by "+", which
    // lies in the set.
    const QRegularExpression banksSet(QStringLiteral("^[A-Za-z0-9/?:().,'+ *$%-]*$"));
    int seen = 0;
    for (const auto& m : texts.globalMatch(t)) {
        ++seen;
        EXPECT_TRUE(banksSet.match(QString(m.captured(2)).replace(QStringLiteral("&amp;"), QStringLiteral("+"))).hasMatch())
            << m.captured(0).toStdString();
    }
    // At least six matches: initiating party, creditor, the two debtors and the two remittance
    // texts.
    EXPECT_GE(seen, 6);
}

// Both payers used the same reference last year, so both are recurrent and the first-collection
// block is left out: exactly one PmtInf.
TEST_F(SepaFileTest, RecurrentPayersOnlyGiveOneBlock) {
    for (int p : {1, 2}) {
        c.person(p, QStringLiteral("Name%1").arg(p), QStringLiteral("V"));
        c.mandate(p, 2025, {QStringLiteral("M-%1").arg(p), QStringLiteral("DE89370400440532013000"),
                            QStringLiteral("COBADEFFXXX"), QStringLiteral("01.05.2020"), true, test::kCreditorId,
                            QStringLiteral("KGV Am Teich")});
        c.mandate(p, QStringLiteral("M-%1").arg(p));
        c.invoice(p, eur("10,00"));
    }
    const SepaOutcome o = make();
    expectSchemaValid(o);
    EXPECT_EQ(text(o).count(QStringLiteral("<PmtInf>")), 1);
    EXPECT_TRUE(text(o).contains(QStringLiteral("<PmtInfId>LRCUR2026</PmtInfId>")));
}

// Five payers: a positive, a zero and a negative invoice, person 4 given the key "u", and person 5
// marked deleted below.
TEST_F(SepaFileTest, WhoIsCollectedAndWhoIsPaidOut) {
    c.person(1, QStringLiteral("Debit"), QStringLiteral("Dora"));
    c.person(2, QStringLiteral("Zero"), QStringLiteral("Zoe"));
    c.person(3, QStringLiteral("Credit"), QStringLiteral("Carl"));
    c.person(4, QStringLiteral("Transfer"), QStringLiteral("Tina"), QStringLiteral("u"));
    c.person(5, QStringLiteral("Deleted"), QStringLiteral("Dirk"));
    for (int p : {1, 2, 3, 4, 5}) c.mandate(p, QStringLiteral("M-%1").arg(p));
    c.invoice(1, eur("100,00"));
    c.invoice(2, eur("0,00"));
    c.invoice(3, eur("-25,50"));
    c.invoice(4, eur("60,00"));
    c.invoice(5, eur("70,00"));
    a.db().exec(QStringLiteral("UPDATE PERSON SET Geloescht = 1 WHERE PNr = 5"));

    // Of the five, only person 1 ends in the direct-debit file, with payment id 20261.
    const SepaOutcome dd = make(SepaKind::DirectDebit);
    expectSchemaValid(dd);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAYMENT WHERE InfoID LIKE 'L%'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAYMENT WHERE PaymentID = '20261'"), 1);

    // the credit transfer itself needs no signature date (the bank-data check before it does)
    ASSERT_EQ(sepaPrecheck(app, SepaKind::CreditTransfer), SepaPrecheck::Ok);
    a.db().exec(QStringLiteral("UPDATE MANDAT SET MandatDatum = NULL WHERE PNr = 3"));
    // The second file of the association: number 2, type G.
    const SepaOutcome ct = createSepaFile(app, SepaKind::CreditTransfer, QDate(2026, 11, 2));
    expectSchemaValid(ct, false);
    EXPECT_EQ(ct.DateiName, QStringLiteral("SEPA0000002G.XML"));
    const QString t = text(ct);
    EXPECT_TRUE(t.contains(QStringLiteral("<CstmrCdtTrfInitn>")));
    // The negative invoice of -25,50 is paid out as the positive amount 25.5.
    EXPECT_TRUE(t.contains(QStringLiteral("<InstdAmt Ccy=\"EUR\">25.5</InstdAmt>")));
    EXPECT_TRUE(t.contains(QStringLiteral("<Nm>Credit, Carl</Nm>")));
    // The zero invoice is neither collected nor paid out.
    EXPECT_FALSE(t.contains(QStringLiteral("Zero")));
    // A credit transfer does not mark the mandate as used.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MANDAT WHERE PNr = 3 AND Verwendet = 1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAMMELZAHLUNG WHERE Typ = 'G' AND Anzahl = 1 AND DateiNr = 2"), 1);
}

// Each step fixes one cause of refusal and meets the next; the expected error list at the end
// follows this order.
TEST_F(SepaFileTest, RefusalsInTheirOrder) {
    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
    c.mandate(1, QStringLiteral("M-1"));
    // The third argument false leaves the invoice not posted; it is set posted further down.
    c.invoice(1, eur("10,00"), false);

    // Invoices not yet created: the precheck itself refuses.
    c.invoicesCreated(false);
    EXPECT_EQ(sepaPrecheck(app, SepaKind::DirectDebit), SepaPrecheck::Refused);
    c.invoicesCreated(true);
    // not posted
    EXPECT_FALSE(createSepaFile(app, SepaKind::DirectDebit, QDate(2026, 11, 1)).ok);
    // Posts every invoice so the next refusal can be reached.
    a.db().exec(QStringLiteral("UPDATE JAHRESRECHNUNG SET Sollstellung = 1"));
    // association without short name (the bank-data check does not look at it)
    c.verein("Kurzname", QString());
    EXPECT_EQ(sepaPrecheck(app, SepaKind::DirectDebit), SepaPrecheck::Ok);
    EXPECT_FALSE(createSepaFile(app, SepaKind::DirectDebit, QDate(2026, 11, 1)).ok);
    c.verein("Kurzname", QStringLiteral("KGV"));
    // nothing to collect with a credit transfer
    EXPECT_FALSE(createSepaFile(app, SepaKind::CreditTransfer, QDate(2026, 11, 1)).ok);
    // a bank-data error
    a.db().exec(QStringLiteral("UPDATE MANDAT SET BIC = ''"));
    // An empty BIC gives BankDataErrors, which adds no message to the error list.
    EXPECT_EQ(sepaPrecheck(app, SepaKind::DirectDebit), SepaPrecheck::BankDataErrors);
    a.db().exec(QStringLiteral("UPDATE MANDAT SET BIC = 'COBADEFFXXX'"));
    // With every cause fixed the run succeeds and writes file 1; a second direct-debit file of the
    // year is then refused.
    ASSERT_TRUE(make().ok);
    EXPECT_EQ(sepaPrecheck(app, SepaKind::DirectDebit), SepaPrecheck::Refused);

    EXPECT_EQ(errors(), (QStringList{QStringLiteral("Jahresrechnungen noch nicht erstellt!"),
                                     QStringLiteral("Jahresrechnungen sind noch nicht sollgestellt!"),
                                     QStringLiteral("Bankverbindung Verein unvollständig gepflegt!"),
                                     QStringLiteral("Keine Gutschriften vorhanden!"),
                                     QStringLiteral("Lastschriftdatei wurde bereits erstellt!")}));
    // the refused runs left nothing behind
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAMMELZAHLUNG"), 1);
    // Only the one successful run left rows behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM GROUPHEADER"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SEPADATEI"), 1);
}

// Today is 15.10.2026, so the earliest due date is 24.10.2026.
TEST_F(SepaFileTest, DueDateNotBeforeNineDaysFromToday) {
    QString text = QStringLiteral("23.10.2026");
    // A date before the earliest is refused, the text is replaced by the earliest date and an
    // error names it.
    EXPECT_FALSE(acceptDueDate(text, a.clock, a.ui));
    EXPECT_EQ(text, QStringLiteral("24.10.2026"));
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Fälligkeitsdatum kann frühestens 24.10.2026 sein. ")});
    // Called again with the replaced text, the earliest date is accepted.
    EXPECT_EQ(acceptDueDate(text, a.clock, a.ui), QDate(2026, 10, 24));
    // Six digits read as day, month and two-digit year: 1.11.2026.
    text = QStringLiteral("011126");
    EXPECT_EQ(acceptDueDate(text, a.clock, a.ui), QDate(2026, 11, 1));
    text.clear();
    // An empty text gives no date.
    EXPECT_FALSE(acceptDueDate(text, a.clock, a.ui));
}

// A file that fails the schema is not written; the run goes with everything it marked, and the
// protocol names the element and the payer.
TEST_F(SepaFileTest, FileFailingTheSchemaUndoesTheRun) {
    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
    c.person(2, QStringLiteral("Brandt"), QStringLiteral("Bernd"));
    // Person 1 has only a current mandate and is collected as a first collection.
    c.mandate(1, QStringLiteral("M-1"));
    // last year's reference came from before the checks and has a blank: the amendment carries it
    c.mandate(2, 2025, {QStringLiteral("ALT 2"), QStringLiteral("DE89370400440532013000"), QStringLiteral("COBADEFFXXX"),
                        QStringLiteral("01.05.2020"), true, test::kCreditorId, QStringLiteral("KGV Am Teich")});
    // The reference changes from "ALT 2" to "M-2", so the amendment carries the old reference with
    // its blank into OrgnlMndtId.
    c.mandate(2, QStringLiteral("M-2"));
    c.invoice(1, eur("10,00"));
    c.invoice(2, eur("20,00"));

    // The schema rejects that element, so the run fails after building everything.
    EXPECT_FALSE(make().ok);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Die SEPA-Datei entspricht nicht dem Schema und wurde nicht geschrieben.")});
    // No file is left in the exchange directory.
    EXPECT_TRUE(QDir(a.paths().exchangeDir()).entryList(QDir::Files).isEmpty());
    // Every table the run fills is empty again.
    for (const char* table : {"SAMMELZAHLUNG", "ZAHLUNGSPOSTEN", "GROUPHEADER", "PAYMENTINFO", "PAYMENT", "SEPADATEI"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)), 0) << table;
    // The mandates the run had marked as used are unmarked.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MANDAT WHERE Jahr = '2026' AND Verwendet = 1"), 0);
    const QString all = protocol().join(u'\n');
    // The protocol names the rejected element and the payer it belongs to.
    EXPECT_TRUE(all.contains(QStringLiteral("Element OrgnlMndtId (Brandt, Bernd)"))) << all.toStdString();
    EXPECT_EQ(protocol().last(), QStringLiteral("Datei konnte nicht ordnungsgemäß geschrieben werden!"));
}

// Person 2 has an invoice but no mandate, and comes after person 1, whose mandate is already
// marked when the run stops.
TEST_F(SepaFileTest, MissingMandateMidwayUndoesTheMarksOfEarlierPayers) {
    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
    c.person(2, QStringLiteral("Brandt"), QStringLiteral("Bernd"));
    c.mandate(1, QStringLiteral("M-1"));
    c.invoice(1, eur("10,00"));
    c.invoice(2, eur("20,00"));
    // The bank-data check yields a value, so the failure below comes from the run itself.
    ASSERT_TRUE(Bankverbindungen_pruefen(app).has_value());
    EXPECT_FALSE(createSepaFile(app, SepaKind::DirectDebit, QDate(2026, 11, 1)).ok);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Lastschriftmandat Brandt, Berndnicht gepflegt!")});
    // Person 1's mark is undone along with everything else.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MANDAT WHERE Verwendet = 1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAMMELZAHLUNG"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAYMENT"), 0);
}

// "Abbrechen" in the progress window undoes the run: no rows, no marks, no file.
TEST_F(SepaFileTest, CancelledRunLeavesNothing) {
    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
    c.mandate(1, QStringLiteral("M-1"));
    c.invoice(1, eur("10,00"));
    ASSERT_EQ(sepaPrecheck(app, SepaKind::DirectDebit), SepaPrecheck::Ok);
    // The progress window is set to be cancelled; the run must then undo what it did.
    a.ui.cancelProgressAfter(0);
    EXPECT_FALSE(createSepaFile(app, SepaKind::DirectDebit, QDate(2026, 11, 1)).ok);
    EXPECT_EQ(a.ui.texts(QStringLiteral("information")).last(), QStringLiteral("Abgebrochen: es wurde nichts geändert."));
    QStringList captions;
    // Collects the caption and text of each progress window that was started.
    for (const auto& p : a.ui.progress())
        if (p.kind == QLatin1String("start")) captions << p.caption + QStringLiteral(": ") + p.text;
    // Both stages opened their window, the data first and then the file, before the cancel took
    // effect.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Lastschriftdatendatei: Lastschriftdaten erstellen"),
                                     QStringLiteral("Lastschriftdatei: Lastschriften erstellen")}));
    // After the cancel the ui is no longer busy.
    EXPECT_FALSE(a.ui.busy());
    for (const char* table : {"SAMMELZAHLUNG", "ZAHLUNGSPOSTEN", "GROUPHEADER", "PAYMENT", "SEPADATEI"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)), 0) << table;
    EXPECT_EQ(count("SELECT COUNT(*) FROM MANDAT WHERE Verwendet = 1"), 0);
    // No file is written.
    EXPECT_TRUE(QDir(a.paths().exchangeDir()).entryList(QDir::Files).isEmpty());
}

}  // namespace

namespace {

// The command line's schema check of any file: the produced file passes, a damaged one names
// the element.
TEST_F(SepaFileTest, CommandLineSchemaCheck) {
    c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
    c.mandate(1, QStringLiteral("M-1"));
    c.invoice(1, eur("10,00"));
    // A file is produced first, to be checked by the command line.
    const SepaOutcome o = make();
    ASSERT_TRUE(o.ok);
    // Runs the command-line check on the produced file from the association's start directory.
    auto r = test::runCli(a.paths().startDir, {QStringLiteral("sepa"), QStringLiteral("check"), o.path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Exit code 0 and a message naming the direct-debit schema.
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Die Datei entspricht dem Schema pain.008.003.02."));

    const QString damaged = a.paths().startDir + QStringLiteral("/damaged.xml");
    // A copy of the file with a blank put into the mandate reference, which the schema rejects.
    test::writeTextFile(damaged, text(o).replace(QStringLiteral("<MndtId>M-1</MndtId>"), QStringLiteral("<MndtId>M 1</MndtId>")));
    r = test::runCli(a.paths().startDir, {QStringLiteral("sepa"), QStringLiteral("check"), damaged});
    // A failing check exits with code 1 and names the element and payer on the error stream.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Element MndtId (Albers, Anna)"))) << r.err.toStdString();
}

}  // namespace
