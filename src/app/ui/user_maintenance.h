#pragma once
// The user maintenance on the "Passwort" tab of the info window: a grid of the users and
// the fields of the selected one, built from the dialog kit. The password field is only ever
// written to: the stored hash is never read into it.

#include "app/users.h"

#include <QWidget>

class QLineEdit;
class QTableView;

namespace plvx {
class Interaction;
}

namespace plvx::ui {
class EditState;
class FieldBinder;
class QueryModel;
}  // namespace plvx::ui

namespace plvx::app {

class UserMaintenance : public QWidget {
    Q_OBJECT
public:
    UserMaintenance(SettingsStore& store, Interaction& ui, QWidget* parent = nullptr);

    ui::FieldBinder& binder() const { return *binder_; }
    ui::EditState& state() const { return *state_; }
    QTableView* view() const { return view_; }
    QLineEdit* passwordEdit() const { return password_; }
    // The ID of the user shown, 0 when none.
    qint64 currentId() const { return currentId_; }

private:
    void showRow(int row);
    void showCurrent();
    void create();
    void save();
    void remove();
    void selectId(qint64 id);

    UserTable users_;
    Interaction& ui_;
    ui::FieldBinder* binder_;
    ui::EditState* state_;
    ui::QueryModel* model_;
    QTableView* view_;
    QLineEdit* password_;
    qint64 currentId_ = 0;
};

}  // namespace plvx::app
