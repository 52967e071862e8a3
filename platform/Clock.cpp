/*
 * Supplies monotonic milliseconds through one shared clock, created on the first SystemClock call.
 */
#include "platform/Clock.h"

#include <ctime>

namespace velmora {

uint32_t TSystemClock::NowMs() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    // 4294968 s is 4294968000 ms, cut to 704.
    return static_cast<uint32_t>(ms);
}

const IClock& SystemClock() {
    static const TSystemClock clock;
    return clock;
}

} // namespace velmora
