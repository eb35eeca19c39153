#pragma once
// A dialog opened while the year's invoices are created but the billing year is not closed shows
// its data without letting them change: it says so once ("Anzeigemodus: …") and disables what
// would change them.

#include <QList>

class QWidget;

namespace plvx {
class Interaction;
}

namespace plvx::ui {

// When `on`: the information, then every widget of `changing` disabled. Gives back `on`, so a
// dialog keeps the flag for what it enables later.
bool openInDisplayMode(Interaction& ui, bool on, const QList<QWidget*>& changing);

}  // namespace plvx::ui
