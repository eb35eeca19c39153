/*
 * Returns false with no side effect when off; otherwise it shows the display-mode text and
 * disables each widget in changing.
 */
#include "widgets/display_mode.h"

#include "common/interaction.h"
#include "storage/program_status.h"

#include <QWidget>

namespace plvx::ui {

bool openInDisplayMode(Interaction& ui, bool on, const QList<QWidget*>& changing) {
    if (!on) return false;
    ui.information(storage::displayModeText());
    for (QWidget* w : changing) w->setEnabled(false);
    return true;
}

}  // namespace plvx::ui
