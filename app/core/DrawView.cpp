/*
 * Works out scroll bar positions that put a chosen image point in the middle of the window, and
 * counts wheel turns and Alt presses. The zoom functions change the scale first and then call
 * CenterOn, which writes the wanted positions into the layout; LayoutView turns these into bar
 * ranges, margins and scroll position.
 */
#include "app/core/DrawView.h"

#include "engine/Pascal.h"

namespace velmora {

namespace {

// M + trunc(v * s) - client div 2: the bar position that centres v.
int32_t CentringPosition(int32_t margin, double v, double s, int32_t client) {
    // Summed in 64 bits and clamped, so adding the margin cannot wrap. Margin 100, v 200, scale 2
    // and client 600 give 100 + 400 - 300 = 200.
    return ClampInt(int64_t{margin} + Trunc(v * s) - client / 2, INT32_MIN, INT32_MAX);
}

} // namespace

void LayoutView(TDisplay& view, const TViewFrame& frame, TViewLayout& layout) {
    view.LayoutScrollBars(frame.Screen, frame.ClientWidth, frame.ClientHeight, frame.ImageWidth,
                          frame.ImageHeight, layout.HBar, layout.VBar, layout.Bands);
}

TPoint ZoomPoint(const TDisplay& view, int32_t x, int32_t y) {
    const double s = view.GetScale();
    // Each axis picks its own case, as a picture can have a margin across but none down. At scale
    // 2 and margin 40, client x 100 gives 50 - 20 = 30.
    const int32_t ix =
        view.MarginX > 0 ? Trunc(x / s - view.MarginX / s) : Trunc(x / s + view.ScrollX);
    const int32_t iy =
        view.MarginY > 0 ? Trunc(y / s - view.MarginY / s) : Trunc(y / s + view.ScrollY);
    return {ix, iy};
}

void CenterOn(TDisplay& view, TViewFrame& frame, bool refit, int32_t x, int32_t y,
              TViewLayout& layout) {
    // The fit replaces the client size in frame, so it must come before the positions below, which
    // use half of that size.
    if (refit && frame.Normal)
        view.FitWindowToImage(frame.ImageWidth, frame.ImageHeight, frame.ClientWidth,
                              frame.ClientHeight);
    x = ClampInt(x, 0, frame.ImageWidth);
    y = ClampInt(y, 0, frame.ImageHeight);
    const int32_t margin = ViewMargin(frame.Screen);
    const double s = view.GetScale();
    layout.HBar.Position = CentringPosition(margin, x, s, frame.ClientWidth);
    layout.VBar.Position = CentringPosition(margin, y, s, frame.ClientHeight);
    LayoutView(view, frame, layout);
}

bool ZoomInAt(TDisplay& view, TViewFrame& frame, bool refit, int32_t x, int32_t y,
              TViewLayout& layout) {
    if (!view.ZoomIn()) return false;
    CenterOn(view, frame, refit, x, y, layout);
    return true;
}

bool ZoomOutAt(TDisplay& view, TViewFrame& frame, bool refit, int32_t x, int32_t y,
               TViewLayout& layout) {
    if (!view.ZoomOut()) return false;
    CenterOn(view, frame, refit, x, y, layout);
    return true;
}

void ResetZoomAt(TDisplay& view, TViewFrame& frame, bool refit, int32_t x, int32_t y,
                 TViewLayout& layout) {
    view.ResetZoom();
    CenterOn(view, frame, refit, x, y, layout);
}

bool ResetRotation(TDisplay& view, const TViewFrame& frame, TViewLayout& layout) {
    if (!view.IsTurned()) return false;
    view.SetAngle(0);
    const int32_t margin = ViewMargin(frame.Screen);
    const double s = view.GetScale();
    layout.HBar.Position = CentringPosition(margin, view.CenterX, s, frame.ClientWidth);
    layout.VBar.Position = CentringPosition(margin, view.CenterY, s, frame.ClientHeight);
    LayoutView(view, frame, layout);
    return true;
}

int32_t TWheelSteps::Add(int32_t delta) {
    if ((FRest > 0 && delta < 0) || (FRest < 0 && delta > 0)) FRest = 0;
    const int32_t sum = ClampInt(int64_t{FRest} + delta, INT32_MIN, INT32_MAX);
    const int32_t steps = sum / StepDelta;
    // Division truncates toward zero, so the rest keeps the sign of the turn: a sum of -150 gives
    // -1 step and leaves -30.
    FRest = sum - steps * StepDelta;
    return steps;
}

bool WheelZoomAt(TDisplay& view, TViewFrame& frame, int32_t steps, int32_t x, int32_t y,
                 TViewLayout& layout) {
    bool changed = false;
    // At most one of the two loops runs, as steps has one sign. Centring waits for the last level
    // because it needs the final scale.
    for (; steps < 0 && view.ZoomIn(); ++steps) changed = true;
    for (; steps > 0 && view.ZoomOut(); --steps) changed = true;
    if (changed) CenterOn(view, frame, false, x, y, layout);
    return changed;
}

void TAltTap::KeyDown(uint32_t now) {
    FAltDownTime = now;
    ++FAltDownCount;
}

bool TAltTap::KeyUp(uint32_t now) {
    // The unsigned difference stays right when the clock wraps: down at 0xFFFFFFF0 and up at 0x10
    // is 32 ms.
    const bool tap = uint32_t(now - FAltDownTime) < TapMs && FAltDownCount == 1;
    FAltDownCount = 0;
    return tap;
}

} // namespace velmora
