#pragma once
// Drives a dialog as a user does: open it active, find its fields by object name, type into
// them, click its buttons. Shared by the dialog tests so each test reads as the user's steps.

#include "support/gui_app.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace plvx::test {

// Shows a dialog that takes (app, parent) and waits until it has the focus, as if opened by hand.
template <typename D, typename App>
std::unique_ptr<D> showDialog(App& app) {
    auto d = std::make_unique<D>(app, nullptr);
    d->show();
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
    return d;
}

// The child with this object name; a missing one fails the test (and answers null).
template <typename W = QWidget>
W* child(QWidget* d, const QString& name) {
    auto* w = d->findChild<W*>(name);
    EXPECT_TRUE(w) << name.toStdString();
    return w;
}

inline void focus(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
}

// Replaces the text of the field as typing over a selection does.
inline void type(QLineEdit* edit, const QString& text) {
    if (!edit) return;
    focus(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

inline void type(QWidget* d, const char* field, const QString& text) { type(child<QLineEdit>(d, field), text); }

inline void click(QWidget* d, const char* name) {
    if (auto* b = child<QPushButton>(d, name)) b->click();
}

}  // namespace plvx::test
