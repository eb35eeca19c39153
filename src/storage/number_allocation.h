#pragma once
// Internal numbers that the program assigns itself: the highest number in the table + 1.
// Gaps are never filled; deleting the highest row frees its number again. On a server, where
// several programs draw at once, a number once drawn is never drawn again, used or not.

#include "storage/database.h"

#include <QString>

namespace plvx::storage {

// The next number of `field` in `table`: the highest + 1, 1 in an empty table; −1 when the table
// cannot be read (damaged, missing). A database that is merely busy (another program holds it)
// or a lost transaction is no reason for a made-up answer: that StorageError goes on to the
// caller, whose report names it ("Die Datenbank wird gerade von einem anderen Programm benutzt…").
int nextNumber(Database& db, const QString& table, const QString& field);

// The next number for the table named by its allocation name ("Konto", "Buchung", …,
// compared case-sensitively), or −1 for an unknown name; otherwise as nextNumber().
int number_get_next(Database& db, const QString& name);

}  // namespace plvx::storage
