#include "billing/invoice_posting.h"

#include "bookkeeping/accounts.h"
#include "bookkeeping/posting_rule.h"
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

// Runs `work` for every invoice in a savepoint of its own, with the progress window and the
// step rule; a failing invoice is undone and logged.
template <typename Work>
StepOutcome overInvoices(AppContext& app, const std::vector<storage::Row>& invoices, const QString& caption,
                         const QString& text, StepOutcome out, Work work) {
    const int n = int(invoices.size());
    const int k = progressStepWidth(n);
    app.ui.progressStart(caption, text, n);
    int i = 0;
    for (const storage::Row& r : invoices) {
        bool ok = false;
        try {
            storage::Transaction step(app.db);
            ok = work(r);
            if (ok) step.commit();
        } catch (const storage::StorageError&) {
            ok = false;
        } catch (const bookkeeping::PostingRefused&) {
            ok = false;
        }
        if (ok) {
            ++out.done;
        } else {
            ++out.errors;
            out.protocol << failureLine(r);
        }
        if (++i % k == 0) app.ui.progressUpdate(i);
        if (app.ui.progressCancelled()) {
            out.cancelled = true;
            break;
        }
    }
    app.ui.progressEnd();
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

bool postInvoice(AppContext& app, storage::TFTabFunc& creators, qint64 rnr, int receivables,
                 const QString& bookingDate, const QString& text) {
    storage::Database& db = app.db;
    const QVariant posted = db.scalar(QStringLiteral("SELECT Sollstellung FROM JAHRESRECHNUNG WHERE Rechnungsnr = ?"),
                                      {rnr});
    if (posted.isNull() || posted.toLongLong() != 0) return true;
    const int year = db.scalar(QStringLiteral("SELECT Rechnungsjahr FROM JAHRESRECHNUNG WHERE Rechnungsnr = ?"), {rnr})
                         .toInt();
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
        const auto booked = bookkeeping::createBooking(db, creators, b);
        if (!booked) return false;
        remember.bindInt64(1, rnr).bindInt64(2, booked->BNr);
        remember.run();
        remember.reset();
    }
    storage::updateRows(db, QStringLiteral("JAHRESRECHNUNG"), {{"Sollstellung", true}}, QStringLiteral("Rechnungsnr = ?"),
                        {rnr});
    return true;
}

void takeBackInvoicePostings(storage::Database& db, qint64 rnr) {
    const auto rows = db.select(QStringLiteral("SELECT SNr, SBuchungsnr FROM SOLLSTELLUNG WHERE Rechnungsnr = ? ORDER BY SNr"),
                                {rnr});
    for (const storage::Row& r : rows) bookkeeping::takeBackBooking(db, r.toInt("SBuchungsnr"));
    db.exec(QStringLiteral("DELETE FROM SOLLSTELLUNG WHERE Rechnungsnr = ?"), {rnr});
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
                        [&](const storage::Row& r) {
                            return postInvoice(app, creators, r.integer("Rechnungsnr"), *receivables,
                                               postingDate(r.text("Rechnungsdatum"), year, calendarYear),
                                               r.text("Bezeichnung"));
                        });
}

StepOutcome takeBackAllPostings(AppContext& app, int year) {
    StepOutcome out;
    out.protocol << QStringLiteral("Sollstellung Jahresrechnungen zurücknehmen") + QString::number(year);
    const auto invoices = invoicesOfYear(app.db, year, QString());
    return overInvoices(app, invoices, QStringLiteral("Sollstellungen Jahresrechnung zurücknehmen"),
                        QStringLiteral("Rücknahme für %1 Personen").arg(invoices.size()), std::move(out),
                        [&](const storage::Row& r) {
                            takeBackInvoicePostings(app.db, r.integer("Rechnungsnr"));
                            return true;
                        });
}

}  // namespace plvx::billing
