#include "billing/invoice_takeback.h"

#include "billing/invoice_posting.h"
#include "common/interaction.h"
#include "common/storage_error_report.h"
#include "masterdata/write_step.h"
#include "storage/program_status.h"
#include "storage/run_protocol.h"

namespace plvx::billing {

namespace {

void writeProtocol(storage::Database& db, const QStringList& lines) {
    storage::Transaction tx(db);
    storage::RunProtocol protocol(db);
    protocol.clear();
    for (const QString& l : lines) protocol.append(l);
    tx.commit();
}

}  // namespace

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
    const auto status = storage::readProgramStatus(db);
    if (!status) return false;
    const int year = status->Jahresrechnung;
    const QString yearText = QString::number(year);
    if (const QString refusal = collectivePaymentRefusal(db, year); !refusal.isEmpty()) {
        app.ui.error(refusal);
        return false;
    }
    const int invoices =
        db.scalar(QStringLiteral("SELECT count(*) FROM JAHRESRECHNUNG WHERE Rechnungsjahr = ?"), {yearText}).toInt();
    if (status->JErstellung < year && invoices == 0) {
        app.ui.information(QStringLiteral("Für ") + yearText + QStringLiteral(" wurden keine Jahresrechnungen erstellt!"));
        return false;
    }
    if (!app.ui.confirmOkCancel(QStringLiteral("Die Jahresrechnungen werden zurückgenommen!"))) return false;

    QStringList protocol;
    bool ok = false;
    try {
        // Leaving this scope without done() undoes the whole take-back.
        masterdata::WriteStep unit(db);
        StepOutcome postings = takeBackAllPostings(app, year);
        protocol = postings.protocol;
        if (postings.errors == 0 && !postings.cancelled) {
            protocol = {QStringLiteral("Jahresrechnungen zurücknehmen ") + yearText};
            const auto rows = db.select(QStringLiteral("SELECT Rechnungsnr, PNr, Name, Vorname, Sollstellung FROM JAHRESRECHNUNG "
                                                       "WHERE Rechnungsjahr = ? ORDER BY Name COLLATE DE, Vorname COLLATE DE, PNr"),
                                        {yearText});
            app.ui.progressStart(QStringLiteral("Jahresrechnungen zurücknehmen"),
                                 QStringLiteral("Rücknahme für %1 Personen").arg(rows.size()), int(rows.size()));
            const int k = progressStepWidth(int(rows.size()));
            int errors = 0;
            int i = 0;
            for (const storage::Row& r : rows) {
                if (r.boolean("Sollstellung")) {
                    app.ui.progressEnd();
                    app.ui.error(QStringLiteral("Die Jahresrechnungen sind bereits sollgestellt!"));
                    return false;
                }
                try {
                    masterdata::WriteStep person(db);
                    db.exec(QStringLiteral("DELETE FROM RECHNUNGSDETAIL WHERE Rechnungsnr = ?"), {r.integer("Rechnungsnr")});
                    db.exec(QStringLiteral("DELETE FROM JAHRESRECHNUNG WHERE Rechnungsnr = ?"), {r.integer("Rechnungsnr")});
                    person.done();
                } catch (const storage::StorageError&) {
                    ++errors;
                    protocol << QStringLiteral("Fehler: ") + r.text("PNr") + u':' + r.text("Name") + u',' + r.text("Vorname");
                }
                if (++i % k == 0) app.ui.progressUpdate(i);
            }
            app.ui.progressEnd();
            if (errors == 0) {
                db.exec(QStringLiteral("UPDATE PROGRAMMSTATUS SET JErstellung = ?"), {year - 1});
                unit.done();
                ok = true;
            }
        }
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Jahresrechnung"), e.messages());
        return false;
    }
    writeProtocol(db, protocol);
    if (!ok) app.ui.error(QStringLiteral("Die Jahresrechnungen konnten nicht zurückgenommen werden; es wurde nichts geändert."));
    return ok;
}

}  // namespace plvx::billing
