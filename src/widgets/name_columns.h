#pragma once
// Names are read whole: a grid or list that shows names makes its name columns as wide as the
// longest name it holds (within reason), so that no name is ever cut to "Girok…".

#include <QList>

class QListView;
class QTableView;

namespace plvx::ui {

// The first of `columns` takes the width the others leave (stretchNameColumn) and never less
// than its longest entry or `chars` average characters; the further columns are widened to their
// longest entry. Done again whenever the model is filled anew.
void fitNameColumns(QTableView* view, const QList<int>& columns, int chars = 20);

// A list of names (or "number name" lines) at least as wide as its longest line; called after
// the list was filled (a QListWidget empties its model while it is destroyed, so the list does
// not follow its model by itself). It never narrows the list.
void fitListToContents(QListView* list);

}  // namespace plvx::ui
