/*
 * Takes both sides from the available geometry, which leaves out areas the desktop reserves such
 * as panels, and asks afresh on each call.
 */
#include "platform/QtScreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmora {

int32_t TQtScreenMetrics::FullScreenWidth() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 0;
}

int32_t TQtScreenMetrics::FullScreenHeight() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 0;
}

} // namespace velmora
