/*
 * Drives TToolMode directly with a fake keyboard, a fake cursor and a fake document window. Drags
 * share one pattern: choosing a tool, or holding keys and calling UpdateKeyModes, arms a mode; a
 * Begin call fixes the start point; Track calls read the cursor and report whether anything
 * changed; an End call finishes. Shapes instead collect points, which DrawRubberBand previews in
 * the window. SelectTool ends whatever is in progress, which many tests use to reset between
 * cases. The rubber band tests at the end check single pixels around the drawn lines.
 */
#include "app/core/ToolMode.h"

#include "FakeDocumentWindow.h"
#include "app/core/KeyCodes.h"
#include "platform/FakeCursorPos.h"
#include "platform/FakeKeyState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <vector>

namespace velmora {
namespace {

using test::TFakeDocumentWindow;

constexpr int Shift = KeyShift, Ctrl = KeyControl, Alt = KeyAlt, Space = KeySpace;

class ToolMode : public ::testing::Test {
protected:
    void SetUp() override {
        // White all over, so a white pixel in Palette() later shows that the art was taken from
        // this device context.
        Art.Fill(0xFFFFFFFFu);
        Mode = std::make_unique<TToolMode>(Keys, Cursor, Art.GetDC(), Art.Width, Art.Height);
        Mode->SetActiveWindow(&Window);
    }

    // Replaces the whole set of held keys. It does not call UpdateKeyModes, so armed modes stay as
    // they were until the test does. Begin and Track calls read the keys themselves and see the
    // change at once.
    void Hold(std::initializer_list<int> keys) {
        Keys.ReleaseAll();
        for (int k : keys) Keys.Press(k);
    }

    TFakeKeyState Keys;
    TFakeCursorPos Cursor;
    TTCDC Art{PaletteWidth, PaletteHeight};
    TFakeDocumentWindow Window{200, 100};
    // Declared last and so destroyed first, while the keyboard, cursor and window it works with
    // still exist.
    std::unique_ptr<TToolMode> Mode;
};

TEST_F(ToolMode, StartsWithThePenAndNothingInProgress) {
    EXPECT_EQ(Mode->Tool(), ToolKind::Pen);
    for (DragState s : {Mode->EyedropperState(), Mode->MoveState(), Mode->BrushSizeState(),
                        Mode->HandState(), Mode->RotateState()})
        EXPECT_EQ(s, DragState::Idle);
    EXPECT_EQ(Mode->TempZoomIn(), 0);
    EXPECT_EQ(Mode->TempZoomOut(), 0);
    EXPECT_EQ(Mode->PointCount(), 0);
    EXPECT_FALSE(Mode->ShapeReady());
    EXPECT_EQ(Mode->Palette().Width, PaletteWidth);
    EXPECT_EQ(Mode->Palette().Height, PaletteHeight);
    EXPECT_EQ(Mode->Palette().GetPixel(30, 70), 0xFFFFFFFFu);
}

struct KeyModeCase {
    std::vector<int> Keys;
    DragState Hand, Rotate, BrushSize;
    uint8_t ZoomIn, ZoomOut;
    TCursorSlot Cursor;
};

// The combinations exclude one another: Alt with Space arms rotation and not the hand, and adding
// Ctrl turns that into zoom. Ctrl, Alt and Space set both zoom flags, and the minus cursor shows
// that zooming out then wins.
TEST_F(ToolMode, HeldKeysArmTheirModes) {
    const DragState I = DragState::Idle, A = DragState::Armed;
    const KeyModeCase cases[] = {
        {{}, I, I, I, 0, 0, CursorPoint2},
        {{Space}, A, I, I, 0, 0, CursorHandPoint},
        {{Alt}, I, A, I, 0, 0, CursorHandPoint},
        {{Alt, Space}, I, A, I, 0, 0, CursorHandPoint},
        {{Ctrl, Alt}, I, I, A, 0, 0, CursorCross},
        {{Ctrl, Space}, I, I, I, 1, 0, CursorPlus},
        {{Ctrl, Alt, Space}, I, I, I, 1, 1, CursorMinus},
        {{Ctrl}, I, I, I, 0, 0, CursorPoint2},
        {{Shift}, I, I, I, 0, 0, CursorPoint2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        // Clears the modes left by the previous case, and sets the tool whose own cursor is
        // CursorPoint2.
        Mode->SelectTool(ToolKind::Pen);
        Keys.ReleaseAll();
        for (int k : c.Keys) Keys.Press(k);
        Mode->UpdateKeyModes();
        EXPECT_EQ(Mode->HandState(), c.Hand);
        EXPECT_EQ(Mode->RotateState(), c.Rotate);
        EXPECT_EQ(Mode->BrushSizeState(), c.BrushSize);
        EXPECT_EQ(Mode->TempZoomIn(), c.ZoomIn);
        EXPECT_EQ(Mode->TempZoomOut(), c.ZoomOut);
        Mode->UpdateCursor(Window);
        EXPECT_EQ(Window.Cursor, c.Cursor);
    }
}

// A hand mode that came from Space ends with the key, even in the middle of a drag. One that came
// from the Hand tool does not depend on keys, so the same update leaves its drag running.
TEST_F(ToolMode, ReleasingAllKeysEndsTheirModesButNotTheToolsOwn) {
    Hold({Space});
    Mode->UpdateKeyModes();
    ASSERT_EQ(Mode->HandState(), DragState::Armed);
    ASSERT_TRUE(Mode->BeginHandScroll({0, 0}));
    Hold({});
    Mode->UpdateKeyModes();
    EXPECT_EQ(Mode->HandState(), DragState::Idle);

    Mode->SelectTool(ToolKind::Hand);
    ASSERT_TRUE(Mode->BeginHandScroll({0, 0}));
    Mode->UpdateKeyModes();
    EXPECT_EQ(Mode->HandState(), DragState::Dragging);
}

TEST_F(ToolMode, EachToolHasItsCursor) {
    const std::pair<ToolKind, TCursorSlot> cases[] = {
        {ToolKind::Pen, CursorPoint2},       {ToolKind::Hand, CursorHandPoint},
        {ToolKind::Rotate, CursorHandPoint}, {ToolKind::Line, CursorCross},
        {ToolKind::Rect, CursorCross},       {ToolKind::Polygon, CursorCross},
        {ToolKind::Move, CursorSizeAll},     {ToolKind::Eyedropper, CursorSpoit},
    };
    for (const auto& [tool, slot] : cases) {
        Mode->SelectTool(tool);
        Mode->UpdateCursor(Window);
        EXPECT_EQ(Window.Cursor, slot) << int(tool);
    }
}

// Distance is the length of the cursor's step in whole pixels, with a sign: (3, 4) has length 5,
// and (1, 1) has 1.41, cut to 1. The sign is negative for the steps to the right and positive for
// the straight vertical ones, whether up or down.
struct RotateCase {
    int32_t Dx, Dy, Distance;
};

TEST_F(ToolMode, RotationTurnsByTheDistanceOver150) {
    const RotateCase cases[] = {{0, 5, 5}, {3, 4, -5}, {0, -5, 5}, {1, 1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Dx << "," << c.Dy);
        TDisplay& view = Window.Doc.View;
        view = TDisplay{};
        view.ScrollX = 10;
        view.ScrollY = 20;
        Mode->SelectTool(ToolKind::Rotate);
        Cursor.MoveTo(300, 300);
        ASSERT_TRUE(Mode->BeginRotate({300, 300}));
        // The cursor is still at the start point, so there is no turn to report.
        EXPECT_FALSE(Mode->TrackRotate(Window));
        Cursor.MoveTo(300 + c.Dx, 300 + c.Dy);
        ASSERT_TRUE(Mode->TrackRotate(Window));
        EXPECT_EQ(view.Angle, float(c.Distance / 150.0));
        // The unturned view of a 200 x 100 client at 100 %, scrolled by (10, 20).
        EXPECT_EQ(view.CenterX, 110.0f);
        EXPECT_EQ(view.CenterY, 70.0f);
        // The step has been used up. Without another move the angle must not grow again.
        EXPECT_FALSE(Mode->TrackRotate(Window));
        EXPECT_TRUE(Mode->EndRotate());
        // The Rotate tool is still selected, so the mode goes back to armed and the next drag can
        // start.
        EXPECT_EQ(Mode->RotateState(), DragState::Armed);
    }
}

// The centre is fixed by the first step, at half the 200 x 100 client: (100, 50). Taking it again
// after the scroll to 50 would give 150. Each step is measured from the previous cursor position,
// so two moves of 10 add 10/150 twice.
TEST_F(ToolMode, LaterRotationStepsKeepTheCentre) {
    Mode->SelectTool(ToolKind::Rotate);
    Cursor.MoveTo(0, 0);
    ASSERT_TRUE(Mode->BeginRotate({0, 0}));
    Cursor.MoveTo(0, 10);
    ASSERT_TRUE(Mode->TrackRotate(Window));
    Window.Doc.View.ScrollX = 50;
    Cursor.MoveTo(0, 20);
    ASSERT_TRUE(Mode->TrackRotate(Window));
    EXPECT_EQ(Window.Doc.View.CenterX, 100.0f);
    // Added as two floats, the way the angle is built up, because an exact comparison with a
    // single 20/150 could differ by rounding.
    EXPECT_EQ(Window.Doc.View.Angle, float(10 / 150.0) + float(10 / 150.0));
}

TEST_F(ToolMode, RotationNeedsItsToolOrAltAndNoCtrlOrSpace) {
    EXPECT_FALSE(Mode->BeginRotate({0, 0}));
    Hold({Alt});
    Mode->UpdateKeyModes();
    // Rotation is still armed from the Alt key alone; the refusals below come from the keys held
    // at the moment of the call.
    Hold({Alt, Ctrl});
    EXPECT_FALSE(Mode->BeginRotate({0, 0}));
    Hold({Alt, Space});
    EXPECT_FALSE(Mode->BeginRotate({0, 0}));
    Hold({Alt});
    EXPECT_TRUE(Mode->BeginRotate({0, 0}));
    EXPECT_TRUE(Mode->EndRotate());
    // Armed by Alt and not by the tool, so the mode ends idle and needs another UpdateKeyModes.
    EXPECT_EQ(Mode->RotateState(), DragState::Idle);
}

struct BrushSizeCase {
    int32_t ZoomLevel;
    int32_t Dx;
    bool Space;
    bool Accepted;
    float Width;
};

// The width is the starting 10 plus the horizontal move divided by twice the scale: 40 / (2 * 2)
// gives 20, and 10 / (2 * 0.25) gives 30. The range 0 to 200 includes both ends. At scale 1, a
// move of -21 would give -0.5 and one of 381 would give 200.5, and both are refused rather than
// clamped.
TEST_F(ToolMode, BrushSizeFollowsTheCursorOverTwiceTheScale) {
    const BrushSizeCase cases[] = {
        {2, 40, false, true, 20},   // scale 2
        {-2, 10, false, true, 30},  // scale 0.25
        {0, -20, false, true, 0},   // the lowest width is allowed
        {0, -21, false, false, 0},  // below it nothing changes
        {0, 381, false, false, 0},  // above 200 neither
        {0, 380, false, true, 200}, //
        {0, 10, true, false, 0},    // Space held
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ZoomLevel << " " << c.Dx);
        Window.Doc.View.ZoomLevel = c.ZoomLevel;
        Hold({Ctrl, Alt});
        Mode->UpdateKeyModes();
        ASSERT_TRUE(Mode->BeginBrushSize({100, 100}, 10.0f));
        if (c.Space) Keys.Press(Space);
        Cursor.MoveTo(100 + c.Dx, 50);
        // A value no width can have, so a refused call that still wrote to it would be noticed.
        float width = -1;
        EXPECT_EQ(Mode->TrackBrushSize(Window.Doc, width), c.Accepted);
        EXPECT_EQ(width, c.Accepted ? c.Width : -1.0f);
        EXPECT_TRUE(Mode->EndBrushSize());
        EXPECT_EQ(Mode->BrushSizeState(), DragState::Idle);
        Hold({});
        Mode->UpdateKeyModes();
    }
}

// Each width is worked out from the start point, not added to the last one: 10 pixels right gives
// 15, and returning to the start gives 10 again. A call that finds the same width as before
// returns false.
TEST_F(ToolMode, BrushSizeReportsOnlyNewWidths) {
    Hold({Ctrl, Alt});
    Mode->UpdateKeyModes();
    ASSERT_TRUE(Mode->BeginBrushSize({100, 100}, 10.0f));
    float width = -1;
    Cursor.MoveTo(100, 100);
    EXPECT_FALSE(Mode->TrackBrushSize(Window.Doc, width));
    Cursor.MoveTo(110, 100);
    EXPECT_TRUE(Mode->TrackBrushSize(Window.Doc, width));
    EXPECT_EQ(width, 15.0f);
    EXPECT_FALSE(Mode->TrackBrushSize(Window.Doc, width));
    Cursor.MoveTo(110, 140); // vertical movement does not count
    EXPECT_FALSE(Mode->TrackBrushSize(Window.Doc, width));
    // Back at the start point: the starting width again.
    Cursor.MoveTo(100, 100);
    EXPECT_TRUE(Mode->TrackBrushSize(Window.Doc, width));
    EXPECT_EQ(width, 10.0f);
}

TEST_F(ToolMode, BrushSizeNeedsArming) {
    EXPECT_FALSE(Mode->BeginBrushSize({0, 0}, 10.0f));
    float width = -1;
    EXPECT_FALSE(Mode->TrackBrushSize(Window.Doc, width));
    EXPECT_FALSE(Mode->EndBrushSize());
}

struct MoveCase {
    int32_t ZoomLevel;
    float Angle;
    int32_t Dx, Dy;
    int32_t Ox, Oy;
};

// The client offset is turned by the view's angle, divided by the scale and cut toward zero. At
// scale 2, (7, -5) is (3.5, -2.5) and becomes (3, -2); at 1.5, 10 becomes 6. In the quarter turn,
// a move to the right becomes a move down in the image.
TEST_F(ToolMode, MoveOffsetIsTurnedByTheViewAndDividedByTheScale) {
    const MoveCase cases[] = {
        {2, 0, 7, -5, 3, -2},                           // scale 2, toward zero
        {1, 0, 10, -10, 6, -6},                         // scale 1.5
        {0, float(std::numbers::pi / 2), 10, 0, 0, 10}, // a quarter turn
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ZoomLevel << " " << c.Dx << "," << c.Dy);
        Window.Doc.View.ZoomLevel = c.ZoomLevel;
        Window.Doc.View.Angle = c.Angle;
        Mode->SelectTool(ToolKind::Move);
        ASSERT_TRUE(Mode->BeginLayerMove({50, 60}));
        Cursor.MoveTo(50 + c.Dx, 60 + c.Dy);
        // Tracking reports a change of offset, which starts at (0, 0), so the case without
        // movement returns false.
        const bool moved = c.Ox != 0 || c.Oy != 0;
        EXPECT_EQ(Mode->TrackLayerMove(Window.Doc), moved);
        EXPECT_EQ(Mode->MoveOffset().X, c.Ox);
        EXPECT_EQ(Mode->MoveOffset().Y, c.Oy);
        EXPECT_FALSE(Mode->TrackLayerMove(Window.Doc));
        // Drops the move in progress, so the next case begins with no offset.
        Mode->SelectTool(ToolKind::Pen);
    }
}

// The comparison is with the last offset, not with zero. Going from 2 back to 0 must be reported
// as well, or the picture would stay shifted.
TEST_F(ToolMode, MoveTrackReportsEveryChangeOfOffset) {
    Mode->SelectTool(ToolKind::Move);
    Window.Doc.View.ZoomLevel = 2; // scale 2
    ASSERT_TRUE(Mode->BeginLayerMove({0, 0}));
    Cursor.MoveTo(1, 1); // half a pixel: no offset yet
    EXPECT_FALSE(Mode->TrackLayerMove(Window.Doc));
    Cursor.MoveTo(4, 0);
    EXPECT_TRUE(Mode->TrackLayerMove(Window.Doc));
    Cursor.MoveTo(0, 0);
    EXPECT_TRUE(Mode->TrackLayerMove(Window.Doc));
    EXPECT_EQ(Mode->MoveOffset().X, 0);
}

TEST_F(ToolMode, LayerMoveStartsOnlyWithItsToolAndNoKeysButShift) {
    EXPECT_FALSE(Mode->BeginLayerMove({0, 0}));
    Mode->SelectTool(ToolKind::Move);
    for (int key : {Ctrl, Alt, Space, KeyX, KeyM}) {
        Hold({key});
        EXPECT_FALSE(Mode->BeginLayerMove({0, 0})) << key;
    }
    Hold({Shift});
    EXPECT_TRUE(Mode->BeginLayerMove({0, 0}));
}

// EndLayerMove reads the cursor once more: (107, 95) against (100, 100) at scale 2 gives (3, -2),
// not the (2, 0) of the last tracking call. The second end returns false and must not move the
// layer twice.
TEST_F(ToolMode, EndLayerMoveHandsTheCursorsOffsetToTheWindow) {
    Window.Doc.View.ZoomLevel = 2; // scale 2
    Mode->SelectTool(ToolKind::Move);
    ASSERT_TRUE(Mode->BeginLayerMove({100, 100}));
    Cursor.MoveTo(104, 100);
    ASSERT_TRUE(Mode->TrackLayerMove(Window.Doc));
    Cursor.MoveTo(107, 95);
    ASSERT_TRUE(Mode->EndLayerMove(Window));
    EXPECT_EQ(Window.Calls, (std::vector<std::string>{"MoveActiveLayer 3,-2"}));
    EXPECT_EQ(Mode->MoveState(), DragState::Armed);
    EXPECT_EQ(Mode->MoveOffset().X, 0);
    EXPECT_FALSE(Mode->EndLayerMove(Window));
    EXPECT_EQ(Window.Calls.size(), 1u);
}

// The scroll positions go against the cursor, so the picture follows it: 10 to the right takes 500
// to 490, and 5 up takes 400 to 405.
TEST_F(ToolMode, HandScrollMovesThePositionsWithTheCursor) {
    Mode->SelectTool(ToolKind::Hand);
    ASSERT_TRUE(Mode->BeginHandScroll({100, 100}));
    int32_t h = 500, v = 400;
    Cursor.MoveTo(110, 95);
    ASSERT_TRUE(Mode->TrackHandScroll(Window.Doc, h, v));
    EXPECT_EQ(h, 490);
    EXPECT_EQ(v, 405);
    // Held still for ten ticks: nothing to repaint.
    int repaints = 0;
    // Sums the return values, so any tick that asks for a repaint without a move is counted.
    for (int tick = 0; tick < 10; ++tick) repaints += Mode->TrackHandScroll(Window.Doc, h, v);
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(h, 490);
    // Alt or Ctrl held pauses the scroll: the cursor jumps to (0, 0) and the positions stay.
    for (int key : {Alt, Ctrl}) {
        Hold({key});
        Cursor.MoveTo(0, 0);
        EXPECT_FALSE(Mode->TrackHandScroll(Window.Doc, h, v)) << key;
        EXPECT_EQ(h, 490);
    }
    Hold({});
    EXPECT_TRUE(Mode->EndHandScroll());
    EXPECT_EQ(Mode->HandState(), DragState::Armed);
    EXPECT_FALSE(Mode->EndHandScroll());
}

// A turned view is scrolled by its centre, and the positions passed in stay untouched. Without the
// turn the centre would move against the drag; half a turn reverses that, so it goes from (50, 50)
// to (55, 52).
TEST_F(ToolMode, HandScrollOfATurnedViewMovesItsCentre) {
    TDisplay& view = Window.Doc.View;
    view.Angle = float(std::numbers::pi);
    view.SetCenter(50, 50);
    view.ZoomLevel = 2; // scale 2
    Mode->SelectTool(ToolKind::Hand);
    ASSERT_TRUE(Mode->BeginHandScroll({0, 0}));
    int32_t h = 7, v = 8;
    Cursor.MoveTo(10, 4);
    ASSERT_TRUE(Mode->TrackHandScroll(Window.Doc, h, v));
    EXPECT_EQ(h, 7);
    EXPECT_EQ(v, 8);
    // Half a turn: the centre follows the drag of (5, 2) image pixels.
    EXPECT_NEAR(view.CenterX, 55.0f, 1e-4);
    EXPECT_NEAR(view.CenterY, 52.0f, 1e-4);
}

// As with rotation, the mode is armed by the key while the keys are checked again at the start.
// After a drag armed by Space it returns to idle, not to armed.
TEST_F(ToolMode, HandScrollNeedsItsToolOrSpaceAndNoAlt) {
    EXPECT_FALSE(Mode->BeginHandScroll({0, 0}));
    Hold({Space});
    Mode->UpdateKeyModes();
    Hold({Space, Alt});
    EXPECT_FALSE(Mode->BeginHandScroll({0, 0}));
    Hold({Space});
    EXPECT_TRUE(Mode->BeginHandScroll({0, 0}));
    EXPECT_TRUE(Mode->EndHandScroll());
    EXPECT_EQ(Mode->HandState(), DragState::Idle);
}

TEST_F(ToolMode, PolygonStopsAt10001Points) {
    Mode->SelectTool(ToolKind::Polygon);
    for (int32_t i = 0; i < MaxPolygonPoints; ++i) ASSERT_TRUE(Mode->AddPolygonPoint({i, i}));
    // The list is full. The extra point is refused and the last one, at index 10000, keeps its
    // value.
    EXPECT_FALSE(Mode->AddPolygonPoint({1, 2}));
    EXPECT_EQ(Mode->PointCount(), 10001);
    EXPECT_EQ(Mode->GetPoints()[10000].X, 10000);
    // The number of points does not make a polygon ready; closing it does.
    EXPECT_FALSE(Mode->ShapeReady());
    EXPECT_TRUE(Mode->ClosePolygon());
    EXPECT_TRUE(Mode->ShapeReady());
}

TEST_F(ToolMode, HeldKeysBlockTheShapesButShiftDoesNot) {
    const ToolKind tools[] = {ToolKind::Polygon, ToolKind::Line, ToolKind::Rect};
    for (ToolKind tool : tools) {
        for (int key : {Ctrl, Space, Alt, KeyX, KeyM, Shift}) {
            // Selecting the tool also drops the point a previous Shift case added, so the count
            // below is 0 or 1.
            Mode->SelectTool(tool);
            Hold({key});
            // Calls for the wrong tool do nothing and return false, so the chain reaches the one
            // that belongs to the selected tool.
            const bool added =
                Mode->AddPolygonPoint({1, 1}) || Mode->StartLine({1, 1}) || Mode->StartRect({1, 1});
            EXPECT_EQ(added, key == Shift) << int(tool) << " " << key;
            EXPECT_EQ(Mode->PointCount(), key == Shift ? 1 : 0);
        }
    }
}

TEST_F(ToolMode, ShapesNeedTheirOwnTool) {
    EXPECT_FALSE(Mode->AddPolygonPoint({1, 1}));
    EXPECT_FALSE(Mode->StartLine({1, 1}));
    EXPECT_FALSE(Mode->StartRect({1, 1}));
    EXPECT_FALSE(Mode->ClosePolygon());
    EXPECT_EQ(Mode->PointCount(), 0);
}

// A second StartLine replaces the first point instead of adding one. The last band position stays
// at the old start, so the next repaint still covers the band drawn from there. Removing a point
// from an empty shape does nothing.
TEST_F(ToolMode, LineIsReadyFromItsFirstPoint) {
    Mode->SelectTool(ToolKind::Line);
    ASSERT_TRUE(Mode->StartLine({5, 6}));
    EXPECT_TRUE(Mode->ShapeReady());
    EXPECT_EQ(Mode->BandLast().X, 5);
    ASSERT_TRUE(Mode->StartLine({7, 8}));
    EXPECT_EQ(Mode->PointCount(), 1);
    EXPECT_EQ(Mode->GetPoints()[0].X, 7);
    EXPECT_EQ(Mode->BandLast().X, 5); // only a new shape moves it
    EXPECT_TRUE(Mode->IsLineTool());
    EXPECT_FALSE(Mode->IsRectTool());
    Mode->RemoveLastPoint();
    EXPECT_EQ(Mode->PointCount(), 0);
    EXPECT_FALSE(Mode->ShapeReady());
    Mode->RemoveLastPoint();
    EXPECT_EQ(Mode->PointCount(), 0);
}

// Two points enclose no area. Closing still returns true, because it was carried out, but the
// points are dropped and no shape is ready. With Ctrl held, closing is refused and the point
// stays.
TEST_F(ToolMode, ClosingAPolygonOfTwoPointsDropsIt) {
    Mode->SelectTool(ToolKind::Polygon);
    Mode->AddPolygonPoint({1, 1});
    Mode->AddPolygonPoint({5, 1});
    EXPECT_TRUE(Mode->ClosePolygon());
    EXPECT_EQ(Mode->PointCount(), 0);
    EXPECT_FALSE(Mode->ShapeReady());
    Mode->AddPolygonPoint({1, 1});
    Hold({Ctrl});
    EXPECT_FALSE(Mode->ClosePolygon());
    EXPECT_EQ(Mode->PointCount(), 1);
}

// Goes through the zoom, brush size and hand combinations with a polygon point pending. Space is
// still held at the switch, so clearing the modes does not wait for the keys to be released.
TEST_F(ToolMode, SelectingAToolEndsEverything) {
    Mode->SelectTool(ToolKind::Polygon);
    Mode->AddPolygonPoint({1, 1});
    Hold({Ctrl, Space, Alt});
    Mode->UpdateKeyModes();
    Hold({Ctrl, Alt});
    Mode->UpdateKeyModes();
    Hold({Space});
    Mode->UpdateKeyModes();
    Mode->SelectTool(ToolKind::Line);
    EXPECT_EQ(Mode->PointCount(), 0);
    for (DragState s : {Mode->EyedropperState(), Mode->MoveState(), Mode->BrushSizeState(),
                        Mode->HandState(), Mode->RotateState()})
        EXPECT_EQ(s, DragState::Idle);
    EXPECT_EQ(Mode->TempZoomIn(), 0);
    EXPECT_EQ(Mode->TempZoomOut(), 0);
}

TEST_F(ToolMode, SelectingAToolDuringAMoveShowsTheUnshiftedPicture) {
    TPaper& paper = Window.Doc;
    paper.Layers->FillRect(0, 10, 10, 1, 1, 0x123456);
    paper.Recomposite();
    Mode->SelectTool(ToolKind::Move);
    ASSERT_TRUE(Mode->BeginLayerMove({0, 0}));
    Cursor.MoveTo(5, 0);
    ASSERT_TRUE(Mode->TrackLayerMove(paper));
    // Tracking only yields the offset; drawing the shifted picture is up to the caller, whose part
    // the test plays here. The pixel at x = 10 then shows at 15.
    paper.RecompositeShifted(0, Mode->MoveOffset().X, Mode->MoveOffset().Y);
    ASSERT_EQ(paper.Composite.GetPixel(15, 10) & 0xFFFFFF, 0x123456u);

    // No window is passed in, so the repaint goes to the active window that was set in SetUp. The
    // move is dropped and not applied: the pixel is back at 10, and there is nothing to undo.
    Mode->SelectTool(ToolKind::Pen);
    EXPECT_EQ(paper.Composite.GetPixel(10, 10) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(paper.Composite.GetPixel(15, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Window.Count("RefreshView"), 1);
    EXPECT_FALSE(Mode->EndLayerMove(Window));
    EXPECT_FALSE(paper.Layers->CanUndo(0));
    EXPECT_EQ(Mode->MoveOffset().X, 0);
}

TEST_F(ToolMode, AnotherActiveWindowDropsTheShape) {
    TFakeDocumentWindow other(100, 100);
    Mode->SelectTool(ToolKind::Polygon);
    Mode->AddPolygonPoint({1, 1});
    // Setting the same window again is not a change and keeps the shape.
    Mode->SetActiveWindow(&Window);
    EXPECT_EQ(Mode->PointCount(), 1);
    Mode->SetActiveWindow(&other);
    EXPECT_EQ(Mode->PointCount(), 0);
    Mode->AddPolygonPoint({1, 1});
    // Also lets go of the local window, which is destroyed before the fixture's Mode.
    Mode->SetActiveWindow(nullptr);
    EXPECT_EQ(Mode->PointCount(), 0);
    EXPECT_EQ(Mode->ActiveWindow(), nullptr);
}

// The client is the picture at 100 % unscrolled: client and image points agree.
class RubberBand : public ToolMode {
protected:
    // Masks off the top byte, so that the colour constants compare without it.
    uint32_t At(int32_t x, int32_t y) const { return Window.Target.Pixel(x, y) & 0xFFFFFF; }
    // Grey is what the client shows where no band has been painted; Black is the band's line and
    // White its companion.
    static constexpr uint32_t Grey = 0x808080, Black = 0, White = 0xFFFFFF;
};

TEST_F(RubberBand, NothingWithoutAShape) {
    EXPECT_FALSE(Mode->DrawRubberBand(Window, 20, 20));
    Mode->SelectTool(ToolKind::Line);
    EXPECT_FALSE(Mode->DrawRubberBand(Window, 20, 20));
    EXPECT_TRUE(Window.Calls.empty());
}

// The line covers 10 columns and 2 rows, so it counts as flat and each black pixel has a white one
// in the row below. At x = 19 the exact height is 11.8, drawn in row 12 with white in row 13.
TEST_F(RubberBand, AFlatLineHasItsWhiteCompanionBelow) {
    Mode->SelectTool(ToolKind::Line);
    Mode->StartLine({10, 10});
    ASSERT_TRUE(Mode->DrawRubberBand(Window, 20, 12));
    for (int32_t x : {10, 11, 12}) EXPECT_EQ(At(x, 10), Black) << x;
    EXPECT_EQ(At(10, 11), White);
    EXPECT_EQ(At(19, 12), Black);
    EXPECT_EQ(At(19, 13), White);
    EXPECT_EQ(At(20, 12), Grey); // the end point is left out
    EXPECT_EQ(At(11, 9), Grey);
}

TEST_F(RubberBand, ASteepLineHasItsWhiteCompanionOnTheRight) {
    Mode->SelectTool(ToolKind::Line);
    Mode->StartLine({10, 10});
    ASSERT_TRUE(Mode->DrawRubberBand(Window, 12, 20));
    EXPECT_EQ(At(10, 10), Black);
    EXPECT_EQ(At(11, 10), White);
    EXPECT_EQ(At(12, 19), Black);
    EXPECT_EQ(At(13, 19), White);
    EXPECT_EQ(At(12, 20), Grey);
    // A diagonal counts as steep.
    Mode->StartLine({50, 50});
    // The line runs up and to the left here, and the white pixel is still on the right.
    Mode->DrawRubberBand(Window, 40, 40);
    EXPECT_EQ(At(45, 45), Black);
    EXPECT_EQ(At(46, 45), White);
}

// The first box spans x 30 to 60 and y 20 to 45; grown by 4 on each side it starts at (26, 16) and
// measures 38 x 33. The second joins the new cursor (55, 25), the last point (50, 20) and the old
// band end (60, 45): x 50 to 60, so the width is 18.
TEST_F(RubberBand, OldBandAreaIsRepaintedGrownByFour) {
    Mode->SelectTool(ToolKind::Polygon);
    Mode->AddPolygonPoint({30, 40});
    Mode->AddPolygonPoint({50, 20});
    ASSERT_TRUE(Mode->DrawRubberBand(Window, 60, 45));
    // The box over the cursor (60, 45), the last point (50, 20) and the first band point (30, 40).
    ASSERT_EQ(Window.Rects.size(), 1u);
    EXPECT_EQ(Window.Rects[0], (TPaintRect{26, 16, 38, 33}));
    EXPECT_EQ(Mode->BandLast().X, 60);
    EXPECT_EQ(Mode->BandLast().Y, 45);
    ASSERT_TRUE(Mode->DrawRubberBand(Window, 55, 25));
    EXPECT_EQ(Window.Rects[1], (TPaintRect{46, 16, 18, 33}));
    // Both segments: first to second point, then to the cursor.
    EXPECT_EQ(At(30, 40), Black);
    EXPECT_EQ(At(50, 20), Black);
    EXPECT_EQ(At(52, 22), Black);
}

TEST_F(RubberBand, RectangleJoinsItsFourCorners) {
    Mode->SelectTool(ToolKind::Rect);
    Mode->StartRect({10, 10});
    ASSERT_TRUE(Mode->DrawRubberBand(Window, 30, 20));
    EXPECT_EQ(At(20, 10), Black); // top edge
    EXPECT_EQ(At(20, 11), White);
    EXPECT_EQ(At(20, 20), Black); // bottom edge
    EXPECT_EQ(At(10, 15), Black); // left edge
    EXPECT_EQ(At(11, 15), White);
    EXPECT_EQ(At(30, 15), Black); // right edge
    // The inside stays unpainted: the band is an outline.
    EXPECT_EQ(At(20, 15), Grey);
}

// The line is 4000000000 pixels long, more than a 32-bit signed difference can hold, so its slope
// and clipping need wider arithmetic. Row 50 must still be black from the first column of the
// client to the last.
TEST_F(RubberBand, ABandFarOutsideTheClientPaintsOnlyInside) {
    Mode->SelectTool(ToolKind::Line);
    Mode->StartLine({-2000000000, 50});
    ASSERT_TRUE(Mode->DrawRubberBand(Window, 2000000000, 50));
    EXPECT_EQ(At(0, 50), Black);
    EXPECT_EQ(At(199, 50), Black);
    EXPECT_EQ(At(199, 51), White);
    // Corner to corner of the whole coordinate range, through the client's origin.
    Mode->StartLine({INT32_MIN + 1, INT32_MIN + 1});
    ASSERT_TRUE(Mode->DrawRubberBand(Window, INT32_MAX, INT32_MAX));
    EXPECT_EQ(At(0, 0), Black);
    EXPECT_EQ(At(50, 50), Black);
    EXPECT_EQ(At(99, 99), Black);
    EXPECT_EQ(At(51, 50), White);
}

} // namespace
} // namespace velmora
