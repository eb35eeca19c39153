#pragma once
// First-start initialisation of an association database for a year: the status row, the
// invoice items with their accounts for the year and the next, the invoice texts, the
// carry-forward accounts and the closing-control row.

#include "storage/database.h"
#include "storage/record_creators.h"

namespace plvx::storage {

// The carry-forward accounts: group carry-over and group sum of voucher entry, and the
// opening-balance account.
inline constexpr int kVortragKonto9800 = 9800;
inline constexpr int kVortragKonto9801 = 9801;
inline constexpr int kEroeffnungsbilanzKonto = 9000;
// The account number every payment steering row gets at initialisation.
inline constexpr int kZahlungssteuerungKonto = 20000;

// What RPEintrag says when an account or the item cannot be made, each text followed directly by
// the account or item number. The initialisation says one thing for every account (as
// information); the year change names what failed (as error).
struct ItemFailureTexts {
    QString incomeFailed, expenseFailed, incomeMissing, expenseMissing;
    QString itemFailed;  // empty: the record creator's own report is enough
    bool asError = false;
};
const ItemFailureTexts& initialisationItemTexts();
const ItemFailureTexts& yearChangeItemTexts();

class DatabaseInit {
public:
    DatabaseInit(Database& db, Interaction& ui, const ProtocolLog& log)
        : db_(db), ui_(ui), creators_(db, ui, log) {}

    // The whole initialisation in one transaction (a savepoint inside a caller's). True on
    // success; on failure everything is rolled back.
    [[nodiscard]] bool DatenbankInit(int year);

    // One invoice item per template row, in template order, stopping at the first failure.
    [[nodiscard]] bool RechnungspostenFuellen(int year);
    // The invoice item of one template row for the year, with its accounts (true also when the
    // row needs none or has it already). The income account's balance starts on its group's
    // normal side: "Haben" for an income group, "Soll" for the receivables (an asset group), so
    // that posting and taking back leave it exactly as it was made.
    [[nodiscard]] bool RPEintrag(const Row& template_, int year,
                                 const ItemFailureTexts& texts = initialisationItemTexts());
    // One carry-forward account of the year if it is missing; true when it is there.
    [[nodiscard]] bool VortragKontoAnlegen(int year, int accountNumber);

private:
    // IKNr of the visible account (year, KNr), or nothing.
    std::optional<int> accountOf(int year, int knr);
    Database& db_;
    Interaction& ui_;
    TFTabFunc creators_;
};

}  // namespace plvx::storage
