/*
 * Forwards the requests of the preview and layer list windows to the main window and its file
 * commands.
 */
#include "app/ui/MainPanelHost.h"

#include "app/ui/DrawWin.h"
#include "app/ui/Main.h"

namespace velmora {

IPanelDocument* TMainPanelHost::ActiveDocument() {
    // ActiveDocument decides whether there is anything to show; without a document the active
    // child is not asked and null comes back.
    TDrawWindow* active = FMain.ActiveDocument() != nullptr ? FMain.ActiveChild() : nullptr;
    return active != nullptr ? &active->Logic() : nullptr;
}

void TMainPanelHost::RefreshDocument() {
    if (IFileDocWindow* active = FMain.ActiveDocument())
        FMain.Files().RefreshDocument(*active, false);
}

void TMainPanelHost::ActivateMainWindow() {
    FMain.ActivateMainWindow();
}

void TMainPanelHost::SetBusy(bool busy) {
    FMain.SetBusy(busy);
}

int32_t TMainPanelHost::LayersPerMember() const {
    return FMain.LayersPerMember();
}

} // namespace velmora
