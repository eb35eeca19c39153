/*
 * Reads a year's unposted VORBUCHUNG lines in line order, cuts them into transaction units and
 * posts each unit as bookings, marking every posted line Gebucht. unpostedLines turns each row
 * into a Line holding the booking input and the counter account's KNr. unitEnd uses that KNr to
 * keep a group from its carry line to its group-sum line together. postVoucherLines drives the
 * RunScope progress, commits unit by unit, and counts posted and failed lines; a failed booking or
 * a lost transaction stops the run, while a refused unit only counts as failed.
 */
#include "bookkeeping/voucher_posting.h"

#include "bookkeeping/accounts.h"
#include "bookkeeping/posting_rule.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/record_creators.h"
#include "storage/row_writer.h"
#include "storage/run_scope.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

namespace {

// One stored line: its row Nr, so it can be marked Gebucht; its Zeile, used in messages; and its
// counter account's KNr, which tells control lines apart.
struct Line {
    int Nr = 0;
    int Zeile = 0;
    int counterKnr = 0;
    BookingInput booking;
};

std::vector<Line> unpostedLines(storage::Database& db, int year) {
    std::vector<Line> out;
    // A NULL Gebucht counts as unposted, the same as 0. The LEFT JOIN keeps a line even when its
    // counter account has no KONTO row.
    for (const auto& r : db.select(
             QStringLiteral("SELECT v.*, g.KNr AS GegenKNr FROM VORBUCHUNG v LEFT JOIN KONTO g ON g.IKNr = v.Gegenkonto "
                            "WHERE v.Jahr = ? AND (v.Gebucht IS NULL OR v.Gebucht = 0) ORDER BY v.Zeile"),
             {year})) {
        Line l;
        l.Nr = r.toInt(QStringLiteral("Nr"));
        l.Zeile = r.toInt(QStringLiteral("Zeile"));
        l.counterKnr = r.toInt(QStringLiteral("GegenKNr"));
        BookingInput& b = l.booking;
        b.Jahr = r.toInt(QStringLiteral("Jahr"));
        b.Konto = r.toInt(QStringLiteral("Konto"));
        b.Gegenkonto = r.toInt(QStringLiteral("Gegenkonto"));
        b.Betrag = r.money(QStringLiteral("Betrag"));
        b.Buchungstyp = r.text(QStringLiteral("Buchungstyp"));
        b.Belegnr = r.text(QStringLiteral("Belegnr"));
        b.Datum = r.text(QStringLiteral("Datum"));
        b.Text = r.text(QStringLiteral("Text"));
        b.Steuerschluessel = r.text(QStringLiteral("Steuerschluessel"));
        if (b.Steuerschluessel.isEmpty()) b.Steuerschluessel = QStringLiteral("0");
        b.Prozent = r.real(QStringLiteral("Prozent"));
        // Opening-balance, carry and group-sum lines still become bookings, but with post false,
        // so they move no balance.
        b.post = l.counterKnr != kOpeningBalanceAccount && l.counterKnr != kGroupCarryAccount &&
                 l.counterKnr != kGroupSumAccount;
        out.push_back(l);
    }
    return out;
}

// The end (exclusive) of the transaction unit that starts at line i.
size_t unitEnd(const std::vector<Line>& lines, size_t i) {
    if (lines[i].counterKnr != kGroupCarryAccount) return i + 1;
    size_t j = i + 1;
    for (; j < lines.size(); ++j) {
        if (lines[j].counterKnr == kGroupSumAccount) return j + 1;
        if (lines[j].counterKnr == kGroupCarryAccount) return j;  // a new group began: the old one was given up
    }
    return j;
}

}  // namespace

PostingRunResult postVoucherLines(AppContext& app, int year) {
    storage::Database& db = app.db;
    PostingRunResult result;
    const std::vector<Line> lines = unpostedLines(db, year);
    // Every unit is committed when it is posted (a block of one), so a later failure or
    // "Abbrechen" keeps what was posted before; inside a caller's transaction it is a savepoint.
    storage::RunScope run(app, {.caption = QStringLiteral("Buchen"), .commitBlock = 1, .errorContext = QStringLiteral("Buchung")});
    // When the scope cannot start, every line counts as failed and nothing is touched.
    if (!run.started()) return {0, int(lines.size()), true};
    storage::TFTabFunc creators(db, app.ui, app.log);
    run.progress(QStringLiteral("Belege buchen"), int(lines.size()));
    size_t i = 0;
    while (i < lines.size()) {
        const size_t end = unitEnd(lines, i);
        const int size = int(end - i);
        // `current` starts at the unit's first line and follows the loop, so a refusal message
        // names the line that failed.
        int current = lines[i].Zeile;
        try {
            storage::Transaction tx(db);
            bool created = true;
            for (size_t k = i; k < end; ++k) {
                current = lines[k].Zeile;
                if (!createBooking(db, creators, lines[k].booking)) {
                    created = false;
                    break;
                }
                storage::updateRows(db, QStringLiteral("VORBUCHUNG"), {{"Gebucht", true}}, QStringLiteral("Nr = ?"),
                                    {lines[k].Nr});
            }
            // A failed createBooking rolls back the whole unit and ends the run. Failed lines
            // count from i: with 10 lines and i=4, failed grows by 6.
            if (!created) {
                tx.rollback();
                app.ui.error(QStringLiteral("Fehler Buchung"));
                result.failed += int(lines.size() - i);
                result.stopped = true;
                (void)run.fail();
                return result;
            }
            tx.commit();
            run.row();
            result.posted += size;
        } catch (const PostingRefused& e) {
            app.ui.error(QStringLiteral("Beleg in Zeile %1: ").arg(current) + e.message());
            result.failed += size;
        } catch (const storage::StorageError& e) {
            // Once the transaction is lost nothing more can be written, so the run stops as when a
            // booking fails.
            if (e.transactionLost()) {
                // The open unit is gone with the transaction; what was committed before stays
                // posted and the rest waits for the next run.
                result.failed += int(lines.size() - i);
                result.stopped = true;
                (void)run.fail(e);
                return result;
            }
            reportStorageError(app.ui, app.log, QStringLiteral("Buchung"), e.messages(), e.technical());
            result.failed += size;
        }
        bool goOn = true;
        // stepItem is evaluated before `&& goOn`, so it runs once for every line of the unit, even
        // after a cancel.
        for (size_t k = i; k < end; ++k) goOn = run.stepItem() && goOn;
        i = end;
        // A cancel on the last unit is not treated as stopped; the loop simply ends and finish()
        // runs.
        if (!goOn && i < lines.size()) {
            // "Abbrechen": what is posted stays, the rest waits for the next run.
            result.failed += int(lines.size() - i);
            result.stopped = true;
            (void)run.cancel();
            return result;
        }
    }
    if (!run.finish()) result.stopped = true;  // reported by the run
    return result;
}

}  // namespace plvx::bookkeeping
