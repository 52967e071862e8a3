/*
 * Checks the directory and first entry of a cursor file and returns that image's hot spot without
 * decoding the image.
 */
#include "app/core/CursorFile.h"

#include "engine/LittleEndian.h"

#include <algorithm>

namespace velmora {

std::optional<TCursorHotSpot> ReadCursorHotSpot(const uint8_t* data, size_t size) {
    // Directory: reserved 0, type 2 (cursor), count; then 16-byte entries.
    constexpr size_t DirSize = 6;
    constexpr size_t EntrySize = 16;
    if (!data || size < DirSize + EntrySize || size > MaxCursorFileSize) return std::nullopt;
    if (GetU16(data) != 0 || GetU16(data + 2) != 2 || GetU16(data + 4) == 0) return std::nullopt;
    const uint8_t* e = data + DirSize;
    const int32_t width = e[0] == 0 ? 256 : e[0];
    const int32_t height = e[1] == 0 ? 256 : e[1];
    const uint32_t bytes = GetU32(e + 8);
    const uint32_t offset = GetU32(e + 12);
    // The offset is compared with size first, so size - offset cannot wrap below zero.
    if (bytes == 0 || offset < DirSize + EntrySize || offset > size || bytes > size - offset)
        return std::nullopt;
    TCursorHotSpot hs;
    // A hot spot of 40 in an image 32 wide becomes 31, the last column.
    hs.X = std::min<int32_t>(GetU16(e + 4), width - 1);
    hs.Y = std::min<int32_t>(GetU16(e + 6), height - 1);
    return hs;
}

} // namespace velmora
