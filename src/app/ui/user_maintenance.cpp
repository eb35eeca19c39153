/*
 * Edits the users of the settings store: a read-only grid of users, the bound fields with rights
 * and switches beside it, and the edit buttons of EditState below. Selecting a grid row loads it
 * into the FieldBinder through showRow, and EditState's create, save, cancel and delete requests
 * run create, save, showCurrent and remove. currentId_ is the state they share: the ID of the user
 * shown, 0 when there is none; save and remove act on it. After each write the model is refreshed
 * and selectId puts the selection back on that user.
 */
#include "app/ui/user_maintenance.h"

#include "widgets/kit.h"
#include "common/interaction.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::app {

using ui::Column;

namespace {

// The box is named after its field, the same name the binder list below uses, e.g. cbxBuchen.
QCheckBox* checkBox(QWidget* parent, const QString& field, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(field);
    return box;
}

}  // namespace

UserMaintenance::UserMaintenance(SettingsStore& store, Interaction& ui, QWidget* parent)
    : QWidget(parent), users_(store), ui_(ui) {
    setObjectName(QStringLiteral("UserMaintenance"));

    // The grid; the query never reads the password hash.
    model_ = new ui::QueryModel(
        store.db(),
        userGridQuery(),
        {},
        {{QStringLiteral("Benutzer"), QStringLiteral("Benutzer")},
         {QStringLiteral("Name"), QStringLiteral("Name")},
         {QStringLiteral("user"), QStringLiteral("User")},
         {QStringLiteral("cbxAdmin"), QStringLiteral("Admin"), Column::Kind::Boolean}},
        this);
    view_ = ui::readOnlyGrid(this, model_, QStringLiteral("DBGridUser"));

    // The fields, in Tab order.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), ui::fieldEdit(this, QStringLiteral("Name")));
    form->addRow(QStringLiteral("Benutzer"), ui::fieldEdit(this, QStringLiteral("Benutzer")));
    form->addRow(QStringLiteral("User"), ui::fieldEdit(this, QStringLiteral("user")));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("Passwort"));
    password_->setEchoMode(QLineEdit::Password);
    // The password is not part of the bound fields; an empty box keeps the stored password when an
    // existing user is saved.
    password_->setPlaceholderText(QStringLiteral("unverändert"));
    form->addRow(QStringLiteral("Passwort"), password_);
    form->addRow(QStringLiteral("eMail"), ui::fieldEdit(this, QStringLiteral("E-Mail")));
    form->addRow(QStringLiteral("Handy"), ui::fieldEdit(this, QStringLiteral("Handy")));

    auto* rechte = new QGroupBox(QStringLiteral("Rechte"), this);
    auto* grid = new QGridLayout(rechte);
    grid->addWidget(checkBox(rechte, QStringLiteral("cbxAdmin"), QStringLiteral("Admin")), 0, 0);
    grid->addWidget(checkBox(rechte, QStringLiteral("cbxBuchen"), QStringLiteral("Buchen")), 0, 1);
    grid->addWidget(checkBox(rechte, QStringLiteral("cbxWasser"), QStringLiteral("Wasser")), 1, 0);
    grid->addWidget(checkBox(rechte, QStringLiteral("cbxStrom"), QStringLiteral("Strom")), 1, 1);
    grid->addWidget(checkBox(rechte, QStringLiteral("cbxListen"), QStringLiteral("Listen")), 2, 0);
    grid->addWidget(checkBox(rechte, QStringLiteral("cbxVorschau"), QStringLiteral("Vorschau")), 2, 1);
    grid->addWidget(checkBox(rechte, QStringLiteral("cbxJahresRg"), QStringLiteral("JahersRg")), 3, 0);

    auto* switches = new QVBoxLayout;
    switches->addWidget(checkBox(this, QStringLiteral("cbxAnmeldung"), QStringLiteral("Anmelde Fenster für Passwort")));
    switches->addWidget(
        checkBox(this, QStringLiteral("cbxInfo"), QStringLiteral("Info Fenster beim nächsten Start anzeigen")));

    auto* note = new QLabel(
        QStringLiteral("Arbeiten mehrere Personen mit dem Programm, sollte jede ein Passwort erhalten und das "
                       "Anmelde Fenster eingeschaltet sein. Ob es beim Start erscheint, entscheidet der erste "
                       "Benutzer der Liste. Ohne Anmelde Fenster kann jeder Benutzer diese Seite öffnen."),
        this);
    note->setWordWrap(true);

    binder_ = new ui::FieldBinder(this, ui);
    binder_->bind({QStringLiteral("Name"), QStringLiteral("Benutzer"), QStringLiteral("user"), QStringLiteral("E-Mail"),
                   QStringLiteral("Handy"), QStringLiteral("cbxAdmin"), QStringLiteral("cbxBuchen"),
                   QStringLiteral("cbxWasser"), QStringLiteral("cbxStrom"), QStringLiteral("cbxListen"),
                   QStringLiteral("cbxVorschau"), QStringLiteral("cbxJahresRg"), QStringLiteral("cbxAnmeldung"),
                   QStringLiteral("cbxInfo")});
    binder_->applyWidths(SettingsStore::userTable());
    // Builds a User holding only the typed login and, unless a new user is being created, the
    // shown ID, and lets users_.problem judge it. A message means the value is shown as an error
    // and rejected.
    binder_->setCheck(QStringLiteral("user"), [this](QVariant& v) {
        User probe;
        probe.user = v.toString();
        probe.ID = state_->isNew() ? 0 : currentId_;
        if (const auto p = users_.problem(probe)) {
            ui_.error(*p);
            return false;
        }
        return true;
    });

    state_ = new ui::EditState(this);
    state_->follow(*binder_);
    state_->lockWhileEditing(view_);
    // The password box is not followed by state_ like the bound fields, so typing in it starts the
    // edit here.
    connect(password_, &QLineEdit::textEdited, state_, [this] {
        if (!state_->editing()) state_->beginEdit();
    });
    connect(state_, &ui::EditState::createRequested, this, &UserMaintenance::create);
    connect(state_, &ui::EditState::saveRequested, this, &UserMaintenance::save);
    connect(state_, &ui::EditState::cancelRequested, this, &UserMaintenance::showCurrent);
    connect(state_, &ui::EditState::deleteRequested, this, &UserMaintenance::remove);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showRow(current.row()); });

    auto* fields = new QVBoxLayout;
    fields->addLayout(form);
    fields->addWidget(rechte);
    fields->addLayout(switches);
    fields->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(view_, 1);
    top->addLayout(fields, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(note);
    layout->addLayout(state_->buttonLayout());

    // Shows the first user, or empty fields when there are none.
    selectId(0);
}

void UserMaintenance::showRow(int row) {
    // While editing, a row change does not replace the unsaved input.
    if (state_->editing()) return;
    password_->clear();
    // Row -1, which selectId passes on an empty model, clears the fields and sets currentId_ to 0.
    if (row < 0 || row >= model_->rowCount()) {
        currentId_ = 0;
        binder_->clear();
    } else {
        const storage::Row& r = model_->rowAt(row);
        currentId_ = r.integer(QStringLiteral("ID"));
        binder_->load(r);
    }
    // Delete is possible only while a stored user is shown.
    state_->loeschen()->setEnabled(currentId_ != 0);
}

void UserMaintenance::showCurrent() { selectId(currentId_); }

void UserMaintenance::selectId(qint64 id) {
    // Example: ID 7 found at row 2 selects row 2; ID 7 not found, or ID 0, falls back to row 0
    // when there are rows and to -1 otherwise.
    int row = id ? model_->find(QStringLiteral("ID"), id) : -1;
    if (row < 0 && model_->rowCount() > 0) row = 0;
    // When the view is already on that row, currentRowChanged does not fire, so the row (or -1) is
    // shown directly.
    if (row >= 0 && view_->currentIndex().row() != row)
        view_->setCurrentIndex(model_->index(row, 0));  // shows it through currentRowChanged
    else
        showRow(row);
}

void UserMaintenance::create() {
    binder_->clear();
    password_->clear();
    binder_->widget(QStringLiteral("Name"))->setFocus();
}

void UserMaintenance::save() {
    // Any failing field check, such as the check on "user" above, stops the save and leaves the
    // edit open.
    if (!binder_->checkAll()) return;
    User u;
    u.ID = state_->isNew() ? 0 : currentId_;
    // An existing user starts from the stored record so fields this tab does not show are kept; if
    // the user is no longer found, only the ID is carried over.
    if (u.ID) u = users_.find(u.ID).value_or(u);  // keeps the fields the tab does not show
    u.Name = binder_->value(QStringLiteral("Name")).toString();
    u.Benutzer = binder_->value(QStringLiteral("Benutzer")).toString();
    u.user = binder_->value(QStringLiteral("user")).toString();
    u.EMail = binder_->value(QStringLiteral("E-Mail")).toString();
    u.Handy = binder_->value(QStringLiteral("Handy")).toString();
    u.cbxAdmin = binder_->value(QStringLiteral("cbxAdmin")).toBool();
    // Each right that rightNames names takes the value of the check box with the same name.
    for (const QString& name : rightNames()) *u.rights.flag(name) = binder_->value(name).toBool();
    u.cbxAnmeldung = binder_->value(QStringLiteral("cbxAnmeldung")).toBool();
    u.cbxInfo = binder_->value(QStringLiteral("cbxInfo")).toBool();
    const QString password = password_->text();
    try {
        if (state_->isNew()) {
            // The new user's ID becomes currentId_ so that selectId below finds the new row.
            currentId_ = users_.add(u, password);
        } else {
            // An empty box passes no password, so update leaves the stored one as it is.
            users_.update(u, password.isEmpty() ? std::nullopt : std::optional<QString>(password));
        }
    } catch (const UserInputError& e) {
        // Both errors keep the edit open with the input as typed; only storage errors get the
        // prefix.
        ui_.error(e.message());
        return;
    } catch (const storage::StorageError& e) {
        ui_.error(QStringLiteral("Der Benutzer konnte nicht gespeichert werden: ") + QString::fromStdString(e.what()));
        return;
    }
    password_->clear();
    state_->endEdit();
    model_->refresh();
    selectId(currentId_);
}

void UserMaintenance::remove() {
    if (!currentId_) return;
    const auto u = users_.find(currentId_);
    if (!u) return;
    // The user is named by Benutzer, or by the login when Benutzer is empty.
    const QString who = u->Benutzer.isEmpty() ? u->user : u->Benutzer;
    if (!ui_.confirmYesNo(QStringLiteral("Benutzer \"%1\" löschen?").arg(who))) return;
    try {
        users_.remove(currentId_);
    } catch (const storage::StorageError& e) {
        ui_.error(QStringLiteral("Der Benutzer konnte nicht gelöscht werden: ") + QString::fromStdString(e.what()));
        return;
    }
    model_->refresh();
    // After deleting, the selection moves to the first remaining user.
    selectId(0);
}

}  // namespace plvx::app
