#pragma once
// The backup window (`TfwinDatei`) in mode "save" (a backup of the data directory into the
// folder chosen) or "load" (a backup loaded into the data directory, then the program restarts).

#include "common/association_paths.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;

namespace plvx {
class Clock;
class Interaction;
class ProtocolLog;
}  // namespace plvx

namespace plvx::app {

class TfwinDatei : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Save, Load };

    TfwinDatei(Mode mode, const AssociationPaths& paths, const Clock& clock, Interaction& ui, const ProtocolLog& log,
               QWidget* parent = nullptr);

    // Called right before a load replaces the data directory: the program lets go of its database.
    void setBeforeLoad(std::function<void()> release) { beforeLoad_ = std::move(release); }

    Mode mode() const { return mode_; }
    // What the folder tree does when a folder is chosen.
    void chooseFolder(const QString& folder);
    QLineEdit* pathEdit() const { return path_; }
    QPushButton* okButton() const { return ok_; }
    QListWidget* fileList() const { return files_; }
    QTreeView* folderTree() const { return tree_; }
    // The folder the tree starts at: the association's folder, or the drive chosen in the drive box.
    QString treeRoot() const;
    void setTreeRoot(const QString& folder);

    // "Speichern" / "Öffnen".
    void okClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pathEdited();
    // The tree opened down to the backup directory, which is chosen and in sight.
    void showBackupDir();

    Mode mode_;
    AssociationPaths paths_;
    const Clock& clock_;
    Interaction& ui_;
    const ProtocolLog& log_;
    std::function<void()> beforeLoad_;
    QFileSystemModel* model_;
    QComboBox* drives_;
    QTreeView* tree_;
    QListWidget* files_;
    QLineEdit* path_;
    QPushButton* ok_;
};

}  // namespace plvx::app
