#include "net/EventBoundary.h"

#include "engine/LittleEndian.h"

#include <algorithm>

namespace velmora {

namespace {

// The whole size of the event whose first n bytes are given, a marker before
// it included, as the replay step measures it; -1 while n bytes do not tell.
int64_t KnownSize(const uint8_t* head, int32_t n) {
    if (n < 2) return -1;
    int32_t lead = 0;
    if (IsLockMarker(GetU16(head))) {
        lead = 2;
        if (n < 4) return -1;
    }
    TEventLayout layout;
    // A code outside the table (a second marker too) ends a replay with its two bytes.
    if (!GetEventLayout(GetU16(head + lead), layout)) return lead + 2;
    if (layout.CountOffset < 0) return lead + layout.FixedSize;
    if (n < lead + layout.CountOffset + 2) return -1;
    return lead + layout.FixedSize +
           int64_t(GetU16(head + lead + layout.CountOffset)) * layout.ItemSize;
}

} // namespace

int32_t TEventBoundary::Feed(const uint8_t* data, int32_t n) {
    int32_t first = -1;
    int32_t pos = 0;
    while (pos < n) {
        if (FRemaining > 0) {
            const auto take = int32_t(std::min<int64_t>(FRemaining, n - pos));
            pos += take;
            FRemaining -= take;
        } else {
            FHead[size_t(FHeadSize++)] = data[pos++];
            const int64_t size = KnownSize(FHead.data(), FHeadSize);
            if (size < 0) continue;
            FRemaining = size - FHeadSize;
            FHeadSize = 0;
        }
        if (AtBoundary() && first < 0 && pos < n) first = pos;
    }
    return first;
}

} // namespace velmora
