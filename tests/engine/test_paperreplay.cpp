#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "platform/FakePaintTarget.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

using namespace velmora;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t W = 24;
constexpr int32_t H = 20;
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t Blue = 0x0000FF;
constexpr int NotWritten = -1;
constexpr uint16_t Sentinel = 0xBEEF;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& b : parts) all.insert(all.end(), b.begin(), b.end());
    return all;
}

Bytes Code(uint16_t code) {
    return {uint8_t(code), uint8_t(code >> 8)};
}

Bytes Marker(int i) {
    return Code(uint16_t(LockMarker + i));
}

// The bytes a recorder appends.
Bytes Rec(const std::function<void(TEventPacket&)>& record) {
    TEventPacket p;
    record(p);
    return Bytes(p.Stream.GetData(), p.Stream.GetData() + p.Stream.Size);
}

Bytes Cut(const Bytes& b, size_t keep) {
    return Bytes(b.begin(), b.begin() + std::ptrdiff_t(keep));
}

TStroke Brush(uint8_t kind, int32_t layer, uint32_t colour = 0x102030, float width = 3.0f) {
    TStroke s;
    s.SetKind(kind);
    s.SetLayer(layer);
    s.SetColor(colour);
    s.SetWidth(width);
    s.SetMin(50.0f);
    s.SetIfSize(1);
    return s;
}

// A stroke of the brush through the points (x, y, pressure): the first opens it.
Bytes StrokeBytes(const TStroke& brush, std::initializer_list<std::array<float, 3>> points) {
    return Rec([&](TEventPacket& p) {
        bool first = true;
        for (const auto& pt : points) {
            if (first)
                p.BeginStroke(brush, pt[0], pt[1], pt[2]);
            else
                p.AddStrokePoint(pt[0], pt[1], pt[2]);
            first = false;
        }
        p.EndStroke();
    });
}

uint64_t Mix(uint64_t h, uint64_t v) {
    return (h ^ v) * 0x100000001B3ull;
}

// Everything an event may change in a document.
uint64_t Digest(const TPaper& paper) {
    uint64_t h = 0xCBF29CE484222325ull;
    h = Mix(h, paper.HasCanvas());
    if (!paper.HasCanvas()) return h;
    const TLayerMng& layers = *paper.Layers;
    h = Mix(h, uint64_t(paper.GetWidth()) << 32 | uint32_t(paper.GetHeight()));
    h = Mix(h, layers.GetPaperColor());
    h = Mix(h, uint64_t(layers.GetLastIndex()) << 8 | uint32_t(layers.GetActiveIndex()));
    for (int32_t i = 0; i <= layers.GetLastIndex(); ++i) {
        const TLayer& l = *layers.GetLayer(i);
        h = Mix(h, l.GetMode());
        h = Mix(h, l.GetOpacity());
        h = Mix(h, l.GetVisible());
        h = Mix(h, uint64_t(l.GetUndoCount()) << 8 | uint32_t(l.GetUndoTop()));
        for (int32_t y = 0; y < l.Image.GridHeight(); ++y)
            for (int32_t x = 0; x < l.Image.GridWidth(); ++x)
                h = Mix(h, l.Image.GetPixel(x, y) & 0xFFFFFFu);
    }
    return h;
}

std::vector<uint32_t> Pixels(const TTC& raster) {
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < raster.Height; ++y)
        for (int32_t x = 0; x < raster.Width; ++x) all.push_back(raster.GetPixel(x, y));
    return all;
}

// The composite shows the layers as they are, without a caller's recomposite.
bool CompositeIsCurrent(TPaper& paper) {
    if (!paper.HasCanvas()) return true;
    const std::vector<uint32_t> shown = Pixels(paper.Composite);
    paper.Recomposite();
    return shown == Pixels(paper.Composite);
}

uint32_t LayerPixel(const TPaper& paper, int32_t layer, int32_t x, int32_t y) {
    return paper.Layers->GetLayer(layer)->Image.GetPixel(x, y) & 0xFFFFFFu;
}

int32_t UndoCount(const TPaper& paper, int32_t layer) {
    return paper.Layers->GetLayer(layer)->GetUndoCount();
}

// Three layers on a 24 x 20 canvas: 0 multiply with a red box (one undo step),
// 1 multiply with a blue box, 2 add with a grey corner; layer 2 active.
void Offline(TPaper& paper) {
    paper.NewCanvas("NONAME", W, H);
    paper.FillRect(0, 2, 3, 4, 5, Red);
    paper.Layers->AddLayer(ModeMultiply);
    paper.Layers->FillRect(1, 10, 10, 5, 5, Blue);
    paper.Layers->AddLayer(ModeAdd);
    paper.Layers->FillRect(2, 0, 0, 3, 3, 0x404040);
    paper.Recomposite();
}

// As Offline, with the add layer hidden so the visible layers can merge.
void OfflineMergeable(TPaper& paper) {
    Offline(paper);
    paper.Layers->SetVisible(2, 0);
    paper.Recomposite();
}

// A network document of two members with two layers each, layer 0 active; the
// sender is member 1 (layers 2 and 3).
void Network(TPaper& paper) {
    paper.NewCanvas("NONAME", W, H);
    for (int i = 1; i < 4; ++i) paper.Layers->AddLayer(ModeMultiply);
    paper.Layers->GetWorkCache().SetSlotCount(4);
    paper.Layers->SetActive(0);
    paper.Layers->FillRect(0, 2, 3, 4, 5, Red);
    paper.Layers->FillRect(2, 2, 3, 4, 5, Red);
    paper.SetNetState(nsNetworking);
    paper.Recomposite();
}

void NoCanvas(TPaper&) {}

const TLayerRange Member1{2, 3, false};

enum class Effect { None, Check };

struct Case {
    const char* name;
    void (*setup)(TPaper&);
    Bytes stream;
    bool result;
    bool refresh;
    int code;
    int consumed;
    Effect effect;
    std::function<void(TPaper&, const TStroke&)> check = nullptr;
    TLayerRange sender = {};
};

const TStroke PenOn1 = Brush(bkPen, 1);
const TStroke PenOn9 = Brush(bkPen, 9);
const TStroke PenOn0 = Brush(bkPen, 0);
const TStroke PenOn2 = Brush(bkPen, 2);
const Bytes Select1 = Rec([](TEventPacket& p) { p.RecordSelectLayer(1); });
const Bytes Line1 = Rec([](TEventPacket& p) { p.RecordLine(PenOn1, 1, 1, 20, 15); });
const Bytes Triangle = Rec([](TEventPacket& p) {
    const TPoint pts[] = {{0, 0}, {20, 0}, {0, 18}};
    p.RecordFillPolygon(1, pts, 3, 0, 0x80, 0);
});

std::vector<Case> Cases() {
    auto undoGrew = [](int32_t layer) {
        return [layer](TPaper& paper, const TStroke&) { EXPECT_EQ(UndoCount(paper, layer), 1); };
    };
    return {
        // waiting: nothing consumed while the event is incomplete
        {"empty stream", Offline, {}, true, false, NotWritten, 0, Effect::None},
        {"one byte", Offline, {0x11}, true, false, NotWritten, 0, Effect::None},
        {"a code without its layer", Offline, Code(evSelectLayer), true, false, NotWritten, 0,
         Effect::None},
        {"a marker alone", Offline, Marker(0), true, false, NotWritten, 0, Effect::None},
        {"a marker and a code", Offline, Cat({Marker(0), Code(evSelectLayer)}), true, false,
         NotWritten, 0, Effect::None},
        {"a stroke cut in its fixed part", Offline,
         Cut(StrokeBytes(PenOn1, {{1, 1, 1}, {5, 5, 1}}), 20), true, false, NotWritten, 0,
         Effect::None},
        {"a stroke missing its last point", Offline,
         Cut(StrokeBytes(PenOn1, {{1, 1, 1}, {5, 5, 1}, {9, 9, 1}}), 27 + 6), true, false,
         NotWritten, 0, Effect::None},
        {"a polygon missing a point", Offline, Cut(Triangle, Triangle.size() - 1), true, false,
         NotWritten, 0, Effect::None},

        // markers, the end and unknown codes
        {"a marker before a select", Offline, Cat({Marker(5), Select1}), true, false, evSelectLayer,
         5, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(paper.Layers->GetActiveIndex(), 1); }},
        {"a marker after a marker", Offline, Cat({Marker(0), Marker(1), Select1}), false, true,
         LockMarker + 1, 4, Effect::None},
        {"a marker before the end mark", Offline, Cat({Marker(3), Code(EndMark)}), false, true,
         EndMark, 4, Effect::None},
        {"the end mark", Offline, Cat({Code(EndMark), Select1}), false, true, EndMark, 2,
         Effect::None},
        {"code 278", Offline, Cat({Code(278), Select1}), false, true, 278, 2, Effect::None},
        {"code 520", Offline, Code(520), false, true, 520, 2, Effect::None},
        {"code 5", Offline, Code(5), false, true, 5, 2, Effect::None},
        {"code $310 is no marker", Offline, Cat({Code(0x310), Select1}), false, true, 0x310, 2,
         Effect::None},
        {"a marker before an unknown code", Offline, Cat({Marker(2), Code(520)}), false, true, 520,
         4, Effect::None},

        // layer structure
        {"add layer", Offline, Rec([](TEventPacket& p) { p.RecordAddLayer(ModeSubtract); }), true,
         true, evAddLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.Layers->GetCount(), 4);
             EXPECT_EQ(paper.Layers->GetMode(3), ModeSubtract);
         }},
        {"add layer of mode 3", Offline, Rec([](TEventPacket& p) { p.RecordAddLayer(3); }), true,
         true, evAddLayer, 3, Effect::None},
        {"delete layer", Offline, Rec([](TEventPacket& p) { p.RecordDeleteLayer(1); }), true, true,
         evDeleteLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.Layers->GetCount(), 2);
             EXPECT_EQ(paper.Layers->GetMode(1), ModeAdd);
         }},
        {"delete layer 3 of three", Offline, Rec([](TEventPacket& p) { p.RecordDeleteLayer(3); }),
         true, true, evDeleteLayer, 3, Effect::None},
        {"merge visible", OfflineMergeable, Rec([](TEventPacket& p) { p.RecordMergeVisible(); }),
         true, true, evCombineVisible, 2, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.Layers->GetCount(), 2);
             EXPECT_EQ(LayerPixel(paper, 0, 3, 4), Red);
             EXPECT_EQ(LayerPixel(paper, 0, 11, 11), Blue);
         }},
        {"merge visible of mixed modes", Offline,
         Rec([](TEventPacket& p) { p.RecordMergeVisible(); }), true, true, evCombineVisible, 2,
         Effect::None},
        {"duplicate layer", Offline, Rec([](TEventPacket& p) { p.RecordDuplicateLayer(0); }), true,
         true, evCopyLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.Layers->GetCount(), 4);
             EXPECT_EQ(paper.Layers->GetActiveIndex(), 3);
             EXPECT_EQ(LayerPixel(paper, 3, 3, 4), Red);
         }},
        {"move layer", Offline, Rec([](TEventPacket& p) { p.RecordMoveLayer(0, 2); }), true, true,
         evMoveLayer, 4, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.Layers->GetActiveIndex(), 2);
             EXPECT_EQ(LayerPixel(paper, 2, 3, 4), Red);
             EXPECT_EQ(LayerPixel(paper, 0, 11, 11), Blue);
         }},
        {"move layer to a missing index", Offline,
         Rec([](TEventPacket& p) { p.RecordMoveLayer(0, 7); }), true, true, evMoveLayer, 4,
         Effect::None},
        {"merge down", Offline, Rec([](TEventPacket& p) { p.RecordMergeDown(1); }), true, true,
         evCombineLower, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.Layers->GetCount(), 2);
             EXPECT_EQ(LayerPixel(paper, 0, 11, 11), Blue);
         }},
        {"merge down of layer 0", Offline, Rec([](TEventPacket& p) { p.RecordMergeDown(0); }), true,
         true, evCombineLower, 3, Effect::None},

        // undo and selection paint themselves
        {"undo", Offline, Rec([](TEventPacket& p) { p.RecordUndo(0); }), true, false, evUndo, 3,
         Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(LayerPixel(paper, 0, 3, 4), 0xFFFFFFu);
             EXPECT_EQ(UndoCount(paper, 0), 0);
         }},
        {"undo without steps", Offline, Rec([](TEventPacket& p) { p.RecordUndo(1); }), true, false,
         evUndo, 3, Effect::None},
        {"undo of a missing layer", Offline, Rec([](TEventPacket& p) { p.RecordUndo(3); }), true,
         true, evUndo, 3, Effect::None},
        {"select layer", Offline, Select1, true, false, evSelectLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(paper.Layers->GetActiveIndex(), 1); }},
        {"select a missing layer", Offline, Rec([](TEventPacket& p) { p.RecordSelectLayer(9); }),
         true, true, evSelectLayer, 3, Effect::None},

        // layer settings
        {"hide layer", Offline, Rec([](TEventPacket& p) { p.RecordLayerVisible(1, false); }), true,
         true, evLayerVisible, 4, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(paper.Layers->GetVisible(1), 0); }},
        {"opacity", Offline, Rec([](TEventPacket& p) { p.RecordLayerOpacity(1, 128); }), true, true,
         evLayerOpacity, 4, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(paper.Layers->GetOpacity(1), 128); }},
        {"opacity of layer 5 of three", Offline,
         Rec([](TEventPacket& p) { p.RecordLayerOpacity(5, 128); }), true, true, evLayerOpacity, 4,
         Effect::None},
        {"mode", Offline, Rec([](TEventPacket& p) { p.RecordLayerMode(1, ModeSubtract); }), true,
         true, evLayerMode, 4, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(paper.Layers->GetMode(1), ModeSubtract); }},
        {"mode 3", Offline, Rec([](TEventPacket& p) { p.RecordLayerMode(1, 3); }), true, true,
         evLayerMode, 4, Effect::None},
        {"solo of a hidden layer", OfflineMergeable,
         Rec([](TEventPacket& p) { p.RecordSoloVisible(2); }), true, true, evLayerExclusive, 3,
         Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.Layers->GetVisible(0), 0);
             EXPECT_EQ(paper.Layers->GetVisible(2), 1);
         }},

        // layer filters push their undo entry first
        {"flip layer", Offline, Rec([](TEventPacket& p) { p.RecordFlipLayerVertical(1); }), true,
         true, evFlipLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(UndoCount(paper, 1), 1);
             EXPECT_EQ(LayerPixel(paper, 1, 11, 11), 0xFFFFFFu);
             EXPECT_EQ(LayerPixel(paper, 1, 11, H - 11), Blue);
         }},
        {"mirror layer", Offline, Rec([](TEventPacket& p) { p.RecordFlipLayerHorizontal(1); }),
         true, true, evMirrorLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(LayerPixel(paper, 1, W - 11, 11), Blue); }},
        {"turn layer", Offline, Rec([](TEventPacket& p) { p.RecordRotateLayer180(1); }), true, true,
         evRotateLayer180, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(LayerPixel(paper, 1, W - 11, H - 11), Blue);
         }},
        {"negate layer", Offline, Rec([](TEventPacket& p) { p.RecordNegateLayer(1); }), true, true,
         evNegateLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(UndoCount(paper, 1), 1);
             EXPECT_EQ(LayerPixel(paper, 1, 11, 11), 0xFFFF00u);
         }},
        {"clear layer", Offline, Rec([](TEventPacket& p) { p.RecordClearLayer(1); }), true, true,
         evClearSelection, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(UndoCount(paper, 1), 1);
             EXPECT_EQ(LayerPixel(paper, 1, 11, 11), 0xFFFFFFu);
         }},
        {"fill layer", Offline, Rec([](TEventPacket& p) { p.RecordFillLayer(1, 1, 2, 3); }), true,
         true, evFillSelection, 6, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(UndoCount(paper, 1), 1);
             EXPECT_EQ(LayerPixel(paper, 1, 0, 0), 0x010203u);
             EXPECT_EQ(LayerPixel(paper, 1, W - 1, H - 1), 0x010203u);
         }},
        {"shift layer", Offline, Rec([](TEventPacket& p) { p.RecordOffsetLayer(0, 1, 2); }), true,
         true, evShiftLayer, 7, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(UndoCount(paper, 0), 2);
             EXPECT_EQ(LayerPixel(paper, 0, 2, 3), 0xFFFFFFu);
             EXPECT_EQ(LayerPixel(paper, 0, 6, 9), Red);
         }},
        {"filter of a missing layer", Offline, Rec([](TEventPacket& p) { p.RecordNegateLayer(3); }),
         true, true, evNegateLayer, 3, Effect::None},
        {"layer undo reset", Offline, Rec([](TEventPacket& p) { p.RecordLayerUndoReset(0); }), true,
         true, evLayerUndoReset, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(UndoCount(paper, 0), 0); }},

        // areas paint themselves; rectangles are clipped to the canvas
        {"erase rectangle", Offline, Rec([](TEventPacket& p) { p.RecordEraseRect(0, 0, 0, W, H); }),
         true, false, evRectOp, 11, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(LayerPixel(paper, 0, 3, 4), 0xFFFFFFu);
             EXPECT_EQ(UndoCount(paper, 0), 2);
         }},
        {"fill rectangle past the canvas", Offline,
         Rec([](TEventPacket& p) { p.RecordFillRect(1, 20, 15, 100, 100, 0, 0x80, 0); }), true,
         false, evFillRect, 14, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(LayerPixel(paper, 1, W - 1, H - 1), 0x008000u);
             EXPECT_EQ(LayerPixel(paper, 1, 20, 15), 0x008000u);
             EXPECT_EQ(LayerPixel(paper, 1, W, H), 0xFFFFFFu); // outside the canvas
             EXPECT_EQ(UndoCount(paper, 1), 1);
         }},
        {"rectangle of negative width", Offline,
         Rec([](TEventPacket& p) { p.RecordFillRect(1, 10, 10, -5, 5, 0, 0x80, 0); }), true, true,
         evFillRect, 14, Effect::None},
        {"rectangle of negative height", Offline,
         Rec([](TEventPacket& p) { p.RecordEraseRect(0, 2, 8, 4, -5); }), true, true, evRectOp, 11,
         Effect::None},
        {"fill polygon", Offline, Triangle, true, false, evFillPolygon, int(Triangle.size()),
         Effect::Check,
         [](TPaper& paper, const TStroke&) {
             // full coverage keeps the old lowest bit: 2 * (c div 2) + (old mod 2)
             EXPECT_EQ(LayerPixel(paper, 1, 2, 2), 0x018101u);
             EXPECT_EQ(LayerPixel(paper, 1, 20, 17), 0xFFFFFFu);
             EXPECT_EQ(UndoCount(paper, 1), 1);
         }},
        {"erase polygon", Offline, Rec([](TEventPacket& p) {
             const TPoint pts[] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
             p.RecordErasePolygon(0, pts, 4);
         }),
         true, false, evPolygonOp, 5 + 16, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(LayerPixel(paper, 0, 3, 4), 0xFFFEFEu);
             EXPECT_EQ(UndoCount(paper, 0), 2);
         }},
        {"polygon without points", Offline,
         Rec([](TEventPacket& p) { p.RecordErasePolygon(0, nullptr, 0); }), true, true, evPolygonOp,
         5, Effect::None},

        // strokes and lines
        {"line", Offline, Line1, true, false, evLine, 29, Effect::Check,
         [](TPaper& paper, const TStroke& brush) {
             EXPECT_NE(LayerPixel(paper, 1, 10, 8), 0xFFFFFFu);
             EXPECT_EQ(UndoCount(paper, 1), 1);
             EXPECT_EQ(brush.Layer, 1);
             EXPECT_EQ(brush.Color, PenOn1.Color);
         }},
        {"line on a missing layer", Offline,
         Rec([](TEventPacket& p) { p.RecordLine(PenOn9, 1, 1, 20, 15); }), true, true, evLine, 29,
         Effect::None},
        {"stroke of no further points", Offline, StrokeBytes(Brush(bkEraser, 0), {{3, 4, 1}}), true,
         false, bkEraser, 27, Effect::Check,
         [](TPaper& paper, const TStroke& brush) {
             EXPECT_EQ(brush.Kind, bkEraser);
             EXPECT_FALSE(paper.AnyStrokeOpen());
         }},
        {"stroke on a missing layer", Offline,
         StrokeBytes(PenOn9, {{1, 1, 1}, {5, 5, 1}, {9, 9, 1}}), true, true, bkPen, 27 + 12,
         Effect::None},

        // the canvas
        {"new canvas", Offline, Rec([](TEventPacket& p) { p.RecordNewCanvas(30, 40); }), true, true,
         evNewCanvas, 6, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.GetWidth(), 30);
             EXPECT_EQ(paper.GetHeight(), 40);
             EXPECT_EQ(paper.Layers->GetCount(), 1);
             EXPECT_EQ(paper.Name, "NONAME");
         }},
        {"new canvas of 6000 x 100", Offline,
         Rec([](TEventPacket& p) { p.RecordNewCanvas(6000, 100); }), true, true, evNewCanvas, 6,
         Effect::None},
        {"new canvas of width 0", Offline, Rec([](TEventPacket& p) { p.RecordNewCanvas(0, 100); }),
         true, true, evNewCanvas, 6, Effect::None},
        {"paper colour", Offline, Rec([](TEventPacket& p) { p.RecordPaperColor(1, 2, 3); }), true,
         true, evPaperColor, 5, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.Layers->GetPaperColor(), 0x010203u);
         }},
        {"canvas size", Offline, Rec([](TEventPacket& p) { p.RecordCanvasSize(30, 30, 8); }), true,
         true, evCanvasSize, 7, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.GetWidth(), 30);
             EXPECT_EQ(LayerPixel(paper, 0, 2 + 6, 3 + 10), Red);
         }},
        {"canvas size with anchor 9", Offline,
         Rec([](TEventPacket& p) { p.RecordCanvasSize(30, 30, 9); }), true, true, evCanvasSize, 7,
         Effect::None},
        {"canvas size of 5001", Offline,
         Rec([](TEventPacket& p) { p.RecordCanvasSize(5001, 30, 0); }), true, true, evCanvasSize, 7,
         Effect::None},
        {"resolution", Offline, Rec([](TEventPacket& p) { p.RecordResolution(12, 10); }), true,
         true, evResolution, 6, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(paper.GetWidth(), 12); }},
        {"resolution of height 0", Offline, Rec([](TEventPacket& p) { p.RecordResolution(12, 0); }),
         true, true, evResolution, 6, Effect::None},
        {"rotate right", Offline, Rec([](TEventPacket& p) { p.RecordRotateCanvasRight(); }), true,
         true, evRotateRight, 2, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.GetWidth(), H);
             // the old (x, y) goes to (H - 1 - y, x)
             EXPECT_EQ(LayerPixel(paper, 0, H - 1 - 3, 2), Red);
         }},
        {"rotate left", Offline, Rec([](TEventPacket& p) { p.RecordRotateCanvasLeft(); }), true,
         true, evRotateLeft, 2, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.GetHeight(), W);
             EXPECT_EQ(LayerPixel(paper, 0, 3, W - 1 - 2), Red);
         }},
        {"undo reset", Offline, Rec([](TEventPacket& p) { p.RecordUndoReset(); }), true, true,
         evUndoReset, 2, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(UndoCount(paper, 0), 0); }},
        {"flip canvas", Offline, Rec([](TEventPacket& p) { p.RecordFlipVisibleVertical(); }), true,
         true, evFlipCanvas, 2, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(LayerPixel(paper, 0, 2, H - 1 - 3), Red); }},
        {"mirror canvas", Offline, Rec([](TEventPacket& p) { p.RecordFlipVisibleHorizontal(); }),
         true, true, evMirrorCanvas, 2, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(LayerPixel(paper, 0, W - 1 - 2, 3), Red); }},
        {"turn canvas", Offline, Rec([](TEventPacket& p) { p.RecordRotateVisible180(); }), true,
         true, evRotateCanvas180, 2, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(LayerPixel(paper, 0, W - 1 - 2, H - 1 - 3), Red);
         }},
        {"negate canvas", Offline, Rec([](TEventPacket& p) { p.RecordNegateVisible(); }), true,
         true, evNegateCanvas, 2, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(LayerPixel(paper, 0, 2, 3), 0x00FFFFu);
             EXPECT_EQ(LayerPixel(paper, 2, 0, 0), 0xBFBFBFu);
         }},

        // no canvas yet: only a new canvas applies
        {"select without a canvas", NoCanvas, Select1, true, true, evSelectLayer, 3, Effect::None},
        {"stroke without a canvas", NoCanvas, StrokeBytes(PenOn0, {{1, 1, 1}, {4, 4, 1}}), true,
         true, bkPen, 33, Effect::None},
        {"new canvas without a canvas", NoCanvas,
         Rec([](TEventPacket& p) { p.RecordNewCanvas(10, 10); }), true, true, evNewCanvas, 6,
         Effect::Check, [](TPaper& paper, const TStroke&) { EXPECT_EQ(paper.GetWidth(), 10); }},

        // a network document keeps its stack and canvas
        {"net: add layer", Network, Rec([](TEventPacket& p) { p.RecordAddLayer(0); }), true, true,
         evAddLayer, 3, Effect::None, nullptr, Member1},
        {"net: delete layer", Network, Rec([](TEventPacket& p) { p.RecordDeleteLayer(2); }), true,
         true, evDeleteLayer, 3, Effect::None, nullptr, Member1},
        {"net: merge down", Network, Rec([](TEventPacket& p) { p.RecordMergeDown(3); }), true, true,
         evCombineLower, 3, Effect::None, nullptr, Member1},
        {"net: new canvas", Network, Rec([](TEventPacket& p) { p.RecordNewCanvas(30, 30); }), true,
         true, evNewCanvas, 6, Effect::None, nullptr, Member1},
        {"net: paper colour", Network, Rec([](TEventPacket& p) { p.RecordPaperColor(1, 2, 3); }),
         true, true, evPaperColor, 5, Effect::None, nullptr, Member1},
        {"net: canvas size", Network, Rec([](TEventPacket& p) { p.RecordCanvasSize(30, 30, 0); }),
         true, true, evCanvasSize, 7, Effect::None, nullptr, Member1},
        {"net: rotate", Network, Rec([](TEventPacket& p) { p.RecordRotateCanvasRight(); }), true,
         true, evRotateRight, 2, Effect::None, nullptr, Member1},
        {"net: undo reset", Network, Rec([](TEventPacket& p) { p.RecordUndoReset(); }), true, true,
         evUndoReset, 2, Effect::None, nullptr, Member1},
        {"net: negate canvas", Network, Rec([](TEventPacket& p) { p.RecordNegateVisible(); }), true,
         true, evNegateCanvas, 2, Effect::None, nullptr, Member1},
        {"net: select keeps the active layer", Network,
         Rec([](TEventPacket& p) { p.RecordSelectLayer(3); }), true, false, evSelectLayer, 3,
         Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.Layers->GetActiveIndex(), 0);
             EXPECT_NE(paper.Layers->GetWorkCache().FindImage(3), nullptr);
         },
         Member1},

        // a network sender changes its own layers only
        {"net: own layer filter", Network,
         Rec([](TEventPacket& p) { p.RecordFlipLayerVertical(2); }), true, true, evFlipLayer, 3,
         Effect::Check, undoGrew(2), Member1},
        {"net: foreign layer filter", Network,
         Rec([](TEventPacket& p) { p.RecordFlipLayerVertical(0); }), true, true, evFlipLayer, 3,
         Effect::None, nullptr, Member1},
        {"net: foreign select", Network, Rec([](TEventPacket& p) { p.RecordSelectLayer(1); }), true,
         true, evSelectLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.Layers->GetWorkCache().FindImage(1), nullptr);
         },
         Member1},
        {"net: foreign undo", Network, Rec([](TEventPacket& p) { p.RecordUndo(0); }), true, true,
         evUndo, 3, Effect::None, nullptr, Member1},
        {"net: foreign clear", Network, Rec([](TEventPacket& p) { p.RecordClearLayer(0); }), true,
         true, evClearSelection, 3, Effect::None, nullptr, Member1},
        {"net: foreign rectangle", Network,
         Rec([](TEventPacket& p) { p.RecordEraseRect(0, 0, 0, W, H); }), true, true, evRectOp, 11,
         Effect::None, nullptr, Member1},
        {"net: foreign polygon", Network, Triangle, true, true, evFillPolygon, int(Triangle.size()),
         Effect::None, nullptr, Member1},
        {"net: foreign line", Network, Line1, true, true, evLine, 29, Effect::Check,
         [](TPaper& paper, const TStroke& brush) {
             EXPECT_EQ(UndoCount(paper, 1), 0);
             EXPECT_EQ(brush.Layer, 0); // the brush stays as it was
         },
         Member1},
        {"net: foreign stroke", Network, StrokeBytes(PenOn0, {{1, 1, 1}, {4, 4, 1}}), true, true,
         bkPen, 33, Effect::None, nullptr, Member1},
        {"net: own stroke", Network, StrokeBytes(PenOn2, {{12, 12, 1}}), true, false, bkPen, 27,
         Effect::Check,
         [](TPaper& paper, const TStroke& brush) {
             EXPECT_EQ(brush.Layer, 2);
             EXPECT_FALSE(paper.AnyStrokeOpen());
         },
         Member1},
        {"net: foreign solo", Network, Rec([](TEventPacket& p) { p.RecordSoloVisible(0); }), true,
         true, evLayerExclusive, 3, Effect::None, nullptr, Member1},
        {"net: foreign undo reset", Network,
         Rec([](TEventPacket& p) { p.RecordLayerUndoReset(0); }), true, true, evLayerUndoReset, 3,
         Effect::None, nullptr, Member1},
        {"net: foreign opacity", Network, Rec([](TEventPacket& p) { p.RecordLayerOpacity(0, 9); }),
         true, true, evLayerOpacity, 4, Effect::None, nullptr, Member1},
        {"net: own opacity", Network, Rec([](TEventPacket& p) { p.RecordLayerOpacity(3, 9); }),
         true, true, evLayerOpacity, 4, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(paper.Layers->GetOpacity(3), 9); }, Member1},
        {"net: the host's opacity snapshot", Network,
         Rec([](TEventPacket& p) { p.RecordLayerOpacity(2, 9); }), true, true, evLayerOpacity, 4,
         Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(paper.Layers->GetOpacity(2), 9); },
         TLayerRange{0, 1, true}},
        {"net: the eye of any layer", Network,
         Rec([](TEventPacket& p) { p.RecordLayerVisible(0, false); }), true, true, evLayerVisible,
         4, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(paper.Layers->GetVisible(0), 0); }, Member1},
        {"net: the mode of any layer", Network,
         Rec([](TEventPacket& p) { p.RecordLayerMode(1, ModeAdd); }), true, true, evLayerMode, 4,
         Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(paper.Layers->GetMode(1), ModeAdd); },
         Member1},
    };
}

} // namespace

TEST(ReplayStep, TableOfStreams) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TPaper paper;
        c.setup(paper);
        const uint64_t before = Digest(paper);
        TEventPacket packet;
        packet.Stream.WriteBuf(c.stream.data(), int32_t(c.stream.size()));
        TStroke brush = Brush(bkWatercolor, 0, 0x0A0B0C, 7.0f);
        const TBrushHeader brushBefore = brush.GetHeaderValues();
        TFakePaintTarget window(64, 64);
        bool refresh = !c.refresh;
        uint16_t code = Sentinel;

        EXPECT_EQ(paper.ReplayStep(packet, brush, &window, refresh, code, c.sender), c.result);
        EXPECT_EQ(refresh, c.refresh);
        EXPECT_EQ(code, c.code == NotWritten ? Sentinel : uint16_t(c.code));
        EXPECT_EQ(packet.Stream.ReadPos, c.consumed);
        if (!refresh) {
            EXPECT_TRUE(CompositeIsCurrent(paper));
        }
        EXPECT_FALSE(packet.StrokeOpen);
        switch (c.effect) {
        case Effect::None:
            EXPECT_EQ(Digest(paper), before);
            EXPECT_EQ(brush.Kind, bkWatercolor);
            EXPECT_EQ(brush.GetHeaderValues().Color, brushBefore.Color);
            EXPECT_EQ(brush.GetHeaderValues().Width, brushBefore.Width);
            EXPECT_EQ(brush.Layer, 0);
            break;
        case Effect::Check:
            c.check(paper, brush);
            break;
        }
    }
}
