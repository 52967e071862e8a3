/*
 * Watches the application for pen events, turns each press, move or release into a TTabletSample
 * for TWinTab32, and tells the callback whether a packet was read. A tablet becomes known either
 * in the constructor, from Qt's device list, or through Seen at the first pen event.
 */
#include "app/ui/QtTablet.h"

#include <QGuiApplication>
#include <QInputDevice>
#include <QPointingDevice>
#include <QTabletEvent>

namespace velmora {

namespace {

bool IsTablet(const QInputDevice* device) {
    if (device == nullptr) return false;
    const QInputDevice::DeviceType type = device->type();
    return type == QInputDevice::DeviceType::Stylus || type == QInputDevice::DeviceType::Airbrush ||
           type == QInputDevice::DeviceType::Puck;
}

TTabletSample SampleOf(const QTabletEvent& event) {
    TTabletSample s;
    const QPointF global = event.globalPosition();
    s.ScreenX = global.x();
    s.ScreenY = global.y();
    // A release means the tip is up, whatever the button state still says.
    s.TipDown = event.type() != QEvent::TabletRelease && (event.buttons() & Qt::LeftButton);
    s.Pressure = event.pressure();
    s.Eraser = event.pointerType() == QPointingDevice::PointerType::Eraser;
    const QPointingDevice* device = event.pointingDevice();
    // Without a device the set is empty, so the three Has flags come out false although the values
    // themselves are still filled in.
    const auto caps = device ? device->capabilities() : QInputDevice::Capabilities();
    s.HasPressure = caps.testFlag(QInputDevice::Capability::Pressure);
    s.HasTilt = caps.testFlag(QInputDevice::Capability::XTilt) &&
                caps.testFlag(QInputDevice::Capability::YTilt);
    // The fraction is dropped towards zero: -12.7 becomes -12.
    s.XTilt = int32_t(event.xTilt());
    s.YTilt = int32_t(event.yTilt());
    s.HasRotation = caps.testFlag(QInputDevice::Capability::Rotation);
    s.Rotation = event.rotation();
    return s;
}

} // namespace

TQtTablet::TQtTablet(TWinTab32& tablet, const void* owner, TMessage message)
    : FTablet(tablet), FOwner(owner), FMessage(std::move(message)) {
    for (const QInputDevice* device : QInputDevice::devices())
        if (IsTablet(device)) FTablet.DeviceSeen();
    QCoreApplication::instance()->installEventFilter(this);
}

TQtTablet::~TQtTablet() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

// Runs before each pen event is decoded and does nothing once Available is set. While the
// application is inactive the device is only noted and no context is opened here.
void TQtTablet::Seen() {
    if (FTablet.Available != 0) return;
    FTablet.DeviceSeen();
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) FTablet.OpenContext(FOwner);
}

bool TQtTablet::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
        Seen();
        FTablet.HandleProximity(event->type() == QEvent::TabletEnterProximity);
        if (FMessage) FMessage(false);
        break;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    // Proximity events skip this test; only press, move and release are limited to the delivery to
    // the window, so that one pen action is not decoded twice.
    case QEvent::TabletRelease:
        // Each pen event reaches its window first, then the widgets under it.
        if (!watched->isWindowType()) break;
        Seen();
        if (FMessage) FMessage(FTablet.HandlePacket(SampleOf(*static_cast<QTabletEvent*>(event))));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora
