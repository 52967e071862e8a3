// The canvas dialogs' view of the main window: the active document window,
// new document windows, and what follows a new or changed canvas.
#pragma once

#include "app/core/CanvasDialogs.h"

namespace velmora {

class IDocumentHost;
class IFileDocWindow;

class TDocumentCanvasHost final : public ICanvasDialogHost {
public:
    explicit TDocumentCanvasHost(IDocumentHost& host) : FHost(host) {}

    TDocSession* ActiveSession() override;
    TDocSession* CreateDocument() override;
    void ShowNewDocument(TDocSession& session) override;
    void ShowChangedCanvas(TDocSession& session) override;

private:
    // The active window when it shows the session.
    IFileDocWindow* WindowOf(const TDocSession& session);

    IDocumentHost& FHost;
};

} // namespace velmora
