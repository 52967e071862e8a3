/*
 * Lends a raster's pixels out as a row view, fills a raster from such a view, and paints one onto
 * a window. The drawing calls all end in DrawRectToWindow, which gets its view from GetDC and
 * leaves the scaling to the window's CopyRect.
 */
#include "engine/TrueCnvsDC.h"

#include <algorithm>

namespace velmora {

TPixelRows TTCDC::GetDC() const {
    if (Bits.empty()) return {};
    // The step between rows is measured from rows 0 and 1; a single-row raster has no row 1, so
    // its width serves.
    return {Row(0), Height > 1 ? Row(1) - Row(0) : Width, Width, Height};
}

bool TTCDC::CopyFromDC(const TPixelRows& source, int32_t width, int32_t height) {
    if (!SetSize(width, height)) return false;
    // A source without pixels counts as 0 x 0, so the result is all black and still true.
    const int32_t w = source.Top ? std::min(Width, source.Width) : 0;
    const int32_t h = source.Top ? std::min(Height, source.Height) : 0;
    if (w < Width || h < Height) Fill(0xFF000000u);
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* s = source.Row(y);
        uint32_t* d = Row(y);
        for (int32_t x = 0; x < w; ++x) d[x] = s[x] | 0xFF000000u;
    }
    return true;
}

void TTCDC::DrawToWindow(IPaintTarget& window, int32_t x, int32_t y, bool fit) const {
    if (fit) {
        const TPaintSize client = window.ClientSize();
        DrawRectToWindow(window, 0, 0, Width, Height, 0, 0, client.Width, client.Height);
    } else {
        DrawRectToWindow(window, 0, 0, Width, Height, x, y, Width, Height);
    }
}

void TTCDC::DrawRectToWindow(IPaintTarget& window, int32_t srcX, int32_t srcY, int32_t srcW,
                             int32_t srcH, int32_t dstX, int32_t dstY, int32_t dstW,
                             int32_t dstH) const {
    const TPixelRows surface = GetDC();
    if (surface.Top == nullptr || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
    window.CopyRect(surface, {srcX, srcY, srcW, srcH}, {dstX, dstY, dstW, dstH});
}

} // namespace velmora
