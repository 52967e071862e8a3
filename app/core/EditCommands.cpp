/*
 * Turns menu and shortcut commands into changes on the active document's session, then brings its
 * pictures and window up to date. Each handler fetches the active window afresh and returns
 * silently when there is none or its session refuses the edit. After a change the order is
 * composite, thumbnail, then repaint, because the later steps show what the earlier ones computed;
 * the paper colour leaves this to the RefreshDocument hook.
 */
#include "app/core/EditCommands.h"

#include "app/core/DocumentWindow.h"
#include "app/core/FileCommands.h"
#include "app/core/Localize.h"
#include "app/core/MessageBoxes.h"
#include "app/core/PictureClipboard.h"
#include "engine/Stroke.h"

namespace velmora {

TEditMenuState EditMenuState(const TDocSession* session) {
    TEditMenuState state;
    if (session == nullptr) return state;
    const TPaper& paper = session->FPaper;
    state.Copy = paper.HasCanvas();
    // The layers are reached only after MayRecordEdit has agreed, so this order of the two tests
    // matters.
    state.Undo = session->MayRecordEdit() && paper.Layers->CanUndo(paper.Layers->GetActiveIndex());
    state.Canvas = session->MayChangeCanvas();
    state.StopReplay = session->FReplaying;
    return state;
}

bool ZoomAtViewCenter(IDocumentWindow& window, bool in) {
    TDisplay& view = window.Paper().View;
    // At the last level the function returns before touching the view, so the caller can tell that
    // nothing changed.
    if (in ? !view.CanZoomIn() : !view.CanZoomOut()) return false;
    const TPaintSize client = window.Surface().ClientSize();
    int32_t x = 0, y = 0;
    view.GetViewCenter(client.Width, client.Height, x, y);
    if (in)
        window.ZoomInAt(false, x, y);
    else
        window.ZoomOutAt(false, x, y);
    return true;
}

IFileDocWindow* TEditCommands::Active() const {
    return F.Host.ActiveDocument();
}

TEditMenuState TEditCommands::MenuState() const {
    IFileDocWindow* window = Active();
    return EditMenuState(window != nullptr ? &window->Session() : nullptr);
}

void TEditCommands::CopyItemClick() {
    IFileDocWindow* window = Active();
    if (window == nullptr || !window->Session().FPaper.HasCanvas()) return;
    TPaper& paper = window->Session().FPaper;
    // The composite is rebuilt before it is handed over, so the clipboard gets the current layers.
    // Only a canvas is required, so copying also works while a replay runs.
    window->RecompositeAll();
    paper.UpdateThumbnail();
    F.Clipboard.SetPicture(paper.Composite);
    window->RefreshView();
}

void TEditCommands::PasteItemClick() {
    IFileDocWindow* window = Active();
    if (window == nullptr || !window->Session().MayChangeCanvas()) return;
    const TInterfaceTexts& t = F.Texts.Texts();
    // Tested before the question, so nobody is asked to give up the recorded events when there is
    // no picture to paste.
    if (!F.Clipboard.PictureSize()) {
        F.Boxes.Warning(t.MsgClipboardNotBitmap, {}, true);
        return;
    }
    if (!F.Boxes.Question(t.MsgEventsLostConfirm)) return;
    TDocSession& session = window->Session();
    TPaper& paper = session.FPaper;
    const std::optional<TTC> picture = F.Clipboard.Picture(paper.GetWidth(), paper.GetHeight());
    if (!picture || !session.PastePicture(*picture)) return;
    paper.Recomposite();
    paper.UpdateThumbnail();
    window->RefreshView();
    window->SetCaption(paper.GetTitle());
}

void TEditCommands::PaperColorItemClick() {
    IFileDocWindow* window = Active();
    if (window == nullptr) return;
    const uint32_t colour = PixelToColor(F.Brush.Color);
    if (!window->Session().SetPaperColor(colour)) return;
    F.RefreshDocument(*window, false);
    F.ShowColour(colour);
}

void TEditCommands::PictureOpItemClick(TPictureOp op) {
    IFileDocWindow* window = Active();
    if (window == nullptr || !window->Session().MayChangeCanvas()) return;
    F.Host.SetBusy(true);
    if (window->Session().ApplyPictureOp(op)) {
        TPaper& paper = window->Session().FPaper;
        paper.Recomposite();
        paper.UpdateThumbnail();
        // Only the quarter turns ask for a refit, since they swap the sides: 640 x 480 becomes 480
        // x 640. The other operations keep the size.
        F.RefreshDocument(*window, op == TPictureOp::RotateRight || op == TPictureOp::RotateLeft);
    }
    F.Host.SetBusy(false);
}

void TEditCommands::EventStopItemClick() {
    IFileDocWindow* window = Active();
    // Only a flag is raised here; the replay itself has to notice it.
    if (window != nullptr && window->Session().FReplaying) window->Session().FStopRequested = true;
}

} // namespace velmora
