#pragma once
// The system's programs as the desktop starts them: documents and folders through the desktop's
// opener, programs found on the PATH.

#include "app/help_programs.h"

namespace plvx::app {

class DesktopLauncher final : public SystemLauncher {
public:
    bool openLocal(const QString& path) override;
    QString findProgram(const QString& name) override;
    bool startProgram(const QString& path) override;
};

}  // namespace plvx::app
