#pragma once
// The proposal of how the accounts of a year divide into assets and liabilities ("Vorschlag
// Kontenaufteilung Bilanz"): per closing item of the balance sheet, each account of its groups
// with the side its current balance puts it on. A report of the run protocol.

#include "storage/app_context.h"

#include <QStringList>

namespace plvx::bookkeeping {

// Writes the proposal for `year` to the run protocol (emptied first) and returns its lines.
// Throws StorageError.
QStringList balanceProposal(AppContext& app, int year);

}  // namespace plvx::bookkeeping
