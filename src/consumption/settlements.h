#pragma once
// Settlements of a kind (WABRECHNUNG / SABRECHNUNG): the single annual and interim settlement of
// one meter, the batch run over all meters of the billing year, the batch reset, deleting one
// settlement and editing its advance or flat loss charge. All of them write their protocol lines
// into the run protocol. The amounts are computed by settlement_computation.h.
//
// A meter's settlements form a credit chain: each stores the credit it deducted (Guthaben) and
// leaves its own advance as the meter's new credit; deleting the latest gives the credit back.
// Settlements that an existing annual invoice contains (display mode) are not changed.

#include "common/money.h"
#include "consumption/meter_kind.h"
#include "consumption/settlement_types.h"
#include "storage/app_context.h"
#include "storage/database.h"

#include <optional>
#include <vector>

namespace plvx::consumption {

struct SettlementRow {
    int RNr = 0;
    int ZNr = 0;  // IZNr
    QString ZNrSort;
    int PNr = 0;
    QString RTyp;
    int Jahr = 0;
    QString RDatum;
    QString Bezeichnung;
    QString Anrede;
    int Stand_Alt = 0, Stand_Neu = 0;
    int VerbrTage = 0;
    double Verbrauch = 0, Schwund = 0, Anteil_Sch = 0, VerbrSumme = 0;
    Money Grund;      // Grund_HWW / Grund_HEW
    Money Preis;      // CbmPreis / KwhPreis
    Money NVerbrBetrag, NettoBetrag;
    double ProzentS = 0;
    Money AnteilSteuer, BruttoBetrag, Voraus, Guthaben, Schwundpauschale;
    QString TextInd1;
    Money BetragInd1;
    QString TextInd2;
    Money BetragInd2;
    Money RBetrag;
    int RFNr = 0;
};

std::optional<SettlementRow> loadSettlement(storage::Database& db, MeterKind kind, int rnr);
// Settlements in ZNrSort, RNr order; of one billing year or of all years.
std::vector<SettlementRow> listSettlements(storage::Database& db, MeterKind kind, std::optional<int> year = {});
// The settlements of a meter in a billing year, in RNr order.
std::vector<SettlementRow> settlementsOfMeter(storage::Database& db, MeterKind kind, int izn, int year);

// "Datum": the invoice date must be a date of the calendar year or the year before
// ("Rechnungsdatum muß in 2025 oder 2026 liegen!"); normalizes `date`.
[[nodiscard]] bool checkInvoiceDate(AppContext& app, QString& date);

struct SettleRequest {
    int IZNr = 0;
    SettlementType type = SettlementType::Std;
    QString invoiceDate;  // RDatum; empty: today
    int PNr = 0;          // person billed; 0: the garden's current tenant
};

// "Erstellen" in the annual dialog (Std, End, EoZ, EmZ) or the interim dialog (ZwV, ZwN): clears
// the run protocol, checks the existing settlements of the meter and year, computes and writes
// the settlement and moves the credit. A refusal is logged (and shown where the dialog shows it);
// a failure shows "Die Rechnung konnte nicht erstellt werden!". Returns the new RNr.
[[nodiscard]] std::optional<int> settleMeter(AppContext& app, MeterKind kind, const SettleRequest& request);

struct BatchResult {
    int created = 0;
    int failed = 0;   // meters refused or failed, each logged
    bool cancelled = false;
};
// "Erstellen" under "Abrechnung": automatic backup (stops when it fails), then every meter not
// deleted without a settlement of the billing year gets its standard settlement; a meter that
// cannot be settled is logged and skipped. "Abbrechen" in the progress window undoes the run.
// Nothing when the run did not start (backup failed, no period, no meter).
[[nodiscard]] std::optional<BatchResult> settleAll(AppContext& app, MeterKind kind, const QString& invoiceDate);

// "Reset": asks "Sollen a l l e Standardabrechnungen gelöscht werden?", then deletes the standard
// settlement of the billing year of every meter not deleted, giving the credit back. Returns how
// many were deleted; nothing when the user said no.
[[nodiscard]] std::optional<int> resetStandardSettlements(AppContext& app, MeterKind kind);

// "Löschen": asks the kind's question, gives the meter its credit back and deletes the row.
// Refused for a settlement that is not its meter's latest (it would break the credit chain) and
// for one an existing annual invoice contains.
[[nodiscard]] bool deleteSettlement(AppContext& app, MeterKind kind, int rnr);

// Editing "Vorauszahlung" / "Schwundpauschale" of a settlement: the invoice amount is recomputed,
// the meter's credit follows the advance, and the run protocol gets
// "Vorauszahlung geändert: old -> new" / "Schwundpauschale geändert: old -> new".
// Refused for types without an advance (End, ZwV), for a negative amount, and like deleteSettlement
// for a settlement an annual invoice contains.
[[nodiscard]] bool changeAdvance(AppContext& app, MeterKind kind, int rnr, Money advance);
[[nodiscard]] bool changeLossCharge(AppContext& app, MeterKind kind, int rnr, Money charge);

// Whether the settlement is contained in an annual invoice that exists while the billing year is
// in display mode; the text that refuses changes then.
bool standsOnInvoice(storage::Database& db, MeterKind kind, const SettlementRow& row);
QString standsOnInvoiceText();

}  // namespace plvx::consumption
