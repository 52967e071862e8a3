/*
 * Writes the join reply as little-endian 32-bit values, reads it back, checks its session values,
 * and normalises a dotted IPv4 address. SendTo queues each value as its own 4-byte frame, while
 * Decode reads one block of TJoinReply::Size bytes, so the frames must be put together in order
 * first. Decode checks nothing; HasSessionValues tests the ranges but leaves Version and Status to
 * the caller.
 */
#include "net/NetSession.h"

#include "engine/LittleEndian.h"

namespace velmora {

bool TJoinReply::SendTo(TMySocket& socket, int32_t member) const {
    for (const int32_t value : Values()) {
        uint8_t bytes[4];
        PutI32(bytes, value);
        // Frames queued before a failure are not taken back, so false can mean a partly queued
        // reply.
        if (socket.SendData(member, bytes, 4) != 4) return false;
    }
    return true;
}

TJoinReply TJoinReply::Decode(const uint8_t* bytes) {
    TJoinReply reply;
    reply.Version = GetI32(bytes);
    reply.Status = GetI32(bytes + 4);
    reply.Width = GetI32(bytes + 8);
    reply.Height = GetI32(bytes + 12);
    reply.MaxMembers = GetI32(bytes + 16);
    reply.LayersPerMember = GetI32(bytes + 20);
    return reply;
}

bool TJoinReply::HasSessionValues(int32_t ownId) const {
    auto in = [](int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; };
    return in(Width, MinNetCanvasSide, MaxNetCanvasSide) &&
           in(Height, MinNetCanvasSide, MaxNetCanvasSide) &&
           in(MaxMembers, MinSessionMembers, MaxSessionMembers) &&
           in(LayersPerMember, MinLayersPerMember, MaxLayersPerMember) &&
           in(ownId, 1, MaxMembers - 1);
}

bool ParseDottedIPv4(const std::string& text, std::string& canonical) {
    std::string out;
    int parts = 0;
    size_t at = 0;
    while (parts < 4) {
        int value = 0;
        size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || value > 255) return false;
        // At most three digits are read, so 1234 fails here, while 010 passes and comes out as 10.
        if (at < text.size() && text[at] >= '0' && text[at] <= '9') return false;
        if (parts > 0) out += '.';
        out += std::to_string(value);
        ++parts;
        if (parts < 4) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
    }
    if (at != text.size()) return false;
    canonical = out;
    return true;
}

} // namespace velmora
