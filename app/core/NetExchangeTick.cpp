/*
 * Passes the update loop's network steps on to the exchange, handing it the window's session; a
 * session counts as running only in phase npRunning with a socket present.
 */
#include "app/core/NetExchangeTick.h"

namespace velmora {

bool TExchangeTick::SessionRunning() const {
    return FSession.Phase == npRunning && FSession.Socket != nullptr;
}

bool TExchangeTick::ReceiveRemoteEvents(IDrawWindow& window, int32_t ownIndex) {
    return FExchange.Receive(window.Session(), ownIndex);
}

void TExchangeTick::MergeSessionLog(IDrawWindow& window, int32_t ownIndex) {
    FExchange.MergeAndShow(window.Session(), ownIndex);
}

void TExchangeTick::SendOwnEvents(IDrawWindow& window, int32_t) {
    FExchange.Send(window.Session());
}

} // namespace velmora
