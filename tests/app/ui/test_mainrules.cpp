/*
 * Runs the whole application and checks the rules that span its windows: which timer drives the
 * loop, when the tablet context is open, when Tab toggles the tool windows and where their keys
 * go. Tests call Start and then ShowMain before they act, because the rules and windows are
 * reached through App. Application state is injected at the platform level. The spacing between
 * Tab toggles is measured on Clock, which a test advances by hand, while ticks need real waiting.
 */
#include "app/ui/MainRules.h"

#include "AppRig.h"
#include "app/ui/ColorWin.h"
#include "app/ui/PenWin2.h"
#include "app/ui/ToolsWin.h"
#include "engine/Stroke.h"

#include <QKeyEvent>
#include <QPointingDevice>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

class MainRules : public AppRig {
protected:
    TMainRules& Rules() { return *App->Rules(); }

    // Drains the event loop after injecting the change, so handlers have run on return. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    void SetState(Qt::ApplicationState state) {
        QWindowSystemInterface::handleApplicationStateChanged(state, true);
        QCoreApplication::processEvents();
        ASSERT_EQ(QGuiApplication::applicationState(), state);
    }
    bool ToolWindowsVisible() {
        return App->ToolsWindow().isVisible() && App->PenWindow().isVisible() &&
               App->ColorWindow().isVisible();
    }
    // Not the negation of ToolWindowsVisible: with one window shown and two hidden both return
    // false, so a partial toggle fails either check.
    bool ToolWindowsHidden() {
        return !App->ToolsWindow().isVisible() && !App->PenWindow().isVisible() &&
               !App->ColorWindow().isVisible();
    }
};

TEST_F(MainRules, TheActiveApplicationTicksFromThe20MsTimer) {
    Start();
    ShowMain();
    const TQtTickDriver& driver = Rules().Driver();
    EXPECT_EQ(Rules().Loop().Drive(), TTickDrive::Timer);
    EXPECT_TRUE(driver.UpdateTimer->isActive());
    EXPECT_EQ(driver.UpdateTimer->interval(), 20);
    EXPECT_FALSE(driver.IdleTimer->isActive());
    EXPECT_EQ(driver.IdleTimer->interval(), 1);
    EXPECT_EQ(driver.IdleTimer->timerType(), Qt::PreciseTimer);
    SetState(Qt::ApplicationInactive);
    EXPECT_EQ(Rules().Loop().Drive(), TTickDrive::Off);
    EXPECT_FALSE(driver.UpdateTimer->isActive());
    SetState(Qt::ApplicationActive);
    EXPECT_TRUE(driver.UpdateTimer->isActive());
}

TEST_F(MainRules, TheTabletContextIsOpenWhileTheApplicationIsActive) {
    // Registered before Start, so the stylus is already known when the application comes up. Its
    // parent qApp owns it, hence no delete here.
    auto* stylus = new QPointingDevice(
        "stylus", 7001, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3, QString(),
        QPointingDeviceUniqueId(), qApp);
    QWindowSystemInterface::registerInputDevice(stylus);
    Start();
    ShowMain();
    const TWinTab32& tablet = Rules().WinTab();
    EXPECT_EQ(tablet.Available, 1);
    EXPECT_EQ(tablet.Context, 1);
    EXPECT_EQ(tablet.OwnerWindow, &Main());
    SetState(Qt::ApplicationInactive);
    EXPECT_EQ(tablet.Context, 0);
    SetState(Qt::ApplicationActive);
    EXPECT_EQ(tablet.Context, 1);
    // Closing the main window must also close the context, with the application state still
    // active.
    Main().close();
    EXPECT_EQ(tablet.Context, 0);
}

TEST_F(MainRules, TabInAToolWindowTogglesTheToolWindows) {
    Start();
    ShowMain();
    ASSERT_TRUE(ToolWindowsVisible());
    Activate(App->ToolsWindow());
    Clock.Advance(1000);
    QTest::keyClick(&App->ToolsWindow(), Qt::Key_Tab);
    EXPECT_TRUE(ToolWindowsHidden());
    EXPECT_EQ(Main().Logic().FToolsVisible, 0);
    // Within 300 ms of the last toggle nothing happens. Shift+Tab is Tab.
    App->PenWindow().show();
    Activate(App->PenWindow());
    Clock.Advance(200);
    QTest::keyClick(&App->PenWindow(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Main().Logic().FToolsVisible, 0);
    // This makes 400 ms since the last toggle, but only 200 ms since the ignored press. The toggle
    // below therefore also proves that an ignored press does not restart the 300 ms.
    Clock.Advance(200);
    QTest::keyClick(&App->PenWindow(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(ToolWindowsVisible());
}

TEST_F(MainRules, AHeldTabIsPolledByTheTick) {
    Start();
    ShowMain();
    Clock.Advance(1000);
    // A key-down the windows never saw: only the key state knows of it.
    QWidget elsewhere;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &press);
    // Allows about half a second for a tick to see the key and stops as soon as the windows hide.
    for (int i = 0; i < 100 && !ToolWindowsHidden(); ++i) QTest::qWait(5);
    EXPECT_TRUE(ToolWindowsHidden());
    Clock.Advance(1000);
    // About three 20 ms ticks pass here with the 300 ms already over, so a Tab that is still held
    // must not toggle twice.
    QTest::qWait(60);
    EXPECT_TRUE(ToolWindowsHidden());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &release);
}

TEST_F(MainRules, TheBrushAndColourWindowsForwardTheirKeys) {
    Start();
    ShowMain();
    Activate(App->PenWindow());
    QTest::keyClick(&App->PenWindow(), Qt::Key_F);
    EXPECT_EQ(App->Stroke().Kind, bkEraser);
    Activate(App->ColorWindow());
    QTest::keyClick(&App->ColorWindow(), Qt::Key_S);
    EXPECT_EQ(App->Stroke().Kind, bkWatercolor);
    QTest::keyClick(&App->ColorWindow(), Qt::Key_R);
    EXPECT_EQ(App->PenWindow().Core().GetPresetIndex(), 1);
    QTest::keyClick(&App->ColorWindow(), Qt::Key_H);
    EXPECT_EQ(App->ToolsWindow().ToolMode().Tool(), ToolKind::Hand);
}

TEST_F(MainRules, TheFirstActivationSelectsTheBrushColumn) {
    Start();
    ShowMain();
    EXPECT_EQ(App->Stroke().Kind, bkPen);
    EXPECT_NE(App->PenWindow().windowTitle().indexOf(QStringLiteral("鉛筆")), -1);
}

} // namespace
