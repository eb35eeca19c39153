#pragma once
// What every operation of the program works with: the association's database, the user
// (messages, questions, progress), the protocol log, the clock and the association's paths.
// The desktop program and the command line each build one; tests build one over a
// temporary start directory with a scripted user and a fixed clock.

#include "common/association_paths.h"

namespace plvx {
class Clock;
class Interaction;
class ProtocolLog;
namespace storage {
class Database;
}

struct AppContext {
    storage::Database& db;
    Interaction& ui;
    const ProtocolLog& log;
    const Clock& clock;
    AssociationPaths paths;
};

}  // namespace plvx
