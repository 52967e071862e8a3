/*
 * Holds an ordered stack of paintable layers and runs edits, undo, merges and settings on it.
 * Layers in use occupy indices 0 to LastIndex, and L() dereferences a slot unchecked, so an index
 * from outside is tested before use. An edit changes the layer's own image; its working copy in
 * WorkCache, the plain tiles and the thumbnail then follow. The cache is looked up by layer index,
 * so operations that renumber layers reset it and call SetActive afterwards, and they are refused
 * while a stroke is open. Changes are stamped from one rising clock, which readers compare through
 * ChangedAt and ChangedBelow.
 */
#include "engine/LayerMng.h"

#include "engine/Pascal.h"

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// Brings a side into 1 to MaxBlockSide: 0 or -5 becomes 1, so the rasters built later from Width
// and Height have at least one pixel.
int32_t CanvasSide(int32_t side) {
    return ClampInt(side, 1, MaxBlockSide);
}

} // namespace

// LastIndex starts at 0, so the stack counts one layer before one exists. Slot 0 has to be filled
// here before L(0) or SetActive dereferences it.
TLayerMng::TLayerMng(int32_t width, int32_t height)
    : Width(CanvasSide(width)), Height(CanvasSide(height)) {
    CreateLayer(0, ModeMultiply);
    L(0).Clear();
    SetActive(0);
}

// Layers created after this take the new size through CreateLayer. The layers are stamped as
// changed even when the size stays the same.
void TLayerMng::SetSize(int32_t width, int32_t height) {
    Width = CanvasSide(width);
    Height = CanvasSide(height);
    NoteAllChanged();
}

// Only a different colour moves the clock, so setting the same one again leaves the result of
// ChangedBelow as it was.
void TLayerMng::SetPaperColor(uint32_t colour) {
    if (colour != PaperColor) FPaperChanged = ++FChangeClock;
    PaperColor = colour;
}

// The clock is raised before it is stored, so the first stamp is 1 and a stamp of 0 means that no
// change was noted. An index outside the array is ignored, which lets FreeLayer pass its index on
// unchecked.
void TLayerMng::NoteChanged(int32_t index) {
    if (index >= 0 && index < MaxLayers) FLayerChangedAt[std::size_t(index)] = ++FChangeClock;
}

// The slots share one new stamp, larger than any taken before, so a comparison reports a change
// for whichever layer now sits at an index. The paper keeps its own stamp.
void TLayerMng::NoteAllChanged() {
    ++FChangeClock;
    FLayerChangedAt.fill(FChangeClock);
}

// With the paper at 3 and layers 0, 1 and 2 at 5, 9 and 4, index 0 gives 3, index 1 gives 5 and
// index 2 gives 9. The layer at index itself is not counted.
uint64_t TLayerMng::ChangedBelow(int32_t index) const {
    uint64_t newest = FPaperChanged;
    for (int32_t i = 0; i < std::min(index, MaxLayers); ++i)
        newest = std::max(newest, FLayerChangedAt[std::size_t(i)]);
    return newest;
}

// The limit is the size of the array, not of the stack, and LastIndex is not altered here:
// AddLayer and DuplicateLayer raise it themselves before the call. A layer already in the slot is
// destroyed.
void TLayerMng::CreateLayer(int32_t index, uint8_t mode) {
    if (index < 0 || index >= MaxLayers) return;
    Layers[std::size_t(index)] = std::make_unique<TLayer>(mode);
    L(index).SetSize(Width, Height);
    NoteChanged(index);
}

void TLayerMng::FreeLayer(int32_t index) {
    if (index >= 0 && index < MaxLayers) Layers[std::size_t(index)].reset();
    NoteChanged(index);
}

void TLayerMng::CopyLayer(int32_t from, int32_t to) {
    if (!IsIndex(from) || !IsIndex(to) || from == to) return;
    L(from).Assign(L(to));
    L(to).Image.DropPlainTiles();
    NoteChanged(to);
}

// Needs a valid index. Removing 1 from A B C D gives A C D, and LastIndex goes from 3 to 2. Only
// pointers move, so references to the other layers stay valid, but the cache and ActiveIndex still
// follow the old numbering until the caller resets the one and sets the other.
void TLayerMng::RemoveAt(int32_t index) {
    NoteAllChanged();
    Layers[std::size_t(index)].reset();
    for (int32_t i = index; i < LastIndex; ++i) {
        Layers[std::size_t(i)] = std::move(Layers[std::size_t(i + 1)]);
        L(i).Image.DropPlainTiles();
    }
    --LastIndex;
}

// Refusals are tested before LastIndex moves, so a false result leaves the stack as it was. The
// highest LastIndex that still allows an addition is 22; the new layer then takes slot 23, the
// last one.
bool TLayerMng::AddLayer(uint8_t mode) {
    if (!CanAdd() || !IsLayerMode(mode) || StrokeOpen()) return false;
    ++LastIndex;
    CreateLayer(LastIndex, mode);
    L(LastIndex).Clear();
    // The reset has to come before SetActive, or the slot that SetActive acquires would be dropped
    // again.
    WorkCache.Reset();
    SetActive(LastIndex);
    return true;
}

bool TLayerMng::DuplicateLayer(int32_t index) {
    if (!IsIndex(index) || !CanAdd() || StrokeOpen()) return false;
    ++LastIndex;
    CreateLayer(LastIndex, L(index).GetMode());
    CopyLayer(index, LastIndex);
    L(index).UpdateThumbnail();
    WorkCache.Reset();
    SetActive(LastIndex);
    return true;
}

bool TLayerMng::DeleteLayer(int32_t index) {
    if (!IsIndex(index) || !CanDelete() || StrokeOpen()) return false;
    RemoveAt(index);
    WorkCache.Reset();
    // RemoveAt has already lowered LastIndex. Deleting index 2 of three layers selects 1, while
    // deleting index 0 selects the layer that moved down into 0.
    SetActive(std::min(index, LastIndex));
    return true;
}

// Rotates only the slots between the two places, so the other layers keep their order. In A B C D,
// moving 3 to 1 gives A D B C, and moving 1 to 3 gives A C D B.
bool TLayerMng::MoveLayer(int32_t from, int32_t to) {
    if (!IsIndex(from) || !IsIndex(to) || from == to || StrokeOpen()) return false;
    const auto f = std::size_t(from), t = std::size_t(to);
    if (to < from)
        std::rotate(Layers.begin() + std::ptrdiff_t(t), Layers.begin() + std::ptrdiff_t(f),
                    Layers.begin() + std::ptrdiff_t(f) + 1);
    else
        std::rotate(Layers.begin() + std::ptrdiff_t(f), Layers.begin() + std::ptrdiff_t(f) + 1,
                    Layers.begin() + std::ptrdiff_t(t) + 1);
    NoteAllChanged();
    for (int32_t i = std::min(from, to); i <= std::max(from, to); ++i) L(i).Image.DropPlainTiles();
    WorkCache.Reset();
    SetActive(to);
    return true;
}

// The three results are filled in even when the answer is false. If layer 0 is hidden and layers 1
// and 2 are visible add layers, first is 1, count is 2 and the answer is true. With nothing
// visible, first stays -1 and count 0.
bool TLayerMng::CanMergeVisible(uint8_t& mode, int32_t& first, int32_t& count) const {
    bool sameMode = true;
    count = 0;
    first = -1;
    mode = ModeMultiply;
    for (int32_t i = 0; i <= LastIndex; ++i) {
        if (L(i).GetVisible() == 0) continue;
        if (count == 0) {
            first = i;
            mode = L(i).GetMode();
        } else if (L(i).GetMode() != mode) {
            sameMode = false;
        }
        ++count;
    }
    return count >= 2 && sameMode;
}

bool TLayerMng::CanMergeVisible() const {
    uint8_t mode;
    int32_t first, count;
    return CanMergeVisible(mode, first, count);
}

bool TLayerMng::MergeVisible() {
    uint8_t mode;
    int32_t first, count;
    if (StrokeOpen() || !CanMergeVisible(mode, first, count)) return false;
    // A multiply pair merges into its product. An add pair merges into its sum; so does a
    // subtract pair, since a subtract layer's pixels are the amounts it takes away.
    const uint32_t start = mode == ModeMultiply ? 0xFFFFFFFFu : 0xFF000000u;
    auto apply = [&](const TLayer& layer, TTC& raster) {
        if (mode == ModeMultiply)
            layer.Image.MulTo(raster, 0, 0, layer.GetOpacity());
        else
            layer.Image.AddTo(raster, 0, 0, layer.GetOpacity());
    };
    TTC raster(Width, Height);
    // Each round folds the nearest visible layer above first into first, then removes it, until no
    // visible layer is left above. Hidden layers in between are passed over and stay in the stack.
    for (;;) {
        int32_t next = -1;
        for (int32_t i = first + 1; i <= LastIndex && next < 0; ++i)
            if (L(i).GetVisible() != 0) next = i;
        if (next < 0) break;
        // The raster is refilled for each pair with a value that leaves the first layer's pixels
        // unchanged: white as the factor of a product, black as the term of a sum.
        raster.Fill(start);
        apply(L(first), raster);
        apply(L(next), raster);
        L(first).Image.LoadFromTTC(raster);
        // The opacity is now worked into the stored pixels. At 255 the next round does not apply
        // it a second time.
        L(first).SetOpacity(255);
        NoteChanged(first);
        // The removed layer lies above first, so first keeps its index, and the next search finds
        // the layers that moved down.
        RemoveAt(next);
    }
    for (int32_t i = 0; i <= LastIndex; ++i) L(i).Image.DropPlainTiles();
    L(first).UpdateThumbnail();
    WorkCache.Reset();
    SetActive(0);
    return true;
}

bool TLayerMng::MergeDown(int32_t index) {
    if (!CanMergeDown(index) || StrokeOpen()) return false;
    TLayer& lower = L(index - 1);
    const TLayer& upper = L(index);
    TTC raster(Width, Height);
    raster.Fill(lower.NeutralColor());
    lower.Image.DrawTo(raster, 0, 0);
    // A subtract layer holds what it takes away: an added upper layer takes away less,
    // a subtracted one more.
    const bool lowerSubtracts = lower.GetMode() == ModeSubtract;
    // Take a lower subtract layer that holds 50 and an upper value of 20 at full opacity: an upper
    // add layer leaves 30 to take away, an upper subtract layer makes it 70.
    switch (upper.GetMode()) {
    case ModeAdd:
        if (lowerSubtracts)
            upper.Image.SubTo(raster, 0, 0, upper.GetOpacity());
        else
            upper.Image.AddTo(raster, 0, 0, upper.GetOpacity());
        break;
    case ModeSubtract:
        if (lowerSubtracts)
            upper.Image.AddTo(raster, 0, 0, upper.GetOpacity());
        else
            upper.Image.SubTo(raster, 0, 0, upper.GetOpacity());
        break;
    default:
        upper.Image.MulTo(raster, 0, 0, upper.GetOpacity());
        break;
    }
    lower.Image.LoadFromTTC(raster);
    lower.Image.DropPlainTiles();
    NoteChanged(index - 1);
    // This destroys the object that upper refers to, so its pixels, mode and opacity have to be
    // used before this point.
    RemoveAt(index);
    L(index - 1).UpdateThumbnail();
    WorkCache.Reset();
    SetActive(index - 1);
    return true;
}

// ActiveIndex moves even when no slot could be acquired, so for a valid index false speaks of the
// cache and not of the selection. An index outside the stack changes nothing.
bool TLayerMng::SetActive(int32_t index) {
    if (!IsIndex(index)) return false;
    const bool held = WorkCache.Acquire(index, L(index).Image);
    ActiveIndex = index;
    return held;
}

// The cache goes first: if it cannot be reset, the layer's tiles stay untouched. SetActive then
// acquires a slot from the image whose plain tiles are gone.
bool TLayerMng::ResetWorkImages(int32_t index) {
    if (!IsIndex(index) || !WorkCache.Reset()) return false;
    L(index).Image.DropPlainTiles();
    return SetActive(index);
}

void TLayerMng::LayerChanged(int32_t index) {
    LayerChanged(index, Whole());
}

// The thumbnail comes last because the cells to redraw are known only after the drop. The given
// rectangle is marked first, and each tile dropped from the layer adds its own area, which may lie
// outside that rectangle.
void TLayerMng::LayerChanged(int32_t index, const TRect& changed) {
    if (!IsIndex(index)) return;
    NoteChanged(index);
    if (TBlockImage* work = WorkCache.FindImage(index)) work->DropPlainTiles();
    TLayer& layer = L(index);
    TShrinkCells cells;
    cells.Reset(Width, Height, layer.Thumbnail.Width, layer.Thumbnail.Height);
    cells.Mark(changed.X, changed.Y, changed.W, changed.H);
    // A dropped tile reads its pixels' alpha bytes as the background's.
    layer.Image.DropPlainTiles([&](int32_t tx, int32_t ty) {
        cells.Mark(tx * TileSize, ty * TileSize, TileSize, TileSize);
    });
    layer.UpdateThumbnailCells(cells);
}

// The working copy has to be refreshed before LayerChanged, which drops the plain tiles of both
// images.
void TLayerMng::Refresh(int32_t index, const TRect& changed) {
    WorkCache.Refresh(index, L(index).Image);
    LayerChanged(index, changed);
}

void TLayerMng::PushUndo(int32_t index) {
    if (IsIndex(index)) L(index).PushUndo();
}

void TLayerMng::PushUndoRect(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (IsIndex(index)) L(index).PushUndoRect(x, y, w, h);
}

bool TLayerMng::CanUndo(int32_t index) const {
    return IsIndex(index) && L(index).GetUndoCount() >= 1;
}

TRect TLayerMng::Undo(int32_t index) {
    if (!CanUndo(index)) return {};
    // Tries to get the layer a slot first, so that the pop can be given the working image as well
    // as the layer's own.
    WorkCache.Acquire(index, L(index).Image);
    const TRect r = L(index).PopUndo(WorkCache.FindImage(index));
    NoteChanged(index);
    // The pop also drops plain tiles up to a tile around the rectangle.
    if (r.W > 0 && r.H > 0)
        L(index).UpdateThumbnailRect(r.X - 2 * TileSize, r.Y - 2 * TileSize, r.W + 4 * TileSize,
                                     r.H + 4 * TileSize);
    return r;
}

void TLayerMng::ClearUndo(int32_t index) {
    if (IsIndex(index)) L(index).ClearUndo();
}

void TLayerMng::ClearAllUndo() {
    for (int32_t i = 0; i <= LastIndex; ++i) L(i).ClearUndo();
}

// The common path of the one-layer edits. The filter works on the layer, not on the working copy,
// and Refresh carries the result over. The changed rectangle has to cover what the filter touches,
// since the thumbnail is redrawn from it.
template <class Filter>
void TLayerMng::EditLayer(int32_t index, Filter filter, const TRect& changed) {
    if (!IsIndex(index)) return;
    WorkCache.Acquire(index, L(index).Image);
    filter(L(index));
    Refresh(index, changed);
}

void TLayerMng::FillLayer(SelectionSlot slot, int32_t index, uint32_t colour) {
    EditLayer(
        index, [&](TLayer& l) { l.Fill(slot, colour); }, Whole());
}

void TLayerMng::ClearLayer(int32_t index) {
    EditLayer(
        index, [](TLayer& l) { l.Clear(); }, Whole());
}

void TLayerMng::FlipLayerVertical(int32_t index) {
    EditLayer(
        index, [](TLayer& l) { l.FlipVertical(); }, Whole());
}

void TLayerMng::FlipLayerHorizontal(int32_t index) {
    EditLayer(
        index, [](TLayer& l) { l.FlipHorizontal(); }, Whole());
}

void TLayerMng::NegateLayer(int32_t index) {
    EditLayer(
        index, [](TLayer& l) { l.Negative(); }, Whole());
}

void TLayerMng::RotateLayer180(int32_t index) {
    EditLayer(
        index, [](TLayer& l) { l.Rotate180(); }, Whole());
}

void TLayerMng::OffsetLayer(int32_t index, int32_t dx, int32_t dy) {
    EditLayer(
        index, [&](TLayer& l) { l.Offset(dx, dy); }, Whole());
}

void TLayerMng::EraseRect(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h) {
    EditLayer(index, [&](TLayer& l) { l.EraseRect(x, y, w, h); }, {x, y, w, h});
}

void TLayerMng::FillRect(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h,
                         uint32_t colour) {
    EditLayer(index, [&](TLayer& l) { l.FillRect(x, y, w, h, colour); }, {x, y, w, h});
}

// The index is tested before the selection is touched, so an invalid one leaves the selection as
// it was. The polygon is put into the current slot first because FillLayer paints through that
// slot.
void TLayerMng::PolygonThroughSelection(int32_t index, TSelectMng& selection, const TPoint* points,
                                        int32_t n, uint32_t colour) {
    if (!IsIndex(index)) return;
    selection.ApplyPolygon(selection.GetCurrentIndex(), points, n);
    FillLayer(selection.GetCurrent(), index, colour);
    selection.Clear(0);
}

// Erasing is a fill with the layer's neutral colour. The index is tested here too, since L(index)
// is read before the shared method can test it.
void TLayerMng::ErasePolygon(int32_t index, TSelectMng& selection, const TPoint* points,
                             int32_t n) {
    if (IsIndex(index))
        PolygonThroughSelection(index, selection, points, n, L(index).NeutralColor());
}

void TLayerMng::FillPolygon(int32_t index, TSelectMng& selection, const TPoint* points, int32_t n,
                            uint32_t colour) {
    PolygonThroughSelection(index, selection, points, n, colour);
}

// The undo entry has to be pushed while the layer still holds its old pixels. A bitmap of 300 by
// 100 on a canvas of 200 by 200 is cut to a raster of 200 by 100.
void TLayerMng::PasteBitmap(int32_t index, const TTC& bitmap) {
    if (!IsIndex(index)) return;
    TLayer& layer = L(index);
    layer.PushUndo();
    // Only the part on the canvas is kept.
    TTC raster(std::min(bitmap.Width, Width), std::min(bitmap.Height, Height));
    bitmap.CopyRectTo(raster, 0, 0, raster.Width, raster.Height, 0, 0);
    // Sets the top byte of each pixel to 255, whatever the bitmap held there.
    raster.OrPixels(0xFF000000u);
    layer.Image.LoadFromTTC(raster);
    layer.Image.DropPlainTiles();
    Refresh(index, Whole());
}

// Changes several layers at once, so the whole cache is reset afterwards and only the active layer
// acquires a slot again. No undo entry is pushed here. The result is true even when no layer is
// visible; false means that a stroke is open.
template <class Filter> bool TLayerMng::FilterVisible(Filter filter) {
    if (StrokeOpen()) return false;
    for (int32_t i = 0; i <= LastIndex; ++i) {
        if (L(i).GetVisible() == 0) continue;
        filter(L(i));
        L(i).UpdateThumbnail();
        NoteChanged(i);
    }
    ResetWorkImages(ActiveIndex);
    return true;
}

bool TLayerMng::FlipVisibleVertical() {
    return FilterVisible([](TLayer& l) { l.FlipVertical(); });
}

bool TLayerMng::FlipVisibleHorizontal() {
    return FilterVisible([](TLayer& l) { l.FlipHorizontal(); });
}

bool TLayerMng::NegateVisible() {
    return FilterVisible([](TLayer& l) { l.Negative(); });
}

bool TLayerMng::RotateVisible180() {
    return FilterVisible([](TLayer& l) { l.Rotate180(); });
}

// Only the stamp moves besides the setting: pixels, working copy and thumbnail stay as they are.
// SetOpacity works the same way.
bool TLayerMng::SetVisible(int32_t index, uint8_t visible) {
    if (!IsIndex(index) || L(index).GetVisible() == visible) return false;
    L(index).SetVisible(visible);
    NoteChanged(index);
    return true;
}

bool TLayerMng::SetOpacity(int32_t index, uint8_t opacity) {
    if (!IsIndex(index) || L(index).GetOpacity() == opacity) return false;
    L(index).SetOpacity(opacity);
    NoteChanged(index);
    return true;
}

bool TLayerMng::SetMode(int32_t index, uint8_t mode) {
    if (!IsIndex(index) || !IsLayerMode(mode) || L(index).GetMode() == mode) return false;
    L(index).SetMode(mode);
    // A locked slot may hold stroke pixels that the layer does not have yet, so copying the layer
    // over it would lose them. In the other case the copy is taken again from the layer.
    TBlockImage* work = WorkCache.FindImage(index);
    if (work != nullptr && WorkCache.IsLocked(index))
        ChangeBackground(*work, L(index).NeutralColor()); // keeps the open stroke's pixels
    else
        WorkCache.Refresh(index, L(index).Image);
    LayerChanged(index);
    return true;
}

void TLayerMng::SoloVisible(int32_t index) {
    if (!IsIndex(index)) return;
    const bool wasVisible = L(index).GetVisible() != 0;
    for (int32_t i = 0; i <= LastIndex; ++i) L(i).SetVisible(wasVisible ? 1 : 0);
    L(index).SetVisible(wasVisible ? 0 : 1);
    NoteAllChanged();
}

// The pointer refers to the layer object itself. It stays valid when MoveLayer changes the order,
// but not once the layer is deleted or merged into another.
TLayer* TLayerMng::GetLayer(int32_t index) {
    return IsIndex(index) ? &L(index) : nullptr;
}

const TLayer* TLayerMng::GetLayer(int32_t index) const {
    return IsIndex(index) ? &L(index) : nullptr;
}

TBlockImage* TLayerMng::GetImage(int32_t index) {
    return IsIndex(index) ? &L(index).Image : nullptr;
}

uint8_t TLayerMng::GetMode(int32_t index) const {
    return IsIndex(index) ? L(index).GetMode() : uint8_t(0);
}

uint8_t TLayerMng::GetOpacity(int32_t index) const {
    return IsIndex(index) ? L(index).GetOpacity() : uint8_t(0);
}

uint8_t TLayerMng::GetVisible(int32_t index) const {
    return IsIndex(index) ? L(index).GetVisible() : uint8_t(0);
}

const TTC* TLayerMng::GetThumbnail(int32_t index) const {
    return IsIndex(index) ? &L(index).Thumbnail : nullptr;
}

// Null can also mean that a valid layer holds no slot in the cache at present.
TBlockImage* TLayerMng::GetWorkImage(int32_t index) {
    return IsIndex(index) ? WorkCache.FindImage(index) : nullptr;
}

TBlockChannel* TLayerMng::GetWorkChannel(int32_t index) {
    return IsIndex(index) ? WorkCache.FindChannel(index) : nullptr;
}

// Counts the cache as well as the layers, so the total changes when working images come and go.
int64_t TLayerMng::GetUsedBytes() const {
    int64_t bytes = WorkCache.GetUsedBytes();
    for (int32_t i = 0; i <= LastIndex; ++i) bytes += L(i).GetUsedBytes();
    return bytes;
}

int64_t TLayerMng::GetUndoBytes() const {
    int64_t bytes = 0;
    for (int32_t i = 0; i <= LastIndex; ++i) bytes += L(i).GetUndoBytes();
    return bytes;
}

} // namespace velmora
