/*
 * Pairs setOverrideCursor in the constructor with restoreOverrideCursor in the destructor, both
 * only when shown_ is set, so Qt's cursor stack stays balanced.
 */
#include "widgets/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace plvx::ui {

BusyCursor::BusyCursor(bool show) : shown_(show) {
    if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace plvx::ui
