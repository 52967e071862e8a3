#include "app/ui/MainToolWindows.h"

#include "app/ui/ColorWin.h"
#include "app/ui/PenWin2.h"
#include "app/ui/ToolsWin.h"
#include "app/ui/VelmoraApp.h"

namespace velmora {

void TMainToolWindows::SetToolWindowsVisible(bool visible) {
    FApp.ToolsWindow().setVisible(visible);
    FApp.PenWindow().setVisible(visible);
    FApp.ColorWindow().setVisible(visible);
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

void TMainToolWindows::ColorShow(uint32_t colour) {
    TColorWindowCore& core = FApp.ColorWindow().Core();
    core.SetFromColor(colour);
    core.Redraw(false, colour);
}

void TMainToolWindows::ShowDocument(IDrawWindow&) {
    // The preview and layer windows take the document once they exist.
}

bool TMainToolWindows::PreviewTrackDrag() {
    return false;
}

void TMainToolWindows::DrawLayerList() {}

void TMainToolWindows::SetLayerCaption(const std::string&) {}

void TMainToolWindows::SetLayerStatus(const std::string&) {}

void TMainToolWindows::RefreshDocument(IDrawWindow& window) {
    window.Paper().Recomposite();
    window.Paper().UpdateThumbnail();
    window.RefreshView();
}

} // namespace velmora
