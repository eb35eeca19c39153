#pragma once
// One way in for every statement file: the format is told by the content (never by the file's
// name), the file is read by the reader of its format, and what comes back is one statement.

#include "bankimport/statement_data.h"

#include <QByteArray>
#include <QString>

namespace plvx::bankimport {

// Reads the bytes of a statement file (camt.053, camt.052, MT940, CSV-CAMT).
ReadResult readStatement(const QByteArray& bytes);

// Reads the file at `path` (at most kMaxStatementBytes) and then as above.
ReadResult readStatementFile(const QString& path);

}  // namespace plvx::bankimport
