#pragma once
// The run protocol on screen and on paper, for every check that writes it.

#include "storage/app_context.h"

class QWidget;

namespace plvx::reports::ui {

// Preview window 800 × 800 at 100 %, from which the protocol may be printed and saved.
bool previewProtocol(QWidget* parent, AppContext& app);
// Asks for the printer first; "Abbrechen" prints nothing.
bool printProtocol(QWidget* parent, AppContext& app);

}  // namespace plvx::reports::ui
