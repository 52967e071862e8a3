// The JPEG reader on arbitrary file contents.
#include "FuzzFile.h"
#include "engine/ImageFiles.h"

#include <cstdlib>

using namespace velmora;

// The open commands cap an image at 5000 pixels per side.
constexpr int32_t MaxSide = 5000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TTC raster(3, 2);
    raster.Fill(0xFF123456);
    const TImageLoad result = ReadJPEGFile(WriteFuzzFile(data, size), raster, MaxSide, MaxSide);
    if (result != TImageLoad::Loaded) {
        // A refused file leaves the raster as it was.
        if (raster.Width != 3 || raster.Height != 2 || !raster.IsPlain(0xFF123456)) std::abort();
        return 0;
    }
    if (raster.Width > MaxSide || raster.Height > MaxSide) std::abort();
    for (const uint32_t pixel : raster.Bits)
        if ((pixel >> 24) != 0xFF) std::abort();
    return 0;
}
