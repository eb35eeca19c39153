#pragma once
// Moving a garden list from a spreadsheet: a semicolon-separated text file with a header line,
// the same form as the person import. Columns: "GBez" (the garden number as typed in the dialog)
// and the GARTEN fields Kolonie, Flaeche, Pachtpreis, Wohnflaeche, WGBerechnung, Wohnpauschal,
// Grundflaeche, GBerechnung, GrundPauschal, Text. Every row goes through the rules of the
// garden dialog. The file is imported whole or not at all.

#include "masterdata/spreadsheet_import.h"
#include "storage/app_context.h"

#include <QByteArray>

namespace plvx::masterdata {

// With any problem nothing is changed and every bad row is listed with its line.
// `imported` counts the gardens created.
[[nodiscard]] ImportResult importGardens(AppContext& app, const QByteArray& content);

}  // namespace plvx::masterdata
