// The view of a document window: zoom, scroll position, free rotation.
#pragma once

#include "engine/TrueCnvs.h"
#include "platform/PaintTarget.h"
#include "platform/Screen.h"

#include <array>
#include <cstdint>

namespace velmora {

// Thickness of the document window's scroll bars.
constexpr int32_t ScrollBarSize = 16;

// Scroll room on each side of the picture, in window pixels (both axes).
int32_t ViewMargin(const IScreenMetrics& screen);

// One scroll bar as the window should show it. The range is 0..Max; Position
// goes in as the bar's current position and comes out as the one kept.
struct TScrollBarLayout {
    bool Visible = false;
    int32_t Left = 0; // placement in the client area
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Max = 0;
    int32_t PageSize = 0; // thumb size, window pixels
    int32_t LargeChange = 0;
    int32_t SmallChange = 0;
    int32_t Position = 0;
};

// The grey bands beside the picture, clipped to the client area: client rectangles
// to fill with MarginColor.
struct TMarginBands {
    int32_t Count = 0;
    std::array<TPaintRect, 4> Rects{};
};

class TDisplay final {
public:
    int32_t MarginX = 0; // grey band left of the picture, window pixels
    int32_t MarginY = 0;
    int32_t ScrollX = 0; // image column at the left edge after the band
    int32_t ScrollY = 0;
    float Angle = 0;   // radians; 0 is unturned
    float CenterX = 0; // image point at the client centre when turned
    float CenterY = 0;
    int32_t ZoomLevel = 0; // -2..6

    bool IsTurned() const { return Angle != 0; }

    void SetAngle(float angle) { Angle = angle; }
    void SetCenter(float x, float y);
    void Rotate(float delta) { Angle += delta; }
    // Moves the centre against a drag of (dx, dy) window pixels over the scale.
    void PanRotated(float dx, float dy);

    float GetScale() const;
    bool CanZoomIn() const { return ZoomLevel <= 5; }
    bool CanZoomOut() const { return ZoomLevel >= -1; }
    bool ZoomIn();
    bool ZoomOut();
    void ResetZoom() { ZoomLevel = 0; }

    // Window position of image point (0, 0) in the unturned view.
    int32_t OriginX() const;
    int32_t OriginY() const;

    // Client point <-> image point for a cw x ch client area, in place.
    void ScreenToImage(int32_t cw, int32_t ch, int32_t& x, int32_t& y) const;
    void ImageToScreen(int32_t cw, int32_t ch, int32_t& x, int32_t& y) const;
    // The image point at the centre of the client area.
    void GetViewCenter(int32_t cw, int32_t ch, int32_t& x, int32_t& y) const;

    // Client size that shows a width x height picture at this zoom with 80
    // pixels to spare; false (sizes untouched) for an unknown zoom level.
    bool FitWindowToImage(int32_t width, int32_t height, int32_t& clientWidth,
                          int32_t& clientHeight) const;

    // Lays out the bars of a cw x ch client area for a width x height picture,
    // takes the scroll position from their positions and gives the grey bands.
    // A turned view only hides the bars.
    void LayoutScrollBars(const IScreenMetrics& screen, int32_t cw, int32_t ch, int32_t width,
                          int32_t height, TScrollBarLayout& hBar, TScrollBarLayout& vBar,
                          TMarginBands& bands);
};

} // namespace velmora
