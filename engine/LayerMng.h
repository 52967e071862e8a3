// The layer stack of a document: up to 24 layers over the paper colour, and the
// working-image cache that strokes paint into. It records no events and composites nothing.
#pragma once

#include "engine/Flow.h"
#include "engine/Layer.h"
#include "engine/SelectMng.h"

#include <array>
#include <cstdint>
#include <memory>

namespace velmora {

constexpr int32_t MaxLayers = 24;

class TLayerMng final {
public:
    TLayerMng(int32_t width, int32_t height);
    TLayerMng(const TLayerMng&) = delete;
    TLayerMng& operator=(const TLayerMng&) = delete;

    // Stores the size only; the caller resizes every layer.
    void SetSize(int32_t width, int32_t height);
    void SetPaperColor(uint32_t colour);
    uint32_t GetPaperColor() const { return PaperColor; }
    int32_t GetWidth() const { return Width; }
    int32_t GetHeight() const { return Height; }
    int32_t GetLastIndex() const { return LastIndex; }
    int32_t GetCount() const { return LastIndex + 1; }
    int32_t GetActiveIndex() const { return ActiveIndex; }
    bool IsIndex(int32_t index) const { return index >= 0 && index <= LastIndex; }
    TFlowImage& GetWorkCache() { return WorkCache; }
    const TFlowImage& GetWorkCache() const { return WorkCache; }
    // True while a stroke holds a slot of the cache; the structural operations, which
    // reset the cache, are refused then.
    bool StrokeOpen() const { return WorkCache.AnyLocked(); }

    // Structure. Each returns false when refused, with nothing changed.
    bool CanAdd() const { return LastIndex <= MaxLayers - 2; }
    bool CanDelete() const { return LastIndex != 0; }
    bool AddLayer(uint8_t mode);
    // A copy of the layer at index (the active one) on top, made active.
    bool DuplicateLayer(int32_t index);
    bool DeleteLayer(int32_t index);
    // The layer moves with its undo ring; to becomes active.
    bool MoveLayer(int32_t from, int32_t to);
    bool CanMergeVisible(uint8_t& mode, int32_t& first, int32_t& count) const;
    bool CanMergeVisible() const;
    bool MergeVisible();
    bool CanMergeDown(int32_t index) const { return index >= 1 && index <= LastIndex; }
    bool MergeDown(int32_t index);
    void CreateLayer(int32_t index, uint8_t mode);
    void FreeLayer(int32_t index);
    void CopyLayer(int32_t from, int32_t to);

    // Active layer and cache. false when the layer got no slot (every slot is locked).
    bool SetActive(int32_t index);
    bool ResetWorkImages(int32_t index);
    void LayerChanged(int32_t index);
    // The same for an edit that changed the rectangle only: the thumbnail is redrawn
    // over the pixels that show it.
    void LayerChanged(int32_t index, const TRect& changed);

    // Undo.
    void PushUndo(int32_t index);
    void PushUndoRect(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);
    bool CanUndo(int32_t index) const;
    // The restored rectangle; all zero when nothing was undone.
    TRect Undo(int32_t index);
    void ClearUndo(int32_t index);
    void ClearAllUndo();

    // Edits of one layer; the caller pushes the undo entry first.
    void FillLayer(SelectionSlot slot, int32_t index, uint32_t colour);
    void ClearLayer(int32_t index);
    void FlipLayerVertical(int32_t index);
    void FlipLayerHorizontal(int32_t index);
    void NegateLayer(int32_t index);
    void RotateLayer180(int32_t index);
    void OffsetLayer(int32_t index, int32_t dx, int32_t dy);
    void EraseRect(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h);
    void FillRect(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    // Through the current selection slot, which is cleared afterwards.
    void ErasePolygon(int32_t index, TSelectMng& selection, const TPoint* points, int32_t n);
    void FillPolygon(int32_t index, TSelectMng& selection, const TPoint* points, int32_t n,
                     uint32_t colour);
    // Replaces the layer's pixels by the bitmap placed at (0, 0). Pushes its own undo entry
    // of the whole layer, since every pixel of the layer may change: callers push nothing.
    void PasteBitmap(int32_t index, const TTC& bitmap);
    bool FlipVisibleVertical();
    bool FlipVisibleHorizontal();
    bool NegateVisible();
    bool RotateVisible180();

    // Settings; each stores only a different value and returns whether it changed.
    bool SetVisible(int32_t index, uint8_t visible);
    bool SetOpacity(int32_t index, uint8_t opacity);
    bool DragOpacity(int32_t index, uint8_t opacity) { return SetOpacity(index, opacity); }
    bool SetMode(int32_t index, uint8_t mode);
    void SoloVisible(int32_t index);

    // Getters; none, zero or false for an index outside the stack.
    TLayer* GetLayer(int32_t index);
    const TLayer* GetLayer(int32_t index) const;
    TBlockImage* GetImage(int32_t index);
    uint8_t GetMode(int32_t index) const;
    uint8_t GetOpacity(int32_t index) const;
    uint8_t GetVisible(int32_t index) const;
    const TTC* GetThumbnail(int32_t index) const;
    TBlockImage* GetWorkImage(int32_t index);
    TBlockChannel* GetWorkChannel(int32_t index);
    int64_t GetUsedBytes() const;
    int64_t GetUndoBytes() const;

    // Change stamps: what a layer shows (its pixels, eye, mode or opacity) or the paper
    // changed since a stamp was taken. Every operation of the stack notes its changes;
    // whoever changes a layer's image directly notes it with NoteChanged.
    void NoteChanged(int32_t index);
    // The newest change of the paper or of a layer below index.
    uint64_t ChangedBelow(int32_t index) const;
    // The newest change of the layer at index.
    uint64_t ChangedAt(int32_t index) const {
        return index >= 0 && index < MaxLayers ? FLayerChangedAt[std::size_t(index)] : 0;
    }

private:
    TLayer& L(int32_t index) { return *Layers[std::size_t(index)]; }
    const TLayer& L(int32_t index) const { return *Layers[std::size_t(index)]; }
    // The working copy follows the layer, then plain tiles go and the thumbnail is redrawn
    // over the changed rectangle.
    void Refresh(int32_t index, const TRect& changed);
    // Removes the layer object at index, moving the layers above down one place.
    void RemoveAt(int32_t index);
    // The whole layer as a changed rectangle.
    TRect Whole() const { return {0, 0, Width, Height}; }
    template <class Filter> void EditLayer(int32_t index, Filter filter, const TRect& changed);
    // Every layer counts as changed: the stack itself changed.
    void NoteAllChanged();
    template <class Filter> bool FilterVisible(Filter filter);
    void PolygonThroughSelection(int32_t index, TSelectMng& selection, const TPoint* points,
                                 int32_t n, uint32_t colour);

    uint32_t PaperColor = 0xFFFFFF;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t LastIndex = 0;
    int32_t ActiveIndex = 0;
    TFlowImage WorkCache;
    std::array<std::unique_ptr<TLayer>, MaxLayers> Layers;
    uint64_t FChangeClock = 0;
    uint64_t FPaperChanged = 0;
    std::array<uint64_t, MaxLayers> FLayerChangedAt{};
};

} // namespace velmora
