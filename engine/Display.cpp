/*
 * Converts between window pixels and picture pixels for a view that is either scrolled or turned.
 * LayoutScrollBars has LayoutAxis turn each bar's position into a margin or a scroll offset, and
 * the origin and the unturned point conversions work from those stored values, so it must run
 * again after a change of zoom, client size or bar position. A non-zero Angle switches the
 * conversions to a rotation about the client centre, which uses CenterX and CenterY and ignores
 * margins and scroll.
 */
#include "engine/Display.h"

#include "engine/Pascal.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

int32_t Clamp32(int64_t value) {
    return ClampInt(value, INT32_MIN, INT32_MAX);
}

// Adds the rectangle from (x0, y0) to (x1, y1) clipped to the client area,
// when anything is left.
void AddBand(TMarginBands& bands, int32_t cw, int32_t ch, int64_t x0, int64_t y0, int64_t x1,
             int64_t y1) {
    const int64_t left = std::max<int64_t>(x0, 0);
    const int64_t top = std::max<int64_t>(y0, 0);
    const int64_t right = std::min<int64_t>(x1, cw);
    const int64_t bottom = std::min<int64_t>(y1, ch);
    // An empty rectangle takes no slot. LayoutScrollBars adds at most two bands per axis, which is
    // what the four slots of Rects hold.
    if (right <= left || bottom <= top) return;
    bands.Rects[bands.Count++] = {static_cast<int32_t>(left), static_cast<int32_t>(top),
                                  static_cast<int32_t>(right - left),
                                  static_cast<int32_t>(bottom - top)};
}

struct TAxis {
    int32_t Margin = 0;
    int32_t Scroll = 0;
    bool FarBand = false; // the picture's far edge lies inside the client area
    int64_t FarEdge = 0;  // window coordinate of that edge
};

// Ranges one bar along a client extent of `client` for a picture extent of
// `size`, and reads the margin and scroll position back from its position.
TAxis LayoutAxis(TScrollBarLayout& bar, int32_t client, int32_t size, float s, int32_t slack) {
    const double scale = s;
    // The range is the scaled picture with slack on both sides: 1000 columns at scale 1 with slack
    // 500 give 2000.
    const int64_t max = static_cast<int64_t>(Trunc(size * scale)) + 2 * static_cast<int64_t>(slack);
    bar.Max = Clamp32(max);
    bar.PageSize = client;
    bar.LargeChange = std::max(0, Trunc((client - ScrollBarSize) / scale));
    bar.SmallChange = Trunc(10 * scale);

    // A client wider than the picture and its slack leaves no room: position 0.
    const int64_t limit = std::max<int64_t>(max - client, 0);
    const int64_t pos = std::clamp<int64_t>(bar.Position, 0, limit);
    bar.Position = static_cast<int32_t>(pos);

    TAxis axis;
    // Below slack the leading margin still shows and the picture starts at column 0; beyond it the
    // excess becomes scroll. With slack 500 and scale 2, position 300 gives margin 200 and scroll
    // 0, position 700 gives margin 0 and scroll 100.
    axis.Scroll = Trunc(static_cast<double>(pos - slack) / scale);
    if (pos < slack) {
        axis.Margin = static_cast<int32_t>(slack - pos);
        axis.Scroll = 0;
    }
    axis.FarBand = client + pos + slack >= max;
    // The scaled picture starts at slack - pos and is max - 2 * slack long. With max 2000, slack
    // 500 and position 700 the edge is at 800; in a client of 800 that band is empty and AddBand
    // drops it.
    axis.FarEdge = max - pos - slack;
    return axis;
}

} // namespace

int32_t ViewMargin(const IScreenMetrics& screen) {
    return std::max(0, screen.FullScreenWidth()) / 2;
}

void TDisplay::SetCenter(float x, float y) {
    CenterX = x;
    CenterY = y;
}

void TDisplay::PanRotated(float dx, float dy) {
    const double c = std::cos(static_cast<double>(Angle));
    const double s = std::sin(static_cast<double>(Angle));
    // The drag is turned by Angle into picture axes and subtracted, so the picture follows the
    // pointer.
    CenterX = static_cast<float>(CenterX - (c * dx - s * dy));
    CenterY = static_cast<float>(CenterY - (s * dx + c * dy));
}

float TDisplay::GetScale() const {
    static constexpr float scales[] = {0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f};
    if (ZoomLevel < -2 || ZoomLevel > 6) return 1.0f;
    return scales[ZoomLevel + 2];
}

bool TDisplay::ZoomIn() {
    if (!CanZoomIn()) return false;
    ++ZoomLevel;
    return true;
}

bool TDisplay::ZoomOut() {
    if (!CanZoomOut()) return false;
    --ZoomLevel;
    return true;
}

int32_t TDisplay::OriginX() const {
    // After a layout, margin and scroll are not both non-zero: at scale 2, ScrollX 100 without a
    // margin puts the origin at -200.
    return Clamp32(int64_t{MarginX} - Trunc(static_cast<double>(GetScale()) * ScrollX));
}

int32_t TDisplay::OriginY() const {
    return Clamp32(int64_t{MarginY} - Trunc(static_cast<double>(GetScale()) * ScrollY));
}

void TDisplay::ScreenToImage(int32_t cw, int32_t ch, int32_t& x, int32_t& y) const {
    const double s = GetScale();
    if (!IsTurned()) {
        x = Clamp32(int64_t{Trunc((double(x) - MarginX) / s)} + ScrollX);
        y = Clamp32(int64_t{Trunc((double(y) - MarginY) / s)} + ScrollY);
        return;
    }
    // Both offsets from the client centre are taken before x is overwritten, since the rotation
    // needs the old x and y.
    const float u = static_cast<float>((double(x) - cw / 2) / s);
    const float v = static_cast<float>((double(y) - ch / 2) / s);
    const double c = std::cos(static_cast<double>(Angle));
    const double n = std::sin(static_cast<double>(Angle));
    x = Trunc(c * u - n * v + CenterX);
    y = Trunc(n * u + c * v + CenterY);
}

void TDisplay::ImageToScreen(int32_t cw, int32_t ch, int32_t& x, int32_t& y) const {
    const double s = GetScale();
    if (!IsTurned()) {
        x = Clamp32(int64_t{OriginX()} + Trunc(s * x));
        y = Clamp32(int64_t{OriginY()} + Trunc(s * y));
        return;
    }
    const float u = static_cast<float>(s * (double(x) - CenterX));
    const float v = static_cast<float>(s * (double(y) - CenterY));
    const double c = std::cos(-static_cast<double>(Angle));
    const double n = std::sin(-static_cast<double>(Angle));
    x = Clamp32(int64_t{cw / 2} + Trunc(c * u - n * v));
    y = Clamp32(int64_t{ch / 2} + Trunc(n * u + c * v));
}

void TDisplay::GetViewCenter(int32_t cw, int32_t ch, int32_t& x, int32_t& y) const {
    if (IsTurned()) {
        x = Trunc(CenterX);
        y = Trunc(CenterY);
        return;
    }
    const double s = GetScale();
    // With no scroll a margin may be showing, so it is taken off instead: client width 800,
    // MarginX 200 and scale 1 give column 200.
    x = ScrollX > 0 ? Trunc((cw / 2) / s + ScrollX) : Trunc((cw / 2) / s - MarginX / s);
    y = ScrollY > 0 ? Trunc((ch / 2) / s + ScrollY) : Trunc((ch / 2) / s - MarginY / s);
}

bool TDisplay::FitWindowToImage(int32_t width, int32_t height, int32_t& clientWidth,
                                int32_t& clientHeight) const {
    // Scaled size in integers: (mul * size) div div.
    static constexpr int32_t mul[] = {1, 1, 1, 3, 2, 3, 4, 6, 8};
    static constexpr int32_t div[] = {4, 2, 1, 2, 1, 1, 1, 1, 1};
    if (ZoomLevel < -2 || ZoomLevel > 6) return false;
    const int32_t i = ZoomLevel + 2;
    // Multiplying before dividing keeps the half of zoom 1.5: at level 1 a width of 333 becomes
    // 999 / 2 = 499, then 579.
    clientWidth = Clamp32(int64_t{mul[i]} * width / div[i] + 80);
    clientHeight = Clamp32(int64_t{mul[i]} * height / div[i] + 80);
    return true;
}

void TDisplay::LayoutScrollBars(const IScreenMetrics& screen, int32_t cw, int32_t ch, int32_t width,
                                int32_t height, TScrollBarLayout& hBar, TScrollBarLayout& vBar,
                                TMarginBands& bands) {
    // Cleared before the turned check, so a turned view reports no bands from an earlier layout.
    // Its margins and scroll keep their old values.
    bands.Count = 0;
    if (IsTurned()) {
        hBar.Visible = false;
        vBar.Visible = false;
        return;
    }
    cw = std::max(cw, 0);
    ch = std::max(ch, 0);
    const int32_t slack = ViewMargin(screen);
    const float s = GetScale();

    hBar.Visible = true;
    hBar.Left = 0;
    hBar.Top = std::max(ch - ScrollBarSize, 0);
    hBar.Width = std::max(cw - ScrollBarSize, 0);
    hBar.Height = ScrollBarSize;
    vBar.Visible = true;
    vBar.Left = std::max(cw - ScrollBarSize, 0);
    vBar.Top = 0;
    vBar.Width = ScrollBarSize;
    vBar.Height = std::max(ch - ScrollBarSize, 0);

    const TAxis h = LayoutAxis(hBar, cw, width, s, slack);
    MarginX = h.Margin;
    ScrollX = h.Scroll;
    // Bands run from the picture's edge to the client's edge.
    if (h.Margin > 0) AddBand(bands, cw, ch, 0, 0, h.Margin, ch);
    if (h.FarBand) AddBand(bands, cw, ch, h.FarEdge, 0, cw, ch);

    const TAxis v = LayoutAxis(vBar, ch, height, s, slack);
    MarginY = v.Margin;
    ScrollY = v.Scroll;
    if (v.Margin > 0) AddBand(bands, cw, ch, 0, 0, cw, v.Margin);
    if (v.FarBand) AddBand(bands, cw, ch, 0, v.FarEdge, cw, ch);
}

} // namespace velmora
