/*
 * Moves a document window to its place, fits it to the image, sets its scroll bars and then
 * redraws the window, its caption and the layer list.
 */
#include "app/core/SharedDocumentPlace.h"

namespace velmora {

void PlaceSharedDocument(IFileDocWindow& window, IDocumentHost& host) {
    // With three document windows the offset is 16 * 3 = 48.
    const int32_t at = SharedDocumentStep * host.DocumentWindowCount();
    window.MoveTo(at, at);
    TPaper& paper = window.Session().FPaper;
    int32_t width = 0, height = 0;
    if (paper.View.FitWindowToImage(paper.GetWidth(), paper.GetHeight(), width, height))
        window.SetClientSize(width, height);
    // The bars take their ranges for the fitted window first.
    window.RefreshView();
    window.SetBarPositions(CentredBarPosition(window.HBarMaximum(), paper.GetWidth()),
                           CentredBarPosition(window.VBarMaximum(), paper.GetHeight()));
    // The bars have moved since the repaint above.
    window.RefreshView();
    window.SetCaption(paper.GetTitle());
    host.DrawLayerList();
}

} // namespace velmora
