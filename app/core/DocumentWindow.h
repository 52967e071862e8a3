// What the tools need of a document window: its document, its client area and
// the view commands. The document window's rules (TDrawWinLogic) implement it;
// tests use a fake.
#pragma once

#include "app/core/CursorSlots.h"
#include "engine/Paper.h"
#include "platform/PaintTarget.h"

#include <cstdint>

namespace velmora {

class IDocumentWindow {
public:
    virtual ~IDocumentWindow() = default;

    // The document shown, with its view.
    virtual TPaper& Paper() = 0;
    // The client area; the rubber band is drawn straight onto it.
    virtual IPaintTarget& Surface() = 0;

    // Lays out the scroll bars and paints the whole view.
    virtual void RefreshView() = 0;
    // Lays out the scroll bars and paints the image rectangle from the composite.
    virtual void RefreshRect(int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    // Turns a turned view back to angle 0, keeping the picture in the middle of the
    // window where it was; the caller repaints.
    virtual void ResetRotation() = 0;
    // One zoom level in or out, or back to 100 %, centred on the image point; refit
    // sizes the window to the picture first.
    virtual void ZoomInAt(bool refit, int32_t x, int32_t y) = 0;
    virtual void ZoomOutAt(bool refit, int32_t x, int32_t y) = 0;
    virtual void ResetZoomAt(bool refit, int32_t x, int32_t y) = 0;
    // The preview window shows this window's view again.
    virtual void UpdatePreview() = 0;

    // Records the move of the active layer by (dx, dy) image pixels and applies it
    // (an undo entry of the whole layer, the offset), under the hourglass; refused,
    // with nothing recorded or moved, when the window may not record now. Either way
    // the composite and the thumbnail are rebuilt, so no moved preview stays.
    virtual void MoveActiveLayer(int32_t dx, int32_t dy) = 0;

    virtual void SetCursor(TCursorSlot slot) = 0;
};

} // namespace velmora
