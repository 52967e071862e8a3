// The surface a raster is painted onto (a window's client area, a paint box),
// and the integer pixel copy every such surface shares.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

struct TPaintSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TPaintSize&) const = default;
};

struct TPaintRect {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t W = 0;
    int32_t H = 0;
    bool operator==(const TPaintRect&) const = default;
};

// A block of 32-bit pixels $AARRGGBB given by its rows: image row y (0 the top)
// starts at Top + y * Stride. Stride is negative when rows lie bottom-up in memory.
// A block without pixels has Top null.
struct TPixelRows {
    const uint32_t* Top = nullptr;
    std::ptrdiff_t Stride = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    const uint32_t* Row(int32_t y) const { return Top + std::ptrdiff_t(y) * Stride; }
};

class IPaintTarget {
public:
    virtual ~IPaintTarget() = default;
    virtual TPaintSize ClientSize() const = 0;
    // Copies the rectangle src of block onto the client rectangle dst. Each target
    // pixel takes the source pixel it falls on (pixels repeated when dst is larger,
    // dropped when it is smaller); alpha becomes $FF. Whatever lies outside the
    // client area or outside the block is skipped.
    virtual void CopyRect(const TPixelRows& block, const TPaintRect& src,
                          const TPaintRect& dst) = 0;
    // Fills the client rectangle with the colour $RRGGBB.
    virtual void FillRect(const TPaintRect& rect, uint32_t colour) = 0;
};

// The copy of IPaintTarget::CopyRect into a surface of width x height pixels whose
// row y starts at top + y * stride.
inline void StretchPixels(const TPixelRows& block, const TPaintRect& src, uint32_t* top,
                          std::ptrdiff_t stride, int32_t width, int32_t height,
                          const TPaintRect& dst) {
    if (block.Top == nullptr || src.W <= 0 || src.H <= 0 || dst.W <= 0 || dst.H <= 0) return;
    for (int32_t j = 0; j < dst.H; ++j) {
        const int64_t ty = int64_t(dst.Y) + j;
        if (ty < 0) continue;
        if (ty >= height) break;
        const int64_t sy = src.Y + int64_t(j) * src.H / dst.H;
        if (sy < 0 || sy >= block.Height) continue;
        const uint32_t* s = block.Row(int32_t(sy));
        uint32_t* t = top + std::ptrdiff_t(ty) * stride;
        for (int32_t i = 0; i < dst.W; ++i) {
            const int64_t tx = int64_t(dst.X) + i;
            if (tx < 0) continue;
            if (tx >= width) break;
            const int64_t sx = src.X + int64_t(i) * src.W / dst.W;
            if (sx < 0 || sx >= block.Width) continue;
            t[tx] = s[sx] | 0xFF000000u;
        }
    }
}

// The fill of IPaintTarget::FillRect into such a surface.
inline void FillPixels(uint32_t* top, std::ptrdiff_t stride, int32_t width, int32_t height,
                       const TPaintRect& rect, uint32_t colour) {
    const int64_t x0 = rect.X < 0 ? 0 : rect.X;
    const int64_t y0 = rect.Y < 0 ? 0 : rect.Y;
    const int64_t x1 = int64_t(rect.X) + rect.W < width ? int64_t(rect.X) + rect.W : width;
    const int64_t y1 = int64_t(rect.Y) + rect.H < height ? int64_t(rect.Y) + rect.H : height;
    const uint32_t pixel = colour | 0xFF000000u;
    for (int64_t y = y0; y < y1; ++y) {
        uint32_t* t = top + std::ptrdiff_t(y) * stride;
        for (int64_t x = x0; x < x1; ++x) t[x] = pixel;
    }
}

} // namespace velmora
