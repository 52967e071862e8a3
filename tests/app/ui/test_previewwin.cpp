/*
 * Tests the preview window against a fake host and fake documents that count the calls made on
 * them. Each test sets the host's active document, lets the window fit it, and then reads the
 * paint box's geometry, its pixels or the calls that reached the document. Dragging works in two
 * steps: mouse events only note the cursor, and TrackDrag, called here in place of the tick, turns
 * the latest position into a scroll. The place and size are saved when the window is destroyed and
 * read by the next one.
 */
#include "app/ui/PreviewWin.h"

#include "app/core/SettingsSchema.h"
#include "platform/FakeScreen.h"
#include "platform/FakeSettings.h"

#include "FakePanel.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr QRgb Green = 0xFF00FF00;
// The documents are filled with green, so red inside the box can only be the frame that marks the
// visible part.
constexpr QRgb Red = 0xFFFF0000;

class PreviewWindow : public testing::Test {
protected:
    TFakeScreenMetrics Screen{1280};
    TLocalize Texts;
    TFakeSettings Raw;
    TSettingsStore Settings{Raw};
    TFakePanelHost Host;
    TFakePanelDocument Doc{480, 320};
    std::unique_ptr<TPreviewWindow> Window;
    std::vector<int> Keys;

    void SetUp() override {
        Texts.ApplyLanguage(LangJapanese);
        Doc.Doc.FPaper.Composite.Fill(Green);
        Window = std::make_unique<TPreviewWindow>(
            Host, Screen, Settings, Texts, [this](const QKeyEvent& e) { Keys.push_back(e.key()); });
        Window->resize(120, 110);
        Window->show();
        QCoreApplication::processEvents();
        // Set after the window has been shown, so the first ShowActiveWindow call in a test meets
        // a document it has not seen before.
        Host.Active = &Doc;
    }

    // Coordinates count from the corner of the paint box, not of the window; the margin around the
    // box is read from FormCanvas instead.
    QRgb BoxPixel(int x, int y) const { return Window->PaintBox1->Image().pixel(x, y); }
};

TEST_F(PreviewWindow, ShowsTheNewActiveWindowFittedWithItsFrame) {
    Doc.Doc.FPaper.View.ScrollX = 100;
    EXPECT_TRUE(Window->ShowActiveWindow());
    // A 480 by 320 picture in a 120 by 110 window is scaled down by 4 to 120 by 80, and the 30
    // rows left over are split into 15 above and 15 below.
    EXPECT_EQ(Window->PaintBox1->geometry(), QRect(0, 15, 120, 80));
    EXPECT_EQ(BoxPixel(60, 40), Green);
    // The scroll of 100 divided by the same factor of 4 puts the frame's left edge at x 25.
    EXPECT_EQ(BoxPixel(25, 40), Red);
    EXPECT_EQ(BoxPixel(119, 40), Red);
    EXPECT_EQ(Window->FormCanvas->Image().pixel(60, 5), 0xFF000000u | PreviewBackColor);
    // The second call finds the same document still active and reports that nothing was new.
    EXPECT_FALSE(Window->ShowActiveWindow());
}

TEST_F(PreviewWindow, ATallPictureIsCentredAcross) {
    TFakePanelDocument tall(320, 480);
    Host.Active = &tall;
    Window->ShowActiveWindow();
    // Here the height limits the size: 110 times 320 / 480 is 73.3, cut to 73. The 47 columns left
    // over are halved to 23.5, which becomes 24.
    EXPECT_EQ(Window->PaintBox1->geometry(), QRect(24, 0, 73, 110));
}

TEST_F(PreviewWindow, TheDragMovesTheViewOnlyWhileTheCursorMoves) {
    Doc.Doc.FPaper.View.ZoomLevel = 2; // scale 2; f = 480 / 120 = 4
    Window->ShowActiveWindow();
    QTest::mousePress(Window->PaintBox1, Qt::LeftButton, {}, QPoint(10, 10));
    // A press alone must not scroll; the position has to differ from the one last handled.
    Window->TrackDrag();
    EXPECT_EQ(Doc.Count("SetScrollPositions"), 0);
    // Moved away and back between two ticks: no move at all.
    QTest::mouseMove(Window->PaintBox1, QPoint(11, 10));
    QTest::mouseMove(Window->PaintBox1, QPoint(10, 10));
    Window->TrackDrag();
    EXPECT_EQ(Doc.Count("SetScrollPositions"), 0);
    QTest::mouseMove(Window->PaintBox1, QPoint(30, 20));
    Window->TrackDrag();
    // The target depends on where the cursor is, not on how far it moved: 640 + 30 * 4 * 2 - 200
    // is 680, and 640 + 20 * 4 * 2 - 150 is 650.
    EXPECT_EQ(Doc.Horizontal, 680);
    EXPECT_EQ(Doc.Vertical, 650);
    EXPECT_EQ(Doc.Count("RefreshView"), 1);
    QTest::mouseRelease(Window->PaintBox1, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_FALSE(Window->Pane().Dragging());
    Window->TrackDrag();
    EXPECT_EQ(Doc.Count("RefreshView"), 1);
}

TEST_F(PreviewWindow, AClickWithoutMovingDoesNotScroll) {
    Window->ShowActiveWindow();
    QTest::mouseClick(Window->PaintBox1, Qt::LeftButton, {}, QPoint(50, 50));
    Window->TrackDrag();
    EXPECT_EQ(Doc.Count("SetScrollPositions"), 0);
}

TEST_F(PreviewWindow, AOneColumnPictureDrags) {
    TFakePanelDocument column(1, 5000);
    Host.Active = &column;
    Window->ShowActiveWindow();
    // Fitted by height the column would be 0.02 pixels wide, so the width is held at 1, which also
    // keeps the drag factor from dividing by zero. The factor is then 1 / 1 and serves both axes,
    // as the plain 40 and 90 below show.
    EXPECT_EQ(Window->PaintBox1->geometry(), QRect(60, 0, 1, 110));
    QTest::mousePress(Window->PaintBox1, Qt::LeftButton, {}, QPoint(0, 0));
    QTest::mouseMove(Window->PaintBox1, QPoint(40, 90));
    Window->TrackDrag();
    EXPECT_EQ(column.Horizontal, 640 + 40 - 200);
    EXPECT_EQ(column.Vertical, 640 + 90 - 150);
}

TEST_F(PreviewWindow, ReleasingAltTurnsTheViewBack) {
    Doc.Doc.FPaper.View.SetAngle(0.3f);
    QTest::keyRelease(Window.get(), Qt::Key_Alt);
    EXPECT_FALSE(Doc.Doc.FPaper.View.IsTurned());
    EXPECT_EQ(Doc.Count("ResetRotation"), 1);
    EXPECT_EQ(Doc.Count("RefreshView"), 1);
    // Another key's release leaves the count at 1, so the reset belongs to Alt alone.
    QTest::keyRelease(Window.get(), Qt::Key_Shift);
    EXPECT_EQ(Doc.Count("ResetRotation"), 1);
}

TEST_F(PreviewWindow, KeysGoToTheShortcuts) {
    QTest::keyClick(Window.get(), Qt::Key_Tab);
    QTest::keyClick(Window.get(), Qt::Key_Z, Qt::ControlModifier);
    // QTest sends the modifier as a key press of its own before the Z, which is why Control stands
    // in the list.
    EXPECT_EQ(Keys, (std::vector<int>{Qt::Key_Tab, Qt::Key_Control, Qt::Key_Z}));
}

TEST_F(PreviewWindow, ClearBackgroundShowsNoDocument) {
    Window->ShowActiveWindow();
    Window->ClearBackground();
    EXPECT_EQ(BoxPixel(60, 40), 0xFF000000u | PreviewEmptyColor);
    EXPECT_EQ(Window->FormCanvas->Image().pixel(60, 5), 0xFF000000u | PreviewEmptyColor);
    // The document stayed active in the host, so a plain update brings the picture back.
    Window->UpdatePreview();
    EXPECT_EQ(BoxPixel(60, 40), Green);
}

TEST_F(PreviewWindow, AResizeShowsTheNewSize) {
    Window->ShowActiveWindow();
    Window->resize(60, 200);
    QCoreApplication::processEvents();
    // The factor is now 480 / 60 = 8, which gives a height of 40 and margins of 80. No call to
    // show the picture again was needed.
    EXPECT_EQ(Window->PaintBox1->geometry(), QRect(0, 80, 60, 40));
}

TEST_F(PreviewWindow, TitleFollowsTheLanguage) {
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("プレビュー表示"));
    Texts.ApplyLanguage(LangEnglish);
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Preview Window"));
}

TEST_F(PreviewWindow, ThePlaceIsKept) {
    Window->move(11, 22);
    Window->resize(150, 160);
    // Destroying the window is what writes the four values.
    Window.reset();
    EXPECT_EQ(Settings.Get(setting::PreviewX), 11);
    EXPECT_EQ(Settings.Get(setting::PreviewY), 22);
    EXPECT_EQ(Settings.Get(setting::PreviewWidth), 150);
    EXPECT_EQ(Settings.Get(setting::PreviewHeight), 160);
    // An empty key handler is enough here, since no key is sent to this window.
    TPreviewWindow again(Host, Screen, Settings, Texts, {});
    EXPECT_EQ(again.pos(), QPoint(11, 22));
    EXPECT_EQ(again.size(), QSize(150, 160));
    again.SetDefaultPosition();
    EXPECT_EQ(again.pos(), QPoint(0, 40));
}

} // namespace
