// One open picture: its layer stack over the paper colour, the composite of the
// visible layers, the view that paints it into a window, its selection slots,
// its title state and the road of a pen stroke from the first point to the commit.
#pragma once

#include "engine/BelowComposite.h"
#include "engine/Display.h"
#include "engine/LayerMng.h"
#include "engine/PaperFile.h"
#include "engine/SelectMng.h"
#include "engine/Stroke.h"
#include "engine/TrueCnvsDC.h"
#include "platform/PaintTarget.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

// Canvas sides every document keeps to; larger or smaller sizes are refused.
inline constexpr int32_t MinCanvasSide = 1;
inline constexpr int32_t MaxCanvasSide = 5000;
static_assert(DefaultImageSide == MaxCanvasSide, "pictures are read at canvas size");

constexpr bool IsCanvasSize(int32_t width, int32_t height) {
    return width >= MinCanvasSide && width <= MaxCanvasSide && height >= MinCanvasSide &&
           height <= MaxCanvasSide;
}

// Values of TPaper::NetState.
inline constexpr uint8_t nsOffline = 0;
inline constexpr uint8_t nsNetworking = 1;

// Strokes open at once: one per network member, with room for the user's own brush.
inline constexpr int32_t MaxOpenStrokes = 8;

class TEventPacket;

// The layers a stream's sender may change in a network document; offline every
// sender may change every layer.
struct TLayerRange {
    int32_t First = 0;
    int32_t Last = MaxLayers - 1;
    // The host's snapshot at a join sets the opacity of layers it does not own.
    bool AnyOpacity = false;

    bool Has(int32_t index) const { return index >= First && index <= Last; }
};

class TPaper final {
public:
    TPaper();
    ~TPaper();
    TPaper(const TPaper&) = delete;
    TPaper& operator=(const TPaper&) = delete;

    std::string Name = "NONAME";
    uint8_t EventsIncomplete = 0;
    uint8_t Locked = 0;
    uint8_t NetState = nsOffline;
    int32_t MemberIndex = 0;
    int32_t MemberCount = 0;
    TTCDC Composite;     // canvas-sized: the paper colour with the visible layers over it
    TTCDC ViewCanvas;    // client-sized: the turned or reduced view
    TTCDC PreviewCanvas; // drawing buffer of the preview window
    TTCDC PreviewImage;  // reduced copy of the composite
    std::unique_ptr<TLayerMng> Layers;     // none until the canvas exists
    std::unique_ptr<TSelectMng> Selection; // none until the canvas exists
    TDisplay View;

    bool HasCanvas() const { return Layers != nullptr; }
    int32_t GetWidth() const { return HasCanvas() ? Composite.Width : 0; }
    int32_t GetHeight() const { return HasCanvas() ? Composite.Height : 0; }

    // A white canvas with one empty multiply layer over white paper, replacing the
    // old one and forgetting every open stroke. false (nothing changed) for a size
    // outside 1..MaxCanvasSide.
    bool NewCanvas(const std::string& name, int32_t width, int32_t height);

    void SetMemberIndex(int32_t index) { MemberIndex = index; }
    void SetMemberCount(int32_t count) { MemberCount = count; }
    void SetNetState(uint8_t state) { NetState = state; }
    void SetEventsIncomplete(uint8_t flag) { EventsIncomplete = flag; }
    void SetLocked(uint8_t flag) { Locked = flag; }

    // The window caption: network tag, lock tag, quoted name, size and zoom.
    std::string GetTitle() const;

    // Compositing from the layers' images (never their working copies).
    void Recomposite();
    void RecompositeRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // The whole composite with the layer at index drawn displaced by (dx, dy).
    void RecompositeShifted(int32_t index, int32_t dx, int32_t dy);

    // Painting; a null window paints nothing.
    void PaintWindow(IPaintTarget* window);
    // The part of the view that shows the composite rectangle.
    void PaintRect(IPaintTarget* window, int32_t x, int32_t y, int32_t w, int32_t h);

    // The stroke road. A stroke is known by its brush; it paints with its own copy of
    // the brush values as its stroke header carries them, at positions and pressures
    // as its points carry them, and the brush's sampling state follows that copy.
    // A stroke whose layer got no working-image slot consumes its points and paints,
    // pushes and commits nothing. Returns whether the stroke was opened with a slot.
    bool BeginStroke(TStroke& stroke, float x, float y, float p);
    void StrokeTo(TStroke& stroke, IPaintTarget* window, float x, float y, float p);
    // Pushes the stroke's box (clipped to the tile grid) onto the layer's undo ring,
    // commits the working image, clears the coverage and unlocks; returns that box,
    // all zero when the stroke painted nothing.
    TRect EndStroke(TStroke& stroke, IPaintTarget* window);
    // Drops an open stroke unfinished: the working image is the layer again, the
    // coverage is cleared, the slot freed and the box shown without the stroke.
    void AbortStroke(TStroke& stroke, IPaintTarget* window);
    bool IsStrokeOpen(const TStroke& stroke) const { return FindOpen(stroke) >= 0; }
    bool StrokeHasSlot(const TStroke& stroke) const;
    bool AnyStrokeOpen() const;
    // Cells of the composite kept below an open stroke's layer.
    const TBelowComposite& GetBelow() const { return FBelow; }
    // Recomputes (pen, new blur), composites and paints the box (right and bottom
    // exclusive) touched by the stroke.
    void RefreshStrokeRect(IPaintTarget* window, const TStroke& stroke, int32_t left, int32_t top,
                           int32_t right, int32_t bottom);

    void UpdateThumbnail();
    // Recomputes the preview pixels that read a pixel of the composite rectangle.
    void UpdateThumbnailRect(int32_t x, int32_t y, int32_t w, int32_t h);

    // Replay (PaperReplay.cpp). Applies the packet's next event, or the next point
    // of the stroke it is replaying, with the sender's replay brush; waits, consuming
    // nothing, while the event is incomplete. refresh: the document changed without
    // being painted. code: the event's code, not written while waiting or for a
    // stroke point. false after the end mark or a code outside the event table.
    // skipped, when given: the call consumed an event without carrying it out (a
    // structural event in a network document, a layer the sender may not change,
    // fields that do not fit, no canvas, a stroke without a working-image slot, the
    // end mark or a code outside the table); false for waits and stroke points.
    bool ReplayStep(TEventPacket& packet, TStroke& stroke, IPaintTarget* window, bool& refresh,
                    uint16_t& code, const TLayerRange& sender = {}, bool* skipped = nullptr);
    // The rectangle tool and its replay: the rectangle goes onto the layer's undo ring
    // (clipped to the tile grid), then its part on the canvas is erased or filled.
    // Returns that part; all zero, and nothing pushed, for a negative size or a
    // missing layer.
    TRect EraseRect(int32_t layer, int32_t x, int32_t y, int32_t w, int32_t h);
    TRect FillRect(int32_t layer, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);

    // Canvas operations (PaperCanvas.cpp). They neither recomposite, paint nor clear
    // the undo rings: the caller records the clear-undo event, clears the rings,
    // recomposites and repaints. Each returns false, with nothing changed, for a size
    // outside 1..MaxCanvasSide, without a canvas, or while a stroke is open.
    void ResizeCanvas(int32_t width, int32_t height);
    // anchor 0..8: top left, top centre, ... bottom right; any other value as 0.
    bool ChangeCanvasSize(int32_t width, int32_t height, int32_t anchor);
    bool ChangeResolution(int32_t width, int32_t height);
    bool Rotate90(uint8_t clockwise);
    // One straight stroke of the brush at pressure 1, from point to point.
    void DrawLine(TStroke& stroke, IPaintTarget* window, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2);
    // Bytes in use by the document.
    int64_t GetMemoryUsage() const;

    // The layered document file (PaperFile.cpp). Saving writes the packet's stream
    // as the event section through a temporary file and leaves the packet as it is.
    TDocSaveStatus SaveToFile(const std::string& path, const TEventPacket& packet) const;
    // Reads a document and its record into the packet; a refused file changes
    // neither the document nor the packet.
    TDocLoadStatus LoadFromFile(const std::string& path, TEventPacket& packet);

private:
    struct TOpenStroke {
        const TStroke* Owner = nullptr;
        TStroke Brush; // the values the stroke's record carries
        int32_t Layer = -1;
        bool HasSlot = false;
        // The layer's thumbnail pixels that read a pixel the stroke painted.
        TShrinkCells Thumbnail;
        // The tiles of the layer's grid the stroke painted in: only they can differ
        // between the working image and the layer, unless the layer changed after the
        // stroke began, at that change stamp.
        std::vector<uint8_t> PaintedTiles;
        uint64_t LayerStamp = 0;
    };

    int32_t FindOpen(const TStroke& stroke) const;
    // The open stroke whose slot holds the layer, or null.
    const TOpenStroke* SlotOwner(int32_t layer) const;
    // Removes the open stroke of the brush and hands it over.
    std::unique_ptr<TOpenStroke> TakeOpen(const TStroke& stroke);
    void ForgetStrokes();
    // Fills the composite rectangle with the paper and applies every visible layer's
    // image over it; the layer at index uses work instead when work is given. With
    // below, the paper and the layers under index come from the kept cells.
    void CompositeRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t index,
                       const TBlockImage* work, bool below = false);
    // Whether the cells below the layer are kept for a refresh of its open stroke;
    // claims the keep when it is free and forgets cells that the layers below outdated.
    bool KeepBelow(int32_t index);
    // The kept cell of tile (tx, ty) below the kept layer, made when missing.
    const TTC& BelowCell(int32_t tx, int32_t ty);
    // Ends the keep when it belongs to the layer.
    void ReleaseBelow(int32_t index);
    // Applies the source with the layer's mode and opacity onto the target rectangle.
    void ApplyLayerTo(TTC& target, int32_t index, const TBlockImage& source, int32_t x, int32_t y,
                      int32_t w, int32_t h, int32_t dstX, int32_t dstY) const;
    void RefreshRect(IPaintTarget* window, const TStroke& brush, int32_t left, int32_t top,
                     int32_t right, int32_t bottom);
    // Copies the painted part of the box from the working image into the layer, on
    // the canvas only, and leaves nothing beyond the canvas in the working image.
    void Commit(const TOpenStroke& open, TBlockImage& work, TBlockImage& image, const TRect& box);
    // Refreshes the box (right and bottom exclusive) that the open stroke painted.
    void ShowPainted(IPaintTarget* window, TOpenStroke& open, int32_t left, int32_t top,
                     int32_t right, int32_t bottom);
    // The canvas-operation frame: each layer drawn into a raster of the old size,
    // its image resized, then put(layer, raster) writes the new pixels.
    template <class Put> bool ReplaceLayers(int32_t width, int32_t height, Put put);

    std::array<std::unique_ptr<TOpenStroke>, MaxOpenStrokes> FOpen;
    // The composite below the layer of one open stroke, while that stroke is open.
    TBelowComposite FBelow;
    // The block-sized raster CompositeRect blends in, kept to spare an allocation per call.
    TTC FCompositeBlock{TileSize, TileSize};
};

} // namespace velmora
