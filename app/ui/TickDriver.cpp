/*
 * Calls one tick callback from two timers that are created stopped; SetDrive picks which of them
 * runs.
 */
#include "app/ui/TickDriver.h"

#include <QTimer>

namespace velmora {

TQtTickDriver::TQtTickDriver(std::function<void()> tick, QObject* parent)
    : QObject(parent), UpdateTimer(new QTimer(this)), IdleTimer(new QTimer(this)) {
    UpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    UpdateTimer->setInterval(UpdateIntervalMs);
    IdleTimer->setObjectName(QStringLiteral("IdleTimer"));
    IdleTimer->setInterval(IdleIntervalMs);
    IdleTimer->setTimerType(Qt::PreciseTimer);
    connect(UpdateTimer, &QTimer::timeout, this, tick);
    connect(IdleTimer, &QTimer::timeout, this, tick);
}

// Both timers stop first, so switching from Timer to Idle doesn't leave the two ticking together;
// any other drive leaves both stopped.
void TQtTickDriver::SetDrive(TTickDrive drive) {
    UpdateTimer->stop();
    IdleTimer->stop();
    if (drive == TTickDrive::Timer) UpdateTimer->start();
    if (drive == TTickDrive::Idle) IdleTimer->start();
}

} // namespace velmora
