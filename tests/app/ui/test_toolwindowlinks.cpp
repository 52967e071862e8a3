// The calls between the tool windows and the rest of the application, through
// the application object: the update tick's window change, drag and status
// steps, the first activation, a closing document window, the palette's place,
// the shortcuts, the eyedropper, the zoom, the language items, the layer
// commands' refresh and the stock colours across a restart.
#include "AppRig.h"
#include "app/core/LayerList.h"
#include "app/core/PenWin2.h"
#include "app/core/Preview.h"
#include "app/ui/ColorWin.h"
#include "app/ui/DrawWin.h"
#include "app/ui/LayerWin.h"
#include "app/ui/MainRules.h"
#include "app/ui/PenWin2.h"
#include "app/ui/PreviewWin.h"
#include "app/ui/ToolsWin.h"
#include "engine/Stroke.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// Pixels read from an opaque QImage carry a full alpha byte, so the expected colours need one too.
constexpr QRgb Rgb(uint32_t colour) {
    return 0xFF000000u | colour;
}

// A point of the brush window's size preview, 15 pixels right of the centre
// of its disc: inside a disc of radius 20, outside one of radius 10.
constexpr QPoint SizeProbe{36 + 40 + 15, 18 + 40};
// With a stroke width of 10 the probe shows the ground at 100 % and the disc at 200 %, so this one
// pixel tells which scale the brush window was last drawn at.
constexpr QRgb DiscGrey = Rgb(0x808080);
constexpr QRgb PreviewGround = Rgb(0xE0E0E0);

// Runs the whole application object with the rig's clock and message boxes in place of the real
// ones. Nothing waits for a timer: a test changes something, calls Tick if the change travels by
// the update tick, and reads the tool windows' painted images. A test that leaves Tick out on
// purpose shows that the change arrives directly.
class ToolWindowLinks : public AppRig {
protected:
    void SetUp() override {
        AppRig::SetUp();
        Start();
        ShowMain();
        // The first activation's tool change has faded out.
        Clock.Advance(1000);
    }

    // A document window with a canvas of width x height and count layers,
    // each with a rectangle of its own; it becomes the active window.
    TDrawWindow* Open(const std::string& name, int32_t width, int32_t height, int32_t count,
                      uint32_t paper = 0xFFFFFF) {
        // The new canvas already has one layer, so the loop adds count - 1 more. Layer i is filled
        // at (10 * i, 5 * i) with i + 1 times 0x224466, which gives 0x224466, 0x4488CC and
        // 0x66CD32 for the first three, so no two of them look alike.
        TDrawWindow* window = Main().CreateChild(name);
        TPaper& doc = window->Session().FPaper;
        doc.NewCanvas(name, width, height);
        doc.Layers->SetPaperColor(paper);
        for (int32_t i = 1; i < count; ++i) doc.Layers->AddLayer(ModeMultiply);
        for (int32_t i = 0; i < count; ++i)
            doc.Layers->FillRect(i, 10 * i, 5 * i, width / 2, height / 2,
                                 0x224466u * uint32_t(i + 1));
        // Grows the window by what its canvas lacks, so that the canvas comes out at 240 x 180
        // whatever the frame and scroll bars take. The events are processed next because the
        // layout has to be in force before the view is centred.
        window->resize(window->size() + QSize(240, 180) - window->FormCanvas->size());
        QCoreApplication::processEvents();
        // The fills above went straight to the layers, so the composite has to be made anew before
        // anything reads it.
        window->RecompositeAll();
        window->CenterOn(false, width / 2, height / 2);
        return window;
    }
    // This hides the rig's own Activate, which has to be called as AppRig::Activate for other
    // windows. A failed assertion here leaves only this helper, not the test.
    void Activate(TDrawWindow* window) {
        Main().MdiArea->setActiveSubWindow(window);
        QCoreApplication::processEvents();
        ASSERT_EQ(Main().ActiveChild(), window);
    }
    // One step of the update loop, run at once in the caller.
    void Tick() { App->Rules()->Loop().UpdateTick(); }
    // The answer has to be in place before close, which may ask a question. Deferred deletions are
    // then carried out at once, so the window pointer must not be used after this call.
    void Dispose(TDrawWindow* window) {
        Boxes.Answers = {true};
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TPreviewWindow& Preview() { return App->PreviewWindow(); }
    TLayerList& List() { return App->LayerWindow().List(); }
    QRgb BrushFace(QPoint p) { return App->PenWindow().PaintBox1->Image().pixel(p); }
    // This corner shows the paper's colour; the stroke's colour is read at (20, 12) of the same
    // box.
    QRgb Swatch() { return App->ColorWindow().PaintBox4->Image().pixel(2, 2); }
    QRgb PreviewClient() { return Preview().FormCanvas->Image().pixel(1, 1); }
    // The list's pixel in the body of the row at list y.
    uint32_t ListRow(int32_t y) { return List().ListCanvas().GetPixel(60, y); }
    // The paint box's place for a picture fitted into the preview's client.
    TPaintRect Fit(int32_t width, int32_t height) {
        // Uses the preview's present client size, so the expected place follows any resizing of
        // that window.
        return FitPreview(width, height, Preview().FormCanvas->width(),
                          Preview().FormCanvas->height());
    }
    void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(target, Qt::Key(key), mods);
    }
};

// No document has been opened yet, so the list shows its bare ground where the first row would be.
TEST_F(ToolWindowLinks, TheFirstActivationClearsThePreview) {
    EXPECT_EQ(PreviewClient(), Rgb(PreviewEmptyColor));
    EXPECT_TRUE(Preview().Pane().NeedRebuild());
    EXPECT_EQ(ListRow(25), Rgb(0x808080));
}

// The list is sampled at y 75 in the second row and y 125 in the third. With three layers in b the
// third row is filled; with two in a it falls back to the bare ground while the second stays
// filled. The two papers, picture shapes and scales differ as well, so each tool window has
// something that must change.
TEST_F(ToolWindowLinks, TheTickShowsANewActiveWindowInEveryToolWindow) {
    App->Stroke().SetWidth(10);
    TDrawWindow* a = Open("a", 200, 150, 2);
    TDrawWindow* b = Open("b", 100, 300, 3, 0x336699);
    // 200 %: the brush's disc twice as large.
    b->ZoomInAt(false, 50, 150);
    b->ZoomInAt(false, 50, 150);
    ASSERT_EQ(b->Session().FPaper.View.GetScale(), 2.0f);
    Tick();
    EXPECT_EQ(Preview().Pane().PaintBoxRect(), Fit(100, 300));
    EXPECT_NE(ListRow(125), Rgb(0x808080));
    EXPECT_EQ(BrushFace(SizeProbe), DiscGrey);
    EXPECT_EQ(Swatch(), Rgb(0x336699));

    // Activation alone is not what is tested: the tool windows are read after the following tick,
    // which notices that the active window is another one.
    Activate(a);
    Tick();
    EXPECT_EQ(Preview().Pane().PaintBoxRect(), Fit(200, 150));
    EXPECT_EQ(Preview().PaintBox1->size(), QSize(Fit(200, 150).W, Fit(200, 150).H));
    EXPECT_EQ(ListRow(125), Rgb(0x808080));
    EXPECT_NE(ListRow(75), Rgb(0x808080));
    EXPECT_EQ(BrushFace(SizeProbe), PreviewGround);
    EXPECT_EQ(Swatch(), Rgb(0xFFFFFF));
}

// The tick after Open handles a window change, which also refreshes the colour window for the new
// paper. That refresh must leave the cursor at the point the user clicked, here (77, 33).
TEST_F(ToolWindowLinks, TheWindowChangeLeavesTheColourWindowsCursorWhereItWas) {
    Open("a", 200, 150, 1);
    QTest::mouseClick(App->ColorWindow().PaintBox1, Qt::LeftButton, {}, QPoint(77, 33));
    const TColorWindowCore& colour = App->ColorWindow().Core();
    ASSERT_EQ(colour.SquareX(), 77);
    Tick();
    EXPECT_EQ(colour.SquareX(), 77);
    EXPECT_EQ(colour.SquareY(), 33);
}

// The document is given a coloured paper and a scale of 200 % first, so that the swatch and the
// brush disc both have a value to fall back from.
TEST_F(ToolWindowLinks, ClosingADocumentWindowClearsThePreviewAndTheList) {
    App->Stroke().SetWidth(10);
    TDrawWindow* a = Open("a", 200, 150, 2, 0x336699);
    a->ZoomInAt(false, 100, 75);
    a->ZoomInAt(false, 100, 75);
    Tick();
    ASSERT_EQ(Swatch(), Rgb(0x336699));
    ASSERT_EQ(BrushFace(SizeProbe), DiscGrey);
    ASSERT_NE(PreviewClient(), Rgb(PreviewEmptyColor));
    ASSERT_NE(ListRow(25), Rgb(0x808080));
    // No tick follows before the checks: closing the window has to clear the tool windows by
    // itself.
    Dispose(a);
    EXPECT_EQ(Main().ActiveChild(), nullptr);
    EXPECT_EQ(PreviewClient(), Rgb(PreviewEmptyColor));
    EXPECT_EQ(ListRow(25), Rgb(0x808080));
    // Without a document the swatch is white and the brush shown at 100 %.
    EXPECT_EQ(Swatch(), Rgb(0xFFFFFF));
    EXPECT_EQ(BrushFace(SizeProbe), PreviewGround);
    // A tick without an active document must not bring the old picture back.
    Tick();
    EXPECT_EQ(PreviewClient(), Rgb(PreviewEmptyColor));
}

// The mouse events only tell the preview where the cursor is; the document's view is moved by the
// tick. Hence each event is followed by a tick before the scroll positions are read.
TEST_F(ToolWindowLinks, ThePreviewDragMovesTheViewFromTheTick) {
    TDrawWindow* a = Open("a", 800, 600, 1);
    Tick();
    const TPaintRect box = Preview().Pane().PaintBoxRect();
    QWidget* paintBox = Preview().PaintBox1;
    QTest::mousePress(paintBox, Qt::LeftButton, {}, QPoint(10, 10));
    Tick();
    // Taken after the press has had its tick, so the comparison below shows the effect of the move
    // alone.
    const TPoint still = a->Logic().ScrollPositions();
    const QPoint to(box.W / 4, box.H / 3);
    // Built by hand so that the move carries the left button as held, which makes it part of a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), paintBox->mapToGlobal(QPointF(to)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(paintBox, &move);
    Tick();
    const TPoint moved = a->Logic().ScrollPositions();
    EXPECT_NE(moved.X, still.X);
    EXPECT_NE(moved.Y, still.Y);
    // The image point under the cursor came to the middle of the view.
    TPaper& doc = a->Session().FPaper;
    // Starts as the middle of the view and is turned into image coordinates in place by
    // ScreenToImage.
    int32_t x = a->FormCanvas->width() / 2, y = a->FormCanvas->height() / 2;
    doc.View.ScreenToImage(a->FormCanvas->width(), a->FormCanvas->height(), x, y);
    // Image pixels per preview pixel; one factor serves both axes because the picture keeps its
    // proportions. With a box 200 wide it would be 800 / 200 = 4, and the cursor at x 50 would
    // stand for image x 200. The checks allow 2 pixels for rounding.
    const double f = double(doc.GetWidth()) / box.W;
    EXPECT_NEAR(x, to.x() * f, 2);
    EXPECT_NEAR(y, to.y() * f, 2);
    QTest::mouseRelease(paintBox, Qt::LeftButton, {}, to);
    EXPECT_FALSE(Preview().Pane().Dragging());
}

// The expected texts are made from the document's own byte counts by the application's functions,
// so this checks that the texts reach the caption and the status bar, not how they are worded.
TEST_F(ToolWindowLinks, TheStatusStepWritesTheLayerWindowsTexts) {
    TDrawWindow* a = Open("a", 200, 150, 2);
    Clock.Advance(600);
    Tick();
    const TPaper& doc = a->Session().FPaper;
    EXPECT_EQ(App->LayerWindow().windowTitle().toStdString(),
              LayerMemoryCaption(App->Texts(), doc.GetMemoryUsage()));
    EXPECT_EQ(App->LayerWindow().StatusBar1->findChild<QLabel*>()->text().toStdString(),
              LayerStatusText(doc.Layers->GetUsedBytes(), doc.Layers->GetUndoBytes()));
}

TEST_F(ToolWindowLinks, ScrollingTheDocumentWindowMovesThePreviewsFrame) {
    TDrawWindow* a = Open("a", 800, 600, 1);
    Tick();
    QScrollBar* bar = a->ScrollBar1;
    // No tick follows: the scroll bar's change has to redraw the preview's frame directly.
    bar->setValue(bar->value() + 200);
    const TPaper& doc = a->Session().FPaper;
    const TPaintRect box = Preview().Pane().PaintBoxRect();
    const TPreviewFrame frame = PreviewFrame(doc.View, doc.GetWidth(), box.W, box.H,
                                             a->FormCanvas->width(), a->FormCanvas->height());
    const QImage shown = Preview().PaintBox1->Image();
    // Halfway down the frame, so that the two samples hit its left and right edges and not a
    // corner.
    const int mid = int((frame.Y0 + frame.Y1) / 2);
    EXPECT_EQ(shown.pixel(int(frame.X0), mid), Rgb(0xFF0000));
    EXPECT_EQ(shown.pixel(int(frame.X1), mid), Rgb(0xFF0000));
}

TEST_F(ToolWindowLinks, ThePaletteStandsUnderThePreviewWhereItIsNow) {
    Preview().move(300, 200);
    QCoreApplication::processEvents();
    TToolsWindow& palette = App->ToolsWindow();
    palette.SetDefaultPosition();
    const QRect preview = Preview().frameGeometry();
    // QRect's bottom is the last row inside the rectangle, so one more is the first row below the
    // preview.
    EXPECT_EQ(palette.pos(), QPoint(preview.left(), preview.bottom() + 1));
}

// The cases are one sequence and depend on their order, since each key acts on the state the one
// before it left. S, R, R and E take the watercolour through presets 0, 1, 2 and back to 1. E on
// the eraser's preset 0 stays at 0. The last S comes back to the watercolour at preset 1, so each
// kind keeps its own place.
TEST_F(ToolWindowLinks, BrushKeysReachTheBrushWindow) {
    TDrawWindow* a = Open("a", 200, 150, 1);
    QWidget* canvas = a->FormCanvas;
    canvas->setFocus();
    TPenWindowCore& brush = App->PenWindow().Core();
    const TLocalize& texts = App->Texts();
    // Name is a reference into the application's texts, so the table holds only while App lives
    // and its language stays the same.
    struct Case {
        int Key;
        uint8_t Kind;
        int32_t Preset;
        const std::string& Name;
    };
    const Case cases[] = {
        {Qt::Key_S, bkWatercolor, 0, texts.Texts().MsgKindWatercolor},
        {Qt::Key_R, bkWatercolor, 1, texts.Texts().MsgKindWatercolor},
        {Qt::Key_R, bkWatercolor, 2, texts.Texts().MsgKindWatercolor},
        {Qt::Key_E, bkWatercolor, 1, texts.Texts().MsgKindWatercolor},
        {Qt::Key_D, bkBlur2, 0, texts.Texts().MsgKindBlurNew},
        {Qt::Key_F, bkEraser, 0, texts.Texts().MsgKindEraser},
        {Qt::Key_E, bkEraser, 0, texts.Texts().MsgKindEraser},
        {Qt::Key_A, bkPen, 0, texts.Texts().MsgKindPen},
        {Qt::Key_S, bkWatercolor, 1, texts.Texts().MsgKindWatercolor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        Key(canvas, c.Key);
        EXPECT_EQ(App->Stroke().Kind, c.Kind);
        EXPECT_EQ(brush.GetPresetIndex(), c.Preset);
        EXPECT_EQ(App->PenWindow().windowTitle().toStdString(),
                  texts.Caption(TCaptionId::PenCaptionPrefix) + c.Name);
    }
}

TEST_F(ToolWindowLinks, TheEyedropperShowsThePickedColourInTheColourWindow) {
    TDrawWindow* a = Open("a", 200, 150, 1);
    a->Session().FPaper.Layers->FillRect(0, 0, 0, 200, 150, 0x2080C0);
    a->RecompositeAll();
    // Black first, so that a pick that does nothing cannot pass.
    App->Stroke().SetColor(0);
    // The middle of the 240 x 180 canvas, on which Open centred the picture.
    QTest::mouseClick(a->FormCanvas, Qt::RightButton, {}, QPoint(120, 90));
    EXPECT_EQ(App->Stroke().Color, 0x2080C0u);
    const TColorWindowCore& colour = App->ColorWindow().Core();
    EXPECT_NE(colour.SquareY(), 127);
    // The pick changes the stroke's colour only; the paper's patch stays white.
    EXPECT_EQ(Swatch(), Rgb(0xFFFFFF));
    EXPECT_EQ(App->ColorWindow().PaintBox4->Image().pixel(20, 12), Rgb(0x2080C0));
}

TEST_F(ToolWindowLinks, ZoomingRedrawsTheBrushWindowAtTheNewScale) {
    App->Stroke().SetWidth(10);
    TDrawWindow* a = Open("a", 200, 150, 1);
    Tick();
    ASSERT_EQ(BrushFace(SizeProbe), PreviewGround);
    a->FormCanvas->setFocus();
    // No tick comes between the keys and the check, so zooming itself has to redraw the brush
    // window. Two steps lead from 100 % to 200 %, as with ZoomInAt.
    Key(a->FormCanvas, Qt::Key_F5);
    Key(a->FormCanvas, Qt::Key_F5);
    EXPECT_EQ(a->Session().FPaper.View.GetScale(), 2.0f);
    EXPECT_EQ(BrushFace(SizeProbe), DiscGrey);
}

// With Ctrl and Alt held, dragging sideways changes the brush size instead of drawing. The tick
// picks up the cursor's own position, so the test moves the real cursor and sends no mouse move.
TEST_F(ToolWindowLinks, TheBrushSizeDragRedrawsTheBrushWindow) {
    App->Stroke().SetWidth(10);
    TDrawWindow* a = Open("a", 200, 150, 1);
    Tick();
    ASSERT_EQ(BrushFace(SizeProbe), PreviewGround);
    QWidget* canvas = a->FormCanvas;
    canvas->setFocus();
    const Qt::KeyboardModifiers held = Qt::ControlModifier | Qt::AltModifier;
    QTest::keyPress(canvas, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(canvas, Qt::Key_Alt, held);
    const QPoint at(60, 60);
    QCursor::setPos(canvas->mapToGlobal(at));
    QTest::mousePress(canvas, Qt::LeftButton, held, at);
    // Twenty pixels right at 100 %: ten more.
    QCursor::setPos(canvas->mapToGlobal(at + QPoint(20, 0)));
    Tick();
    EXPECT_FLOAT_EQ(App->Stroke().Width, 20.0f);
    // Here the scale stays at 100 % and the width has doubled, which brings the probe inside the
    // disc just as well.
    EXPECT_EQ(BrushFace(SizeProbe), DiscGrey);
    QTest::mouseRelease(canvas, Qt::LeftButton, held, at + QPoint(20, 0));
    QTest::keyRelease(canvas, Qt::Key_Alt, Qt::ControlModifier);
    QTest::keyRelease(canvas, Qt::Key_Control, {});
    // The drag has recorded nothing in the session: it must not count as a stroke.
    EXPECT_EQ(a->Session().FPackets[0].Stream.Size, 0);
}

TEST_F(ToolWindowLinks, TabFromTheLayerAndPreviewWindowsTogglesAllFive) {
    const std::vector<QWidget*> windows{&App->ToolsWindow(), &App->PenWindow(), &App->ColorWindow(),
                                        &App->LayerWindow(), &Preview()};
    const auto shown = [&windows] {
        int n = 0;
        for (QWidget* w : windows) n += w->isVisible() ? 1 : 0;
        return n;
    };
    ASSERT_EQ(shown(), 5);
    AppRig::Activate(App->LayerWindow());
    Clock.Advance(1000);
    QTest::keyClick(&App->LayerWindow(), Qt::Key_Tab);
    EXPECT_EQ(shown(), 0);
    // A hidden window takes no keys, so the preview is shown again first. That leaves one window
    // visible and four hidden, and Tab then has to show all five rather than hide the one.
    Preview().show();
    AppRig::Activate(Preview());
    Clock.Advance(1000);
    QTest::keyClick(&Preview(), Qt::Key_Tab);
    EXPECT_EQ(shown(), 5);
}

// The brush caption joins a translated prefix and the translated name of the kind, so an eraser is
// chosen to see both parts change. The kind and the width are checked at the end because renaming
// must not reload the brush.
TEST_F(ToolWindowLinks, LanguageItemsRenameEveryToolWindow) {
    App->PenWindow().Core().SelectTool(ColumnEraser);
    App->Stroke().SetWidth(37.0f);
    Main().MenuItem("EnglishItem")->trigger();
    EXPECT_EQ(Preview().windowTitle(), QStringLiteral("Preview Window"));
    EXPECT_EQ(App->LayerWindow().windowTitle(), QStringLiteral("Layer Window"));
    EXPECT_EQ(App->ColorWindow().windowTitle(), QStringLiteral("Color Palette"));
    EXPECT_EQ(App->PenWindow().windowTitle(), QStringLiteral("BrushInfo : \"Eraser\""));
    EXPECT_EQ(App->LayerWindow().LayerItem->title(), QStringLiteral("Layer"));
    Main().MenuItem("JapaneseItem")->trigger();
    EXPECT_EQ(App->PenWindow().windowTitle(), QString::fromUtf8("筆情報 : 『消しゴム』"));
    EXPECT_EQ(Preview().windowTitle(), QString::fromUtf8("プレビュー表示"));
    EXPECT_EQ(App->Stroke().Kind, bkEraser);
    EXPECT_EQ(App->Stroke().Width, 37.0f);
}

TEST_F(ToolWindowLinks, ALayerCommandRefreshesTheDocumentAndThePreview) {
    TDrawWindow* a = Open("a", 200, 150, 1);
    a->Session().FPaper.Layers->FillRect(0, 0, 0, 200, 150, 0x2080C0);
    a->RecompositeAll();
    Tick();
    // Rebuilds the preview by hand, since the fill above bypassed the commands that would refresh
    // it. The assertion below then proves that the colour was there before the layer is hidden.
    Preview().SetNeedRebuild();
    Preview().UpdatePreview();
    const QPoint inside(Fit(200, 150).W / 2, Fit(200, 150).H / 2 + 8);
    ASSERT_EQ(Preview().PaintBox1->Image().pixel(inside), Rgb(0x2080C0));
    // The eye of the only layer hides it: the preview shows the paper.
    QTest::mouseClick(App->LayerWindow().ListArea, Qt::LeftButton, {}, QPoint(10, 25));
    // The click is recorded in the session as well as shown. The document and the preview are both
    // redrawn without a tick.
    EXPECT_EQ(Content(a->Session().FPackets[0]), (Bytes{0x12, 0x01, 0x00, 0x00}));
    EXPECT_EQ(Preview().PaintBox1->Image().pixel(inside), Rgb(0xFFFFFF));
    EXPECT_EQ(a->FormCanvas->Image().pixel(120, 90), Rgb(0xFFFFFF));
    // A new layer from the menu is listed at once.
    emit App->LayerWindow().LayerItem->aboutToShow();
    // The signal above stands in for opening the menu, so whatever prepares the items has run by
    // now; a disabled action would ignore trigger.
    App->LayerWindow().Item(TLayerCommand::NewAdd)->trigger();
    EXPECT_EQ(a->Session().FPaper.Layers->GetCount(), 2);
    EXPECT_NE(ListRow(75), Rgb(0x808080));
}

// The right button stores the current colour in the cell, the left button takes it from there.
TEST_F(ToolWindowLinks, ARightClickedStockColourIsThereAtTheNextStart) {
    App->Stroke().SetColor(0x123456);
    QTest::mouseClick(App->ColorWindow().PaintBox3, Qt::RightButton, {}, QPoint(25, 40));
    EXPECT_EQ(App->ColorWindow().Core().Stock(11), 0x123456u);
    ASSERT_TRUE(Main().close());
    // The application has to be gone before the settings are read and a new one started; the rig's
    // settings outlive it.
    App.reset();
    // Cells count from 0 and the stored names from 1, so cell 11 is kept under number 12.
    EXPECT_EQ(Settings.Get(setting::PaletteRGB(12)), 0x123456);
    Start();
    ShowMain();
    EXPECT_EQ(App->ColorWindow().Core().Stock(11), 0x123456u);
    EXPECT_EQ(App->ColorWindow().PaintBox3->Image().pixel(25, 40), Rgb(0x123456));
    QTest::mouseClick(App->ColorWindow().PaintBox3, Qt::LeftButton, {}, QPoint(25, 40));
    EXPECT_EQ(App->Stroke().Color, 0x123456u);
}

} // namespace
