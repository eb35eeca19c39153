#pragma once
// Moving a member list from a spreadsheet: a semicolon-separated text file with a header line.
// Columns are named like the PERSON fields, plus "Mitglied" (ja/nein) with "Eintrittsdatum" for
// the membership, "Garten" for the tenancy and "IBAN", "BIC", "MandatID", "MandatDatum" for the
// mandate of the billing year. Every row goes through the rules of the member dialog. The file is
// imported whole or not at all.

#include "masterdata/spreadsheet_import.h"
#include "storage/app_context.h"

#include <QByteArray>

namespace plvx::masterdata {

// Imports the file's content. With any problem nothing is changed and every bad row is listed.
[[nodiscard]] ImportResult importPersons(AppContext& app, const QByteArray& content);

}  // namespace plvx::masterdata
