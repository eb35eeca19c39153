#pragma once
// Individual amounts of a member (MITGLIED.TextInd1..5, BetragInd1..5): charged on every
// invoice run until changed, so they belong to no year.

#include "common/money.h"
#include "storage/app_context.h"

#include <QString>
#include <array>
#include <optional>

namespace plvx::billing {

inline constexpr int kIndividualLines = 5;

struct IndividualAmounts {
    std::array<QString, kIndividualLines> TextInd;
    std::array<Money, kIndividualLines> BetragInd;
};

// The members the dialog lists (not deleted, Mitglied), by name: PNr, Name, Vorname.
QString individualMemberQuery();

std::optional<IndividualAmounts> loadIndividualAmounts(storage::Database& db, int pnr);

// Posts the five texts and amounts of a member. Refused in display mode; a member without member
// row or a failed post gives "Die Daten konnten nicht gesichert werden." and changes nothing; an
// amount beyond ±kLargestFee is refused with an error.
bool saveIndividualAmounts(AppContext& app, int pnr, const IndividualAmounts& amounts);

}  // namespace plvx::billing
