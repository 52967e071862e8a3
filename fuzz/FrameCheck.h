// Checks that bytes sent by the transport are whole, well-formed frames.
#pragma once

#include "net/MySocket.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace velmora {

// Walks the frames at the start of sent; aborts on a length the protocol does not
// allow. A frame cut at the end (the connection took only part of it) is fine.
inline void CheckSentFrames(const std::vector<uint8_t>& sent) {
    size_t pos = 0;
    while (sent.size() - pos >= size_t(kFrameHeaderSize)) {
        const uint8_t* h = sent.data() + pos;
        const int32_t kind = int32_t(uint32_t(h[0]) | uint32_t(h[1]) << 8 | uint32_t(h[2]) << 16 |
                                     uint32_t(h[3]) << 24);
        const int32_t length = int32_t(uint32_t(h[12]) | uint32_t(h[13]) << 8 |
                                       uint32_t(h[14]) << 16 | uint32_t(h[15]) << 24);
        if (length < 0 || length > kMaxFramePayload || kind < nfData || kind > nfChat) std::abort();
        pos += size_t(kFrameHeaderSize) + size_t(length);
        if (pos > sent.size()) return;
    }
}

} // namespace velmora
