/*
 * A dialog that either writes a backup of the association's data to a chosen folder or loads one
 * back, depending on its mode. A folder tree over a file-system model, a drive box, a file list
 * and an editable path work together. Choosing a folder in the tree or the drive box fills the
 * file list and the path field, and every change of the path re-decides whether OK is enabled. OK
 * hands the cleaned path to storage::DatenSichern or storage::loadBackup under a busy cursor. The
 * dialog closes only when that call succeeds.
 */
#include "app/ui/backup_window.h"
#include "widgets/busy_cursor.h"

#include "widgets/button_row.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "storage/backup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace plvx::app {

TfwinDatei::TfwinDatei(Mode mode, const AssociationPaths& paths, const Clock& clock, Interaction& ui,
                       const ProtocolLog& log, QWidget* parent)
    : QDialog(parent), mode_(mode), paths_(paths), clock_(clock), ui_(ui), log_(log) {
    setObjectName(QStringLiteral("TfwinDatei"));
    const bool save = mode == Mode::Save;
    setWindowTitle(save ? QStringLiteral(" Datenbank wird gespeichert") : QStringLiteral(" Datenbank wird geladen"));
    resize(760, 480);

    auto* heading = new QLabel(save ? QStringLiteral("Datenbank Sicherung") : QStringLiteral("Datenbank laden"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);

    // The backup directory is where the tree opens; it exists from now on.
    QDir().mkpath(paths_.backupDir());
    model_ = new QFileSystemModel(this);
    // The tree lists only folders and drives; a folder's files appear in the list widget instead.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("DirectoryListBox"));
    tree_->setModel(model_);
    // The tree starts at the association's folder, where its backups are; the drive box reaches
    // the home folder and every mounted drive (a backup on a USB stick).
    drives_ = new QComboBox(this);
    drives_->setObjectName(QStringLiteral("DriveComboBox"));
    // The raw path is stored as item data, so the findData calls below and in setTreeRoot compare
    // paths, not the display texts with native separators.
    drives_->addItem(QDir::toNativeSeparators(paths_.associationDir()), paths_.associationDir());
    QStringList places{QDir::homePath()};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) places << volume.rootPath();
    for (const QString& place : places)
        if (drives_->findData(place) < 0) drives_->addItem(QDir::toNativeSeparators(place), place);
    connect(drives_, &QComboBox::activated, this, [this](int i) { setTreeRoot(drives_->itemData(i).toString()); });
    // The model's columns after the name (size, type, date) are hidden, which leaves a plain
    // folder tree.
    for (int c = 1; c < model_->columnCount(); ++c) tree_->hideColumn(c);
    tree_->header()->hide();
    files_ = new QListWidget(this);
    files_->setObjectName(QStringLiteral("FileListBox"));
    auto* split = new QSplitter(this);
    split->addWidget(tree_);
    split->addWidget(files_);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 1);

    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("edPfad"));
    auto* hint = new QLabel(save ? QStringLiteral("Bitte warten Fenster schließt bei Erfolgreicher Sicherung")
                                 : QStringLiteral("Bitte warten Fenster schließt bei erfolgreichem Laden"),
                            this);

    const ui::ButtonRow buttons =
        ui::addButtonRow(this, save ? QStringLiteral("Speichern") : QStringLiteral("Öffnen"), QStringLiteral("Abbrechen"));
    ok_ = buttons.ok;
    ok_->setObjectName(QStringLiteral("BitBtnOK"));
    buttons.cancel->setObjectName(QStringLiteral("BitBtnAbbrechen"));
    connect(ok_, &QPushButton::clicked, this, &TfwinDatei::okClicked);
    connect(path_, &QLineEdit::textChanged, this, &TfwinDatei::pathEdited);
    // Every change of the tree's current index, whether by click or by code, refills the file list
    // and the path.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { chooseFolder(model_->filePath(current)); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(drives_);
    layout->addWidget(split, 1);
    layout->addWidget(path_);
    layout->addWidget(hint);
    layout->addLayout(buttons.layout);

    // The root is set first so that the backup folder's index lies under it. The tree is then
    // expanded to that folder, and the list and path are filled for it even before the model has
    // read it.
    setTreeRoot(paths_.associationDir());
    showBackupDir();
    chooseFolder(paths_.backupDir());
    // The model reads folders in the background: the tree follows until they are read or the
    // user chose another folder.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this] {
        // Once the user has moved to another folder, later loads no longer pull the tree back to
        // the backup folder.
        if (QDir::cleanPath(model_->filePath(tree_->currentIndex())) == QDir::cleanPath(paths_.backupDir())) showBackupDir();
    });
}

void TfwinDatei::setTreeRoot(const QString& folder) {
    model_->setRootPath(folder);
    const QModelIndex root = model_->index(folder);
    tree_->setRootIndex(root);
    const int i = drives_->findData(folder);
    // A folder that is not in the box leaves the box's selection as it was.
    if (i >= 0) drives_->setCurrentIndex(i);
    // Outside the association's folder the backups are not in the tree: the drive itself is chosen.
    if (QDir::cleanPath(folder) != QDir::cleanPath(paths_.associationDir())) {
        tree_->setCurrentIndex(root);
        chooseFolder(folder);
    }
}

QString TfwinDatei::treeRoot() const { return model_->filePath(tree_->rootIndex()); }

void TfwinDatei::showBackupDir() {
    const QModelIndex start = model_->index(paths_.backupDir());
    if (!start.isValid()) return;
    // Ancestors are expanded up to the tree's root but not beyond it; if the backup folder lies
    // outside the root, the walk runs to the top.
    for (QModelIndex p = start.parent(); p.isValid() && p != tree_->rootIndex(); p = p.parent()) tree_->expand(p);
    tree_->expand(start);
    // Changing the current index also runs chooseFolder through the currentChanged connection.
    if (tree_->currentIndex() != start) tree_->setCurrentIndex(start);
    tree_->scrollTo(start, QAbstractItemView::PositionAtTop);
}

void TfwinDatei::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    showBackupDir();
}

void TfwinDatei::chooseFolder(const QString& folder) {
    files_->clear();
    files_->addItems(QDir(folder).entryList(QDir::Files, QDir::Name));
    const QString shown = QDir::toNativeSeparators(
        mode_ == Mode::Save ? QDir(folder).filePath(backupStamp(clock_)) : QDir::cleanPath(folder));
    // When the text is unchanged, textChanged does not fire, so pathEdited is called explicitly
    // below to keep the button in step either way.
    if (path_->text() != shown) path_->setText(shown);
    pathEdited();
}

void TfwinDatei::pathEdited() {
    // Only a folder with a database can be loaded; a backup can go anywhere.
    ok_->setEnabled(mode_ == Mode::Save || storage::holdsDatabase(QDir::fromNativeSeparators(path_->text())));
}

void TfwinDatei::okClicked() {
    const QString target = QDir::cleanPath(QDir::fromNativeSeparators(path_->text().trimmed()));
    // An empty path does nothing, and so does a load target that the button state has rejected.
    if (target.isEmpty() || !ok_->isEnabled()) return;
    if (mode_ == Mode::Save) {
        bool saved = false;
        QString written;
        {
            // The busy cursor's scope ends before any message box appears.
            const ui::BusyCursor busy;
            saved = storage::DatenSichern(paths_, log_, ui_, QStringLiteral("save"), target, &written);
        }
        if (!saved) return;
        // The folder may carry another name than typed when that one was taken.
        ui_.information(QStringLiteral("Die Datenbank wurde gesichert nach:\n") +
                        QDir::toNativeSeparators(written.isEmpty() ? target : written));
        accept();
        return;
    }
    // beforeLoad_, when set, runs before the load starts and outside the busy cursor.
    if (beforeLoad_) beforeLoad_();
    bool loaded = false;
    {
        const ui::BusyCursor busy;
        loaded = storage::loadBackup(paths_, target, clock_, ui_, log_);
    }
    // When the load fails, the dialog stays open for another choice.
    if (!loaded) return;
    ui_.information(QStringLiteral("Das Programm wird geschlossen\rProgramm startet automatisch neu\rBitte warten"));
    accept();
}

}  // namespace plvx::app
