/*
 * Packs a notice into twelve bytes with wParam and lParam left zero, and unpacks three words from
 * the front, ignoring any bytes after them.
 */
#include "app/core/LobbyNotice.h"

#include "engine/LittleEndian.h"

namespace velmora {

std::vector<uint8_t> EncodeLobbyNotice(uint32_t message) {
    std::vector<uint8_t> out(LobbyNoticeSize, 0);
    PutU32(out.data(), message);
    return out;
}

std::optional<TLobbyNotice> DecodeLobbyNotice(const uint8_t* data, size_t size) {
    if (size < LobbyNoticeSize) return std::nullopt;
    return TLobbyNotice{GetU32(data), GetU32(data + 4), GetU32(data + 8)};
}

} // namespace velmora
