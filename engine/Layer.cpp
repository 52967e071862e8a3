/*
 * Edits a layer's tiled image and keeps its thumbnail and undo ring in step with it. A missing
 * tile stands for the neutral colour of the blend mode, so edits that can leave whole tiles in
 * that colour drop them afterwards to save memory. Undo entries are copies of image boxes with
 * their origin; a push advances the ring, and a pop pastes the top entry back and steps down.
 * Edits here push no undo entry themselves, so a caller that wants one pushes first. Apart from
 * SetSize and Clear they also leave the thumbnail to the update methods.
 */
#include "engine/Layer.h"

#include "engine/BlockWalk.h"
#include "engine/Pascal.h"

#include <algorithm>
#include <utility>

namespace velmora {

void ChangeBackground(TBlockImage& image, uint32_t back) {
    if (image.BackColor == back) return;
    image.NeedAllTiles();
    image.SetBackColor(back);
    image.DropPlainTiles();
}

TLayer::TLayer(uint8_t mode) : Mode(IsLayerMode(mode) ? mode : uint8_t(ModeMultiply)) {
    Image.SetBackColor(NeutralColor());
    for (TBlockImage& entry : UndoImages) entry.SetBackColor(NeutralColor());
    ClearUndo();
}

void TLayer::SetSize(int32_t width, int32_t height) {
    Image.SetSize(width, height);
    // Follows the image's resize because the thumbnail size is worked out from GetWidth and
    // GetHeight.
    SizeThumbnail();
    ClearUndo();
}

void TLayer::SetMode(uint8_t mode) {
    if (!IsLayerMode(mode)) return;
    // Only the image changes its background; undo entries keep the one they were pushed with.
    ChangeBackground(Image, NeutralColorOf(mode));
    Mode = mode;
}

void TLayer::ClearUndo() {
    for (TBlockImage& entry : UndoImages) entry.SetSize(4, 4);
    UndoOrigins.fill({0, 0});
    FUndoSizes.fill({0, 0});
    UndoCount = 0;
    UndoTop = 0;
}

TBlockImage& TLayer::NextEntry(int32_t x, int32_t y, int32_t w, int32_t h) {
    UndoCount = std::min(UndoCount + 1, UndoDepth);
    // Entry wraps the index with a bit mask, so UndoDepth must be a power of two. After ClearUndo
    // the first push fills entry 1 and the eighth entry 0; the ninth overwrites entry 1 while
    // UndoCount stays at 8.
    UndoTop = Entry(UndoTop + 1);
    const auto top = std::size_t(UndoTop);
    TBlockImage& entry = UndoImages[top];
    entry.SetSize(w, h);
    entry.SetBackColor(NeutralColor());
    UndoOrigins[top] = {x, y};
    FUndoSizes[top] = {w, h};
    return entry;
}

void TLayer::PushUndo() {
    TBlockImage& entry = NextEntry(0, 0, GetWidth(), GetHeight());
    Image.CopyTo(entry, 0, 0);
}

void TLayer::PushUndoRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Only the tiled area can be written back; the rest of the box is left out.
    if (!ClipToGrid(Image, x, y, w, h)) {
        // An empty entry is still pushed, so that each push keeps its matching pop; PopUndo sees
        // the zero size and pastes nothing.
        NextEntry(0, 0, 0, 0);
        return;
    }
    TBlockImage& entry = NextEntry(x, y, w, h);
    Image.CopyRectTo(entry, x, y, w, h, 0, 0);
}

TRect TLayer::GetUndoRect(int32_t entry) const {
    const auto e = std::size_t(Entry(entry));
    return {UndoOrigins[e].X, UndoOrigins[e].Y, FUndoSizes[e].X, FUndoSizes[e].Y};
}

TRect TLayer::PopUndo(TBlockImage* second) {
    UndoCount = std::max(UndoCount - 1, 0);
    TBlockImage& entry = UndoImages[std::size_t(UndoTop)];
    // Taken as a copy, since the origin and size are reset below before it is returned. UndoTop
    // steps down even when UndoCount is already 0, hence the need for at least one entry.
    const TRect r = GetUndoRect(UndoTop);
    if (r.W > 0 && r.H > 0) {
        // The drop's tile range counts whole tiles from the box's first one; one more tile
        // reaches the box's last column and row when the box straddles a tile border.
        const int32_t dw = r.W + TileSize, dh = r.H + TileSize;
        entry.CopyRectTo(Image, 0, 0, r.W, r.H, r.X, r.Y);
        Image.DropPlainTilesInRect(r.X, r.Y, dw, dh);
        if (second != nullptr) {
            entry.CopyRectTo(*second, 0, 0, r.W, r.H, r.X, r.Y);
            second->DropPlainTilesInRect(r.X, r.Y, dw, dh);
        }
    }
    entry.SetSize(4, 4);
    UndoOrigins[std::size_t(UndoTop)] = {0, 0};
    FUndoSizes[std::size_t(UndoTop)] = {0, 0};
    UndoTop = Entry(UndoTop - 1);
    return r;
}

TPoint ThumbnailSizeOf(int32_t width, int32_t height) {
    const int32_t w = std::max(width, 1);
    const int32_t h = std::max(height, 1);
    // For 800 x 600, k is 0.0575 and 600 * k truncates to 34, so the thumbnail is 46 x 35. The
    // added 1 keeps the short side of a very long layer from becoming 0: 5000 x 10 gives 46 x 1.
    const float k = float(double(ThumbnailSide) / double(std::max(w, h)));
    if (h < w) return {ThumbnailSide, Trunc(double(h) * double(k)) + 1};
    return {Trunc(double(w) * double(k)) + 1, ThumbnailSide};
}

void TLayer::SizeThumbnail() {
    const TPoint size = ThumbnailSizeOf(GetWidth(), GetHeight());
    Thumbnail.SetSize(size.X, size.Y);
    Thumbnail.Fill(0xFFFFFFFF);
    FThumbnailFilled = true;
}

void TLayer::SetThumbnail(TTC thumbnail) {
    Thumbnail = std::move(thumbnail);
    FThumbnailFilled = false;
}

void TLayer::UpdateThumbnailRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (GetWidth() <= 0 || GetHeight() <= 0 || w < 1 || h < 1) return;
    // While the thumbnail holds a fill, none of its pixels come from the image, so a partial
    // update would leave the rest wrong.
    if (FThumbnailFilled) {
        Image.ShrinkTo(Thumbnail);
        FThumbnailFilled = false;
        return;
    }
    int32_t x0, x1, y0, y1;
    if (TShrinkAxis(GetWidth(), Thumbnail.Width).Touching(x, int64_t(x) + w - 1, x0, x1) &&
        TShrinkAxis(GetHeight(), Thumbnail.Height).Touching(y, int64_t(y) + h - 1, y0, y1))
        Image.ShrinkRectTo(Thumbnail, x0, y0, x1 - x0, y1 - y0);
}

void TLayer::UpdateThumbnailCells(const TShrinkCells& cells) {
    if (GetWidth() <= 0 || GetHeight() <= 0) return;
    if (FThumbnailFilled) {
        UpdateThumbnail();
        return;
    }
    cells.ForEachRun([&](int32_t first, int32_t last, int32_t row) {
        // The extents are passed as last minus first, so a run within one row has a height of 0.
        Image.ShrinkRectTo(Thumbnail, first, row, last - first, 0);
    });
}

void TLayer::TakeImage(TBlockImage&& image) {
    // The new image must already have this layer's neutral colour as its background, since nothing
    // here adjusts it. Thumbnail and undo ring stay as they were.
    Image = std::move(image);
}

void TLayer::Assign(TLayer& target) const {
    Image.CloneTo(target.Image);
    target.Thumbnail.SetSize(Thumbnail.Width, Thumbnail.Height);
    Thumbnail.CopyTo(target.Thumbnail, 0, 0);
    target.FThumbnailFilled = FThumbnailFilled;
    target.Opacity = Opacity;
    target.Visible = Visible;
    // Comes after the clone, so that a change of background works on the copied tiles and not on
    // the target's old ones.
    target.SetMode(Mode);
    for (std::size_t i = 0; i < UndoImages.size(); ++i) {
        target.UndoImages[i].SetSize(UndoImages[i].GetWidth(), UndoImages[i].GetHeight());
        UndoImages[i].CloneTo(target.UndoImages[i]);
        target.UndoOrigins[i] = UndoOrigins[i];
        target.FUndoSizes[i] = FUndoSizes[i];
    }
    target.UndoTop = UndoTop;
    target.UndoCount = UndoCount;
}

void TLayer::Clear() {
    Image.FreeTiles();
    Thumbnail.Fill(NeutralColor() | 0xFF000000u);
    // Makes the next thumbnail update reduce the whole image, whatever rectangle it is given.
    FThumbnailFilled = true;
}

void TLayer::Fill(SelectionSlot slot, uint32_t colour) {
    const uint32_t c = colour | 0xFF000000u;
    if (slot.Empty != 0 || slot.Mask == nullptr)
        Image.Fill(c);
    else
        Image.ColorThroughMask(*slot.Mask, 0, 0, GetWidth(), GetHeight(), c);
}

void TLayer::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    Image.FillRect(x, y, w, h, colour | 0xFF000000u);
}

void TLayer::EraseRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    Image.FillRect(x, y, w, h, NeutralColor() | 0xFF000000u);
}

void TLayer::Offset(int32_t dx, int32_t dy) {
    // The tiles move out whole and the image starts empty; missing tiles already read
    // as the neutral colour, so no fill is needed.
    TBlockImage moved = std::move(Image);
    const int32_t w = moved.GetWidth(), h = moved.GetHeight();
    Image.SetSize(w, h);
    // Only the part that stays on the canvas comes back; the rest is lost.
    const int64_t x0 = std::max<int64_t>(0, -int64_t(dx)),
                  x1 = std::min<int64_t>(w, int64_t(w) - dx);
    const int64_t y0 = std::max<int64_t>(0, -int64_t(dy)),
                  y1 = std::min<int64_t>(h, int64_t(h) - dy);
    // With a width of 100, dx = 30 copies columns 0 to 69 to 30, and dx = -30 copies 30 to 99 to
    // 0. A shift of 100 or more leaves x1 <= x0, and the layer stays empty.
    if (x1 > x0 && y1 > y0)
        moved.CopyRectTo(Image, int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0),
                         int32_t(x0 + dx), int32_t(y0 + dy));
    Image.DropPlainTiles();
}

void TLayer::FlipHorizontal() {
    Image.FlipHorizontal();
    Image.DropPlainTiles();
}

void TLayer::FlipVertical() {
    Image.FlipVertical();
    Image.DropPlainTiles();
}

void TLayer::Rotate180() {
    // Source and target are the same image here, so Rotate180To has to work in place.
    Image.Rotate180To(Image);
    Image.DropPlainTiles();
}

void TLayer::Negative() {
    Image.Invert();
    Image.DropPlainTiles();
}

int64_t TLayer::GetUsedBytes() const {
    // Undo entries are not included; GetUndoBytes counts them separately.
    return Image.GetUsedBytes() + int64_t(Thumbnail.Width) * Thumbnail.Height * 4;
}

int64_t TLayer::GetUndoBytes() const {
    int64_t bytes = 0;
    for (const TBlockImage& entry : UndoImages) bytes += entry.GetUsedBytes();
    return bytes;
}

} // namespace velmora
