#pragma once
// Transfer forms ("Überweisungsträger drucken", `TFAbJahresBankDruck`) for the members who pay
// their annual invoice by bank transfer: all forms of the billing year in one of three orders,
// or one invoice's form; and the alignment of the printer for the bank's paper forms
// (DRUCKAUSRICHTUNG, millimetres). The report is "RepUeberweisung" of "RvP_Ueber.rav".

#include "billing/invoice_print_order.h"
#include "storage/report_request.h"
#include "storage/app_context.h"

#include <optional>

namespace plvx::billing {

// "Gesamtdruck, sortiert nach Name, Vorname" (preset), "… Kolonie, Garten", "… Postleitzahl",
// "Einzeldruck".
enum class TransferMode { NameVorname, KolonieGarten, Postleitzahl, Einzeldruck };

// Numbers the forms to print in JAHRESRECHNUNG.RNr (every invoice of every year reset first):
// the billing year's invoices of persons not deleted who pay by transfer ("u") with an amount
// above 0; "Einzeldruck" the one invoice `rechnungsnr`, refused with "Kein Überweisungsträger
// notwendig: Gutschrift!" or "Mitglied bekommt keine Überweisungsträger (s.Bankdaten)!". False
// after the message (also "Für den Jahrgang sind keine Daten vorhanden." and "Keine
// Überweisungsträger ausgewählt."); a storage error leaves the marks as they were.
[[nodiscard]] bool selectTransferForms(AppContext& app, TransferMode mode, qint64 rechnungsnr = 0);

// The report over the numbered invoices and the alignment.
reports::ReportRequest transferFormReport(AppContext& app);

// Selection and report in one, as both buttons and `transfer-forms` run them.
std::optional<reports::ReportRequest> runTransferForms(AppContext& app, TransferMode mode, qint64 rechnungsnr = 0);

struct PrintAlignment {
    int PosLinks = 0;  // −70 … 70
    int PosOben = 0;   // −100 … 900
};
inline constexpr int kLeftMin = -70, kLeftMax = 70, kTopMin = -100, kTopMax = 900;

// The alignment row, created (all fields empty) when the table has none. Throws StorageError.
PrintAlignment loadAlignment(storage::Database& db);
// "OK" of "Druckausgabe ausrichten": both values in one transaction. Values beyond their ranges
// are refused with "Der linke Rand muss zwischen -70 und 70 mm liegen." or "Der obere Rand muss
// zwischen -100 und 900 mm liegen."; a storage error gives "Fehler beim Speichern der
// Ausrichtungsdaten.". False after the message.
[[nodiscard]] bool saveAlignment(AppContext& app, const PrintAlignment& a);

}  // namespace plvx::billing
