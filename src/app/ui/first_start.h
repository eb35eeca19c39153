#pragma once
// The very first start in an empty start directory: the user may begin with the demo association
// (made up, complete, to try everything on) instead of an empty one.

#include <QString>

namespace plvx {
class Interaction;
}

namespace plvx::app {

// The name the demo association gets.
inline constexpr const char* kDemoAssociation = "Demo";

// When `startDir` holds no association yet, asks whether to make the demo association and, if so,
// makes it with the command line `cli` and makes it the current one. True when it was made.
bool offerDemoOnFirstStart(const QString& startDir, const QString& cli, Interaction& ui);

}  // namespace plvx::app
