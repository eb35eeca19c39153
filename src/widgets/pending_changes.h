#pragma once
// Closing a window that holds an unconfirmed change: the question "Wollen Sie die Änderungen
// speichern?" (Yes/No). Yes saves as "OK" would, and a refused save keeps the window open; No
// drops the change.

#include <functional>

namespace plvx {
class Interaction;
}

namespace plvx::ui {

// True when the window may close: no change pending, or saved, or dropped.
[[nodiscard]] bool mayCloseWithChanges(Interaction& ui, bool pending, const std::function<bool()>& save,
                                       const std::function<void()>& drop);

}  // namespace plvx::ui
