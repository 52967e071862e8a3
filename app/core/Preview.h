// The preview window's rules without a widget: the fit of the reduced picture,
// the red frame of the part the document window shows, the drag that moves
// the view, the rebuild after a change, and the window's stored place.
#pragma once

#include "app/core/PanelHost.h"
#include "app/core/WindowIdentity.h"
#include "app/core/WindowPlace.h"
#include "engine/Channel.h"
#include "engine/Display.h"
#include "engine/TrueCnvs.h"
#include "platform/PaintTarget.h"
#include "platform/Screen.h"

#include <array>
#include <cstdint>

namespace velmora {

class TSettingsStore;

// Colours of the window's client: beside the picture, and with no document.
inline constexpr uint32_t PreviewBackColor = 0xB4B4B4;
inline constexpr uint32_t PreviewEmptyColor = 0xF0F0F0;
inline constexpr uint32_t PreviewFrameColor = 0xFFFF0000;

// The preview picture's place in a client of cw x ch: the aspect of the W x H
// picture kept, each side at least 1, centred. Empty (all zero) for an empty
// client or picture.
TPaintRect FitPreview(int32_t imageWidth, int32_t imageHeight, int32_t clientWidth,
                      int32_t clientHeight);

struct TPreviewPoint {
    double X = 0;
    double Y = 0;
};

// The frame in preview pixels. Unturned: the rectangle (X0, Y0) .. (X1, Y1),
// clamped to the picture. Turned: the window's corners P1..P4 (top left,
// top right, bottom right, bottom left) and the dot in the middle of P1P2.
struct TPreviewFrame {
    bool Turned = false;
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    std::array<TPreviewPoint, 4> Corners{};
    TPreviewPoint Dot;
};

// The frame of a view over a picture W pixels wide shown w x h, for a document
// window client of cw x ch; k = w / W preview pixels per image pixel.
TPreviewFrame PreviewFrame(const TDisplay& view, int32_t imageWidth, int32_t previewWidth,
                           int32_t previewHeight, int32_t clientWidth, int32_t clientHeight);
// Draws it in red: 1-pixel lines unturned; smoothed lines and a disc of radius 2 turned.
void DrawPreviewFrame(TTC& canvas, const TPreviewFrame& frame);

// Where a drag to preview point (px, py) moves the view: unturned, the scroll
// bar positions M + trunc(p * s * f) - trunc(client / 2), f being image pixels
// per preview pixel; turned, the rotation centre trunc(p * f).
struct TPreviewDrag {
    bool Turned = false;
    int32_t Horizontal = 0, Vertical = 0;
    int32_t CenterX = 0, CenterY = 0;
};
TPreviewDrag PreviewDragTarget(const TDisplay& view, int32_t margin, int32_t imageWidth,
                               int32_t previewWidth, int32_t clientWidth, int32_t clientHeight,
                               int32_t px, int32_t py);

// The preview window's client as the rules see it.
class IPreviewFace {
public:
    virtual ~IPreviewFace() = default;
    // The whole client area; its size is the preview window's client size.
    virtual IPaintTarget& Client() = 0;
    virtual IPaintTarget& PaintBox() = 0;
    // Gives the paint box its place and size in the client area.
    virtual void PlacePaintBox(const TPaintRect& rect) = 0;
};

// The state of the preview window and its handlers.
class TPreviewPane {
public:
    TPreviewPane(IPreviewFace& face, IPanelHost& host, const IScreenMetrics& screen)
        : FFace(face), FHost(host), FScreen(screen) {}

    // Redraws the preview for the active document window, rebuilding the
    // reduced picture first when it is flagged; nothing while no document
    // window is active or the client is empty.
    void UpdatePreview();
    // One step of a drag: when the cursor moved since the last step, the view
    // of the active document window goes there and is refreshed.
    void TrackDrag();
    // The client painted over in the colour of no document; the next update
    // rebuilds.
    void ClearBackground();
    // The window change of the update loop: when the active document window is
    // not the one shown, it is taken, the picture rebuilt and the preview
    // updated. True then, so the other windows redraw too.
    bool ShowActiveWindow();
    void SetNeedRebuild() { FNeedRebuild = 1; }
    bool NeedRebuild() const { return FNeedRebuild != 0; }
    bool Dragging() const { return FDragging != 0; }
    // The paint box's place since the last rebuild.
    const TPaintRect& PaintBoxRect() const { return FBox; }

    // Handlers. Points are in screen pixels and in the paint box's pixels.
    void Resized() { FNeedRebuild = 1; }
    void ButtonDown(bool left, TPoint screen, TPoint box);
    // A move of the cursor over the window while a button is held.
    void MouseMove(TPoint screen, TPoint box);
    void ButtonUp();
    // Alt released in this window: a turned view turns back to angle 0.
    void AltReleased();

private:
    void Rebuild(TPaper& paper, int32_t clientWidth, int32_t clientHeight);

    IPreviewFace& FFace;
    IPanelHost& FHost;
    const IScreenMetrics& FScreen;
    uint8_t FDragging = 0;
    TPoint FDragLast{0, 0};
    uint8_t FNeedRebuild = 1;
    TWindowWatch FShownChild;
    // The cursor as the last button-down or move saw it.
    TPoint FCursor{0, 0};
    TPoint FCursorInBox{0, 0};
    TPaintRect FBox;
};

inline constexpr TWindowPlace PreviewDefaultPlace{0, 40, 124, 135};
// PreviewX, PreviewY, PreviewWidth, PreviewHeight, each its default when absent.
TWindowPlace ReadPreviewPlace(const TSettingsStore& settings);
void WritePreviewPlace(TSettingsStore& settings, const TWindowPlace& place);

} // namespace velmora
