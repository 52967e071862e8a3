// Follows a member's stream of event bytes as the replay step sizes its
// events, so that a relay knows where in the stream an event begins.
#pragma once

#include "engine/EventPacket.h"

#include <array>
#include <cstdint>

namespace velmora {

class TEventBoundary {
public:
    // Nothing of an event has been seen since the last one ended.
    bool AtBoundary() const { return FRemaining == 0 && FHeadSize == 0; }
    // Takes the stream's next n bytes; returns the offset among them, 1..n-1,
    // of the first event that begins after their start, or -1 when none does.
    int32_t Feed(const uint8_t* data, int32_t n);
    void Reset() { *this = TEventBoundary{}; }

private:
    // A marker and a stroke's fixed part tell the size of any event.
    static constexpr int32_t MaxHead = 2 + StrokeFixedSize;

    // bytes of the current event still to come, once its size is known
    int64_t FRemaining = 0;
    // the current event's first bytes while its size is not known
    std::array<uint8_t, MaxHead> FHead{};
    int32_t FHeadSize = 0;
};

} // namespace velmora
