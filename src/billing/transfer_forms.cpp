/*
 * Prepares the transfer forms of the billing year's annual invoices. selectTransferForms picks
 * either one invoice by number or all payable transfer invoices and hands them to numberInvoices
 * in the chosen order. transferFormReport then reads the invoices with RNr > 0 in that order,
 * together with the print alignment, one reference per invoice and the association's account data.
 * runTransferForms calls the two in this order. loadAlignment and saveAlignment work on the
 * DRUCKAUSRICHTUNG row with the lowest rowid, and loadAlignment creates one when the table is
 * empty.
 */
#include "billing/transfer_forms.h"

#include "common/account_checks.h"
#include "common/creditor_reference.h"
#include "billing/billing_year.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "storage/database.h"
#include "storage/transaction.h"

namespace plvx::billing {

bool selectTransferForms(AppContext& app, TransferMode mode, qint64 rechnungsnr) {
    // The year is passed to every query here as text.
    const QString year = QString::number(billingYear(app.db));
    // With no invoices for the year, it stops before any selection or message about forms.
    if (app.db.scalar(QStringLiteral("SELECT count(*) FROM JAHRESRECHNUNG WHERE Rechnungsjahr = ?"), {year}).toInt() == 0) {
        app.ui.information(QStringLiteral("Für den Jahrgang sind keine Daten vorhanden."));
        return false;
    }
    std::vector<SelectedInvoice> selected;
    if (mode == TransferMode::Einzeldruck) {
        // The LEFT JOIN still finds an invoice without a person; its empty payment key then fails
        // the "u" check below.
        const auto r = app.db.selectOne(QStringLiteral(
            "SELECT j.Rechnungsnr, j.PNr, j.Rechnungsbetrag, p.Zahlungsartschluessel FROM JAHRESRECHNUNG j "
            "LEFT JOIN PERSON p ON p.PNr = j.PNr WHERE j.Rechnungsnr = ? AND j.Rechnungsjahr = ?"),
            {rechnungsnr, year});
        if (!r) {
            app.ui.information(QStringLiteral("Keine Überweisungsträger ausgewählt."));
            return false;
        }
        // A credit or zero amount needs no form.
        if (r->money(QStringLiteral("Rechnungsbetrag")) <= Money()) {
            app.ui.error(QStringLiteral("Kein Überweisungsträger notwendig: Gutschrift!"));
            return false;
        }
        // Only members who pay by transfer get a form.
        if (r->text(QStringLiteral("Zahlungsartschluessel")) != u"u") {
            app.ui.error(QStringLiteral("Mitglied bekommt keine Überweisungsträger (s.Bankdaten)!"));
            return false;
        }
        selected.push_back({r->integer(QStringLiteral("Rechnungsnr")), r->integer(QStringLiteral("PNr"))});
    } else {
        // The bulk selection leaves out deleted persons, other payment types, amounts not above
        // zero, and invoices whose person is missing (inner join).
        for (const storage::Row& r : app.db.select(QStringLiteral(
                 "SELECT j.Rechnungsnr, j.PNr FROM JAHRESRECHNUNG j JOIN PERSON p ON p.PNr = j.PNr "
                 "WHERE j.Rechnungsjahr = ? AND COALESCE(p.Geloescht, 0) = 0 AND p.Zahlungsartschluessel = 'u' "
                 "AND j.Rechnungsbetrag > 0"),
                 {year}))
            selected.push_back({r.integer(QStringLiteral("Rechnungsnr")), r.integer(QStringLiteral("PNr"))});
        if (selected.empty()) {
            app.ui.information(QStringLiteral("Keine Überweisungsträger ausgewählt."));
            return false;
        }
    }
    // Einzeldruck falls to name order, which makes no difference for a single invoice.
    const InvoiceOrder order = mode == TransferMode::KolonieGarten  ? InvoiceOrder::KolonieGarten
                               : mode == TransferMode::Postleitzahl ? InvoiceOrder::Postleitzahl
                                                                    : InvoiceOrder::NameVorname;
    return numberInvoices(app, selected, order, QStringLiteral("Fehler beim Sortieren der Daten."));
}

reports::ReportRequest transferFormReport(AppContext& app) {
    reports::ReportRequest r;
    r.file = QStringLiteral("RvP_Ueber.rav");
    r.report = QStringLiteral("RepUeberweisung");
    r.title = QStringLiteral("Überweisungsträger");
    r.currency = currencyUnit(billingYear(app.db));
    r.imageDir = app.paths.associationDir();
    r.bindQuery(QStringLiteral("RvTC_Jahresrechnung"), app.db,
                QStringLiteral("SELECT * FROM JAHRESRECHNUNG WHERE RNr > 0 ORDER BY RNr"));
    r.bindQuery(QStringLiteral("RvTC_Druckausrichtung"), app.db,
                QStringLiteral("SELECT COALESCE(PosLinks, 0) AS PosLinks, COALESCE(PosOben, 0) AS PosOben, PosUnten "
                               "FROM DRUCKAUSRICHTUNG ORDER BY rowid LIMIT 1"));
    // The reference each form asks for, in the printed form a person copies.
    std::vector<storage::Row> references;
    const auto columns = std::make_shared<const QStringList>(QStringList{QStringLiteral("Rechnungsnr"), QStringLiteral("Referenz")});
    for (const storage::Row& i : app.db.select(QStringLiteral("SELECT Rechnungsnr FROM JAHRESRECHNUNG WHERE RNr > 0"))) {
        const qint64 number = i.integer(QStringLiteral("Rechnungsnr"));
        // An invoice with no reference gets no row here, while the form itself is still printed.
        if (const std::optional<QString> ref = invoiceReference(number))
            references.emplace_back(columns, std::vector<QVariant>{number, groupedByFour(*ref)});
    }
    r.bindRows(QStringLiteral("RvTC_Referenz"), {QStringLiteral("Rechnungsnr"), QStringLiteral("Referenz")}, references);
    const auto v = app.db.selectOne(QStringLiteral("SELECT Kurzname, BIC, IBAN FROM VEREIN LIMIT 1"));
    // With no VEREIN row, all three parameters are empty.
    r.setParameter(QStringLiteral("P_VName"), v ? v->text(QStringLiteral("Kurzname")) : QString());
    r.setParameter(QStringLiteral("P_BIC"), v ? v->text(QStringLiteral("BIC")) : QString());
    r.setParameter(QStringLiteral("P_IBAN"), v ? v->text(QStringLiteral("IBAN")) : QString());
    return r;
}

std::optional<reports::ReportRequest> runTransferForms(AppContext& app, TransferMode mode, qint64 rechnungsnr) {
    if (!selectTransferForms(app, mode, rechnungsnr)) return std::nullopt;
    return transferFormReport(app);
}

PrintAlignment loadAlignment(storage::Database& db) {
    if (db.scalar(QStringLiteral("SELECT count(*) FROM DRUCKAUSRICHTUNG")).toInt() == 0) {
        storage::Transaction tx(db);
        // A single row of NULLs, so that later reads and the update in saveAlignment always find a
        // row.
        db.exec(QStringLiteral("INSERT INTO DRUCKAUSRICHTUNG (PosLinks, PosOben, PosUnten) VALUES (NULL, NULL, NULL)"));
        tx.commit();
    }
    const auto r = db.selectOne(QStringLiteral("SELECT PosLinks, PosOben FROM DRUCKAUSRICHTUNG ORDER BY rowid LIMIT 1"));
    return {r->toInt(QStringLiteral("PosLinks")), r->toInt(QStringLiteral("PosOben"))};
}

bool saveAlignment(AppContext& app, const PrintAlignment& a) {
    if (a.PosLinks < kLeftMin || a.PosLinks > kLeftMax) {
        app.ui.error(QStringLiteral("Der linke Rand muss zwischen -70 und 70 mm liegen."));
        return false;
    }
    if (a.PosOben < kTopMin || a.PosOben > kTopMax) {
        app.ui.error(QStringLiteral("Der obere Rand muss zwischen -100 und 900 mm liegen."));
        return false;
    }
    try {
        // Makes sure the row exists first, since the update targets the lowest rowid and would
        // change nothing in an empty table.
        static_cast<void>(loadAlignment(app.db));
        storage::Transaction tx(app.db);
        // Updates the same row that loadAlignment and the report read: the one with the lowest
        // rowid.
        app.db.exec(QStringLiteral("UPDATE DRUCKAUSRICHTUNG SET PosLinks = ?, PosOben = ? "
                                   "WHERE rowid = (SELECT min(rowid) FROM DRUCKAUSRICHTUNG)"),
                    {a.PosLinks, a.PosOben});
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Druckausrichtung"), e.messages(), e.technical());
        // Follows the detailed error report with a general message for this save.
        app.ui.error(QStringLiteral("Fehler beim Speichern der Ausrichtungsdaten."));
        return false;
    }
}

}  // namespace plvx::billing
