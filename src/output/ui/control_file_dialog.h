#pragma once
// The save dialog of the mail-merge control files: "Steuerdatei für Serienbriefe speichern in",
// "serienbrief.txt" proposed, extension "txt"; it asks before overwriting.

#include <QString>

class QWidget;

namespace plvx::output::ui {

// The chosen file, empty when cancelled.
QString askControlFile(QWidget* parent);

}  // namespace plvx::output::ui
