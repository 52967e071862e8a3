// The tablet layer on the toolkit's tablet events: every pen event of the
// application is decoded into the tablet interface, then told on. The events
// are left unhandled, so the toolkit still makes the mouse events of the pen.
#pragma once

#include "app/core/WinTab32.h"

#include <QObject>

#include <functional>

namespace velmora {

class TQtTablet final : public QObject {
    Q_OBJECT
public:
    // Told after each decoded event: a packet was read into tablet.
    using TMessage = std::function<void(bool packetRead)>;

    // Needs the QApplication; watches it while this object lives. A tablet
    // already known makes tablet available at once; one first seen in an
    // event while the application is active opens its context on owner.
    TQtTablet(TWinTab32& tablet, const void* owner, TMessage message);
    ~TQtTablet() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Seen();

    TWinTab32& FTablet;
    const void* FOwner;
    TMessage FMessage;
};

} // namespace velmora
