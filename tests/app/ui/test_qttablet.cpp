/*
 * Feeds synthetic pen events into Qt's platform layer and checks what TQtTablet writes into a
 * TWinTab32 and passes to its read callback. The fixture shows a real window, because the events
 * are addressed to its native handle, and opens a context before the test body runs. Proximity and
 * Pen process the queued event before they return, so a test can look at the packet fields right
 * after the call. The pad's counters show that reading the packets does not swallow the mouse
 * events.
 */
#include "app/ui/QtTablet.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmora;

namespace {

// A window that counts the mouse events the toolkit makes of the pen.
class TPad final : public QWidget {
public:
    TPad() { setAttribute(Qt::WA_DeleteOnClose, false); }
    int Presses = 0;
    int Releases = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++Releases; }
};

// The device belongs to qApp and outlives its test, so each test passes an id of its own.
QPointingDevice* Stylus(QPointingDevice::PointerType type, qint64 id) {
    auto* device = new QPointingDevice(
        "stylus", id, QInputDevice::DeviceType::Stylus, type,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure |
            QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt,
        1, 3, QString(), QPointingDeviceUniqueId::fromNumericId(id), qApp);
    QWindowSystemInterface::registerInputDevice(device);
    return device;
}

class QtTablet : public ::testing::Test {
protected:
    void SetUp() override {
        // As on X11: the toolkit, not the platform, makes the pen's mouse events.
        QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
        Pad.setGeometry(100, 80, 200, 150);
        Pad.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Pad));
        Tablet =
            std::make_unique<TQtTablet>(Tab, &Pad, [this](bool read) { Reads.push_back(read); });
        Tab.DeviceSeen();
        Tab.OpenContext(&Pad);
    }

    void Proximity(QPointingDevice* device, bool in) {
        QWindowSystemInterface::handleTabletEnterLeaveProximityEvent(Pad.windowHandle(), device,
                                                                     in);
        QCoreApplication::processEvents();
    }
    void Pen(QPointingDevice* device, QPointF local, Qt::MouseButtons buttons, qreal pressure,
             int xTilt = 0) {
        QWindowSystemInterface::handleTabletEvent(Pad.windowHandle(), device, local,
                                                  Pad.mapToGlobal(local), buttons, pressure, xTilt,
                                                  0, 0, 0, 0);
        QCoreApplication::processEvents();
    }

    TPad Pad;
    TWinTab32 Tab;
    // Declared after Pad and Tab, which it works on, so it is destroyed before them.
    std::unique_ptr<TQtTablet> Tablet;
    std::vector<bool> Reads;
};

TEST_F(QtTablet, PacketsAreReadAndTheMouseEventsStillCome) {
    QPointingDevice* pen = Stylus(QPointingDevice::PointerType::Pen, 9001);
    Proximity(pen, true);
    EXPECT_EQ(Tab.InContext, 1);
    Pen(pen, {20, 30}, Qt::LeftButton, 0.5);
    EXPECT_EQ(Tab.PacketX, float(Pad.mapToGlobal(QPointF(20, 30)).x()));
    EXPECT_EQ(Tab.PacketY, float(Pad.mapToGlobal(QPointF(20, 30)).y()));
    EXPECT_EQ(Tab.GetPressure(), 0.5f);
    EXPECT_GT(Tab.GetAltitude(), 0.0f);
    Pen(pen, {25, 30}, Qt::LeftButton, 0.75, 30);
    EXPECT_EQ(Tab.GetPressure(), 0.75f);
    // A tilt of 30 degrees leaves 90 - 30 = 60 degrees above the surface, held in tenths: 600.
    EXPECT_EQ(Tab.Altitude, 600);
    Pen(pen, {25, 30}, Qt::NoButton, 0.0);
    EXPECT_EQ(Tab.GetPressure(), 0.0f);
    // The second packet still holds the button, so it makes a move and not another press.
    EXPECT_EQ(Pad.Presses, 1);
    EXPECT_EQ(Pad.Releases, 1);
    Proximity(pen, false);
    EXPECT_EQ(Tab.InContext, 0);
    // One entry per event: false on entering, true for the three packets, false on leaving.
    EXPECT_EQ(Reads, (std::vector<bool>{false, true, true, true, false}));
}

TEST_F(QtTablet, TheEraserEndHasANegativeAltitude) {
    QPointingDevice* eraser = Stylus(QPointingDevice::PointerType::Eraser, 9002);
    Proximity(eraser, true);
    Pen(eraser, {40, 40}, Qt::NoButton, 0.0);
    // An untilted pen gives a positive altitude, so the sign alone tells the two ends apart.
    EXPECT_LT(Tab.GetAltitude(), 0.0f);
    EXPECT_EQ(Tab.GetPressure(), 0.0f);
}

TEST_F(QtTablet, NothingIsReadWithoutAContext) {
    QPointingDevice* pen = Stylus(QPointingDevice::PointerType::Pen, 9003);
    Tab.CloseContext();
    Pen(pen, {20, 30}, Qt::LeftButton, 0.5);
    // The callback still runs, with false, and the press still reaches the pad.
    EXPECT_EQ(Reads, std::vector<bool>{false});
    EXPECT_EQ(Pad.Presses, 1);
    Pen(pen, {20, 30}, Qt::NoButton, 0.0);
}

TEST_F(QtTablet, ATabletFirstSeenInAnEventBecomesAvailable) {
    TWinTab32 fresh;
    // Neither DeviceSeen nor OpenContext is called on fresh: the entering event alone has to set
    // both fields, and it has to manage with an empty callback.
    TQtTablet watcher(fresh, &Pad, {});
    QPointingDevice* pen = Stylus(QPointingDevice::PointerType::Pen, 9004);
    Proximity(pen, true);
    EXPECT_EQ(fresh.Available, 1);
    EXPECT_EQ(fresh.InContext, 1);
}

} // namespace
