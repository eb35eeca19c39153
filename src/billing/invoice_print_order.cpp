/*
 * Gives the selected invoices their print places in the RNr column. The places are first built in
 * memory, in a hash from Rechnungsnr to place. One or more ordered walks over PERSON or GARTEN
 * fill it, and the first place an invoice gets is kept. The invoices nobody reached then follow at
 * the end. One transaction then sets RNr to 0 on every invoice and writes each place.
 */
#include "billing/invoice_print_order.h"

#include "common/storage_error_report.h"
#include "storage/database.h"
#include "storage/transaction.h"

#include "common/interaction.h"

#include <QHash>
#include <algorithm>

namespace plvx::billing {

bool numberInvoices(AppContext& app, const std::vector<SelectedInvoice>& selected, InvoiceOrder order,
                    const QString& failure) {
    // One entry per person: if two selected invoices share a PNr, the later one wins here and the
    // earlier gets its place only in the final loop.
    QHash<qint64, qint64> invoiceOf;  // PNr -> Rechnungsnr of the selected invoices
    for (const SelectedInvoice& s : selected) invoiceOf.insert(s.PNr, s.Rechnungsnr);

    // Places in memory first: one query per walk, never one per person.
    QHash<qint64, int> place;  // Rechnungsnr -> RNr
    int next = 0;
    const QString byName = QStringLiteral(" ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr");
    // Gives the next number to each selected person's invoice not yet placed, so a walk after the
    // garden walk only adds places at the end.
    auto walkPersons = [&](const QString& orderBy) {
        for (const storage::Row& p : app.db.select(QStringLiteral("SELECT PNr FROM PERSON") + orderBy)) {
            auto it = invoiceOf.constFind(p.integer(QStringLiteral("PNr")));
            if (it != invoiceOf.constEnd() && !place.contains(*it)) place.insert(*it, ++next);
        }
    };
    try {
        switch (order) {
        case InvoiceOrder::NameVorname: walkPersons(byName); break;
        case InvoiceOrder::Postleitzahl:
            walkPersons(QStringLiteral(" ORDER BY PLZ, Name COLLATE DE, Vorname COLLATE DE, PNr"));
            break;
        case InvoiceOrder::KolonieGarten: {
            // Each garden counts; its first tenant's invoice takes the count.
            QHash<qint64, int> gardenPlace;
            // g counts every garden, also those without a tenant or invoice, so the counts have
            // gaps. A person holding several gardens is inserted again each time and keeps the
            // last count.
            int g = 0;
            for (const storage::Row& r : app.db.select(QStringLiteral(
                     "SELECT G.GNr, (SELECT P.MNr FROM PAECHTER P WHERE P.GNr = G.GNr ORDER BY P.rowid LIMIT 1) AS MNr "
                     "FROM GARTEN G ORDER BY G.Kolonie, G.GNr"))) {
                ++g;
                if (r.isNull(QStringLiteral("MNr"))) continue;
                auto it = invoiceOf.constFind(r.integer(QStringLiteral("MNr")));
                if (it != invoiceOf.constEnd()) gardenPlace.insert(*it, g);
            }
            // Gaps closed, the garden order kept.
            std::vector<std::pair<int, qint64>> byGarden;
            for (auto it = gardenPlace.cbegin(); it != gardenPlace.cend(); ++it) byGarden.emplace_back(it.value(), it.key());
            // Sorting by count and numbering from next: counts 2, 5 and 9 become places 1, 2 and
            // 3.
            std::sort(byGarden.begin(), byGarden.end());
            for (const auto& [count, rnr] : byGarden) place.insert(rnr, ++next);
            walkPersons(byName);
            break;
        }
        }
        // A selected invoice whose person the walks do not know still gets its place at the end.
        for (const SelectedInvoice& s : selected)
            if (!place.contains(s.Rechnungsnr)) place.insert(s.Rechnungsnr, ++next);

        storage::Transaction tx(app.db);
        // Clears the marks of all years, NULL included, before the new places are written.
        app.db.exec(QStringLiteral("UPDATE JAHRESRECHNUNG SET RNr = 0 WHERE RNr IS NULL OR RNr <> 0"));
        storage::Statement& set = app.db.cached(QStringLiteral("UPDATE JAHRESRECHNUNG SET RNr = ? WHERE Rechnungsnr = ?"));
        for (auto it = place.cbegin(); it != place.cend(); ++it) {
            set.reset();
            set.bindInt64(1, it.value()).bindInt64(2, it.key()).run();
        }
        tx.commit();
        return true;
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Jahresrechnung"), e.messages(), e.technical());
        app.ui.error(failure);
        return false;
    }
}

}  // namespace plvx::billing
