// The header of a Windows cursor file (the user's own drawing cursor): only
// the hot spot of its first image is read here; the image itself is decoded by
// the toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace velmora {

// Larger cursor files are not read at all.
inline constexpr size_t MaxCursorFileSize = 256 * 1024;

struct TCursorHotSpot {
    int32_t X = 0;
    int32_t Y = 0;
};

// The hot spot of the first image of a cursor file, none when the bytes are
// not a cursor file whose first image lies inside the file. The hot spot is
// kept inside the image (a width or height byte of 0 means 256).
std::optional<TCursorHotSpot> ReadCursorHotSpot(const uint8_t* data, size_t size);

} // namespace velmora
