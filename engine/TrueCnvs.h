// The 32-bit true-colour raster: pixels $AARRGGBB and their arithmetic.
#pragma once

#include "engine/Channel.h"

#include <cstdint>
#include <string>

namespace velmora {

// Grey beside the picture and wherever the turned view shows no picture.
constexpr uint32_t MarginColor = 0x606060;

// Constructor tag: the pixels are left for the caller to write.
struct TUnfilled {};

class TTC : public TRasterStore<uint32_t> {
public:
    TTC() { SetSize(4, 4); }
    TTC(int32_t width, int32_t height) { SetSize(width, height); }
    // Every pixel holds fill, written once.
    TTC(int32_t width, int32_t height, uint32_t fill) { Allocate(width, height, &fill); }
    TTC(int32_t width, int32_t height, TUnfilled) { Allocate(width, height, nullptr); }

    // Nothing at all when the size is unchanged; otherwise reallocates and makes
    // every pixel opaque black. false when the size is refused.
    bool SetSize(int32_t width, int32_t height);

    uint32_t GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, uint32_t colour);
    void DrawPixel(int32_t x, int32_t y, uint32_t colour, uint8_t opacity);
    void GetPixelParts(int32_t x, int32_t y, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b,
                       bool accumulate) const;
    void Fill(uint32_t colour);
    void OrPixels(uint32_t mask);
    bool IsPlain(uint32_t colour) const;
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    void BlendFillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                       uint8_t opacity);

    void DrawLine(uint32_t colour, bool antialias, float x1, float y1, float x2, float y2);
    void DrawFadeLine(uint32_t colour, bool antialias, float x1, float y1, float f1, float x2,
                      float y2, float f2);
    void DrawRectFrame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    void DrawDisc(uint32_t colour, bool soft, float cx, float cy, float radius, float opacity);

    void CopyRectTo(TTC& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                    int32_t dstY) const;
    void DrawRectTo(TTC& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                    int32_t dstY, uint8_t opacity) const;
    void AddRectTo(TTC& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                   int32_t dstY, uint8_t opacity) const;
    void SubRectTo(TTC& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                   int32_t dstY, uint8_t opacity) const;
    void MulRectTo(TTC& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                   int32_t dstY, uint8_t opacity) const;
    void CopyTo(TTC& dst, int32_t dstX, int32_t dstY) const {
        CopyRectTo(dst, 0, 0, Width, Height, dstX, dstY);
    }
    void DrawTo(TTC& dst, int32_t dstX, int32_t dstY, uint8_t opacity) const {
        DrawRectTo(dst, 0, 0, Width, Height, dstX, dstY, opacity);
    }

    // Self is the destination: each pixel moves toward colour by the mask value.
    void ColorThroughMask(const TChannel& mask, int32_t maskX, int32_t maskY, int32_t w, int32_t h,
                          int32_t dstX, int32_t dstY, uint32_t colour);
    // Alpha-composites the whole raster over dst, skipping pixels equal to the key.
    void DrawOverTo(TTC& dst, int32_t dstX, int32_t dstY, uint32_t keyColour,
                    uint8_t opacity) const;

    void ShrinkTo(TTC& dst) const;
    void ShrinkRectTo(TTC& dst, int32_t x, int32_t y, int32_t w, int32_t h) const;
    void ResampleTo(TTC& dst) const;
    void RotateRightTo(TTC& dst) const;
    void RotateLeftTo(TTC& dst) const;
    void TransformTo(TTC& dst, int32_t cx, int32_t cy, float angle, float scale) const;
    void TransformRectTo(TTC& dst, int32_t cx, int32_t cy, int32_t x, int32_t y, int32_t w,
                         int32_t h, float angle, float scale) const;

    // Writes the raster as a 24-bit bottom-up BMP (defined with the image files).
    // The old file stays whole unless the new one was written completely.
    bool SaveToBMP(const std::string& fileName) const;

    bool ClipRect(const TTC& dst, CopyArea& area) const {
        return ClipCopyArea(Width, Height, dst.Width, dst.Height, area);
    }

private:
    void ShrinkRange(TTC& dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    void LineWalk(uint32_t colour, bool antialias, float x1, float y1, float f1, float x2, float y2,
                  float f2, bool fade);
};

uint32_t BlendPixelOver(uint32_t s, uint32_t d, uint32_t a);
uint32_t BlendPixelOpaque(uint32_t s, uint32_t d, uint32_t a);

// Each of blue, green and red moved toward the colour by the lerp step; alpha kept.
inline uint32_t LerpPixel(uint32_t old, uint32_t colour, uint8_t opacity) {
    const uint32_t b = LerpStep(uint8_t(old), uint8_t(colour), opacity);
    const uint32_t g = LerpStep(uint8_t(old >> 8), uint8_t(colour >> 8), opacity);
    const uint32_t r = LerpStep(uint8_t(old >> 16), uint8_t(colour >> 16), opacity);
    return (old & 0xFF000000u) | r << 16 | g << 8 | b;
}

} // namespace velmora
