// The layered document file: a 32-byte header, one record and run-length pixel
// code per layer from the bottom up, then the event section.
#pragma once

#include "engine/TrueCnvs.h"

#include <cstdint>
#include <vector>

namespace velmora {

class TEventPacket;

// Outcome of reading a document; the caller shows the matching box.
enum class TDocLoadStatus {
    Loaded,        // picture and record read (an empty event section marks the events incomplete)
    EventsDamaged, // picture read; the event section was refused and the record emptied
    UnknownFormat, // unreadable, or not a whole and valid document: nothing was changed
};

enum class TDocSaveStatus {
    Saved,
    NotReady,    // no canvas yet, or a stroke is open in the record: no file was touched
    WriteFailed, // the file could not be written; an old file of that name stays whole
};

inline constexpr char DocMagic[4] = {'V', 'M', 'I', '2'};
inline constexpr int32_t DocHeaderSize = 32;
inline constexpr int32_t LayerRecordSize = 12;
// Longest run or literal block the writer makes.
inline constexpr int32_t MaxCodeBlock = 120;
// Control bytes up to this value lead a run; above it, 255 - c literal pixels.
inline constexpr uint8_t MaxRunControl = 124;

// The most bytes the writer's code can take for this many pixels: literal
// blocks of two pixels cost 3.5 bytes a pixel, and a single last pixel 4.
constexpr int64_t MaxPixelCodeBytes(int64_t pixels) {
    return pixels * 3 + (pixels + 1) / 2 + 4;
}

// Codes the raster's pixels (red, green, blue; alpha ignored) bottom row first,
// each row left to right, into code, which is replaced.
void EncodePixelCode(const TTC& raster, std::vector<uint8_t>& code);

// Decodes size bytes of code into the raster in the same order, pixels with
// alpha 0. Stops when the raster is full or the code ends (a block cut short
// gives its whole pixels); pixels not reached keep their value. Returns the
// number of pixels written.
int64_t DecodePixelCode(const uint8_t* code, int64_t size, TTC& raster);

} // namespace velmora
