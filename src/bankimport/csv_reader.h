#pragma once
// The statement as German savings banks and others export it from online banking in the layout
// "CSV-CAMT" (columns Auftragskonto; Buchungstag; … ; Betrag; Waehrung; Info), read by AqBanking's
// CSV importer with that layout as its profile. A file whose header differs is refused rather than
// read with columns mixed up.

#include "bankimport/statement_data.h"

#include <QByteArray>

namespace plvx::bankimport {

bool looksLikeCsvCamt(const QByteArray& bytes);
ReadResult readCsvCamt(const QByteArray& bytes);

}  // namespace plvx::bankimport
