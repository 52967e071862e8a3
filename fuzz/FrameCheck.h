// What the transport fuzz targets share: the check of sent frames and the send
// and drain steps of their scripts.
#pragma once

#include "FuzzInput.h"
#include "engine/LittleEndian.h"
#include "net/MySocket.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace velmora {

// Walks the frames at the start of sent; aborts on a length the protocol does not
// allow. A frame cut at the end (the connection took only part of it) is fine.
inline void CheckSentFrames(const std::vector<uint8_t>& sent) {
    size_t pos = 0;
    while (sent.size() - pos >= size_t(FrameHeaderSize)) {
        const uint8_t* h = sent.data() + pos;
        const int32_t kind = GetI32(h);
        const int32_t length = GetI32(h + 12);
        if (length < 0 || length > MaxFramePayload || kind < nfData || kind > nfChat) std::abort();
        pos += size_t(FrameHeaderSize) + size_t(length);
        if (pos > sent.size()) return;
    }
}

// The send step of both transport scripts: u16 count, bytes, then a byte whose
// bit 0 sends them as data, else as chat.
inline void ScriptedSend(TMySocket& socket, TFuzzInput& in) {
    size_t n;
    const uint8_t* bytes = in.Take(in.Word() % 6000, n);
    if (in.Byte() & 1)
        socket.SendData(-1, bytes, int32_t(n));
    else
        socket.SendChat(std::string(reinterpret_cast<const char*>(bytes), n));
}

// The drain step of both transport scripts: every member's received data is read
// whole, through buffer.
inline void DrainMembers(TMySocket& socket, std::vector<uint8_t>& buffer) {
    for (int32_t id = 0; id < MaxMembers; ++id) {
        const int32_t n = socket.MemberDataSize(id);
        buffer.resize(size_t(n));
        if (n > 0 && !socket.ReadMemberData(id, buffer.data(), n)) std::abort();
    }
}

} // namespace velmora
