/*
 * Drives the pen input with mouse moves and tablet packets and checks what ends up in the window's
 * own event packet, on its paper and in its stroke count. A first move opens a stroke in the
 * active window, later moves add points if they pass the spacing rule, and a pen up, a lost window
 * or a tablet leaving proximity closes it. The tablet tests feed the same path through TWinTab32,
 * whose decoded packet must be in place before the pen input is told of it.
 */
#include "app/core/PenInput.h"

#include "MainRig.h"
#include "SameLayers.h"
#include "app/core/KeyCodes.h"
#include "app/core/WinTab32.h"
#include "engine/Pascal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

// Encodes one recorded point as three 16-bit values, low byte first, six bytes in all. The cast to
// uint16_t lets the shift work on the plain bit pattern of a negative coordinate, so -32768
// becomes 00 80.
Bytes Point(int16_t x, int16_t y, int16_t p) {
    return {uint8_t(x), uint8_t(uint16_t(x) >> 8), uint8_t(y), uint8_t(uint16_t(y) >> 8),
            uint8_t(p), uint8_t(uint16_t(p) >> 8)};
}

Bytes Header(const TStroke& s) {
    Bytes b(BrushHeaderSize);
    s.GetHeaderValues().ToBytes(b.data());
    return b;
}

// Fixture with one armed window. Armed matters: without it a move is noted as input but draws
// nothing.
class PenInput : public MainRig {
protected:
    void SetUp() override {
        MainRig::SetUp();
        Window = &AddWindow();
        Window->Armed = true;
    }

    TEventPacket& Own() { return Window->Doc.OwnPacket(); }
    void Move(int32_t x, int32_t y, float p = 1.0f) { Pen.PenMove(x, y, p, 1.0f, false); }
    void Up(int32_t x, int32_t y) { Pen.PenUp(x, y, 0.0f, false); }

    TFakeDrawWindow* Window = nullptr;
};

// The spacing has two regimes. Up to a width of 5 it depends on the zoom alone: 4 at -2, 3 at -1
// and 2 from 0 upwards. Above 5 it is width / 4 + 2 at any of the zooms tried, so 40 gives 12. The
// rule jumps at the border: at zoom -2 the spacing drops from 4 at width 5 to about 3.25 at width
// 5.01.
TEST(StrokeSpacing, ByZoomAndWidth) {
    TStroke pen;
    pen.SetKind(bkPen);
    pen.SetWidth(4.0f);
    const std::pair<int32_t, float> zooms[] = {{-2, 4.0f}, {-1, 3.0f}, {0, 2.0f},
                                               {1, 2.0f},  {3, 2.0f},  {6, 2.0f}};
    for (const auto& [zoom, threshold] : zooms) EXPECT_EQ(StrokeSpacing(zoom, pen), threshold);
    pen.SetWidth(40.0f);
    pen.SetIfSize(0);
    pen.SampleP[0] = 1.0f;
    for (int32_t zoom : {-2, 0, 6}) EXPECT_EQ(StrokeSpacing(zoom, pen), 12.0f);
    pen.SetWidth(5.0f);
    EXPECT_EQ(StrokeSpacing(-2, pen), 4.0f);
    pen.SetWidth(5.01f);
    EXPECT_FLOAT_EQ(StrokeSpacing(-2, pen), 5.01f / 4 + 2);
}

// Traces a whole record byte by byte. The move to 10 opens the stroke, 11 and 12 are kept as the
// first two points, 13 and 14 lie only 1 and 2 away from 12 and are dropped, and 15 lies 3 away
// and is kept. The pen up then adds its own point with pressure 0.
TEST_F(PenInput, AMouseStrokeKeepsItsFirstTwoPointsThenThoseBeyondTheSpacing) {
    const TStroke brush = Stroke;
    for (int32_t x = 10; x <= 15; ++x) Move(x, 20);
    Up(15, 20);
    const Bytes expected = Cat({{0, 0},
                                Header(brush),
                                Point(10, 20, 1024),
                                {4, 0},
                                Point(11, 20, 1024),
                                Point(12, 20, 1024),
                                Point(15, 20, 1024),
                                Point(15, 20, 0)});
    EXPECT_EQ(expected.size(), 51u);
    EXPECT_EQ(Content(Own()), expected);
    EXPECT_FALSE(Own().StrokeOpen);
    EXPECT_EQ(Window->Doc.FStrokeCount, 1);
    EXPECT_EQ(Pen.StrokeWindow(), nullptr);
}

// The opening point is not part of PointCount, so four moves on one spot give the opening point,
// two kept points and one dropped.
TEST_F(PenInput, TheFirstTwoPointsAreKeptWhateverTheirDistance) {
    Move(10, 10);
    Move(10, 10);
    Move(10, 10);
    Move(10, 10);
    EXPECT_EQ(Own().PointCount, 2);
}

TEST_F(PenInput, ThresholdIsStrict) {
    // At 100 % with a thin pen: a move of exactly 2.0 is dropped.
    Move(10, 10);
    // The moves to 11 and 12 use up the two free points, so 12 is the point that 14 and 15 are
    // measured from.
    Move(11, 10);
    Move(12, 10);
    Move(14, 10);
    EXPECT_EQ(Own().PointCount, 2);
    Move(15, 10);
    EXPECT_EQ(Own().PointCount, 3);
}

// The distance is the straight line, not the larger axis: an offset of 3, 2 is about 3.61 long,
// which falls short of the spacing 4 at width 5 but exceeds the 3.25 at width 5.01. With
// PointCount 0 or 1 even a distance of zero is kept.
TEST(StrokeSpacing, KeepsPointsBeyondIt) {
    struct Case {
        int32_t Zoom;
        float Width;
        int32_t PointCount;
        float Dx, Dy;
        bool Kept;
    };
    const Case cases[] = {
        {-2, 5.0f, 2, 3, 2, false},     {-2, 5.01f, 2, 3, 2, true},
        {0, 4.0f, 2, 2.0f, 0, false},   {0, 4.0f, 2, 2.01f, 0, true},
        {-1, 4.0f, 5, 3.0f, 0, false},  {-1, 4.0f, 5, 0, 3.01f, true},
        {0, 4.0f, 0, 0, 0, true},       {0, 4.0f, 1, 0, 0, true},
        {6, 40.0f, 9, 12.0f, 0, false}, {6, 40.0f, 9, 0, 12.01f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Zoom << " " << c.Width << " " << c.Dx << "," << c.Dy);
        TStroke pen;
        pen.SetKind(bkPen);
        pen.SetIfSize(0);
        pen.SetWidth(c.Width);
        pen.SampleX[0] = 100.0f;
        pen.SampleY[0] = 50.0f;
        pen.SampleP[0] = 1.0f;
        EXPECT_EQ(KeepsStrokePoint(c.Zoom, pen, c.PointCount, 100.0f + c.Dx, 50.0f + c.Dy), c.Kept);
    }
}

// Pressure is stored in steps of 1/1024, rounded down: 0.4995 * 1024 is 511.488 and becomes 511.
// The live brush must hold 511 / 1024 as well and not the raw 0.4995, or the picture on screen
// would differ from its replay. Values above 1 are cut to 1024, and negative ones and NaN become
// 0.
TEST_F(PenInput, PressureIsQuantisedOnceAndPaintedAsRecorded) {
    Move(10, 20);
    Move(30, 20, 0.4995f);
    const Bytes bytes = Content(Own());
    const Bytes last(bytes.end() - 6, bytes.end());
    EXPECT_EQ(last, Point(30, 20, 511));
    EXPECT_EQ(Stroke.GetPressure(0), 511.0f / 1024.0f);
    Move(50, 20, 1.7f);
    Move(70, 20, -0.3f);
    Move(90, 20, std::nanf(""));
    const Bytes all = Content(Own());
    EXPECT_EQ(Bytes(all.end() - 18, all.end()),
              Cat({Point(50, 20, 1024), Point(70, 20, 0), Point(90, 20, 0)}));
}

// Draws with changing pressure and a jagged path, then replays the record from its start onto a
// blank canvas and compares the layers. Any rounding that reaches only the painted stroke or only
// the record shows up here.
TEST_F(PenInput, TheStrokeEqualsItsReplay) {
    Stroke.SetWidth(6.0f);
    const float pressures[] = {0.9f, 0.4995f, 0.25f, 0.7f, 0.33f, 1.0f, 0.61f, 0.05f};
    for (int i = 0; i < 40; ++i) Move(10 + 2 * i, 30 + (i * 7) % 23, pressures[i % 8]);
    Up(90, 40);
    TPaper replayed;
    replayed.NewCanvas("test", 100, 100);
    TEventPacket& own = Own();
    own.Stream.ReadPos = 0;
    TStroke brush;
    bool refresh = false;
    uint16_t code = 0;
    while (own.Stream.ReadPos < own.Stream.Size)
        ASSERT_TRUE(replayed.ReplayStep(own, brush, nullptr, refresh, code));
    ExpectSameLayers(Window->Doc.FPaper, replayed);
}

// Recorded coordinates are signed 16-bit, so at this zoom the points run past both ends of the
// range and must stop at 32767 and -32768 instead of wrapping round. The brush samples are checked
// too, because painting has to use the same clamped values.
TEST_F(PenInput, ImagePointsAreClampedToTheEventRange) {
    Window->Doc.FPaper.View.ZoomLevel = -2;
    Move(20000, -20000);
    Move(20004, -20004);
    const Bytes bytes = Content(Own());
    EXPECT_EQ(Bytes(bytes.begin() + 2 + BrushHeaderSize, bytes.begin() + 2 + BrushHeaderSize + 6),
              Point(32767, -32768, 1024));
    EXPECT_EQ(Bytes(bytes.end() - 6, bytes.end()), Point(32767, -32768, 1024));
    EXPECT_EQ(Stroke.GetX(0), 32767.0f);
    EXPECT_EQ(Stroke.GetY(0), -32768.0f);
}

// The cap is tested when a move arrives, before its point is added. The move to 40 therefore still
// gets in and leaves MaxStrokePoints + 1, the move to 60 only closes the stroke, and the move to
// 80 opens the second event. A stroke ended this way does not raise FStrokeCount.
TEST_F(PenInput, TheMoveAfterTheCapEndsTheStrokeAndTheNextBeginsOne) {
    Move(10, 10);
    // The points the spacing would keep, straight into the record.
    for (int32_t i = 0; i < MaxStrokePoints; ++i) ASSERT_TRUE(Own().AddStrokePoint(10, 10, 1));
    Move(40, 10);
    EXPECT_EQ(Own().PointCount, MaxStrokePoints + 1);
    EXPECT_TRUE(Own().StrokeOpen);
    Move(60, 10);
    EXPECT_FALSE(Own().StrokeOpen);
    EXPECT_EQ(Own().EventCount, 1);
    EXPECT_EQ(Window->Doc.FStrokeCount, 0);
    EXPECT_FALSE(Window->Doc.FPaper.AnyStrokeOpen());
    Move(80, 10);
    EXPECT_TRUE(Own().StrokeOpen);
    EXPECT_EQ(Own().PointCount, 0);
    EXPECT_EQ(Own().EventCount, 2);
}

// Each round opens every gate, closes a single one and then moves. FLastInputTime is set to 7
// beforehand to show that a blocked move does not count as input either, unlike a move in an
// unarmed window.
TEST_F(PenInput, MovesAreIgnoredUnlessEveryGateIsOpen) {
    struct Gate {
        const char* Name;
        std::function<void()> Close;
    };
    const Gate gates[] = {
        {"tool window", [&] { Frame.Top = TActiveTop::ToolWindow; }},
        {"dialog", [&] { Frame.Top = TActiveTop::Other; }},
        {"tool key", [&] { Keys.Press(KeyR); }},
        {"shift", [&] { Keys.Press(KeyShift); }},
        {"replaying", [&] { Window->Doc.FReplaying = true; }},
        {"tool", [&] { ToolMode.SelectTool(ToolKind::Hand); }},
        {"no window", [&] { Frame.Active = nullptr; }},
    };
    for (const Gate& gate : gates) {
        SCOPED_TRACE(gate.Name);
        Frame.Top = TActiveTop::Main;
        Keys.ReleaseAll();
        Window->Doc.FReplaying = false;
        ToolMode.SelectTool(ToolKind::Pen);
        Frame.Active = Window;
        Window->Doc.FLastInputTime = 7;
        gate.Close();
        Move(10, 10);
        EXPECT_FALSE(Own().StrokeOpen);
        EXPECT_EQ(Own().Stream.Size, 0);
        EXPECT_EQ(Window->Doc.FLastInputTime, 7u);
    }
}

TEST_F(PenInput, AnUnarmedMoveOnlyDelaysTheAutosave) {
    Window->Armed = false;
    Clock.Now = 4242;
    Move(10, 10);
    EXPECT_EQ(Window->Doc.FLastInputTime, 4242u);
    EXPECT_EQ(Own().Stream.Size, 0);
}

// A stroke under way must still be able to end when a tool window comes to the top. The move to 30
// is dropped, but the pen up at the same place adds the closing point and counts the stroke.
TEST_F(PenInput, AToolWindowBlocksDrawingButNotThePenUp) {
    Move(10, 10);
    Move(20, 10);
    Frame.Top = TActiveTop::ToolWindow;
    Move(30, 10);
    EXPECT_EQ(Own().PointCount, 1);
    Clock.Now = 5555;
    Up(30, 10);
    EXPECT_FALSE(Own().StrokeOpen);
    EXPECT_EQ(Own().PointCount, 2);
    EXPECT_EQ(Window->Doc.FStrokeCount, 1);
    EXPECT_EQ(Window->Doc.FLastInputTime, 5555u);
}

TEST_F(PenInput, APenUpWithoutStrokeChangesNothing) {
    Up(10, 10);
    EXPECT_EQ(Own().Stream.Size, 0);
    EXPECT_EQ(Window->Doc.FStrokeCount, 0);
}

TEST_F(PenInput, TheStrokeLayerIsTheActiveLayer) {
    Window->Doc.FPaper.Layers->AddLayer(ModeMultiply);
    Window->Doc.FPaper.Layers->SetActive(1);
    Move(10, 10);
    EXPECT_EQ(Stroke.Layer, 1);
    // The record starts with a two-byte event code whose first byte is the brush kind. The header
    // follows, and its first byte is the layer.
    EXPECT_EQ(Content(Own())[2], 1);
}

// The pen input remembers the window a stroke began in, so a pen up goes there even after another
// window has been added. A move in another window first ends and counts the old stroke, then opens
// a new one in the window now active.
TEST_F(PenInput, AStrokeEndsInTheWindowItBeganIn) {
    Move(10, 10);
    Move(20, 10);
    TFakeDrawWindow& other = AddWindow();
    other.Armed = true;
    Up(20, 10);
    EXPECT_FALSE(Own().StrokeOpen);
    EXPECT_EQ(Window->Doc.FStrokeCount, 1);
    EXPECT_EQ(other.Doc.OwnPacket().Stream.Size, 0);

    Frame.Active = Window;
    Move(10, 10);
    Frame.Active = &other;
    Move(30, 30);
    EXPECT_FALSE(Own().StrokeOpen);
    EXPECT_EQ(Window->Doc.FStrokeCount, 2);
    EXPECT_TRUE(other.Doc.OwnPacket().StrokeOpen);
}

// With no pen up to supply a position, the closing point takes the last sample's place with
// pressure 0. Afterwards the document must accept edits again.
TEST_F(PenInput, DeactivationEndsTheStrokeAtItsLastSample) {
    Move(10, 10);
    Move(20, 12);
    Pen.EndOpenStroke();
    EXPECT_FALSE(Own().StrokeOpen);
    EXPECT_FALSE(Window->Doc.FPaper.AnyStrokeOpen());
    const Bytes bytes = Content(Own());
    EXPECT_EQ(Bytes(bytes.end() - 6, bytes.end()), Point(20, 12, 0));
    EXPECT_EQ(Window->Doc.FStrokeCount, 1);
    EXPECT_TRUE(Window->Doc.MayRecordEdit());
}

// The closing window has to be reported before it is removed. That clears the remembered stroke
// window, so the late pen up has nothing left to act on.
TEST_F(PenInput, AClosingWindowTakesItsStrokeAlong) {
    Move(10, 10);
    Pen.WindowClosing(*Window);
    EXPECT_EQ(Pen.StrokeWindow(), nullptr);
    Frame.Remove(*Window);
    Up(10, 10);
}

// Adds a tablet to the pen fixture. A packet or proximity change goes to Tab first and then to the
// pen input, which reads the new state from Tab.
class Tablet : public PenInput {
protected:
    TTabletSample Sample(double x, double y, double p, bool eraser = false) {
        TTabletSample s;
        s.ScreenX = x;
        s.ScreenY = y;
        s.Pressure = p;
        s.TipDown = p > 0;
        s.Eraser = eraser;
        return s;
    }
    void Packet(const TTabletSample& s) { Pen.TabletMessage(Tab, Tab.HandlePacket(s)); }
    void Proximity(bool in) {
        Tab.HandleProximity(in);
        Pen.TabletMessage(Tab, false);
    }

    TWinTab32 Tab;
};

// A context needs a tablet that has been seen, and packets need an open context. An OpenContext
// call made too early is not caught up on by DeviceSeen and has to be repeated.
TEST_F(Tablet, NoContextWithoutATabletAndNoPacketWithoutAContext) {
    Tab.OpenContext(this);
    EXPECT_EQ(Tab.Context, 0);
    EXPECT_FALSE(Tab.HandlePacket(Sample(1, 2, 0.5)));
    Tab.DeviceSeen();
    EXPECT_FALSE(Tab.HandlePacket(Sample(1, 2, 0.5)));
    Tab.OpenContext(this);
    EXPECT_EQ(Tab.OwnerWindow, this);
    EXPECT_TRUE(Tab.HandlePacket(Sample(1.75, 2.5, 0.5)));
    EXPECT_EQ(Tab.PacketX, 1.75f);
    EXPECT_EQ(Tab.PacketY, 2.5f);
    EXPECT_EQ(Tab.GetPressure(), 0.5f);
    EXPECT_EQ(Tab.InContext, 1);
    Tab.CloseContext();
    EXPECT_FALSE(Tab.HandlePacket(Sample(1, 2, 0.5)));
}

TEST_F(Tablet, PacketsDecode) {
    Tab.DeviceSeen();
    Tab.OpenContext(this);
    TTabletSample s = Sample(5, 5, 0.4995);
    ASSERT_TRUE(Tab.HandlePacket(s));
    EXPECT_EQ(Trunc(Tab.GetPressure() * 1024), 511);
    // The sign of the altitude tells the pen's two ends apart: positive for the tip, negative for
    // the eraser.
    EXPECT_GT(Tab.GetAltitude(), 0);
    s.Eraser = true;
    ASSERT_TRUE(Tab.HandlePacket(s));
    EXPECT_LT(Tab.GetAltitude(), 0);
    s.HasTilt = true;
    s.XTilt = 60;
    s.Eraser = false;
    ASSERT_TRUE(Tab.HandlePacket(s));
    // Angles are in tenths of a degree. A tilt of 60 degrees from upright leaves 30 above the
    // surface, hence 300, and a tilt along x alone gives an azimuth of 90 degrees, hence 900.
    EXPECT_EQ(Tab.Altitude, 300);
    EXPECT_EQ(Tab.Azimuth, 900);
    // Without a pressure axis the tip down is full pressure; a tip up is none.
    s.HasPressure = false;
    ASSERT_TRUE(Tab.HandlePacket(s));
    EXPECT_EQ(Tab.GetPressure(), 1.0f);
    s.TipDown = false;
    ASSERT_TRUE(Tab.HandlePacket(s));
    EXPECT_EQ(Tab.GetPressure(), 0.0f);
}

// Screen positions become window positions by subtracting the window's corner and dropping the
// fraction: 310.9 - 300 gives 10 and 220.2 - 200 gives 20. The packet with pressure 0 serves as
// the pen up and supplies the closing point.
TEST_F(Tablet, PacketsDrawAtTheirScreenPoint) {
    Window->Left = 300;
    Window->Top = 200;
    Tab.DeviceSeen();
    Tab.OpenContext(this);
    Packet(Sample(310.9, 220.2, 1.0));
    Packet(Sample(330, 220, 0.5));
    Packet(Sample(331, 221, 0.0));
    EXPECT_FALSE(Own().StrokeOpen);
    const Bytes bytes = Content(Own());
    EXPECT_EQ(Bytes(bytes.begin() + 2 + BrushHeaderSize, bytes.begin() + 2 + BrushHeaderSize + 6),
              Point(10, 20, 1024));
    EXPECT_EQ(Bytes(bytes.end() - 12, bytes.end()), Cat({Point(30, 20, 512), Point(31, 21, 0)}));
    EXPECT_EQ(Window->Doc.FStrokeCount, 1);
}

TEST_F(Tablet, LeavingProximityEndsTheStroke) {
    Tab.DeviceSeen();
    Tab.OpenContext(this);
    Packet(Sample(10, 10, 1.0));
    Packet(Sample(20, 10, 1.0));
    ASSERT_TRUE(Own().StrokeOpen);
    Proximity(false);
    EXPECT_FALSE(Own().StrokeOpen);
    EXPECT_EQ(Window->Doc.FStrokeCount, 1);
}

// The first inverted packet remembers the brush kind and selects the eraser, the second one must
// not switch again, and leaving proximity brings the remembered kind back. The packets carry no
// pressure, so no stroke gets in the way.
TEST_F(Tablet, TheInvertedPenSwitchesToTheEraserAndBack) {
    struct Case {
        int32_t Column;
        uint8_t Kind;
    };
    Tab.DeviceSeen();
    Tab.OpenContext(this);
    for (const Case c : {Case{ColumnWatercolor, bkWatercolor}, Case{ColumnBlur, bkBlur2}}) {
        SCOPED_TRACE(c.Column);
        Tools.BrushSelectTool(c.Column);
        Tools.Log.clear();
        Proximity(true);
        Packet(Sample(10, 10, 0.0, true));
        EXPECT_EQ(Stroke.Kind, bkEraser);
        EXPECT_EQ(Logic.FEraserSwitched, 1);
        EXPECT_EQ(Logic.FPrevPenKind, c.Kind);
        Packet(Sample(11, 10, 0.0, true));
        EXPECT_EQ(Tools.Count("BrushSelectTool 3"), 1);
        Proximity(false);
        EXPECT_EQ(Stroke.Kind, c.Kind);
        EXPECT_EQ(Logic.FEraserSwitched, 0);
        EXPECT_EQ(Tools.Log,
                  (std::vector<std::string>{"BrushSelectTool 3", "BrushRedraw current caption",
                                            "BrushSelectTool " + std::to_string(c.Column),
                                            "BrushRedraw current caption"}));
    }
}

TEST_F(Tablet, TheEraserSwitchesOnlyAfterTheStrokeHasEnded) {
    Tools.BrushSelectTool(ColumnWatercolor);
    Tab.DeviceSeen();
    Tab.OpenContext(this);
    Packet(Sample(10, 10, 1.0));
    Packet(Sample(20, 10, 1.0));
    Packet(Sample(30, 10, 1.0));
    // Starts as true so that the test also fails if the tool is never switched.
    bool openAtSwitch = true;
    Tools.OnSelectTool = [&](int32_t) {
        openAtSwitch = Own().StrokeOpen || Window->Doc.FPaper.AnyStrokeOpen();
    };
    // Lifted while turned over.
    Packet(Sample(30, 10, 0.0, true));
    EXPECT_FALSE(openAtSwitch);
    EXPECT_FALSE(Own().StrokeOpen);
    EXPECT_EQ(Window->Doc.FStrokeCount, 1);
    EXPECT_EQ(Content(Own())[0], bkWatercolor);
    EXPECT_EQ(Stroke.Kind, bkEraser);
}

} // namespace
