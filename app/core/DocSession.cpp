/*
 * Applies the user's edits to the paper and records each as an event in the session's own packet.
 * An edit checks that it may record, limits its arguments, records them and only then changes the
 * picture, so a refused recording leaves the picture untouched and both sides use the same values.
 * Size and whole-picture commands also require an offline paper without open strokes, and finish
 * by clearing undo in the record and the layers. Pasting is the exception: it records no picture
 * event and marks the events incomplete instead.
 */
#include "app/core/DocSession.h"

#include "engine/Channel.h"
#include "engine/Pascal.h"
#include "engine/TrueCnvs.h"

#include <utility>
#include <vector>

namespace velmora {

namespace {

// Keeps a coordinate within a signed 16-bit value: 40000 becomes 32767.
int32_t Clamp16(int32_t v) {
    return ClampInt(v, INT16_MIN, INT16_MAX);
}

int32_t ClampCorner(int32_t v) {
    return ClampInt(v, -MaxRectCorner, MaxRectCorner);
}

// The cast keeps only the low byte, so the three helpers split $1280FF into $12, $80 and $FF.
uint8_t Red(uint32_t colour) {
    return uint8_t(colour >> 16);
}
uint8_t Green(uint32_t colour) {
    return uint8_t(colour >> 8);
}
uint8_t Blue(uint32_t colour) {
    return uint8_t(colour);
}

} // namespace

int32_t TDocSession::OwnIndex() const {
    const int32_t i = FPaper.MemberIndex;
    return i >= 0 && i < RecorderCount ? i : -1;
}

TEventPacket& TDocSession::OwnPacket() {
    // Falls back to packet 0 so that there is always a packet to refer to. Callers that record
    // must check OwnIndex first, or they would write into a packet that is not theirs.
    return FPackets[std::size_t(OwnIndex() < 0 ? 0 : OwnIndex())];
}

const TEventPacket& TDocSession::OwnPacket() const {
    return FPackets[std::size_t(OwnIndex() < 0 ? 0 : OwnIndex())];
}

bool TDocSession::MayRecordEdit() const {
    // The index is tested before OwnPacket is asked, so the fallback packet never grants
    // permission.
    return !FReplaying && OwnIndex() >= 0 && FPaper.HasCanvas() && OwnPacket().MayRecord();
}

std::optional<TRect> TDocSession::CommitRect(bool fill, int32_t x0, int32_t y0, int32_t x1,
                                             int32_t y1, uint32_t colour) {
    if (!MayRecordEdit()) return std::nullopt;
    // Corners are limited first and then ordered, so width and height cannot be negative. Corners
    // (50, 10) and (20, 40) give x 20, y 10, w 30, h 30, and the returned area, two pixels wider
    // on each side, is 18, 8, 34, 34.
    x0 = ClampCorner(x0);
    y0 = ClampCorner(y0);
    x1 = ClampCorner(x1);
    y1 = ClampCorner(y1);
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    const int32_t w = x1 - x0, h = y1 - y0;
    const int32_t layer = ActiveLayer();
    colour = PixelToColor(colour);
    TEventPacket& own = OwnPacket();
    if (fill) {
        if (!own.RecordFillRect(layer, x0, y0, w, h, Red(colour), Green(colour), Blue(colour)))
            return std::nullopt;
        FPaper.FillRect(layer, x0, y0, w, h, colour);
    } else {
        if (!own.RecordEraseRect(layer, x0, y0, w, h)) return std::nullopt;
        FPaper.EraseRect(layer, x0, y0, w, h);
    }
    return TRect{x0 - 2, y0 - 2, w + 4, h + 4};
}

std::optional<TRect> TDocSession::FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                           uint32_t colour) {
    return CommitRect(true, x0, y0, x1, y1, colour);
}

std::optional<TRect> TDocSession::EraseRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return CommitRect(false, x0, y0, x1, y1, 0);
}

std::optional<TRect> TDocSession::CommitPolygon(bool fill, const TPoint* points, int32_t n,
                                                uint32_t colour) {
    if (!MayRecordEdit() || points == nullptr || n < 3) return std::nullopt;
    // Points beyond MaxEventPoints are dropped here, before the bounds are taken, so the box, the
    // event and the painted shape all come from the same points.
    std::vector<TPoint> shape(std::size_t(n < MaxEventPoints ? n : MaxEventPoints));
    for (std::size_t i = 0; i < shape.size(); ++i)
        shape[i] = {Clamp16(points[i].X), Clamp16(points[i].Y)};
    const int32_t count = int32_t(shape.size());
    TRect box;
    GetPointsBounds(shape.data(), count, box.X, box.Y, box.W, box.H);
    const int32_t layer = ActiveLayer();
    colour = PixelToColor(colour);
    TEventPacket& own = OwnPacket();
    const bool recorded = fill ? own.RecordFillPolygon(layer, shape.data(), count, Red(colour),
                                                       Green(colour), Blue(colour))
                               : own.RecordErasePolygon(layer, shape.data(), count);
    if (!recorded) return std::nullopt;
    TLayerMng& layers = *FPaper.Layers;
    // The undo step covers just the polygon's box and must be taken before painting, while the old
    // pixels are still there. It comes after the recording, so a refused event leaves no stray
    // step.
    layers.PushUndoRect(layer, box.X, box.Y, box.W, box.H);
    if (fill)
        layers.FillPolygon(layer, *FPaper.Selection, shape.data(), count, colour);
    else
        layers.ErasePolygon(layer, *FPaper.Selection, shape.data(), count);
    return box;
}

std::optional<TRect> TDocSession::FillPolygon(const TPoint* points, int32_t n, uint32_t colour) {
    return CommitPolygon(true, points, n, colour);
}

std::optional<TRect> TDocSession::ErasePolygon(const TPoint* points, int32_t n) {
    return CommitPolygon(false, points, n, 0);
}

bool TDocSession::DrawLine(TStroke& brush, IPaintTarget* window, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1) {
    if (!MayRecordEdit()) return false;
    x0 = Clamp16(x0);
    y0 = Clamp16(y0);
    x1 = Clamp16(x1);
    y1 = Clamp16(y1);
    // The layer has to be set before recording, since the event and the painting both take the
    // brush as it is now.
    brush.SetLayer(ActiveLayer());
    if (!OwnPacket().RecordLine(brush, x0, y0, x1, y1)) return false;
    FPaper.DrawLine(brush, window, x0, y0, x1, y1);
    return true;
}

std::optional<TRect> TDocSession::OffsetLayer(int32_t dx, int32_t dy) {
    if (!MayRecordEdit()) return std::nullopt;
    dx = Clamp16(dx);
    dy = Clamp16(dy);
    const int32_t layer = ActiveLayer();
    if (!OwnPacket().RecordOffsetLayer(layer, dx, dy)) return std::nullopt;
    // Undo is saved between recording and moving: later it would hold the shifted pixels, earlier
    // it would remain after a refusal.
    FPaper.Layers->PushUndo(layer);
    FPaper.Layers->OffsetLayer(layer, dx, dy);
    return TRect{0, 0, FPaper.GetWidth(), FPaper.GetHeight()};
}

std::optional<TRect> TDocSession::ClearActiveLayer() {
    if (!MayRecordEdit()) return std::nullopt;
    const int32_t layer = ActiveLayer();
    if (!OwnPacket().RecordClearLayer(layer)) return std::nullopt;
    FPaper.Layers->PushUndo(layer);
    FPaper.Layers->ClearLayer(layer);
    return TRect{0, 0, FPaper.GetWidth(), FPaper.GetHeight()};
}

std::optional<TRect> TDocSession::FillActiveLayer(uint32_t colour) {
    if (!MayRecordEdit()) return std::nullopt;
    const int32_t layer = ActiveLayer();
    colour = PixelToColor(colour);
    if (!OwnPacket().RecordFillLayer(layer, Red(colour), Green(colour), Blue(colour)))
        return std::nullopt;
    FPaper.Layers->PushUndo(layer);
    // The fill is given the current selection, but the returned area is the whole canvas whatever
    // is selected.
    FPaper.Layers->FillLayer(FPaper.Selection->GetCurrent(), layer, colour);
    return TRect{0, 0, FPaper.GetWidth(), FPaper.GetHeight()};
}

std::optional<TRect> TDocSession::UndoActiveLayer() {
    if (!MayRecordEdit()) return std::nullopt;
    const int32_t layer = ActiveLayer();
    if (!OwnPacket().RecordUndo(layer)) return std::nullopt;
    // The area to repaint comes from the undo itself, while moving, clearing and filling a layer
    // report the whole canvas.
    return FPaper.Layers->Undo(layer);
}

bool TDocSession::PickColor(TStroke& brush, int32_t x, int32_t y, bool fromActiveLayer) {
    // Picking records nothing, so it does not ask MayRecordEdit and works during a replay too; an
    // open stroke in the own packet blocks it.
    if (!FPaper.HasCanvas() || OwnPacket().StrokeOpen) return false;
    const TBlockImage* layer = FPaper.Layers->GetImage(ActiveLayer());
    if (fromActiveLayer && layer == nullptr) return false;
    const uint32_t colour =
        PixelToColor(fromActiveLayer ? layer->GetPixel(x, y) : FPaper.Composite.GetPixel(x, y));
    // False also means that the brush already had this colour.
    if (colour == brush.Color) return false;
    brush.SetColor(colour);
    return true;
}

// ---- Canvas commands ----

namespace {

int32_t ClampSide(int32_t side) {
    return ClampInt(side, MinCanvasSide, MaxCanvasSide);
}

} // namespace

bool TDocSession::NewCanvas(int32_t width, int32_t height) {
    // MayRecordEdit demands an existing canvas, so its other conditions are repeated here with the
    // canvas test reversed.
    if (FPaper.HasCanvas() || FReplaying || OwnIndex() < 0 || !OwnPacket().MayRecord())
        return false;
    width = ClampSide(width);
    height = ClampSide(height);
    if (!OwnPacket().RecordNewCanvas(width, height)) return false;
    return FPaper.NewCanvas("NONAME", width, height);
}

bool TDocSession::MayChangeCanvas() const {
    // Beyond the rules for painting, no stroke on the paper may be open, not just the user's own,
    // and the paper must be offline.
    return MayRecordEdit() && FPaper.NetState == nsOffline && !FPaper.AnyStrokeOpen();
}

bool TDocSession::ChangeCanvasSize(int32_t width, int32_t height, int32_t anchor) {
    // A wrong anchor is refused, while sizes out of range are clamped.
    if (!MayChangeCanvas() || anchor < 0 || anchor > 8) return false;
    width = ClampSide(width);
    height = ClampSide(height);
    TEventPacket& own = OwnPacket();
    if (!own.RecordCanvasSize(width, height, uint8_t(anchor))) return false;
    FPaper.ChangeCanvasSize(width, height, anchor);
    // The reset is recorded after the size event, the same order in which the paper changes and
    // then loses its undo steps. Steps saved at the old size must not outlive the change.
    own.RecordUndoReset();
    FPaper.Layers->ClearAllUndo();
    return true;
}

bool TDocSession::ChangeResolution(int32_t width, int32_t height) {
    if (!MayChangeCanvas()) return false;
    width = ClampSide(width);
    height = ClampSide(height);
    TEventPacket& own = OwnPacket();
    if (!own.RecordResolution(width, height)) return false;
    FPaper.ChangeResolution(width, height);
    // Same order as in ChangeCanvasSize: the change first, then the undo reset in both the record
    // and the layers.
    own.RecordUndoReset();
    FPaper.Layers->ClearAllUndo();
    return true;
}

// ---- Whole-picture commands ----

namespace {

// Pairs each operation with its event. The switch in ApplyPictureOp has to cover the same
// operations: one handled only here would be recorded but not carried out. A value outside the
// enum returns false, which stops ApplyPictureOp before it changes anything.
bool RecordPictureOp(TEventPacket& own, TPictureOp op) {
    switch (op) {
    case TPictureOp::FlipVertical:
        return own.RecordFlipVisibleVertical();
    case TPictureOp::FlipHorizontal:
        return own.RecordFlipVisibleHorizontal();
    case TPictureOp::Rotate180:
        return own.RecordRotateVisible180();
    case TPictureOp::Negate:
        return own.RecordNegateVisible();
    case TPictureOp::RotateRight:
        return own.RecordRotateCanvasRight();
    case TPictureOp::RotateLeft:
        return own.RecordRotateCanvasLeft();
    }
    return false;
}

} // namespace

bool TDocSession::ApplyPictureOp(TPictureOp op) {
    if (!MayChangeCanvas()) return false;
    TEventPacket& own = OwnPacket();
    if (!RecordPictureOp(own, op)) return false;
    TLayerMng& layers = *FPaper.Layers;
    switch (op) {
    case TPictureOp::FlipVertical:
        layers.FlipVisibleVertical();
        break;
    case TPictureOp::FlipHorizontal:
        layers.FlipVisibleHorizontal();
        break;
    case TPictureOp::Rotate180:
        layers.RotateVisible180();
        break;
    case TPictureOp::Negate:
        layers.NegateVisible();
        break;
    case TPictureOp::RotateRight:
    case TPictureOp::RotateLeft:
        FPaper.Rotate90(op == TPictureOp::RotateRight ? 1 : 0);
        break;
    }
    // Flips and negation clear undo as well, though they go through the layers rather than the
    // paper's rotation.
    own.RecordUndoReset();
    FPaper.Layers->ClearAllUndo();
    return true;
}

// Unlike the size and whole-picture commands, this one leaves the undo steps in place.
bool TDocSession::SetPaperColor(uint32_t colour) {
    if (!MayChangeCanvas()) return false;
    colour = PixelToColor(colour);
    if (!OwnPacket().RecordPaperColor(Red(colour), Green(colour), Blue(colour))) return false;
    FPaper.Layers->SetPaperColor(colour);
    return true;
}

bool TDocSession::PastePicture(const TTC& picture) {
    if (!MayChangeCanvas()) return false;
    FPaper.Layers->PasteBitmap(ActiveLayer(), picture);
    // The pasted pixels are in no event, so replaying the record could not reproduce the picture;
    // the flag notes that.
    FPaper.SetEventsIncomplete(1);
    return true;
}

} // namespace velmora
