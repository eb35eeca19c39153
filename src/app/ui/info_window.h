#pragma once
// The info window (`TwInfo`): version and paths on the tab "PC", user maintenance on the tab
// "Passwort" (only for a user who may maintain users), "E&xit" closes it.

#include "app/users.h"
#include "common/association_paths.h"

#include <QDialog>

class QTabWidget;

namespace plvx {
class Interaction;
}

namespace plvx::app {

class UserMaintenance;

class TwInfo : public QDialog {
    Q_OBJECT
public:
    TwInfo(const AssociationPaths& paths, SettingsStore& store, const CurrentUser& current, Interaction& ui,
           QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    // The user maintenance, or nullptr when the current user may not maintain users.
    UserMaintenance* userMaintenance() const { return users_; }

private:
    QTabWidget* tabs_;
    UserMaintenance* users_ = nullptr;
};

}  // namespace plvx::app
