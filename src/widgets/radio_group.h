#pragma once
// A group box of radio buttons, one per item, numbered by index in a QButtonGroup: the choices
// "Ausgabe", "Datenauswahl", "Sortierung nach" of the print windows.

#include <QString>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QWidget;

namespace plvx::ui {

// `checked`: the index preselected, -1 for none.
QGroupBox* radioGroup(QWidget* parent, const QString& title, const QStringList& items, QButtonGroup* group,
                      int checked = -1);

}  // namespace plvx::ui
