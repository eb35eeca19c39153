/*
 * Shows a modal save dialog for a text file with a preset title and file name, adding "txt" when
 * no extension is typed; returns the chosen path, or an empty string when cancelled.
 */
#include "output/ui/control_file_dialog.h"

#include "output/address_export.h"

#include <QFileDialog>

namespace plvx::output::ui {

QString askControlFile(QWidget* parent) {
    QFileDialog dialog(parent, kControlFileTitle, QString(), QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(kControlFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

}  // namespace plvx::output::ui
