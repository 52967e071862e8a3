// What drives the update tick: the 20 ms timer, or the 1 ms precise timer
// that stands in for the idle hook while something replays or a network
// document is open.
#pragma once

#include "app/core/MainHooks.h"

#include <QObject>

#include <functional>

class QTimer;

namespace velmora {

class TQtTickDriver final : public QObject, public ITickDriver {
    Q_OBJECT
public:
    static constexpr int UpdateIntervalMs = 20;
    static constexpr int IdleIntervalMs = 1;

    explicit TQtTickDriver(std::function<void()> tick, QObject* parent = nullptr);

    void SetDrive(TTickDrive drive) override;

    QTimer* UpdateTimer; // the 20 ms timer
    QTimer* IdleTimer;   // the continuous ticks
};

} // namespace velmora
