#pragma once
// The SEPA files in "Datenaustausch" and their register rows (SEPADATEI) as one unit. A file is
// written under a temporary name, its row committed, then the file renamed into place; a
// take-back renames the file to a temporary name, commits the rows' removal, then deletes it.
// What a kill leaves between those steps is put right by reconcileExchangeFolder() at the start:
//  - a complete temporary file whose row is committed and whose file is missing is put in place;
//  - any other temporary file is removed;
//  - a SEPA file without its row is moved into "Datenaustausch/unvollständig" with a warning,
//    so that nobody hands it to the bank and no later file is written over it;
//  - a row whose file is missing is told (unless its collective payment is booked: the file has
//    done its work then); copying and booking that file are refused.

#include "storage/app_context.h"

#include <QString>
#include <QStringList>

namespace plvx::bank {

// The folder for SEPA files left without their register row.
inline constexpr const char* kIncompleteSepaDir = "unvollständig";

// "SEPA0000001L.XML" and its longer-numbered successors.
bool isSepaFileName(const QString& fileName);

struct ExchangeReconciliation {
    QStringList movedAside;     // file names, now in "Datenaustausch/unvollständig"
    QStringList completed;      // file names put in place from their complete temporary file
    QStringList removedScraps;  // temporary files removed
    QStringList missing;        // the texts of register rows whose file is missing
};

// Puts the folder right (see above), logs each step in the protocol log and shows a warning for
// each file moved aside and each file missing. Problems with the folder itself are warned of too.
ExchangeReconciliation reconcileExchangeFolder(AppContext& app);

// Read only, for `check`: one German line per SEPA file without its register row and per row
// whose file is missing.
QStringList exchangeFolderProblems(AppContext& app);

}  // namespace plvx::bank
