/*
 * Sends key events to a plain widget and checks which keys TQtKeyState then reports as down. The
 * tracker is not told about the widget: it sees the events by watching the application, so they go
 * through QApplication::sendEvent. Delivery is immediate, and the state can be asked for right
 * after Send.
 */
#include "app/ui/QtKeyState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

void Send(QWidget& w, QEvent::Type type, int key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&w, &event);
}

} // namespace

TEST(QtKeyState, PressAndRelease) {
    TQtKeyState keys;
    QWidget w;
    EXPECT_FALSE(keys.IsKeyDown(Qt::Key_Space));
    Send(w, QEvent::KeyPress, Qt::Key_Space);
    Send(w, QEvent::KeyPress, Qt::Key_Control);
    EXPECT_TRUE(keys.IsKeyDown(Qt::Key_Space));
    EXPECT_TRUE(keys.IsKeyDown(Qt::Key_Control));
    Send(w, QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FALSE(keys.IsKeyDown(Qt::Key_Space));
    EXPECT_TRUE(keys.IsKeyDown(Qt::Key_Control));
}

TEST(QtKeyState, AutoRepeatChangesNothing) {
    TQtKeyState keys;
    QWidget w;
    Send(w, QEvent::KeyPress, Qt::Key_A);
    // A held key repeats as release and press pairs.
    Send(w, QEvent::KeyRelease, Qt::Key_A, true);
    EXPECT_TRUE(keys.IsKeyDown(Qt::Key_A));
    Send(w, QEvent::KeyPress, Qt::Key_A, true);
    Send(w, QEvent::KeyRelease, Qt::Key_A);
    EXPECT_FALSE(keys.IsKeyDown(Qt::Key_A));
    // B was not down before, and a repeat alone does not count as a press.
    Send(w, QEvent::KeyPress, Qt::Key_B, true);
    EXPECT_FALSE(keys.IsKeyDown(Qt::Key_B));
}

TEST(QtKeyState, DeactivationReleasesEverything) {
    TQtKeyState keys;
    QWidget w;
    Send(w, QEvent::KeyPress, Qt::Key_Shift);
    Send(w, QEvent::KeyPress, Qt::Key_Alt);
    // Goes to the application object, not to a widget. Keys let go while another program is active
    // send no release here, so they would otherwise stay down.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(keys.IsKeyDown(Qt::Key_Shift));
    EXPECT_FALSE(keys.IsKeyDown(Qt::Key_Alt));
}

TEST(QtKeyState, StopsWatchingWhenGone) {
    QWidget w;
    { TQtKeyState keys; }
    // No filter left behind: an event after the tracker is gone is harmless.
    Send(w, QEvent::KeyPress, Qt::Key_A);
    TQtKeyState fresh;
    EXPECT_FALSE(fresh.IsKeyDown(Qt::Key_A));
}
