// The cursor slots the main window fills at start; windows choose a cursor by its slot.
#pragma once

#include <cstdint>

namespace velmora {

enum class TCursorSlot : int32_t {
    Plus = 5,       // zoom in
    Minus = 6,      // zoom out
    Spoit = 7,      // eyedropper
    Point2 = 8,     // drawing, or the user's own cursor file
    HandPoint = 12, // the system's hand
    SizeAll = 13,   // the system's four-way arrow
    Cross = 14,     // the system's cross
};

} // namespace velmora
