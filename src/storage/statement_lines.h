#pragma once
// The statement line an account is shown on. A new account goes on the line of its group in the
// balance sheet (accounts below 2000) or in the result statement (2000 to 8999), so that no
// statement leaves out an account the program or the user opens.

#include "storage/database.h"

namespace plvx::storage {

// Places account `knr` of the group `kgr` on its group's line when it is on none yet: the line of
// another account of the group, else the line the shipped layouts give the group, when the
// layout still has that line. Accounts from 9000 on belong to no statement.
void placeOnGroupLine(Database& db, int knr, int kgr);

}  // namespace plvx::storage
