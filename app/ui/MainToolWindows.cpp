/*
 * Carries out the tool window requests of the shortcut, pen and update-loop code. The windows are
 * fetched from the application at each call, so nothing about them is stored here. Brush and
 * colour requests go to the core object inside the window, while a document refresh goes through
 * the main window's panel host.
 */
#include "app/ui/MainToolWindows.h"

#include "app/ui/ColorWin.h"
#include "app/ui/LayerWin.h"
#include "app/ui/Main.h"
#include "app/ui/PenWin2.h"
#include "app/ui/PreviewWin.h"
#include "app/ui/ToolsWin.h"
#include "app/ui/VelmoraApp.h"

namespace velmora {

void TMainToolWindows::SetToolWindowsVisible(bool visible) {
    FApp.ToolsWindow().setVisible(visible);
    FApp.PenWindow().setVisible(visible);
    FApp.ColorWindow().setVisible(visible);
    FApp.LayerWindow().setVisible(visible);
    FApp.PreviewWindow().setVisible(visible);
}

void TMainToolWindows::DrawPalette() {
    FApp.ToolsWindow().DrawPalette();
}

void TMainToolWindows::BrushSelectTool(int32_t column) {
    FApp.PenWindow().Core().SelectTool(column);
}

int32_t TMainToolWindows::BrushPresetIndex() const {
    return FApp.PenWindow().Core().GetPresetIndex();
}

void TMainToolWindows::BrushPrevPreset() {
    FApp.PenWindow().Core().PrevPreset();
}

void TMainToolWindows::BrushNextPreset() {
    FApp.PenWindow().Core().NextPreset();
}

void TMainToolWindows::BrushRedraw(const TStroke& brush, bool withCaption) {
    FApp.PenWindow().Core().Redraw(brush, withCaption);
}

// Takes the colour over into the window's core before redrawing; ColorRedraw skips that first
// step.
void TMainToolWindows::ColorShow(uint32_t colour) {
    TColorWindowCore& core = FApp.ColorWindow().Core();
    core.SetFromColor(colour);
    core.Redraw(false, colour);
}

void TMainToolWindows::ColorRedraw(uint32_t colour) {
    FApp.ColorWindow().Core().Redraw(false, colour);
}

bool TMainToolWindows::ShowDocument(IDrawWindow& window) {
    // The preview decides: if it reports false, the layer list is left as it was and the caller
    // gets false too.
    if (!FApp.PreviewWindow().ShowActiveWindow()) return false;
    FApp.LayerWindow().DrawLayerList(&window.Paper());
    return true;
}

bool TMainToolWindows::PreviewTrackDrag() {
    TPreviewWindow& preview = FApp.PreviewWindow();
    // The tracking step runs first, so the result tells whether a drag is still going on after it.
    preview.TrackDrag();
    return preview.Pane().Dragging();
}

void TMainToolWindows::DrawLayerList(IDrawWindow& window) {
    FApp.LayerWindow().DrawLayerList(&window.Paper());
}

void TMainToolWindows::SetLayerCaption(const std::string& caption) {
    FApp.LayerWindow().SetCaption(caption);
}

void TMainToolWindows::SetLayerStatus(const std::string& status) {
    FApp.LayerWindow().SetStatusText(status);
}

// The window argument is not used; the panel host refreshes the main window's active document, and
// does nothing without one.
void TMainToolWindows::RefreshDocument(IDrawWindow&) {
    FApp.MainWindow().PanelHost().RefreshDocument();
}

} // namespace velmora
