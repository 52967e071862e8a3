// The notices the host sends the lobby, one short message each on the lobby's
// local socket: the message number, wParam and lParam, each a 32-bit
// little-endian word.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

// The lobby's window class, after which its local socket is named.
inline constexpr char LobbyWindowClass[] = "TSVMain";
inline constexpr size_t LobbyNoticeSize = 12;

struct TLobbyNotice {
    uint32_t Message = 0;
    uint32_t WParam = 0;
    uint32_t LParam = 0;

    bool operator==(const TLobbyNotice&) const = default;
};

std::vector<uint8_t> EncodeLobbyNotice(uint32_t message);
// The notice in the first LobbyNoticeSize bytes; none when fewer came.
std::optional<TLobbyNotice> DecodeLobbyNotice(const uint8_t* data, size_t size);

} // namespace velmora
