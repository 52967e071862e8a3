// One layer: tiled pixels, blend mode, visibility, opacity, thumbnail and an undo ring.
#pragma once

#include "engine/Block.h"
#include "engine/Pascal.h"
#include "engine/SelectMng.h"
#include "engine/ShrinkCells.h"
#include "engine/TrueCnvs.h"

#include <array>
#include <cstdint>

namespace velmora {

// Blend mode of a layer, stored as a byte in events and files.
enum LayerMode : uint8_t { ModeMultiply = 0, ModeAdd = 1, ModeSubtract = 2 };

constexpr bool IsLayerMode(int32_t mode) {
    return mode >= ModeMultiply && mode <= ModeSubtract;
}

// The colour that leaves the picture below unchanged: white for multiply, black otherwise.
constexpr uint32_t NeutralColorOf(uint8_t mode) {
    return mode == ModeMultiply ? 0xFFFFFFu : 0x000000u;
}

constexpr int32_t UndoDepth = 8;
constexpr int32_t ThumbnailSide = 46;

struct TRect {
    int32_t X = 0, Y = 0, W = 0, H = 0;
    bool operator==(const TRect&) const = default;
};

// Changes what missing tiles stand for without changing any pixel: missing tiles are
// first made real in the current background, then tiles plain in the new one are dropped.
// Nothing happens when the background already is the new one.
void ChangeBackground(TBlockImage& image, uint32_t back);

// The thumbnail size of a width x height layer: ThumbnailSide pixels on the long side.
TPoint ThumbnailSizeOf(int32_t width, int32_t height);

class TLayer final {
public:
    explicit TLayer(uint8_t mode);
    TLayer(const TLayer&) = delete;
    TLayer& operator=(const TLayer&) = delete;

    // The pixels; BackColor always equals NeutralColor().
    TBlockImage Image;
    // Reduced copy for the layer list, ThumbnailSide pixels on the long side.
    TTC Thumbnail;

    uint32_t NeutralColor() const { return NeutralColorOf(Mode); }
    uint8_t GetMode() const { return Mode; }
    uint8_t GetVisible() const { return Visible; }
    uint8_t GetOpacity() const { return Opacity; }
    int32_t GetWidth() const { return Image.GetWidth(); }
    int32_t GetHeight() const { return Image.GetHeight(); }

    // Resizes the image (content dropped), sizes the thumbnail and clears the undo ring.
    void SetSize(int32_t width, int32_t height);
    void SetVisible(uint8_t visible) { Visible = visible; }
    void SetOpacity(uint8_t opacity) { Opacity = opacity; }
    // Pixels stay; only the meaning of a missing tile changes. Modes above 2 are ignored.
    void SetMode(uint8_t mode);

    // Undo ring of UndoDepth entries; the oldest is overwritten, there is no redo.
    void ClearUndo();
    void PushUndo();
    // The box is clipped to the tiled area first; what lies outside can never be restored.
    void PushUndoRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Pastes the newest entry back into the image and into second (when given); only
    // when GetUndoCount() >= 1. Returns the restored rectangle.
    TRect PopUndo(TBlockImage* second);
    int32_t GetUndoTop() const { return UndoTop; }
    int32_t GetUndoCount() const { return UndoCount; }
    const TBlockImage& GetUndoImage(int32_t entry) const { return UndoImages[Entry(entry)]; }
    // The rectangle the entry restores: its origin and its stored size.
    TRect GetUndoRect(int32_t entry) const;
    void SetUndoOrigin(int32_t entry, TPoint origin) { UndoOrigins[Entry(entry)] = origin; }
    void SetUndoTop(int32_t top) { UndoTop = Entry(top); }
    void SetUndoCount(int32_t count) { UndoCount = ClampInt(count, 0, UndoDepth); }

    void SizeThumbnail();
    void UpdateThumbnail() { UpdateThumbnailRect(0, 0, GetWidth(), GetHeight()); }
    // Recomputes the thumbnail pixels that read a pixel of the image rectangle, or the
    // whole thumbnail while it holds a fill instead of a reduction of the image.
    void UpdateThumbnailRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // The same for the marked thumbnail pixels; the marks are for this layer's sizes.
    void UpdateThumbnailCells(const TShrinkCells& cells);
    // A reduction of the image made elsewhere (by the document reader) as the thumbnail.
    void SetThumbnail(TTC thumbnail);

    // Makes target, already of this layer's size, an exact copy including the undo ring.
    void Assign(TLayer& target) const;
    // Takes over the pixels of a read document (its thumbnail goes through SetThumbnail).
    void TakeImage(TBlockImage&& image);

    void Clear();
    void Fill(SelectionSlot slot, uint32_t colour);
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    void EraseRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void Offset(int32_t dx, int32_t dy);
    void FlipHorizontal();
    void FlipVertical();
    void Rotate180();
    void Negative();

    int64_t GetUsedBytes() const;
    int64_t GetUndoBytes() const;

private:
    static int32_t Entry(int32_t i) { return i & (UndoDepth - 1); }
    // Advances the ring and returns the new top entry, sized w x h in the neutral colour.
    TBlockImage& NextEntry(int32_t x, int32_t y, int32_t w, int32_t h);

    // The thumbnail holds a fill (SizeThumbnail, Clear), not a reduction of the image.
    bool FThumbnailFilled = true;
    uint8_t Visible = 1;
    uint8_t Opacity = 255;
    uint8_t Mode = ModeMultiply;
    int32_t UndoTop = 0;
    int32_t UndoCount = 0;
    std::array<TBlockImage, UndoDepth> UndoImages;
    std::array<TPoint, UndoDepth> UndoOrigins{};
    // Stored size of each entry; an entry picture holds at most MaxBlockSide per side,
    // one less than the tiled area of the largest canvas.
    std::array<TPoint, UndoDepth> FUndoSizes{};
};

} // namespace velmora
