/*
 * Connects the canvas dialogs to the document windows, asking the host for the active window on
 * each call instead of keeping one. Both show methods do nothing unless the given session belongs
 * to the window active at that moment.
 */
#include "app/core/CanvasHost.h"

#include "app/core/DocSession.h"
#include "app/core/FileCommands.h"

#include <memory>

namespace velmora {

IFileDocWindow* TDocumentCanvasHost::WindowOf(const TDocSession& session) {
    // Sessions are compared by address, so an equal but separate session does not match.
    IFileDocWindow* active = FHost.ActiveDocument();
    return active != nullptr && &active->Session() == &session ? active : nullptr;
}

TDocSession* TDocumentCanvasHost::ActiveSession() {
    IFileDocWindow* active = FHost.ActiveDocument();
    return active != nullptr ? &active->Session() : nullptr;
}

TDocSession* TDocumentCanvasHost::CreateDocument() {
    if (IFileDocWindow* active = FHost.ActiveDocument(); active && active->IsMaximized())
        active->ShowNormal();
    // The caption stays empty until ShowNewDocument sets it from the paper's title.
    return &FHost.CreateChild(std::make_unique<TDocSession>(), std::string()).Session();
}

void TDocumentCanvasHost::ShowNewDocument(TDocSession& session) {
    IFileDocWindow* window = WindowOf(session);
    if (window == nullptr) return;
    FitToImage(*window);
    PlaceNewWindow(FHost, *window);
    // The bars moved without a repaint: the picture shows at their place.
    window->RecompositeAll();
    window->SetCaption(session.FPaper.GetTitle());
}

void TDocumentCanvasHost::ShowChangedCanvas(TDocSession& session) {
    IFileDocWindow* window = WindowOf(session);
    if (window == nullptr) return;
    window->SetCaption(session.FPaper.GetTitle());
    // Only the fit and the move depend on the normal state; the caption and the repaints happen in
    // any state.
    if (window->IsNormalState()) {
        FitToImage(*window);
        window->MoveTo(0, 0);
    }
    window->RecompositeAll();
    FHost.DrawLayerList();
    FHost.UpdatePreview();
}

} // namespace velmora
