// What a click and a double click on the tool palette do.
#pragma once

#include "app/core/ToolMode.h"
#include "platform/PaintTarget.h"

#include <cstdint>

namespace velmora {

class TToolPalette {
public:
    // The palette shows the mode's tools on face and acts on the mode's active window.
    TToolPalette(TToolMode& mode, IPaintTarget& face) : FMode(mode), FFace(face) {}

    // Composes the palette and shows it.
    void Paint() { FMode.DrawPalette(FFace); }
    // A button went down at the client point: the shape is dropped, the active
    // window repainted (the line cell turns its view back first, the zoom cells
    // zoom it at the middle of its window), the cell's tool selected.
    void Click(int32_t x, int32_t y);
    // A double click, in place of its second button-down: in the hand and rotate
    // row the active window goes back to 100 %; then the click.
    void DoubleClick(int32_t x, int32_t y);

private:
    TToolMode& FMode;
    IPaintTarget& FFace;
};

} // namespace velmora
