/*
 * Blends a picture's layers into Composite, shows that in a window and runs brush strokes. A
 * stroke goes through BeginStroke, StrokeTo and then EndStroke or AbortStroke; its dabs land in a
 * working image beside the layer, and the layer itself takes them only when EndStroke commits.
 * RefreshRect ties the parts together: it blends the changed rectangle with the working image in
 * place of the stroked layer, then brings the preview and the window up to date from Composite.
 * Open strokes are kept in FOpen, and at most one of them per layer holds the working image.
 */
#include "engine/Paper.h"

#include "engine/Pascal.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// A position as a stroke point records it: a saturated 16-bit integer.
float RecordedCoord(float v) {
    // The fraction is dropped for live strokes as well, so the brush sees the very positions that
    // a recorded point can hold.
    return static_cast<float>(TruncTo<int16_t>(v));
}

// The brush a stroke paints with: nothing but the kind and the header values,
// so a live stroke and its replay start from the same brush. The values go
// through the header twice: a value the header bounds on reading (a gamma of
// 0) comes back from the first pass as it comes back from any later one, as
// in a replay brush that was itself read from the header.
void LoadRecordedValues(const TStroke& from, TStroke& to) {
    TStroke decoded;
    decoded.SetKind(from.Kind);
    decoded.ApplyHeaderValues(from.GetHeaderValues());
    to.SetKind(from.Kind);
    to.ApplyHeaderValues(decoded.GetHeaderValues());
}

// The stroke's whole box clipped to the image's tile grid; empty when the stroke
// laid no dab.
TRect StrokeBox(const TStroke& brush, const TBlockImage& image) {
    if (brush.StrokeRegion.Empty) return {};
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    brush.GetStrokeRect(left, top, right, bottom);
    // Right and bottom are exclusive. The tile grid can reach past the canvas, so the box may take
    // in margin pixels beyond it; Commit deals with those.
    const int32_t x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int32_t x1 = std::min(right, image.GridWidth()),
                  y1 = std::min(bottom, image.GridHeight());
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Two-digit levels carry a leading space, so each text is four characters long. A level outside -2
// to 6 leaves the title without a percentage.
const char* ZoomText(int32_t level) {
    switch (level) {
    case -2:
        return " 25%";
    case -1:
        return " 50%";
    case 0:
        return "100%";
    case 1:
        return "150%";
    case 2:
        return "200%";
    case 3:
        return "300%";
    case 4:
        return "400%";
    case 5:
        return "600%";
    case 6:
        return "800%";
    default:
        return "";
    }
}

// A length in image pixels as window pixels at an unturned zoom level >= 0.
int64_t ScaleUp(int32_t level, int64_t v) {
    switch (level) {
    case 1:
        // Multiplying before halving keeps the half as long as possible: 5 gives 15 / 2 = 7. With
        // 64 bits the product of a 32-bit length cannot overflow.
        return 3 * v / 2;
    case 2:
        return 2 * v;
    case 3:
        return 3 * v;
    case 4:
        return 4 * v;
    case 5:
        return 6 * v;
    case 6:
        return 8 * v;
    default:
        return v;
    }
}

// Brings sums and differences worked out in 64 bits back to 32; one out of range stops at the
// limit instead of wrapping round.
int32_t Clamp32(int64_t v) {
    return ClampInt(v, INT32_MIN, INT32_MAX);
}

} // namespace

TPaper::TPaper() = default;
TPaper::~TPaper() = default;

bool TPaper::NewCanvas(const std::string& name, int32_t width, int32_t height) {
    // Tested before anything is touched, so a refused size leaves the present picture and its open
    // strokes as they were.
    if (!IsCanvasSize(width, height)) return false;
    // Open strokes hold layer numbers, change stamps and tile flags of the old canvas, so they
    // must go before the layers are replaced.
    ForgetStrokes();
    Name = name;
    Composite.SetSize(width, height);
    // Composite is filled directly, with no blending pass. It, the layers and the selection are
    // all made with the same width and height, which the compositing code depends on.
    Composite.Fill(0xFFFFFFFF);
    Layers = std::make_unique<TLayerMng>(width, height);
    Selection = std::make_unique<TSelectMng>(width, height);
    return true;
}

// An offline, unlocked 800 by 600 picture named a at zoom level 0 reads: <OFFLINE>  "a" 800*600 :
// 100%. Any other network state adds no prefix.
std::string TPaper::GetTitle() const {
    std::string title;
    if (NetState == nsOffline)
        title = "<OFFLINE> ";
    else if (NetState == nsNetworking)
        title = "<NETWORKING> ";
    if (Locked) title += "<LOCKED>";
    title += " \"" + Name + "\" ";
    title += std::to_string(Composite.Width) + "*" + std::to_string(Composite.Height);
    title += " : ";
    title += ZoomText(View.ZoomLevel);
    return title;
}

// ---- compositing ----

void TPaper::ApplyLayerTo(TTC& target, int32_t index, const TBlockImage& source, int32_t x,
                          int32_t y, int32_t w, int32_t h, int32_t dstX, int32_t dstY) const {
    // Opacity and mode come from the layer at index, while the pixels come from source, which may
    // be the working image of a stroke. A mode not listed below draws nothing.
    const uint8_t opacity = Layers->GetOpacity(index);
    switch (Layers->GetMode(index)) {
    case ModeMultiply:
        source.MulRectTo(target, x, y, w, h, dstX, dstY, opacity);
        break;
    case ModeAdd:
        source.AddRectTo(target, x, y, w, h, dstX, dstY, opacity);
        break;
    case ModeSubtract:
        source.SubRectTo(target, x, y, w, h, dstX, dstY, opacity);
        break;
    default:
        break;
    }
}

void TPaper::Recomposite() {
    RecompositeRect(0, 0, Composite.Width, Composite.Height);
}

void TPaper::RecompositeRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!HasCanvas() || !ClipFillRect(Composite.Width, Composite.Height, x, y, w, h)) return;
    // Index -1 matches no layer, so every layer is drawn from its own image and the dabs of a
    // stroke still open do not appear.
    CompositeRect(x, y, w, h, -1, nullptr);
}

namespace {

// Asks the processor to bring a tile's pixels into the cache.
void Prefetch(const TTC* tile) {
    if (tile == nullptr) return;
    const auto* p = reinterpret_cast<const char*>(tile->Bits.data());
    const std::size_t bytes = tile->Bits.size() * sizeof(uint32_t);
    for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
}

} // namespace

bool TPaper::KeepBelow(int32_t index) {
    // Nothing lies below the bottom layer but the paper.
    if (index < 1 || SlotOwner(index) == nullptr) return false;
    // The store of blended cells serves one layer at a time. The first stroked layer to ask claims
    // it; another gets false and is composited from the paper up. A layer without a slot owner is
    // turned away above, since no ending stroke would release its claim.
    if (FBelow.GetLayer() < 0)
        FBelow.Claim(index, Composite.Width, Composite.Height, Layers->ChangedBelow(index));
    if (FBelow.GetLayer() != index) return false;
    FBelow.Follow(Layers->ChangedBelow(index));
    return true;
}

// Builds a cell on first need and hands out the stored one afterwards. It is always a whole tile,
// however small the rectangle being refreshed. KeepBelow must have returned true first, as the
// claimed layer decides which layers go in.
const TTC& TPaper::BelowCell(int32_t tx, int32_t ty) {
    if (const TTC* cell = FBelow.Find(tx, ty)) return *cell;
    TTC& cell = FBelow.Make(tx, ty);
    // The paper colour is made fully opaque, whatever its top byte holds.
    cell.Fill(Layers->GetPaperColor() | 0xFF000000u);
    // The tiles stream from memory: the one after next comes in while one is blended.
    const int32_t below = FBelow.GetLayer();
    auto prefetch = [&](int32_t i) {
        if (i < below) Prefetch(Layers->GetImage(i)->GetTile(tx, ty));
    };
    prefetch(0);
    prefetch(1);
    for (int32_t i = 0; i < below; ++i) {
        prefetch(i + 2);
        if (Layers->GetVisible(i))
            ApplyLayerTo(cell, i, *Layers->GetImage(i), tx * TileSize, ty * TileSize, cell.Width,
                         cell.Height, 0, 0);
    }
    return cell;
}

void TPaper::ReleaseBelow(int32_t index) {
    // A stroke that ends on another layer must not throw away the cells of the one still being
    // painted.
    if (FBelow.GetLayer() == index) FBelow.Release();
}

// The rectangle must already lie on the canvas; both callers clip it. With work given, it stands
// in for the image of layer index, which is how an unfinished stroke becomes visible. With below
// set, blending starts at index on top of BelowCell, so KeepBelow must have agreed to that index.
void TPaper::CompositeRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t index,
                           const TBlockImage* work, bool below) {
    // Block by block of the tile grid, in a block-sized raster that stays in the
    // cache while every layer goes over it; then the block goes to the composite.
    TTC& block = FCompositeBlock;
    const uint32_t paper = Layers->GetPaperColor() | 0xFF000000u;
    const int32_t last = Layers->GetLastIndex();
    auto sourceOf = [&](int32_t i) -> const TBlockImage& {
        return i == index && work != nullptr ? *work : *Layers->GetImage(i);
    };
    for (int32_t by = y; by < y + h;) {
        // A block ends at the next tile edge, so it never spans two tiles. If TileSize were 128, y
        // = 100 with h = 200 would give heights of 28, 128 and 44.
        const int32_t bh = std::min(y + h, (by / TileSize + 1) * TileSize) - by;
        for (int32_t bx = x; bx < x + w;) {
            const int32_t bw = std::min(x + w, (bx / TileSize + 1) * TileSize) - bx;
            // Large blocks stream their tiles from memory: the next block's first tile,
            // and each next layer's, come in while this one is blended.
            const bool stream = bw * bh >= TileSize * TileSize / 4;
            const int32_t first = below ? index : 0;
            if (stream && bx + bw < x + w)
                Prefetch(sourceOf(first).GetTile(TBlock::TileOf(bx + bw), TBlock::TileOf(by)));
            if (below) {
                const int32_t tx = TBlock::TileOf(bx), ty = TBlock::TileOf(by);
                // Position inside the tile, since a cell from BelowCell starts at the tile's own
                // corner.
                const int32_t px = bx - tx * TileSize, py = by - ty * TileSize;
                BelowCell(tx, ty).CopyRectTo(block, px, py, bw, bh, 0, 0);
            } else {
                block.FillRect(0, 0, bw, bh, paper);
            }
            for (int32_t i = first; i <= last; ++i) {
                if (!Layers->GetVisible(i)) continue;
                if (stream && i < last)
                    Prefetch(sourceOf(i + 1).GetTile(TBlock::TileOf(bx), TBlock::TileOf(by)));
                ApplyLayerTo(block, i, sourceOf(i), bx, by, bw, bh, 0, 0);
            }
            block.CopyRectTo(Composite, 0, 0, bw, bh, bx, by);
            bx += bw;
        }
        by += bh;
    }
}

// Draws the composite with one layer displaced. The layer's pixels do not move, so a later
// Recomposite shows it back in its place.
void TPaper::RecompositeShifted(int32_t index, int32_t dx, int32_t dy) {
    if (!HasCanvas()) return;
    const int32_t w = Composite.Width, h = Composite.Height;
    // A shift of a whole side or more leaves nothing of the layer on the canvas.
    dx = std::clamp(dx, -w, w);
    dy = std::clamp(dy, -h, h);
    Composite.FillRect(0, 0, w, h, Layers->GetPaperColor() | 0xFF000000u);
    for (int32_t i = 0; i <= Layers->GetLastIndex(); ++i) {
        if (!Layers->GetVisible(i)) continue;
        const bool shifted = i == index;
        ApplyLayerTo(Composite, i, *Layers->GetImage(i), 0, 0, w, h, shifted ? dx : 0,
                     shifted ? dy : 0);
    }
}

// ---- painting ----

void TPaper::PaintWindow(IPaintTarget* window) {
    if (window == nullptr) return;
    const TPaintSize client = window->ClientSize();
    const float k = View.GetScale();
    // A turned or shrunk view is resampled into ViewCanvas, kept at the window's size. An unturned
    // view at level 0 or above is stretched straight from Composite.
    if (View.IsTurned() || View.ZoomLevel < 0) {
        if (client.Width < 1 || client.Height < 1) return;
        if (ViewCanvas.Width != client.Width || ViewCanvas.Height != client.Height)
            ViewCanvas.SetSize(client.Width, client.Height);
        int32_t cx = 0, cy = 0;
        View.GetViewCenter(client.Width, client.Height, cx, cy);
        // The step goes from window to image, hence the inverse: at a scale of 0.5 one window
        // pixel moves two image pixels.
        Composite.TransformTo(ViewCanvas, cx, cy, View.Angle, 1.0f / k);
        ViewCanvas.DrawToWindow(*window, 0, 0, false);
        return;
    }
    // Counts the whole image pixels that fit. A client width of 1000 at a scale of 1.5 gives 666,
    // drawn 999 wide; the canvas left beyond the scroll position may lower that.
    int32_t sw = Trunc(client.Width / double{k});
    int32_t sh = Trunc(client.Height / double{k});
    sw = Clamp32(std::min<int64_t>(sw, int64_t{Composite.Width} - View.ScrollX));
    sh = Clamp32(std::min<int64_t>(sh, int64_t{Composite.Height} - View.ScrollY));
    if (sw < 1 || sh < 1) return;
    const int32_t dw = Trunc(double{k} * sw), dh = Trunc(double{k} * sh);
    Composite.DrawRectToWindow(*window, View.ScrollX, View.ScrollY, sw, sh, View.MarginX,
                               View.MarginY, dw, dh);
}

void TPaper::PaintRect(IPaintTarget* window, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (window == nullptr || w < 1 || h < 1) return;
    const TPaintSize client = window->ClientSize();
    const float k = View.GetScale();
    if (View.IsTurned() || View.ZoomLevel < 0) {
        if (ViewCanvas.Width != client.Width || ViewCanvas.Height != client.Height) {
            // The view canvas no longer matches the window: the whole view is due.
            PaintWindow(window);
            return;
        }
        int32_t cx = 0, cy = 0;
        View.GetViewCenter(client.Width, client.Height, cx, cy);
        // Half the side of a window square that holds the rectangle at any angle: half the
        // diagonal of a square on its longer side, plus one for the truncation. For 100 by 40 at
        // scale 1 that is 70 + 1, so the side is 142.
        const int64_t d =
            int64_t{Trunc(k * static_cast<float>(std::max(w, h)) * std::sqrt(2.0f) / 2.0f)} + 1;
        // The offset of the rectangle's centre from the view centre, in window pixels. It is then
        // turned by minus the view angle and moved to the middle of the window.
        const float u =
            k * ((static_cast<float>(x) + static_cast<float>(w) / 2.0f) - static_cast<float>(cx));
        const float v =
            k * ((static_cast<float>(y) + static_cast<float>(h) / 2.0f) - static_cast<float>(cy));
        const float a = View.Angle;
        const float sx = std::cos(-a) * u - std::sin(-a) * v + static_cast<float>(client.Width / 2);
        const float sy =
            std::sin(-a) * u + std::cos(-a) * v + static_cast<float>(client.Height / 2);
        int64_t left = int64_t{Trunc(sx)} - d, top = int64_t{Trunc(sy)} - d, side = 2 * d;
        if (left + side <= 0 || top + side <= 0 || left >= client.Width || top >= client.Height)
            return;
        // Past this limit the square would cost more than the window is worth. The limit, with the
        // test above, also keeps the three values within 32 bits for the casts below.
        if (side > int64_t{client.Width} + client.Height) {
            // The square covers the window: recompute all of it.
            left = 0;
            top = 0;
            side = std::max(client.Width, client.Height);
        }
        const auto l = int32_t(left), t = int32_t(top), s = int32_t(side);
        // Only the square is recomputed; the rest of ViewCanvas keeps what earlier paints left.
        // After a change of zoom, angle or scroll the whole view therefore needs PaintWindow.
        Composite.TransformRectTo(ViewCanvas, cx, cy, l, t, s, s, a, 1.0f / k);
        ViewCanvas.DrawRectToWindow(*window, l, t, s, s, l, t, s, s);
        return;
    }
    x = std::max(x, 0);
    y = std::max(y, 0);
    w = Clamp32(std::min<int64_t>(w, int64_t{Composite.Width} - x));
    h = Clamp32(std::min<int64_t>(h, int64_t{Composite.Height} - y));
    if (w < 1 || h < 1) return;
    const int32_t level = View.ZoomLevel;
    // At level 3 with an origin of 5, image column 10 lands on window column 3 * 10 + 5 = 35.
    const int32_t dx = Clamp32(ScaleUp(level, x) + View.OriginX());
    const int32_t dy = Clamp32(ScaleUp(level, y) + View.OriginY());
    Composite.DrawRectToWindow(*window, x, y, w, h, dx, dy, Clamp32(ScaleUp(level, w)),
                               Clamp32(ScaleUp(level, h)));
}

// ---- the stroke road ----

int32_t TPaper::FindOpen(const TStroke& stroke) const {
    // A stroke is known by the address of the caller's brush, so that object must stay in place
    // from BeginStroke until the stroke ends.
    for (int32_t i = 0; i < MaxOpenStrokes; ++i)
        if (FOpen[std::size_t(i)] && FOpen[std::size_t(i)]->Owner == &stroke) return i;
    return -1;
}

const TPaper::TOpenStroke* TPaper::SlotOwner(int32_t layer) const {
    for (const auto& open : FOpen)
        if (open && open->HasSlot && open->Layer == layer) return open.get();
    return nullptr;
}

std::unique_ptr<TPaper::TOpenStroke> TPaper::TakeOpen(const TStroke& stroke) {
    const int32_t i = FindOpen(stroke);
    if (i < 0) return nullptr;
    // The move leaves a null entry, which frees the place for a new stroke and hides this one from
    // SlotOwner.
    return std::move(FOpen[std::size_t(i)]);
}

// Nothing is committed, recorded for undo or redrawn. Later calls with those brushes find no open
// stroke and do nothing.
void TPaper::ForgetStrokes() {
    for (auto& open : FOpen) open.reset();
    FBelow.Release();
}

bool TPaper::StrokeHasSlot(const TStroke& stroke) const {
    const int32_t i = FindOpen(stroke);
    return i >= 0 && FOpen[std::size_t(i)]->HasSlot;
}

// Strokes that are open without a slot count too.
bool TPaper::AnyStrokeOpen() const {
    return std::any_of(FOpen.begin(), FOpen.end(),
                       [](const auto& open) { return open != nullptr; });
}

// True means the stroke paints. False means either that it was refused or that it opened without a
// slot: then it still takes samples and a place in FOpen, and still has to be ended.
bool TPaper::BeginStroke(TStroke& stroke, float x, float y, float p) {
    if (!HasCanvas() || !Layers->IsIndex(stroke.Layer)) return false;
    // A brush opens one stroke at a time: an unfinished one is closed first.
    if (FindOpen(stroke) >= 0) EndStroke(stroke, nullptr);
    const auto free = std::find(FOpen.begin(), FOpen.end(), nullptr);
    if (free == FOpen.end()) return false;

    auto open = std::make_unique<TOpenStroke>();
    open->Owner = &stroke;
    open->Layer = stroke.Layer;
    LoadRecordedValues(stroke, open->Brush);
    TLayer& layer = *Layers->GetLayer(open->Layer);
    TFlowImage& cache = Layers->GetWorkCache();
    // A slot held by another open stroke is never shared.
    open->HasSlot = SlotOwner(open->Layer) == nullptr && cache.Acquire(open->Layer, layer.Image);
    // The lock stays on for the whole stroke; EndStroke and AbortStroke set it back to 0.
    if (open->HasSlot) cache.SetLock(open->Layer, 1);
    open->Thumbnail.Reset(layer.GetWidth(), layer.GetHeight(), layer.Thumbnail.Width,
                          layer.Thumbnail.Height);
    // One flag per tile of the grid, row by row. ShowPainted sets them and Commit copies by them.
    open->PaintedTiles.assign(
        std::size_t(layer.Image.GridColumns()) * std::size_t(layer.Image.GridRows()), 0);
    // Lets Commit tell whether the layer was changed by something else while the stroke was open.
    open->LayerStamp = Layers->ChangedAt(open->Layer);
    open->Brush.BeginStroke(layer.Image, RecordedCoord(x), RecordedCoord(y), QuantizePressure(p));
    stroke.CopySamplingFrom(open->Brush);
    // Read before the move below, which leaves open null.
    const bool painting = open->HasSlot;
    *free = std::move(open);
    return painting;
}

void TPaper::StrokeTo(TStroke& stroke, IPaintTarget* window, float x, float y, float p) {
    const int32_t i = FindOpen(stroke);
    if (i < 0) return;
    TOpenStroke& open = *FOpen[std::size_t(i)];
    // Sampling goes on even without a slot, so the state copied back to the caller's brush
    // advances though nothing is drawn.
    open.Brush.AddSample(RecordedCoord(x), RecordedCoord(y), QuantizePressure(p));
    if (open.HasSlot && Layers->IsIndex(open.Layer)) {
        TFlowImage& cache = Layers->GetWorkCache();
        TBlockImage* work = cache.FindImage(open.Layer);
        TBlockChannel* coverage = cache.FindChannel(open.Layer);
        if (work != nullptr && coverage != nullptr) {
            // Dabs go to the working image and the coverage; the layer's own image is passed
            // beside them and still holds the picture from before the stroke.
            open.Brush.DrawSegment(*work, *coverage, *Layers->GetImage(open.Layer));
            int32_t left = 0, top = 0, right = 0, bottom = 0;
            open.Brush.GetSegmentRect(left, top, right, bottom);
            ShowPainted(window, open, left, top, right, bottom);
        }
    }
    stroke.CopySamplingFrom(open.Brush);
}

TRect TPaper::EndStroke(TStroke& stroke, IPaintTarget* window) {
    // Once taken out, the stroke no longer owns its slot in the eyes of SlotOwner, so the final
    // refresh cannot claim the cells below again.
    const std::unique_ptr<TOpenStroke> open = TakeOpen(stroke);
    if (!open) return {};
    stroke.CopySamplingFrom(open->Brush);
    // Done before the layer number is checked, so the cells are released even when the layer has
    // gone.
    if (open->HasSlot) ReleaseBelow(open->Layer);
    if (!open->HasSlot || !Layers->IsIndex(open->Layer)) return {};
    const int32_t index = open->Layer;
    TLayer& layer = *Layers->GetLayer(index);
    TFlowImage& cache = Layers->GetWorkCache();
    TBlockImage* work = cache.FindImage(index);
    TBlockChannel* coverage = cache.FindChannel(index);
    const TRect box = StrokeBox(open->Brush, layer.Image);
    // One undo entry per stroke, an empty one when it laid no dab.
    Layers->PushUndoRect(index, box.X, box.Y, box.W, box.H);
    // The undo entry above has to come first, while the layer still holds its pixels from before
    // the stroke.
    if (work != nullptr && box.W > 0) {
        Commit(*open, *work, layer.Image, box);
        Layers->NoteChanged(index);
    }
    // Coverage left behind would carry over into later painting on this layer. It also has to be
    // gone before the refresh below, where a pen would colour through it.
    if (coverage != nullptr && box.W > 0) coverage->ClearRect(box.X, box.Y, box.W, box.H);
    cache.SetLock(index, 0);
    if (box.W > 0) layer.UpdateThumbnailCells(open->Thumbnail);
    if (NetState == nsNetworking && box.W > 0)
        RefreshRect(window, open->Brush, box.X, box.Y, box.X + box.W, box.Y + box.H);
    return box;
}

// The layer was never written during the stroke, so dropping the dabs means refilling the working
// image from it. No undo entry is made.
void TPaper::AbortStroke(TStroke& stroke, IPaintTarget* window) {
    const std::unique_ptr<TOpenStroke> open = TakeOpen(stroke);
    if (!open) return;
    stroke.CopySamplingFrom(open->Brush);
    if (open->HasSlot) ReleaseBelow(open->Layer);
    if (!open->HasSlot || !Layers->IsIndex(open->Layer)) return;
    const int32_t index = open->Layer;
    TFlowImage& cache = Layers->GetWorkCache();
    cache.SetLock(index, 0);
    cache.Refresh(index, *Layers->GetImage(index));
    // Must precede the refresh: a pen stroke is coloured anew from its coverage there and would
    // reappear.
    if (TBlockChannel* coverage = cache.FindChannel(index)) coverage->FreeTiles();
    const TRect box = StrokeBox(open->Brush, *Layers->GetImage(index));
    // Needed in every network state, since the dropped dabs are still in Composite and on the
    // window.
    if (box.W > 0) RefreshRect(window, open->Brush, box.X, box.Y, box.X + box.W, box.Y + box.H);
}

void TPaper::Commit(const TOpenStroke& open, TBlockImage& work, TBlockImage& image,
                    const TRect& box) {
    const int32_t columns = image.GridColumns();
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    // Skipping unflagged tiles is sound only while the layer is as BeginStroke found it. If its
    // stamp has moved, every tile of the box is copied.
    const bool whole = Layers->ChangedAt(open.Layer) != open.LayerStamp;
    for (int32_t ty = TBlock::TileOf(box.Y); ty <= TBlock::TileOf(box.Y + box.H - 1); ++ty) {
        for (int32_t tx = TBlock::TileOf(box.X); tx <= TBlock::TileOf(box.X + box.W - 1); ++tx) {
            if (!whole &&
                !open.PaintedTiles[std::size_t(ty) * std::size_t(columns) + std::size_t(tx)])
                continue;
            int32_t x = std::max(box.X, tx * TileSize), y = std::max(box.Y, ty * TileSize);
            // Stops at the box, the tile or the canvas edge, whichever is nearest, so no margin
            // pixel enters the layer. With a canvas 150 wide, a box from 100 to 200 is copied up
            // to 150.
            const int32_t x1 = std::min({box.X + box.W, (tx + 1) * TileSize, width});
            const int32_t y1 = std::min({box.Y + box.H, (ty + 1) * TileSize, height});
            if (x1 > x && y1 > y) work.CopyRectTo(image, x, y, x1 - x, y1 - y, x, y);
        }
    }
    // Dabs that reached past the canvas left pixels in the working image's margin; the
    // layer holds none there, and the working image follows it: its tiles wholly past
    // the canvas go, and the rest of the margin takes the layer's pixels.
    for (int32_t ty = TBlock::TileOf(box.Y); ty <= TBlock::TileOf(box.Y + box.H - 1); ++ty)
        for (int32_t tx = TBlock::TileOf(box.X); tx <= TBlock::TileOf(box.X + box.W - 1); ++tx)
            if (tx * TileSize >= width || ty * TileSize >= height) work.FreeTile(tx, ty);
    // The parts of the box right of the canvas and below it. On a canvas 800 wide, a box from 700
    // to 850 gives a strip 50 wide at 800; one ending at 780 gives -20, which the clip test turns
    // down.
    const TRect strips[2] = {{width, box.Y, box.X + box.W - width, box.H},
                             {box.X, height, box.W, box.Y + box.H - height}};
    for (TRect s : strips)
        if (ClipFillRect(work.GridWidth(), work.GridHeight(), s.X, s.Y, s.W, s.H))
            image.CopyRectTo(work, s.X, s.Y, s.W, s.H, s.X, s.Y);
}

void TPaper::ShowPainted(IPaintTarget* window, TOpenStroke& open, int32_t left, int32_t top,
                         int32_t right, int32_t bottom) {
    // Subtracted in 64 bits because the edges of a segment far off the canvas may lie more than an
    // int apart.
    const auto w = int32_t(std::min<int64_t>(int64_t(right) - left, INT32_MAX));
    const auto h = int32_t(std::min<int64_t>(int64_t(bottom) - top, INT32_MAX));
    open.Thumbnail.Mark(left, top, w, h);
    const TBlockImage& image = *Layers->GetImage(open.Layer);
    int32_t x = left, y = top, cw = w, ch = h;
    // Clipped to the grid and not to the canvas, so the flag index stays in range while tiles in
    // the margin are still flagged.
    if (ClipFillRect(image.GridWidth(), image.GridHeight(), x, y, cw, ch)) {
        const int32_t columns = image.GridColumns();
        for (int32_t ty = TBlock::TileOf(y); ty <= TBlock::TileOf(y + ch - 1); ++ty)
            for (int32_t tx = TBlock::TileOf(x); tx <= TBlock::TileOf(x + cw - 1); ++tx)
                open.PaintedTiles[std::size_t(ty) * std::size_t(columns) + std::size_t(tx)] = 1;
    }
    RefreshRect(window, open.Brush, left, top, right, bottom);
}

void TPaper::RefreshStrokeRect(IPaintTarget* window, const TStroke& stroke, int32_t left,
                               int32_t top, int32_t right, int32_t bottom) {
    const int32_t i = FindOpen(stroke);
    // An open stroke is refreshed with its own recorded brush, as its layer and colour may differ
    // from what the caller's brush holds by now.
    RefreshRect(window, i >= 0 ? FOpen[std::size_t(i)]->Brush : stroke, left, top, right, bottom);
}

// The edges may lie anywhere, as they are clipped here. The working image is brought up to date
// first where the brush needs it, then the composite, the preview and the window.
void TPaper::RefreshRect(IPaintTarget* window, const TStroke& brush, int32_t left, int32_t top,
                         int32_t right, int32_t bottom) {
    if (!HasCanvas()) return;
    const int32_t cw = Composite.Width, ch = Composite.Height;
    if (right < 0 || bottom < 0 || left > cw || top > ch) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, cw);
    bottom = std::min(bottom, ch);
    const int32_t w = right - left, h = bottom - top;
    if (w < 1 || h < 1) return;

    const int32_t index = brush.Layer;
    TFlowImage& cache = Layers->GetWorkCache();
    TBlockImage* work = Layers->IsIndex(index) ? cache.FindImage(index) : nullptr;
    const TBlockChannel* coverage = work != nullptr ? cache.FindChannel(index) : nullptr;
    if (work != nullptr && coverage != nullptr) {
        // The working rectangle follows the coverage of the stroke that holds the slot.
        const TOpenStroke* owner = SlotOwner(index);
        const TStroke& painter = owner != nullptr ? owner->Brush : brush;
        const TBlockImage& image = *Layers->GetImage(index);
        // A pen's rectangle is rebuilt from the untouched layer and coloured once through the
        // whole coverage, so repeated refreshes do not lay colour over colour.
        if (painter.Kind == bkPen) {
            image.CopyRectTo(*work, left, top, w, h, left, top);
            work->ColorThroughMask(*coverage, left, top, w, h, painter.Color);
        } else if (painter.Kind == bkBlur2) {
            // The blur likewise reads the layer and writes the working image. Other kinds keep the
            // pixels that DrawSegment left there.
            image.BlurMaskedRectTo(*work, *coverage, left, top, w, h);
        }
    }
    // KeepBelow is asked only when a working image exists; otherwise all layers are blended from
    // the paper up.
    CompositeRect(left, top, w, h, index, work, work != nullptr && KeepBelow(index));
    // The preview and the window both read Composite, so they follow the blending.
    UpdateThumbnailRect(left, top, w, h);
    PaintRect(window, left, top, w, h);
}

// ---- preview image ----

void TPaper::UpdateThumbnail() {
    UpdateThumbnailRect(0, 0, Composite.Width, Composite.Height);
}

void TPaper::UpdateThumbnailRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t x0, x1, y0, y1;
    // Finds the preview pixels that the rectangle touches and recomputes those whole; x1 and y1
    // are exclusive. The four bounds have no value until both Touching calls succeed, which the
    // chain of tests ensures before they are used.
    if (w >= 1 && h >= 1 &&
        TShrinkAxis(Composite.Width, PreviewImage.Width).Touching(x, int64_t(x) + w - 1, x0, x1) &&
        TShrinkAxis(Composite.Height, PreviewImage.Height).Touching(y, int64_t(y) + h - 1, y0, y1))
        Composite.ShrinkRectTo(PreviewImage, x0, y0, x1 - x0, y1 - y0);
}

} // namespace velmora
