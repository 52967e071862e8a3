/*
 * Checks how TEventPacket writes drawing actions to a byte stream and reads them back. An event is
 * a two-byte code, low byte first, and then its fields. A plain action takes one Record call; a
 * stroke is built by BeginStroke, AddStrokePoint and EndStroke, and its point count sits in the
 * middle of its bytes. While a stroke is open or an end mark is held, no further event may be
 * recorded. Reading follows the same order: ReadCode takes the code and the matching reader takes
 * the fields, while MeasureEvent and MeasureNext tell in advance how many bytes are needed.
 */
#include "engine/EventPacket.h"
#include "engine/Stroke.h"

#include "TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// A pen of layer 2, colour $123456, pressure to size and opacity, the pen's
// default values.
TStroke Pen() {
    // Fields not set here keep the defaults of TStroke, and the zero bytes at the end of PenHeader
    // rely on them.
    TStroke s;
    s.Kind = bkPen;
    s.Layer = 2;
    s.Color = 0x123456;
    s.IfSize = 1;
    s.IfTransparency = 1;
    s.Min = 75.0f;
    s.Width = 1.5f;
    s.Gamma = 1.0f;
    return s;
}

// The colour goes high byte first, unlike the words. Minimum and width are words in steps of
// 1/256: 75 * 256 is $4B00 and 1.5 * 256 is $0180, both low byte first.
const Bytes PenHeader = {0x02, 0x12, 0x34, 0x56, 0x03, 0x00, 0x4B, 0x80, 0x01,
                         0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Negative coordinates make sure that the sign survives the 16-bit fields: -3 is written as $FD
// $FF.
const TPoint Triangle[] = {{1, 2}, {-3, 4}, {5, -6}};

// The recorder is a std::function because one of them captures the pen, which a plain function
// pointer cannot do.
struct RecordCase {
    const char* name;
    std::function<bool(TEventPacket&)> record;
    Bytes bytes;
};

} // namespace

TEST(EventPacket, EveryRecorderWritesItsBytes) {
    const TStroke pen = Pen();
    // Words are written low byte first. Coordinates are clamped to -32768..32767 (40000 becomes
    // $FF $7F), canvas sizes to 0..65535 (70000 becomes $FF $FF, -1 becomes 0). In the line event
    // the two zero bytes behind the pen header hold the kind, which ReadLine restores.
    const RecordCase cases[] = {
        {"add layer", [](auto& p) { return p.RecordAddLayer(2); }, {0x00, 0x01, 2}},
        {"delete layer", [](auto& p) { return p.RecordDeleteLayer(3); }, {0x01, 0x01, 3}},
        {"merge visible", [](auto& p) { return p.RecordMergeVisible(); }, {0x02, 0x01}},
        {"duplicate", [](auto& p) { return p.RecordDuplicateLayer(4); }, {0x03, 0x01, 4}},
        {"move", [](auto& p) { return p.RecordMoveLayer(1, 5); }, {0x04, 0x01, 1, 5}},
        {"merge down", [](auto& p) { return p.RecordMergeDown(2); }, {0x05, 0x01, 2}},
        {"undo", [](auto& p) { return p.RecordUndo(7); }, {0x10, 0x01, 7}},
        {"select", [](auto& p) { return p.RecordSelectLayer(23); }, {0x11, 0x01, 23}},
        {"shown", [](auto& p) { return p.RecordLayerVisible(1, true); }, {0x12, 0x01, 1, 1}},
        {"hidden", [](auto& p) { return p.RecordLayerVisible(1, false); }, {0x12, 0x01, 1, 0}},
        {"opacity", [](auto& p) { return p.RecordLayerOpacity(2, 200); }, {0x13, 0x01, 2, 200}},
        {"mode", [](auto& p) { return p.RecordLayerMode(2, 1); }, {0x14, 0x01, 2, 1}},
        {"solo", [](auto& p) { return p.RecordSoloVisible(6); }, {0x15, 0x01, 6}},
        {"flip", [](auto& p) { return p.RecordFlipLayerVertical(1); }, {0x20, 0x01, 1}},
        {"mirror", [](auto& p) { return p.RecordFlipLayerHorizontal(1); }, {0x21, 0x01, 1}},
        {"half turn", [](auto& p) { return p.RecordRotateLayer180(1); }, {0x22, 0x01, 1}},
        {"negate", [](auto& p) { return p.RecordNegateLayer(1); }, {0x23, 0x01, 1}},
        {"clear", [](auto& p) { return p.RecordClearLayer(9); }, {0x24, 0x01, 9}},
        {"fill layer",
         [](auto& p) { return p.RecordFillLayer(3, 0x12, 0x34, 0x56); },
         {0x25, 0x01, 3, 0x12, 0x34, 0x56}},
        {"offset",
         [](auto& p) { return p.RecordOffsetLayer(0, -5, 300); },
         {0x26, 0x01, 0, 0xFB, 0xFF, 0x2C, 0x01}},
        {"offset clamped",
         [](auto& p) { return p.RecordOffsetLayer(0, -40000, 40000); },
         {0x26, 0x01, 0, 0x00, 0x80, 0xFF, 0x7F}},
        {"erase rect",
         [](auto& p) { return p.RecordEraseRect(1, -10, 20, 30, 40); },
         {0x27, 0x01, 1, 0xF6, 0xFF, 20, 0, 30, 0, 40, 0}},
        {"fill rect",
         [](auto& p) { return p.RecordFillRect(1, 0, -1, 100, 50, 0xAA, 0xBB, 0xCC); },
         {0x28, 0x01, 1, 0, 0, 0xFF, 0xFF, 100, 0, 50, 0, 0xAA, 0xBB, 0xCC}},
        {"erase polygon",
         [](auto& p) { return p.RecordErasePolygon(2, Triangle, 3); },
         {0x29, 0x01, 2, 3, 0, 1, 0, 2, 0, 0xFD, 0xFF, 4, 0, 5, 0, 0xFA, 0xFF}},
        {"fill polygon",
         [](auto& p) { return p.RecordFillPolygon(2, Triangle, 2, 7, 8, 9); },
         {0x30, 0x01, 2, 7, 8, 9, 2, 0, 1, 0, 2, 0, 0xFD, 0xFF, 4, 0}},
        {"line", [&](auto& p) { return p.RecordLine(pen, 1, -2, 3, 70000); },
         Cat({{0x31, 0x01}, PenHeader, {0, 0, 1, 0, 0xFE, 0xFF, 3, 0, 0xFF, 0x7F}})},
        {"new canvas",
         [](auto& p) { return p.RecordNewCanvas(640, 480); },
         {0x00, 0x02, 0x80, 0x02, 0xE0, 0x01}},
        {"new canvas clamped",
         [](auto& p) { return p.RecordNewCanvas(70000, -1); },
         {0x00, 0x02, 0xFF, 0xFF, 0, 0}},
        {"paper", [](auto& p) { return p.RecordPaperColor(1, 2, 3); }, {0x01, 0x02, 1, 2, 3}},
        {"canvas size",
         [](auto& p) { return p.RecordCanvasSize(800, 600, 8); },
         {0x02, 0x02, 0x20, 0x03, 0x58, 0x02, 8}},
        {"resolution",
         [](auto& p) { return p.RecordResolution(320, 240); },
         {0x03, 0x02, 0x40, 0x01, 0xF0, 0x00}},
        {"turn right", [](auto& p) { return p.RecordRotateCanvasRight(); }, {0x04, 0x02}},
        {"turn left", [](auto& p) { return p.RecordRotateCanvasLeft(); }, {0x05, 0x02}},
        {"undo reset", [](auto& p) { return p.RecordUndoReset(); }, {0x06, 0x02}},
        {"layer undo reset", [](auto& p) { return p.RecordLayerUndoReset(4); }, {0x07, 0x02, 4}},
        {"flip all", [](auto& p) { return p.RecordFlipVisibleVertical(); }, {0x10, 0x02}},
        {"mirror all", [](auto& p) { return p.RecordFlipVisibleHorizontal(); }, {0x11, 0x02}},
        {"half turn all", [](auto& p) { return p.RecordRotateVisible180(); }, {0x12, 0x02}},
        {"negate all", [](auto& p) { return p.RecordNegateVisible(); }, {0x13, 0x02}},
    };
    for (const auto& c : cases) {
        // A fresh packet puts the event at offset 0, so its bytes, the event count and the
        // measured size can all be checked against the whole stream.
        TEventPacket p;
        ASSERT_TRUE(c.record(p)) << c.name;
        EXPECT_EQ(Content(p), c.bytes) << c.name;
        EXPECT_EQ(p.EventCount, 1) << c.name;
        int32_t size;
        EXPECT_EQ(MeasureEvent(p.Stream.GetData(), p.Stream.Size, size), TEventFit::Complete)
            << c.name;
        EXPECT_EQ(size, p.Stream.Size) << c.name;
    }
}

TEST(EventPacket, StrokeOfThreePointsIs39Bytes) {
    TEventPacket p;
    // Coordinates lose their fraction toward zero, so 10.7 becomes 10 and -3.9 becomes -3.
    // Pressure is stored in steps of 1/1024: 0.5 gives $0200.
    ASSERT_TRUE(p.BeginStroke(Pen(), 10.7f, 20.2f, 0.5f));
    EXPECT_TRUE(p.StrokeOpen);
    EXPECT_TRUE(p.AddStrokePoint(11.0f, 21.9f, 0.25f));
    EXPECT_TRUE(p.AddStrokePoint(-3.9f, 22.0f, 1.0f));
    EXPECT_EQ(p.PointCount, 2);
    ASSERT_TRUE(p.EndStroke());
    EXPECT_FALSE(p.StrokeOpen);
    EXPECT_EQ(p.PointCount, 2);
    EXPECT_EQ(p.EventCount, 1);
    // 2 bytes of code, 17 of header, 6 for the first point, 2 for the count and 2 * 6 for the
    // added points make 39. The first point lies before the count and is not part of it.
    const Bytes expected = Cat({{0x00, 0x00},
                                PenHeader,
                                {10, 0, 20, 0, 0x00, 0x02},
                                {2, 0},
                                {11, 0, 21, 0, 0x00, 0x01},
                                {0xFD, 0xFF, 22, 0, 0x00, 0x04}});
    ASSERT_EQ(expected.size(), 39u);
    EXPECT_EQ(Content(p), expected);
}

TEST(EventPacket, StrokeValuesAreClampedToTheirFields) {
    TStroke s = Pen();
    s.Kind = bkWatercolor;
    s.Layer = 257; // the low byte
    s.Min = -5.0f;
    s.Width = 300.0f;
    s.Speed = 255.5f;
    TEventPacket p;
    ASSERT_TRUE(p.BeginStroke(s, 40000.0f, -40000.0f, 2.0f));
    ASSERT_TRUE(p.AddStrokePoint(1.0f, 1.0f, -0.5f));
    ASSERT_TRUE(p.EndStroke());
    const Bytes b = Content(p);
    // 27 bytes up to the end of the count and one added point. Width 300 * 256 exceeds a word and
    // stops at $FFFF, while speed 255.5 * 256 = 65408 still fits as $FF80.
    ASSERT_EQ(b.size(), 33u);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(Bytes(b.begin() + 7, b.begin() + 11), (Bytes{0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(b.begin() + 17, b.begin() + 19), (Bytes{0x80, 0xFF}));
    // x and y saturate; pressure is limited to 0..1 as the live stroke takes it
    EXPECT_EQ(Bytes(b.begin() + 19, b.begin() + 25), (Bytes{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x04}));
    EXPECT_EQ(Bytes(b.begin() + 31, b.begin() + 33), (Bytes{0x00, 0x00}));
}

TEST(EventPacket, PointCountIsWrittenAtItsPlaceholder) {
    TEventPacket p;
    ASSERT_TRUE(p.RecordNewCanvas(100, 100));
    ASSERT_TRUE(p.BeginStroke(Pen(), 1, 1, 1));
    // More than 32767 points, so a count handled as a signed word would come out wrong.
    for (int i = 0; i < 60000; ++i) ASSERT_TRUE(p.AddStrokePoint(float(i % 100), 2, 0.5f));
    ASSERT_TRUE(p.AddStrokePoint(5, 5, 0));
    ASSERT_TRUE(p.EndStroke());
    EXPECT_EQ(p.PointCount, 60001);
    EXPECT_EQ(p.Stream.Size, 6 + 27 + 6 * 60001);
    // 6 bytes of new canvas, then 2 of code, 17 of header and 6 of first point lead to the count
    // field.
    const uint8_t* count = p.Stream.GetData() + 6 + 25;
    EXPECT_EQ(count[0] | count[1] << 8, 60001);
    EXPECT_EQ(p.EventCount, 2);

    // the count field holds at most 65535 points
    ASSERT_TRUE(p.BeginStroke(Pen(), 1, 1, 1));
    for (int i = 0; i < MaxEventPoints; ++i) ASSERT_TRUE(p.AddStrokePoint(1, 1, 1));
    // A refused point adds no bytes and leaves the stroke open, so EndStroke still completes it
    // with 65535 points.
    EXPECT_FALSE(p.AddStrokePoint(1, 1, 1));
    ASSERT_TRUE(p.EndStroke());
    EXPECT_EQ(p.Stream.Size, 6 + 27 + 6 * 60001 + 27 + 6 * MaxEventPoints);
    EXPECT_FALSE(p.AddStrokePoint(1, 1, 1));
    EXPECT_FALSE(p.EndStroke());
}

TEST(EventPacket, NothingIsRecordedWhileAStrokeIsOpen) {
    TEventPacket p;
    ASSERT_TRUE(p.BeginStroke(Pen(), 1, 1, 1));
    EXPECT_FALSE(p.MayRecord());
    // In a debug build the call has to die in a child process. In a release build it runs right
    // here and has to be refused without effect, which the size and event count at the end of the
    // test confirm.
    EXPECT_DEBUG_DEATH(p.RecordUndo(0), "stroke is open");
    EXPECT_DEBUG_DEATH(p.BeginStroke(Pen(), 1, 1, 1), "stroke is open");
    EXPECT_DEBUG_DEATH(p.AddEndMark(), "stroke is open");
    ASSERT_TRUE(p.EndStroke());
    EXPECT_TRUE(p.MayRecord());
    EXPECT_EQ(p.Stream.Size, 27);
    EXPECT_EQ(p.EventCount, 1);
}

TEST(EventPacket, EndMarkAddedAndDroppedLeavesTheSameBytes) {
    TEventPacket p;
    p.RecordNewCanvas(10, 10);
    p.RecordOffsetLayer(0, 0, -1); // ends with the bytes $FF $FF
    const Bytes before = Content(p);
    // The last two bytes look like an end mark, so the packet has to go by what it holds, not by
    // the bytes.
    EXPECT_FALSE(p.DropEndMark()) << "no end mark is held";
    EXPECT_EQ(Content(p), before);

    ASSERT_TRUE(p.AddEndMark());
    // The mark counts as an event, and DropEndMark takes it off the count again.
    EXPECT_EQ(p.EventCount, 3);
    EXPECT_TRUE(p.EndMarkHeld());
    EXPECT_FALSE(p.MayRecord());
    EXPECT_DEBUG_DEATH(p.RecordUndo(0), "end mark is held");
    ASSERT_TRUE(p.DropEndMark());
    EXPECT_EQ(Content(p), before);
    EXPECT_EQ(p.EventCount, 2);
    EXPECT_TRUE(p.MayRecord());

    // bytes appended behind a held end mark: the drop refuses
    ASSERT_TRUE(p.AddEndMark());
    // Written straight to the stream, past the packet's own checks. The mark is no longer last,
    // and cutting two bytes would remove the wrong ones; the mark and the word both stay, hence
    // the + 4.
    p.Stream.WriteWord(0x0110);
    EXPECT_FALSE(p.DropEndMark());
    EXPECT_EQ(p.Stream.Size, int32_t(before.size()) + 4);
}

TEST(EventPacket, ClearEmptiesAndKeepsCapacity) {
    TEventPacket p;
    p.RecordNewCanvas(1, 1);
    // Clear has to end an open stroke too, or the packet would refuse to record from then on.
    p.BeginStroke(Pen(), 0, 0, 0);
    p.Clear();
    EXPECT_EQ(p.Stream.Size, 0);
    EXPECT_EQ(p.Stream.Capacity, TEventPacket::InitialCapacity);
    EXPECT_EQ(p.EventCount, 0);
    EXPECT_FALSE(p.StrokeOpen);
    EXPECT_TRUE(p.MayRecord());
}

TEST(EventPacket, ReadersGiveBackWhatWasRecorded) {
    TEventPacket p;
    TStroke pen = Pen();
    pen.Kind = bkEraser;
    // A height above 32767 shows that canvas sizes are read back unsigned.
    p.RecordNewCanvas(640, 48000);
    p.BeginStroke(pen, 10.7f, -20.2f, 0.5f);
    p.AddStrokePoint(11, 21, 0.25f);
    p.EndStroke();
    p.RecordLine(pen, 1, -2, 3, 4);
    p.RecordLayerVisible(3, true);
    p.RecordFillRect(4, -1, 2, 30, 40, 5, 6, 7);
    p.RecordFillPolygon(2, Triangle, 3, 7, 8, 9);
    p.RecordCanvasSize(800, 600, 8);
    p.RecordOffsetLayer(1, -5, 6);
    p.Stream.WriteBuf("\x12\x01\x03\x02", 4); // a visible byte of 2

    uint16_t code;
    int32_t w, h;
    ASSERT_TRUE(p.ReadCode(code));
    EXPECT_EQ(code, evNewCanvas);
    ASSERT_TRUE(p.ReadNewCanvas(w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 48000);

    TStroke replay;
    replay.Gamma = 0.0f; // the decode does not depend on what the brush held
    float x, y, pr;
    ASSERT_TRUE(p.ReadCode(code));
    EXPECT_EQ(code, bkEraser);
    ASSERT_TRUE(p.ReadStrokeStart(replay, x, y, pr));
    EXPECT_TRUE(p.StrokeOpen);
    // While reading, PointCount is what is left to read, without the starting point. Taking the
    // last one closes the stroke.
    EXPECT_EQ(p.PointCount, 1);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, -20.0f);
    EXPECT_EQ(pr, 0.5f);
    EXPECT_EQ(replay.Layer, 2);
    EXPECT_EQ(replay.Color, 0x123456u);
    EXPECT_EQ(replay.Width, 1.5f);
    EXPECT_EQ(replay.Gamma, 1.0f);
    EXPECT_EQ(p.ReadStrokePoint(x, y, pr), TPointRead::Last);
    EXPECT_FALSE(p.StrokeOpen);
    EXPECT_EQ(pr, 0.25f);

    int32_t x1, y1, x2, y2;
    ASSERT_TRUE(p.ReadCode(code));
    EXPECT_EQ(code, evLine);
    // Set to another kind to prove that ReadLine takes it from the event and does not keep the
    // brush's own.
    replay.Kind = bkPen;
    ASSERT_TRUE(p.ReadLine(replay, x1, y1, x2, y2));
    EXPECT_EQ(replay.Kind, bkEraser);
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{1, -2, 3, 4}));

    uint8_t layer, r, g, b;
    bool visible;
    p.ReadCode(code);
    ASSERT_TRUE(p.ReadLayerVisible(layer, visible));
    EXPECT_EQ(layer, 3);
    EXPECT_TRUE(visible);

    int32_t rx, ry;
    p.ReadCode(code);
    ASSERT_TRUE(p.ReadFillRect(layer, rx, ry, w, h, r, g, b));
    EXPECT_EQ((std::vector<int32_t>{layer, rx, ry, w, h, r, g, b}),
              (std::vector<int32_t>{4, -1, 2, 30, 40, 5, 6, 7}));

    std::vector<TPoint> points;
    p.ReadCode(code);
    ASSERT_TRUE(p.ReadFillPolygon(layer, points, r, g, b));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].X, -3);
    EXPECT_EQ(points[2].Y, -6);
    EXPECT_EQ((std::vector<int32_t>{layer, r, g, b}), (std::vector<int32_t>{2, 7, 8, 9}));

    uint8_t anchor;
    p.ReadCode(code);
    ASSERT_TRUE(p.ReadCanvasSize(w, h, anchor));
    EXPECT_EQ((std::vector<int32_t>{w, h, anchor}), (std::vector<int32_t>{800, 600, 8}));

    p.ReadCode(code);
    ASSERT_TRUE(p.ReadOffsetLayer(layer, rx, ry));
    EXPECT_EQ((std::vector<int32_t>{layer, rx, ry}), (std::vector<int32_t>{1, -5, 6}));

    p.ReadCode(code);
    // The call succeeds, but a stored 2 does not count as visible; the 1 read earlier did.
    ASSERT_TRUE(p.ReadLayerVisible(layer, visible));
    EXPECT_FALSE(visible);
    EXPECT_EQ(p.Stream.GetRemaining(), 0);
    EXPECT_FALSE(p.ReadCode(code));
}

TEST(EventPacket, ReadersRefuseAnEventCutShort) {
    struct Case {
        const char* name;
        std::function<void(TEventPacket&)> record;
        std::function<bool(TEventPacket&)> read;
    };
    // Targets for the readers to write to; their values do not matter here.
    uint8_t l, a, b, c;
    int32_t i1, i2, i3, i4;
    bool v;
    float x, y, pr;
    std::vector<TPoint> pts;
    TStroke s;
    const Case cases[] = {
        {"layer", [](auto& p) { p.RecordUndo(1); }, [&](auto& p) { return p.ReadUndo(l); }},
        {"move", [](auto& p) { p.RecordMoveLayer(1, 2); },
         [&](auto& p) { return p.ReadMoveLayer(l, a); }},
        {"visible", [](auto& p) { p.RecordLayerVisible(1, true); },
         [&](auto& p) { return p.ReadLayerVisible(l, v); }},
        {"fill layer", [](auto& p) { p.RecordFillLayer(1, 2, 3, 4); },
         [&](auto& p) { return p.ReadFillLayer(l, a, b, c); }},
        {"offset", [](auto& p) { p.RecordOffsetLayer(1, 2, 3); },
         [&](auto& p) { return p.ReadOffsetLayer(l, i1, i2); }},
        {"erase rect", [](auto& p) { p.RecordEraseRect(1, 2, 3, 4, 5); },
         [&](auto& p) { return p.ReadEraseRect(l, i1, i2, i3, i4); }},
        {"fill rect", [](auto& p) { p.RecordFillRect(1, 2, 3, 4, 5, 6, 7, 8); },
         [&](auto& p) { return p.ReadFillRect(l, i1, i2, i3, i4, a, b, c); }},
        {"erase polygon", [](auto& p) { p.RecordErasePolygon(1, Triangle, 3); },
         [&](auto& p) { return p.ReadErasePolygon(l, pts); }},
        {"fill polygon", [](auto& p) { p.RecordFillPolygon(1, Triangle, 3, 1, 2, 3); },
         [&](auto& p) { return p.ReadFillPolygon(l, pts, a, b, c); }},
        {"new canvas", [](auto& p) { p.RecordNewCanvas(1, 2); },
         [&](auto& p) { return p.ReadNewCanvas(i1, i2); }},
        {"paper", [](auto& p) { p.RecordPaperColor(1, 2, 3); },
         [&](auto& p) { return p.ReadPaperColor(a, b, c); }},
        {"canvas size", [](auto& p) { p.RecordCanvasSize(1, 2, 3); },
         [&](auto& p) { return p.ReadCanvasSize(i1, i2, a); }},
        {"line", [](auto& p) { p.RecordLine(Pen(), 1, 2, 3, 4); },
         [&](auto& p) { return p.ReadLine(s, i1, i2, i3, i4); }},
        {"stroke start", [](auto& p) { p.BeginStroke(Pen(), 1, 2, 1); },
         [&](auto& p) { return p.ReadStrokeStart(s, x, y, pr); }},
    };
    for (const auto& k : cases) {
        TEventPacket whole;
        k.record(whole);
        // every cut, down to the code alone; the stream is exactly as long as its content
        for (int32_t cut = 2; cut < whole.Stream.Size; ++cut) {
            TEventPacket p;
            const uint8_t* data = whole.Stream.GetData();
            // With no spare room behind the data, a read past the end cannot quietly find leftover
            // bytes.
            TMyMemory exact(cut);
            exact.WriteBuf(data, cut);
            p.Stream = std::move(exact);
            uint16_t code;
            ASSERT_TRUE(p.ReadCode(code));
            EXPECT_FALSE(k.read(p)) << k.name << " cut at " << cut;
            // A refused read goes back to just behind the code, so it can be repeated once more
            // bytes are there.
            EXPECT_EQ(p.Stream.ReadPos, 2) << k.name << " cut at " << cut;
        }
    }
}

TEST(EventPacket, StrokePointMissingEndsTheStroke) {
    TEventPacket p;
    p.BeginStroke(Pen(), 1, 2, 1);
    p.AddStrokePoint(3, 4, 0.5f);
    p.AddStrokePoint(5, 6, 0.5f);
    p.EndStroke();
    // The count still promises two points, but the last byte of the second is gone.
    p.Stream.SetSize(p.Stream.Size - 1);
    TStroke s;
    uint16_t code;
    float x, y, pr;
    p.ReadCode(code);
    ASSERT_TRUE(p.ReadStrokeStart(s, x, y, pr));
    EXPECT_EQ(p.ReadStrokePoint(x, y, pr), TPointRead::More);
    EXPECT_EQ(x, 3.0f);
    // A missing point closes the stroke and clears the count, so a caller that keeps asking gets
    // Missing again.
    EXPECT_EQ(p.ReadStrokePoint(x, y, pr), TPointRead::Missing);
    EXPECT_FALSE(p.StrokeOpen);
    EXPECT_EQ(p.PointCount, 0);
    EXPECT_EQ(p.ReadStrokePoint(x, y, pr), TPointRead::Missing);
}

TEST(EventPacket, MeasureEventTellsWhatIsNeeded) {
    TEventPacket p;
    p.BeginStroke(Pen(), 1, 2, 1);
    p.AddStrokePoint(3, 4, 0.5f);
    p.AddStrokePoint(5, 6, 0.5f);
    p.EndStroke();                        // 39 bytes
    p.RecordErasePolygon(0, Triangle, 3); // 17 bytes
    const uint8_t* d = p.Stream.GetData();
    const uint8_t marker[] = {0x0F, 0x03};
    const uint8_t unknown[] = {0x16, 0x01}; // 278
    const uint8_t end[] = {0xFF, 0xFF};
    // An incomplete result names the length needed for the next step, which may be short of the
    // whole event. With 20 bytes a stroke asks for 27, which reach to the end of its count; once
    // those are there it asks for 27 + 2 * 6 = 39. The polygon goes from 5 to 5 + 3 * 4 = 17 in
    // the same way.
    struct Case {
        const uint8_t* data;
        int avail;
        TEventFit fit;
        int size;
    } cases[] = {
        {d, 0, TEventFit::Incomplete, 2},      {d, 1, TEventFit::Incomplete, 2},
        {d, 20, TEventFit::Incomplete, 27},    {d, 38, TEventFit::Incomplete, 39},
        {d, 39, TEventFit::Complete, 39},      {d, 56, TEventFit::Complete, 39},
        {d + 39, 4, TEventFit::Incomplete, 5}, {d + 39, 5, TEventFit::Incomplete, 17},
        {d + 39, 17, TEventFit::Complete, 17}, {marker, 2, TEventFit::Unknown, 2},
        {unknown, 2, TEventFit::Unknown, 2},   {end, 2, TEventFit::Complete, 2},
    };
    for (const auto& c : cases) {
        int32_t size = -1;
        EXPECT_EQ(MeasureEvent(c.data, c.avail, size), c.fit) << c.avail;
        EXPECT_EQ(size, c.size) << c.avail;
    }
    // MeasureNext looks past a leading lock marker and adds its two bytes: a select event behind
    // one needs 2 + 3 = 5. A second marker in that place is Unknown. MeasureEvent above takes a
    // marker itself as an unknown code.
    struct NextCase {
        Bytes stream;
        TEventFit fit;
        int size;
    } next[] = {
        {{}, TEventFit::Incomplete, 2},
        {{0x0F, 0x03}, TEventFit::Incomplete, 4},
        {{0x0F, 0x03, 0x11}, TEventFit::Incomplete, 4},
        {{0x0F, 0x03, 0x11, 0x01}, TEventFit::Incomplete, 5},
        {{0x0F, 0x03, 0x11, 0x01, 3}, TEventFit::Complete, 5},
        {{0x0F, 0x03, 0x00, 0x03}, TEventFit::Unknown, 4},
        {{0x16, 0x01}, TEventFit::Unknown, 2},
        {{0xFF, 0xFF}, TEventFit::Complete, 2},
    };
    for (const auto& c : next) {
        TEventPacket q;
        q.Stream.WriteBuf(c.stream.data(), int32_t(c.stream.size()));
        int32_t size = -1;
        EXPECT_EQ(q.MeasureNext(size), c.fit) << c.stream.size();
        EXPECT_EQ(size, c.size) << c.stream.size();
    }
    TEventLayout layout;
    // The counter is an int because a 16-bit one would wrap to 0 and never reach the limit. All
    // codes are tried, so a new event also has to be added to the list below.
    for (int code = 0; code < 0x10000; ++code) {
        const bool known = GetEventLayout(uint16_t(code), layout);
        const bool listed = code <= 4 || (code >= 256 && code <= 261) ||
                            (code >= 272 && code <= 277) || (code >= 288 && code <= 297) ||
                            code == 304 || code == 305 || (code >= 512 && code <= 519) ||
                            (code >= 528 && code <= 531) || code == 0xFFFF;
        EXPECT_EQ(known, listed) << code;
    }
    EXPECT_TRUE(IsLockMarker(0x300));
    EXPECT_TRUE(IsLockMarker(0x30F));
    EXPECT_FALSE(IsLockMarker(0x310));
    EXPECT_FALSE(IsLockMarker(0x2FF));
}

TEST(EventPacket, CutAtReadPosRecountsWhatRemains) {
    TEventPacket source;
    source.RecordNewCanvas(10, 10);
    source.RecordAddLayer(0);
    source.RecordUndo(0);
    source.AddEndMark();
    TEventPacket p;
    bool locked;
    ASSERT_TRUE(p.LoadAndValidate(source.Stream, locked));
    EXPECT_EQ(p.EventCount, 4);
    EXPECT_FALSE(p.MayRecord()) << "an imported stream holds its end mark";

    uint16_t code;
    int32_t w, h;
    p.ReadCode(code);
    p.ReadNewCanvas(w, h);
    // Three of the four events go, the end mark with them, so the packet may record again and
    // there is no mark left to drop.
    ASSERT_TRUE(p.CutAtReadPos());
    EXPECT_EQ(p.Stream.Size, 6);
    EXPECT_EQ(p.EventCount, 1);
    EXPECT_TRUE(p.MayRecord());
    EXPECT_FALSE(p.DropEndMark());

    // read to the end: the end mark stays and is still held
    ASSERT_TRUE(p.LoadAndValidate(source.Stream, locked));
    // Nothing lies behind the read position now, so the cut removes nothing.
    p.Stream.ReadPos = p.Stream.Size;
    ASSERT_TRUE(p.CutAtReadPos());
    EXPECT_EQ(p.EventCount, 4);
    EXPECT_TRUE(p.DropEndMark());

    p.BeginStroke(Pen(), 0, 0, 0);
    // A cut is refused while a stroke is still being recorded.
    EXPECT_FALSE(p.CutAtReadPos());
}
