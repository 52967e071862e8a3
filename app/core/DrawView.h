// The document window's view arithmetic without a widget: the zoom point of a
// click, centring the view on an image point, resetting the rotation, the
// wheel's steps and the Alt tap.
#pragma once

#include "engine/Channel.h"
#include "engine/Display.h"
#include "platform/Screen.h"

#include <cstdint>

namespace velmora {

// The document window as the view arithmetic sees it.
struct TViewFrame {
    const IScreenMetrics& Screen; // gives the view margin M
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    int32_t ImageWidth = 0; // the composite's size
    int32_t ImageHeight = 0;
    // Neither maximised nor minimised: a refit may size the window.
    bool Normal = true;
};

// The scroll bars and grey bands as the window shows them after a change of
// the view. The window gives each bar its range (Max, PageSize) before its
// Position: a bar that still has its old range would clamp the new position.
// A turned view hides both bars and leaves their range and position alone.
struct TViewLayout {
    TScrollBarLayout HBar;
    TScrollBarLayout VBar;
    TMarginBands Bands;
};

// The largest position a bar keeps (its thumb covers PageSize of 0..Max): the
// maximum of a toolkit bar whose range excludes the page.
constexpr int32_t BarLimit(const TScrollBarLayout& bar) {
    return bar.Max > bar.PageSize ? bar.Max - bar.PageSize : 0;
}

// Lays the bars out from their current positions (layout.HBar.Position and
// layout.VBar.Position going in) and sets the view's margins and scroll
// position from them: what every repaint of the view does first.
void LayoutView(TDisplay& view, const TViewFrame& frame, TViewLayout& layout);

// The image point of a client point for zooming: the unturned mapping, also
// on a turned view. trunc(X / s - marginX / s) with a margin, else
// trunc(X / s + scrollX); y likewise.
TPoint ZoomPoint(const TDisplay& view, int32_t x, int32_t y);

// Centres the unturned view on image point (x, y), clamped to 0..width and
// 0..height: bar position M + trunc(x * s) - client width div 2, and likewise
// vertically, laid out in the bars' new range. With refit on a normal window
// the frame's client size first becomes the fitted size of the picture
// (the caller sizes the window to it). A turned view stays on its centre.
void CenterOn(TDisplay& view, TViewFrame& frame, bool refit, int32_t x, int32_t y,
              TViewLayout& layout);

// One zoom level in or out, then CenterOn(refit, x, y); false, with nothing
// changed, at the last level that way.
bool ZoomInAt(TDisplay& view, TViewFrame& frame, bool refit, int32_t x, int32_t y,
              TViewLayout& layout);
bool ZoomOutAt(TDisplay& view, TViewFrame& frame, bool refit, int32_t x, int32_t y,
               TViewLayout& layout);
// Zoom 100 %, then CenterOn(refit, x, y).
void ResetZoomAt(TDisplay& view, TViewFrame& frame, bool refit, int32_t x, int32_t y,
                 TViewLayout& layout);

// Turns a turned view back to angle 0 with the rotation centre kept in the
// middle of the window: bar positions M + trunc(s * c) - client size div 2,
// laid out in the bars' new range. false, with nothing changed, when the view
// is not turned. The caller repaints.
bool ResetRotation(TDisplay& view, const TViewFrame& frame, TViewLayout& layout);

// Wheel turns added up to whole steps of 120, so a touchpad's small deltas
// count as much as a wheel's notches.
class TWheelSteps {
public:
    static constexpr int32_t StepDelta = 120;
    // Adds a delta (positive: turned away from the user) and returns the whole
    // steps now complete, keeping the rest for the next delta. A turn the
    // other way first drops the rest.
    int32_t Add(int32_t delta);
    void Reset() { FRest = 0; }

private:
    int32_t FRest = 0;
};

// Zooms by wheel steps at image point (x, y) without refit: each step towards
// the user (steps < 0) one level in, each step away one level out, as far as
// the levels go. false when the zoom did not change.
bool WheelZoomAt(TDisplay& view, TViewFrame& frame, int32_t steps, int32_t x, int32_t y,
                 TViewLayout& layout);

// The Alt tap: Alt pressed once and released within 250 ms resets the view's
// rotation. Every Alt key-down goes in, the auto-repeated ones included, so a
// held Alt never counts as a tap; auto-repeated key-ups are no key-ups.
class TAltTap {
public:
    static constexpr uint32_t TapMs = 250;
    uint32_t FAltDownTime = 0; // clock ms of the last Alt key-down
    int32_t FAltDownCount = 0; // Alt key-downs since the last Alt key-up

    void KeyDown(uint32_t now);
    // True when this key-up ends a tap; the count starts over in every case.
    bool KeyUp(uint32_t now);
};

} // namespace velmora
