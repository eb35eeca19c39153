#include "bookkeeping/reminder_file.h"

#include "common/interaction.h"
#include "common/protocol_log.h"
#include "common/safe_output.h"
#include "common/storage_error_report.h"
#include "common/texts.h"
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
    db.exec(QStringLiteral("UPDATE JAHRESRECHNUNG SET RNr = 0 WHERE RNr IS NULL OR RNr <> 0"));
    // From 1: the file takes the invoices numbered above 0, the first one included.
    int n = 0;
    for (const OpenInvoice& i : openInvoices(db, year, order))
        db.exec(QStringLiteral("UPDATE JAHRESRECHNUNG SET RNr = ? WHERE Rechnungsnr = ?"), {++n, i.Rechnungsnr});
    tx.commit();
    return n;
}

QStringList reminderFileLines(storage::Database& db) {
    QStringList lines{QStringLiteral("Anrede;Name;Vorname;Strasse;LKZ;PLZ;Ort;TelnrP;TelnrG;TelnrFax;TelnrMobil;Email;"
                                     "Mitgliedsnr;Kolonie;Garten;Obmann;Rechnung;Rechnungsdatum;Rechnungsbetrag;"
                                     "Restbetrag;Zahlungsdatum")};
    // The person's first tenancy gives garden, colony and the colony's steward.
    const auto rows = db.select(QStringLiteral(
        "SELECT j.Anrede, p.Name, p.Vorname, p.Strasse, p.LKZ, p.PLZ, p.Ort, p.TelNrP, p.TelNrG, p.TelFax1, "
        "p.TelHandy1, p.EMail1, p.Mitgliedsnummer, g.Kolonie, g.GBez, s.Vorname AS OVorname, s.Name AS OName, "
        "j.Bezeichnung, j.Rechnungsdatum, j.Rechnungsbetrag, j.Restbetrag, j.Zahlungsdatum "
        "FROM JAHRESRECHNUNG j LEFT JOIN PERSON p ON p.PNr = j.PNr "
        "LEFT JOIN GARTEN g ON g.GNr = (SELECT MIN(t.GNr) FROM PAECHTER t WHERE t.MNr = j.PNr) "
        "LEFT JOIN KOLONIE k ON k.KolonieNr = g.Kolonie LEFT JOIN PERSON s ON s.PNr = k.MNr "
        "WHERE j.RNr > 0 ORDER BY j.RNr"));
    for (const auto& r : rows) {
        QStringList f;
        for (const char* field : {"Anrede", "Name", "Vorname", "Strasse", "LKZ", "PLZ", "Ort", "TelNrP", "TelNrG",
                                  "TelFax1", "TelHandy1", "EMail1", "Mitgliedsnummer", "Kolonie", "GBez"})
            f << r.text(QString::fromLatin1(field));
        f << r.text(QStringLiteral("OVorname")) + u' ' + r.text(QStringLiteral("OName"));
        f << r.text(QStringLiteral("Bezeichnung")) << r.text(QStringLiteral("Rechnungsdatum"));
        f << r.money(QStringLiteral("Rechnungsbetrag")).toPlain() + u' ' << r.money(QStringLiteral("Restbetrag")).toPlain() + u' ';
        f << r.text(QStringLiteral("Zahlungsdatum"));
        lines << f.join(u';');
    }
    return lines;
}

namespace {
QString withReason(const QString& text, const QString& reason) {
    return reason.isEmpty() ? text : text + u'\n' + reason;
}
}  // namespace

bool writeReminderFile(AppContext& app, const QString& path) {
    const QStringList lines = reminderFileLines(app.db);
    SafeOutputFile file(path);
    if (!file.open()) {
        app.ui.error(withReason(QStringLiteral("Datei kann nicht angelegt werden"), file.errorMessage()));
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines) bytes += toWindows1252(line) + "\r\n";
    if (!file.write(bytes) || !file.commit()) {
        app.ui.error(withReason(QStringLiteral("Fehler beim Schreiben der Datei!"), file.errorMessage()));
        return false;
    }
    app.ui.information(QStringLiteral("Die Datei ") + path + QStringLiteral(" wurde erstellt."));
    return true;
}

bool createReminderFile(AppContext& app, int year, InvoiceOrder order, const QString& path) {
    try {
        (void)numberOpenInvoices(app.db, year, order);
        return writeReminderFile(app, path);
    } catch (const storage::StorageError& e) {
        reportStorageError(app.ui, app.log, QStringLiteral("Jahresrechnung"), e.messages());
        return false;
    }
}

}  // namespace plvx::bookkeeping
