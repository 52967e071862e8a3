// An image reader on arbitrary file contents: a refused file leaves the raster as it
// was; a loaded one fits the open commands' cap and is opaque.
#pragma once

#include "FuzzFile.h"
#include "engine/ImageFiles.h"

#include <cstdlib>

namespace velmora {

// The open commands cap an image at 5000 pixels per side.
constexpr int32_t FuzzMaxSide = 5000;

template <class Reader> int FuzzImageReader(Reader read, const uint8_t* data, size_t size) {
    TTC raster(3, 2);
    raster.Fill(0xFF123456);
    const TImageLoad result = read(WriteFuzzFile(data, size), raster, FuzzMaxSide, FuzzMaxSide);
    if (result != TImageLoad::Loaded) {
        if (raster.Width != 3 || raster.Height != 2 || !raster.IsPlain(0xFF123456)) std::abort();
        return 0;
    }
    if (raster.Width > FuzzMaxSide || raster.Height > FuzzMaxSide) std::abort();
    for (const uint32_t pixel : raster.Bits)
        if ((pixel >> 24) != 0xFF) std::abort();
    return 0;
}

} // namespace velmora
