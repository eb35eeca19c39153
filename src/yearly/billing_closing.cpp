/*
 * Steps of closing the billing year. prepareBillingClose makes an automatic backup, then asks
 * whether to go on for each of the types L and G that has no SAMMELZAHLUNG row for the billing
 * year. closeBillingYear refuses while the billing year lies ahead of the calendar year or while
 * any invoice of the year is not posted. It then asks for confirmation and hands year + 1 to
 * JahreswechselRechnung under a progress window.
 */
#include "yearly/billing_closing.h"

#include "common/interaction.h"
#include "yearly/year_change.h"
#include "storage/backup.h"
#include "storage/program_status.h"
#include "storage/run_scope.h"

namespace plvx::yearly {

bool prepareBillingClose(AppContext& app) {
    // A failed backup stops the closing before any question is asked.
    if (!storage::automaticBackup(app, QString::fromUtf8(kClosingBackup))) return false;
    const auto status = storage::readProgramStatus(app.db);
    if (!status) return false;
    const std::pair<const char*, const char*> files[] = {
        {"L", "Lastschriftdatei muß vorher erstellt werden!\n\rWollen Sie trotzdem fortfahren?"},
        {"G", "Gutschriftdatei muß vorher erstellt werden!\n\rWollen Sie trotzdem fortfahren?"}};
    for (const auto& [type, question] : files) {
        const bool exists = app.db.scalar(QStringLiteral("SELECT count(*) FROM SAMMELZAHLUNG WHERE Jahr = ? AND Typ = ?"),
                                          {status->Jahresrechnung, QString::fromLatin1(type)})
                                .toInt() > 0;
        // Each missing type asks separately, and a No to either one stops the closing.
        if (!exists && !app.ui.confirmYesNo(QString::fromUtf8(question))) return false;
    }
    return true;
}

QString closingButtonCaption(int year) { return QStringLiteral("Abschluss der Jahresrechnung für ") + QString::number(year); }

bool closeBillingYear(AppContext& app) {
    const auto status = storage::readProgramStatus(app.db);
    if (!status) return false;
    const int year = status->Jahresrechnung;
    // A billing year can be closed once the calendar year has reached it.
    if (year > status->Kalenderjahr) {
        app.ui.error(QStringLiteral("Der Abschluss ist erst im nächsten Jahr möglich."));
        return false;
    }
    // Unposted invoices would leave receivables missing from the books of a year nobody can
    // change any more.
    if (app.db.scalar(QStringLiteral("SELECT count(*) FROM JAHRESRECHNUNG WHERE Rechnungsjahr = ? "
                                     "AND coalesce(Sollstellung, 0) = 0"),
                      {QString::number(year)})
            .toInt() > 0) {
        app.ui.error(QStringLiteral("Es sind nicht alle Jahresrechnungen sollgestellt. Der Abschluss ist nicht möglich."));
        return false;
    }
    if (!app.ui.confirmOkCancel(QStringLiteral("Achtung: Eine Änderung an den abgeschlossenenJahresrechnungen ist n i c h t "
                                               "mehr möglich! Bitte führen Sie unbedingt vorher eine Komplettsicherung durch.")))
        return false;
    // JErstellung below the year means no invoices were created for it, and going on needs a
    // second OK.
    if (status->JErstellung < year &&
        !app.ui.confirmOkCancel(QStringLiteral("Es wurden keine Jahresrechnungen erstellt. Wollen Sie trotzdem fortfahren? ")))
        return false;
    // The scope opens without a transaction and here only shows the progress window.
    storage::RunScope window(app, {.caption = QStringLiteral("Jahresrechnungsdaten übernehmen "), .transaction = false});
    window.progress(QStringLiteral("Bitte warten ..."), 0);
    // The result of the year change is the result of the closing.
    return yearly::JahreswechselRechnung(app, year + 1);
}

}  // namespace plvx::yearly
