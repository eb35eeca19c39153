/*
 * Lists a year's annual invoices whose remaining amount is nonzero. Each is joined with its person
 * and with the garden of the lowest GNr that person rents, in one of four orders appended to the
 * query.
 */
#include "bookkeeping/open_invoices.h"

namespace plvx::bookkeeping {

std::vector<OpenInvoice> openInvoices(storage::Database& db, int year, InvoiceOrder order) {
    QString orderBy = QStringLiteral("j.Bezeichnung COLLATE DE, j.Rechnungsnr");
    // Names sort with the DE collation, and the invoice number is the last key in every order, so
    // equal names keep a fixed sequence. In the Kolonie order, "g.GNr IS NULL" is 0 for persons
    // with a garden and 1 for those without, which puts the gardenless ones last.
    if (order == InvoiceOrder::Name)
        orderBy = QStringLiteral("p.Name COLLATE DE, p.Vorname COLLATE DE, j.Rechnungsnr");
    else if (order == InvoiceOrder::Plz)
        orderBy = QStringLiteral("p.PLZ, p.Name COLLATE DE, j.Rechnungsnr");
    else if (order == InvoiceOrder::Kolonie)
        // A tenant of several gardens comes with the first of them.
        orderBy = QStringLiteral("g.GNr IS NULL, g.Kolonie, g.GNr, p.Name COLLATE DE, p.Vorname COLLATE DE, j.Rechnungsnr");
    std::vector<OpenInvoice> out;
    // The order is one of the program texts above.
    for (const auto& r : db.select(QStringLiteral("SELECT j.Rechnungsnr, j.PNr, j.Bezeichnung, j.Rechnungsbetrag, j.Restbetrag, "
                                                  "p.Name, p.Vorname, p.PLZ, p.Ort FROM JAHRESRECHNUNG j "
                                                  "LEFT JOIN PERSON p ON p.PNr = j.PNr "
                                                  "LEFT JOIN GARTEN g ON g.GNr = (SELECT MIN(t.GNr) FROM PAECHTER t "
                                                  "WHERE t.MNr = j.PNr) "
                                                  "WHERE j.Restbetrag <> 0 AND j.Rechnungsjahr = ? ORDER BY ") +
                                       orderBy,
                                   {QString::number(year)}))
        out.push_back({r.toInt("Rechnungsnr"), r.toInt("PNr"), r.text("Bezeichnung"), r.text("Name"), r.text("Vorname"),
                       r.text("PLZ"), r.text("Ort"), r.money("Rechnungsbetrag"), r.money("Restbetrag")});
    return out;
}

QString noOpenInvoicesText() {
    return QStringLiteral("Es sind keine offenen Jahresrechnungen für dieses Jahr vorhanden.");
}

}  // namespace plvx::bookkeeping
