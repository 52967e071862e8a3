// A clock that moves only when a test moves it.
#pragma once

#include "platform/Clock.h"

namespace velmora {

class TFakeClock final : public IClock {
public:
    explicit TFakeClock(uint32_t now = 0) : Now(now) {}
    uint32_t NowMs() const override { return Now; }
    void Advance(uint32_t ms) { Now += ms; }

    uint32_t Now;
};

} // namespace velmora
