#pragma once
// The commands of the main window that open a dialog of another area. Each opens its dialog
// modally over the session's data, after the command's check, and releases it when it closes.
// The desktop program registers them once; tests register them on their own window.

namespace plvx::app {

class TFMain;

void registerCommandDialogs(TFMain& window);

}  // namespace plvx::app
