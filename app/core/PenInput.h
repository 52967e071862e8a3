// The road of every freehand stroke: pen and mouse moves begin, extend (with
// the spacing rule) and cap a stroke on the active document and record it; the
// pen-up ends it; the inverted tablet pen switches the brush to the eraser.
#pragma once

#include "app/core/MainHooks.h"
#include "app/core/ToolMode.h"
#include "platform/Clock.h"
#include "platform/KeyState.h"

#include <cstdint>

namespace velmora {

class TStroke;
class TVLMainLogic;
class TWinTab32;

// A stroke is ended, its move dropped, once more than this many points
// followed its first one.
inline constexpr int32_t MaxStrokePoints = 60000;

// The distance from the brush's newest sample beyond which a point is kept:
// 4 image pixels at zoom level -2, 3 at -1, 2 at every other level; for a
// brush wider than 5, the dab size at the newest sample's pressure / 4 + 2.
float StrokeSpacing(int32_t zoomLevel, const TStroke& brush);
// A move to image point (x, y) is kept while fewer than 2 points followed the
// stroke's first one, or when it lies farther than the spacing from the
// brush's newest sample.
bool KeepsStrokePoint(int32_t zoomLevel, const TStroke& brush, int32_t pointCount, float x,
                      float y);

class TPenInput {
public:
    TPenInput(TVLMainLogic& main, TStroke& stroke, const IClock& clock, const IKeyState& keys,
              IDrawWindows& frame, IToolWindows& tools, const TToolMode& toolMode);
    TPenInput(const TPenInput&) = delete;
    TPenInput& operator=(const TPenInput&) = delete;

    // A pen or mouse move at (x, y): screen coordinates when fromScreen (the
    // tablet), else client coordinates of the active document window (the mouse).
    void PenMove(int32_t x, int32_t y, float pressure, float altitude, bool fromScreen);
    // A pen or mouse up, or a hover without pressure.
    void PenUp(int32_t x, int32_t y, float altitude, bool fromScreen);

    // A tablet event was decoded (packetRead: a packet is in tablet's fields):
    // a pen out of proximity ends its stroke and gives back the brush it had
    // before the inverted pen; a packet becomes a pen move or a pen up.
    void TabletMessage(const TWinTab32& tablet, bool packetRead);

    // Ends the open stroke in its window, with a last point of pressure 0 at
    // the brush's newest sample, as a pen-up would (the application went
    // inactive, or the pen left the tablet).
    void EndOpenStroke();
    // The window is going: its open stroke is forgotten with it.
    void WindowClosing(IDrawWindow& window);

    // The window whose stroke is open, or none.
    IDrawWindow* StrokeWindow() const { return FStrokeWindow; }

private:
    // The image point of a pen point in the window; clamped to the 16-bit
    // range of the stroke events.
    void MapPoint(IDrawWindow& window, int32_t x, int32_t y, bool fromScreen, float& ix,
                  float& iy) const;
    void EndStrokeAt(IDrawWindow& window, float x, float y);

    TVLMainLogic& FMain;
    TStroke& FStroke;
    const IClock& FClock;
    const IKeyState& FKeys;
    IDrawWindows& FFrame;
    IToolWindows& FTools;
    const TToolMode& FToolMode;
    IDrawWindow* FStrokeWindow = nullptr;
};

} // namespace velmora
