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

namespace plvx::billing {

namespace {

QString failureLine(const storage::Row& r) {
    return QStringLiteral("Fehler: ") + r.text("PNr") + u':' + r.text("Name") + u',' + r.text("Vorname");
}

// The invoices of the year in name order.
std::vector<storage::Row> invoicesOfYear(storage::Database& db, int year, const QString& condition) {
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
    storage::RunScope run(app, {.caption = caption, .transaction = false});
    run.progress(text, n);
    bookkeeping::PostingTotals kept, pending;
    const ItemOutcome done = eachItemPosted(
        run, n, [&](int i) { return work(invoices[size_t(i)], pending); },
        [&](bool stays) {
            if (stays) kept.add(pending);
            pending.clear();
        },
        [&](int i) { out.protocol << failureLine(invoices[size_t(i)]); });
    out.done += done.done;
    out.errors += done.errors;
    out.cancelled = done.cancelled;
    try {
        kept.apply(app.db);
    } catch (const bookkeeping::PostingRefused& e) {
        ++out.errors;
        out.protocol << QStringLiteral("Fehler: ") + e.message();
    }
    return out;
}

}  // namespace

std::optional<int> receivablesAccount(storage::Database& db, int year) {
    const QVariant v = db.scalar(QStringLiteral("SELECT p.Einnahmenkontonr FROM RECHNUNGSPOSTEN p "
                                                "JOIN RECHNUNGSSTEUERUNG s ON s.Postennr = p.PostenNr "
                                                "WHERE s.Kennzeichen = 'j' AND p.Jahr = ?"),
                                 {year});
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

QString postingDate(const QString& invoiceDate, int year, int calendarYear) {
    return year == calendarYear ? invoiceDate : QStringLiteral("01.01.") + QString::number(year);
}

QString invoiceDateProblem(const QString& invoiceDate, int year, int calendarYear) {
    if (yearOfDate(postingDate(invoiceDate, year, calendarYear)) == year) return {};
    return QStringLiteral("Rechnungsdatum muß in %1 liegen!").arg(year);
}

bool postInvoice(AppContext& app, storage::TFTabFunc& creators, qint64 rnr, int receivables,
                 const QString& bookingDate, const QString& text, bookkeeping::PostingTotals* totals) {
    storage::Database& db = app.db;
    const auto invoice =
        db.selectOne(QStringLiteral("SELECT Sollstellung, Rechnungsjahr FROM JAHRESRECHNUNG WHERE Rechnungsnr = ?"), {rnr});
    if (!invoice || invoice->boolean("Sollstellung")) return true;
    const int year = invoice->toInt("Rechnungsjahr");
    storage::Statement& lines = db.cached(QStringLiteral("SELECT d.Betrag, p.Einnahmenkontonr FROM RECHNUNGSDETAIL d "
                                                "LEFT JOIN RECHNUNGSPOSTEN p ON p.IPNr = d.PostenINr "
                                                "WHERE d.Rechnungsnr = ? ORDER BY d.ENr"));
    lines.bindInt64(1, rnr);
    struct Line {
        Money amount;
        int account = 0;
    };
    std::vector<Line> todo;
    while (lines.next()) {
        if (lines.column(1).isNull())
            throw bookkeeping::PostingRefused(QStringLiteral("Rechnungsposten nicht vorhanden!"));
        todo.push_back({Money::fromUnits(lines.column(0).toLongLong()), lines.column(1).toInt()});
    }
    lines.reset();
    storage::Statement& remember = db.cached(QStringLiteral("INSERT INTO SOLLSTELLUNG (Rechnungsnr, SBuchungsnr) VALUES (?, ?)"));
    for (const Line& l : todo) {
        bookkeeping::BookingInput b;
        b.Jahr = year;
        b.Konto = l.account;
        b.Gegenkonto = receivables;
        b.Buchungstyp = l.amount.isNegative() ? bookkeeping::kSoll : bookkeeping::kHaben;
        b.Betrag = l.amount.isNegative() ? -l.amount : l.amount;
        b.Belegnr = QString::number(rnr);
        b.Datum = bookingDate;
        b.Text = text;
        const auto booked = bookkeeping::createBooking(db, creators, b, totals);
        if (!booked) return false;
        remember.bindInt64(1, rnr).bindInt64(2, booked->BNr);
        remember.run();
        remember.reset();
    }
    storage::updateRows(db, QStringLiteral("JAHRESRECHNUNG"), {{"Sollstellung", true}}, QStringLiteral("Rechnungsnr = ?"),
                        {rnr});
    return true;
}

void takeBackInvoicePostings(storage::Database& db, qint64 rnr, bookkeeping::PostingTotals* totals) {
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
    if (!receivables) {
        // Without the receivables account no invoice can be posted.
        out.errors = int(invoices.size());
        for (const storage::Row& r : invoices) out.protocol << failureLine(r);
        return out;
    }
    const auto status = storage::readProgramStatus(app.db);
    const int calendarYear = status ? status->Kalenderjahr : 0;
    storage::TFTabFunc creators(app.db, app.ui, app.log);
    return overInvoices(app, invoices, QStringLiteral("Jahresrechnungen Sollstellung"),
                        QStringLiteral("Buchungen für %1 Personen").arg(invoices.size()), std::move(out),
                        [&](const storage::Row& r, bookkeeping::PostingTotals& moves) {
                            return postInvoice(app, creators, r.integer("Rechnungsnr"), *receivables,
                                               postingDate(r.text("Rechnungsdatum"), year, calendarYear),
                                               r.text("Bezeichnung"), &moves);
                        });
}

StepOutcome takeBackAllPostings(AppContext& app, int year) {
    StepOutcome out;
    out.protocol << QStringLiteral("Sollstellung Jahresrechnungen zurücknehmen") + QString::number(year);
    const auto invoices = invoicesOfYear(app.db, year, QString());
    return overInvoices(app, invoices, QStringLiteral("Sollstellungen Jahresrechnung zurücknehmen"),
                        QStringLiteral("Rücknahme für %1 Personen").arg(invoices.size()), std::move(out),
                        [&](const storage::Row& r, bookkeeping::PostingTotals& moves) {
                            takeBackInvoicePostings(app.db, r.integer("Rechnungsnr"), &moves);
                            return true;
                        });
}

}  // namespace plvx::billing
