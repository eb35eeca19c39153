#pragma once
// The installation's settings store: a small SQLite file "Einstellungen.db" in <start dir>/Bin,
// apart from every association database. It holds the user table `Daten` (users, their rights,
// the two start switches). It has no database password: the passwords in it are salted slow
// hashes (users.h), and nothing else in it is secret.

#include "storage/catalogue.h"
#include "storage/database.h"

#include <QString>
#include <memory>

namespace plvx::app {

// The start switches as the start-up reads them: from the user table's first row, before
// anybody logged in. An empty table switches both off.
struct StartSwitches {
    bool cbxAnmeldung = false;  // show the login dialog
    bool cbxInfo = false;       // show the info window at start
};

class SettingsStore {
public:
    static constexpr const char* kFileName = "Einstellungen.db";
    static constexpr int kSchemaVersion = 1;

    // <startDir>/Bin/Einstellungen.db
    static QString filePath(const QString& startDir);

    // Opens the store of the installation at startDir, creating Bin/, the file and the user table
    // when they are missing. Throws storage::StorageError when the file cannot be opened or is
    // not a settings store.
    static std::unique_ptr<SettingsStore> open(const QString& startDir);

    // The user table's definition: the given fields, `Passwort` holding the hash.
    static const storage::TableDef& userTable();

    storage::Database& db() { return *db_; }
    QString fileName() const { return db_->fileName(); }

    StartSwitches startSwitches();

private:
    explicit SettingsStore(std::unique_ptr<storage::Database> db) : db_(std::move(db)) {}
    std::unique_ptr<storage::Database> db_;
};

}  // namespace plvx::app
