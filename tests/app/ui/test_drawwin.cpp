/*
 * Drives a real drawing window inside an MDI area with synthetic mouse, wheel and key events, and
 * checks what it shows, records and passes on. The fixture builds the window on a rig whose pen,
 * clock, cursor, keys and message boxes the tests can set or read back. Open replaces the window
 * and resets the tool state, so one test can start over several times. Edits leave bytes in the
 * first recorder packet. The table test compares them with expected bytes, then replays them into
 * a second document, which must end up with the same layers.
 */
#include "app/ui/DrawWin.h"

#include "DrawWinRig.h"
#include "ReplayRecord.h"
#include "SameLayers.h"
#include "TestSupport.h"
#include "app/core/KeyCodes.h"
#include "app/ui/CanvasWidget.h"
#include "app/ui/Cursors.h"
#include "engine/SelectMng.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// Public, so the edit table's steps can drive it.
class DrawWindow : public ::testing::Test {
public:
    // The area is shown and exposed first, so that Open can lay out and size a visible window in
    // it. A screen width other than the default 0 comes from DrawWindowView.
    explicit DrawWindow(int32_t screenWidth = 0) : Rig(screenWidth) {
        Area.resize(700, 600);
        Area.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Area));
        Open();
    }

    // A new window on the prepared document, 200 x 150 client pixels, active in
    // the tool state.
    void Open() {
        // On the first call the pointer is null and the delete does nothing. Later calls remove
        // the previous window, so references taken from Doc() before Open are no longer valid.
        delete Window;
        Window = new TDrawWindow(Rig.Services, Cursors,
                                 [this](const QKeyEvent& key) { Forwarded.push_back(key.key()); });
        Area.addSubWindow(Window);
        Window->show();
        SetClient(200, 150);
        PrepareDocument(Doc());
        // The document was filled behind the window's back, so the canvas has to be composed again
        // before a pixel is read.
        Window->RecompositeAll();
        // The rig outlives the window, so tool, fill variant, held keys and brush colour would
        // carry over from the previous edit. The eyedropper rows, for instance, change the brush
        // and hold Ctrl.
        Rig.Tools.SetActiveWindow(&Window->Logic());
        Rig.Tools.SelectTool(ToolKind::Pen);
        Rig.Tools.SetFillVariant(1);
        Rig.Keys.ReleaseAll();
        Rig.Brush.SetColor(RigColour);
    }

    void SetClient(int width, int height) {
        // Adds the difference between the wanted and the present canvas size, so the frame around
        // the canvas needs no measuring. With a canvas of 180 x 140 in a window of 196 x 170,
        // asking for 200 x 150 makes the window 216 x 180.
        Window->resize(Window->size() + QSize(width, height) - Canvas()->size());
        QCoreApplication::processEvents();
        ASSERT_EQ(Canvas()->size(), QSize(width, height));
    }

    TPaper& Doc() { return Window->Session().FPaper; }
    QWidget* Canvas() { return Window->FormCanvas; }
    Bytes Recorded() { return Content(Window->Session().FPackets[0]); }

    void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(Canvas(), button, {}, p);
    }
    void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(Canvas(), button, {}, p);
    }
    void Move(QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
        // The held buttons are given explicitly, so the same helper serves for a drag and, with
        // NoButton, for plain hovering. sendEvent delivers at once, so the effect can be checked
        // on the next line.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), Canvas()->mapToGlobal(QPointF(p)),
                         Qt::NoButton, held, {});
        QApplication::sendEvent(Canvas(), &move);
    }
    void Drag(QPoint from, QPoint to) {
        Press(from);
        Move(to);
        Release(to);
    }
    void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        Press(p, button);
        Release(p, button);
    }
    // As Qt delivers it: the first click, then a double click in place of the
    // second press, then its release.
    void DoubleClick(QPoint p) {
        Click(p);
        QTest::mouseDClick(Canvas(), Qt::LeftButton, {}, p);
        Release(p);
    }
    void Wheel(int delta, QPoint at) {
        // Only the vertical angle delta is filled in. One notch of a common wheel is 120, and
        // smaller values stand for finer devices.
        QWheelEvent wheel(QPointF(at), Canvas()->mapToGlobal(QPointF(at)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Canvas(), &wheel);
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {},
             bool autoRepeat = false) {
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(Canvas(), &event);
    }

    // Drops the alpha byte, so the result compares directly with plain RGB values such as
    // MarginColor.
    uint32_t Shown(int x, int y) { return Window->FormCanvas->Image().pixel(x, y) & 0xFFFFFF; }

    // The area is declared after the rig, the cursors and the key list, so it is destroyed before
    // them and takes its window along while they still exist. Window does not own anything. It
    // turns null when the window is deleted, which the close test relies on.
    TDrawWinRig Rig;
    TCursors Cursors;
    std::vector<int> Forwarded;
    QMdiArea Area;
    QPointer<TDrawWindow> Window;
};

// A view margin M of 640.
class DrawWindowView : public DrawWindow {
protected:
    DrawWindowView() : DrawWindow(1280) {}
};

// Builds expected bytes by calling the recorder directly, for edits whose bytes are not written
// out here.
Bytes Recording(const std::function<void(TEventPacket&)>& record) {
    TEventPacket p;
    record(p);
    return Content(p);
}

// Expected from both drag directions, so the record must not depend on which corner was pressed
// first.
const Bytes RectFill = {0x28, 0x01, 0x01, 0x0A, 0x00, 0x14, 0x00,
                        0x14, 0x00, 0x14, 0x00, 0x12, 0x34, 0x56};
const Bytes TrianglePoints = {0x03, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x14,
                              0x00, 0x0A, 0x00, 0x0F, 0x00, 0x1E, 0x00};

} // namespace

TEST_F(DrawWindow, FormAsDesigned) {
    EXPECT_FALSE(Window->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(Canvas()->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(Canvas()->hasMouseTracking());
    EXPECT_TRUE(Window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(Canvas()->cursor(), Cursors.Cursor(CursorPoint2));
    EXPECT_EQ(Window->widget(), Canvas());
    const QPoint global = Canvas()->mapToGlobal(QPoint(30, 40));
    // Maps a canvas point to the screen and back through the logic. The original (30, 40) must
    // come out, wherever the window lies.
    const TPoint client = Window->Logic().ScreenToClient({global.x(), global.y()});
    EXPECT_EQ(client.X, 30);
    EXPECT_EQ(client.Y, 40);
    for (QScrollBar* bar : {Window->ScrollBar1, Window->ScrollBar2}) {
        EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(bar->isHidden());
        EXPECT_EQ(bar->parentWidget(), Canvas());
    }
    EXPECT_EQ(Window->ScrollBar1->orientation(), Qt::Horizontal);
    // The bars lie inside the 200 x 150 canvas and are 16 pixels thick. Each stops short of the
    // other, 200 - 16 = 184 and 150 - 16 = 134, which leaves the corner square free.
    EXPECT_EQ(Window->ScrollBar1->geometry(), QRect(0, 134, 184, 16));
    EXPECT_EQ(Window->ScrollBar2->geometry(), QRect(184, 0, 16, 134));
    // The picture at the top left, the grey bands beside and below it.
    EXPECT_EQ(Shown(2, 2), 0xFF8000u);
    EXPECT_EQ(Shown(20, 30), 0x4060A0u);
    // The picture is 64 x 48 pixels at this zoom, so this is its last pixel. The next two points
    // are the first ones beyond it to the right and below.
    EXPECT_EQ(Shown(63, 47), 0xFFFFFFu);
    EXPECT_EQ(Shown(64, 10), MarginColor);
    EXPECT_EQ(Shown(10, 48), MarginColor);
}

TEST_F(DrawWindow, RecordedEditsReplayIntoAnotherDocument) {
    // One row of the table: Run performs the edit through the window, Expected gives the bytes it
    // must record, and Check looks at effects that the bytes do not show. Check may be left out.
    struct Edit {
        std::string Name;
        std::function<void(DrawWindow&)> Run;
        std::function<Bytes()> Expected;
        std::function<void(DrawWindow&)> Check = [](DrawWindow&) {};
    };
    const auto tool = [](DrawWindow& t, ToolKind kind, uint8_t variant = 1) {
        t.Rig.Tools.SelectTool(kind);
        t.Rig.Tools.SetFillVariant(variant);
    };
    const auto newestUndo = [](DrawWindow& t) {
        const TLayer& layer = *t.Doc().Layers->GetLayer(1);
        return layer.GetUndoRect(layer.GetUndoTop());
    };
    const auto triangle = [&tool](DrawWindow& t, uint8_t variant) {
        tool(t, ToolKind::Polygon, variant);
        t.Click({10, 10});
        t.Click({20, 10});
        // The first click inside DoubleClick sets the third corner, and the double click itself
        // then closes the polygon.
        t.DoubleClick({15, 30});
    };
    const std::vector<Edit> edits = {
        {"rectangle dragged up and left",
         [&](DrawWindow& t) {
             tool(t, ToolKind::Rect);
             t.Drag({30, 40}, {10, 20});
         },
         [] { return RectFill; }, [](DrawWindow& t) { EXPECT_EQ(t.Shown(10, 39), RigColour); }},
        {"rectangle dragged down and right",
         [&](DrawWindow& t) {
             tool(t, ToolKind::Rect);
             t.Drag({10, 20}, {30, 40});
         },
         [] { return RectFill; }},
        {"rectangle erased",
         [&](DrawWindow& t) {
             tool(t, ToolKind::Rect, 0);
             t.Drag({30, 40}, {10, 20});
         },
         [] { return Bytes{0x27, 0x01, 0x01, 0x0A, 0x00, 0x14, 0x00, 0x14, 0x00, 0x14, 0x00}; }},
        {"rectangle of width 0: both corners in one image column at 200 %",
         [&](DrawWindow& t) {
             // At 200 % the view columns 24 and 25 both fall in image column 12, hence the width
             // of 0. The edit must be recorded all the same. Setting the level directly bypasses
             // the window, so the view is refreshed by hand.
             t.Doc().View.ZoomLevel = 2;
             t.Window->RefreshView();
             tool(t, ToolKind::Rect);
             t.Drag({24, 60}, {25, 10});
         },
         [] {
             return Bytes{0x28, 0x01, 0x01, 0x0C, 0x00, 0x05, 0x00,
                          0x00, 0x00, 0x19, 0x00, 0x12, 0x34, 0x56};
         }},
        {"polygon filled", [&](DrawWindow& t) { triangle(t, 1); },
         [] {
             return Cat({{0x30, 0x01, 0x01, 0x12, 0x34, 0x56}, TrianglePoints});
         },
         [&](DrawWindow& t) {
             // The corners span x 10 to 20 and y 10 to 30. The undo rectangle reaches 2 pixels
             // further on every side: start (8, 8), width 10 + 4 and height 20 + 4.
             EXPECT_EQ(newestUndo(t), (TRect{8, 8, 14, 24}));
             EXPECT_EQ(t.Shown(15, 25), RigColour);
         }},
        {"polygon erased", [&](DrawWindow& t) { triangle(t, 0); },
         [] {
             return Cat({{0x29, 0x01, 0x01}, TrianglePoints});
         },
         [&](DrawWindow& t) {
             EXPECT_EQ(newestUndo(t), (TRect{8, 8, 14, 24}));
         }},
        {"line",
         [&](DrawWindow& t) {
             tool(t, ToolKind::Line);
             t.Drag({5, 6}, {40, 30});
         },
         [this] {
             // Works on a copy, so that setting the layer for the expected record leaves the rig's
             // brush alone.
             TStroke brush = Rig.Brush;
             brush.SetLayer(1);
             return Recording([&](TEventPacket& p) { p.RecordLine(brush, 5, 6, 40, 30); });
         },
         [](DrawWindow& t) {
             // The whole line is one undo step, and its points are gone once it is finished.
             EXPECT_EQ(t.Doc().Layers->GetLayer(1)->GetUndoCount(), 1);
             EXPECT_EQ(t.Rig.Tools.PointCount(), 0);
         }},
        {"layer moved by -3",
         [&](DrawWindow& t) {
             tool(t, ToolKind::Move);
             // The fake cursor moves by the same -3 as the mouse events, so the screen position
             // and the canvas position agree on the distance.
             t.Rig.Cursor.MoveTo(300, 200);
             t.Press({50, 20});
             t.Rig.Cursor.MoveTo(297, 200);
             t.Move({47, 20});
             t.Release({47, 20});
         },
         [] { return Bytes{0x26, 0x01, 0x01, 0xFD, 0xFF, 0x00, 0x00}; },
         [](DrawWindow& t) { EXPECT_EQ(t.Shown(1, 30), 0x4060A0u); }},
        {"undo with an entry",
         [&](DrawWindow& t) {
             tool(t, ToolKind::Rect);
             t.Drag({30, 40}, {10, 20});
             t.Window->UndoActiveLayer();
         },
         [] {
             // Undo does not take the rectangle out of the record. It is appended, so a replay
             // draws the rectangle and then undoes it.
             return Cat({RectFill, {0x10, 0x01, 0x01}});
         },
         [](DrawWindow& t) { EXPECT_EQ(t.Shown(10, 39), 0x4060A0u); }},
        {"undo without an entry", [](DrawWindow& t) { t.Window->UndoActiveLayer(); },
         [] {
             // The undo is recorded even though the layer has nothing to take back, and a replay
             // must cope with that too.
             return Bytes{0x10, 0x01, 0x01};
         }},
        {"eyedropper",
         [&](DrawWindow& t) {
             tool(t, ToolKind::Eyedropper);
             t.Click({2, 2});
         },
         [] { return Bytes{}; }, [](DrawWindow& t) { EXPECT_EQ(t.Rig.Brush.Color, 0xFF8000u); }},
        {"eyedropper with Ctrl",
         [&](DrawWindow& t) {
             tool(t, ToolKind::Eyedropper);
             // At the same point the plain eyedropper takes the displayed 0xFF8000, while with
             // Ctrl it has to take white. Open releases the key before another edit.
             t.Rig.Hold({KeyControl});
             t.Click({2, 2});
         },
         [] { return Bytes{}; }, [](DrawWindow& t) { EXPECT_EQ(t.Rig.Brush.Color, 0xFFFFFFu); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.Name);
        Open();
        // Evaluated before the edit runs, because the line's expected bytes are built from the
        // brush as Open left it.
        const Bytes expected = e.Expected();
        e.Run(*this);
        EXPECT_EQ(Recorded(), expected);
        e.Check(*this);
        // The edits belong to recorder 0, so the other packets must stay empty.
        for (int32_t i = 1; i < RecorderCount; ++i)
            EXPECT_EQ(Window->Session().FPackets[std::size_t(i)].Stream.Size, 0);
        TPaper b;
        // The second document starts from the same prepared content, so equal layers at the end
        // mean that the record alone carries the whole edit.
        PrepareDocument(b);
        ReplayRecord(Window->Session().FPackets[0], b);
        ExpectSameLayers(Doc(), b);
    }
}

TEST_F(DrawWindow, AClickWithoutMovementRecordsNothingAndLeavesThePenUnarmed) {
    Rig.Services.PenInput = &Rig.Pen;
    for (ToolKind kind : {ToolKind::Line, ToolKind::Rect}) {
        Rig.Tools.SelectTool(kind);
        Click({20, 20});
        EXPECT_EQ(Rig.Tools.PointCount(), 0);
        EXPECT_FALSE(Window->Logic().FPenArmed);
    }
    Rig.Tools.SelectTool(ToolKind::Pen);
    // Forgets what the clicks above sent to the pen, so that only the hovering move is compared.
    // Its leading false shows that no click left the pen armed.
    Rig.Pen.Calls.clear();
    Move({25, 26}, Qt::NoButton);
    EXPECT_EQ(Rig.Pen.Calls, (std::vector<TPenCall>{{false, 25, 26, 0, 1, false}}));
    EXPECT_TRUE(Recorded().empty());
    // An untouched document serves as the reference, so a click that drew something would be
    // noticed even though nothing was recorded.
    TPaper fresh;
    PrepareDocument(fresh);
    ExpectSameLayers(Doc(), fresh);
}

TEST_F(DrawWindow, PolygonsFromClicksAndDoubleClicks) {
    Rig.Tools.SelectTool(ToolKind::Polygon);
    Click({10, 10});
    DoubleClick({20, 10}); // two points: discarded
    EXPECT_EQ(Rig.Tools.PointCount(), 0);
    EXPECT_TRUE(Recorded().empty());
    Click({10, 10});
    EXPECT_EQ(Rig.Tools.PointCount(), 1);
    // The same three corners as in the edit table, this time after a discarded polygon. Equal
    // bytes show that none of the old points leaked into the new one.
    Click({20, 10});
    DoubleClick({15, 30});
    EXPECT_EQ(Recorded(), Cat({{0x30, 0x01, 0x01, 0x12, 0x34, 0x56}, TrianglePoints}));
    EXPECT_EQ(Rig.Tools.PointCount(), 0);
    // A click after the close starts a new polygon with a single point.
    Click({5, 5});
    EXPECT_EQ(Rig.Tools.PointCount(), 1);
}

TEST_F(DrawWindow, InAReplayingWindowUndoAndAPolygonCloseRecordNothing) {
    Rig.Tools.SelectTool(ToolKind::Polygon);
    Click({10, 10});
    Click({20, 10});
    Click({15, 30});
    // Gives the undo something it could take back. Without an entry the layers would stay the same
    // even if the undo were carried out.
    Doc().Layers->PushUndoRect(1, 0, 0, 10, 10);
    // Switched on only after the three corners are set, so that closing the polygon is what meets
    // the replaying state. The points must still be cleared.
    Window->Session().FReplaying = true;
    DoubleClick({15, 30});
    Window->UndoActiveLayer();
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(Rig.Tools.PointCount(), 0);
    TPaper fresh;
    PrepareDocument(fresh);
    // The reference gets the same undo entry, so the documents match only if neither the polygon
    // nor the undo touched the layers.
    fresh.Layers->PushUndoRect(1, 0, 0, 10, 10);
    ExpectSameLayers(Doc(), fresh);
}

TEST_F(DrawWindow, MovesArmedOrNotGoToThePen) {
    Rig.Services.PenInput = &Rig.Pen;
    Press({5, 5});
    Move({6, 7});
    Release({8, 9});
    Move({10, 11}, Qt::NoButton);
    // The press alone sends nothing. The move with the button held arrives armed, the release
    // arrives unarmed at its own position, and the later hovering move is passed on as well.
    EXPECT_EQ(Rig.Pen.Calls, (std::vector<TPenCall>{{true, 6, 7, 1, 1, false},
                                                    {false, 8, 9, 0, 0, false},
                                                    {false, 10, 11, 0, 1, false}}));
}

TEST_F(DrawWindow, WheelDeltasAddUpToSteps) {
    // Seven deltas of -15 make -105, which is short of a step. The eighth reaches -120 and changes
    // the level by one.
    for (int i = 0; i < 7; ++i) Wheel(-15, {30, 30});
    EXPECT_EQ(Doc().View.ZoomLevel, 0);
    Wheel(-15, {30, 30});
    EXPECT_EQ(Doc().View.ZoomLevel, 1); // towards the user: in
    EXPECT_EQ(Window->windowTitle().toStdString(), Doc().GetTitle());
    // A full step the other way takes effect at once, so nothing was left over from the small
    // deltas.
    Wheel(120, {30, 30});
    EXPECT_EQ(Doc().View.ZoomLevel, 0);

    // The levels end at 6 and at -2. A further step in the same direction must leave them as they
    // are.
    Doc().View.ZoomLevel = 6;
    Wheel(-120, {30, 30});
    EXPECT_EQ(Doc().View.ZoomLevel, 6);
    Doc().View.ZoomLevel = -2;
    Wheel(120, {30, 30});
    EXPECT_EQ(Doc().View.ZoomLevel, -2);
}

TEST_F(DrawWindow, TheAltTapTurnsTheViewBack) {
    struct Case {
        uint32_t Held;
        bool AutoRepeat;
        bool Reset;
    };
    // The limit is exclusive: 249 still counts as a tap and 250 does not. A key that repeats is
    // being held, so it is no tap even after only 50.
    for (const Case& c : {Case{249, false, true}, Case{250, false, false}, Case{50, true, false}}) {
        SCOPED_TRACE(c.Held);
        Doc().View.SetAngle(0.5f);
        Doc().View.SetCenter(30, 20);
        Window->RefreshView();
        Key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        if (c.AutoRepeat) {
            // A repeat comes as a release and a press, both marked as automatic. Taken for real
            // ones, they would make the held key look like a short tap.
            Key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, true);
            Key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, true);
        }
        Rig.Clock.Advance(c.Held);
        Key(QEvent::KeyRelease, Qt::Key_Alt);
        EXPECT_EQ(Doc().View.Angle == 0, c.Reset);
        // The scroll bar is hidden while the view is turned and comes back once the angle is 0.
        EXPECT_EQ(Window->ScrollBar1->isHidden(), !c.Reset);
    }
    // Only presses are forwarded: one for each of the three cases, plus the repeated press in the
    // last.
    EXPECT_EQ(Forwarded, (std::vector<int>{Qt::Key_Alt, Qt::Key_Alt, Qt::Key_Alt, Qt::Key_Alt}));
}

TEST_F(DrawWindow, TheCloseQuestionKeepsTheWindowOnNo) {
    Doc().Layers->FillRect(0, 0, 0, 5, 5, 0x010203);
    Rig.Boxes.Answers = {false};
    EXPECT_FALSE(Window->close());
    // Closing deletes the window through a deferred event. Delivering it here by hand shows that
    // the refused close did not schedule a deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(Window.isNull());
    EXPECT_EQ(Rig.Boxes.Shown.back().Text, "本当に閉じますか？");
    EXPECT_TRUE(Window->Logic().HasSession());
    EXPECT_EQ(Doc().Layers->GetLayer(0)->Image.GetPixel(1, 1) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(Rig.Tools.ActiveWindow(), &Window->Logic());

    Rig.Boxes.Answers = {true};
    EXPECT_TRUE(Window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Window.isNull());
    EXPECT_EQ(Rig.Tools.ActiveWindow(), nullptr);
    EXPECT_EQ(Rig.Count("SetUpdateMode off"), 0);
    // One call over both attempts, so the refused close left the preview alone.
    EXPECT_EQ(Rig.Count("ClearPreview"), 1);
}

TEST_F(DrawWindowView, TheBarsReactToTheUserOnly) {
    Window->CenterOn(false, 32, 24);
    // Image point (32, 24) goes to the middle of the 200 x 150 canvas. With the margin of 640 that
    // gives 640 + 32 - 100 = 572 and 640 + 24 - 75 = 589.
    EXPECT_EQ(Window->ScrollBar1->value(), 640 + 32 - 100);
    EXPECT_EQ(Window->Logic().ScrollPositions().X, 572);
    EXPECT_EQ(Window->Logic().ScrollPositions().Y, 640 + 24 - 75);
    EXPECT_EQ(Rig.Count("UpdatePreview"), 0);
    // Positions set by the program move the bars but must not come back as a user's scroll, so the
    // preview count stays at 0.
    Window->Logic().SetScrollPositions(600, 610);
    EXPECT_EQ(Window->ScrollBar1->value(), 600);
    EXPECT_EQ(Window->ScrollBar2->value(), 610);
    EXPECT_EQ(Rig.Count("UpdatePreview"), 0);
    // Setting the bar itself counts as user input. The value has to differ from the present 600,
    // because Qt reports only real changes.
    Window->ScrollBar1->setValue(572);
    EXPECT_EQ(Rig.Count("UpdatePreview"), 1);
    Window->ScrollBar1->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Rig.Count("UpdatePreview"), 2);
    // At 572 the margin is 640 - 572 = 68. One single step scrolls by 10 and reduces it to 58.
    EXPECT_EQ(Doc().View.MarginX, 68 - 10);
}

TEST_F(DrawWindowView, ZoomClickAtTheMappedPoint) {
    Window->CenterOn(false, 32, 24);
    // Taken before the click, because zooming changes the mapping. The margins are 68 and 640 -
    // 589 = 51, so (120, 71) maps to 120 - 68 = 52 and 71 - 51 = 20.
    const TPoint q = Window->Logic().ZoomPoint(120, 71);
    ASSERT_EQ(q.X, 52);
    ASSERT_EQ(q.Y, 20);
    // With Ctrl and Space held, the click zooms in whatever tool is selected, here the pen from
    // Open.
    Rig.Hold({KeyControl, KeySpace});
    Click({120, 71});
    EXPECT_EQ(Doc().View.ZoomLevel, 1);
    int32_t x = 0, y = 0;
    // The clicked image point must now be the centre of the view, not stay under the mouse.
    Doc().View.GetViewCenter(200, 150, x, y);
    EXPECT_EQ(x, q.X);
    EXPECT_EQ(y, q.Y);
    EXPECT_EQ(Canvas()->cursor(), Cursors.Cursor(CursorPlus));
}
