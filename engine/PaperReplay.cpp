// The replay step: one event, or one point of a stroke, of an event stream
// applied to the document through the operations a live edit uses.
#include "engine/Channel.h"
#include "engine/EventPacket.h"
#include "engine/Paper.h"

#include <vector>

namespace velmora {

namespace {

// The part of the rectangle on the canvas; all zero when none is.
TRect ClipToCanvas(const TPaper& paper, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!ClipFillRect(paper.GetWidth(), paper.GetHeight(), x, y, w, h)) return {};
    return {x, y, w, h};
}

uint32_t ColorOf(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

bool Exists(const TPaper& paper, int32_t layer) {
    return paper.HasCanvas() && paper.Layers->IsIndex(layer);
}

// In a network document a sender changes its own layers only.
bool MayChange(const TPaper& paper, int32_t layer, const TLayerRange& sender) {
    return Exists(paper, layer) && (paper.NetState != nsNetworking || sender.Has(layer));
}

void ShowRect(TPaper& paper, IPaintTarget* window, const TRect& r) {
    paper.RecompositeRect(r.X, r.Y, r.W, r.H);
    paper.PaintRect(window, r.X, r.Y, r.W, r.H);
}

// What applying an event came to.
enum class TApplied {
    Skipped, // consumed without being carried out
    Done,    // carried out; the caller repaints
    Painted, // carried out and painted
};

// Applies the event after its code (a stroke's excepted) to a document that has
// a canvas unless the event makes one; fields that do not fit the document skip
// it. In a network document the stack and the canvas stay as they are.
TApplied ApplyEvent(TPaper& paper, uint16_t code, TEventPacket& packet, TStroke& stroke,
                    IPaintTarget* window, const TLayerRange& sender) {
    const bool net = paper.NetState == nsNetworking;
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (code == evNewCanvas) {
        packet.ReadNewCanvas(w, h);
        if (net || !IsCanvasSize(w, h)) return TApplied::Skipped;
        paper.NewCanvas("NONAME", w, h);
        return TApplied::Done;
    }
    TLayerMng& layers = *paper.Layers;
    auto exists = [&](int32_t index) { return Exists(paper, index); };
    auto mayChange = [&](int32_t index) { return MayChange(paper, index, sender); };
    uint8_t layer = 0;
    uint8_t value = 0;
    uint8_t red = 0, green = 0, blue = 0;

    switch (code) {
    case evAddLayer:
        packet.ReadAddLayer(value);
        if (net || !IsLayerMode(value)) return TApplied::Skipped;
        layers.AddLayer(value);
        return TApplied::Done;
    case evDeleteLayer:
        packet.ReadDeleteLayer(layer);
        if (net || !exists(layer)) return TApplied::Skipped;
        layers.DeleteLayer(layer);
        return TApplied::Done;
    case evCombineVisible:
        if (net) return TApplied::Skipped;
        layers.MergeVisible();
        return TApplied::Done;
    case evCopyLayer:
        packet.ReadDuplicateLayer(layer);
        if (net || !exists(layer)) return TApplied::Skipped;
        layers.DuplicateLayer(layer);
        return TApplied::Done;
    case evMoveLayer:
        packet.ReadMoveLayer(layer, value);
        if (net || !exists(layer) || !exists(value)) return TApplied::Skipped;
        layers.MoveLayer(layer, value);
        return TApplied::Done;
    case evCombineLower:
        packet.ReadMergeDown(layer);
        if (net || !exists(layer)) return TApplied::Skipped;
        layers.MergeDown(layer);
        return TApplied::Done;

    case evUndo:
        packet.ReadUndo(layer);
        if (!mayChange(layer)) return TApplied::Skipped;
        ShowRect(paper, window, layers.Undo(layer));
        return TApplied::Painted;
    case evSelectLayer:
        packet.ReadSelectLayer(layer);
        if (!mayChange(layer)) return TApplied::Skipped;
        // A network document keeps its active layer; the sender's next stroke
        // finds its layer in a slot of its own.
        if (net)
            layers.GetWorkCache().Acquire(layer, *layers.GetImage(layer));
        else
            layers.SetActive(layer);
        return TApplied::Painted;

    // The eye and the mode of any layer may be set by any sender.
    case evLayerVisible: {
        bool visible = false;
        packet.ReadLayerVisible(layer, visible);
        if (!exists(layer)) return TApplied::Skipped;
        layers.SetVisible(layer, visible ? 1 : 0);
        return TApplied::Done;
    }
    case evLayerOpacity:
        packet.ReadLayerOpacity(layer, value);
        if (!mayChange(layer) && !(sender.AnyOpacity && exists(layer))) return TApplied::Skipped;
        layers.SetOpacity(layer, value);
        return TApplied::Done;
    case evLayerMode:
        packet.ReadLayerMode(layer, value);
        if (!exists(layer) || !IsLayerMode(value)) return TApplied::Skipped;
        layers.SetMode(layer, value);
        return TApplied::Done;
    case evLayerExclusive:
        packet.ReadSoloVisible(layer);
        if (!mayChange(layer)) return TApplied::Skipped;
        layers.SoloVisible(layer);
        return TApplied::Done;

    // The undo entry goes first, as in the edit that recorded the event.
    case evFlipLayer:
    case evMirrorLayer:
    case evRotateLayer180:
    case evNegateLayer:
    case evClearSelection:
        packet.ReadFlipLayerVertical(layer); // each of them is one layer byte
        if (!mayChange(layer)) return TApplied::Skipped;
        layers.PushUndo(layer);
        if (code == evFlipLayer)
            layers.FlipLayerVertical(layer);
        else if (code == evMirrorLayer)
            layers.FlipLayerHorizontal(layer);
        else if (code == evRotateLayer180)
            layers.RotateLayer180(layer);
        else if (code == evNegateLayer)
            layers.NegateLayer(layer);
        else
            layers.ClearLayer(layer);
        return TApplied::Done;
    case evFillSelection:
        packet.ReadFillLayer(layer, red, green, blue);
        if (!mayChange(layer)) return TApplied::Skipped;
        layers.PushUndo(layer);
        layers.FillLayer(paper.Selection->GetCurrent(), layer, ColorOf(red, green, blue));
        return TApplied::Done;
    case evShiftLayer:
        packet.ReadOffsetLayer(layer, x, y);
        if (!mayChange(layer)) return TApplied::Skipped;
        layers.PushUndo(layer);
        layers.OffsetLayer(layer, x, y);
        return TApplied::Done;

    case evRectOp:
        packet.ReadEraseRect(layer, x, y, w, h);
        if (!mayChange(layer) || w < 0 || h < 0) return TApplied::Skipped;
        ShowRect(paper, window, paper.EraseRect(layer, x, y, w, h));
        return TApplied::Painted;
    case evFillRect:
        packet.ReadFillRect(layer, x, y, w, h, red, green, blue);
        if (!mayChange(layer) || w < 0 || h < 0) return TApplied::Skipped;
        ShowRect(paper, window, paper.FillRect(layer, x, y, w, h, ColorOf(red, green, blue)));
        return TApplied::Painted;
    case evPolygonOp:
    case evFillPolygon: {
        std::vector<TPoint> points;
        if (code == evPolygonOp)
            packet.ReadErasePolygon(layer, points);
        else
            packet.ReadFillPolygon(layer, points, red, green, blue);
        if (!mayChange(layer) || points.empty()) return TApplied::Skipped;
        const int32_t n = int32_t(points.size());
        GetPointsBounds(points.data(), n, x, y, w, h);
        layers.PushUndoRect(layer, x, y, w, h);
        if (code == evPolygonOp)
            layers.ErasePolygon(layer, *paper.Selection, points.data(), n);
        else
            layers.FillPolygon(layer, *paper.Selection, points.data(), n,
                               ColorOf(red, green, blue));
        ShowRect(paper, window, ClipToCanvas(paper, x, y, w, h));
        return TApplied::Painted;
    }
    case evLine: {
        // The brush header's first byte is the target layer; a skipped line
        // leaves the brush as it was.
        if (!mayChange(packet.Stream.GetReadPtr()[0])) return TApplied::Skipped;
        int32_t x2 = 0, y2 = 0;
        packet.ReadLine(stroke, x, y, x2, y2);
        paper.DrawLine(stroke, window, x, y, x2, y2);
        return TApplied::Painted;
    }

    case evPaperColor:
        packet.ReadPaperColor(red, green, blue);
        if (net) return TApplied::Skipped;
        layers.SetPaperColor(ColorOf(red, green, blue));
        return TApplied::Done;
    case evCanvasSize:
        packet.ReadCanvasSize(w, h, value);
        if (net || !IsCanvasSize(w, h) || value > 8) return TApplied::Skipped;
        paper.ChangeCanvasSize(w, h, value);
        return TApplied::Done;
    case evResolution:
        packet.ReadResolution(w, h);
        if (net || !IsCanvasSize(w, h)) return TApplied::Skipped;
        paper.ChangeResolution(w, h);
        return TApplied::Done;
    case evRotateRight:
    case evRotateLeft:
        if (net) return TApplied::Skipped;
        paper.Rotate90(code == evRotateRight ? 1 : 0);
        return TApplied::Done;
    case evUndoReset:
        if (net) return TApplied::Skipped;
        layers.ClearAllUndo();
        return TApplied::Done;
    case evLayerUndoReset:
        packet.ReadLayerUndoReset(layer);
        if (!mayChange(layer)) return TApplied::Skipped;
        layers.ClearUndo(layer);
        return TApplied::Done;
    case evFlipCanvas:
    case evMirrorCanvas:
    case evRotateCanvas180:
    case evNegateCanvas:
        if (net) return TApplied::Skipped;
        if (code == evFlipCanvas)
            layers.FlipVisibleVertical();
        else if (code == evMirrorCanvas)
            layers.FlipVisibleHorizontal();
        else if (code == evRotateCanvas180)
            layers.RotateVisible180();
        else
            layers.NegateVisible();
        return TApplied::Done;
    default:
        return TApplied::Skipped;
    }
}

} // namespace

TRect TPaper::EraseRect(int32_t layer, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!HasCanvas() || !Layers->IsIndex(layer) || w < 0 || h < 0) return {};
    Layers->PushUndoRect(layer, x, y, w, h);
    const TRect r = ClipToCanvas(*this, x, y, w, h);
    if (r.W > 0) Layers->EraseRect(layer, r.X, r.Y, r.W, r.H);
    return r;
}

TRect TPaper::FillRect(int32_t layer, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    if (!HasCanvas() || !Layers->IsIndex(layer) || w < 0 || h < 0) return {};
    Layers->PushUndoRect(layer, x, y, w, h);
    const TRect r = ClipToCanvas(*this, x, y, w, h);
    if (r.W > 0) Layers->FillRect(layer, r.X, r.Y, r.W, r.H, colour);
    return r;
}

bool TPaper::ReplayStep(TEventPacket& packet, TStroke& stroke, IPaintTarget* window, bool& refresh,
                        uint16_t& code, const TLayerRange& sender, bool* skipped) {
    refresh = false;
    bool ignored = false;
    bool& skip = skipped != nullptr ? *skipped : ignored;
    skip = false;

    // A stroke in progress: its whole event was present when it began.
    if (packet.StrokeOpen) {
        float x, y, p;
        const TPointRead read = packet.ReadStrokePoint(x, y, p);
        if (read == TPointRead::Missing) {
            AbortStroke(stroke, window);
            return true;
        }
        StrokeTo(stroke, window, x, y, p);
        if (read == TPointRead::Last) EndStroke(stroke, window);
        return true;
    }

    // Nothing is consumed until the whole event, with a marker before it, is there.
    int32_t size;
    const TEventFit fit = packet.MeasureNext(size);
    if (fit == TEventFit::Incomplete) return true;
    TMyMemory& stream = packet.Stream;
    const int32_t end = stream.ReadPos + size;

    refresh = true;
    uint16_t c = 0;
    packet.ReadCode(c);
    if (IsLockMarker(c)) packet.ReadCode(c);
    code = c;
    if (fit == TEventFit::Unknown || c == EndMark) {
        stream.Seek(end);
        skip = true;
        return false;
    }

    // A stroke leaves the read position at its first point; every other event is
    // consumed whole, also when its fields do not fit the document and it has no effect.
    if (!HasCanvas() && c != evNewCanvas) {
        stream.Seek(end);
        skip = true;
        return true;
    }
    if (IsStrokeCode(c)) {
        // The brush header's first byte is the target layer. A skipped stroke
        // leaves the packet's stroke state and the brush as they were.
        if (!MayChange(*this, stream.GetReadPtr()[0], sender)) {
            stream.Seek(end);
            skip = true;
            return true;
        }
        stroke.SetKind(uint8_t(c));
        float x, y, p;
        packet.ReadStrokeStart(stroke, x, y, p);
        // Without a working-image slot the points are consumed and paint nothing.
        skip = !BeginStroke(stroke, x, y, p);
        if (packet.PointCount == 0) {
            packet.FinishStrokeRead();
            EndStroke(stroke, window);
        }
        refresh = false;
        return true;
    }
    const TApplied applied = ApplyEvent(*this, c, packet, stroke, window, sender);
    if (applied == TApplied::Painted) refresh = false;
    skip = applied == TApplied::Skipped;
    stream.Seek(end);
    return true;
}

} // namespace velmora
