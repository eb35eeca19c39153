/*
 * Asks whether to save before closing; Yes returns the result of save, and No runs drop and allows
 * the close.
 */
#include "widgets/pending_changes.h"

#include "common/interaction.h"

namespace plvx::ui {

bool mayCloseWithChanges(Interaction& ui, bool pending, const std::function<bool()>& save,
                         const std::function<void()>& drop) {
    if (!pending) return true;
    if (ui.confirmYesNo(QStringLiteral("Wollen Sie die Änderungen speichern?"))) return save();
    drop();
    return true;
}

}  // namespace plvx::ui
