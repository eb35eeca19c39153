/*
 * Builds the info dialog. A "PC" tab holds read-only labels with the version and the association's
 * directories and files. A "Passwort" tab holds a UserMaintenance only when the current user may
 * maintain users. An Exit button accepts the dialog. Paths and the settings file name are read
 * once, while the dialog is being built.
 */
#include "app/ui/info_window.h"

#include "app/ui/user_maintenance.h"
#include "app/version.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace plvx::app {

namespace {

// Shows the path with the platform's native separators and lets the user select it with the mouse
// for copying, while the label stays uneditable.
QLabel* pathLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(QDir::toNativeSeparators(text), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

TwInfo::TwInfo(const AssociationPaths& paths, SettingsStore& store, const CurrentUser& current, Interaction& ui,
               QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TwInfo"));
    setWindowTitle(QStringLiteral("Info"));

    tabs_ = new QTabWidget(this);

    auto* pc = new QWidget(tabs_);
    auto* form = new QFormLayout(pc);
    form->addRow(QStringLiteral("Version"), new QLabel(QString::fromLatin1(kVersion), pc));
    form->addRow(QStringLiteral("Stand"), new QLabel(QString::fromLatin1(kVersionDate), pc));
    form->addRow(QStringLiteral("Root:"), pathLabel(paths.startDir, pc));
    form->addRow(QStringLiteral("Daten-Verzeichnis: "), pathLabel(paths.dataDir(), pc));
    form->addRow(QStringLiteral("Daten Sicherung"), pathLabel(paths.backupDir(), pc));
    form->addRow(QStringLiteral("Rav Verzeichnis"), pathLabel(paths.reportsDir(), pc));
    // In place of the old storage session's two directories: where our two database files lie.
    form->addRow(QStringLiteral("Datenbank"), pathLabel(paths.databaseFile(), pc));
    form->addRow(QStringLiteral("Einstellungen"), pathLabel(store.fileName(), pc));
    tabs_->addTab(pc, QStringLiteral("PC"));

    // Without that right, users_ keeps its default nullptr, which is what userMaintenance() then
    // reports to callers.
    if (current.mayMaintainUsers()) {
        users_ = new UserMaintenance(store, ui, tabs_);
        tabs_->addTab(users_, QStringLiteral("Passwort"));
    }

    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    exit->setObjectName(QStringLiteral("butExit"));
    // Not auto-default, so Enter pressed in a field of the user maintenance tab does not trigger
    // Exit and close the whole dialog.
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(bottom);
    resize(760, 520);
}

}  // namespace plvx::app
