/*
 * Takes back the invoice run of the billing year, after refusing when a collective payment file
 * exists or there is nothing to take back. takeBackInvoiceRun reads the program status, checks the
 * refusals, asks for confirmation and then opens one RunScope. Inside it, postings are taken back
 * first. Then the detail, mail and invoice rows of each invoice are deleted, and finally
 * JErstellung is set to year − 1. Every error or cancel path leaves through run.fail or run.cancel
 * before the status update.
 */
#include "billing/invoice_takeback.h"

#include "billing/invoice_posting.h"
#include "billing/item_blocks.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/transaction.h"
#include "billing/invoice_run.h"
#include "storage/program_status.h"
#include "storage/run_scope.h"
#include "storage/row_writer.h"
#include "storage/run_protocol.h"

namespace plvx::billing {


// The direct-debit type "L" is checked before the credit type "G", so when both exist only the L
// text comes back. An empty string means no refusal, and the caller tests it with isEmpty.
QString collectivePaymentRefusal(storage::Database& db, int year) {
    auto exists = [&](const char* type) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM SAMMELZAHLUNG WHERE Jahr = ? AND Typ = ?"),
                         {year, QString::fromLatin1(type)})
                   .toInt() > 0;
    };
    if (exists("L")) return QStringLiteral("Lastschriftdatenträger wurde bereits erstellt.\n\rBitte erst zurücknehmen!");
    if (exists("G")) return QStringLiteral("Gutschriftdatenträger wurde bereits erstellt.\n\rBitte erst zurücknehmen!");
    return QString();
}

bool takeBackInvoiceRun(AppContext& app) {
    storage::Database& db = app.db;
    // Without a status row the function returns false and shows no message here.
    const auto status = storage::readProgramStatus(db);
    if (!status) return false;
    const int year = status->Jahresrechnung;
    // JAHRESRECHNUNG.Rechnungsjahr is bound as text, hence yearText there. SAMMELZAHLUNG gets the
    // int.
    const QString yearText = QString::number(year);
    if (const QString refusal = collectivePaymentRefusal(db, year); !refusal.isEmpty()) {
        app.ui.error(refusal);
        return false;
    }
    const int invoices =
        db.scalar(QStringLiteral("SELECT count(*) FROM JAHRESRECHNUNG WHERE Rechnungsjahr = ?"), {yearText}).toInt();
    // Refused only when both conditions hold. For example, year 2024 with JErstellung 2023 and 0
    // invoices gets the message. JErstellung 2024 with 0 invoices goes on, so the status can still
    // be moved back to 2023.
    if (status->JErstellung < year && invoices == 0) {
        app.ui.information(QStringLiteral("Für ") + yearText + QStringLiteral(" wurden keine Jahresrechnungen erstellt!"));
        return false;
    }
    if (!app.ui.confirmOkCancel(QStringLiteral("Die Jahresrechnungen werden zurückgenommen!"))) return false;

    // All postings and all invoices of the year go in one transaction, or nothing does.
    storage::RunScope run(app, {.caption = QStringLiteral("Jahresrechnungen zurücknehmen"),
                                .clearProtocol = true,
                                .errorContext = QStringLiteral("Jahresrechnung")});
    if (!run.started()) return false;
    const QString failed = QStringLiteral("Die Jahresrechnungen konnten nicht zurückgenommen werden; es wurde nichts geändert.");
    try {
        // Postings come back before any invoice row is touched. An error or a cancel copies their
        // protocol lines into the run and fails with no delete done.
        const StepOutcome postings = takeBackAllPostings(app, year);
        if (postings.errors > 0 || postings.cancelled) {
            for (const QString& line : postings.protocol) run.protocol(line);
            return run.fail(failed);
        }
        run.protocol(QStringLiteral("Jahresrechnungen zurücknehmen ") + yearText);
        // Sorted by name with the DE collation, so progress and the error protocol follow name
        // order.
        const auto rows = db.select(QStringLiteral("SELECT Rechnungsnr, PNr, Name, Vorname, Sollstellung FROM JAHRESRECHNUNG "
                                                   "WHERE Rechnungsjahr = ? ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr"),
                                    {yearText});
        run.progress(QStringLiteral("Rücknahme für %1 Personen").arg(rows.size()), int(rows.size()));
        // A posted invoice stops the take-back before anything goes.
        for (const storage::Row& r : rows)
            if (r.boolean("Sollstellung")) return run.fail(QStringLiteral("Die Jahresrechnungen sind bereits sollgestellt!"));
        // eachItemPosted also counts a PostingRefused as a failed item. The failed callback writes
        // "Fehler: PNr:Name,Vorname" to the protocol.
        const ItemOutcome deleted = eachItemPosted(
            run, int(rows.size()),
            [&](int i) {
                // The integer Rechnungsnr is the key for all three deletes. Detail and mail rows
                // go before the invoice row itself.
                const QVariantList rnr{rows[size_t(i)].integer("Rechnungsnr")};
                storage::deleteRows(db, QStringLiteral("RECHNUNGSDETAIL"), QStringLiteral("Rechnungsnr = ?"), rnr);
                // What was sent of it by e-mail is no more; the run made again sends its invoice anew.
                storage::deleteRows(db, QStringLiteral("MAILVERSAND"), QStringLiteral("Rechnungsnr = ?"), rnr);
                storage::deleteRows(db, QStringLiteral("JAHRESRECHNUNG"), QStringLiteral("Rechnungsnr = ?"), rnr);
                return true;
            },
            [](bool) {},
            [&](int i) {
                const storage::Row& r = rows[size_t(i)];
                run.protocol(QStringLiteral("Fehler: ") + r.text("PNr") + u':' + r.text("Name") + u',' + r.text("Vorname"));
            });
        // A cancel ends the scope through run.cancel. A single failed invoice fails the whole run.
        if (deleted.cancelled) return run.cancel(runCancelledText());
        const int errors = deleted.errors;
        if (errors > 0) return run.fail(failed);
        // Reached only when every invoice was deleted. There is no WHERE, so every PROGRAMMSTATUS
        // row gets year − 1.
        db.exec(QStringLiteral("UPDATE PROGRAMMSTATUS SET JErstellung = ?"), {year - 1});
    } catch (const storage::StorageError& e) {
        // Covers storage errors from the postings step, the select and the deletes, all with the
        // same text.
        return run.fail(e, failed);
    }
    return run.finish();
}

}  // namespace plvx::billing
