// The cursor slots the main window fills at start and the tools choose from.
#pragma once

namespace velmora {

enum TCursorSlot : int {
    CursorDefault = 0, // the platform's arrow
    CursorPlus = 5,    // zoom in
    CursorMinus = 6,   // zoom out
    CursorSpoit = 7,   // eyedropper
    CursorPoint2 = 8,  // drawing; the cursor file replaces it
    CursorHandPoint = 12,
    CursorSizeAll = 13,
    CursorCross = 14,
};

} // namespace velmora
