#pragma once
// Creating a new association below the start directory: its folders, its database with the
// initial content, the first-start initialisation for the clock's year, and the entries in
// "Verein.csv" and "Vereine.csv".

#include "common/association_paths.h"

namespace plvx {
class Clock;
class Interaction;
}

namespace plvx::storage {

// The first-start questions: "Programminitialisierung", then "Jahr <year> korrekt?" (Yes/No).
// On No the hint to set the computer's date follows and the result is false.
bool confirmFirstStartYear(Interaction& ui, int year);

// Returns true when the association was created. Refuses a bad name and an existing
// database with a German message; asks "Jahr … korrekt?" and, on No, creates nothing.
// The database is built in a scratch file and moved into place only when it is complete.
bool createAssociation(const AssociationPaths& paths, const Clock& clock, Interaction& ui);

}  // namespace plvx::storage
