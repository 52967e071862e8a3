// A 32-bit millisecond monotonic clock. It wraps after about 49.7 days, so
// every "more than N ms since" test goes through the unsigned difference.
#pragma once

#include <cstdint>

namespace velmora {

class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t NowMs() const = 0;
};

// Milliseconds from the system's monotonic clock, cut to 32 bits.
class TSystemClock final : public IClock {
public:
    uint32_t NowMs() const override;
};

// The one system clock; it holds no state.
const IClock& SystemClock();

// True when more than ms milliseconds lie between since and now, across a wrap.
constexpr bool ElapsedMoreThan(uint32_t now, uint32_t since, uint32_t ms) {
    return uint32_t(now - since) > ms;
}

} // namespace velmora
