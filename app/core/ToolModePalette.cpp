// The tool palette's face, cells and hit tests.
#include "app/core/ToolMode.h"

namespace velmora {

namespace {

constexpr int32_t CellWidth = 30;
constexpr int32_t DimHeight = 25;
constexpr uint8_t DimOpacity = 96;
constexpr uint32_t FrameColour = 0xFFFF0000u;
constexpr uint8_t FrameOpacity = 128;

// Left edges of the two columns.
constexpr int32_t ColumnX[2] = {1, 32};

struct TCellPlace {
    int32_t Column = 0;
    int32_t Row = 0; // 0 the top row
};

// Top of a row's dimmed rectangle and of its frame.
int32_t DimTop(int32_t row) {
    return row == 0 ? 1 : 25 * row;
}
// Row 4 gives 101; with the frame's 24 pixels that is 101 to 124, the same lines PaletteCellAt
// accepts for the row.
int32_t FrameTop(int32_t row) {
    return 25 * row + 1;
}

bool InRange(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

} // namespace

// Finds the column from x, then the row from y. The lines between rows select nothing: (10, 50)
// gives None, (10, 51) gives RectFill.
TPaletteCell PaletteCellAt(int32_t x, int32_t y) {
    static constexpr TPaletteCell cells[6][2] = {
        {TPaletteCell::Pen, TPaletteCell::Move},
        {TPaletteCell::Eyedropper, TPaletteCell::Line},
        {TPaletteCell::RectFill, TPaletteCell::RectErase},
        {TPaletteCell::PolygonFill, TPaletteCell::PolygonErase},
        {TPaletteCell::Hand, TPaletteCell::Rotate},
        {TPaletteCell::ZoomIn, TPaletteCell::ZoomOut},
    };
    int32_t column = -1;
    if (InRange(x, 1, 31)) column = 0;
    if (InRange(x, 32, 62)) column = 1;
    if (column < 0) return TPaletteCell::None;
    // The top row is a pixel taller on the left.
    if (column == 0 ? InRange(y, 0, 25) : InRange(y, 1, 24)) return cells[0][column];
    for (int32_t row = 1; row < 6; ++row)
        if (InRange(y, 25 * row + 1, 25 * row + 24)) return cells[row][column];
    return TPaletteCell::None;
}

// Must cover the same area as the Line entry of PaletteCellAt, row 1 on the right:
// TToolPalette::Click turns the view back by this test, while SelectToolAt picks the tool by the
// table.
bool TToolMode::HitLineCell(int32_t x, int32_t y) {
    return InRange(x, 32, 62) && InRange(y, 26, 49);
}

// Row 5 of the table, from 25 * 5 + 1 = 126. TToolPalette::Click does the zooming; SelectToolAt
// keeps the current tool for these cells.
bool TToolMode::HitZoomInCell(int32_t x, int32_t y) {
    return InRange(x, 1, 31) && InRange(y, 126, 149);
}

bool TToolMode::HitZoomOutCell(int32_t x, int32_t y) {
    return InRange(x, 32, 62) && InRange(y, 126, 149);
}

void TToolMode::SelectToolAt(int32_t x, int32_t y) {
    // Comes before the switch, which arms the drag of the newly chosen tool; run afterwards, the
    // reset would undo that.
    ResetDrags();
    const TPaletteCell cell = PaletteCellAt(x, y);
    switch (cell) {
    case TPaletteCell::Pen:
        FTool = ToolKind::Pen;
        break;
    case TPaletteCell::Move:
        FTool = ToolKind::Move;
        FMoveState = DragState::Armed;
        break;
    case TPaletteCell::Eyedropper:
        FTool = ToolKind::Eyedropper;
        FEyedropperState = DragState::Armed;
        break;
    case TPaletteCell::Line:
        FTool = ToolKind::Line;
        break;
    case TPaletteCell::RectFill:
    case TPaletteCell::RectErase:
        FTool = ToolKind::Rect;
        // 1 fills and 0 erases; DrawPalette reads the same value to choose the column it lights.
        FFillVariant = cell == TPaletteCell::RectFill ? 1 : 0;
        break;
    case TPaletteCell::PolygonFill:
    case TPaletteCell::PolygonErase:
        FTool = ToolKind::Polygon;
        FFillVariant = cell == TPaletteCell::PolygonFill ? 1 : 0;
        break;
    case TPaletteCell::Hand:
        FTool = ToolKind::Hand;
        FHandState = DragState::Armed;
        break;
    case TPaletteCell::Rotate:
        FTool = ToolKind::Rotate;
        FRotateState = DragState::Armed;
        break;
    case TPaletteCell::ZoomIn:
    case TPaletteCell::ZoomOut:
    case TPaletteCell::None:
        break;
    }
}

// The frame is 30 by 24 pixels with (x, y) as its top left corner: for (32, 26) the right edge is
// 61 and the bottom 49.
void TToolMode::DrawCellFrame(int32_t x, int32_t y) {
    const int32_t right = x + CellWidth - 1, bottom = y + 23;
    for (int32_t i = x; i <= right; ++i) {
        FPalette.DrawPixel(i, y, FrameColour, FrameOpacity);
        FPalette.DrawPixel(i, bottom, FrameColour, FrameOpacity);
    }
    // Leaves out the corners, which the horizontal edges have drawn: a second half-opaque pass
    // would make them stronger.
    for (int32_t j = y + 1; j < bottom; ++j) {
        FPalette.DrawPixel(x, j, FrameColour, FrameOpacity);
        FPalette.DrawPixel(right, j, FrameColour, FrameOpacity);
    }
}

void TToolMode::DrawPalette(IPaintTarget& target) {
    // Starts from the plain art at each paint, since dimming and frame are blended into FPalette
    // and would pile up.
    FPaletteArt.CopyTo(FPalette, 0, 0);
    const int32_t side = FFillVariant == 1 ? 0 : 1;
    // Matches no cell, so a tool without a case below would leave the whole palette dimmed and
    // unframed.
    TCellPlace lit{-1, -1};
    switch (FTool) {
    case ToolKind::Pen:
        lit = {0, 0};
        break;
    case ToolKind::Move:
        lit = {1, 0};
        break;
    case ToolKind::Eyedropper:
        lit = {0, 1};
        break;
    case ToolKind::Line:
        lit = {1, 1};
        break;
    case ToolKind::Rect:
        lit = {side, 2};
        break;
    case ToolKind::Polygon:
        lit = {side, 3};
        break;
    case ToolKind::Hand:
        lit = {0, 4};
        break;
    case ToolKind::Rotate:
        lit = {1, 4};
        break;
    }
    for (int32_t row = 0; row < 6; ++row)
        for (int32_t column = 0; column < 2; ++column)
            if (row != lit.Row || column != lit.Column)
                FPalette.BlendFillRect(ColumnX[column], DimTop(row), CellWidth, DimHeight, 0,
                                       DimOpacity);
    if (lit.Row >= 0) DrawCellFrame(ColumnX[lit.Column], FrameTop(lit.Row));
    FPalette.DrawToWindow(target, 0, 0, false);
}

} // namespace velmora
