// BMP and JPEG files: readers into a 32-bit raster and the JPEG writer.
// The BMP writer is TTC::SaveToBMP.
#pragma once

#include "engine/TrueCnvs.h"

#include <cstdint>
#include <string>

namespace velmora {

// Outcome of reading an image file. On anything but Loaded the raster is unchanged.
enum class TImageLoad {
    Loaded,
    Missing,       // no such regular file, or it cannot be opened
    NotThisFormat, // the signature is not the format's ("BM", or the JPEG start marker)
    Damaged,       // truncated or inconsistent contents
    Unsupported,   // a kind of the format this program does not read (compressed BMP, ...)
    TooLarge,      // the declared size is beyond what the program can hold
};

// Largest width or height an image header may declare.
constexpr int32_t MaxImageSide = 65535;
// Largest width or height read unless the caller asks for more: the largest canvas.
constexpr int32_t DefaultImageSide = 5000;
// Largest JPEG file read.
constexpr int64_t MaxJpegFileBytes = int64_t(256) << 20;
// Working memory libjpeg may take for one picture.
constexpr long MaxJpegMemory = 512L << 20;

// Reads an uncompressed BMP (1, 4 or 8 bits with a palette, 16, 24 or 32 bits,
// rows bottom-up or top-down) into raster. A picture larger than maxWidth x
// maxHeight keeps its top-left part of that size, and no more than that part is ever
// held. A file too short for the rows its header declares is refused before any
// pixel memory is taken. Every pixel gets alpha $FF.
TImageLoad ReadBMPFile(const std::string& fileName, TTC& raster,
                       int32_t maxWidth = DefaultImageSide, int32_t maxHeight = DefaultImageSide);

// Reads a JPEG file into raster, cropped like ReadBMPFile; every pixel gets alpha $FF.
// A file whose data ends before the picture does is refused; one whose first row
// cannot be decoded is refused before any pixel memory is taken.
TImageLoad ReadJPEGFile(const std::string& fileName, TTC& raster,
                        int32_t maxWidth = DefaultImageSide, int32_t maxHeight = DefaultImageSide);

// Writes raster as a baseline JPEG at quality 1..100 (clamped). The old file stays
// whole unless the new one was written completely; false on failure.
bool WriteJPEGFile(const TTC& raster, const std::string& fileName, int32_t quality);

} // namespace velmora
