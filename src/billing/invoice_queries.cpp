/*
 * Holds the read queries over annual invoices and the step that fills in missing invoice items.
 * invoiceList lists the invoices of a year with the payer's payment key. invoiceRow and
 * invoiceLines return one invoice and its detail lines. invoiceItems and invoiceItemsReport share
 * one query over the items of a year and their accounts, for the grid and for the report.
 * createMissingItems checks the program status first and then fills the items of the invoice year
 * in a transaction.
 */
#include "billing/invoice_queries.h"

#include "billing/invoice_run.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/transaction.h"
#include "storage/database_init.h"
#include "storage/program_status.h"

namespace plvx::billing {

// The year is bound as text. The LEFT JOIN keeps invoices whose person is gone from PERSON, with
// an empty payment key.
std::vector<InvoiceSummary> invoiceList(storage::Database& db, int year) {
    std::vector<InvoiceSummary> out;
    for (const storage::Row& r : db.select(
             QStringLiteral("SELECT j.Rechnungsnr, j.PNr, j.Name, j.Vorname, j.Rechnungsbetrag, j.Restbetrag, j.Sollstellung, "
                            "p.Zahlungsartschluessel FROM JAHRESRECHNUNG j LEFT JOIN PERSON p ON p.PNr = j.PNr "
                            "WHERE j.Rechnungsjahr = ? ORDER BY j.Name COLLATE DE, j.Vorname COLLATE DE, j.PNr"),
             {QString::number(year)}))
        out.push_back({r.integer("Rechnungsnr"), r.toInt("PNr"), r.text("Name"), r.text("Vorname"), r.money("Rechnungsbetrag"),
                       r.money("Restbetrag"), r.boolean("Sollstellung"), r.text("Zahlungsartschluessel")});
    return out;
}

std::optional<storage::Row> invoiceRow(storage::Database& db, qint64 rnr) {
    return db.selectOne(QStringLiteral("SELECT * FROM JAHRESRECHNUNG WHERE Rechnungsnr = ?"), {rnr});
}

// A detail line matches a control entry by its own item number or, for entries marked 'u' or 'v',
// by being one of the nine numbers after it. A line matching several entries comes back once per
// match; lines stay in ENr order.
std::vector<InvoiceLine> invoiceLines(storage::Database& db, qint64 rnr) {
    std::vector<InvoiceLine> out;
    for (const storage::Row& r : db.select(
             QStringLiteral("SELECT p.PostenNr, p.Bezeichnung, d.Betrag, s.Kennzeichen FROM RECHNUNGSDETAIL d "
                            "LEFT JOIN RECHNUNGSPOSTEN p ON p.IPNr = d.PostenINr "
                            "LEFT JOIN RECHNUNGSSTEUERUNG s ON s.Postennr = p.PostenNr OR "
                            " (s.Kennzeichen IN ('u', 'v') AND p.PostenNr BETWEEN s.Postennr + 1 AND s.Postennr + 9) "
                            "WHERE d.Rechnungsnr = ? ORDER BY d.ENr"),
             {rnr}))
        out.push_back({r.text("Kennzeichen"), r.toInt("PostenNr"), r.text("Bezeichnung"), r.money("Betrag")});
    return out;
}

// Stops with false when the status cannot be read, and with a notice when JErstellung is not below
// Jahresrechnung. If filling fails, false is returned before commit, so the step's writes are not
// committed. A storage error is reported and also gives false.
bool createMissingItems(AppContext& app) {
    const auto status = storage::readProgramStatus(app.db);
    if (!status) return false;
    if (status->JErstellung >= status->Jahresrechnung) {
        app.ui.information(invoicesCreatedText());
        return false;
    }
    try {
        storage::Transaction step(app.db);
        storage::DatabaseInit init(app.db, app.ui, app.log);
        if (!init.RechnungspostenFuellen(status->Jahresrechnung)) return false;
        step.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Rechnungsposten"), e.messages(), e.technical());
        return false;
    }
}

namespace {

// The items of a year with the numbers and names of their accounts, by item number.
const QString kItemsOfYear = QStringLiteral(
    "SELECT p.PostenNr, p.Kurztext, p.Bezeichnung, e.KNr AS EKNr, e.Bezeichnung AS EBezeichnung, a.KNr AS AKNr, "
    "a.Bezeichnung AS ABezeichnung FROM RECHNUNGSPOSTEN p "
    "LEFT JOIN KONTO e ON e.IKNr = p.Einnahmenkontonr "
    "LEFT JOIN KONTO a ON a.IKNr = p.Ausgabenkontonr "
    "WHERE p.Jahr = ? ORDER BY p.PostenNr");

}  // namespace

std::vector<InvoiceItem> invoiceItems(storage::Database& db, int year) {
    std::vector<InvoiceItem> out;
    for (const storage::Row& r : db.select(kItemsOfYear, {year}))
        out.push_back({r.toInt("PostenNr"), r.text("Bezeichnung"), r.text("Kurztext"), r.toInt("EKNr"), r.toInt("AKNr")});
    return out;
}

// The currency follows the year, and the same item query is bound as RvTC_RPosten, so grid and
// report show the same rows.
reports::ReportRequest invoiceItemsReport(storage::Database& db, int year) {
    reports::ReportRequest r;
    r.file = QStringLiteral("RvP_RPosten.rav");
    r.report = QStringLiteral("RepRPosten");
    r.title = QStringLiteral("Rechnungsposten %1").arg(year);
    r.currency = currencyUnit(year);
    r.previewZoom = 90;
    r.bindQuery(QStringLiteral("RvTC_RPosten"), db, kItemsOfYear, {year});
    r.setParameter(QStringLiteral("P_Jahr"), QString::number(year));
    r.setParameter(QStringLiteral("P_Vereinsname"), storage::vereinName(db));
    return r;
}

}  // namespace plvx::billing
