/*
 * Checks the tool palette window against fakes for the keys, the cursor, the settings and the
 * document window. Clicks go in as real Qt mouse events; their effect is read from the tool mode,
 * from the calls the fake document recorded and from pixels of the painted face. The stored
 * position is read while the window is built and written while it is destroyed, so tests of it
 * prepare the settings before Make and read them after the window is gone.
 */
#include "app/ui/ToolsWin.h"

#include "FakeDocumentWindow.h"
#include "app/core/KeyCodes.h"
#include "platform/FakeCursorPos.h"
#include "platform/FakeKeyState.h"
#include "platform/FakeSettings.h"

#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmora;
using velmora::test::TFakeDocumentWindow;

namespace {

class ToolsWindow : public ::testing::Test {
protected:
    // Call it once the settings and Preview are as the test wants them, since they decide where
    // the new window stands. The test body owns the window, which therefore dies before the fakes
    // it refers to.
    std::unique_ptr<TToolsWindow> Make() {
        auto w = std::make_unique<TToolsWindow>(
            Keys, Cursor, Store, [this] { return Preview; },
            [this](const QKeyEvent& e) { Forwarded.push_back(e.key()); });
        w->ToolMode().SetActiveWindow(&Document);
        return w;
    }

    // The alpha byte is masked off so that colours compare as plain 0xRRGGBB.
    uint32_t Shown(const TToolsWindow& w, int x, int y) const {
        return w.Face().Image().pixel(x, y) & 0xFFFFFF;
    }

    TFakeKeyState Keys;
    TFakeCursorPos Cursor;
    TFakeSettings Settings;
    TSettingsStore Store{Settings};
    QRect Preview{40, 60, 200, 150};
    std::vector<int> Forwarded;
    TFakeDocumentWindow Document{200, 100};
};

TEST_F(ToolsWindow, FormAsDesigned) {
    auto w = Make();
    EXPECT_EQ(w->size(), QSize(63, 151));
    // Equal limits keep the window from being resized.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->windowType(), Qt::Tool);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(w->windowTitle().isEmpty());
    // With input methods off, keys arrive as plain key events instead of starting a text
    // composition.
    EXPECT_FALSE(w->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(w->ToolMode().Tool(), ToolKind::Pen);
}

TEST_F(ToolsWindow, ShowsTheArtworkWithThePenLit) {
    auto w = Make();
    ASSERT_EQ(w->Face().Image().size(), QSize(63, 151));
    EXPECT_EQ(Shown(*w, 0, 10), 0x9C9C9Cu); // the artwork's grey line beside the cells
    EXPECT_EQ(Shown(*w, 3, 3), 0xF2F2F2u);  // the lit pen cell's face
    EXPECT_EQ(Shown(*w, 34, 3), 0x979797u); // the move cell's face, dimmed
}

TEST_F(ToolsWindow, ClickSelectsAndRepaints) {
    auto w = Make();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // The same cell as the face sample at (34, 3) below.
    QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(w->ToolMode().Tool(), ToolKind::Move);
    EXPECT_EQ(w->ToolMode().MoveState(), DragState::Armed);
    EXPECT_EQ(Document.Count("RefreshView"), 1);
    EXPECT_EQ(Shown(*w, 34, 3), 0xF2F2F2u);
    EXPECT_EQ(Shown(*w, 3, 3), 0x979797u);
}

TEST_F(ToolsWindow, ZoomCellZoomsWithoutChangingTheTool) {
    auto w = Make();
    w->ToolMode().SelectTool(ToolKind::Line);
    QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(10, 130));
    EXPECT_EQ(Document.Doc.View.ZoomLevel, 1);
    EXPECT_EQ(w->ToolMode().Tool(), ToolKind::Line);
    QTest::mouseClick(w.get(), Qt::RightButton, {}, QPoint(40, 130));
    EXPECT_EQ(Document.Doc.View.ZoomLevel, 0);
    EXPECT_EQ(w->ToolMode().Tool(), ToolKind::Line);
}

TEST_F(ToolsWindow, DoubleClickInRow5ResetsTheZoom) {
    auto w = Make();
    Document.Doc.View.ZoomLevel = 4;
    // At level 4 the middle of the client is 200 / 2 / 4 = 25 across and 100 / 2 / 4 = 12.5 down,
    // cut to 12.
    QTest::mouseDClick(w.get(), Qt::LeftButton, {}, QPoint(20, 110));
    EXPECT_EQ(Document.Doc.View.ZoomLevel, 0);
    // The middle of the 200 x 100 client at 400 %, then the click's repaint.
    EXPECT_EQ(Document.Calls, (std::vector<std::string>{"ResetZoomAt 25,12", "RefreshView"}));
    EXPECT_EQ(w->ToolMode().Tool(), ToolKind::Hand);
    // Set back to 4 because the first double click reset it; in another row a double click selects
    // that row's tool and leaves the zoom alone.
    Document.Doc.View.ZoomLevel = 4;
    QTest::mouseDClick(w.get(), Qt::LeftButton, {}, QPoint(20, 60));
    EXPECT_EQ(Document.Doc.View.ZoomLevel, 4);
    EXPECT_EQ(w->ToolMode().Tool(), ToolKind::Rect);
}

TEST_F(ToolsWindow, SitsBelowThePreviewWithoutStoredPosition) {
    auto w = Make();
    // Directly under the preview: 60 + 150 = 210.
    EXPECT_EQ(w->pos(), QPoint(40, 210));
    Preview = QRect(5, 7, 100, 20);
    // The rectangle is asked for again at this call, so the new one counts: 7 + 20 = 27.
    w->SetDefaultPosition();
    EXPECT_EQ(w->pos(), QPoint(5, 27));
}

TEST_F(ToolsWindow, PositionIsReadAtCreationAndWrittenAtTheEnd) {
    Settings.WriteInt(ProductKey, "ToolX", 300);
    Settings.WriteInt(ProductKey, "ToolY", 99999); // beyond the bounds: clamped
    auto w = Make();
    EXPECT_EQ(w->pos(), QPoint(300, 32000));
    w->move(123, 45);
    // Destroying the window writes the position, so this has to come before the reads.
    w.reset();
    int32_t x = 0, y = 0;
    ASSERT_TRUE(Settings.ReadInt(ProductKey, "ToolX", x));
    ASSERT_TRUE(Settings.ReadInt(ProductKey, "ToolY", y));
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);
}

TEST_F(ToolsWindow, OnlyOneStoredValueReplacesItsCoordinate) {
    Settings.WriteInt(ProductKey, "ToolY", 500);
    auto w = Make();
    // The default would be (40, 210); only its y gives way to the stored 500.
    EXPECT_EQ(w->pos(), QPoint(40, 500));
}

TEST_F(ToolsWindow, KeyDownsGoToTheShortcuts) {
    auto w = Make();
    QTest::keyClick(w.get(), Qt::Key_B);
    // Qt normally uses Tab to move the focus between widgets; here it has to reach the callback
    // like any other key.
    QTest::keyClick(w.get(), Qt::Key_Tab);
    EXPECT_EQ(Forwarded, (std::vector<int>{Qt::Key_B, Qt::Key_Tab}));
}

} // namespace
