// A document window's session as the network windows reach it.
#pragma once

#include "app/core/DocSession.h"
#include "net/NetDocument.h"

#include <functional>

namespace velmora {

class TNetDocument final : public INetDocument {
public:
    // present places, fits, repaints and captions the window; attach, when
    // given, runs after every ResetExchange (TNetExchange::Attach).
    TNetDocument(TDocSession& session, std::function<void()> present,
                 std::function<void()> attach = {})
        : FSession(session), FPresent(std::move(present)), FAttach(std::move(attach)) {}

    TPaper& Paper() override { return FSession.FPaper; }
    TEventPacket& Recorder(int32_t member) override { return FSession.FPackets[size_t(member)]; }
    TEventPacket& SessionLog() override { return FSession.FSessionLog; }
    bool MayRecordEdit() const override { return FSession.MayRecordEdit(); }
    void ResetExchange(int32_t members, uint32_t now) override;
    void Present() override {
        if (FPresent) FPresent();
    }

private:
    TDocSession& FSession;
    std::function<void()> FPresent;
    std::function<void()> FAttach;
};

} // namespace velmora
