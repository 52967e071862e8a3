// A paint target for tests: a client area kept as a plain top-down raster,
// with a record of the calls it received.
#pragma once

#include "platform/PaintTarget.h"

#include <cstddef>
#include <vector>

namespace velmora {

class TFakePaintTarget final : public IPaintTarget {
public:
    TFakePaintTarget(int32_t width, int32_t height, uint32_t background = 0) {
        SetClientSize(width, height, background);
    }

    // Resizes the client area; every pixel becomes background.
    void SetClientSize(int32_t width, int32_t height, uint32_t background = 0) {
        Width = width < 0 ? 0 : width;
        Height = height < 0 ? 0 : height;
        Pixels.assign(std::size_t(Width) * std::size_t(Height), background);
    }

    TPaintSize ClientSize() const override { return {Width, Height}; }

    void CopyRect(const TPixelRows& block, const TPaintRect& src, const TPaintRect& dst) override {
        ++CopyCount;
        LastSource = src;
        LastTarget = dst;
        StretchPixels(block, src, Pixels.data(), Width, Width, Height, dst);
    }

    void FillRect(const TPaintRect& rect, uint32_t colour) override {
        ++FillCount;
        LastFill = rect;
        FillPixels(Pixels.data(), Width, Width, Height, rect, colour);
    }

    uint32_t Pixel(int32_t x, int32_t y) const {
        return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)];
    }

    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels; // row y at y * Width
    int CopyCount = 0;
    int FillCount = 0;
    TPaintRect LastSource;
    TPaintRect LastTarget;
    TPaintRect LastFill;
};

} // namespace velmora
