// What the brush and colour windows need of the active document window; the
// main window answers for the document window it tracks as active.
#pragma once

#include "app/core/DocSession.h"

#include <cstdint>
#include <optional>

namespace velmora {

class IActiveDocument {
public:
    virtual ~IActiveDocument() = default;

    // The view scale of the active document window; none when no window is open.
    virtual std::optional<float> ViewScale() const = 0;
    // Its paper colour $RRGGBB; none when no window is open.
    virtual std::optional<uint32_t> PaperColor() const = 0;
    // The active document window replays an imported event file.
    virtual bool Replaying() const = 0;
};

// The answers for the document session of the active document window, or for
// none while no window is open.
class TActiveSession final : public IActiveDocument {
public:
    void SetSession(const TDocSession* session) { FSession = session; }
    const TDocSession* Session() const { return FSession; }

    std::optional<float> ViewScale() const override {
        if (FSession == nullptr) return std::nullopt;
        return FSession->FPaper.View.GetScale();
    }
    std::optional<uint32_t> PaperColor() const override {
        if (FSession == nullptr || !FSession->FPaper.Layers) return std::nullopt;
        return FSession->FPaper.Layers->GetPaperColor() & 0xFFFFFFu;
    }
    bool Replaying() const override { return FSession != nullptr && FSession->FReplaying; }

private:
    const TDocSession* FSession = nullptr;
};

} // namespace velmora
