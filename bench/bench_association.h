#pragma once
// A new association in a temporary start directory, as every benchmark starts from: initialised
// for 2026 with a scripted user and a fixed clock, its database open, and the context the runs
// take.

#include "common/clock.h"
#include "common/protocol_log.h"
#include "common/scripted_interaction.h"
#include "storage/app_context.h"
#include "storage/association_setup.h"
#include "storage/database.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace plvx::bench {

struct BenchAssociation {
    QTemporaryDir dir;
    AssociationPaths paths{dir.path(), QStringLiteral("Bench")};
    FixedClock clock{QDate(2026, 3, 1)};
    ScriptedInteraction ui;
    std::unique_ptr<storage::Database> db;
    std::optional<ProtocolLog> log;
    std::optional<AppContext> app;

    // False when the association could not be created.
    [[nodiscard]] bool create() {
        ui.answerYesNo(true);  // "Jahr … korrekt?"
        if (!storage::createAssociation(paths, clock, ui)) return false;
        db = storage::Database::open(paths.databaseFile());
        log.emplace(paths.associationDir(), clock);
        app.emplace(AppContext{*db, ui, *log, clock, paths});
        return true;
    }
};

}  // namespace plvx::bench
