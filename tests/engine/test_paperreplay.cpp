/*
 * Checks that replaying recorded drawing events step by step changes a paper document as the
 * events ask. Helpers record events into packets to get their bytes, and setup functions build an
 * offline, a networked or an empty document for those bytes to act on. Two table tests drive
 * ReplayStep over short streams and check its outputs and effects; further tests follow strokes,
 * undo and senders across many calls. The last test edits a document while recording it, replays
 * the record into a fresh document and compares pixels and layers, so a live edit has to do the
 * same as its recorded event.
 */
#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "platform/FakePaintTarget.h"

#include "PictureDigest.h"
#include "SameLayers.h"
#include "TestSupport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// Width and height differ, so a quarter turn already shows in the size: the width becomes 20 and
// the height 24. The boxes drawn by the setups and literal positions such as (11, 11) do not
// follow these constants, so both boxes must still fit if they change.
constexpr int32_t W = 24;
constexpr int32_t H = 20;
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t Blue = 0x0000FF;
// Lies outside the range of uint16_t, which is why Case::code is an int: no code read from a
// stream can be mistaken for it.
constexpr int NotWritten = -1;
// Put into the code argument before a call to show whether the call wrote it. It has to differ
// from the codes a test expects, or a written code would look like an untouched one.
constexpr uint16_t Sentinel = 0xBEEF;

// Puts the low byte first, the order in which ReplayStep reads a code. 278 is 0x0116 and gives
// {0x16, 0x01}; the cast of the first element drops the high byte.
Bytes Code(uint16_t code) {
    return {uint8_t(code), uint8_t(code >> 8)};
}

// A marker is two bytes long, like an event code. ReplayStep takes it together with the event
// behind it and reports that event's code, so Marker(5) before a select consumes 2 + 3 = 5 bytes
// in one call.
Bytes Marker(int i) {
    return Code(uint16_t(LockMarker + i));
}

// The bytes a recorder appends.
Bytes Rec(const std::function<void(TEventPacket&)>& record) {
    // A fresh packet for each call keeps earlier events and an open stroke out of the bytes, so
    // the results can be joined with Cat or shortened with Cut.
    TEventPacket p;
    record(p);
    return Content(p);
}

// keep must not exceed b.size(), because the end iterator is computed without a check. Callers use
// it to end a stream inside an event: 20 bytes stop within the 27-byte fixed part of a stroke, and
// 27 + 6 leave out the last of two further points.
Bytes Cut(const Bytes& b, size_t keep) {
    return Bytes(b.begin(), b.begin() + std::ptrdiff_t(keep));
}

// Starts from a newly constructed brush, so values not set here keep what the constructor gave
// them. The defaults let a test name just kind and layer when colour and width do not matter to
// it.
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
    // The opening point belongs to the fixed 27 bytes and a further point adds 6, so three points
    // give 27 + 12 = 39 bytes. The list needs at least one point; with an empty one EndStroke
    // would run without a BeginStroke before it.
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

// Copies row by row and keeps the full 32-bit values, unlike LayerPixel, which masks them. The
// size is not part of the result: 24 x 20 and 20 x 24 both give 480 values.
std::vector<uint32_t> Pixels(const TTC& raster) {
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < raster.Height; ++y)
        for (int32_t x = 0; x < raster.Width; ++x) all.push_back(raster.GetPixel(x, y));
    return all;
}

// The composite shows the layers as they are, without a caller's recomposite.
bool CompositeIsCurrent(TPaper& paper) {
    if (!paper.HasCanvas()) return true;
    // The copy has to be taken before Recomposite overwrites the composite. The check therefore
    // leaves the paper freshly composited, and a second call straight after it tells nothing new.
    const std::vector<uint32_t> shown = Pixels(paper.Composite);
    paper.Recomposite();
    return shown == Pixels(paper.Composite);
}

// Reads the layer's own image, not the composite, so opacity, mode and visibility do not enter the
// value. The mask drops the top byte, and an unpainted pixel reads 0xFFFFFF. The layer must exist,
// as the pointer from GetLayer is used unchecked.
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
    // TPaper::FillRect pushes an undo entry, while the fills below go straight to the layers and
    // push none. That is why one edit gives an undo count of 2 on layer 0 but of 1 on layer 1.
    // This box covers x 2 to 5 and y 3 to 7, the blue one x 10 to 14 and y 10 to 14; the expected
    // pixels in Cases() follow from these ranges.
    paper.FillRect(0, 2, 3, 4, 5, Red);
    paper.Layers->AddLayer(ModeMultiply);
    paper.Layers->FillRect(1, 10, 10, 5, 5, Blue);
    paper.Layers->AddLayer(ModeAdd);
    paper.Layers->FillRect(2, 0, 0, 3, 3, 0x404040);
    // Rows that expect no refresh compare the composite with a newly made one, so the setup has to
    // hand over a composite that is up to date.
    paper.Recomposite();
}

// As Offline, with the add layer hidden so the visible layers can merge.
void OfflineMergeable(TPaper& paper) {
    Offline(paper);
    // Layers 0 and 1 stay visible and share the multiply mode. With the add layer visible too, a
    // merge is consumed without effect, as the row of mixed modes shows. The hidden layer survives
    // the merge, so 2 layers remain and not 1.
    paper.Layers->SetVisible(2, 0);
    paper.Recomposite();
}

// A network document of two members with two layers each, layer 0 active; the
// sender is member 1 (layers 2 and 3).
void Network(TPaper& paper) {
    paper.NewCanvas("NONAME", W, H);
    for (int i = 1; i < 4; ++i) paper.Layers->AddLayer(ModeMultiply);
    // Sets as many slots as there are layers. The select rows look into this cache with FindImage
    // to see whether an event brought in a layer's image.
    paper.Layers->GetWorkCache().SetSlotCount(4);
    // A newly added layer becomes the active one, so layer 0 has to be chosen again after the
    // loop.
    paper.Layers->SetActive(0);
    // Both fills go directly to the layers and leave no undo entry, so one filter on layer 2
    // brings its count to exactly 1.
    paper.Layers->FillRect(0, 2, 3, 4, 5, Red);
    paper.Layers->FillRect(2, 2, 3, 4, 5, Red);
    // Comes after the layers are built. In this state ReplayStep consumes events that change the
    // stack or the canvas without applying them, as the rows for network documents expect.
    paper.SetNetState(nsNetworking);
    paper.Recomposite();
}

// Leaves the paper as constructed. Select and stroke events are then consumed without effect, and
// a new-canvas event is what gives the paper its canvas.
void NoCanvas(TPaper&) {}

// First and last layer of the sender, then a flag that lets opacity events reach layers outside
// that range. With {2, 3, false} an opacity event for layer 0 is dropped; with {2, 3, true} it is
// applied.
const TLayerRange Member1{2, 3, false};

// None demands an unchanged digest and an unchanged brush after the call; Check leaves the
// judgement to the row's own function.
enum class Effect { None, Check };

// One stream and what a single ReplayStep call makes of it: result is the return value, refresh
// and code are its two outputs, and consumed is the read position afterwards, which stays 0 while
// the event is incomplete. A row with Effect::Check must supply check, because calling an empty
// std::function throws. The last two members have defaults, so a row can stop at effect.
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

// The brushes must stay above the streams that use them. Globals of one source file are
// initialised in the order of their definitions, and Line1 records its event, reading PenOn1, at
// that moment.
const TStroke PenOn1 = Brush(bkPen, 1);
// No setup builds ten layers, so a stroke or line with this brush names a missing layer.
const TStroke PenOn9 = Brush(bkPen, 9);
const TStroke PenOn0 = Brush(bkPen, 0);
const TStroke PenOn2 = Brush(bkPen, 2);
const Bytes Select1 = Rec([](TEventPacket& p) { p.RecordSelectLayer(1); });
const Bytes Line1 = Rec([](TEventPacket& p) { p.RecordLine(PenOn1, 1, 1, 20, 15); });
// Fills the upper left half of a 20 x 18 area, so (2, 2) lies inside it and (20, 17) outside. Its
// rows take the expected length from Triangle.size(), so a change of the points does not upset
// them.
const Bytes Triangle = Rec([](TEventPacket& p) {
    const TPoint pts[] = {{0, 0}, {20, 0}, {0, 18}};
    p.RecordFillPolygon(1, pts, 3, 0, 0x80, 0);
});

std::vector<Case> Cases() {
    // Builds a check for one layer. The inner lambda captures the number by value, since it runs
    // after the call that made it has returned. It suits layers whose setup left no undo entry,
    // such as layer 2 of Network.
    auto undoGrew = [](int32_t layer) {
        return [layer](TPaper& paper, const TStroke&) { EXPECT_EQ(UndoCount(paper, layer), 1); };
    };
    // After the setup and the stream come the return value, refresh, code, bytes consumed and
    // effect. A code takes 2 bytes and a layer number 1, so a select has 3 bytes and an undo reset
    // 2. An event that cannot be applied is still consumed whole with a true result, which keeps
    // the stream in step with the events behind it. The false results belong to the end mark, to
    // codes that are no event, and to a marker followed by either of these or by another marker.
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
             // The new layer goes on top, so after three layers it is found at index 3.
             EXPECT_EQ(paper.Layers->GetCount(), 4);
             EXPECT_EQ(paper.Layers->GetMode(3), ModeSubtract);
         }},
        {"add layer of mode 3", Offline, Rec([](TEventPacket& p) { p.RecordAddLayer(3); }), true,
         true, evAddLayer, 3, Effect::None},
        {"delete layer", Offline, Rec([](TEventPacket& p) { p.RecordDeleteLayer(1); }), true, true,
         evDeleteLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             // The former layer 2 moves down into the gap, so its add mode now appears at index 1.
             EXPECT_EQ(paper.Layers->GetCount(), 2);
             EXPECT_EQ(paper.Layers->GetMode(1), ModeAdd);
         }},
        {"delete layer 3 of three", Offline, Rec([](TEventPacket& p) { p.RecordDeleteLayer(3); }),
         true, true, evDeleteLayer, 3, Effect::None},
        {"merge visible", OfflineMergeable, Rec([](TEventPacket& p) { p.RecordMergeVisible(); }),
         true, true, evCombineVisible, 2, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             // The merged layer takes index 0, with the hidden add layer above it. Multiplying a
             // colour with the white of the other layer keeps the colour, so both boxes come out
             // unchanged.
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
             // The copy is put on top, at index 3, and not next to its source; it also becomes the
             // active layer.
             EXPECT_EQ(paper.Layers->GetCount(), 4);
             EXPECT_EQ(paper.Layers->GetActiveIndex(), 3);
             EXPECT_EQ(LayerPixel(paper, 3, 3, 4), Red);
         }},
        {"move layer", Offline, Rec([](TEventPacket& p) { p.RecordMoveLayer(0, 2); }), true, true,
         evMoveLayer, 4, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(paper.Layers->GetActiveIndex(), 2);
             // Layer 0 is taken out and put back at index 2, so the former layer 1 slides down to
             // 0 and its blue box is found there.
             EXPECT_EQ(LayerPixel(paper, 2, 3, 4), Red);
             EXPECT_EQ(LayerPixel(paper, 0, 11, 11), Blue);
         }},
        {"move layer to a missing index", Offline,
         Rec([](TEventPacket& p) { p.RecordMoveLayer(0, 7); }), true, true, evMoveLayer, 4,
         Effect::None},
        {"merge down", Offline, Rec([](TEventPacket& p) { p.RecordMergeDown(1); }), true, true,
         evCombineLower, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             // Layer 1 goes into layer 0, and the add layer stays above the result. (11, 11) was
             // white in layer 0, so the merge turns it blue.
             EXPECT_EQ(paper.Layers->GetCount(), 2);
             EXPECT_EQ(LayerPixel(paper, 0, 11, 11), Blue);
         }},
        {"merge down of layer 0", Offline, Rec([](TEventPacket& p) { p.RecordMergeDown(0); }), true,
         true, evCombineLower, 3, Effect::None},

        // undo and selection paint themselves
        {"undo", Offline, Rec([](TEventPacket& p) { p.RecordUndo(0); }), true, false, evUndo, 3,
         Effect::Check,
         [](TPaper& paper, const TStroke&) {
             // (3, 4) lies in the red box. Undoing the one fill that Offline recorded brings back
             // white and uses up the layer's single entry.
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
             // The setup had hidden layer 2, so the event has to show it as well as hide layer 0.
             EXPECT_EQ(paper.Layers->GetVisible(0), 0);
             EXPECT_EQ(paper.Layers->GetVisible(2), 1);
         }},

        // layer filters push their undo entry first
        {"flip layer", Offline, Rec([](TEventPacket& p) { p.RecordFlipLayerVertical(1); }), true,
         true, evFlipLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(UndoCount(paper, 1), 1);
             // Row y goes to H - 1 - y, so the blue rows 10 to 14 become 5 to 9. Row 11 is white
             // again, and H - 11 = 9 is the last blue row.
             EXPECT_EQ(LayerPixel(paper, 1, 11, 11), 0xFFFFFFu);
             EXPECT_EQ(LayerPixel(paper, 1, 11, H - 11), Blue);
         }},
        {"mirror layer", Offline, Rec([](TEventPacket& p) { p.RecordFlipLayerHorizontal(1); }),
         true, true, evMirrorLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) { EXPECT_EQ(LayerPixel(paper, 1, W - 11, 11), Blue); }},
        {"turn layer", Offline, Rec([](TEventPacket& p) { p.RecordRotateLayer180(1); }), true, true,
         evRotateLayer180, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             // (x, y) goes to (W - 1 - x, H - 1 - y). The box moves to x 9 to 13 and y 5 to 9, and
             // the tested pixel (13, 9) is where its corner (10, 10) lands.
             EXPECT_EQ(LayerPixel(paper, 1, W - 11, H - 11), Blue);
         }},
        {"negate layer", Offline, Rec([](TEventPacket& p) { p.RecordNegateLayer(1); }), true, true,
         evNegateLayer, 3, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             EXPECT_EQ(UndoCount(paper, 1), 1);
             // Each colour channel is inverted: 0x0000FF becomes 0xFFFF00.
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
             // The components 1, 2 and 3 are packed into 0x010203. Testing two opposite corners
             // shows that the fill reaches across the whole layer and not just the blue box.
             EXPECT_EQ(LayerPixel(paper, 1, 0, 0), 0x010203u);
             EXPECT_EQ(LayerPixel(paper, 1, W - 1, H - 1), 0x010203u);
         }},
        {"shift layer", Offline, Rec([](TEventPacket& p) { p.RecordOffsetLayer(0, 1, 2); }), true,
         true, evShiftLayer, 7, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             // One entry comes from Offline and one from the shift. Moved by (1, 2), the red box
             // covers x 3 to 6 and y 5 to 9, so (2, 3) is bared and (6, 9) is the box's last
             // pixel.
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
             // The erase event takes 11 bytes and the fill in the next row 14; the 3 extra bytes
             // are the colour.
             EXPECT_EQ(LayerPixel(paper, 0, 3, 4), 0xFFFFFFu);
             EXPECT_EQ(UndoCount(paper, 0), 2);
         }},
        {"fill rectangle past the canvas", Offline,
         Rec([](TEventPacket& p) { p.RecordFillRect(1, 20, 15, 100, 100, 0, 0x80, 0); }), true,
         false, evFillRect, 14, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             // The rectangle is cut to x 20 to 23 and y 15 to 19. These two pixels are the last
             // and the first of what remains.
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
             // The event takes 5 bytes and 4 more for each point, so these four corners give 5 +
             // 16 = 21. The row without points consumes just the 5.
             const TPoint pts[] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
             p.RecordErasePolygon(0, pts, 4);
         }),
         true, false, evPolygonOp, 5 + 16, Effect::Check,
         [](TPaper& paper, const TStroke&) {
             // The rule for the lowest bit holds here as well. In the fill above, green 0x80 over
             // 0xFF gave 0x80 + 1 = 0x81. Here the old red is erased towards white: the red
             // channel gives 254 + 1 = 255, the two channels that were 0 give 254, together
             // 0xFFFEFE.
             EXPECT_EQ(LayerPixel(paper, 0, 3, 4), 0xFFFEFEu);
             EXPECT_EQ(UndoCount(paper, 0), 2);
         }},
        {"polygon without points", Offline,
         Rec([](TEventPacket& p) { p.RecordErasePolygon(0, nullptr, 0); }), true, true, evPolygonOp,
         5, Effect::None},

        // strokes and lines
        {"line", Offline, Line1, true, false, evLine, 29, Effect::Check,
         [](TPaper& paper, const TStroke& brush) {
             // At x = 10 the line from (1, 1) to (20, 15) runs at about y = 7.6, so a brush of
             // width 3 touches (10, 8). The exact colour is left open.
             EXPECT_NE(LayerPixel(paper, 1, 10, 8), 0xFFFFFFu);
             EXPECT_EQ(UndoCount(paper, 1), 1);
             // ReplayStep writes the recorded brush into the caller's one, so layer and colour now
             // come from the stream and not from the brush the test passed in.
             EXPECT_EQ(brush.Layer, 1);
             EXPECT_EQ(brush.Color, PenOn1.Color);
         }},
        {"line on a missing layer", Offline,
         Rec([](TEventPacket& p) { p.RecordLine(PenOn9, 1, 1, 20, 15); }), true, true, evLine, 29,
         Effect::None},
        {"stroke of no further points", Offline, StrokeBytes(Brush(bkEraser, 0), {{3, 4, 1}}), true,
         false, bkEraser, 27, Effect::Check,
         [](TPaper& paper, const TStroke& brush) {
             // A stroke that has just its opening point is begun and ended within the same call,
             // so nothing may stay open afterwards.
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
             // The canvas grows by 6 columns and 10 rows. With anchor 8 all of that growth goes to
             // the left and the top, so the box corner (2, 3) moves to (8, 13).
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
             // A left turn takes (x, y) to (y, W - 1 - x), so the box corner (2, 3) goes to (3,
             // 21).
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
             // Red 0xFF0000 becomes 0x00FFFF on layer 0, and on layer 2 the grey 0x40 becomes 0xFF
             // - 0x40 = 0xBF. The event thus reaches several layers, not just the active one.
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
             // A sender's selection must not move the document's own active layer. What it does is
             // make the image of layer 3 present in the work cache.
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
             // Had the event been applied, the image of layer 1 would now be in the cache, as that
             // of layer 3 is after the sender's own select.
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
        // Has to be taken after the setup, whose own edits would otherwise count as a change made
        // by the event.
        const uint64_t before = Digest(paper);
        TEventPacket packet;
        packet.Stream.WriteBuf(c.stream.data(), int32_t(c.stream.size()));
        // A kind that no stream of the table uses, so a replay that overwrites the brush when it
        // should leave it alone is noticed.
        TStroke brush = Brush(bkWatercolor, 0, 0x0A0B0C, 7.0f);
        const TBrushHeader brushBefore = brush.GetHeaderValues();
        TFakePaintTarget window(64, 64);
        // Starts as the opposite of the expected value, so a call that leaves refresh unwritten
        // fails.
        bool refresh = !c.refresh;
        uint16_t code = Sentinel;

        EXPECT_EQ(paper.ReplayStep(packet, brush, &window, refresh, code, c.sender), c.result);
        EXPECT_EQ(refresh, c.refresh);
        EXPECT_EQ(code, c.code == NotWritten ? Sentinel : uint16_t(c.code));
        EXPECT_EQ(packet.Stream.ReadPos, c.consumed);
        // With refresh false the caller will not recomposite, so the call must have brought the
        // composite up to date itself or changed nothing visible. With refresh true the composite
        // may be stale and is not checked.
        if (!refresh) {
            EXPECT_TRUE(CompositeIsCurrent(paper));
        }
        // The strokes in the table are cut short, skipped or made of the opening point alone, so a
        // single call must not leave one in progress.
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

TEST(ReplayStep, SkippedTellsWhatWasConsumedWithoutEffect) {
    // The same range as Member1 but with the flag set, so the two opacity rows differ in nothing
    // but that flag.
    const TLayerRange member1Host{2, 3, true};
    struct Row {
        const char* name;
        void (*setup)(TPaper&);
        Bytes stream;
        TLayerRange sender;
        bool skipped;
    };
    // fillOn names layer 2, inside the sender's range of 2 to 3, and fillOff layer 0, outside it.
    // Cutting fillOn to 5 of its 14 bytes gives the waiting row, which must not count as skipped
    // because its bytes are still to be used.
    const Bytes fillOn = Rec([](TEventPacket& p) { p.RecordFillRect(2, 1, 1, 4, 4, 9, 9, 9); });
    const Bytes fillOff = Rec([](TEventPacket& p) { p.RecordFillRect(0, 1, 1, 4, 4, 9, 9, 9); });
    const Bytes opacity0 = Rec([](TEventPacket& p) { p.RecordLayerOpacity(0, 40); });
    const std::vector<Row> rows = {
        {"own stroke", Network, StrokeBytes(PenOn2, {{1, 1, 1}, {5, 5, 1}}), Member1, false},
        {"stroke on a foreign layer", Network, StrokeBytes(PenOn0, {{1, 1, 1}, {5, 5, 1}}), Member1,
         true},
        {"own fill", Network, fillOn, Member1, false},
        {"fill of a foreign layer", Network, fillOff, Member1, true},
        {"add layer, networked", Network, Rec([](TEventPacket& p) { p.RecordAddLayer(0); }),
         Member1, true},
        {"rotate, networked", Network, Rec([](TEventPacket& p) { p.RecordRotateCanvasRight(); }),
         Member1, true},
        {"eye of a foreign layer", Network,
         Rec([](TEventPacket& p) { p.RecordLayerVisible(0, false); }), Member1, false},
        {"mode of a foreign layer", Network,
         Rec([](TEventPacket& p) { p.RecordLayerMode(0, ModeAdd); }), Member1, false},
        {"mode 5", Network, Rec([](TEventPacket& p) { p.RecordLayerMode(2, 5); }), Member1, true},
        {"opacity of a foreign layer", Network, opacity0, Member1, true},
        {"the host's opacity of a foreign layer", Network, opacity0, member1Host, false},
        {"own undo", Network, Rec([](TEventPacket& p) { p.RecordUndo(3); }), Member1, false},
        {"undo of a foreign layer", Network, Rec([](TEventPacket& p) { p.RecordUndo(1); }), Member1,
         true},
        {"select a foreign layer", Network, Rec([](TEventPacket& p) { p.RecordSelectLayer(0); }),
         Member1, true},
        {"undo reset of a foreign layer", Network,
         Rec([](TEventPacket& p) { p.RecordLayerUndoReset(0); }), Member1, true},
        {"the end mark", Network, Code(EndMark), Member1, true},
        {"code 278", Network, Code(278), Member1, true},
        {"a wait", Network, Cut(fillOn, 5), Member1, false},
        {"add layer, offline",
         Offline,
         Rec([](TEventPacket& p) { p.RecordAddLayer(0); }),
         {},
         false},
        {"add layer of mode 3, offline",
         Offline,
         Rec([](TEventPacket& p) { p.RecordAddLayer(3); }),
         {},
         true},
        {"no canvas", NoCanvas, Select1, {}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TPaper paper;
        r.setup(paper);
        TEventPacket packet;
        packet.Stream.WriteBuf(r.stream.data(), int32_t(r.stream.size()));
        TStroke brush;
        bool refresh = false;
        uint16_t code = 0;
        // Preset to the wrong answer, so the call has to write it even when nothing was skipped.
        bool skipped = !r.skipped;
        paper.ReplayStep(packet, brush, nullptr, refresh, code, r.sender, &skipped);
        EXPECT_EQ(skipped, r.skipped);
        // the points of a stroke that was begun are never skipped
        while (packet.StrokeOpen) {
            // Just the row with the sender's own stroke gets here: the first call opened it and
            // one more call brings its second point. The loop ends because that stream holds the
            // whole stroke.
            paper.ReplayStep(packet, brush, nullptr, refresh, code, r.sender, &skipped);
            EXPECT_FALSE(skipped);
        }
    }
}

namespace {

// Replays the packet into the document until it ends; the number of calls.
int ReplayAll(TPaper& paper, TEventPacket& packet, TStroke& brush, IPaintTarget* window,
              const TLayerRange& sender = {}) {
    int calls = 0;
    bool refresh = false;
    uint16_t code = 0;
    // ReplayStep also returns true while it waits for more bytes. A packet without an end mark
    // therefore runs on to the limit of 100000, with the late calls changing nothing, while an end
    // mark stops the loop at once. The call that returns false is counted too.
    for (bool more = true; more && calls < 100000; ++calls) {
        more = paper.ReplayStep(packet, brush, window, refresh, code, sender);
        // Does what refresh asks of a caller, so that a later event which paints straight into the
        // composite starts from a current one.
        if (refresh) paper.Recomposite();
    }
    return calls;
}

using TPointList = std::initializer_list<std::array<float, 3>>;

// A document edited as the program's windows edit it: each edit is recorded into
// the document's record first and then carried out, then the document recomposited.
class LiveDocument {
public:
    TPaper Paper;
    TEventPacket Record;
    // Hides the helper function Brush() inside this class. Its settings last from one stroke to
    // the next: a value set by the caller, such as SetMin, stays in force until it is set again.
    TStroke Brush;
    TFakePaintTarget Window{90, 70};

    int32_t Active() const { return Paper.Layers->GetActiveIndex(); }
    TLayerMng& Layers() { return *Paper.Layers; }

    void NewCanvas(int32_t w, int32_t h) {
        Record.RecordNewCanvas(w, h);
        Paper.NewCanvas("NONAME", w, h);
        Done();
    }
    // Sets kind, colour, width and layer before BeginStroke, so the record and the paper get the
    // same values. The other settings are the caller's business. Points go to both sides in turn
    // with identical floats; rounding them on one side would let the replay drift from the live
    // picture. The list must not be empty, since EndStroke runs in either case.
    void Stroke(uint8_t kind, uint32_t colour, float width, TPointList points) {
        Brush.SetKind(kind);
        Brush.SetColor(colour);
        Brush.SetWidth(width);
        Brush.SetLayer(Active());
        bool first = true;
        for (const auto& pt : points) {
            if (first) {
                Record.BeginStroke(Brush, pt[0], pt[1], pt[2]);
                Paper.BeginStroke(Brush, pt[0], pt[1], pt[2]);
            } else {
                Record.AddStrokePoint(pt[0], pt[1], pt[2]);
                Paper.StrokeTo(Brush, &Window, pt[0], pt[1], pt[2]);
            }
            first = false;
        }
        Record.EndStroke();
        Paper.EndStroke(Brush, &Window);
    }
    // Takes its colour and width from the last use of the brush and sets just the layer. There is
    // no Done() call, because a line brings the composite up to date itself, as the line row of
    // the table shows.
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        Brush.SetLayer(Active());
        Record.RecordLine(Brush, x1, y1, x2, y2);
        Paper.DrawLine(Brush, &Window, x1, y1, x2, y2);
    }
    void Select(int32_t layer) {
        Record.RecordSelectLayer(layer);
        Layers().SetActive(layer);
    }
    // Records the layer number along with the undo, since the replay names a layer and does not
    // rely on the active one.
    void Undo() {
        Record.RecordUndo(Active());
        Layers().Undo(Active());
        Done();
    }
    void Filter(uint16_t code) {
        const int32_t layer = Active();
        // The recorded filter events push an undo entry when replayed, so the live side has to
        // push one as well, and before the pixels change. Without it a later Undo would take back
        // a different step here than in the replay.
        Layers().PushUndo(layer);
        switch (code) {
        case evFlipLayer:
            Record.RecordFlipLayerVertical(layer);
            Layers().FlipLayerVertical(layer);
            break;
        case evMirrorLayer:
            Record.RecordFlipLayerHorizontal(layer);
            Layers().FlipLayerHorizontal(layer);
            break;
        case evRotateLayer180:
            Record.RecordRotateLayer180(layer);
            Layers().RotateLayer180(layer);
            break;
        case evNegateLayer:
            Record.RecordNegateLayer(layer);
            Layers().NegateLayer(layer);
            break;
        // Codes without a case of their own clear the layer; DrawEverything uses this with
        // evClearSelection.
        default:
            Record.RecordClearLayer(layer);
            Layers().ClearLayer(layer);
            break;
        }
        Done();
    }
    void FillLayer(uint8_t r, uint8_t g, uint8_t b) {
        // As in Filter, the entry must be pushed before the fill, to match the one the replay
        // makes.
        Layers().PushUndo(Active());
        Record.RecordFillLayer(Active(), r, g, b);
        Layers().FillLayer(Paper.Selection->GetCurrent(), Active(), ColorOf(r, g, b));
        Done();
    }
    void Offset(int32_t dx, int32_t dy) {
        Layers().PushUndo(Active());
        Record.RecordOffsetLayer(Active(), dx, dy);
        Layers().OffsetLayer(Active(), dx, dy);
        Done();
    }
    void Rect(bool fill, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g,
              uint8_t b) {
        if (fill) {
            Record.RecordFillRect(Active(), x, y, w, h, r, g, b);
            // No PushUndo here, unlike in Filter: TPaper's own rectangle calls push the entry, and
            // a second one would make the undo stacks of the live and the replayed document
            // differ.
            Paper.FillRect(Active(), x, y, w, h, ColorOf(r, g, b));
        } else {
            Record.RecordEraseRect(Active(), x, y, w, h);
            Paper.EraseRect(Active(), x, y, w, h);
        }
        Done();
    }
    void Polygon(bool fill, const std::vector<TPoint>& points, uint8_t r, uint8_t g, uint8_t b) {
        const int32_t n = int32_t(points.size());
        int32_t x, y, w, h;
        // The undo entry covers just the bounding box of the points. The layer calls used below
        // are given no undo step by this class otherwise, so it has to be pushed first. When fill
        // is false the three colour values are ignored.
        GetPointsBounds(points.data(), n, x, y, w, h);
        Layers().PushUndoRect(Active(), x, y, w, h);
        if (fill) {
            Record.RecordFillPolygon(Active(), points.data(), n, r, g, b);
            Layers().FillPolygon(Active(), *Paper.Selection, points.data(), n, ColorOf(r, g, b));
        } else {
            Record.RecordErasePolygon(Active(), points.data(), n);
            Layers().ErasePolygon(Active(), *Paper.Selection, points.data(), n);
        }
        Done();
    }
    // Edits that the program follows by the clear-undo event.
    void ThenUndoReset() {
        Record.RecordUndoReset();
        // The recorded event clears the undo steps of the replayed document, so the live stacks
        // have to be emptied at the same point for the layers to compare equal later.
        Layers().ClearAllUndo();
        Done();
    }
    void Done() { Paper.Recomposite(); }

    // Packs red into the high byte of the three: (200, 220, 240) gives 0xC8DCF0. The casts widen
    // the bytes before the shift.
    static uint32_t ColorOf(uint8_t r, uint8_t g, uint8_t b) {
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
};

// Every brush kind, layer operation and canvas operation, in the order a user
// might make them.
void DrawEverything(LiveDocument& live) {
    TLayerMng* layers = nullptr;
    // Looks the layer manager up on each call instead of holding a reference across canvas
    // operations, so nothing below depends on those keeping the same object.
    auto L = [&]() -> TLayerMng& { return *(layers = live.Paper.Layers.get()); };
    TEventPacket& rec = live.Record;

    live.NewCanvas(70, 50);
    // Edits without a method in LiveDocument are written as a pair, the recorded event and the
    // direct call. Both must carry the same values: 250, 240, 230 is 0xFAF0E6. Changing one half
    // alone makes the replay differ.
    rec.RecordPaperColor(250, 240, 230);
    L().SetPaperColor(0xFAF0E6);
    live.Brush.SetMin(30.0f);
    live.Brush.SetIfSize(1);
    live.Brush.SetIfTransparency(1);
    live.Brush.SetGamma(1.3f);
    // The first and last points lie outside the 70 x 50 canvas, at x = -3.5 and x = 75, so the
    // stroke enters and leaves across the edge.
    live.Stroke(bkPen, 0x203040, 4.3f,
                {{-3.5f, 10.2f, 0.1f},
                 {12.7f, 14.1f, 0.53f},
                 {30.2f, 20.9f, 0.91f},
                 {55.5f, 30.3f, 0.77f},
                 {75.0f, 44.0f, 0.2f}});
    live.Brush.SetEffect(60.0f);
    live.Brush.SetEnv(40.0f);
    live.Brush.SetSpeed(25.0f);
    live.Stroke(
        bkWatercolor, 0xC04020, 6.6f,
        {{10.0f, 40.0f, 0.6f}, {20.5f, 30.5f, 0.8f}, {33.3f, 12.1f, 0.95f}, {45.0f, 5.0f, 0.4f}});
    live.Stroke(bkBlur, 0, 5.0f, {{5.0f, 12.0f, 1.0f}, {25.0f, 20.0f, 0.7f}, {69.0f, 40.0f, 1.0f}});
    live.Stroke(bkBlur2, 0, 7.5f, {{14.0f, 16.0f, 0.9f}, {40.0f, 26.0f, 0.6f}});

    rec.RecordAddLayer(ModeAdd);
    L().AddLayer(ModeAdd);
    live.Done();
    live.Stroke(bkPen, 0x606060, 9.0f, {{60.0f, 5.0f, 0.5f}, {40.0f, 45.0f, 1.0f}});
    live.Line(2, 48, 67, 3);
    rec.RecordLayerOpacity(1, 140);
    L().SetOpacity(1, 140);
    // Layer 1 was made active by being added, so the eraser needs this to work on the bottom
    // layer. Its first stroke is undone and a second one follows, which puts an undo between two
    // strokes of one layer.
    live.Select(0);
    live.Stroke(bkEraser, 0, 3.5f,
                {{0.0f, 0.0f, 1.0f}, {35.0f, 25.0f, 0.5f}, {69.9f, 49.9f, 1.0f}});
    live.Undo();
    live.Stroke(bkEraser, 0, 2.5f, {{30.0f, 0.0f, 0.8f}, {30.0f, 49.0f, 0.8f}});

    rec.RecordAddLayer(ModeSubtract);
    L().AddLayer(ModeSubtract);
    // Reaches past the canvas, so just 20 x 20 pixels remain of the 40 x 40 asked for. The erase
    // that follows cuts a 5 x 5 hole into that part.
    live.Rect(true, 50, 30, 40, 40, 90, 80, 70);
    live.Rect(false, 55, 35, 5, 5, 0, 0, 0);
    live.Polygon(true, {{5, 5}, {30, 8}, {12, 30}}, 30, 60, 90);
    live.Polygon(false, {{8, 8}, {20, 10}, {10, 20}, {9, 12}}, 0, 0, 0);
    live.Offset(-7, 3);
    live.Filter(evFlipLayer);
    live.Filter(evMirrorLayer);
    live.Filter(evRotateLayer180);
    live.Filter(evNegateLayer);
    rec.RecordLayerOpacity(2, 40);
    L().SetOpacity(2, 40);
    rec.RecordLayerMode(2, ModeAdd);
    L().SetMode(2, ModeAdd);
    rec.RecordLayerVisible(1, false);
    L().SetVisible(1, 0);
    live.Done();
    rec.RecordSoloVisible(2);
    L().SoloVisible(2);
    rec.RecordSoloVisible(1);
    L().SoloVisible(1);
    live.Done();
    rec.RecordLayerVisible(1, true);
    L().SetVisible(1, 1);
    live.Done();

    rec.RecordDuplicateLayer(0);
    // The expectation guards the pairing: if the live call were refused, the record would hold an
    // event that the live document did not carry out. The copy lands on top at index 3 and is
    // active, so the fill, the clear and their undos below act on it.
    EXPECT_TRUE(L().DuplicateLayer(0));
    live.Done();
    live.FillLayer(200, 220, 240);
    live.Undo();
    live.Filter(evClearSelection);
    live.Undo();
    rec.RecordMoveLayer(3, 1);
    // Puts the copy directly above its source, layer 0, so that the merge of layer 1 further down
    // joins these two, which share the multiply mode.
    EXPECT_TRUE(L().MoveLayer(3, 1));
    live.Done();
    rec.RecordLayerUndoReset(1);
    L().ClearUndo(1);
    rec.RecordMergeDown(1);
    EXPECT_TRUE(L().MergeDown(1));
    live.ThenUndoReset();
    rec.RecordAddLayer(ModeMultiply);
    L().AddLayer(ModeMultiply);
    live.Stroke(bkPen, 0x0000A0, 2.0f, {{3.0f, 3.0f, 1.0f}, {60.0f, 8.0f, 1.0f}});
    rec.RecordDeleteLayer(1);
    // After the merge, layer 1 is the add layer drawn on earlier. Removing it leaves the bottom
    // layer, the former subtract layer that is now in add mode, and the new multiply layer.
    EXPECT_TRUE(L().DeleteLayer(1));
    live.ThenUndoReset();

    // Wider but lower than the 70 x 50 before, so one step adds columns and removes rows. The
    // change of resolution that follows sets 60 x 50.
    rec.RecordCanvasSize(80, 44, 4);
    live.Paper.ChangeCanvasSize(80, 44, 4);
    live.ThenUndoReset();
    rec.RecordResolution(60, 50);
    live.Paper.ChangeResolution(60, 50);
    live.ThenUndoReset();
    rec.RecordRotateCanvasRight();
    live.Paper.Rotate90(1);
    live.ThenUndoReset();
    // Drawn while the canvas is turned to 50 x 60, where the end point (40, 50) lies inside; on
    // the 60 x 50 canvas, row 50 would be past the edge.
    live.Stroke(bkWatercolor, 0x30A030, 5.0f, {{2.0f, 2.0f, 0.5f}, {40.0f, 50.0f, 0.9f}});
    rec.RecordRotateCanvasLeft();
    live.Paper.Rotate90(0);
    live.ThenUndoReset();
    rec.RecordFlipVisibleVertical();
    L().FlipVisibleVertical();
    live.ThenUndoReset();
    rec.RecordFlipVisibleHorizontal();
    L().FlipVisibleHorizontal();
    live.ThenUndoReset();
    rec.RecordRotateVisible180();
    L().RotateVisible180();
    live.ThenUndoReset();
    // a negated add or subtract layer would cover everything: they sit it out
    // and the negated multiply layers are thinned so that they do not
    auto showOthers = [&](bool visible) {
        // Works from the live layer modes and records an event for each change it makes, so the
        // replay needs no knowledge of the modes. The opacity of 90 is set when the others are
        // shown again, not when they are hidden.
        for (int32_t i = 0; i <= L().GetLastIndex(); ++i) {
            if (L().GetMode(i) != ModeMultiply) {
                rec.RecordLayerVisible(i, visible);
                L().SetVisible(i, visible ? 1 : 0);
            } else if (visible) {
                rec.RecordLayerOpacity(i, 90);
                L().SetOpacity(i, 90);
            }
        }
        live.Done();
    };
    showOthers(false);
    rec.RecordNegateVisible();
    L().NegateVisible();
    live.ThenUndoReset();
    showOthers(true);
    live.Select(L().GetLastIndex());
    rec.RecordLayerMode(live.Active(), ModeMultiply);
    L().SetMode(live.Active(), ModeMultiply);
    live.Stroke(bkBlur, 0, 4.0f, {{1.0f, 1.0f, 1.0f}, {59.0f, 49.0f, 1.0f}});
    showOthers(false);
    rec.RecordMergeVisible();
    // Needs the add layer hidden, since visible layers of different modes do not merge. The two
    // multiply layers become one and the hidden layer remains, so the document still has 2 layers
    // at the end.
    EXPECT_TRUE(L().MergeVisible());
    live.ThenUndoReset();
    showOthers(true);
    live.Stroke(bkBlur2, 0, 3.0f, {{10.0f, 40.0f, 1.0f}, {50.0f, 10.0f, 0.5f}});
    live.Stroke(bkPen, 0xFF00FF, 1.2f, {{58.0f, 2.0f, 0.3f}, {2.0f, 47.0f, 0.7f}});
    live.Undo();
    live.Stroke(bkPen, 0xFF00FF, 1.7f, {{58.0f, 2.0f, 0.3f}, {2.0f, 47.0f, 0.7f}});
    (void)layers;
}

} // namespace

TEST(ReplayStep, StrokeIsReplayedPointByPoint) {
    TPaper paper;
    Offline(paper);
    // Differs from a plain constructed brush in kind, layer, colour and width, so the checks on
    // the brush after the first step show that it was read from the stream.
    const TStroke pen = Brush(bkBlur2, 1, 0x112233, 4.0f);
    const Bytes stroke = StrokeBytes(pen, {{2, 2, 1}, {8, 8, 1}, {14, 12, 0.5f}, {20, 18, 1}});
    TEventPacket packet;
    // the marker goes in with the stroke start; the stroke waits until it is whole
    const Bytes all = Cat({Marker(7), stroke, Select1});
    // Writes 35 bytes: the marker, the fixed part and one of the three further points. The call
    // below must consume none of them, not even the marker, so that the next call can start again
    // from position 0.
    packet.Stream.WriteBuf(all.data(), 2 + 27 + 6);
    TStroke brush;
    bool refresh = true;
    uint16_t code = Sentinel;
    EXPECT_TRUE(paper.ReplayStep(packet, brush, nullptr, refresh, code));
    EXPECT_FALSE(refresh);
    EXPECT_EQ(code, Sentinel);
    EXPECT_EQ(packet.Stream.ReadPos, 0);
    // Supplies the remaining 15 bytes, two points of 6 and the select of 3.
    packet.Stream.WriteBuf(all.data() + 2 + 27 + 6, int32_t(all.size()) - (2 + 27 + 6));

    EXPECT_TRUE(paper.ReplayStep(packet, brush, nullptr, refresh, code));
    EXPECT_FALSE(refresh);
    EXPECT_EQ(code, bkBlur2);
    EXPECT_EQ(packet.Stream.ReadPos, 2 + 27);
    EXPECT_TRUE(packet.StrokeOpen);
    // Counts the points behind the opening one, so a stroke of four points gives 3.
    EXPECT_EQ(packet.PointCount, 3);
    EXPECT_EQ(brush.Kind, bkBlur2);
    EXPECT_EQ(brush.Layer, 1);
    EXPECT_TRUE(paper.IsStrokeOpen(brush));
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // Reset for every point, because ReplayStep reports a stroke's code once, at its start,
        // and must write refresh each time.
        code = Sentinel;
        refresh = true;
        EXPECT_TRUE(paper.ReplayStep(packet, brush, nullptr, refresh, code));
        EXPECT_FALSE(refresh);
        EXPECT_EQ(code, Sentinel);
        EXPECT_EQ(packet.Stream.ReadPos, 2 + 27 + 6 * i);
        EXPECT_EQ(packet.StrokeOpen, i < 3);
        EXPECT_EQ(paper.IsStrokeOpen(brush), i < 3);
        // The undo entry appears with the last point, when the stroke is closed; until then the
        // layer's count stays 0.
        EXPECT_EQ(UndoCount(paper, 1), i < 3 ? 0 : 1);
    }
    EXPECT_TRUE(CompositeIsCurrent(paper));
    // The finished stroke must not leave its layer locked in the work cache.
    EXPECT_EQ(paper.Layers->GetWorkCache().IsLocked(1), false);
    EXPECT_TRUE(paper.ReplayStep(packet, brush, nullptr, refresh, code));
    EXPECT_EQ(code, evSelectLayer);
    EXPECT_EQ(packet.Stream.ReadPos, int32_t(all.size()));
}

TEST(ReplayStep, SkippedStrokeLeavesThePacketAndTheBrush) {
    TPaper paper;
    Network(paper);
    TEventPacket packet;
    const Bytes all = Cat({StrokeBytes(PenOn0, {{1, 1, 1}, {4, 4, 1}, {6, 2, 1}}),
                           StrokeBytes(PenOn2, {{1, 1, 1}, {4, 4, 1}})});
    packet.Stream.WriteBuf(all.data(), int32_t(all.size()));
    packet.PointCount = 17; // what the replay left there before
    TStroke brush = Brush(bkWatercolor, 3, 0x0A0B0C, 7.0f);
    bool refresh = false;
    uint16_t code = Sentinel;
    EXPECT_TRUE(paper.ReplayStep(packet, brush, nullptr, refresh, code, Member1));
    EXPECT_TRUE(refresh);
    // The skipped stroke is consumed in a single call with its two further points, 27 + 12 = 39
    // bytes. Leaving the points behind would make the next call read them as an event code.
    EXPECT_EQ(packet.Stream.ReadPos, 27 + 12);
    EXPECT_FALSE(packet.StrokeOpen);
    EXPECT_EQ(packet.PointCount, 17);
    EXPECT_EQ(brush.Kind, bkWatercolor);
    EXPECT_EQ(brush.Layer, 3);
    EXPECT_EQ(brush.Color, 0x0A0B0Cu);
    // the next stroke is the sender's own and goes on point by point
    EXPECT_TRUE(paper.ReplayStep(packet, brush, nullptr, refresh, code, Member1));
    EXPECT_TRUE(packet.StrokeOpen);
    EXPECT_EQ(brush.Layer, 2);
}

TEST(ReplayStep, RectangleUndoRestoresTheLayer) {
    TPaper paper;
    Offline(paper);
    const uint64_t before = Digest(paper);
    TEventPacket packet;
    packet.RecordFillRect(0, -30, -30, 200, 200, 1, 2, 3);
    packet.RecordUndo(0);
    packet.AddEndMark();
    TStroke brush;
    // The fill, the undo and the end mark take one call each.
    EXPECT_EQ(ReplayAll(paper, packet, brush, nullptr), 3);
    // the fill pushed one entry, clipped to the tile grid, and the undo took it again
    EXPECT_EQ(Digest(paper), before);
    EXPECT_TRUE(CompositeIsCurrent(paper));
}

TEST(ReplayStep, MembersInterleavePointByPoint) {
    // Two senders' strokes replayed call by call end as when replayed one by one.
    const TStroke a = Brush(bkPen, 0, 0x800000, 5.0f);
    // Uses layer 2 while the other stroke is on layer 0, so each lies in its sender's own range
    // and the two do not paint over each other's layer.
    const TStroke b = Brush(bkWatercolor, 2, 0x008080, 6.0f);
    const Bytes first = StrokeBytes(a, {{1, 1, 1}, {10, 12, 0.5f}, {20, 5, 1}, {23, 19, 0.7f}});
    const Bytes second = StrokeBytes(b, {{20, 1, 1}, {3, 18, 0.9f}, {12, 10, 0.6f}});
    TPaper together, apart;
    Network(together);
    Network(apart);
    const TLayerRange member0{0, 1, false};
    // Each sender has its own packet and brush. The packet holds the open flag and the points
    // left, and the brush identifies the open stroke, so sharing either would mix the two strokes.
    TEventPacket pa, pb;
    pa.Stream.WriteBuf(first.data(), int32_t(first.size()));
    pb.Stream.WriteBuf(second.data(), int32_t(second.size()));
    TStroke ba, bb;
    bool refresh;
    uint16_t code;
    // The strokes need 4 and 3 calls, one for the opening and one for each further point. In the
    // surplus rounds the packets are empty and the calls change nothing.
    for (int i = 0; i < 5; ++i) {
        together.ReplayStep(pa, ba, nullptr, refresh, code, member0);
        together.ReplayStep(pb, bb, nullptr, refresh, code, Member1);
    }
    EXPECT_FALSE(together.AnyStrokeOpen());

    TEventPacket qa, qb;
    qa.Stream.WriteBuf(first.data(), int32_t(first.size()));
    qb.Stream.WriteBuf(second.data(), int32_t(second.size()));
    TStroke ca, cb;
    ReplayAll(apart, qa, ca, nullptr, member0);
    ReplayAll(apart, qb, cb, nullptr, Member1);
    EXPECT_EQ(Digest(together), Digest(apart));
    EXPECT_TRUE(CompositeIsCurrent(together));
}

TEST(ReplayStep, StrokeOfABrushWithValuesOutOfBoundsReplaysBitIdentical) {
    // A brush as constructed: gamma 0, which the header reads back bounded.
    TStroke raw;
    raw.SetKind(bkPen);
    raw.SetColor(0x203040);
    raw.SetWidth(4.0f);
    raw.SetMin(50.0f);
    raw.SetIfSize(1);
    // States the premise of the test: if the header gave back another gamma, the comparison below
    // would no longer cover this case.
    ASSERT_EQ(raw.GetHeaderValues().Gamma, 0);
    TPaper live, replayed;
    live.NewCanvas("NONAME", 64, 48);
    replayed.NewCanvas("NONAME", 64, 48);
    TEventPacket record;
    record.BeginStroke(raw, 5, 5, 1);
    live.BeginStroke(raw, 5, 5, 1);
    // The points run from (6, 7) to (24, 43), inside the 64 x 48 canvas, with pressure alternating
    // between 0.5 and 1. Record and live stroke must get the same values in the same order.
    for (int i = 1; i < 20; ++i) {
        const float p = i % 2 ? 0.5f : 1.0f;
        record.AddStrokePoint(float(5 + i), float(5 + 2 * i), p);
        live.StrokeTo(raw, nullptr, float(5 + i), float(5 + 2 * i), p);
    }
    record.EndStroke();
    live.EndStroke(raw, nullptr);
    TStroke brush;
    ReplayAll(replayed, record, brush, nullptr);
    EXPECT_EQ(Digest(live), Digest(replayed));
}

TEST(ReplayStep, ReplayOfALiveDrawingIsBitIdentical) {
    LiveDocument live;
    DrawEverything(live);
    ASSERT_TRUE(live.Record.MayRecord());
    live.Record.AddEndMark();

    // the recorded bytes as an imported file would hold them
    TEventPacket imported;
    // Set to true so that LoadAndValidate has to write false for an unprotected record. It is
    // false again when ImportFile is called, which then has to write true.
    bool locked = true;
    ASSERT_TRUE(imported.LoadAndValidate(live.Record.Stream, locked));
    EXPECT_FALSE(locked);
    TPaper replayed;
    TStroke brush;
    TFakePaintTarget window(90, 70);
    ReplayAll(replayed, imported, brush, &window);
    // Shows that the replay went through to the end mark and did not stop early or wait on an
    // incomplete event.
    EXPECT_EQ(imported.Stream.ReadPos, imported.Stream.Size);

    // Both sides are composited anew, so the comparison is between the final layers and does not
    // depend on which event last asked for a refresh.
    live.Paper.Recomposite();
    replayed.Recomposite();
    EXPECT_EQ(Pixels(live.Paper.Composite), Pixels(replayed.Composite));
    ExpectSameLayers(live.Paper, replayed);

    // a protected export, its markers read with the events behind them, gives the same
    const std::string path =
        ::testing::TempDir() + "velmora-replay-" + std::to_string(::getpid()) + ".vmk";
    ASSERT_EQ(live.Record.ExportFile(path, true), TExportStatus::Exported);
    TEventPacket protectedFile;
    ASSERT_TRUE(protectedFile.ImportFile(path, locked));
    std::remove(path.c_str());
    EXPECT_TRUE(locked);
    TPaper fromProtected;
    TStroke protectedBrush;
    ReplayAll(fromProtected, protectedFile, protectedBrush, &window);
    EXPECT_EQ(protectedFile.Stream.ReadPos, protectedFile.Stream.Size);
    fromProtected.Recomposite();
    EXPECT_EQ(Pixels(live.Paper.Composite), Pixels(fromProtected.Composite));
    ExpectSameLayers(live.Paper, fromProtected);
    // the drawing is not trivial
    EXPECT_GT(live.Record.EventCount, 70);
    EXPECT_GT(live.Paper.Layers->GetCount(), 1);
    const std::vector<uint32_t> shown = Pixels(live.Paper.Composite);
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [&](uint32_t v) { return v != shown[0]; }),
              1000);
}
