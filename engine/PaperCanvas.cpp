// The operations that change the canvas itself, the straight-line stroke and the
// memory figure.
#include "engine/Paper.h"

#include "engine/Pascal.h"

#include <algorithm>
#include <cstdint>

namespace velmora {

namespace {

// The offset of the old picture on the new canvas for an anchor.
void AnchorOffset(int32_t anchor, int32_t oldW, int32_t oldH, int32_t w, int32_t h, int32_t& ox,
                  int32_t& oy) {
    // Each side is halved before subtracting, so odd sizes round separately: going from 5 to 8
    // gives 4 - 2 = 2, not (8 - 5) / 2 = 1.
    const int32_t cx = w / 2 - oldW / 2, cy = h / 2 - oldH / 2;
    const int32_t right = w - oldW, bottom = h - oldH;
    if (anchor < 0 || anchor > 8) anchor = 0;
    // Anchor 5 gives column 2 and row 1: flush right, centred vertically. A shrinking canvas makes
    // the offsets negative.
    const int32_t column = anchor % 3, row = anchor / 3;
    ox = column == 0 ? 0 : (column == 1 ? cx : right);
    oy = row == 0 ? 0 : (row == 1 ? cy : bottom);
}

// Limits a coordinate to the signed 16-bit range, so 40000 becomes 32767.
int32_t RecordedCoord(int32_t v) {
    return ClampInt(v, INT16_MIN, INT16_MAX);
}

} // namespace

void TPaper::ResizeCanvas(int32_t width, int32_t height) {
    if (!IsCanvasSize(width, height)) return;
    FBelow.Release();
    Composite.SetSize(width, height);
    // Plain white only stands in until the caller recomposites from the layers.
    Composite.Fill(0xFFFFFF);
    if (Selection) Selection->Resize(width, height);
}

template <class Put> bool TPaper::ReplaceLayers(int32_t width, int32_t height, Put put) {
    // All refusals come before the first change, so a false return leaves layers, composite and
    // selection as they were.
    if (!HasCanvas() || !IsCanvasSize(width, height) || AnyStrokeOpen()) return false;
    // Takes the old size from the composite, so it must be made before ResizeCanvas changes that
    // size.
    TTC old(Composite.Width, Composite.Height);
    ResizeCanvas(width, height);
    Layers->SetSize(width, height);
    for (int32_t i = 0; i <= Layers->GetLastIndex(); ++i) {
        TLayer& layer = *Layers->GetLayer(i);
        old.Fill(layer.NeutralColor());
        layer.Image.DrawTo(old, 0, 0);
        layer.Image.SetSize(width, height);
        put(layer, old);
        layer.Image.DropPlainTiles();
        layer.SizeThumbnail();
        layer.UpdateThumbnail();
    }
    // No stroke is open here, so resetting the working images loses no unfinished paint.
    Layers->ResetWorkImages(Layers->GetActiveIndex());
    return true;
}

bool TPaper::ChangeCanvasSize(int32_t width, int32_t height, int32_t anchor) {
    int32_t ox = 0, oy = 0;
    // The offsets need the old size, which the composite no longer has once ReplaceLayers runs.
    AnchorOffset(anchor, Composite.Width, Composite.Height, width, height, ox, oy);
    // Only the old pixels that land on the new canvas are written.
    const int32_t x0 = std::max(0, -ox), x1 = std::min(Composite.Width, width - ox);
    // Cutting height 100 to 60 at a bottom anchor gives oy = -40, so old rows 40 to 99 land on new
    // rows 0 to 59.
    const int32_t y0 = std::max(0, -oy), y1 = std::min(Composite.Height, height - oy);
    return ReplaceLayers(width, height, [&](TLayer& layer, const TTC& old) {
        if (x1 > x0 && y1 > y0)
            layer.Image.CopyFromTTCRect(old, x0, y0, x1 - x0, y1 - y0, x0 + ox, y0 + oy);
    });
}

bool TPaper::ChangeResolution(int32_t width, int32_t height) {
    // Checked here as well because the raster below is allocated before ReplaceLayers can refuse
    // the size.
    if (!IsCanvasSize(width, height)) return false;
    TTC resampled(width, height);
    return ReplaceLayers(width, height, [&](TLayer& layer, const TTC& old) {
        old.ResampleTo(resampled);
        layer.Image.LoadFromTTC(resampled);
    });
}

bool TPaper::Rotate90(uint8_t clockwise) {
    // A quarter turn swaps the sides: 300 by 200 becomes 200 by 300.
    const int32_t width = Composite.Height, height = Composite.Width;
    if (!HasCanvas()) return false;
    TTC turned(width, height);
    return ReplaceLayers(width, height, [&](TLayer& layer, const TTC& old) {
        if (clockwise)
            old.RotateRightTo(turned);
        else
            old.RotateLeftTo(turned);
        layer.Image.LoadFromTTC(turned);
    });
}

void TPaper::DrawLine(TStroke& stroke, IPaintTarget* window, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2) {
    if (!HasCanvas() || !Layers->IsIndex(stroke.Layer)) return;
    // The line paints from its endpoints as its record carries them.
    const auto fx1 = static_cast<float>(RecordedCoord(x1));
    const auto fy1 = static_cast<float>(RecordedCoord(y1));
    const auto fx2 = static_cast<float>(RecordedCoord(x2));
    const auto fy2 = static_cast<float>(RecordedCoord(y2));
    // On false the stroke may still be open without a slot, so it is ended before returning.
    if (!BeginStroke(stroke, fx1, fy1, 1.0f)) {
        EndStroke(stroke, window);
        return;
    }
    TOpenStroke& open = *FOpen[std::size_t(FindOpen(stroke))];
    TFlowImage& cache = Layers->GetWorkCache();
    TBlockImage* work = cache.FindImage(open.Layer);
    TBlockChannel* coverage = cache.FindChannel(open.Layer);
    if (work != nullptr && coverage != nullptr) {
        // Paints with the open stroke's own brush copy, as one segment at full pressure into the
        // working image; the layer itself changes only at the commit.
        open.Brush.RenderSegment(*work, *coverage, fx1, fy1, 1.0f, fx2, fy2, 1.0f,
                                 *Layers->GetImage(open.Layer));
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        open.Brush.GetStrokeRect(left, top, right, bottom);
        ShowPainted(window, open, left, top, right, bottom);
    }
    // Reached even when nothing was rendered, so the stroke does not stay open and block later
    // canvas operations.
    EndStroke(stroke, window);
}

int64_t TPaper::GetMemoryUsage() const {
    // Four bytes per pixel, widened to 64 bits before multiplying; a 1000 by 1000 composite counts
    // 4,000,000.
    int64_t bytes = int64_t{Composite.Width} * Composite.Height * 4 +
                    int64_t{ViewCanvas.Width} * ViewCanvas.Height * 4;
    if (Layers) bytes += Layers->GetUsedBytes() + Layers->GetUndoBytes();
    if (Selection) bytes += Selection->GetUsedBytes();
    return bytes;
}

} // namespace velmora
