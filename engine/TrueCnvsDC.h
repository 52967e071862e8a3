// The display raster: a true-colour raster that paints onto windows and paint
// boxes and exchanges its pixels with BMP and JPEG files.
#pragma once

#include "engine/ImageFiles.h"
#include "engine/TrueCnvs.h"
#include "platform/PaintTarget.h"

#include <cstdint>
#include <string>

namespace velmora {

// Shown by the caller when a display raster has no surface to draw from
// (the same text in both interface languages).
constexpr const char* MsgTrueCanvasError = "表示用画像ではありません(TrueCanvasError)";

class TTCDC final : public TTC {
public:
    using TTC::TTC;

    // The surface the system draws from: the raster's own pixels, rows top to
    // bottom. Top is null when the raster has none (MsgTrueCanvasError).
    TPixelRows GetDC() const;

    // Takes width x height pixels from the top-left of source, alpha $FF; what the
    // source does not cover becomes opaque black. false when the size is refused.
    bool CopyFromDC(const TPixelRows& source, int32_t width, int32_t height);

    // With fit: the whole raster over the whole client area (stretched unless the
    // sizes agree). Without: the whole raster at (x, y), unscaled.
    void DrawToWindow(IPaintTarget& window, int32_t x, int32_t y, bool fit) const;
    // The same onto a paint box, fit meaning the paint box's size.
    void DrawToPaintBox(IPaintTarget& paintBox, int32_t x, int32_t y, bool fit) const {
        DrawToWindow(paintBox, x, y, fit);
    }
    // The raster rectangle (srcX, srcY, srcW, srcH) onto the client rectangle
    // (dstX, dstY, dstW, dstH), pixels repeated when the latter is larger.
    void DrawRectToWindow(IPaintTarget& window, int32_t srcX, int32_t srcY, int32_t srcW,
                          int32_t srcH, int32_t dstX, int32_t dstY, int32_t dstW,
                          int32_t dstH) const;

    // Readers: on anything but Loaded the raster keeps its size and pixels. A
    // picture larger than maxWidth x maxHeight keeps its top-left part.
    TImageLoad LoadBMP(const std::string& fileName, int32_t maxWidth = DefaultImageSide,
                       int32_t maxHeight = DefaultImageSide) {
        return ReadBMPFile(fileName, *this, maxWidth, maxHeight);
    }
    TImageLoad LoadJPEG(const std::string& fileName, int32_t maxWidth = DefaultImageSide,
                        int32_t maxHeight = DefaultImageSide) {
        return ReadJPEGFile(fileName, *this, maxWidth, maxHeight);
    }
    // quality 1..100; false when the file could not be written (the old one stays).
    bool SaveJPEG(const std::string& fileName, int32_t quality) const {
        return WriteJPEGFile(*this, fileName, quality);
    }
};

} // namespace velmora
