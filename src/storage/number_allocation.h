#pragma once
// Internal numbers that the program assigns itself: the highest number in the table + 1.
// Gaps are never filled; deleting the highest row frees its number again.

#include "storage/database.h"

#include <QString>

namespace plvx::storage {

// The next number for the table named by its allocation name ("Konto", "Buchung", …,
// compared case-sensitively), or −1 for an unknown name or a storage failure.
int number_get_next(Database& db, const QString& name);

}  // namespace plvx::storage
