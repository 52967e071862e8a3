/*
 * Checks how points on the tool palette map to cells, what a click or double click does to the
 * tool state and the document window, and which pixels the palette paints. Hit tests run on free
 * and static functions, while the other cases go through a fixture that joins a TToolMode to a
 * TToolPalette painting into a fake target. A click goes from the palette into the tool mode, then
 * to the active window, whose fake records the calls in order. The expected coordinates and
 * colours hold the cell layout, so a change to the layout has to change these tables too.
 */
#include "app/core/ToolPalette.h"

#include "FakeDocumentWindow.h"
#include "platform/FakeCursorPos.h"
#include "platform/FakeKeyState.h"
#include "platform/FakePaintTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TFakeDocumentWindow;

// Members are destroyed in reverse order, so Palette and Mode go before the keys, cursor, art and
// face they were built on. Keep the two pointers last.
class ToolPalette : public ::testing::Test {
protected:
    void SetUp() override {
        // White art makes each expected colour a plain result of the dimming or the frame blended
        // over 0xFFFFFF.
        Art.Fill(0xFFFFFFFFu);
        Mode = std::make_unique<TToolMode>(Keys, Cursor, Art.GetDC(), Art.Width, Art.Height);
        Palette = std::make_unique<TToolPalette>(*Mode, Face);
    }

    // The top byte is masked off, so the expectations compare colour alone.
    uint32_t Shown(int32_t x, int32_t y) const { return Face.Pixel(x, y) & 0xFFFFFF; }

    TFakeKeyState Keys;
    TFakeCursorPos Cursor;
    TTCDC Art{PaletteWidth, PaletteHeight};
    TFakePaintTarget Face{PaletteWidth, PaletteHeight};
    TFakeDocumentWindow Window{200, 100};
    std::unique_ptr<TToolMode> Mode;
    std::unique_ptr<TToolPalette> Palette;
};

struct HitCase {
    int32_t X, Y;
    TPaletteCell Cell;
};

TEST(PaletteCells, PointsSelectTheirCells) {
    // The edges are uneven. In the top row y 0 and 25 still hit the pen but miss the move cell,
    // while lower rows have a dead line between them, such as y 50 and 75. Across, x 1 to 31 is
    // the left column and 32 to 62 the right; 0 and 63 hit nothing.
    const HitCase cases[] = {
        {5, 25, TPaletteCell::Pen},          {5, 0, TPaletteCell::Pen},
        {40, 25, TPaletteCell::None},        {40, 0, TPaletteCell::None},
        {40, 1, TPaletteCell::Move},         {62, 24, TPaletteCell::Move},
        {0, 10, TPaletteCell::None},         {63, 10, TPaletteCell::None},
        {31, 26, TPaletteCell::Eyedropper},  {32, 49, TPaletteCell::Line},
        {31, 60, TPaletteCell::RectFill},    {32, 60, TPaletteCell::RectErase},
        {10, 50, TPaletteCell::None},        {10, 75, TPaletteCell::None},
        {10, 76, TPaletteCell::PolygonFill}, {40, 99, TPaletteCell::PolygonErase},
        {1, 101, TPaletteCell::Hand},        {62, 124, TPaletteCell::Rotate},
        {10, 126, TPaletteCell::ZoomIn},     {40, 130, TPaletteCell::ZoomOut},
        {10, 150, TPaletteCell::None},       {10, -1, TPaletteCell::None},
    };
    for (const auto& c : cases) EXPECT_EQ(PaletteCellAt(c.X, c.Y), c.Cell) << c.X << "," << c.Y;
}

// These static tests must agree with PaletteCellAt: the line cell takes (32, 26) to (62, 49), and
// x 31 already belongs to its left neighbour.
TEST(PaletteCells, LineAndZoomHitTests) {
    EXPECT_TRUE(TToolMode::HitLineCell(32, 26));
    EXPECT_TRUE(TToolMode::HitLineCell(62, 49));
    EXPECT_FALSE(TToolMode::HitLineCell(31, 30));
    EXPECT_FALSE(TToolMode::HitLineCell(40, 50));
    EXPECT_TRUE(TToolMode::HitZoomInCell(1, 126));
    EXPECT_TRUE(TToolMode::HitZoomInCell(31, 149));
    EXPECT_FALSE(TToolMode::HitZoomInCell(32, 130));
    EXPECT_FALSE(TToolMode::HitZoomInCell(10, 125));
    EXPECT_TRUE(TToolMode::HitZoomOutCell(62, 149));
    EXPECT_FALSE(TToolMode::HitZoomOutCell(63, 130));
}

struct SelectCase {
    int32_t X, Y;
    ToolKind Tool;
    uint8_t Variant;
};

TEST_F(ToolPalette, SelectToolAtTakesTheCellsTool) {
    const SelectCase cases[] = {
        {5, 25, ToolKind::Pen, 1},         {40, 10, ToolKind::Move, 1},
        {10, 30, ToolKind::Eyedropper, 1}, {40, 30, ToolKind::Line, 1},
        {31, 60, ToolKind::Rect, 1},       {32, 60, ToolKind::Rect, 0},
        {10, 80, ToolKind::Polygon, 1},    {50, 80, ToolKind::Polygon, 0},
        {10, 110, ToolKind::Hand, 0},      {40, 110, ToolKind::Rotate, 0},
    };
    for (const auto& c : cases) {
        Mode->SelectTool(ToolKind::Pen);
        // The variant is set before the point is selected, so the last check holds the selection
        // to leaving that value in place.
        Mode->SetFillVariant(c.Variant);
        Mode->SelectToolAt(c.X, c.Y);
        EXPECT_EQ(Mode->Tool(), c.Tool) << c.X << "," << c.Y;
        EXPECT_EQ(Mode->FillVariant(), c.Variant);
    }
    // Each choice arms the drag state of its own tool and puts the previous tool's state back to
    // Idle, which the pairs of checks below follow from move to eyedropper and from hand to
    // rotate.
    Mode->SelectToolAt(40, 10);
    EXPECT_EQ(Mode->MoveState(), DragState::Armed);
    Mode->SelectToolAt(10, 30);
    EXPECT_EQ(Mode->EyedropperState(), DragState::Armed);
    EXPECT_EQ(Mode->MoveState(), DragState::Idle);
    Mode->SelectToolAt(10, 110);
    EXPECT_EQ(Mode->HandState(), DragState::Armed);
    Mode->SelectToolAt(40, 110);
    EXPECT_EQ(Mode->RotateState(), DragState::Armed);
    EXPECT_EQ(Mode->HandState(), DragState::Idle);
}

TEST_F(ToolPalette, PointsWithoutAToolKeepTheToolButEndTheModes) {
    for (auto [x, y] : {std::pair{40, 130}, {10, 130}, {40, 25}, {0, 10}, {10, 150}}) {
        Mode->SelectTool(ToolKind::Line);
        Keys.Press(32);
        Mode->UpdateKeyModes();
        // The keys are released without another UpdateKeyModes, so the tool mode has not seen the
        // release and it is left to SelectToolAt to bring the hand state to Idle.
        Keys.ReleaseAll();
        Mode->SelectToolAt(x, y);
        EXPECT_EQ(Mode->Tool(), ToolKind::Line);
        EXPECT_EQ(Mode->HandState(), DragState::Idle);
    }
}

TEST_F(ToolPalette, ComposedPixels) {
    Palette->Paint();                    // the pen: row 1 left lit
    EXPECT_EQ(Shown(40, 10), 0xA0A0A0u); // a dimmed cell over white
    // Dimming takes 255 to 160 (0xA0), and the same ratio again gives 160 * 160 / 255, about 100
    // (0x64).
    EXPECT_EQ(Shown(40, 25), 0x646464u); // rows 1 and 2 both dim y 25
    EXPECT_EQ(Shown(40, 26), 0xA0A0A0u);
    // The corner lies on two edges of the frame. Blending it twice would take green and blue below
    // 0x80.
    EXPECT_EQ(Shown(1, 1), 0xFF8080u); // a frame corner, blended once
    EXPECT_EQ(Shown(30, 1), 0xFF8080u);
    EXPECT_EQ(Shown(15, 24), 0xFF8080u); // the bottom edge
    EXPECT_EQ(Shown(1, 12), 0xFF8080u);  // the left edge
    EXPECT_EQ(Shown(30, 12), 0xFF8080u);
    EXPECT_EQ(Shown(15, 12), 0xFFFFFFu); // inside the lit cell
    EXPECT_EQ(Shown(15, 25), 0xA0A0A0u); // the row below the pen is dimmed once
    EXPECT_EQ(Shown(0, 10), 0xFFFFFFu);  // outside every cell
    EXPECT_EQ(Shown(31, 10), 0xFFFFFFu);
    // The painted cell ends at x 61 although the hit test still accepts 62, so x 62 keeps the
    // colour of the art.
    EXPECT_EQ(Shown(62, 10), 0xFFFFFFu);
    EXPECT_EQ(Shown(10, 130), 0xA0A0A0u); // the zoom row
    EXPECT_EQ(Shown(10, 150), 0xFFFFFFu);
}

TEST_F(ToolPalette, EraseVariantLightsTheRightCellOfRow3) {
    Mode->SelectTool(ToolKind::Rect);
    Mode->SetFillVariant(0);
    Palette->Paint();
    EXPECT_EQ(Shown(45, 60), 0xFFFFFFu);
    EXPECT_EQ(Shown(32, 51), 0xFF8080u);
    EXPECT_EQ(Shown(61, 74), 0xFF8080u);
    EXPECT_EQ(Shown(15, 60), 0xA0A0A0u);
    EXPECT_EQ(Shown(15, 10), 0xA0A0A0u);
    Mode->SetFillVariant(1);
    Palette->Paint();
    // This pixel was dimmed by the first Paint and is white again now, so a repaint has to start
    // from the art and not from what the face already shows.
    EXPECT_EQ(Shown(15, 60), 0xFFFFFFu);
    EXPECT_EQ(Shown(45, 60), 0xA0A0A0u);
}

TEST_F(ToolPalette, FrameOfEachLitCell) {
    const std::pair<ToolKind, std::pair<int32_t, int32_t>> cases[] = {
        {ToolKind::Pen, {1, 1}},    {ToolKind::Move, {32, 1}},     {ToolKind::Eyedropper, {1, 26}},
        {ToolKind::Line, {32, 26}}, {ToolKind::Rect, {1, 51}},     {ToolKind::Polygon, {1, 76}},
        {ToolKind::Hand, {1, 101}}, {ToolKind::Rotate, {32, 101}},
    };
    for (const auto& [tool, corner] : cases) {
        Mode->SelectTool(tool);
        // Rect and Polygon have a cell for each variant. Variant 1 picks the left one, which the
        // corners in the table expect.
        Mode->SetFillVariant(1);
        Palette->Paint();
        const auto [x, y] = corner;
        EXPECT_EQ(Shown(x, y), 0xFF8080u) << int(tool);
        // A cell is 30 wide and 24 high, so the offsets 29 and 23 reach the opposite corner: the
        // pen's frame runs from (1, 1) to (30, 24). The next check looks at the unframed middle.
        EXPECT_EQ(Shown(x + 29, y + 23), 0xFF8080u) << int(tool);
        EXPECT_EQ(Shown(x + 15, y + 12), 0xFFFFFFu) << int(tool);
    }
}

TEST_F(ToolPalette, ClickSelectsDropsTheShapeAndRepaints) {
    Mode->SetActiveWindow(&Window);
    Mode->SelectTool(ToolKind::Polygon);
    Mode->AddPolygonPoint({1, 1});
    Palette->Click(40, 30);
    EXPECT_EQ(Mode->Tool(), ToolKind::Line);
    EXPECT_EQ(Mode->PointCount(), 0);
    EXPECT_EQ(Window.Calls, (std::vector<std::string>{"RefreshView"}));
    // No Paint is called here, so these colours show that Click repainted the face by itself.
    EXPECT_EQ(Shown(45, 35), 0xFFFFFFu);
    EXPECT_EQ(Shown(15, 10), 0xA0A0A0u);
}

TEST_F(ToolPalette, LineCellTurnsTheViewBackBeforeTheRepaint) {
    Mode->SetActiveWindow(&Window);
    // With the view turned, the click on the line cell also resets the rotation and updates the
    // preview. The reset has to come before RefreshView, or the window would be redrawn at the old
    // angle.
    Window.Doc.View.SetAngle(0.5f);
    Palette->Click(40, 30);
    EXPECT_EQ(Window.Calls,
              (std::vector<std::string>{"ResetRotation", "RefreshView", "UpdatePreview"}));
    EXPECT_EQ(Window.Doc.View.Angle, 0.0f);
}

TEST_F(ToolPalette, ZoomCellsZoomAtTheViewCentreWithoutChangingTheTool) {
    Mode->SetActiveWindow(&Window);
    Mode->SelectTool(ToolKind::Hand);
    Window.Doc.View.ScrollX = 10;
    Window.Doc.View.ScrollY = 20;
    Palette->Click(10, 130);
    EXPECT_EQ(Mode->Tool(), ToolKind::Hand);
    EXPECT_EQ(Window.Doc.View.ZoomLevel, 1);
    // The middle of the 200 x 100 client at 100 %, scrolled by (10, 20).
    EXPECT_EQ(Window.Calls, (std::vector<std::string>{"RefreshView", "ZoomInAt 110,70"}));
    Window.Calls.clear();
    Palette->Click(40, 130);
    EXPECT_EQ(Window.Doc.View.ZoomLevel, 0);
    ASSERT_EQ(Window.Calls.size(), 2u);
    // rfind with position 0 matches at the start alone, so this tests the prefix and leaves the
    // coordinates open.
    EXPECT_EQ(Window.Calls[1].rfind("ZoomOutAt ", 0), 0u);
    EXPECT_EQ(Mode->Tool(), ToolKind::Hand);
    EXPECT_EQ(Mode->HandState(), DragState::Idle);
}

TEST_F(ToolPalette, ClickWithoutAWindowChangesOnlyTheToolState) {
    Mode->SelectTool(ToolKind::Polygon);
    Mode->AddPolygonPoint({1, 1});
    // A zoom cell has no tool of its own, so Polygon stays selected, yet the click still drops the
    // point begun before it.
    Palette->Click(10, 130);
    EXPECT_EQ(Mode->Tool(), ToolKind::Polygon);
    EXPECT_EQ(Mode->PointCount(), 0);
    Palette->DoubleClick(10, 110);
    EXPECT_EQ(Mode->Tool(), ToolKind::Hand);
    EXPECT_TRUE(Window.Calls.empty());
}

TEST_F(ToolPalette, DoubleClickInTheHandRowResetsTheZoom) {
    Mode->SetActiveWindow(&Window);
    Window.Doc.View.ZoomLevel = 3;
    // The point lies in the rotate cell, so the double click both selects Rotate and resets the
    // zoom from 3 to 0. Here the window is refreshed after the zoom call, not before it as with a
    // zoom cell.
    Palette->DoubleClick(40, 110);
    EXPECT_EQ(Window.Doc.View.ZoomLevel, 0);
    EXPECT_EQ(Mode->Tool(), ToolKind::Rotate);
    ASSERT_EQ(Window.Calls.size(), 2u);
    EXPECT_EQ(Window.Calls[0].rfind("ResetZoomAt ", 0), 0u);
    EXPECT_EQ(Window.Calls[1], "RefreshView");
}

TEST_F(ToolPalette, DoubleClickElsewhereIsTwoClicks) {
    Mode->SetActiveWindow(&Window);
    Window.Doc.View.ZoomLevel = 3;
    // Each call acts like one click: the zoom cell takes the level from 3 to 4, and neither y 100,
    // just above the hand row, nor the eyedropper cell resets it.
    for (auto [x, y] : {std::pair{10, 130}, {10, 100}, {10, 30}}) Palette->DoubleClick(x, y);
    EXPECT_EQ(Window.Doc.View.ZoomLevel, 4);
    EXPECT_EQ(Window.Count("RefreshView"), 3);
}

} // namespace
} // namespace velmora
