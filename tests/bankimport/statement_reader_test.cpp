// Reading the statement files: the same day of the account in camt.053 (.02 and .08), MT940 and
// CSV-CAMT comes out as the same entries with the references each format carries; files that are
// damaged, foreign or hostile are refused with a German reason.

#include "bankimport/camt_writer.h"
#include "bankimport/rf_reference.h"
#include "bankimport/statement_reader.h"
#include "statement_files.h"
#include "support/test_support.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace plvx;
using namespace plvx::bankimport;
using plvx::test::statementBytes;

namespace {

// One entry in one line: amount, counterparty, references, return data and the batch.
QString summary(const StatementEntry& e) {
    // Each batch detail becomes "endToEndId=amount". The list is only written when there are at
    // least two details, so a single detail leaves the last field empty. In these tables only the
    // camt batch of 220,00 shows them (100,00 + 120,00).
    QStringList details;
    for (const EntryDetail& d : e.details) details << d.endToEndId + u'=' + d.amount.toPlain();
    // Twelve fields in fixed order, joined by '|'. Empty fields keep their place, so a value that
    // moves to another field, such as a reference that ends up in the remittance text, changes the
    // line. Date, amount, charges and original amount are compared as text.
    return QStringList{e.bookingDate.toString(QStringLiteral("dd.MM.")), e.amount.toPlain(), e.name, e.iban,
                       e.endToEndId, e.creditorReference, e.remittance, e.returnReason, e.charges.toPlain(),
                       e.originalAmount.toPlain(), e.paymentInfoId, details.size() > 1 ? details.join(u' ') : QString()}
        .join(u'|');
}

// The day as each format gives it. camt names everything; MT940 and the CSV have the batch as
// one line without its transactions, the creditor reference inside the remittance, and the
// return reason only as the bank wrote it into the text.
const QStringList kCamt = {
    "09.03.|120,00|Hans Mueller|DE77500105171111111111||RF16202611|||0,00|0,00||",
    "09.03.|50,00|Erna Schulze|DE30500105172222222222|||Jahresrechnung 202612 Erna Schulze erste Rate||0,00|0,00||",
    "09.03.|95,00|K. Becker|DE80500105173333333333|||Gartenpacht Karl Becker||0,00|0,00||",
    "09.03.|60,00|Anna Wolf|DE33500105174444444444|||Beitrag 2026||0,00|0,00||",
    "09.03.|220,00|||||SAMMLER-GUTSCHRIFT LASTSCHRIFT||0,00|0,00|LFIRST2026|202616=100,00 202617=120,00",
    "09.03.|-123,50|Lange, Maria|DE36500105176666666666|202617||JAHRESRECHNUNG 2026|AC04|3,50|120,00|LFIRST2026|",
    "09.03.|-12,90|||||Kontofuehrung Februar 2026||0,00|0,00||",
    "09.03.|50,00|Elke Sonnenschein|DE86500105177777777777|||Spende Sommerfest||0,00|0,00||",
};
// The same eight entries as kCamt. The RF reference sits in the remittance field instead of the
// creditor reference. The batch keeps its payment info id but has no details. The return has no
// payment info id, yet AC04, the charges and the original amount are still filled. The return's
// figures check out: -123,50 = -(120,00 + 3,50).
const QStringList kMt940 = {
    "09.03.|120,00|Hans Mueller|DE77500105171111111111|||RF16202611||0,00|0,00||",
    "09.03.|50,00|Erna Schulze|DE30500105172222222222|||Jahresrechnung 202612 Erna Schulze erste Rate||0,00|0,00||",
    "09.03.|95,00|K. Becker|DE80500105173333333333|||Gartenpacht Karl Becker||0,00|0,00||",
    "09.03.|60,00|Anna Wolf|DE33500105174444444444|||Beitrag 2026||0,00|0,00||",
    "09.03.|220,00|||||SEPA-LASTSCHRIFT 2 POSTEN||0,00|0,00|LFIRST2026|",
    "09.03.|-123,50|Lange, Maria|DE36500105176666666666|202617||JAHRESRECHNUNG 2026 AC04 KONTO AUFGELOEST ENTG. 3,50|AC04|3,50|120,00||",
    "09.03.|-12,90|||||Kontofuehrung Februar 2026||0,00|0,00||",
    "09.03.|50,00|Elke Sonnenschein|DE86500105177777777777|||Spende Sommerfest||0,00|0,00||",
};
// Equal to kMt940 except in two places. The return's text ends without "ENTG. 3,50", and the fee
// line carries the umlaut as the CSV gives it.
const QStringList kCsv = {
    "09.03.|120,00|Hans Mueller|DE77500105171111111111|||RF16202611||0,00|0,00||",
    "09.03.|50,00|Erna Schulze|DE30500105172222222222|||Jahresrechnung 202612 Erna Schulze erste Rate||0,00|0,00||",
    "09.03.|95,00|K. Becker|DE80500105173333333333|||Gartenpacht Karl Becker||0,00|0,00||",
    "09.03.|60,00|Anna Wolf|DE33500105174444444444|||Beitrag 2026||0,00|0,00||",
    "09.03.|220,00|||||SEPA-LASTSCHRIFT 2 POSTEN||0,00|0,00|LFIRST2026|",
    "09.03.|-123,50|Lange, Maria|DE36500105176666666666|202617||JAHRESRECHNUNG 2026 AC04 KONTO AUFGELOEST|AC04|3,50|120,00||",
    "09.03.|-12,90|||||Kontoführung Februar 2026||0,00|0,00||",
    "09.03.|50,00|Elke Sonnenschein|DE86500105177777777777|||Spende Sommerfest||0,00|0,00||",
};

// One fixture and what it must yield. An id of nullptr means the file carries no statement id of
// its own.
struct FormatCase {
    const char* file;
    StatementFormat format;
    const char* id;
    bool balances;
    const QStringList* entries;
};

// All four files describe one day. So any difference between the tables must come from what the
// format can carry, not from the data.
TEST(StatementReader, EveryFormatGivesTheSameDayWithItsReferences) {
    // Both camt versions expect the same table. The version in the namespace must therefore not
    // change what is read.
    const FormatCase cases[] = {
        {"camt053-v02.xml", StatementFormat::Camt053, "STM-2026-031", true, &kCamt},
        {"camt053-v08.xml", StatementFormat::Camt053, "STM-2026-031", true, &kCamt},
        {"mt940.sta", StatementFormat::Mt940, "STARTUMSE 00031/001", true, &kMt940},
        {"csv-camt.csv", StatementFormat::Csv, nullptr, false, &kCsv},
    };
    // The loop runs over the cases; SCOPED_TRACE names the fixture in every failure inside one
    // pass.
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.file);
        // readStatement gets only the bytes and reports the format it found. Detection is
        // therefore checked along with the contents.
        const ReadResult r = readStatement(statementBytes(QString::fromLatin1(c.file)));
        // An ASSERT inside the loop ends the whole test, not just this case. The reader's reason
        // is printed with the failure.
        ASSERT_TRUE(r.statement) << r.error.toStdString();
        const ParsedStatement& s = *r.statement;
        EXPECT_EQ(s.format, c.format);
        EXPECT_EQ(s.accountIban, QStringLiteral("DE02120300000000202051"));
        // The CSV has no statement id. The reader makes up one that starts with "CSV ".
        if (c.id) {
            EXPECT_EQ(s.id, QString::fromLatin1(c.id));
        } else {
            EXPECT_TRUE(s.id.startsWith(QStringLiteral("CSV "))) << s.id.toStdString();
        }
        // Balances are compared only for the formats that carry them. The day adds up as follows:
        // 120 + 50 + 95 + 60 + 220 + 50 - 123,50 - 12,90 = 458,60, and 1000 + 458,60 = 1458,60.
        EXPECT_EQ(s.hasBalances, c.balances);
        if (c.balances) {
            EXPECT_EQ(s.openingBalance, test::eur("1000"));
            EXPECT_EQ(s.closingBalance, test::eur("1458,60"));
        }
        // One booking day, so the statement starts and ends on the same date.
        EXPECT_EQ(s.from, QDate(2026, 3, 9));
        EXPECT_EQ(s.to, QDate(2026, 3, 9));
        QStringList got;
        for (const StatementEntry& e : s.entries) got << summary(e);
        // Comparing whole lists checks the order of the entries as well as their contents.
        EXPECT_EQ(got, *c.entries);
    }
}

// The demo writes its statements as the bank would: what it writes reads back as the same day,
// markup in a name included.
TEST(StatementReader, AWrittenStatementReadsBackAsTheSameDay) {
    // The camt.053 v02 fixture is the source of the statement that gets written.
    const ReadResult fixture = readStatement(statementBytes(QStringLiteral("camt053-v02.xml")));
    ASSERT_TRUE(fixture.statement) << fixture.error.toStdString();
    // A copy, so the entries can be removed and renamed.
    ParsedStatement s = *fixture.statement;
    // Batches and returns are not written.
    std::erase_if(s.entries, [](const StatementEntry& e) { return e.details.size() > 1 || e.isReturn(); });
    // Eight entries, minus the batch and the return, leave six.
    ASSERT_EQ(s.entries.size(), 6u);
    // The '&', '<' and '>' must be escaped when written and come back unchanged. The umlaut also
    // tests the encoding.
    s.entries[2].name = QStringLiteral("Becker & Söhne <GbR>");

    // camt053Document is given a creation time, and its bytes go straight back into the reader.
    const ReadResult back = readStatement(camt053Document(s, QDateTime(QDate(2026, 3, 10), QTime(6, 0))));
    ASSERT_TRUE(back.statement) << back.error.toStdString();
    EXPECT_EQ(back.statement->format, StatementFormat::Camt053);
    EXPECT_EQ(back.statement->id, QStringLiteral("STM-2026-031"));
    EXPECT_EQ(back.statement->sequence, QStringLiteral("31"));
    EXPECT_EQ(back.statement->accountIban, QStringLiteral("DE02120300000000202051"));
    EXPECT_EQ(back.statement->from, QDate(2026, 3, 9));
    EXPECT_EQ(back.statement->to, QDate(2026, 3, 9));
    // The balances come back as given, although two entries were removed. The six remaining
    // entries sum to 362,10, not 458,60. So the writer does not recompute the balances, and the
    // reader does not check them against the entries.
    EXPECT_TRUE(back.statement->hasBalances);
    EXPECT_EQ(back.statement->openingBalance, test::eur("1000"));
    EXPECT_EQ(back.statement->closingBalance, test::eur("1458,60"));
    // Both sides are built with summary(), so every field of every entry has to survive writing
    // and reading.
    QStringList got, expected;
    for (const StatementEntry& e : back.statement->entries) got << summary(e);
    for (const StatementEntry& e : s.entries) expected << summary(e);
    EXPECT_EQ(got, expected);
    // This checks that the name with markup appears literally, not escaped, in the read-back text.
    EXPECT_TRUE(got.join(u'\n').contains(QStringLiteral("Becker & Söhne <GbR>")));
}

TEST(StatementReader, AReportBooksOnlyWhatTheBankHasBooked) {
    // A camt.052 report is read through the same function as a statement.
    const ReadResult r = readStatement(statementBytes(QStringLiteral("camt052-v08.xml")));
    ASSERT_TRUE(r.statement) << r.error.toStdString();
    EXPECT_EQ(r.statement->format, StatementFormat::Camt052);
    EXPECT_EQ(r.statement->sequence, QStringLiteral("69"));
    // The report must yield exactly one entry.
    ASSERT_EQ(r.statement->entries.size(), 1u);
    const StatementEntry& e = r.statement->entries.front();
    // IBAN written in groups; the reference in groups as printed on a letter.
    EXPECT_EQ(e.iban, QStringLiteral("DE80500105173333333333"));
    EXPECT_EQ(e.endToEndId, QStringLiteral("RG-202613"));
    // rfReferencePart returns the part after the check digits, here 202613.
    EXPECT_EQ(rfReferencePart(e.creditorReference), QStringLiteral("202613"));
}

// Wraps the given statements in a minimal camt document. The namespace defaults to
// camt.053.001.02, so a test only has to write the part it breaks.
QByteArray camtWith(const QByteArray& statements, const char* ns = "camt.053.001.02") {
    return QByteArray("<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:") + ns +
           "\"><BkToCstmrStmt><GrpHdr><MsgId>M</MsgId></GrpHdr>" + statements + "</BkToCstmrStmt></Document>";
}

// One statement with id S1. Passing an empty account leaves out the IBAN entirely.
QByteArray stmt(const QByteArray& entries, const QByteArray& account = "<Acct><Id><IBAN>DE02120300000000202051</IBAN></Id></Acct>") {
    return "<Stmt><Id>S1</Id>" + account + entries + "</Stmt>";
}

// One booked entry on 9 March. The amount is passed as text, so malformed amounts such as "5.001"
// or "-5.00" reach the reader as written.
QByteArray entry(const char* amount, const char* ccy = "EUR", const char* side = "CRDT") {
    return QByteArray("<Ntry><Amt Ccy=\"") + ccy + "\">" + amount + "</Amt><CdtDbtInd>" + side +
           "</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2026-03-09</Dt></BookgDt></Ntry>";
}

// The CSV header comes from the fixture. The layout case then differs from a valid file in one
// column name only.
TEST(StatementReader, RefusesWhatIsNoStatementOrCannotBeBookedToTheCent) {
    QByteArray csvHeader = statementBytes(QStringLiteral("csv-camt.csv")).split('\n').first();
    // Each case names the input, its bytes and the start of the expected reason. "broken xml"
    // chops 12 bytes: the 11 of "</Document>" plus the closing '>' of the statement wrapper.
    // "other message" puts camt.053 text inside a pain namespace, so the namespace decides, not a
    // text search. A negative amount gets the same reason as a part of a cent, because the side
    // comes from CdtDbtInd.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"empty", "  \n", "Die Datei ist leer."},
        {"unknown", "Datum;Betrag\n01.01.2026;5,00\n", "Das Format der Datei ist unbekannt."},
        {"entities",
         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">&x;</Document>",
         "Die Datei enthält eine Dokumenttypdeklaration"},
        {"broken xml", camtWith(stmt(entry("5.00"))).chopped(12), "Die Datei ist kein lesbares XML."},
        {"other message", "<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.003.02\">"
                          "camt.053.001.02</Document>",
         "Die Datei ist kein Kontoauszug im Format camt.052 oder camt.053."},
        {"two statements", camtWith(stmt(entry("5.00")) + stmt(entry("6.00"))), "Die Datei enthält 2 Kontoauszüge"},
        {"no account", camtWith(stmt(entry("5.00"), "")), "Der Kontoauszug nennt keine IBAN des Kontos."},
        {"dollars", camtWith(stmt(entry("5.00", "USD"))), "Buchung 1: Betrag in USD; nur Euro wird gebucht."},
        {"part of a cent", camtWith(stmt(entry("5.001"))), "Buchung 1: Betrag \"5.001\" ist kein Betrag auf den Cent."},
        {"negative amount", camtWith(stmt(entry("-5.00"))), "Buchung 1: Betrag \"-5.00\" ist kein Betrag auf den Cent."},
        {"no side", camtWith(stmt(entry("5.00", "EUR", "XXXX"))), "Buchung 1: Soll oder Haben ist nicht angegeben."},
        {"no entries", camtWith(stmt("")), "Der Kontoauszug enthält keine Buchungen."},
        {"csv layout", csvHeader.replace("Valutadatum", "Wertstellung") + "\n", "Die CSV-Datei hat nicht die Spalten"},
        {"mt940 two accounts",
         ":20:A\r\n:25:12030000/0000202051\r\n:28C:1/1\r\n:60F:C260306EUR0,00\r\n:61:2603090309CR1,00NTRFNONREF\r\n"
         ":86:166?20X\r\n:62F:C260309EUR1,00\r\n-\r\n:20:B\r\n:25:50010517/1111111111\r\n:28C:2/1\r\n"
         ":60F:C260306EUR0,00\r\n:61:2603090309CR1,00NTRFNONREF\r\n:86:166?20X\r\n:62F:C260309EUR1,00\r\n-\r\n",
         "Die Datei enthält Auszüge mehrerer Konten"},
    };
    // Every case goes to the same entry point, so detecting the format is part of each refusal.
    for (const Case& c : cases) {
        const ReadResult r = readStatement(c.bytes);
        // A refused file yields no statement at all, not a partial one.
        EXPECT_FALSE(r.statement) << c.what;
        // Only the start of the reason is compared. Reasons that go on with a detail, such as the
        // count of statements or the expected columns, still match.
        EXPECT_TRUE(r.error.startsWith(QString::fromUtf8(c.error))) << c.what << ": " << r.error.toStdString();
    }
}

// The file is one byte larger than kMaxStatementBytes and contains only zeros. The size alone must
// cause the refusal.
TEST(StatementReader, AFileLargerThanAStatementIsNotReadAtAll) {
    test::TempStartDir dir;
    const QString path = dir.path(QStringLiteral("gross.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // QFile::resize extends the empty file without writing any contents.
    ASSERT_TRUE(f.resize(kMaxStatementBytes + 1));
    f.close();
    EXPECT_EQ(readStatementFile(path).error, QStringLiteral("Die Datei ist zu groß für einen Kontoauszug."));
    // A missing file is also refused with a reason; only its start is fixed.
    EXPECT_TRUE(readStatementFile(dir.path(QStringLiteral("fehlt.xml"))).error.startsWith(QStringLiteral("Die Datei ")));
}

// The second day is made from the first by editing its text. Statement number, opening and closing
// balance and the booking dates are changed, while the eight entries stay the same.
TEST(StatementReader, MultiDayMt940IsOneStatementOfItsAccount) {
    const QByteArray day = statementBytes(QStringLiteral("mt940.sta"));
    QByteArray second = day;
    // The second day opens at 1458,60, the first day's closing balance.
    second.replace(":28C:00031/001", ":28C:00032/001").replace(":60F:C260306EUR1000,00", ":60F:C260309EUR1458,60");
    second.replace(":62F:C260309EUR1458,60", ":62F:C260310EUR1917,20").replace("CR", "CR").replace("2603090309", "2603100310");
    const ReadResult r = readStatement(day + second);
    ASSERT_TRUE(r.statement) << r.error.toStdString();
    // The id joins the sequence numbers of the first and the last day.
    EXPECT_EQ(r.statement->id, QStringLiteral("STARTUMSE 00031/001-00032/001"));
    // Eight entries on each of the two days make 16.
    EXPECT_EQ(r.statement->entries.size(), 16u);
    // The closing balance is the last day's: 1458,60 + 458,60 = 1917,20.
    EXPECT_EQ(r.statement->closingBalance, test::eur("1917,20"));
    EXPECT_EQ(r.statement->to, QDate(2026, 3, 10));
}

// ISO 11649 against python-stdnum (an independent implementation), and the references found in
// free text as members type them.
TEST(RfReference, AgreesWithStdnumAndIsFoundInFreeText) {
    // Valid and invalid references, grouped and lower-case forms, too short and too long ones, and
    // ones with foreign characters.
    const QStringList candidates = {"RF16202611", "RF17202611", "RF16 2026 11", "rf16202611", "RF59202613",
                                    "RF18539007547034", "RF18539007547035", "RF00202611", "RF", "RF1", "RF16",
                                    "RF162026110123456789012345", "RF71ABCXYZ", "RF16-202611"};
    // python3 prints one '1' or '0' per argument, in the order of the candidates, as iso11649
    // judges them.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"),
                             QStringLiteral("import sys\nfrom stdnum import iso11649\n"
                                            "print(''.join('1' if iso11649.is_valid(a) else '0' for a in sys.argv[1:]))")} +
                     candidates);
    // Waits at most 60000 ms for the script.
    ASSERT_TRUE(python.waitForFinished(60000));
    const QString verdicts = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    // Without the module, the output does not have one character per candidate, and the test stops
    // with this hint.
    ASSERT_EQ(verdicts.size(), candidates.size()) << "python3-stdnum is needed (scripts/setup installs it)";
    for (int i = 0; i < candidates.size(); ++i)
        EXPECT_EQ(rfReferencePart(candidates[i]).has_value(), verdicts[i] == u'1') << candidates[i].toStdString();
    // makeRfReference computes the check digits. For 202611 they are 16, the same reference as the
    // first candidate.
    EXPECT_EQ(makeRfReference(QStringLiteral("202611")), QStringLiteral("RF16202611"));

    // A free text and the reference part expected in it.
    struct Found {
        const char* text;
        const char* part;  // nullptr: none
    } texts[] = {
        {"RF16202611", "202611"},
        {"Jahresrechnung RF16 2026 11 Mueller", "202611"},
        {"rf16202611/Hans", "202611"},
        {"REF RF16202611 und RF59202613", "202611"},
        {"RF17202611 RF59202613", "202613"},   // the first fails its check digits
        {"XRF16202611", nullptr},              // not at the start of a word
        {"RF16 2026 11 4711", "202611"},       // a group that breaks the check is left off
        {"Rechnung 202611", nullptr},
    };
    // findRfReference searches running text, unlike rfReferencePart, which checks one whole
    // candidate.
    for (const Found& f : texts) {
        const auto part = findRfReference(QString::fromUtf8(f.text));
        EXPECT_EQ(part.has_value(), f.part != nullptr) << f.text;
        // The value is compared only when both exist. A mismatch in presence has already failed on
        // the line before.
        if (part && f.part) {
            EXPECT_EQ(*part, QString::fromUtf8(f.part)) << f.text;
        }
    }
}

}  // namespace
