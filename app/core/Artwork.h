// The pictures a tool window draws its face from: one named picture of a fixed
// size per member of the window's artwork record.
#pragma once

#include "engine/TrueCnvsDC.h"

#include <cstdint>

namespace velmora {

template <class Art> struct TArtPiece {
    const char* Name; // file name in the resources, without ".png"
    TTCDC Art::*Image;
    int32_t Width;
    int32_t Height;
};

// The pure blue that the artwork leaves out where the face shows through.
inline constexpr uint32_t ArtKeyColor = 0x0000FF;

} // namespace velmora
