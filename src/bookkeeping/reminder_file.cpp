/*
 * Numbers the open invoices of a year in JAHRESRECHNUNG.RNr within one transaction, then lets the
 * address export's open-invoice control file read those marks. createReminderFile runs the
 * numbering first and turns a storage error into a report and false.
 */
#include "bookkeeping/reminder_file.h"

#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/storage_error_report.h"
#include "output/address_export.h"
#include "storage/transaction.h"

namespace plvx::bookkeeping {

const std::vector<ReminderOrderChoice>& reminderOrders() {
    static const std::vector<ReminderOrderChoice> orders = {
        {InvoiceOrder::Name, "Name, Vorname"},
        {InvoiceOrder::Kolonie, "Kolonie, Garten"},
        {InvoiceOrder::Plz, "Postleitzahl"},
        {InvoiceOrder::Rechnung, "Rechnungsbezeichnung"},
    };
    return orders;
}

int numberOpenInvoices(storage::Database& db, int year, InvoiceOrder order) {
    storage::Transaction tx(db);
    // Resets every row of any year, so invoices numbered by an earlier run that are no longer open
    // drop out of the file.
    db.exec(QStringLiteral("UPDATE JAHRESRECHNUNG SET RNr = 0 WHERE RNr IS NULL OR RNr <> 0"));
    // From 1: the file takes the invoices numbered above 0, the first one included.
    int n = 0;
    for (const OpenInvoice& i : openInvoices(db, year, order))
        db.exec(QStringLiteral("UPDATE JAHRESRECHNUNG SET RNr = ? WHERE Rechnungsnr = ?"), {++n, i.Rechnungsnr});
    // Commit is reached only after every number is set; with three open invoices they get 1, 2, 3
    // and 3 is returned.
    tx.commit();
    return n;
}

// The file is the address export's file of open invoices.
QStringList reminderFileLines(storage::Database& db) {
    return output::controlFileLines(output::controlTable(db, output::ControlFile::OffeneRechnungen));
}

bool writeReminderFile(AppContext& app, const QString& path) {
    return output::writeControlFile(app, output::ControlFile::OffeneRechnungen, path);
}

bool createReminderFile(AppContext& app, int year, InvoiceOrder order, const QString& path) {
    try {
        (void)numberOpenInvoices(app.db, year, order);
        // The count from the numbering is unused, so the file is written even when no invoice was
        // marked.
        return writeReminderFile(app, path);
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Jahresrechnung"), e.messages(), e.technical());
        return false;
    }
}

}  // namespace plvx::bookkeeping
