// A SEPA file once it exists: take-back (everything of the file goes, in one piece, or nothing
// does), copy, the information printout and the transaction list with its printout; the file and
// its register row as one unit, and what the start makes of the states a kill leaves between them.
#include "bank/exchange_folder.h"
#include "bank/sepa_file.h"
#include "bank/sepa_maintenance.h"
#include "bookkeeping/collective_payment.h"
#include "common/safe_output.h"
#include "storage/run_protocol.h"
#include "reports/report_engine.h"
#include "reports/report_files.h"
#include "support/collection_fixture.h"
#include "support/pdf_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sqlite3.h>

using namespace plvx;
using namespace plvx::bank;
using plvx::test::Collection;
using plvx::test::eur;

namespace {

// A GoogleTest fixture: every TEST_F below gets a fresh instance, so the constructor and member
// setup run again for each test, and nothing done through one test's object carries into the next.
class SepaMaintenance : public ::testing::Test {
protected:
    // The members initialize in declaration order, not in the order written here. app is built
    // from a.app() and c from a.db(), so a must stay declared before both. Reordering the
    // declarations would hand them an unconstructed object.
    SepaMaintenance() : a(QDate(2026, 10, 15)), app(a.app()), c(a.db(), 2026) {}

    // Two payers of 2026: Albers first collection (120,00), Brandt recurrent with a changed
    // reference (80,50); Claus has a mandate of 2026 but no invoice.
    void twoPayers() {
        c.person(1, QStringLiteral("Albers"), QStringLiteral("Anna"));
        c.person(2, QStringLiteral("Brandt"), QStringLiteral("Bernd"));
        c.person(3, QStringLiteral("Claus"), QStringLiteral("Carl"));
        c.mandate(1, QStringLiteral("M-1"));
        // Payer 2 also gets a 2025 mandate with the ID M-2-ALT. Because its ID differs from the
        // 2026 mandate's M-2, the transaction list reports "Mandat geändert" with this ID as the
        // previous one. The take-back test expects this 2025 mandate to keep Verwendet = 1
        // throughout.
        c.mandate(2, 2025, {QStringLiteral("M-2-ALT"), QStringLiteral("DE89370400440532013000"), QStringLiteral("COBADEFFXXX"),
                            QStringLiteral("01.05.2020"), true, test::kCreditorId, QStringLiteral("KGV Am Teich")});
        c.mandate(2, QStringLiteral("M-2"));
        // Payer 3 has a 2026 mandate but no invoice, so it never becomes a transaction. Creating
        // the file still leaves three 2026 mandates marked as used. Taking it back clears all
        // three, which shows that both steps work on the whole year's mandates, not only on those
        // in the file.
        c.mandate(3, 2026, {QStringLiteral("M-3"), QStringLiteral("DE89370400440532013000"), QStringLiteral("COBADEFFXXX"),
                            QStringLiteral("01.05.2020"), true, {}, {}});
        // The two amounts add up to the control sum of the file: 120,00 + 80,50 = 200,50. Each
        // amount also appears alone as the sum of its own payment block: the first collection
        // block and the recurrent block.
        c.invoice(1, eur("120,00"));
        c.invoice(2, eur("80,50"));
    }
    // Creation runs only when the precheck answers Ok, as the user path does. The execution date
    // 02.11.2026 fixed here comes back as the "Ausführungsdatum" of both payment blocks in the
    // information printout.
    SepaOutcome make(SepaKind kind = SepaKind::DirectDebit) {
        if (sepaPrecheck(app, kind) != SepaPrecheck::Ok) return {};
        return createSepaFile(app, kind, QDate(2026, 11, 2));
    }
    // Reads one scalar value, an SQL COUNT(*), as an int. The SQL arrives as a UTF-8 C string, so
    // callers can pass plain literals.
    int count(const char* sql) { return a.db().scalar(QString::fromUtf8(sql)).toInt(); }
    // Sums the rows of all six tables that together hold a file's data, from the collective
    // payment down to the register row. A complete take-back must bring this to 0, and a refused
    // one must leave it exactly as before.
    int fileRows() {
        int n = 0;
        // The table name is spliced into the text because SQL cannot bind a table name as a
        // parameter. Only these fixed literals ever reach the query.
        for (const char* t : {"SAMMELZAHLUNG", "ZAHLUNGSPOSTEN", "GROUPHEADER", "PAYMENTINFO", "PAYMENT", "SEPADATEI"})
            n += count((std::string("SELECT COUNT(*) FROM ") + t).c_str());
        return n;
    }
    // The copy test compares whole lists after calls made one after another. Each of those lists
    // holds only the lines of the latest call. The other tests check only the last line.
    QStringList protocol() { return storage::RunProtocol(a.db()).lines(); }
    // Every file in Datenaustausch, hidden ones included, with the folder for files moved aside.
    QStringList exchangeEntries(const QString& sub = QString()) {
        // Hidden is needed because the temporary and killed-run names start with a dot. Files
        // leaves out the "unvollständig" subfolder itself. Sorting by name makes the lists
        // comparable to fixed lists. For example, "SEPA0000002L-2.XML" comes before
        // "SEPA0000002L.XML" because '-' sorts before '.'. An empty sub lists the exchange folder
        // itself.
        return QDir(QDir(a.paths().exchangeDir()).filePath(sub))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Must stay the first member: app and c are initialized from it in the constructor.
    test::TestAssociation a;
    AppContext app;
    Collection c;
};

TEST_F(SepaMaintenance, TakeBackRemovesTheFileWholeAndTheYearCanBeCollectedAgain) {
    twoPayers();
    const SepaOutcome first = make();
    // ASSERT rather than EXPECT: without a created file, none of the take-back checks below would
    // mean anything.
    ASSERT_TRUE(first.ok);
    ASSERT_EQ(count("SELECT COUNT(*) FROM MANDAT WHERE Jahr = '2026' AND Verwendet = 1"), 3);
    // Clearing the record makes the text checks below see only what the take-back itself showed.
    a.ui.clearRecord();

    ASSERT_TRUE(takeBackSepaFile(app, 2026, SepaKind::DirectDebit));
    EXPECT_EQ(a.ui.texts(QStringLiteral("information")), QStringList{QStringLiteral("Lastschriftddatei wurde zurückgenommen!")});
    // Zero rows in all six tables: the collective payment, its items, the header, the payment
    // information, the payments and the register row went together.
    EXPECT_EQ(fileRows(), 0);
    EXPECT_FALSE(QFile::exists(first.path));
    // every mandate of the year is unused again, also the one that was not in the file; last
    // year's keep their mark
    EXPECT_EQ(count("SELECT COUNT(*) FROM MANDAT WHERE Jahr = '2026' AND Verwendet = 1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MANDAT WHERE Jahr = '2025' AND Verwendet = 1"), 1);
    EXPECT_EQ(protocol().last(), QStringLiteral("Datei geloescht:SEPA0000001L.XML"));
    // The busy state must be over once the take-back returns, including on its success path.
    EXPECT_FALSE(a.ui.busy());

    // created again: the same number, first and recurrent decided afresh, valid
    const SepaOutcome again = make();
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.DateiName, QStringLiteral("SEPA0000001L.XML"));
    EXPECT_EQ(test::xmllintProblems(again.path, true), QString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAYMENT WHERE First = 1"), 1);

    // nothing to take back: refused, nothing shown but the message
    a.ui.clearRecord();
    // A credit transfer was never created for 2026. The take-back returns false, and the only text
    // shown is this one error.
    EXPECT_FALSE(takeBackSepaFile(app, 2026, SepaKind::CreditTransfer));
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("Gutschriftdatei wurde noch nicht erstellt!")});
}

// A file that cannot be deleted (here a folder stands in its place) fails the take-back, and
// nothing of the file's data is lost.
TEST_F(SepaMaintenance, TakeBackThatCannotDeleteTheFileKeepsEverything) {
    twoPayers();
    const SepaOutcome o = make();
    ASSERT_TRUE(o.ok);
    // The original bytes are kept so the file can be restored byte for byte later in the test.
    const QByteArray bytes = test::fileBytes(o.path);
    const int rows = fileRows();
    ASSERT_TRUE(QFile::remove(o.path));
    // QFile::remove does not delete a directory. The child entry "inhalt" also keeps the folder
    // from being removed as an empty one, so the deletion of the file's path must fail.
    ASSERT_TRUE(QDir().mkpath(o.path + QStringLiteral("/inhalt")));
    a.ui.clearRecord();

    EXPECT_FALSE(takeBackSepaFile(app, 2026, SepaKind::DirectDebit));
    // Two errors in this order: first the failed deletion, naming the file, then the failure of
    // the take-back as a whole. No information message follows.
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")),
              (QStringList{QStringLiteral("Fehler beim Loeschen SEPA0000001L.XML!"),
                           QStringLiteral("Fehler beim Zurücknehmen der Lastschriftdatei.")}));
    EXPECT_TRUE(a.ui.texts(QStringLiteral("information")).isEmpty());
    // Same row count and still three used mandates: the database part of the take-back did not
    // stay in effect once the file could not be deleted.
    EXPECT_EQ(fileRows(), rows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MANDAT WHERE Jahr = '2026' AND Verwendet = 1"), 3);
    EXPECT_EQ(protocol().last(), QStringLiteral("Fehler beim Loeschen SEPA0000001L.XML!"));

    // the file back in place: the take-back goes through
    ASSERT_TRUE(QDir(o.path).removeRecursively());
    // Once a plain file with the same bytes stands at the path again, the same call succeeds and
    // leaves zero rows.
    test::writeTextFile(o.path, QString::fromUtf8(bytes));
    EXPECT_TRUE(takeBackSepaFile(app, 2026, SepaKind::DirectDebit));
    EXPECT_EQ(fileRows(), 0);
}

TEST_F(SepaMaintenance, TakeBackWithoutFileOrRegisterRowStillEmptiesTheYear) {
    twoPayers();
    const SepaOutcome o = make();
    ASSERT_TRUE(o.ok);
    // a missing XML file leaves a protocol line only
    ASSERT_TRUE(QFile::remove(o.path));
    EXPECT_TRUE(takeBackSepaFile(app, 2026, SepaKind::DirectDebit));
    EXPECT_EQ(protocol().last(),
              QString(QStringLiteral("SEPA0000001L.XML in Verzeichnis ") + a.paths().exchangeDir() + QStringLiteral(" nicht vorhanden"))
                  .left(100));
    EXPECT_EQ(fileRows(), 0);

    // a missing register row: the error of the file deletion, then the take-back completes
    ASSERT_TRUE(make().ok);
    // Only the register row is removed, and the other five tables keep their rows. The take-back
    // shows "Keine SEPA-Daten vorhanden!" as an error, yet still returns true, removes the
    // remaining rows and clears the 2026 mandates.
    a.db().exec(QStringLiteral("DELETE FROM SEPADATEI"));
    a.ui.clearRecord();
    EXPECT_TRUE(takeBackSepaFile(app, 2026, SepaKind::DirectDebit));
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("Keine SEPA-Daten vorhanden!")});
    EXPECT_EQ(fileRows(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MANDAT WHERE Verwendet = 1 AND Jahr = '2026'"), 0);
}

TEST_F(SepaMaintenance, CopyGivesTheSameBytesAndRefusesTheDataFolder) {
    twoPayers();
    const SepaOutcome o = make();
    ASSERT_TRUE(o.ok);
    const QString target = a.paths().startDir + QStringLiteral("/kopie.xml");
    QString proposed;
    // A factory for the save-as chooser: the returned callable records the folder and name it was
    // offered and answers with the given path. proposed is captured by reference so the test can
    // read it afterwards. path is captured by value because the factory's parameter no longer
    // exists when the chooser is called.
    auto to = [&](const QString& path) {
        return [&proposed, path](const QString& folder, const QString& name) {
            proposed = QDir(folder).filePath(name);
            return std::optional<QString>(path);
        };
    };
    ASSERT_TRUE(copySepaFile(app, 2026, SepaKind::DirectDebit, to(target)));
    // The chooser is offered the file's own folder and name, so the proposal is the source path
    // itself.
    EXPECT_EQ(proposed, o.path);
    EXPECT_EQ(test::fileBytes(target), test::fileBytes(o.path));
    // A successful copy logs one line with the target path.
    EXPECT_EQ(protocol(), QStringList{QStringLiteral("Datei kopiert:") + target});

    // into the association's data: refused, shown and in the protocol
    const QString inData = a.paths().dataDir() + QStringLiteral("/SEPA.XML");
    EXPECT_FALSE(copySepaFile(app, 2026, SepaKind::DirectDebit, to(inData)));
    EXPECT_FALSE(QFile::exists(inData));
    // The shown error starts with the same text as the protocol line, then "!" and a line break,
    // after which more text follows. The protocol line ends at "!".
    EXPECT_TRUE(a.ui.texts(QStringLiteral("error")).last().startsWith(QStringLiteral("Fehler beim Kopieren ") + inData +
                                                                       QStringLiteral("!\n")));
    EXPECT_EQ(protocol(), QStringList{QStringLiteral("Fehler beim Kopieren ") + inData + QStringLiteral("!")});

    // cancelled, and a source that is gone
    EXPECT_FALSE(copySepaFile(app, 2026, SepaKind::DirectDebit, [](const QString&, const QString&) { return std::nullopt; }));
    EXPECT_EQ(protocol(), QStringList{QStringLiteral("Sichern durch Benutzer abgebrochen.")});
    ASSERT_TRUE(QFile::remove(o.path));
    // With the source removed, the copy is refused and logs a line naming the file and the folder.
    // Like every protocol line, it is cut to 100 characters.
    EXPECT_FALSE(copySepaFile(app, 2026, SepaKind::DirectDebit, to(target)));
    // (a protocol line holds 100 characters)
    EXPECT_EQ(protocol(), QStringList{QString(QStringLiteral("Kopieren: Datei SEPA0000001L.XML in Verzeichnis ") +
                                              a.paths().exchangeDir() + QStringLiteral(" nicht vorhanden"))
                                          .left(100)});
    a.ui.clearRecord();
    // The refusal text for a missing credit transfer differs between copy
    // ("Gutschriftdatenträger") and the information or take-back calls ("Gutschriftdatei"). Each
    // is compared exactly.
    EXPECT_FALSE(copySepaFile(app, 2026, SepaKind::CreditTransfer, to(target)));
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("Gutschriftdatenträger wurde noch nicht erstellt!")});
}

TEST_F(SepaMaintenance, InformationPrintout) {
    // A fixed clock makes the creation time predictable. 14:30:05 appears as "um: 14:30:05" and as
    // the trailing 143005 of the Message-ID, after the year, the date 15-10-2026 and the file
    // number 1.
    a.clock.set(QDateTime(QDate(2026, 10, 15), QTime(14, 30, 5)));
    twoPayers();
    ASSERT_TRUE(make().ok);
    ASSERT_TRUE(sepaFileInfo(app, 2026, SepaKind::DirectDebit));
    // The separator line that closes the file block, the header block and each payment block is 58
    // dashes.
    const QString rule(58, QLatin1Char('-'));
    // The header counts both transactions and sums them: 120,00 + 80,50 = 200,50. The recurrent
    // block comes before the first-collection block. Each block counts one transaction with that
    // payer's amount. The spacing is compared exactly, including the two spaces after
    // "Auftraggeber :" in the blocks.
    EXPECT_EQ(protocol(), (QStringList{QStringLiteral("SEPA Datei: SEPA0000001L.XML"),
                                       QStringLiteral("  Datei Nr.: 1"),
                                       QStringLiteral("  Lastschriften Jahresrechnung 2026"),
                                       QStringLiteral("  Erstellt am:  15.10.2026"),
                                       rule,
                                       QStringLiteral("Message-ID : LAST-2026-15-10-2026-1-143005"),
                                       QStringLiteral("erstellt am: 15.10.2026"),
                                       QStringLiteral("         um: 14:30:05"),
                                       QStringLiteral("Anzahl Transaktionen : 2"),
                                       QStringLiteral("Kontrollsumme : 200,50 €"),
                                       QStringLiteral("Auftraggeber : KGV Am Teich"),
                                       rule,
                                       QStringLiteral("Wiederkehrende Lastschriften: "),
                                       QStringLiteral("Anzahl Transaktionen : 1"),
                                       QStringLiteral("Kontrollsumme : 80,50 €"),
                                       QStringLiteral("Auftraggeber :  KGV Am Teich"),
                                       QStringLiteral("Ausführungsdatum : 02.11.2026"),
                                       QStringLiteral("IBAN : DE02120300000000202051"),
                                       QStringLiteral("BIC  : BYLADEM1001"),
                                       QStringLiteral("Gläubiger-ID  : DE98ZZZ09999999999"),
                                       rule,
                                       QStringLiteral("Erstmalige Lastschriften: "),
                                       QStringLiteral("Anzahl Transaktionen : 1"),
                                       QStringLiteral("Kontrollsumme : 120,00 €"),
                                       QStringLiteral("Auftraggeber :  KGV Am Teich"),
                                       QStringLiteral("Ausführungsdatum : 02.11.2026"),
                                       QStringLiteral("IBAN : DE02120300000000202051"),
                                       QStringLiteral("BIC  : BYLADEM1001"),
                                       QStringLiteral("Gläubiger-ID  : DE98ZZZ09999999999"),
                                       rule}));
    // Information for a kind that was never created returns false and shows only the "not yet
    // created" error.
    EXPECT_FALSE(sepaFileInfo(app, 2026, SepaKind::CreditTransfer));
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")), QStringList{QStringLiteral("Gutschriftdatei wurde noch nicht erstellt!")});
}

TEST_F(SepaMaintenance, TransactionListAndItsPrintout) {
    twoPayers();
    ASSERT_TRUE(make().ok);
    const auto list = sepaTransactions(app, 2026, SepaKind::DirectDebit);
    ASSERT_TRUE(list);
    // One row per invoice: payer 3 has a mandate but no invoice and so no row.
    ASSERT_EQ(list->rows.size(), 2u);
    // The payer's name is formed as last name, comma, first name.
    EXPECT_EQ(list->rows[0].NameZahler, QStringLiteral("Albers, Anna"));
    // The list's lines go into the run protocol. After the heading, each row contributes its name,
    // amount, mandate, account and sequence lines. Payer 2's row also shows the changed mandate
    // with the 2025 ID. The last line counts the records in the plural.
    writeTransactionList(app, *list);
    EXPECT_EQ(protocol(), (QStringList{QStringLiteral("Lastschriften: "),
                                       QStringLiteral("-------------- "),
                                       QString(),
                                       QStringLiteral("Name: Albers, Anna"),
                                       QStringLiteral("  20261 Betrag: 120,00 € EUR"),
                                       QStringLiteral("  Mandat:M-1 vom 01.05.2020"),
                                       QStringLiteral("  IBAN: DE89370400440532013000  BIC:: COBADEFFXXX"),
                                       QStringLiteral("  Erstmalige Lastschrift"),
                                       QStringLiteral("Name: Brandt, Bernd"),
                                       QStringLiteral("  20262 Betrag: 80,50 € EUR"),
                                       QStringLiteral("  Mandat:M-2 vom 01.05.2020"),
                                       QStringLiteral("  IBAN: DE89370400440532013000  BIC:: COBADEFFXXX"),
                                       QStringLiteral("  Wiederkehrende Lastschrift"),
                                       QStringLiteral("  Mandat geändert:"),
                                       QStringLiteral("    Vorherige Mandats-ID: M-2-ALT"),
                                       QStringLiteral(" Es sind 2 Datensätze vorhanden.")}));
}

// The printout of "Liste", read back from the PDF: the heading names the file with its count and
// sum, each row stands whole on one landscape page.
TEST_F(SepaMaintenance, TransactionListPrintShowsTheFileAndEveryRowWhole) {
    twoPayers();
    ASSERT_TRUE(make().ok);
    const auto list = sepaTransactions(app, 2026, SepaKind::DirectDebit);
    ASSERT_TRUE(list);
    // Called before the report engine renders the PDF.
    test::guiApp();
    // The report definitions are put in place under the start folder before the engine reads them
    // from the reports folder.
    reports::ensureReportFiles(a.paths().startDir);
    reports::ReportEngine engine(a.paths().reportsDir(), a.ui, a.clock);
    const QString pdf = a.paths().associationDir() + QStringLiteral("/liste.pdf");
    int pages = 0;
    // pages receives the page count. On failure the collected error texts are printed with the
    // assertion, so a broken report explains itself.
    ASSERT_TRUE(engine.writePdf(transactionListReport(a.db(), *list), pdf, &pages))
        << a.ui.texts(QStringLiteral("error")).join(u'\n').toStdString();
    EXPECT_EQ(pages, 1);
    // pdfinfo prints the page size as "W x H". A width greater than the height means landscape.
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"))
                          .match(test::runTool(QStringLiteral("pdfinfo"), {pdf}));
    ASSERT_TRUE(size.hasMatch());
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());  // landscape
    // Rows are matched as whole lines. A row wrapped onto a second line, or split over two pages,
    // would fail these checks.
    const QStringList lines = test::squeezedLines(test::pdfText(pdf));
    const QString all = lines.join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("SEPA Lastschriftdatensätze"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Datei Nr. 1 · ") + list->DateiName +
                               QStringLiteral(" · Lastschrift Jahresrechnung 2026 · erstellt am 15.10.2026")))
        << all.toStdString();
    // The heading carries the count and the sum of the file, 2 transactions and 200,50 €. The
    // footer repeats both in the line checked at the end.
    EXPECT_TRUE(lines.contains(QStringLiteral("2 Transaktionen · Summe 200,50 €"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Name Rechnungsnr Betrag IBAN BIC Mandats-ID vom Sequenz"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Albers, Anna 20261 120,00 € DE89370400440532013000 COBADEFFXXX M-1 "
                                              "01.05.2020 Erste Lastschrift")))
        << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Brandt, Bernd 20262 80,50 € DE89370400440532013000 COBADEFFXXX M-2 "
                                              "01.05.2020 Wiederkehrende Lastschrift")))
        << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("2 Transaktionen 200,50 €"))) << all.toStdString();
    // a credit transfer's list shows the remittance text in place of the mandate
    SepaTransactionList credit = *list;
    credit.kind = SepaKind::CreditTransfer;
    ASSERT_TRUE(engine.writePdf(transactionListReport(a.db(), credit), pdf));
    const QStringList creditLines = test::squeezedLines(test::pdfText(pdf));
    EXPECT_TRUE(creditLines.contains(QStringLiteral("Name Rechnungsnr Betrag IBAN BIC Verwendungszweck")));
    EXPECT_TRUE(creditLines.contains(QStringLiteral("Albers, Anna 20261 120,00 € DE89370400440532013000 COBADEFFXXX "
                                                    "JAHRESRECHNUNG 2026")))
        << creditLines.join(u'\n').toStdString();

    // "Liste" still leaves its lines in the run protocol
    writeTransactionList(app, *list);
    EXPECT_EQ(protocol().last(), QStringLiteral(" Es sind 2 Datensätze vorhanden."));
}

// Only recurrent payers: the recurrent block stands for both; one row ends with its own count line.
TEST_F(SepaMaintenance, TransactionListOfOneBlockAndOneRow) {
    c.person(2, QStringLiteral("Brandt"), QStringLiteral("Bernd"));
    // Payer 2's only earlier mandate has the same ID M-2 as the one for 2026, and payer 2 is the
    // only payer. So the file holds one recurrent payment and no first collection.
    c.mandate(2, 2025, {QStringLiteral("M-2"), QStringLiteral("DE89370400440532013000"), QStringLiteral("COBADEFFXXX"),
                        QStringLiteral("01.05.2020"), true, test::kCreditorId, QStringLiteral("KGV Am Teich")});
    c.mandate(2, QStringLiteral("M-2"));
    c.invoice(2, eur("80,50"));
    ASSERT_TRUE(make().ok);
    const auto list = sepaTransactions(app, 2026, SepaKind::DirectDebit);
    ASSERT_TRUE(list);
    // With only the recurrent block present, both info IDs hold the recurrent block's ID.
    EXPECT_EQ(list->infoId1, QStringLiteral("LRCUR2026"));
    EXPECT_EQ(list->infoId2, QStringLiteral("LRCUR2026"));
    ASSERT_EQ(list->rows.size(), 1u);
    writeTransactionList(app, *list);
    // Exactly one row switches the closing line to its singular form.
    EXPECT_EQ(protocol().last(), QStringLiteral(" Es ist ein Datensatz vorhanden."));
    EXPECT_EQ(transactionListCaption(SepaKind::DirectDebit), QStringLiteral("SEPA Lastschriftdatensätze"));

    // the header gone: the list is refused
    a.db().exec(QStringLiteral("DELETE FROM GROUPHEADER"));
    EXPECT_FALSE(sepaTransactions(app, 2026, SepaKind::DirectDebit));
    EXPECT_FALSE(sepaTransactions(app, 2026, SepaKind::CreditTransfer));
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")),
              (QStringList{QStringLiteral("Fehler Lastschriftdaten!"), QStringLiteral("Gutschriftdatei wurde noch nicht erstellt!")}));
}

TEST_F(SepaMaintenance, CommandLine) {
    twoPayers();
    const SepaOutcome o = make();
    ASSERT_TRUE(o.ok);
    const QString root = a.paths().startDir;
    // Runs the command line against this test's start folder and returns its exit code, stdout and
    // stderr.
    auto cli = [&](QStringList args) { return test::runCli(root, args); };

    auto r = cli({QStringLiteral("--json"), QStringLiteral("sepa"), QStringLiteral("list")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject listed = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // In JSON mode, "list" reports the number of files and one row per file with its name.
    EXPECT_EQ(listed.value(QStringLiteral("count")).toInt(), 1);
    EXPECT_EQ(listed.value(QStringLiteral("rows")).toArray().at(0).toObject().value(QStringLiteral("DateiName")).toString(),
              QStringLiteral("SEPA0000001L.XML"));

    r = cli({QStringLiteral("--json"), QStringLiteral("sepa"), QStringLiteral("show"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 2);
    // "show 1" lists the file's transactions in the same order as the list, so the second row is
    // payer 2 with mandate M-2.
    EXPECT_EQ(rows.at(1).toObject().value(QStringLiteral("MandatID")).toString(), QStringLiteral("M-2"));

    r = cli({QStringLiteral("sepa"), QStringLiteral("show"), QStringLiteral("7")});
    // An unknown file number gives exit code 1 and the message on stderr.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Die SEPA-Datei 7 ist nicht vorhanden."))) << r.err.toStdString();

    const QString copy = root + QStringLiteral("/kopie.xml");
    r = cli({QStringLiteral("sepa"), QStringLiteral("copy"), QStringLiteral("1"), copy});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Copying by number gives the same bytes as the file in the exchange folder.
    EXPECT_EQ(test::fileBytes(copy), test::fileBytes(o.path));

    r = cli({QStringLiteral("sepa"), QStringLiteral("takeback"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The take-back's information message goes to stdout. Afterwards the file is gone and "list"
    // prints nothing.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Lastschriftddatei wurde zurückgenommen!"))) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(o.path));
    r = cli({QStringLiteral("sepa"), QStringLiteral("list")});
    EXPECT_EQ(r.out.trimmed(), QString());
}

// What the folder holds at the moment of the commit, seen by SQLite's commit hook, which then
// refuses the commit as a kill at that moment would have left it: the database as before.
struct CommitMoment {
    // The folder whose files are listed at the moment of the commit.
    QString folder;
    // Filled by the hook with the folder's entries, hidden ones included, sorted by name.
    QStringList seen;
    // Starts true, so the first commit is rolled back. The hook then sets it to false so that
    // later commits go through.
    bool refuse = true;
    // A SQLite commit hook runs just before each commit on the connection. A non-zero return turns
    // that commit into a rollback. self is the pointer given when the hook was registered.
    static int hook(void* self) {
        auto* m = static_cast<CommitMoment*>(self);
        m->seen = QDir(m->folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        const bool refused = m->refuse;
        // Only the first commit is refused. A second run, such as the repeated creation that
        // follows, can then commit normally while the hook is still registered.
        m->refuse = false;  // only the first commit
        return refused ? 1 : 0;
    }
};

TEST_F(SepaMaintenance, TheFileComesIntoPlaceOnlyAfterItsRowIsCommitted) {
    twoPayers();
    ASSERT_EQ(sepaPrecheck(app, SepaKind::DirectDebit), SepaPrecheck::Ok);
    // folder is the exchange folder, seen starts empty, and refuse keeps its default true.
    CommitMoment moment{a.paths().exchangeDir(), {}};
    // The hook keeps a raw pointer to moment, so it is unregistered right after the call, while
    // moment still exists.
    sqlite3_commit_hook(a.db().sqliteHandle(), &CommitMoment::hook, &moment);
    EXPECT_FALSE(createSepaFile(app, SepaKind::DirectDebit, QDate(2026, 11, 2)).ok);
    sqlite3_commit_hook(a.db().sqliteHandle(), nullptr, nullptr);
    // at the commit the file lay complete under its temporary name only
    ASSERT_EQ(moment.seen.size(), 1) << moment.seen.join(' ').toStdString();
    EXPECT_TRUE(isTemporaryOutputOf(moment.seen.front(), QStringLiteral("SEPA0000001L.XML"))) << moment.seen.front().toStdString();
    // the commit failed: no row and no file
    EXPECT_EQ(fileRows(), 0);
    // After the rolled-back commit, the temporary file is gone too: the folder is empty.
    EXPECT_EQ(exchangeEntries(), QStringList());

    const SepaOutcome o = createSepaFile(app, SepaKind::DirectDebit, QDate(2026, 11, 2));
    ASSERT_TRUE(o.ok);
    // With the commit allowed, the file ends up under its final name only, and no temporary file
    // is left beside it.
    EXPECT_EQ(exchangeEntries(), QStringList{QStringLiteral("SEPA0000001L.XML")});
    EXPECT_EQ(test::xmllintProblems(o.path, true), QString());
}

TEST_F(SepaMaintenance, TakeBackRemovesTheFileOnlyAfterItsRowsAreGone) {
    twoPayers();
    const SepaOutcome o = make();
    ASSERT_TRUE(o.ok);
    const QByteArray bytes = test::fileBytes(o.path);
    const int rows = fileRows();
    CommitMoment moment{a.paths().exchangeDir(), {}};
    sqlite3_commit_hook(a.db().sqliteHandle(), &CommitMoment::hook, &moment);
    a.ui.clearRecord();
    // The take-back's commit is refused by the hook, so the call returns false.
    EXPECT_FALSE(takeBackSepaFile(app, 2026, SepaKind::DirectDebit));
    sqlite3_commit_hook(a.db().sqliteHandle(), nullptr, nullptr);
    // at the commit the file was still on the disk, set aside under a temporary name: a kill
    // there leaves its rows and the file the next start puts back
    ASSERT_EQ(moment.seen.size(), 1) << moment.seen.join(' ').toStdString();
    EXPECT_TRUE(isTemporaryOutputOf(moment.seen.front(), QStringLiteral("SEPA0000001L.XML")));
    // the failed commit keeps everything, the file back in its place
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")).last(), QStringLiteral("Fehler beim Zurücknehmen der Lastschriftdatei."));
    EXPECT_EQ(fileRows(), rows);
    EXPECT_EQ(exchangeEntries(), QStringList{QStringLiteral("SEPA0000001L.XML")});
    // After the refused commit, the file is back under its final name with its original bytes.
    EXPECT_EQ(test::fileBytes(o.path), bytes);

    // the state that kill leaves, and the next start
    const QString aside = a.paths().exchangeDir() + QStringLiteral("/.SEPA0000001L.XML.k1ll3d");
    // Renaming the file to a hidden name with a suffix recreates what a kill at the commit would
    // leave: the rows are still there and the file exists only under a temporary name.
    // Reconciliation moves it back to its final name, byte for byte.
    ASSERT_TRUE(QFile::rename(o.path, aside));
    const ExchangeReconciliation r = reconcileExchangeFolder(app);
    EXPECT_EQ(r.completed, QStringList{QStringLiteral("SEPA0000001L.XML")});
    EXPECT_EQ(test::fileBytes(o.path), bytes);
    EXPECT_EQ(exchangeEntries(), QStringList{QStringLiteral("SEPA0000001L.XML")});
}

// The states a kill can leave between a file and its row, all at once, and what the start does.
TEST_F(SepaMaintenance, TheStartPutsRightWhatAKillLeftBetweenFilesAndRows) {
    twoPayers();
    const SepaOutcome o = make();
    ASSERT_TRUE(o.ok);
    const QByteArray bytes = test::fileBytes(o.path);
    // The trailing slash lets the file names below be appended directly.
    const QString dir = a.paths().exchangeDir() + u'/';
    // a file whose run never committed its row (an older version, or a take-back killed after
    // its commit and before the file went)
    test::writeTextFile(dir + QStringLiteral("SEPA0000002L.XML"), QStringLiteral("<Document/>"));
    // the same name already moved aside once
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("unvollständig")));
    // An entry of the same name already exists in the "unvollständig" folder. Moving the stray
    // file there must choose a new name, which turns out to be "SEPA0000002L-2.XML", so the old
    // entry is kept.
    test::writeTextFile(dir + QStringLiteral("unvollständig/SEPA0000002L.XML"), QStringLiteral("alt"));
    // scraps: a temporary file of a run killed before its commit, a cut-off one of a registered file
    test::writeTextFile(dir + QStringLiteral(".SEPA0000003G.XML.aB3dE9"), QStringLiteral("<Document>"));
    // the user's own files stay
    test::writeTextFile(dir + QStringLiteral("notiz.txt"), QStringLiteral("eigene Datei"));
    // the registered file killed between its commit and its rename, with a cut-off copy beside it
    ASSERT_TRUE(QFile::rename(o.path, dir + QStringLiteral(".SEPA0000001L.XML.Zz9yX8")));
    {
        // A second temporary copy holding the first half of the bytes. The block closes the file
        // before anything reads the folder.
        QFile cut(dir + QStringLiteral(".SEPA0000001L.XML.aaaaaa"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
    }

    // `check` reads only
    const QStringList problems = exchangeFolderProblems(app);
    // Only two problems are named: the file without a row, and the registered file missing under
    // its final name. Scraps and the user's text file are not counted as problems.
    ASSERT_EQ(problems.size(), 2) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("Die Datei \"SEPA0000002L.XML\" im Ordner Datenaustausch gehört zu keiner")));
    EXPECT_TRUE(problems[1].startsWith(QStringLiteral("Die SEPA-Datei \"SEPA0000001L.XML\" ist erstellt, aber im Ordner")));
    // Checking changed nothing. The five files are the stray file, the number 3 scrap, the text
    // file and the two temporary copies of file 1. The subfolder is not a file.
    EXPECT_EQ(exchangeEntries().size(), 5);

    a.ui.clearRecord();
    const ExchangeReconciliation r = reconcileExchangeFolder(app);
    // Of the two temporary copies of file 1, the complete one is put back under the final name:
    // its bytes equal the original. The half copy is listed among the removed scraps.
    EXPECT_EQ(r.completed, QStringList{QStringLiteral("SEPA0000001L.XML")});
    EXPECT_EQ(r.movedAside, QStringList{QStringLiteral("SEPA0000002L.XML")});
    EXPECT_EQ(r.removedScraps, (QStringList{QStringLiteral(".SEPA0000001L.XML.aaaaaa"), QStringLiteral(".SEPA0000003G.XML.aB3dE9")}));
    EXPECT_EQ(r.missing, QStringList());
    EXPECT_EQ(exchangeEntries(), (QStringList{QStringLiteral("SEPA0000001L.XML"), QStringLiteral("notiz.txt")}));
    EXPECT_EQ(test::fileBytes(o.path), bytes);
    // Both entries remain in the subfolder: the one that was already there and the newly moved one
    // under its new name.
    EXPECT_EQ(exchangeEntries(QStringLiteral("unvollständig")),
              (QStringList{QStringLiteral("SEPA0000002L-2.XML"), QStringLiteral("SEPA0000002L.XML")}));
    // One warning for the moved file, naming its new name and saying it must not be submitted to
    // the bank. Completions and removed scraps show no message.
    EXPECT_EQ(a.ui.texts(QStringLiteral("warning")),
              QStringList{QStringLiteral("Die Datei \"SEPA0000002L.XML\" im Ordner Datenaustausch gehört zu keiner erstellten "
                                         "SEPA-Datei des Vereins (ihre Erstellung wurde nicht abgeschlossen oder sie wurde "
                                         "zurückgenommen). Sie wurde in den Ordner \"Datenaustausch/unvollständig\" verschoben "
                                         "(als \"SEPA0000002L-2.XML\") und darf nicht bei der Bank eingereicht werden.")});
    // After reconciliation, the read-only check finds nothing.
    EXPECT_EQ(exchangeFolderProblems(app), QStringList());

    // a second start finds nothing to do
    a.ui.clearRecord();
    const ExchangeReconciliation again = reconcileExchangeFolder(app);
    EXPECT_TRUE(again.completed.isEmpty() && again.movedAside.isEmpty() && again.removedScraps.isEmpty());
    // Nothing was shown at all on the second start, not even an information message.
    EXPECT_TRUE(a.ui.shown().empty());
}

// A row whose file is gone: told at the start and by `check`; copying and booking it are refused.
TEST_F(SepaMaintenance, AFileThatIsGoneIsNeitherCopiedNorBooked) {
    twoPayers();
    const SepaOutcome o = make();
    ASSERT_TRUE(o.ok);
    ASSERT_TRUE(QFile::remove(o.path));
    // The folder appears with native separators, so the expected text is built the same way.
    const QString gone = QStringLiteral("Die SEPA-Datei \"SEPA0000001L.XML\" ist erstellt, aber im Ordner \"") +
                         QDir::toNativeSeparators(a.paths().exchangeDir()) + QStringLiteral("\" nicht vorhanden.");
    a.ui.clearRecord();
    // A missing file cannot be restored. Reconciliation only reports it, once as a warning, and
    // the read-only check reports the same text.
    const ExchangeReconciliation r = reconcileExchangeFolder(app);
    ASSERT_EQ(r.missing.size(), 1);
    EXPECT_TRUE(r.missing.front().startsWith(gone)) << r.missing.front().toStdString();
    EXPECT_EQ(a.ui.texts(QStringLiteral("warning")), r.missing);
    EXPECT_EQ(exchangeFolderProblems(app), r.missing);

    a.ui.clearRecord();
    // The copy is refused before the target is written. The error is the missing-file text
    // followed by why the copy cannot happen.
    EXPECT_FALSE(copySepaFile(app, 2026, SepaKind::DirectDebit,
                              [&](const QString&, const QString&) { return std::optional<QString>(a.paths().startDir + "/k.xml"); }));
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")), QStringList{gone + QStringLiteral(" Sie kann nicht kopiert werden.")});
    EXPECT_FALSE(QFile::exists(a.paths().startDir + "/k.xml"));

    // The booking count is taken first so the refused booking can be shown to add no rows.
    const int bookings = count("SELECT COUNT(*) FROM BUCHUNG");
    const auto s = bookkeeping::collectivePaymentOf(a.db(), 2026, QStringLiteral("L"));
    ASSERT_TRUE(s);
    a.ui.clearRecord();
    // Booking the file's collective payment is refused with the same missing-file text and its own
    // ending. No booking rows are added, and the collective payment stays not executed.
    EXPECT_FALSE(bookkeeping::bookCollective(app, {s->SZNr, bookkeeping::PaymentKind::Bank1, QStringLiteral("16.10.2026"), {}}));
    EXPECT_EQ(a.ui.texts(QStringLiteral("error")), QStringList{gone + QStringLiteral(" Die Sammelzahlung wird nicht gebucht.")});
    EXPECT_EQ(count("SELECT COUNT(*) FROM BUCHUNG"), bookings);
    EXPECT_FALSE(bookkeeping::collectivePaymentOf(a.db(), 2026, QStringLiteral("L"))->Ausgefuehrt);
}

// The same states through the command line: `check` names them, `start` puts them right.
TEST_F(SepaMaintenance, CommandLineStartAndCheckReconcile) {
    twoPayers();
    const SepaOutcome o = make();
    ASSERT_TRUE(o.ok);
    const QString root = a.paths().startDir;
    // Each call runs with "today" fixed at 15.10.2026.
    auto cli = [&](QStringList args) { return test::runCli(root, QStringList{QStringLiteral("--today"), QStringLiteral("15.10.2026")} + args); };
    // A final-named file with no register row, as in the reconciliation test.
    const QString stray = a.paths().exchangeDir() + QStringLiteral("/SEPA0000002G.XML");
    test::writeTextFile(stray, QStringLiteral("<Document/>"));

    auto r = cli({QStringLiteral("check")});
    // The check only reports: exit code 1, with the problem on stderr.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Die Datei \"SEPA0000002G.XML\" im Ordner Datenaustausch"))) << r.err.toStdString();

    // "start" with --yes reconciles. The stray file moves to "unvollständig", the warning goes to
    // stderr, and the exit code stays 0.
    r = cli({QStringLiteral("--yes"), QStringLiteral("start")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("\"SEPA0000002G.XML\"")) && r.err.contains(QStringLiteral("unvollständig")))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(stray));
    EXPECT_TRUE(QFile::exists(a.paths().exchangeDir() + QStringLiteral("/unvollständig/SEPA0000002G.XML")));
    // Once reconciled, the check passes with exit code 0.
    r = cli({QStringLiteral("check")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    ASSERT_TRUE(QFile::remove(o.path));
    // A registered file that is gone makes the check fail again, and copying it by number is
    // refused with exit code 1.
    r = cli({QStringLiteral("check")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Die SEPA-Datei \"SEPA0000001L.XML\" ist erstellt, aber"))) << r.err.toStdString();
    r = cli({QStringLiteral("sepa"), QStringLiteral("copy"), QStringLiteral("1"), root + QStringLiteral("/kopie.xml")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Sie kann nicht kopiert werden."))) << r.err.toStdString();
}

}  // namespace
