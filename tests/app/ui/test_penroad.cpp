// The pen road through a real document window: mouse and tablet strokes, the
// inverted pen, the tool windows' focus, the keys of the document window and
// the tick's drive as windows close.
#include "AppRig.h"
#include "ReplayRecord.h"
#include "SameLayers.h"
#include "app/core/KeyCodes.h"
#include "app/core/PenWin2.h"
#include "app/core/Shortcuts.h"
#include "app/ui/CanvasWidget.h"
#include "app/ui/ColorWin.h"
#include "app/ui/DrawWin.h"
#include "app/ui/LayerWin.h"
#include "app/ui/MainRules.h"
#include "app/ui/PenWin2.h"
#include "app/ui/PreviewWin.h"
#include "app/ui/ToolsWin.h"
#include "engine/Pascal.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// The device is registered with Qt before use so that tablet events can name it. Its parent is
// qApp, so it lives until the application ends and not just until the fixture is torn down.
QPointingDevice* Stylus(QPointingDevice::PointerType type, qint64 id) {
    auto* device =
        new QPointingDevice("stylus", id, QInputDevice::DeviceType::Stylus, type,
                            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                            1, 3, QString(), QPointingDeviceUniqueId::fromNumericId(id), qApp);
    QWindowSystemInterface::registerInputDevice(device);
    return device;
}

// Two layers over white paper, the upper one active.
void Prepare(TPaper& paper) {
    // The same steps prepare both the window's document and the bare papers it is compared with,
    // so any later difference comes from the drawing. The coloured rectangle covers the upper half
    // of layer 0, 75 of 150 rows. The layers are edited directly, which is why Recomposite comes
    // last.
    paper.NewCanvas("NONAME", 200, 150);
    paper.Layers->FillRect(0, 0, 0, 200, 75, 0xFF8000);
    paper.Layers->AddLayer(ModeMultiply);
    paper.Layers->SetActive(1);
    paper.Recomposite();
}

// One pen position in canvas widget coordinates, with pressure on the toolkit's scale from 0 to 1.
struct TSample {
    QPoint Client;
    qreal Pressure;
};

// Runs the whole application with one document window and feeds it input at two levels: tablet
// events enter through the window system interface, as from a platform plugin, while mouse and key
// events go straight to the canvas widget. The tests then read the document's event record, its
// layers or the application's state.
class PenRoad : public AppRig {
protected:
    void SetUp() override {
        AppRig::SetUp();
        // As on X11: the toolkit, not the platform, makes the pen's mouse events.
        QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
        Pen = Stylus(QPointingDevice::PointerType::Pen, 5101);
        Eraser = Stylus(QPointingDevice::PointerType::Eraser, 5102);
        Start();
        ShowMain();
        Window = Main().CreateChild("a");
        // Resizes the window by the difference between the wanted and the present canvas size, so
        // the canvas becomes 240 by 180 whatever surrounds it. For example, a 310 by 240 window
        // with a 300 by 200 canvas would become 250 by 220. The layout has to settle in
        // processEvents before the view is centred.
        Window->resize(Window->size() + QSize(240, 180) - Canvas()->size());
        QCoreApplication::processEvents();
        Prepare(Doc());
        Window->RecompositeAll();
        // The point (100, 75) is the middle of the 200 by 150 picture.
        Window->CenterOn(false, 100, 75);
        Activate(Main());
    }

    TPaper& Doc() { return Window->Session().FPaper; }
    // The record that this window's own drawing goes into; most tests judge a stroke by its
    // contents.
    TEventPacket& Own() { return Window->Session().FPackets[0]; }
    QWidget* Canvas() { return Window->FormCanvas; }
    TMainRules& Rules() { return *App->Rules(); }

    // The image point of a client point, as the view maps it.
    TPoint Image(QPoint client) {
        // ScreenToImage converts its last two arguments in place, so the point is copied first.
        // The result depends on the canvas size and the current view, so it must be asked for
        // again after either changes.
        int32_t x = client.x(), y = client.y();
        Doc().View.ScreenToImage(Canvas()->width(), Canvas()->height(), x, y);
        return {x, y};
    }

    // The client point of an image point.
    QPoint Client(int32_t x, int32_t y) {
        Doc().View.ImageToScreen(Canvas()->width(), Canvas()->height(), x, y);
        return {x, y};
    }

    void Proximity(QPointingDevice* device, bool in) {
        // Events given to the window system interface may be queued, so processEvents runs before
        // the caller looks at any result.
        QWindowSystemInterface::handleTabletEnterLeaveProximityEvent(Main().windowHandle(), device,
                                                                     in);
        QCoreApplication::processEvents();
    }
    // The event is addressed to the main window's native handle, not to the canvas, so the canvas
    // point is mapped to global coordinates and back into the main window. Qt then finds the
    // widget under the pen, which makes window stacking and focus count as in real use.
    void Tablet(QPointingDevice* device, QPoint client, Qt::MouseButtons buttons, qreal pressure) {
        const QPointF global = Canvas()->mapToGlobal(QPointF(client));
        QWindowSystemInterface::handleTabletEvent(Main().windowHandle(), device,
                                                  Main().mapFromGlobal(global), global, buttons,
                                                  pressure, 0, 0, 0, 0, 0);
        QCoreApplication::processEvents();
    }
    // Sends one event more than there are samples: each sample with the button held, then a
    // release at the last position with zero pressure. The list must not be empty, since front and
    // back are read without a check.
    void TabletStroke(const std::vector<TSample>& samples) {
        Tablet(Pen, samples.front().Client, Qt::LeftButton, samples.front().Pressure);
        for (std::size_t i = 1; i < samples.size(); ++i)
            Tablet(Pen, samples[i].Client, Qt::LeftButton, samples[i].Pressure);
        Tablet(Pen, samples.back().Client, Qt::NoButton, 0.0);
    }

    void MouseMove(QPoint p, Qt::MouseButtons held) {
        // A move changes no button, so the event's button is NoButton and the held ones are passed
        // separately. The canvas needs the held state to tell a drag from a hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), Canvas()->mapToGlobal(QPointF(p)),
                         Qt::NoButton, held, {});
        QApplication::sendEvent(Canvas(), &move);
    }
    void Key(int key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(Canvas(), Qt::Key(key), mods);
    }

    QPointingDevice* Pen = nullptr;
    QPointingDevice* Eraser = nullptr;
    TDrawWindow* Window = nullptr;
};

// Lays a point out as the record holds it: x, y and pressure, each 16 bits with the low byte
// first. A pressure of 1024 gives 0, 4, and a coordinate of -1 gives 255, 255.
Bytes PointBytes(TPoint p, int32_t pressure) {
    return {uint8_t(p.X),      uint8_t(uint16_t(p.X) >> 8),
            uint8_t(p.Y),      uint8_t(uint16_t(p.Y) >> 8),
            uint8_t(pressure), uint8_t(uint16_t(pressure) >> 8)};
}

TEST_F(PenRoad, AMouseStrokeKeepsThePointsBeyondTheSpacing) {
    App->PenWindow().Core().SelectTool(ColumnPen);
    ASSERT_EQ(Doc().View.ZoomLevel, 0);
    // The pen must be out of range here, because a tablet in proximity makes the canvas ignore the
    // mouse.
    Proximity(Pen, false);
    QTest::mousePress(Canvas(), Qt::LeftButton, {}, QPoint(10, 20));
    for (int x = 10; x <= 15; ++x) MouseMove(QPoint(x, 20), Qt::LeftButton);
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, QPoint(15, 20));
    const Bytes bytes = Content(Own());
    // The 51 bytes are 19 before the first point, 6 for that point, 2 for a count and 24 for the
    // four points that follow.
    ASSERT_EQ(bytes.size(), 51u);
    EXPECT_EQ(Bytes(bytes.begin() + 19, bytes.begin() + 25), PointBytes(Image({10, 20}), 1024));
    // The count is 4, low byte first, and leaves out the first point, which stands before it.
    EXPECT_EQ(Bytes(bytes.begin() + 25, bytes.begin() + 27), (Bytes{4, 0}));
    // Of the moves to x 10 to 15, those to 11, 12 and 15 are kept and those to 13 and 14 are
    // dropped. The release adds the last position again with zero pressure. The mouse has no
    // pressure of its own and counts as the full 1024.
    EXPECT_EQ(Bytes(bytes.end() - 24, bytes.end()),
              Cat({PointBytes(Image({11, 20}), 1024), PointBytes(Image({12, 20}), 1024),
                   PointBytes(Image({15, 20}), 1024), PointBytes(Image({15, 20}), 0)}));
    EXPECT_EQ(Window->Session().FStrokeCount, 1);
}

TEST_F(PenRoad, ATabletStrokeEqualsTheEnginesFromItsSamples) {
    App->Stroke().SetWidth(7.0f);
    Proximity(Pen, true);
    std::vector<TSample> samples;
    // The samples run from x 20 to 165 and zigzag between y 30 and 69, inside the 200 by 150
    // picture, while the pressure climbs from 0.3 to 0.88. They are given as image points and
    // turned into client points for sending.
    for (int i = 0; i < 30; ++i)
        samples.push_back({Client(20 + 5 * i, 30 + (i * 13) % 40), 0.3 + 0.02 * i});
    samples[5].Pressure = 0.4995;
    TabletStroke(samples);
    EXPECT_FALSE(Own().StrokeOpen);
    EXPECT_EQ(Window->Session().FStrokeCount, 1);
    // The pen's first packet comes before its button-down arms the window.
    const Bytes bytes = Content(Own());
    // Pressure is cut off, not rounded: sample 1 has 0.32, and 0.32 times 1024 is 327.68, stored
    // as 327.
    EXPECT_EQ(Bytes(bytes.begin() + 19, bytes.begin() + 25),
              PointBytes(Image(samples[1].Client), Trunc(samples[1].Pressure * 1024)));
    TPaper engine;
    Prepare(engine);
    // Replaying the record on a fresh paper must give the same layers as the live drawing, which
    // ties what the user saw to what was recorded.
    ReplayRecord(Own(), engine);
    ExpectSameLayers(Doc(), engine);
    // Two papers without any stroke would also be equal, so an untouched third one proves that the
    // stroke really changed more than 100 pixels of the active layer.
    TPaper before;
    Prepare(before);
    int changed = 0;
    for (int32_t y = 0; y < Doc().GetHeight(); ++y)
        for (int32_t x = 0; x < Doc().GetWidth(); ++x)
            changed += Doc().Layers->GetImage(1)->GetPixel(x, y) !=
                       before.Layers->GetImage(1)->GetPixel(x, y);
    EXPECT_GT(changed, 100);
}

TEST_F(PenRoad, TheMouseLeavesThePenToATabletInContext) {
    Proximity(Pen, true);
    QTest::mousePress(Canvas(), Qt::LeftButton, {}, QPoint(10, 20));
    for (int x = 10; x <= 40; x += 5) MouseMove(QPoint(x, 20), Qt::LeftButton);
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, QPoint(40, 20));
    // Even the press leaves nothing in the record, so the whole mouse stroke was ignored and not
    // just its moves.
    EXPECT_EQ(Own().Stream.Size, 0);
}

TEST_F(PenRoad, WatercolourTurnsEraserAndBack) {
    TPenWindowCore& brush = App->PenWindow().Core();
    brush.SelectTool(ColumnWatercolor);
    brush.RedrawCurrent(true);
    const std::string watercolour = brush.Caption();
    Proximity(Eraser, true);
    // A hover with no button and no pressure, so the change of tool is seen without a stroke being
    // drawn.
    Tablet(Eraser, QPoint(30, 30), Qt::NoButton, 0.0);
    EXPECT_EQ(App->Stroke().Kind, bkEraser);
    EXPECT_EQ(Main().Logic().FEraserSwitched, 1);
    EXPECT_NE(brush.Caption(), watercolour);
    // Taking the inverted pen away restores both the brush and the caption, and clears the flag
    // that marks the eraser as switched in by the pen.
    Proximity(Eraser, false);
    EXPECT_EQ(App->Stroke().Kind, bkWatercolor);
    EXPECT_EQ(brush.Caption(), watercolour);
    EXPECT_EQ(Main().Logic().FEraserSwitched, 0);
}

TEST_F(PenRoad, AFocusedToolWindowBlocksDrawingButNotThePenUp) {
    Proximity(Pen, true);
    Tablet(Pen, QPoint(20, 20), Qt::LeftButton, 0.8);
    Tablet(Pen, QPoint(30, 20), Qt::LeftButton, 0.8);
    Tablet(Pen, QPoint(40, 20), Qt::LeftButton, 0.8);
    ASSERT_TRUE(Own().StrokeOpen);
    // The count is taken while the stroke is open, so the two moves after the tool window gets the
    // focus can be shown to add nothing.
    const int32_t points = Own().PointCount;
    Activate(App->ToolsWindow());
    Tablet(Pen, QPoint(60, 20), Qt::LeftButton, 0.8);
    Tablet(Pen, QPoint(80, 20), Qt::LeftButton, 0.8);
    EXPECT_EQ(Own().PointCount, points);
    // The pen-up must still get through although moves are blocked; otherwise the stroke would
    // stay open after the pen has left the surface.
    Tablet(Pen, QPoint(80, 20), Qt::NoButton, 0.0);
    EXPECT_FALSE(Own().StrokeOpen);
    EXPECT_EQ(Window->Session().FStrokeCount, 1);
}

TEST_F(PenRoad, DeactivationEndsAnOpenStroke) {
    Proximity(Pen, true);
    Tablet(Pen, QPoint(20, 20), Qt::LeftButton, 0.8);
    Tablet(Pen, QPoint(30, 20), Qt::LeftButton, 0.8);
    ASSERT_TRUE(Own().StrokeOpen);
    // The pen is still down at this point and no release is sent, so only the loss of activation
    // can have closed the stroke.
    QWindowSystemInterface::handleApplicationStateChanged(Qt::ApplicationInactive, true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Own().StrokeOpen);
    EXPECT_TRUE(Window->Session().MayRecordEdit());
    // The activation state belongs to the application, not to the fixture, so it is put back for
    // the tests that follow.
    QWindowSystemInterface::handleApplicationStateChanged(Qt::ApplicationActive, true);
    QCoreApplication::processEvents();
}

TEST_F(PenRoad, TheDocumentWindowsKeysRunTheShortcuts) {
    Canvas()->setFocus();
    Key(Qt::Key_Delete);
    EXPECT_EQ(Content(Own()), (Bytes{0x24, 0x01, 0x01}));
    // Plus alone leaves the zoom at 0. With Control and the keypad modifier it goes to 1, F5 takes
    // it to 2 and F6 back to 1, so each check builds on the one before.
    Key(Qt::Key_Plus);
    EXPECT_EQ(Doc().View.ZoomLevel, 0);
    Key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Doc().View.ZoomLevel, 1);
    Key(Qt::Key_F5);
    EXPECT_EQ(Doc().View.ZoomLevel, 2);
    Key(Qt::Key_F6);
    EXPECT_EQ(Doc().View.ZoomLevel, 1);
    Key(Qt::Key_X);
    EXPECT_EQ(App->ToolsWindow().ToolMode().Tool(), ToolKind::Rect);
    EXPECT_EQ(App->ToolsWindow().ToolMode().FillVariant(), 0);
}

TEST_F(PenRoad, ShiftPicksTheColourUnderTheCursorOnlyOverTheCanvas) {
    const std::vector<QWidget*> toolWindows{&App->ToolsWindow(), &App->PenWindow(),
                                            &App->ColorWindow(), &App->LayerWindow()};
    // Hidden so that none of them can lie over the cursor; the preview window is then the sole
    // cover under test.
    for (QWidget* w : toolWindows) w->hide();
    Canvas()->setFocus();
    const QPoint inside = Canvas()->mapToGlobal(QPoint(100, 60));
    const TPoint at = Image({100, 60});
    // The expected colour is read from the composite at this point, so the point has to lie inside
    // the picture.
    ASSERT_TRUE(at.X >= 0 && at.Y >= 0 && at.X < Doc().GetWidth() && at.Y < Doc().GetHeight());
    struct Case {
        const char* Name;
        QPoint Cursor;
        bool Covered;
        bool Picks;
    };
    const Case cases[] = {
        {"over the canvas", inside, false, true},
        {"under the preview window", inside, true, false},
        {"outside the main window", Main().mapToGlobal(QPoint(-50, -50)), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPreviewWindow& preview = App->PreviewWindow();
        if (c.Covered) {
            // Placed 10 pixels up and left of the cursor, so that the cursor falls inside the
            // preview and not on its edge.
            preview.move(inside - QPoint(10, 10));
            preview.show();
        } else {
            preview.hide();
        }
        QCoreApplication::processEvents();
        QCursor::setPos(c.Cursor);
        // Reset in each case, so a colour picked in an earlier one cannot pass for a result. When
        // nothing is picked, this value must still be there. When a pick happens, the composite's
        // alpha byte is masked off before comparing.
        App->Stroke().SetColor(0x000001);
        Key(Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_EQ(App->Stroke().Color,
                  c.Picks ? Doc().Composite.GetPixel(at.X, at.Y) & 0xFFFFFF : 0x000001u);
    }
}

TEST_F(PenRoad, AKeyReleasedInAnotherProgramIsNotHeldAfterwards) {
    // Only the press is sent. The release would go to the other program, so the key state has to
    // be dropped on the change of activation, or the space bar would count as held from then on.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(Canvas(), &press);
    EXPECT_TRUE(IsToolKeyDown(App->Keys()));
    QWindowSystemInterface::handleApplicationStateChanged(Qt::ApplicationInactive, true);
    QCoreApplication::processEvents();
    QWindowSystemInterface::handleApplicationStateChanged(Qt::ApplicationActive, true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(IsToolKeyDown(App->Keys()));
}

TEST_F(PenRoad, ClosingANetworkDocumentGivesTheTickBackToTheTimer) {
    EXPECT_EQ(Rules().Loop().Drive(), TTickDrive::Timer);
    TDrawWindow* net = Main().CreateChild("net");
    Prepare(net->Session().FPaper);
    // The state is set directly on the paper, without a connection. With a networking document the
    // loop is driven by the idle timer in place of the update timer.
    net->Session().FPaper.SetNetState(nsNetworking);
    Main().SetUpdateMode(true);
    EXPECT_EQ(Rules().Loop().Drive(), TTickDrive::Idle);
    EXPECT_TRUE(Rules().Driver().IdleTimer->isActive());
    Boxes.Answers = {true};
    net->close();
    // The network branch of the close runs from a queued call.
    QCoreApplication::processEvents();
    // A plain processEvents call outside a running event loop does not carry out deleteLater, so
    // the deferred deletes are sent by hand before the drive is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Rules().Loop().Drive(), TTickDrive::Timer);
    EXPECT_TRUE(Rules().Driver().UpdateTimer->isActive());
}

TEST_F(PenRoad, AnImportedFileReplaysFromTheTickAndEnds) {
    TEventPacket events;
    // The record is built by hand: a 120 by 90 canvas, one stroke ending at (86, 67) and a layer
    // fill, so the replay passes through different kinds of event.
    events.RecordNewCanvas(120, 90);
    TStroke brush;
    brush.LoadPreset(Raw, bkPen, 1);
    brush.SetWidth(6.0f);
    events.BeginStroke(brush, 10, 10, 1);
    for (int i = 1; i < 20; ++i) events.AddStrokePoint(10.0f + 4 * i, 10.0f + 3 * i, 0.8f);
    events.EndStroke();
    events.RecordFillLayer(0, 0x20, 0x40, 0x60);
    ASSERT_TRUE(events.AddEndMark());
    const std::string path = Path("strokes.vmk");
    ASSERT_EQ(events.ExportFile(path, false), TExportStatus::Exported);
    // The end mark is wanted in the exported file only. The imported record is later compared with
    // this one and does not contain it.
    events.DropEndMark();

    Clock.Advance(1000);
    IFileDocWindow* imported = Main().Files().ImportEventFile(path);
    ASSERT_NE(imported, nullptr);
    TDocSession& session = imported->Session();
    EXPECT_TRUE(session.FReplaying);
    EXPECT_EQ(Rules().Loop().Drive(), TTickDrive::Idle);
    // The replay advances on ticks, which need the event loop that qWait runs. The limit of 500
    // rounds turns a replay that never ends into a failed assertion instead of a hang.
    for (int i = 0; i < 500 && session.FReplaying; ++i) QTest::qWait(2);
    ASSERT_FALSE(session.FReplaying);
    EXPECT_EQ(Rules().Loop().Drive(), TTickDrive::Timer);
    EXPECT_EQ(Main().ActiveChild()->windowTitle().toStdString(),
              session.FPaper.GetTitle() + " : <" + App->Texts().Texts().MsgImported + " : 0[ms]>");
    EXPECT_TRUE(session.MayRecordEdit());
    // Checks the import twice over: the record must match byte for byte, and the layers must match
    // a direct replay of the original events.
    EXPECT_EQ(Content(session.FPackets[0]), Content(events));
    TPaper engine;
    ReplayRecord(events, engine);
    ExpectSameLayers(session.FPaper, engine);
}

} // namespace
