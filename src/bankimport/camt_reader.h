#pragma once
// The ISO 20022 cash-management statements as German banks send them: camt.053 (the statement
// of the day) and camt.052 (the account report during the day), versions .001.02 to .001.08 and
// later. Read with libxml2; a file with a document type (and so entities of its own) is refused
// before parsing, and nothing reaches out to the network.

#include "bankimport/statement_data.h"

#include <QByteArray>

namespace plvx::bankimport {

// Whether the bytes look like a camt document (an XML file whose root names a camt.052/053
// namespace), without parsing it whole.
bool looksLikeCamt(const QByteArray& bytes);

ReadResult readCamt(const QByteArray& bytes);

}  // namespace plvx::bankimport
