#pragma once
// Contributions per fee key (BEITRAGSSTATUS) and the names of the two extra contributions
// (VEREIN.TextBeitrag1/2 with their short texts).

#include "common/money.h"
#include "storage/app_context.h"

#include <QString>
#include <optional>
#include <vector>

namespace plvx::billing {

struct Contribution {
    QString Kennzeichen;
    int Nummer = 0;
    QString Bezeichnung;
    Money BeitragLand;    // "Verband"
    Money BeitragVerein;  // "Verein"
    Money Beitrag1;
    Money Beitrag2;
};

// Every fee key but "-" (no fees), by Nummer.
std::vector<Contribution> listContributions(storage::Database& db);
std::optional<Contribution> contributionOf(storage::Database& db, const QString& key);

// Posts the four amounts of a fee key. Refused in display mode (information) and for a key the
// list does not show ("Unbekannter Beitragsschlüssel: <key>"); an amount below 0 or beyond
// kLargestFee is refused with an error.
bool saveContribution(AppContext& app, const Contribution& c);

struct ContributionNames {
    QString TextBeitrag1, KurztextBeitrag1;
    QString TextBeitrag2, KurztextBeitrag2;
};
ContributionNames loadContributionNames(storage::Database& db);

// Opening the contributions: an empty name is stored as "Beitrag 1" with the short text
// "Beitr.1" (resp. "Beitrag 2", "Beitr.2"). Returns the names as stored.
ContributionNames ensureContributionNames(AppContext& app);

// "Bezeichnungen" OK: empty names become "Beitrag 1", "Beitrag 2", short texts "Beitr. 1",
// "Beitr. 2"; posted and committed.
bool saveContributionNames(AppContext& app, ContributionNames names);

}  // namespace plvx::billing
