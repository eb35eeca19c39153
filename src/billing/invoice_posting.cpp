/*
 * Posts the annual invoices of a year as receivables and takes those postings back. invoicesOfYear
 * picks the invoices in name order, and overInvoices runs one piece of work per invoice under a
 * progress window that opens no transaction of its own, so every write lands in the caller's
 * transaction. postAllInvoices first loads the unposted lines of the whole year with one query,
 * then hands each invoice's lines to postLines. postInvoice does the same for one invoice with its
 * own query, and takeBackInvoicePostings reverses through the SOLLSTELLUNG rows. Each invoice's
 * account moves gather in a pending total and are applied once, at the end of the phase.
 */
#include "billing/invoice_posting.h"

#include "billing/item_blocks.h"
#include "bookkeeping/accounts.h"
#include "bookkeeping/posting_rule.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "storage/transaction.h"
#include "storage/program_status.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"

#include <optional>
#include <unordered_map>

namespace plvx::billing {

namespace {

// Builds the protocol line in the form "Fehler: <PNr>:<Name>,<Vorname>".
QString failureLine(const storage::Row& r) {
    return QStringLiteral("Fehler: ") + r.text("PNr") + u':' + r.text("Name") + u',' + r.text("Vorname");
}

// The invoices of the year in name order.
std::vector<storage::Row> invoicesOfYear(storage::Database& db, int year, const QString& condition) {
    // `condition` is pasted into the SQL text before ORDER BY, so it must start with " AND" or be
    // empty. postAllInvoices passes " AND coalesce(Sollstellung, 0) = 0", and takeBackAllPostings
    // passes nothing, which takes every invoice of the year. The year is bound as text.
    return db.select(QStringLiteral("SELECT Rechnungsnr, PNr, Name, Vorname, Rechnungsdatum, Bezeichnung "
                                    "FROM JAHRESRECHNUNG WHERE Rechnungsjahr = ?") +
                         condition +
                         QStringLiteral(" ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr"),
                     {QString::number(year)});
}

// Runs `work` for every invoice, each one whole or not at all, as a phase of the caller's run with
// the progress window and the step rule; a failing invoice is undone and logged. The account moves
// of the invoices kept are collected and written once at the end, inside the caller's transaction.
template <typename Work>
StepOutcome overInvoices(AppContext& app, const std::vector<storage::Row>& invoices, const QString& caption,
                         const QString& text, StepOutcome out, Work work) {
    const int n = int(invoices.size());
    // transaction = false: the scope gives only the window and the step handling, while the
    // caller's transaction keeps the writes.
    storage::RunScope run(app, {.caption = caption, .transaction = false});
    run.progress(text, n);
    // `pending` receives the moves of the invoice being worked. `kept` only takes them over when
    // that invoice stays, so moves of an invoice that was undone never reach an account.
    bookkeeping::PostingTotals kept, pending;
    // The second callback runs with the verdict on each invoice. `pending` is cleared either way,
    // so the next invoice starts from nothing.
    const ItemOutcome done = eachItemPosted(
        run, n, [&](int i) { return work(invoices[size_t(i)], pending); },
        [&](bool stays) {
            if (stays) kept.add(pending);
            pending.clear();
        },
        [&](int i) { out.protocol << failureLine(invoices[size_t(i)]); });
    out.done += done.done;
    out.errors += done.errors;
    // Assigned, not combined, so the result shows only whether this phase was cancelled.
    out.cancelled = done.cancelled;
    try {
        // Applied once for all kept invoices. A refusal adds one error on top of the invoice
        // counts, and its message goes into the protocol. `done` is left as it was.
        kept.apply(app.db);
    } catch (const bookkeeping::PostingRefused& e) {
        ++out.errors;
        out.protocol << QStringLiteral("Fehler: ") + e.message();
    }
    return out;
}

}  // namespace

std::optional<int> receivablesAccount(storage::Database& db, int year) {
    // The receivables account is the income account of the year's item whose steering row is
    // marked 'j'. With no such item the query gives NULL and the result is nothing.
    const QVariant v = db.scalar(QStringLiteral("SELECT p.Einnahmenkontonr FROM RECHNUNGSPOSTEN p "
                                                "JOIN RECHNUNGSSTEUERUNG s ON s.Postennr = p.PostenNr "
                                                "WHERE s.Kennzeichen = 'j' AND p.Jahr = ?"),
                                 {year});
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

QString postingDate(const QString& invoiceDate, int year, int calendarYear) {
    // Example: year 2024 with calendar year 2024 gives the invoice date itself. Year 2023 with
    // calendar year 2024 gives "01.01.2023".
    return year == calendarYear ? invoiceDate : QStringLiteral("01.01.") + QString::number(year);
}

QString invoiceDateProblem(const QString& invoiceDate, int year, int calendarYear) {
    // Only the invoice-date branch can fail, because the other one always yields 01.01.<year>.
    // Example: year 2024, calendar year 2024 and invoice date 15.12.2023 give the message.
    if (yearOfDate(postingDate(invoiceDate, year, calendarYear)) == year) return {};
    return QStringLiteral("Rechnungsdatum muß in %1 liegen!").arg(year);
}

namespace {

// An invoice line as the posting needs it: its amount and the item's income account (none when
// the item is gone).
struct PostingLine {
    Money amount;
    std::optional<int> account;
};

// The amount is read at `amountColumn` and the account at the column after it, so each query must
// select Betrag directly followed by Einnahmenkontonr. A NULL account, which the LEFT JOIN gives
// when the item row is missing, becomes nothing.
PostingLine postingLineOf(const storage::Statement& st, int amountColumn) {
    const QVariant account = st.column(amountColumn + 1);
    return {Money::fromUnits(st.column(amountColumn).toLongLong()),
            account.isNull() ? std::nullopt : std::optional<int>(account.toInt())};
}

// The lines of every invoice of the year not yet posted, by invoice, in one question: the posting
// then only writes, which a server takes without answering each row.
std::unordered_map<qint64, std::vector<PostingLine>> unpostedLines(storage::Database& db, int year) {
    std::unordered_map<qint64, std::vector<PostingLine>> out;
    // Takes only invoices whose Sollstellung is unset or 0. The ordering by invoice and ENr keeps
    // each invoice's lines in line order, and an invoice without detail rows gets no entry in the
    // map.
    storage::Statement st = db.prepare(QStringLiteral("SELECT d.Rechnungsnr, d.Betrag, p.Einnahmenkontonr FROM RECHNUNGSDETAIL d "
                                                      "JOIN JAHRESRECHNUNG j ON j.Rechnungsnr = d.Rechnungsnr "
                                                      "LEFT JOIN RECHNUNGSPOSTEN p ON p.IPNr = d.PostenINr "
                                                      "WHERE j.Rechnungsjahr = ? AND coalesce(j.Sollstellung, 0) = 0 "
                                                      "ORDER BY d.Rechnungsnr, d.ENr"));
    st.bind(1, QString::number(year));
    while (st.next()) out[st.column(0).toLongLong()].push_back(postingLineOf(st, 1));
    return out;
}

// The bookings of one invoice of `year` with its lines, and the invoice marked posted.
bool postLines(AppContext& app, storage::TFTabFunc& creators, qint64 rnr, int year, const std::vector<PostingLine>& todo,
               int receivables, const QString& bookingDate, const QString& text, bookkeeping::PostingTotals* totals) {
    storage::Database& db = app.db;
    // Every line is checked before any booking is built. One missing item refuses the whole
    // invoice by throwing, before anything is written.
    for (const PostingLine& l : todo)
        if (!l.account) throw bookkeeping::PostingRefused(QStringLiteral("Rechnungsposten nicht vorhanden!"));
    std::vector<bookkeeping::BookingInput> bookings;
    for (const PostingLine& l : todo) {
        bookkeeping::BookingInput b;
        b.Jahr = year;
        b.Konto = *l.account;
        b.Gegenkonto = receivables;
        // The sign chooses the side and the amount is stored as positive. Example: −12.50 becomes
        // a Soll booking of 12.50, and +30.00 a Haben booking of 30.00. Konto is always the income
        // account and Gegenkonto the receivables account.
        b.Buchungstyp = l.amount.isNegative() ? bookkeeping::kSoll : bookkeeping::kHaben;
        b.Betrag = l.amount.isNegative() ? -l.amount : l.amount;
        // The document number of every booking is the invoice number.
        b.Belegnr = QString::number(rnr);
        b.Datum = bookingDate;
        b.Text = text;
        bookings.push_back(b);
    }
    const auto booked = bookkeeping::createBookings(db, creators, bookings, totals);
    // When the creator fails, this function writes neither SOLLSTELLUNG rows nor the posted mark.
    if (!booked) return false;
    std::vector<QVariantList> remembered;  // SOLLSTELLUNG: which bookings post the invoice
    // One row per created booking, linking the invoice to its booking number.
    // takeBackInvoicePostings later reverses exactly these.
    for (const bookkeeping::BookingOutcome& o : *booked) remembered.push_back({rnr, o.BNr});
    storage::insertRows(db, QStringLiteral("SOLLSTELLUNG"), {"Rechnungsnr", "SBuchungsnr"}, remembered);
    // The mark keeps the invoice out of unpostedLines and postInvoice from then on.
    storage::updateRows(db, QStringLiteral("JAHRESRECHNUNG"), {{"Sollstellung", true}}, QStringLiteral("Rechnungsnr = ?"),
                        {rnr});
    return true;
}

}  // namespace

bool postInvoice(AppContext& app, storage::TFTabFunc& creators, qint64 rnr, int receivables,
                 const QString& bookingDate, const QString& text, bookkeeping::PostingTotals* totals) {
    storage::Database& db = app.db;
    const auto invoice =
        db.selectOne(QStringLiteral("SELECT Sollstellung, Rechnungsjahr FROM JAHRESRECHNUNG WHERE Rechnungsnr = ?"), {rnr});
    // A missing invoice or one already posted counts as success and nothing is written.
    if (!invoice || invoice->boolean("Sollstellung")) return true;
    storage::Statement& lines = db.cached(QStringLiteral("SELECT d.Betrag, p.Einnahmenkontonr FROM RECHNUNGSDETAIL d "
                                                         "LEFT JOIN RECHNUNGSPOSTEN p ON p.IPNr = d.PostenINr "
                                                         "WHERE d.Rechnungsnr = ? ORDER BY d.ENr"));
    // The statement is cached, so it is bound afresh here and reset after reading, which leaves it
    // reusable for the next call.
    lines.bindInt64(1, rnr);
    std::vector<PostingLine> todo;
    while (lines.next()) todo.push_back(postingLineOf(lines, 0));
    lines.reset();
    // The year comes from the invoice's own row, not from the caller.
    return postLines(app, creators, rnr, invoice->toInt("Rechnungsjahr"), todo, receivables, bookingDate, text, totals);
}

void takeBackInvoicePostings(storage::Database& db, qint64 rnr, bookkeeping::PostingTotals* totals) {
    // Reverses the bookings in SNr order, then deletes the rows and clears the mark. An invoice
    // without rows only has its mark set to FALSE.
    const auto rows = db.select(QStringLiteral("SELECT SNr, SBuchungsnr FROM SOLLSTELLUNG WHERE Rechnungsnr = ? ORDER BY SNr"),
                                {rnr});
    for (const storage::Row& r : rows) bookkeeping::takeBackBooking(db, r.toInt("SBuchungsnr"), totals);
    storage::deleteRows(db, QStringLiteral("SOLLSTELLUNG"), QStringLiteral("Rechnungsnr = ?"), {rnr});
    storage::updateRows(db, QStringLiteral("JAHRESRECHNUNG"), {{"Sollstellung", false}}, QStringLiteral("Rechnungsnr = ?"),
                        {rnr});
}

StepOutcome postAllInvoices(AppContext& app, int year) {
    StepOutcome out;
    out.protocol << QStringLiteral("Sollstellung Jahresrechnungen ") + QString::number(year);
    const auto invoices = invoicesOfYear(app.db, year, QStringLiteral(" AND coalesce(Sollstellung, 0) = 0"));
    const auto receivables = receivablesAccount(app.db, year);
    // Without the account, every unposted invoice is counted as an error and listed, and nothing
    // is written.
    if (!receivables) {
        // Without the receivables account no invoice can be posted.
        out.errors = int(invoices.size());
        for (const storage::Row& r : invoices) out.protocol << failureLine(r);
        return out;
    }
    const auto status = storage::readProgramStatus(app.db);
    // Without a program status the calendar year is 0, so postingDate dates every booking
    // 01.01.<year>.
    const int calendarYear = status ? status->Kalenderjahr : 0;
    // One booking creator serves all invoices of the run.
    storage::TFTabFunc creators(app.db, app.ui, app.log);
    const auto lines = unpostedLines(app.db, year);
    // An invoice that has no detail lines is passed this empty list.
    const std::vector<PostingLine> none;
    return overInvoices(app, invoices, QStringLiteral("Jahresrechnungen Sollstellung"),
                        QStringLiteral("Buchungen für %1 Personen").arg(invoices.size()), std::move(out),
                        [&](const storage::Row& r, bookkeeping::PostingTotals& moves) {
                            const qint64 rnr = r.integer("Rechnungsnr");
                            const auto own = lines.find(rnr);
                            return postLines(app, creators, rnr, year, own == lines.end() ? none : own->second, *receivables,
                                             postingDate(r.text("Rechnungsdatum"), year, calendarYear),
                                             r.text("Bezeichnung"), &moves);
                        });
}

StepOutcome takeBackAllPostings(AppContext& app, int year) {
    StepOutcome out;
    out.protocol << QStringLiteral("Sollstellung Jahresrechnungen zurücknehmen") + QString::number(year);
    // An empty condition takes every invoice of the year, posted or not. An unposted one has no
    // SOLLSTELLUNG rows to reverse.
    const auto invoices = invoicesOfYear(app.db, year, QString());
    return overInvoices(app, invoices, QStringLiteral("Sollstellungen Jahresrechnung zurücknehmen"),
                        QStringLiteral("Rücknahme für %1 Personen").arg(invoices.size()), std::move(out),
                        [&](const storage::Row& r, bookkeeping::PostingTotals& moves) {
                            takeBackInvoicePostings(app.db, r.integer("Rechnungsnr"), &moves);
                            // Always true: an invoice only fails here by a thrown error.
                            return true;
                        });
}

}  // namespace plvx::billing
