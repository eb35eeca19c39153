/*
 * Prepares and draws the annual invoice letters. selectInvoicesForPrint chooses the invoices of a
 * year and numbers them through numberInvoices. prepareInvoicePrint then, within one transaction,
 * empties the work tables DRUCKKOPF, DRUCKBLOCK and DRUCKZEILE and writes one head, with its
 * blocks and lines, for each invoice with a positive RNr. invoiceReport binds those tables, the
 * payment codes and the association's name into a report request. runInvoicePrint calls the three
 * in that order and stops at the first refusal, while bookedLetter composes one invoice's lines
 * without touching the work tables.
 */
#include "billing/invoice_print.h"

#include "billing/epc_qr.h"
#include "billing/invoice_print_lines.h"
#include "billing/invoice_texts.h"
#include "common/interaction.h"
#include "common/money.h"
#include "common/storage_error_report.h"
#include "storage/database.h"
#include "storage/transaction.h"
#include "storage/run_scope.h"

#include <QHash>

namespace plvx::billing {

namespace {

const QString kNoData = QStringLiteral("Für den Jahrgang sind keine Daten vorhanden.");
const QString kNoneChosen = QStringLiteral("Keine Jahresrechnungen ausgewählt.");
const QString kSortFailed = QStringLiteral("Fehler beim Sortieren der Daten.");
const QString kWriteFailed = QStringLiteral("Fehler beim Schreiben der  Druckdaten.");

// An invoice with what its letter takes besides: the person's payment type and the reference of
// their mandate of the invoice's year (the pre-notification names it).
const QString kLetterSelect = QStringLiteral(
    "SELECT j.*, p.Zahlungsartschluessel AS PersonZahlungsart, m.MandatID FROM JAHRESRECHNUNG j "
    "LEFT JOIN PERSON p ON p.PNr = j.PNr LEFT JOIN MANDAT m ON m.PNr = j.PNr AND m.Jahr = j.Rechnungsjahr");

// The keys are compared with PERSON.Zahlungsartschluessel. Alle gives an empty key, so
// selectInvoicesForPrint then adds no filter on the payment type.
QString paymentKey(InvoicePayment p) {
    switch (p) {
    case InvoicePayment::Lastschrift: return QStringLiteral("l");
    case InvoicePayment::Ueberweisung: return QStringLiteral("u");
    case InvoicePayment::Bar: return QStringLiteral("b");
    case InvoicePayment::Alle: break;
    }
    return QString();
}

// The association's account as the letters name it: the name the bank keeps the account
// under, as on the transfer forms; the full name when that is not kept.
PaymentAccount paymentAccount(storage::Database& db) {
    // Without a VEREIN row every field stays empty. The empty IBAN then makes paymentCodes return
    // no codes.
    PaymentAccount a;
    const auto v = db.selectOne(QStringLiteral("SELECT Name, Kurzname, IBAN, BIC, Bankname, GlaeubigerID FROM VEREIN LIMIT 1"));
    if (!v) return a;
    a.payee = v->text(QStringLiteral("Kurzname")).trimmed();
    if (a.payee.isEmpty()) a.payee = v->text(QStringLiteral("Name")).trimmed();
    a.iban = v->text(QStringLiteral("IBAN")).trimmed();
    a.bic = v->text(QStringLiteral("BIC")).trimmed();
    a.bank = v->text(QStringLiteral("Bankname")).trimmed();
    a.creditorId = v->text(QStringLiteral("GlaeubigerID")).trimmed();
    return a;
}

// Text blocks are sorted by their mark. 'l', 'u' and 'b' give the text and due date for each
// payment type, 'z' the signatory and 'a' the enclosures. Other marks are ignored, and a later
// block with the same mark overwrites an earlier one.
InvoicePrintTexts loadTexts(storage::Database& db, int year) {
    InvoicePrintTexts t;
    t.currency = currencyUnit(year);
    if (const auto v = db.selectOne(QStringLiteral("SELECT TextBeitrag1, TextBeitrag2 FROM VEREIN LIMIT 1"))) {
        t.TextBeitrag1 = v->text(QStringLiteral("TextBeitrag1"));
        t.TextBeitrag2 = v->text(QStringLiteral("TextBeitrag2"));
    }
    // When the year has no RECHNUNGSDATEN row, `data` keeps its default.
    if (const auto d = db.selectOne(QStringLiteral("SELECT * FROM RECHNUNGSDATEN WHERE Jahr = ?"), {year})) t.data = *d;
    for (const TextBlock& b : textBlocks(db, year)) {
        if (b.Kennzeichen == u"l") {
            t.debitText = b.lines;
            t.debitDate = b.Termin;
        } else if (b.Kennzeichen == u"u") {
            t.transferText = b.lines;
            t.transferDate = b.Termin;
        } else if (b.Kennzeichen == u"b") {
            t.cashText = b.lines;
            t.cashDate = b.Termin;
        } else if (b.Kennzeichen == u"z") {
            t.signatory = b.lines;
        } else if (b.Kennzeichen == u"a") {
            t.enclosures = b.lines;
        }
    }
    t.account = paymentAccount(db);
    return t;
}

// Money and whole numbers of a print line: empty when zero, as the report expects.
void bindMoney(storage::Statement& s, int pos, Money m) {
    if (m.isZero()) s.bindNull(pos);
    else s.bindInt64(pos, m.units());
}

QString joined(const QString& a, const QString& b) {
    // Joins with one space and drops empty sides. Example: "Anna" with "" gives "Anna".
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a + u' ' + b;
}

void writeLetter(storage::Database& db, const storage::Row& inv, const QString& payment, const QString& absender,
                 const InvoicePrintTexts& texts) {
    // The head is written first, because its DKNr (lastInsertId) keys every block and line of the
    // letter.
    storage::Statement& head = db.cached(QStringLiteral(
        "INSERT INTO DRUCKKOPF (Rechnungsnr, Jahr, Name, AdrZusatz, Strasse, Ortszeile, Ueberschrift, Absender, Anrede, "
        "Datum, RNr) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The statement is cached and shared by all letters, so it is reset before each binding.
    head.reset();
    head.bindInt64(1, inv.integer(QStringLiteral("Rechnungsnr")))
        .bindInt64(2, inv.text(QStringLiteral("Rechnungsjahr")).toLongLong())
        .bindText(3, joined(inv.text(QStringLiteral("Vorname")), inv.text(QStringLiteral("Name"))))
        .bindText(4, inv.text(QStringLiteral("AdrZusatz")))
        .bindText(5, inv.text(QStringLiteral("Strasse")))
        .bindText(6, joined(inv.text(QStringLiteral("LKZ")), joined(inv.text(QStringLiteral("PLZ")), inv.text(QStringLiteral("Ort")))))
        .bindText(7, inv.text(QStringLiteral("Ueberschrift")))
        .bindText(8, absender)
        .bindText(9, inv.text(QStringLiteral("Anrede")))
        .bindText(10, inv.text(QStringLiteral("Rechnungsdatum")))
        .bindInt64(11, inv.integer(QStringLiteral("RNr")))
        .run();
    const qint64 dknr = db.lastInsertId();

    const InvoicePrint letter = composeInvoiceLines(inv, payment, texts);
    storage::Statement& block = db.cached(QStringLiteral("INSERT INTO DRUCKBLOCK (DKNr, Vorher, Nachher) VALUES (?, ?, ?)"));
    // The ids are kept in insertion order, so a line's block index picks its DRUCKBLOCK row.
    std::vector<qint64> blockIds;
    for (const PrintBlock& b : letter.blocks) {
        block.reset();
        // Vorher and Nachher are bound as plain units, not through bindMoney, so a zero stays 0
        // rather than NULL.
        block.bindInt64(1, dknr).bindInt64(2, b.Vorher.units()).bindInt64(3, b.Nachher.units()).run();
        blockIds.push_back(db.lastInsertId());
    }
    storage::Statement& line = db.cached(QStringLiteral(
        "INSERT INTO DRUCKZEILE (DKNr, ZNr, TextLinks, TextMitte, BetragLinks, BetragRechts, PosTL, Fett, ErsteZeile, "
        "Folgezeilen, Leerzeile, Unterstrichen, NullL, NullR, RahmenO, Block) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const PrintLine& l : letter.lines) {
        line.reset();
        // Both texts are cut to 80 characters.
        line.bindInt64(1, dknr).bindInt64(2, l.ZNr).bindText(3, l.TextLinks.left(80)).bindText(4, l.TextMitte.left(80));
        bindMoney(line, 5, l.BetragLinks);
        bindMoney(line, 6, l.BetragRechts);
        line.bindInt64(7, l.PosTL)
            .bindInt64(8, l.Fett)
            .bindInt64(9, l.ErsteZeile)
            .bindInt64(10, l.Folgezeilen)
            .bindInt64(11, l.Leerzeile)
            .bindInt64(12, l.Unterstrichen)
            .bindInt64(13, l.NullL)
            .bindInt64(14, l.NullR)
            .bindInt64(15, l.RahmenO);
        // A negative block index, or one past the blocks, leaves the line without a block (NULL).
        if (l.block >= 0 && size_t(l.block) < blockIds.size()) line.bindInt64(16, blockIds[size_t(l.block)]);
        else line.bindNull(16);
        line.run();
    }
    // The line count is read back from the table after the inserts and gives the page count. A
    // count that yields no pages stores NULL.
    const int count = db.scalar(QStringLiteral("Select count(*) from Druckzeile where DKNr=?;"), {dknr}).toInt();
    storage::Statement& done = db.cached(
        QStringLiteral("UPDATE DRUCKKOPF SET AnzahlZeilen = ?, Schlusszeilen = ?, AnzahlSeiten = ? WHERE DKNr = ?"));
    done.reset();
    done.bindInt64(1, count).bindInt64(2, letter.Schlusszeilen);
    const int pages = pagesForLines(count);
    if (pages > 0) done.bindInt64(3, pages);
    else done.bindNull(3);
    done.bindInt64(4, dknr).run();
}

// The payment code of every prepared letter that gets one: DKNr and the code's text. One query
// over the heads with their invoices and persons, whatever the number of letters.
std::vector<storage::Row> paymentCodes(storage::Database& db) {
    std::vector<storage::Row> rows;
    // Without an IBAN no letter gets a code. A letter for which epcPayload gives nothing is left
    // out, and all rows share one list of column names.
    const PaymentAccount account = paymentAccount(db);
    const EpcPayee payee{account.payee, account.iban, account.bic};
    if (payee.iban.isEmpty()) return rows;
    const auto names = std::make_shared<const QStringList>(QStringList{QStringLiteral("DKNr"), QStringLiteral("Text")});
    for (const storage::Row& r : db.select(QStringLiteral(
             "SELECT k.DKNr, k.Name, j.Rechnungsnr, j.Rechnungsbetrag, j.Rechnungsjahr, j.Ueberschrift, p.Zahlungsartschluessel "
             "FROM DRUCKKOPF k JOIN JAHRESRECHNUNG j ON j.Rechnungsnr = k.Rechnungsnr LEFT JOIN PERSON p ON p.PNr = j.PNr "
             "ORDER BY k.DKNr"))) {
        const std::optional<QString> text =
            epcPayload(payee, {r.money(QStringLiteral("Rechnungsbetrag")), r.text(QStringLiteral("Zahlungsartschluessel")),
                               r.text(QStringLiteral("Ueberschrift")), r.text(QStringLiteral("Rechnungsjahr")).toInt(),
                               r.integer(QStringLiteral("Rechnungsnr")), r.text(QStringLiteral("Name"))});
        if (text) rows.emplace_back(names, std::vector<QVariant>{r.value(QStringLiteral("DKNr")), *text});
    }
    return rows;
}

void emptyWorkTables(storage::Database& db) {
    // Lines and blocks are removed before the heads that they refer to.
    db.exec(QStringLiteral("DELETE FROM DRUCKZEILE"));
    db.exec(QStringLiteral("DELETE FROM DRUCKBLOCK"));
    db.exec(QStringLiteral("DELETE FROM DRUCKKOPF"));
}

}  // namespace

QList<int> invoicePrintYears(storage::Database& db, int billingYear) {
    // The latest invoice year not after the billing year, and the four years before it. Example:
    // latest 2024 gives 2024, 2023, 2022, 2021, 2020. With no invoice the list is empty. The cast
    // is needed because the year is compared as a number.
    const QVariant latest = db.scalar(
        QStringLiteral("SELECT max(CAST(Rechnungsjahr AS INTEGER)) FROM JAHRESRECHNUNG WHERE CAST(Rechnungsjahr AS INTEGER) <= ?"),
        {billingYear});
    QList<int> years;
    if (latest.isNull()) return years;
    for (int y = latest.toInt(); y > latest.toInt() - 5; --y) years << y;
    return years;
}

bool selectInvoicesForPrint(AppContext& app, const InvoicePrintChoice& choice) {
    const QString year = QString::number(choice.year);
    // A year without any invoice is refused before selection, with its own message.
    if (app.db.scalar(QStringLiteral("SELECT count(*) FROM JAHRESRECHNUNG WHERE Rechnungsjahr = ?"), {year}).toInt() == 0) {
        app.ui.information(kNoData);
        return false;
    }
    std::vector<SelectedInvoice> selected;
    // A single invoice is taken by number and year only, with no check on the person.
    if (choice.single) {
        if (const auto r = app.db.selectOne(
                QStringLiteral("SELECT Rechnungsnr, PNr FROM JAHRESRECHNUNG WHERE Rechnungsnr = ? AND Rechnungsjahr = ?"),
                {choice.Rechnungsnr, year}))
            selected.push_back({r->integer(QStringLiteral("Rechnungsnr")), r->integer(QStringLiteral("PNr"))});
    } else {
        // The inner join and the Geloescht filter leave out invoices whose person is deleted or
        // missing.
        QString sql = QStringLiteral(
            "SELECT j.Rechnungsnr, j.PNr FROM JAHRESRECHNUNG j JOIN PERSON p ON p.PNr = j.PNr "
            "WHERE j.Rechnungsjahr = ? AND COALESCE(p.Geloescht, 0) = 0");
        QVariantList params{year};
        const QString key = paymentKey(choice.payment);
        if (!key.isEmpty()) {
            sql += QStringLiteral(" AND p.Zahlungsartschluessel = ?");
            params << key;
        }
        // paperOnly leaves out every invoice that has an 'r' record in MAILVERSAND marked as sent.
        if (choice.paperOnly)
            sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM MAILVERSAND m WHERE m.Rechnungsnr = j.Rechnungsnr "
                                  "AND m.Art = 'r' AND m.Versendet <> 0)");
        for (const storage::Row& r : app.db.select(sql, params))
            selected.push_back({r.integer(QStringLiteral("Rechnungsnr")), r.integer(QStringLiteral("PNr"))});
    }
    if (selected.empty()) {
        app.ui.information(kNoneChosen);
        return false;
    }
    // A single invoice is always numbered in name order, whatever order the choice names.
    return numberInvoices(app, selected, choice.single ? InvoiceOrder::NameVorname : choice.order, kSortFailed);
}

// Returns the number of letters written. On a storage error the commit is never reached, and the
// user gets both the technical report and the short message.
std::optional<int> prepareInvoicePrint(AppContext& app) {
    try {
        storage::Transaction tx(app.db);
        emptyWorkTables(app.db);
        // Only invoices with a positive RNr are drawn, in RNr order.
        const std::vector<storage::Row> invoices = app.db.select(kLetterSelect + QStringLiteral(" WHERE j.RNr > 0 ORDER BY j.RNr"));
        const int n = int(invoices.size());
        const QString absender = app.db.scalar(QStringLiteral("SELECT Absender FROM VEREIN LIMIT 1")).toString();
        // The print's work tables go in the transaction above: the window only.
        storage::RunScope run(app, {.caption = QStringLiteral("Jahresrechnungsdruck"), .transaction = false});
        run.progress(QStringLiteral("Druckaufbereitung für %1 Jahresrechnungen.").arg(n), n, 100);
        // The texts are loaded once per invoice year and reused for every letter of that year.
        QHash<int, InvoicePrintTexts> texts;  // by year; the selection holds one
        for (const storage::Row& inv : invoices) {
            const int year = inv.text(QStringLiteral("Rechnungsjahr")).toInt();
            if (!texts.contains(year)) texts.insert(year, loadTexts(app.db, year));
            writeLetter(app.db, inv, inv.text(QStringLiteral("PersonZahlungsart")), absender, texts[year]);
            (void)run.stepItem();  // the preparation has no "Abbrechen"
        }
        tx.commit();
        return n;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Druckzeile"), e.messages(), e.technical());
        app.ui.error(kWriteFailed);
        return std::nullopt;
    }
}

bool clearInvoicePrint(AppContext& app) {
    try {
        storage::Transaction tx(app.db);
        emptyWorkTables(app.db);
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Druckkopf"), e.messages(), e.technical());
        app.ui.error(QStringLiteral("Fehler beim Zurücksetzen der Druckdaten."));
        return false;
    }
}

reports::ReportRequest invoiceReport(AppContext& app, int year) {
    reports::ReportRequest r;
    r.file = kInvoiceReportFile;
    r.report = kInvoiceReport;
    r.title = QStringLiteral("Jahresrechnungen %1").arg(year);
    r.currency = currencyUnit(year);
    r.imageDir = app.paths.associationDir();
    // The heads go in RNr order, which is the numbering from the selection.
    r.bindQuery(QStringLiteral("RvTC_Druckkopf"), app.db, QStringLiteral("SELECT * FROM DRUCKKOPF ORDER BY RNr, DKNr"));
    // The style marks become columns of their own, so that the layout draws each kind of line
    // with its own element. The payment text (ZNr 1501 … 1520) is a column of its own besides:
    // it stands wider, beside the payment code; Links keeps it for layouts of before.
    r.bindQuery(QStringLiteral("RvTC_DruckZeile"), app.db, QStringLiteral(
        "SELECT DZNr, DKNr, ZNr, TextLinks, TextMitte, BetragLinks, BetragRechts, PosTL, Fett, ErsteZeile, Folgezeilen, "
        "Leerzeile, Unterstrichen, NullL, NullR, RahmenO, Block, "
        "CASE WHEN COALESCE(Fett, 0) = 0 AND COALESCE(PosTL, 0) = 0 THEN TextLinks END AS Links, "
        "CASE WHEN COALESCE(Fett, 0) = 0 AND COALESCE(PosTL, 0) = 0 AND ZNr NOT BETWEEN 1501 AND 1520 THEN TextLinks END "
        "AS Textzeile, "
        "CASE WHEN ZNr BETWEEN 1501 AND 1520 THEN TextLinks END AS Zahltext, "
        "CASE WHEN COALESCE(Fett, 0) = 0 AND PosTL > 0 THEN TextLinks END AS LinksEingerueckt, "
        "CASE WHEN Fett = 1 THEN TextLinks END AS LinksFett, "
        "CASE WHEN COALESCE(NullL, 0) = 0 THEN BetragLinks END AS BetragL, "
        "CASE WHEN COALESCE(Fett, 0) = 0 AND COALESCE(NullR, 0) = 0 THEN BetragRechts END AS BetragR, "
        "CASE WHEN Fett = 1 THEN COALESCE(BetragRechts, 0) END AS BetragFett "
        "FROM DRUCKZEILE ORDER BY DKNr, ZNr, DZNr"));
    // The blocks are ordered by RBlock.
    r.bindQuery(QStringLiteral("RvTC_Druckblock"), app.db, QStringLiteral("SELECT * FROM DRUCKBLOCK ORDER BY RBlock"));
    // The codes are bound as ready rows (DKNr, Text) and not as a query.
    r.bindRows(QStringLiteral("RvTC_Zahlcode"), {QStringLiteral("DKNr"), QStringLiteral("Text")}, paymentCodes(app.db));
    const auto v = app.db.selectOne(QStringLiteral("SELECT Name, Jahresrechnungskopf FROM VEREIN LIMIT 1"));
    const QString name = v ? v->text(QStringLiteral("Name")) : QString();
    const bool big = v && v->boolean(QStringLiteral("Jahresrechnungskopf"));
    // With Jahresrechnungskopf set, the name goes into P_VereinGross and P_VereinKlein gets three
    // spaces. Otherwise the roles are reversed, and without a VEREIN row the name is empty.
    r.setParameter(QStringLiteral("P_VereinGross"), big ? name : QStringLiteral("   "));
    r.setParameter(QStringLiteral("P_VereinKlein"), big ? QStringLiteral("   ") : name);
    r.setParameter(QStringLiteral("P_Page"), QStringLiteral("1"));
    r.setParameter(QStringLiteral("P_Zeilen"), QStringLiteral("0"));
    r.setParameter(QStringLiteral("P_Pos"), QStringLiteral("0"));
    return r;
}

std::optional<reports::ReportRequest> runInvoicePrint(AppContext& app, const InvoicePrintChoice& choice) {
    // Each step reports its own refusal to the user, so the caller only sees nothing.
    if (!selectInvoicesForPrint(app, choice)) return std::nullopt;
    if (!prepareInvoicePrint(app)) return std::nullopt;
    return invoiceReport(app, choice.year);
}

// Composes the lines in memory from the invoice of the person and year. Nothing when there is no
// such invoice.
std::optional<InvoicePrint> bookedLetter(storage::Database& db, qint64 pnr, int year) {
    const auto inv = db.selectOne(kLetterSelect + QStringLiteral(" WHERE j.PNr = ? AND j.Rechnungsjahr = ?"),
                                  {pnr, QString::number(year)});
    if (!inv) return std::nullopt;
    return composeInvoiceLines(*inv, inv->text(QStringLiteral("PersonZahlungsart")), loadTexts(db, year));
}

QString yearInvoicesQuery() {
    // Takes one parameter, the year as text. Invoices whose person is missing still appear, with
    // an empty payment type.
    return QStringLiteral(
        "SELECT j.Rechnungsnr, j.Bezeichnung, j.Name, j.Vorname, j.Rechnungsbetrag, j.PNr, p.Zahlungsartschluessel "
        "FROM JAHRESRECHNUNG j LEFT JOIN PERSON p ON p.PNr = j.PNr WHERE j.Rechnungsjahr = ? "
        "ORDER BY j.Bezeichnung COLLATE DE, j.Rechnungsnr");
}

QString previewPersonsQuery() {
    // Lists persons not deleted who are members or have Beitragsschluessel 'b'.
    return QStringLiteral("SELECT PNr, Name, Vorname FROM PERSON WHERE COALESCE(Geloescht, 0) = 0 "
                          "AND (Mitglied = 1 OR Beitragsschluessel = 'b') ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr");
}

std::optional<reports::ReportRequest> personInvoicePrint(AppContext& app, qint64 pnr, int year) {
    const auto inv = app.db.selectOne(
        QStringLiteral("SELECT Rechnungsnr FROM JAHRESRECHNUNG WHERE PNr = ? AND Rechnungsjahr = ?"), {pnr, QString::number(year)});
    // The message names the person, or "die Person <PNr>" when the person row is gone too.
    if (!inv) {
        const auto p = app.db.selectOne(QStringLiteral("SELECT Vorname, Name FROM PERSON WHERE PNr = ?"), {pnr});
        const QString who = p ? joined(p->text(QStringLiteral("Vorname")), p->text(QStringLiteral("Name")))
                              : QStringLiteral("die Person %1").arg(pnr);
        app.ui.information(QStringLiteral("Für %1 ist für %2 keine Jahresrechnung vorhanden.").arg(who).arg(year));
        return std::nullopt;
    }
    // The choice is run as a single invoice, so selection, numbering and preparation take just
    // this one.
    InvoicePrintChoice choice;
    choice.year = year;
    choice.single = true;
    choice.Rechnungsnr = inv->integer(QStringLiteral("Rechnungsnr"));
    return runInvoicePrint(app, choice);
}

}  // namespace plvx::billing
