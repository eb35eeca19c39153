#pragma once
// The help commands that hand over to programs of the system: the manual to the PDF viewer, the
// calculator. Neither exists on every machine; when one is missing the user is told what to do
// instead of nothing happening.

#include <QString>

namespace plvx {
class Interaction;
}

namespace plvx::app {

// What the system can start for us. The desktop hands its own; tests hand a recording one.
class SystemLauncher {
public:
    virtual ~SystemLauncher() = default;
    // Opens a file or folder with the program the system has for its kind. False when there is none
    // or it could not be started.
    virtual bool openLocal(const QString& path) = 0;
    // The full path of the program `name`, or empty when it is not installed.
    virtual QString findProgram(const QString& name) = 0;
    virtual bool startProgram(const QString& path) = 0;
};

// Opens the manual that was written to `manual`. When no program opens it: says where it is and
// offers to open its folder; when that fails as well, the path is all there is to say.
void openManual(const QString& manual, SystemLauncher& launcher, Interaction& ui);

// The first calculator installed, or empty.
QString findCalculator(SystemLauncher& launcher);

// Starts a calculator, or says that none was found.
void startCalculator(SystemLauncher& launcher, Interaction& ui);

}  // namespace plvx::app
