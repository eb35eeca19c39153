#pragma once
// `import persons|gardens FILE`: reads the spreadsheet file, imports it whole or not at all and
// prints how many rows came in, or every bad row.

#include "cli/cli.h"
#include "masterdata/spreadsheet_import.h"

namespace plvx::cli {

using Importer = std::function<masterdata::ImportResult(AppContext& app, const QByteArray& content)>;

// `kind`: the command's last word ("persons"); `counted`: what the count names ("Personen").
int runImportCommand(Context& ctx, const QStringList& args, const QString& kind, const QString& counted,
                     const Importer& import);

}  // namespace plvx::cli
