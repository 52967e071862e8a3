// The Edit and View menus' document commands over the active document
// window: undo's rule, copy and paste through the clipboard, the paper
// colour, the six whole-picture operations, zoom and the replay stop, with the
// rules that enable them. Each handler asks the document session again, since
// a shortcut fires without the menu's open handler.
#pragma once

#include "app/core/DocSession.h"

#include <cstdint>
#include <functional>

namespace velmora {

class IDocumentHost;
class IDocumentWindow;
class IFileDocWindow;
class IMessageBoxes;
class IPictureClipboard;
class TLocalize;
class TStroke;

// What the Edit and View menus offer for a document (Edit1Click, Show1Click).
struct TEditMenuState {
    bool Undo = false;
    // Paste, canvas size, resolution, paper colour and the six operations.
    bool Canvas = false;
    bool Copy = false;
    bool StopReplay = false;
};

// No document: nothing. Undo while the window may record and its active
// layer has an undo step; the canvas items for an offline document that may
// record; stop while the window replays.
TEditMenuState EditMenuState(const TDocSession* session);

// One zoom level in or out at the view's centre, without refit; false at the
// first or last level.
bool ZoomAtViewCenter(IDocumentWindow& window, bool in);

struct TEditServices {
    const TLocalize& Texts;
    IMessageBoxes& Boxes;
    IPictureClipboard& Clipboard;
    IDocumentHost& Host;
    const TStroke& Brush;
    // After an operation that changed the whole picture.
    std::function<void(IFileDocWindow& window, bool refit)> RefreshDocument;
    // The colour window shows the colour $RRGGBB.
    std::function<void(uint32_t colour)> ShowColour;
};

class TEditCommands {
public:
    explicit TEditCommands(const TEditServices& services) : F(services) {}

    TEditMenuState MenuState() const;

    // The composite picture at 100 % onto the clipboard; nothing recorded.
    void CopyItemClick();
    // The clipboard picture into the active layer, after the question.
    void PasteItemClick();
    // The brush colour becomes the paper colour.
    void PaperColorItemClick();
    // VFlip, HFlip, Rotate180, NegaPosi, RotateRight and RotateLeft.
    void PictureOpItemClick(TPictureOp op);
    // The active window's replay stops at the next update.
    void EventStopItemClick();

private:
    IFileDocWindow* Active() const;

    TEditServices F;
};

} // namespace velmora
