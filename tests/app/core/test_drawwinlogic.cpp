/*
 * Drives the document window's logic through the calls a toolkit would make (mouse, keys, wheel,
 * create, destroy) and checks what comes out. A rig supplies the tool state, brush, pen, keyboard,
 * cursor and clock, and a fake widget stands in for the client area and the scroll bars. Results
 * are read from the session's first packet, the paper's layers and view, the widget's pixels, bars
 * and caption, and the rig's log. FormCreate has to come before anything that touches the session.
 * Bar positions reach the view through RefreshView, so tests set the positions first, refresh, and
 * then look at the mapping.
 */
#include "app/core/DrawWinLogic.h"

#include "DrawWinRig.h"
#include "SameLayers.h"
#include "TestSupport.h"
#include "app/core/KeyCodes.h"
#include "engine/SelectMng.h"
#include "platform/FakePaintTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// The widget side of a document window: a fake client area and two bars that
// keep their positions inside their ranges.
class TFakeWidget final : public IDrawWinWidget {
public:
    TFakeWidget(int32_t width, int32_t height) : Target(width, height, 0x000001) {}

    IPaintTarget& Client() override { return Target; }
    int32_t HBarPosition() const override { return H; }
    int32_t VBarPosition() const override { return V; }
    // A bar that is hidden keeps its last position and limit, so values from an earlier layout
    // survive while the view has no bars. A visible bar takes the new limit first and is then
    // clamped to it.
    void ApplyBars(const TViewLayout& layout) override {
        Bars = layout;
        if (layout.HBar.Visible) {
            HLimit = BarLimit(layout.HBar);
            H = std::clamp(layout.HBar.Position, 0, HLimit);
        }
        if (layout.VBar.Visible) {
            VLimit = BarLimit(layout.VBar);
            V = std::clamp(layout.VBar.Position, 0, VLimit);
        }
    }
    void SetBarPositions(int32_t horizontal, int32_t vertical) override {
        // Clamps against the limit of the last layout applied, not the one about to come. A
        // position meant for a wider range is cut if it is set before that range has been applied.
        H = std::clamp(horizontal, 0, HLimit);
        V = std::clamp(vertical, 0, VLimit);
    }
    // Puts the client area's corner at screen point (1000, 500), so screen (1010, 520) becomes
    // client (10, 20).
    TPoint ScreenToClient(TScreenPoint p) const override { return {p.X - 1000, p.Y - 500}; }
    bool IsNormalState() const override { return Normal; }
    void ShowNormal() override { Normal = true; }
    void SetClientSize(int32_t width, int32_t height) override {
        Target.SetClientSize(width, height, 0x000001);
    }
    void SetCaption(const std::string& caption) override { Caption = caption; }
    void SetCursor(TCursorSlot slot) override { Cursor = slot; }
    void SetBusy(bool busy) override {
        // A net count: an hourglass switched on and off again ends at 0, while BusyTimes grows
        // only on switching on. Together they show both that it appeared and that it was taken
        // away.
        Busy += busy ? 1 : -1;
        BusyTimes += busy ? 1 : 0;
    }

    TFakePaintTarget Target;
    int32_t H = 0, V = 0;
    // Before the first visible layout there is no real range, so positions are held at 0 or above
    // and otherwise left free.
    int32_t HLimit = INT32_MAX, VLimit = INT32_MAX;
    TViewLayout Bars;
    bool Normal = true;
    std::string Caption;
    TCursorSlot Cursor = CursorDefault;
    int Busy = 0; // hourglasses still on
    int BusyTimes = 0;
};

// Gives each test a window with a prepared document, already laid out and made the tool state's
// active window. Without that last step polygon clicks would add no points, because the shape
// belongs to the active window.
class DrawWinHandlers : public ::testing::Test {
protected:
    explicit DrawWinHandlers(int32_t screenWidth = 0, int32_t clientWidth = 200,
                             int32_t clientHeight = 150)
        : Rig(screenWidth), Widget(clientWidth, clientHeight) {
        Window = std::make_unique<TDrawWinLogic>(Widget, Rig.Services);
        // Creates the session that Doc() reaches into, so it must run before PrepareDocument.
        Window->FormCreate();
        PrepareDocument(Doc());
        Window->RefreshView();
        Rig.Tools.SetActiveWindow(Window.get());
    }

    TPaper& Doc() { return Window->Session().FPaper; }
    Bytes Recorded() { return Content(Window->Session().FPackets[0]); }

    void Click(int32_t x, int32_t y, TMouseButton button = TMouseButton::Left) {
        Window->MouseDown(button, x, y);
        Window->MouseUp(button, x, y);
    }
    // As the toolkit delivers it: a click, then the double click in place of
    // the second button-down, then the button-up.
    void DoubleClickAt(int32_t x, int32_t y) {
        Click(x, y);
        Window->DoubleClick(x, y);
        // This press belongs to the double click and must not add a point of its own. The window
        // swallows it by means of FSkipMouseDown, which has to be false again afterwards.
        Window->MouseDown(TMouseButton::Left, x, y);
        Window->MouseUp(TMouseButton::Left, x, y);
    }
    // Compares against a second document prepared in the same way, so PrepareDocument must give
    // the same layers on each call. The zoom level is not covered: the replay test changes it and
    // still passes here.
    void ExpectUntouched() {
        EXPECT_TRUE(Recorded().empty());
        TPaper fresh;
        PrepareDocument(fresh);
        ExpectSameLayers(Doc(), fresh);
    }

    TDrawWinRig Rig;
    TFakeWidget Widget;
    // Declared after the rig and the widget so that it is destroyed before them, since it was
    // built on references to both.
    std::unique_ptr<TDrawWinLogic> Window;
};

// A view margin M of 640.
class DrawWinView : public DrawWinHandlers {
protected:
    DrawWinView() : DrawWinHandlers(1280) {}
};

// The exact record expected when a polygon with corners (10, 10), (20, 10) and (15, 30) is closed.
const Bytes TriangleFill = {0x30, 0x01, 0x01, 0x12, 0x34, 0x56, 0x03, 0x00, 0x0A, 0x00,
                            0x0A, 0x00, 0x14, 0x00, 0x0A, 0x00, 0x0F, 0x00, 0x1E, 0x00};

} // namespace

TEST(DrawWinLogic, FormCreateMakesTheSessionWithThePenCursor) {
    TDrawWinRig rig;
    TFakeWidget widget(100, 80);
    TDrawWinLogic window(widget, rig.Services);
    EXPECT_FALSE(window.HasSession());
    window.FormCreate();
    // Stops the test on failure, as the next line would otherwise use a session that does not
    // exist.
    ASSERT_TRUE(window.HasSession());
    const TDocSession& s = window.Session();
    EXPECT_FALSE(s.FPaper.HasCanvas());
    for (const TEventPacket& p : s.FPackets) EXPECT_EQ(p.Stream.Size, 0);
    EXPECT_EQ(s.FSessionLog.Stream.Size, 0);
    EXPECT_FALSE(s.FReplaying);
    EXPECT_FALSE(s.FStopRequested);
    EXPECT_EQ(s.FStrokeCount, 0);
    EXPECT_EQ(s.FAutosaveStrokeCount, 0);
    EXPECT_EQ(s.FLastInputTime, 0u);
    EXPECT_EQ(window.FAlt.FAltDownCount, 0);
    EXPECT_FALSE(window.FSkipMouseDown);
    EXPECT_FALSE(window.FPenArmed);
    EXPECT_EQ(widget.Cursor, CursorPoint2);
    // Without a canvas the mouse does nothing.
    rig.Tools.SelectTool(ToolKind::Polygon);
    window.MouseDown(TMouseButton::Left, 5, 5);
    EXPECT_EQ(rig.Tools.PointCount(), 0);
    EXPECT_FALSE(window.FPenArmed);
}

TEST_F(DrawWinHandlers, FormDestroyEndsTheNetworkPartThenFreesTheDocument) {
    Widget.Normal = false;
    Window->FormActivate();
    // Logs whether the session and its canvas still exist at the moment of the callback, so the
    // network part can be shown to end while the document is still readable.
    Rig.Services.NetworkWindowDestroyed = [this](TDrawWinLogic& w) {
        Rig.Log.push_back(w.HasSession() && w.Session().FPaper.HasCanvas() ? "network, document"
                                                                           : "network");
    };
    Window->FormDestroy();
    EXPECT_TRUE(Widget.Normal);
    EXPECT_FALSE(Window->HasSession());
    // The tool state must let go of the window here, or it would keep a pointer to one that is
    // being torn down.
    EXPECT_EQ(Rig.Tools.ActiveWindow(), nullptr);
    // The whole log is compared, so the order counts: the network callback comes before the layer
    // list and the preview are cleared.
    EXPECT_EQ(Rig.Log,
              (std::vector<std::string>{"SetUpdateMode on", "network, document", "SetUpdateMode on",
                                        "ClearLayerList", "ClearPreview"}));
}

TEST_F(DrawWinHandlers, TheCloseQuestionDecides) {
    Rig.Boxes.Answers = {false, true};
    EXPECT_FALSE(Window->FormClose());
    EXPECT_TRUE(Window->FormClose());
    ASSERT_EQ(Rig.Boxes.Shown.size(), 2u);
    EXPECT_EQ(Rig.Boxes.Shown[0].Kind, TBoxKind::Question);
    EXPECT_EQ(Rig.Boxes.Shown[0].Text, "本当に閉じますか？");
    Rig.Texts.ApplyLanguage(LangEnglish);
    // Only the text matters here. It is looked up at the time of asking, so a language change
    // reaches a window that is already open.
    Window->FormClose();
    EXPECT_EQ(Rig.Boxes.Shown.back().Text, "Are you sure to close?");
    EXPECT_TRUE(Window->HasSession());
}

TEST_F(DrawWinHandlers, AClickWithoutMovementRecordsNothingAndLeavesThePenUnarmed) {
    Rig.Services.PenInput = &Rig.Pen;
    struct Case {
        ToolKind Tool;
        uint8_t Variant;
    };
    for (const Case c :
         {Case{ToolKind::Line, 1}, Case{ToolKind::Rect, 1}, Case{ToolKind::Rect, 0}}) {
        SCOPED_TRACE(int(c.Tool) * 10 + c.Variant);
        Rig.Tools.SelectTool(c.Tool);
        Rig.Tools.SetFillVariant(c.Variant);
        const TPoint square[] = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};
        // Puts a selection in place first, so that the Empty check below shows the click dropping
        // it and not merely finding none.
        Doc().Selection->ApplyPolygon(0, square, 4);
        // The move at the end of the previous case leaves a call behind, which would upset the
        // exact comparison below.
        Rig.Pen.Calls.clear();
        Click(20, 20);
        EXPECT_EQ(Rig.Tools.PointCount(), 0);
        EXPECT_FALSE(Window->FPenArmed);
        EXPECT_EQ(Doc().Selection->GetCurrent().Empty, 1);
        // The single call comes from the button-up. The press with a shape tool hands nothing to
        // the pen.
        EXPECT_EQ(Rig.Pen.Calls, (std::vector<TPenCall>{{false, 20, 20, 0, 0, false}}));
        ExpectUntouched();
        // The next move with the pen and no button held only ends a hovering stroke.
        Rig.Tools.SelectTool(ToolKind::Pen);
        Window->MouseMove(25, 26);
        EXPECT_EQ(Rig.Pen.Calls.back(), (TPenCall{false, 25, 26, 0, 1, false}));
    }
}

TEST_F(DrawWinHandlers, ThePenArmsAndHandsMovesAndUpsOver) {
    Window->MouseDown(TMouseButton::Left, 5, 5);
    EXPECT_TRUE(Window->FPenArmed); // with no pen input it only arms
    Window->MouseMove(6, 7);
    Window->MouseUp(TMouseButton::Left, 6, 7);
    EXPECT_FALSE(Window->FPenArmed);

    Rig.Services.PenInput = &Rig.Pen;
    Window->MouseDown(TMouseButton::Left, 5, 5);
    Window->MouseMove(6, 7);
    // The press itself is not handed over: the first recorded call is the move to (6, 7). This
    // button-up is passed on with its own point (8, 9), not the last move's.
    Window->MouseUp(TMouseButton::Left, 8, 9);
    Window->MouseMove(10, 11);
    // While the pen reports itself in context, mouse moves are held back. Four events follow the
    // press but three calls are recorded, the move to (12, 13) being the one left out.
    Rig.Pen.InContext = true;
    Window->MouseMove(12, 13);
    EXPECT_EQ(Rig.Pen.Calls, (std::vector<TPenCall>{{true, 6, 7, 1, 1, false},
                                                    {false, 8, 9, 0, 0, false},
                                                    {false, 10, 11, 0, 1, false}}));
    EXPECT_EQ(Widget.Cursor, CursorPoint2);
}

TEST_F(DrawWinHandlers, APolygonNeedsTwoClicksBeforeTheDoubleClick) {
    Rig.Tools.SelectTool(ToolKind::Polygon);
    Click(10, 10);
    Click(20, 10);
    // The click inside this helper adds the third corner before the double click closes the shape,
    // so two earlier clicks are enough for a triangle.
    DoubleClickAt(15, 30);
    EXPECT_EQ(Recorded(), TriangleFill);
    EXPECT_EQ(Rig.Tools.PointCount(), 0);
    EXPECT_FALSE(Window->FSkipMouseDown);
    EXPECT_EQ(Widget.BusyTimes, 1);
    EXPECT_EQ(Widget.Busy, 0);
    // Shows that the skip flag was used up by the press after the double click. Were it still set,
    // this press would be swallowed and the count would stay 0.
    Click(5, 5);
    EXPECT_EQ(Rig.Tools.PointCount(), 1);

    Rig.Tools.ClearShape();
    Window->Session().FPackets[0].Stream.Clear();
    Click(10, 10);
    // One click plus the click in the helper makes two points, too few to fill. The points are
    // dropped and nothing is recorded.
    DoubleClickAt(20, 10);
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(Rig.Tools.PointCount(), 0);
    Click(5, 5);
    EXPECT_EQ(Rig.Tools.PointCount(), 1);
}

TEST_F(DrawWinHandlers, TheRightButtonTakesBackAPointAndPicksWithThePen) {
    Rig.Tools.SelectTool(ToolKind::Polygon);
    Click(10, 10);
    Click(20, 10);
    // With a polygon under way the right button removes a point, from 2 to 1, instead of picking a
    // colour, so the brush keeps RigColour.
    Click(30, 30, TMouseButton::Right);
    EXPECT_EQ(Rig.Tools.PointCount(), 1);
    EXPECT_EQ(Rig.Brush.Color, RigColour);

    Rig.Tools.SelectTool(ToolKind::Pen);
    Click(2, 2, TMouseButton::Right);
    EXPECT_EQ(Rig.Brush.Color, 0xFF8000u);
    EXPECT_EQ(Rig.Count("BrushColorChanged"), 1);
    EXPECT_TRUE(Recorded().empty());
}

TEST_F(DrawWinHandlers, TheEyedropperTakesTheCompositeOrWithCtrlTheActiveLayer) {
    Rig.Tools.SelectTool(ToolKind::Eyedropper);
    Click(2, 2);
    EXPECT_EQ(Rig.Brush.Color, 0xFF8000u);
    Rig.Hold({KeyControl});
    Click(2, 2);
    // The same point gives 0xFF8000 from the composite and 0xFFFFFF from the active layer alone,
    // so the colour tells which of the two was read.
    EXPECT_EQ(Rig.Brush.Color, 0xFFFFFFu);
    Click(2, 2); // the same colour again: the colour window is left alone
    EXPECT_EQ(Rig.Count("BrushColorChanged"), 2);
    ExpectUntouched();
}

TEST_F(DrawWinHandlers, AReplayingWindowStartsNoMoveAndNoShapeButTheViewToolsWork) {
    Window->Session().FReplaying = true;
    Rig.Tools.SelectTool(ToolKind::Move);
    Window->MouseDown(TMouseButton::Left, 10, 10);
    EXPECT_EQ(Rig.Tools.MoveState(), DragState::Idle);
    Window->MouseUp(TMouseButton::Left, 12, 10);
    for (ToolKind tool : {ToolKind::Polygon, ToolKind::Line, ToolKind::Rect}) {
        Rig.Tools.SelectTool(tool);
        Window->MouseDown(TMouseButton::Left, 10, 10);
        EXPECT_EQ(Rig.Tools.PointCount(), 0);
        // Released away from the press, so a line or rectangle that had wrongly started would have
        // an extent to draw and would show up in the final check.
        Window->MouseUp(TMouseButton::Left, 20, 20);
    }
    Rig.Tools.SelectTool(ToolKind::Hand);
    Window->MouseDown(TMouseButton::Left, 10, 10);
    EXPECT_EQ(Rig.Tools.HandState(), DragState::Dragging);
    Window->MouseUp(TMouseButton::Left, 10, 10);
    Rig.Tools.SelectTool(ToolKind::Eyedropper);
    Click(2, 2);
    EXPECT_EQ(Rig.Brush.Color, 0xFF8000u);
    Rig.Hold({KeyControl, KeySpace});
    Click(10, 10);
    EXPECT_EQ(Doc().View.ZoomLevel, 1);
    ExpectUntouched();
}

TEST_F(DrawWinHandlers, AReplayingWindowRecordsNoPolygonCloseAndNoUndo) {
    Rig.Tools.SelectTool(ToolKind::Polygon);
    Click(10, 10);
    Click(20, 10);
    Click(15, 30);
    // Gives the undo below something to take back; the count staying at 1 then proves that it was
    // refused. The fresh document gets the same entry so the two can be compared.
    Doc().Layers->PushUndoRect(1, 0, 0, 10, 10);
    Window->Session().FReplaying = true;
    // The three points were placed before the replay began. Closing them now throws them away
    // without filling or recording.
    DoubleClickAt(15, 30);
    EXPECT_EQ(Rig.Tools.PointCount(), 0);
    Window->UndoActiveLayer();
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(Doc().Layers->GetLayer(1)->GetUndoCount(), 1);
    TPaper fresh;
    PrepareDocument(fresh);
    fresh.Layers->PushUndoRect(1, 0, 0, 10, 10);
    ExpectSameLayers(Doc(), fresh);
}

TEST_F(DrawWinHandlers, UndoRecordsAndShowsTheRestoredRectangle) {
    Rig.Tools.SelectTool(ToolKind::Rect);
    Window->MouseDown(TMouseButton::Left, 10, 10);
    Window->MouseUp(TMouseButton::Left, 30, 30);
    EXPECT_EQ(Widget.Target.Pixel(20, 28) & 0xFFFFFF, RigColour);
    Window->UndoActiveLayer();
    EXPECT_EQ(Widget.Target.Pixel(20, 28) & 0xFFFFFF, 0x4060A0u);
    Window->UndoActiveLayer(); // nothing left: recorded all the same
    const Bytes b = Recorded();
    // Guards the iterator arithmetic on the next line, which would step in front of the start of a
    // shorter record.
    ASSERT_GE(b.size(), 6u);
    EXPECT_EQ(Bytes(b.end() - 6, b.end()), (Bytes{0x10, 0x01, 0x01, 0x10, 0x01, 0x01}));
}

TEST_F(DrawWinHandlers, AKeyUpEndsALayerMove) {
    Rig.Tools.SelectTool(ToolKind::Move);
    Rig.Cursor.MoveTo(300, 200);
    Window->MouseDown(TMouseButton::Left, 10, 10);
    EXPECT_EQ(Rig.Tools.MoveState(), DragState::Dragging);
    // The distance comes from the cursor, not from the mouse events: 297 - 300 = -3 across and 201
    // - 200 = 1 down, although press and release both report (10, 10).
    Rig.Cursor.MoveTo(297, 201);
    Window->KeyUp(KeyShift);
    EXPECT_EQ(Recorded(), (Bytes{0x26, 0x01, 0x01, 0xFD, 0xFF, 0x01, 0x00}));
    EXPECT_EQ(Rig.Tools.MoveState(), DragState::Armed);
    Window->MouseUp(TMouseButton::Left, 10, 10);
    // The key-up has already recorded the move, so the later button-up must add nothing to its 7
    // bytes.
    EXPECT_EQ(Recorded().size(), 7u);
}

TEST_F(DrawWinHandlers, TheShapeBelongsToTheToolStatesWindow) {
    TFakeWidget otherWidget(200, 150);
    TDrawWinLogic other(otherWidget, Rig.Services);
    other.FormCreate();
    PrepareDocument(other.Session().FPaper);
    Rig.Tools.SelectTool(ToolKind::Polygon);
    Click(10, 10);
    Click(20, 10);
    // Points live in the shared tool state, so a press or double click in another window must
    // neither add to the first window's shape nor close it.
    other.MouseDown(TMouseButton::Left, 15, 30);
    other.MouseUp(TMouseButton::Left, 15, 30);
    other.DoubleClick(15, 30);
    EXPECT_EQ(Rig.Tools.PointCount(), 2);
    EXPECT_EQ(other.Session().FPackets[0].Stream.Size, 0);
    DoubleClickAt(15, 30);
    EXPECT_EQ(Recorded(), TriangleFill);
}

TEST_F(DrawWinHandlers, KeysGoToTheShortcutsAndSetTheModes) {
    int forwarded = 0;
    // The fake keyboard holds the key state and KeyDown delivers the event, so both are needed.
    // They are undone in the same order below, with the key already up when KeyUp runs.
    Rig.Keys.Press(KeySpace);
    Window->KeyDown(KeySpace, [&] { ++forwarded; });
    EXPECT_EQ(forwarded, 1);
    EXPECT_EQ(Rig.Tools.HandState(), DragState::Armed);
    EXPECT_EQ(Widget.Cursor, CursorHandPoint);
    Rig.Keys.ReleaseAll();
    Window->KeyUp(KeySpace);
    EXPECT_EQ(Rig.Tools.HandState(), DragState::Idle);
    EXPECT_EQ(Widget.Cursor, CursorPoint2);
}

TEST_F(DrawWinHandlers, TheAltTapTurnsTheViewBack) {
    struct Case {
        uint32_t Held;
        int Downs; // Alt key-downs, auto-repeats included
        bool Turned;
        bool Reset;
    };
    // The limit is 250 and lies outside a tap: 249 turns the view back, 250 does not. Two
    // key-downs rule it out even at 100, since auto-repeat means the key was held.
    const Case cases[] = {{249, 1, true, true},
                          {250, 1, true, false},
                          {100, 2, true, false},
                          {0, 1, true, true},
                          {10, 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Held * 10 + uint32_t(c.Downs));
        Doc().View.SetAngle(c.Turned ? 0.5f : 0.0f);
        Doc().View.SetCenter(30, 20);
        Rig.Log.clear();
        for (int i = 0; i < c.Downs; ++i) Window->KeyDown(KeyAlt, {});
        Rig.Clock.Advance(c.Held);
        Window->KeyUp(KeyAlt);
        EXPECT_EQ(Doc().View.Angle == 0, c.Reset || !c.Turned);
        // Expected counts by row are 1, 0, 0, 1, 1. The last row has nothing to turn back but is
        // still a valid tap, so the preview is updated once.
        EXPECT_EQ(Rig.Count("UpdatePreview"), c.Reset || (!c.Turned && c.Held < 250) ? 1 : 0);
        EXPECT_EQ(Window->FAlt.FAltDownCount, 0);
    }
}

TEST_F(DrawWinHandlers, TheWheelStopsAtTheLastLevels) {
    Doc().View.ZoomLevel = 6;
    Window->Wheel(-120, 50, 50); // towards the user: in
    EXPECT_EQ(Doc().View.ZoomLevel, 6);
    Doc().View.ZoomLevel = -2;
    Window->Wheel(120, 50, 50);
    EXPECT_EQ(Doc().View.ZoomLevel, -2);
    EXPECT_TRUE(Widget.Caption.empty());
    EXPECT_EQ(Rig.Count("RedrawBrushWindow"), 0);

    Doc().View.ZoomLevel = 0;
    // Small wheel steps add up: seven of -15 make -105 and change nothing, and the eighth reaches
    // -120 and zooms in by one level.
    for (int i = 0; i < 7; ++i) Window->Wheel(-15, 50, 50);
    EXPECT_EQ(Doc().View.ZoomLevel, 0);
    Window->Wheel(-15, 50, 50);
    EXPECT_EQ(Doc().View.ZoomLevel, 1);
    EXPECT_EQ(Widget.Caption, Doc().GetTitle());
    Window->Wheel(120, 50, 50);
    EXPECT_EQ(Doc().View.ZoomLevel, 0);
}

TEST_F(DrawWinView, MappingZFollowsTheLaidOutView) {
    Doc().View.ZoomLevel = 2; // scale 2
    // The margin is M less the bar position, 640 - 540 = 100, and takes effect at the refresh.
    Window->SetScrollPositions(540, 540);
    Window->RefreshView();
    ASSERT_EQ(Doc().View.MarginX, 100);
    // (99 - 100) / 2 is -0.5 and maps to 0, where rounding down would give -1. One pixel further
    // left, (98 - 100) / 2 is exactly -1.
    EXPECT_EQ(Window->ZoomPoint(99, 0).X, 0);
    EXPECT_EQ(Window->ZoomPoint(98, 0).X, -1);

    Doc().View.ZoomLevel = 1; // scale 1.5
    Window->SetScrollPositions(640 + 90, 640 + 90);
    Window->RefreshView();
    ASSERT_EQ(Doc().View.MarginX, 0);
    ASSERT_EQ(Doc().View.ScrollX, 60);
    // Past the margin, the 90 pixels of scroll are 90 / 1.5 = 60 image columns, and client x 3
    // adds 3 / 1.5 = 2.
    EXPECT_EQ(Window->ZoomPoint(3, 0).X, 62);
}

TEST_F(DrawWinView, TheZoomClickCentresOnTheMappedPoint) {
    Window->SetScrollPositions(640, 640);
    Window->RefreshView();
    Rig.Hold({KeyControl, KeySpace});
    // Mapped before the click, because the zoom changes the view this mapping depends on.
    const TPoint q = Window->ZoomPoint(40, 30);
    Click(40, 30);
    EXPECT_EQ(Doc().View.ZoomLevel, 1);
    int32_t cx = 0, cy = 0;
    Doc().View.GetViewCenter(200, 150, cx, cy);
    EXPECT_EQ(cx, q.X);
    EXPECT_EQ(cy, q.Y);
    Rig.Hold({KeyControl, KeySpace, KeyAlt});
    Click(40, 30);
    Click(40, 30);
    EXPECT_EQ(Doc().View.ZoomLevel, -1);

    // A turned view keeps its centre in the middle.
    Doc().View.SetAngle(0.7f);
    Doc().View.SetCenter(12, 34);
    Rig.Hold({KeyControl, KeySpace});
    Click(150, 20);
    EXPECT_EQ(Doc().View.ZoomLevel, 0);
    EXPECT_EQ(Doc().View.CenterX, 12.0f);
    EXPECT_EQ(Doc().View.CenterY, 34.0f);
    EXPECT_FALSE(Widget.Bars.HBar.Visible);
}

TEST_F(DrawWinView, RefreshPaintsTheGreyBandsBesideThePicture) {
    // Leaves margins of 640 - 540 = 100 and 640 - 600 = 40. The 64 x 48 picture then covers client
    // columns 100 to 163 and rows 40 to 87.
    Window->SetScrollPositions(540, 600);
    Window->RefreshView();
    const auto rgb = [this](int32_t x, int32_t y) { return Widget.Target.Pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(rgb(99, 60), MarginColor);
    EXPECT_EQ(rgb(100, 40), 0xFF8000u); // image (0, 0)
    EXPECT_EQ(rgb(163, 40), 0xFF8000u); // image (63, 0)
    EXPECT_EQ(rgb(164, 60), MarginColor);
    EXPECT_EQ(rgb(120, 39), MarginColor);
    EXPECT_EQ(rgb(120, 88), MarginColor); // below image row 47
    EXPECT_TRUE(Widget.Bars.HBar.Visible);
    EXPECT_EQ(Widget.Bars.HBar.Top, 150 - 16);
}

namespace {

// A picture of 600 x 400 in a client area 801 wide.
class DrawWinCenter : public DrawWinHandlers {
protected:
    DrawWinCenter() : DrawWinHandlers(1280, 801, 500) {
        // Replaces the document the base fixture prepared, so the view has to be laid out again to
        // give the bars ranges for the larger picture.
        Doc().NewCanvas("NONAME", 600, 400);
        Window->RefreshView();
    }
    int32_t CentreX() {
        const TPaintSize c = Widget.Target.ClientSize();
        int32_t x = 0, y = 0;
        Doc().View.GetViewCenter(c.Width, c.Height, x, y);
        return x;
    }
};

} // namespace

TEST_F(DrawWinCenter, CenterOnGivesTheBarsTheirPositions) {
    Doc().View.ZoomLevel = 2;
    Window->CenterOn(false, 500, 0);
    // 640 + 500 * 2 - 400 = 1240, where 400 is half of 801 rounded down. The -50 below is first
    // raised to 0, which gives 640 - 400 = 240.
    EXPECT_EQ(Widget.H, 1240);
    EXPECT_EQ(CentreX(), 500);
    EXPECT_EQ(Widget.Caption, Doc().GetTitle());
    EXPECT_EQ(Rig.Count("RedrawBrushWindow"), 1);
    Window->CenterOn(false, -50, 0);
    EXPECT_EQ(Widget.H, 240);
    EXPECT_EQ(CentreX(), 0);
    Window->CenterOn(false, 600, 0); // the width itself is allowed
    EXPECT_EQ(CentreX(), 600);
}

TEST_F(DrawWinCenter, ZoomingInAtTheRightEdgeCentresOnIt) {
    Widget.SetClientSize(804, 600);
    Doc().NewCanvas("NONAME", 480, 320);
    Doc().View.ZoomLevel = 4;
    Window->RefreshView();
    // Makes sure the old range ends short of the position needed after zooming. The target 640 +
    // 480 * 6 - 402 = 3118 survives only if the new range is in force when the position is set.
    ASSERT_LT(Widget.HLimit, 3118);
    Window->ZoomInAt(false, 480, 160);
    EXPECT_EQ(Doc().View.ZoomLevel, 5);
    EXPECT_EQ(Widget.H, 3118);
    EXPECT_EQ(CentreX(), 480);
}

TEST_F(DrawWinCenter, RefitSizesOnlyANormalWindow) {
    Doc().View.ZoomLevel = 1;
    Widget.Normal = false;
    Window->CenterOn(true, 0, 0);
    EXPECT_EQ(Widget.Target.ClientSize(), (TPaintSize{801, 500}));
    Widget.Normal = true;
    Window->ResetZoomAt(true, 0, 0);
    EXPECT_EQ(Doc().View.ZoomLevel, 0);
    // The client area becomes the picture plus 80 each way: 600 + 80 and 400 + 80.
    EXPECT_EQ(Widget.Target.ClientSize(), (TPaintSize{680, 480}));
}

TEST_F(DrawWinCenter, ResetRotationKeepsTheCentreInTheMiddle) {
    Doc().View.SetAngle(0.4f);
    Doc().View.SetCenter(450, 100);
    Window->RefreshView();
    EXPECT_FALSE(Widget.Bars.HBar.Visible);
    Window->ResetRotation();
    EXPECT_EQ(Doc().View.Angle, 0.0f);
    EXPECT_TRUE(Widget.Bars.HBar.Visible);
    // Reads the bars back into the view. The centre stays at 450 only if ResetRotation also moved
    // the bars to match it.
    Window->RefreshView();
    EXPECT_EQ(CentreX(), 450);
}

TEST_F(DrawWinView, ThePanelsSeeTheWindowAsAPanelDocument) {
    IPanelDocument& panel = *Window;
    EXPECT_EQ(&panel.Session(), &Window->Session());
    EXPECT_EQ(panel.ViewClientSize(), (TPaintSize{200, 150}));
    panel.SetScrollPositions(600, 610);
    EXPECT_EQ(Window->ScrollPositions().X, 600);
    EXPECT_EQ(Window->ScrollPositions().Y, 610);
    panel.RefreshView();
    EXPECT_EQ(Doc().View.MarginX, 40);
    TWindowWatch watch;
    watch.Set(&panel.Identity());
    EXPECT_TRUE(watch.Is(&Window->Identity()));
    // From here the panel reference dangles, and only the watch may be asked. It must notice that
    // the window is gone.
    Window.reset();
    EXPECT_FALSE(watch.Alive());
}
