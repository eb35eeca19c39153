#pragma once
// Changing the current association ("Datenbank" and its list) and creating a new one ("&Neu").
// Both end in a restart, which the caller does.

#include "common/association_paths.h"

#include <QStringList>
#include <optional>

namespace plvx {
class Interaction;
class ProtocolLog;
}  // namespace plvx

namespace plvx::app {

// The names the association list offers ("Vereine.csv", created empty when missing).
QStringList knownAssociations(const QString& startDir);

// A double click in the list: "Verein.csv" names `name`. False, with the reason shown, when
// `name` cannot be an association folder or the file cannot be written; nothing changed then.
// The session line follows when the window closes for the restart.
bool switchAssociation(const QString& startDir, const QString& name, Interaction& ui);

// "&Neu": asks for the folder name ("Neuer Ordner" / "Bitte PLV-Name eingeben", preset "test"),
// creates it with "Daten", "DaSi" and "Daten-Sepa", writes the protocol entries into `log` (the
// current association's, when there is one), makes it current in "Verein.csv" and adds it to
// "Vereine.csv". Gives the new association's paths; the caller opens the load window for it and
// restarts. Nothing when cancelled or refused: a name that cannot be a folder, or an association
// that has a database already.
std::optional<AssociationPaths> newAssociation(const QString& startDir, const ProtocolLog* log, Interaction& ui);

}  // namespace plvx::app
