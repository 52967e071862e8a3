/*
 * Turns clicks on the palette into actions on the active window and a tool choice in the shared
 * TToolMode. The window is handled first, then the tool is selected, and painting comes last so
 * that the face shows the new tool. A double click runs through Click as well.
 */
#include "app/core/ToolPalette.h"

namespace velmora {

namespace {

TPoint ViewCentre(IDocumentWindow& window) {
    const TPaintSize client = window.Surface().ClientSize();
    TPoint c{0, 0};
    window.Paper().View.GetViewCenter(client.Width, client.Height, c.X, c.Y);
    return c;
}

bool InHandRow(int32_t x, int32_t y) {
    return x >= 1 && x <= 62 && y >= 101 && y <= 124;
}

} // namespace

void TToolPalette::Click(int32_t x, int32_t y) {
    FMode.ClearShape();
    if (IDocumentWindow* window = FMode.ActiveWindow()) {
        // Read before ResetRotation, after which the view would no longer count as turned and the
        // preview update would be skipped.
        const bool turnBack = TToolMode::HitLineCell(x, y) && window->Paper().View.IsTurned();
        if (turnBack) window->ResetRotation();
        window->RefreshView();
        if (turnBack) window->UpdatePreview();
        if (TToolMode::HitZoomInCell(x, y)) {
            const TPoint c = ViewCentre(*window);
            window->ZoomInAt(false, c.X, c.Y);
        } else if (TToolMode::HitZoomOutCell(x, y)) {
            const TPoint c = ViewCentre(*window);
            window->ZoomOutAt(false, c.X, c.Y);
        }
    }
    FMode.SelectToolAt(x, y);
    Paint();
}

void TToolPalette::DoubleClick(int32_t x, int32_t y) {
    IDocumentWindow* window = FMode.ActiveWindow();
    if (window != nullptr && InHandRow(x, y)) {
        const TPoint c = ViewCentre(*window);
        window->ResetZoomAt(false, c.X, c.Y);
    }
    Click(x, y);
}

} // namespace velmora
