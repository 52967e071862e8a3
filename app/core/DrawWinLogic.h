// The rules of a document window: its fields, its view operations, and what
// each mouse, wheel and key event does with the tool state, the document and
// its recorders. The widget only translates its toolkit's events into these
// calls and carries out what IDrawWinWidget asks.
#pragma once

#include "app/core/CursorSlots.h"
#include "app/core/DocSession.h"
#include "app/core/DocumentWindow.h"
#include "app/core/DrawView.h"
#include "app/core/PanelHost.h"
#include "app/core/WindowIdentity.h"
#include "platform/CursorPos.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora {

class IClock;
class IMessageBoxes;
class IScreenMetrics;
class TDrawWinLogic;
class TLocalize;
class TStroke;
class TToolMode;

// Where the document windows hand the pen's moves and ups made with the mouse:
// the pen input, which paints and records the strokes. Points are client
// points of the window unless fromScreen.
class IPenInput {
public:
    virtual ~IPenInput() = default;
    // The tablet drives the pen (its library is loaded and the pen is in its
    // context): the mouse moves leave the pen alone.
    virtual bool TabletInContext() const = 0;
    virtual void PenMove(TDrawWinLogic& window, int32_t x, int32_t y, float pressure,
                         float altitude, bool fromScreen) = 0;
    // Ends a stroke that is still open.
    virtual void PenUp(TDrawWinLogic& window, int32_t x, int32_t y, float altitude,
                       bool fromScreen) = 0;
};

// What every document window shares: the program's brush, tool state, clock,
// cursor position, screen, message boxes and texts, and the hooks into the
// other windows. The main window owns it; an empty hook does nothing.
struct TDrawWinServices {
    TDrawWinServices(TStroke& brush, const IClock& clock, const ICursorPos& cursor,
                     const IScreenMetrics& screen, IMessageBoxes& boxes, const TLocalize& texts)
        : Brush(brush), Clock(clock), Cursor(cursor), Screen(screen), Boxes(boxes), Texts(texts) {}

    TStroke& Brush;
    const IClock& Clock;
    const ICursorPos& Cursor;
    const IScreenMetrics& Screen;
    IMessageBoxes& Boxes;
    const TLocalize& Texts;
    // The tool palette's tool state; until it exists the windows ignore the
    // mouse and the keys.
    TToolMode* Tools = nullptr;
    // None: the pen only arms.
    IPenInput* PenInput = nullptr;
    // The brush colour changed: the colour window shows it.
    std::function<void()> BrushColorChanged;
    // The brush window redraws, its caption included.
    std::function<void()> RedrawBrushWindow;
    // The preview window shows the active window's view again.
    std::function<void()> UpdatePreview;
    // A document window went: the layer list shows no document, the preview
    // window is cleared.
    std::function<void()> ClearLayerList;
    std::function<void()> ClearPreview;
    std::function<void(bool on)> SetUpdateMode;
    // Runs for every window in FormDestroy while its document still exists:
    // the network session ends here when it is this window's (networked, or
    // its session lost the host), with the offer to save the session log.
    std::function<void(TDrawWinLogic& window)> NetworkWindowDestroyed;
    // A close the user confirmed: true when the network session takes it
    // over, so that the window goes later, after its network branch ran.
    std::function<bool(TDrawWinLogic& window)> TakeNetworkClose;
};

// What the rules ask of the widget.
class IDrawWinWidget {
public:
    virtual ~IDrawWinWidget() = default;
    // The client area, which the document is painted onto.
    virtual IPaintTarget& Client() = 0;
    virtual int32_t HBarPosition() const = 0;
    virtual int32_t VBarPosition() const = 0;
    // Places, ranges and shows or hides the two bars as laid out, each bar's
    // range before its position; no scroll notice results.
    virtual void ApplyBars(const TViewLayout& layout) = 0;
    // Both positions, kept inside the bars' ranges; no scroll notice results.
    virtual void SetBarPositions(int32_t horizontal, int32_t vertical) = 0;
    // The client point of a screen point.
    virtual TPoint ScreenToClient(TScreenPoint p) const = 0;
    // Neither maximised nor minimised.
    virtual bool IsNormalState() const = 0;
    virtual void ShowNormal() = 0;
    virtual void SetClientSize(int32_t width, int32_t height) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetCursor(TCursorSlot slot) = 0;
    // The hourglass on (true) and back off.
    virtual void SetBusy(bool busy) = 0;
};

enum class TMouseButton : uint8_t { Left, Right, Middle };

// The tool state sees it as IDocumentWindow, the preview and layer list
// windows as IPanelDocument.
class TDrawWinLogic final : public IDocumentWindow, public IPanelDocument {
public:
    TDrawWinLogic(IDrawWinWidget& widget, TDrawWinServices& services);
    ~TDrawWinLogic() override;
    TDrawWinLogic(const TDrawWinLogic&) = delete;
    TDrawWinLogic& operator=(const TDrawWinLogic&) = delete;

    // The document, its recorders, replay brushes and session log, the
    // counters and the pen cursor; the document gets its canvas from the
    // window's creator.
    void FormCreate();
    // The document session freed (the network's part first), the tool state
    // let go of this window, the layer list and preview cleared.
    void FormDestroy();
    // The close question; true when the window is to go now (false too when
    // the network session took the close over).
    bool FormClose();
    void FormActivate();
    void FormResize() { RefreshView(); }
    // The user moved a scroll bar.
    void ScrollBarScroll();

    bool HasSession() const { return FSession != nullptr; }
    // The document its creator read before the window is shown, in place of
    // the empty one FormCreate made.
    void AdoptSession(std::unique_ptr<TDocSession> session) { FSession = std::move(session); }
    TDocSession& Session() override { return *FSession; }
    const TDocSession& Session() const { return *FSession; }
    const TWindowIdentity& Identity() const override { return FIdentity; }

    // Client point of the last button-down.
    int32_t FDownX = 0;
    int32_t FDownY = 0;
    // A double click closed a polygon: the next button-down is ignored.
    bool FSkipMouseDown = false;
    // The left button went down in this window and has not come up yet.
    bool FPenArmed = false;
    // FAltDownTime and FAltDownCount.
    TAltTap FAlt;
    TWheelSteps FWheel;

    // The operations for the other windows.
    void RefreshView() override;
    void RefreshRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void RecompositeAll() override;
    void RecompositeRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void ResetRotation() override;
    void UndoActiveLayer();
    void ZoomInAt(bool refit, int32_t x, int32_t y) override;
    void ZoomOutAt(bool refit, int32_t x, int32_t y) override;
    void ResetZoomAt(bool refit, int32_t x, int32_t y) override;
    void CenterOn(bool refit, int32_t x, int32_t y);
    // Mapping Z: the image point of a client point for zooming.
    TPoint ZoomPoint(int32_t x, int32_t y) const;
    // The bars' positions (x horizontal, y vertical); the hand drag and the
    // preview move the view with SetScrollPositions, then repaint.
    TPoint ScrollPositions() const;
    void SetScrollPositions(int32_t horizontal, int32_t vertical) override;
    // A screen point (the tablet's, the cursor's) in client coordinates.
    TPoint ScreenToClient(TScreenPoint p) const { return FWidget.ScreenToClient(p); }
    TPaintSize ClientSize() const;
    TPaintSize ViewClientSize() const override { return ClientSize(); }

    // The events. Points are client points.
    void MouseDown(TMouseButton button, int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp(TMouseButton button, int32_t x, int32_t y);
    void DoubleClick(int32_t x, int32_t y);
    // A wheel turn (positive away from the user) at a client point.
    void Wheel(int32_t delta, int32_t x, int32_t y);
    // Every key-down, auto-repeats included; forward hands it to the shortcuts.
    void KeyDown(int key, const std::function<void()>& forward);
    // A key-up that is no auto-repeat.
    void KeyUp(int key);

    // IDocumentWindow
    TPaper& Paper() override { return FSession->FPaper; }
    IPaintTarget& Surface() override { return FWidget.Client(); }
    void UpdatePreview() override;
    void MoveActiveLayer(int32_t dx, int32_t dy) override;
    void SetCursor(TCursorSlot slot) override { FWidget.SetCursor(slot); }

private:
    // The tool state when the window can take input: a document with a canvas
    // and the palette's tool state.
    TToolMode* InputTools();
    TViewFrame Frame() const;
    // The scroll bars laid out from their positions, the grey bands painted.
    void Layout();
    void Apply(const TViewLayout& layout);
    TPoint ClientToImage(int32_t x, int32_t y) const;
    void EndLayerMove(TToolMode& tools);
    void CommitLine(TToolMode& tools, int32_t x, int32_t y);
    void CommitRect(TToolMode& tools, int32_t x, int32_t y);

    IDrawWinWidget& FWidget;
    TDrawWinServices& FServices;
    std::unique_ptr<TDocSession> FSession;
    TWindowIdentity FIdentity;
};

} // namespace velmora
