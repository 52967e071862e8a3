// The update loop's network steps on the event exchange: what the tick asks of
// a network session, answered for the document the exchange is attached to.
#pragma once

#include "app/core/MainHooks.h"
#include "app/core/NetExchange.h"

namespace velmora {

class TExchangeTick final : public INetworkTick {
public:
    TExchangeTick(TNetSession& session, TNetExchange& exchange)
        : FSession(session), FExchange(exchange) {}

    // Phase 2 with a transport.
    bool SessionRunning() const override;
    // The lost host or ReplayRemoteEvents.
    bool ReceiveRemoteEvents(IDrawWindow& window, int32_t ownIndex) override;
    // The session log, the caption and the flush, unless the own stroke is open.
    void MergeSessionLog(IDrawWindow& window, int32_t ownIndex) override;
    // At most one frame of the own recorder's new bytes.
    void SendOwnEvents(IDrawWindow& window, int32_t ownIndex) override;

private:
    TNetSession& FSession;
    TNetExchange& FExchange;
};

} // namespace velmora
