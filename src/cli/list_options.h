#pragma once
// The options of the commands that select persons as the standard lists do: --selection
// alle|kolonie:N|foerdermitglieder|bewerber and --order name|kolonie|plz|garten|mitgliedsnummer.

#include "cli/cli.h"
#include "lists/standard_list.h"

#include <optional>

namespace plvx::cli {

// Sets choice.selection and choice.order (defaults: alle, name); the colony of "kolonie:N".
// Throws UsageError with `usage` for a word it does not know.
std::optional<int> readListOptions(const ArgParser& parser, lists::StandardListChoice& choice, const QString& usage);

}  // namespace plvx::cli
