// What the main window's update loop, pen input and shortcuts need of the
// windows around them: the document windows, the tool windows, the network
// session and the drive of the tick. The windows implement these; tests use fakes.
#pragma once

#include "app/core/DocSession.h"
#include "app/core/DocumentWindow.h"
#include "platform/CursorPos.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class TStroke;

// A document window as the main window's rules see it.
class IDrawWindow : public IDocumentWindow {
public:
    // The document with its recorders, replay brushes and counters.
    virtual TDocSession& Session() = 0;
    TPaper& Paper() override { return Session().FPaper; }
    // The left button went down in this window and has not come up yet.
    virtual bool PenArmed() const = 0;
    // A screen point in the coordinates of the client area (Surface).
    virtual TScreenPoint ScreenToClient(TScreenPoint p) const = 0;
    // The screen point lies on the client area and no other window covers it.
    virtual bool ShowsScreenPoint(TScreenPoint p) const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void GetScrollPositions(int32_t& h, int32_t& v) const = 0;
    // Both scroll bars at these positions; the caller refreshes the view.
    virtual void SetScrollPositions(int32_t h, int32_t v) = 0;
    virtual void HideScrollBars() = 0;
};

// The top-level window that has the focus.
enum class TActiveTop : uint8_t {
    Main,       // the main window (a document window has the focus, or none)
    ToolWindow, // the tool palette, brush, colour, layer or preview window
    Other,      // a dialog, a message box, another program, or none
};

// The main window's document windows.
class IDrawWindows {
public:
    virtual ~IDrawWindows() = default;
    // The document window being edited, or none.
    virtual IDrawWindow* ActiveDrawWindow() const = 0;
    virtual std::vector<IDrawWindow*> DrawWindows() const = 0;
    virtual TActiveTop ActiveTopLevel() const = 0;
    // The application is the active one.
    virtual bool AppActive() const = 0;
};

// The tool windows, as far as the rules reach them. A window that is not
// there ignores its calls.
class IToolWindows {
public:
    virtual ~IToolWindows() = default;
    // Tool palette, brush, colour, layer and preview window, in this order.
    virtual void SetToolWindowsVisible(bool visible) = 0;
    // The tool palette shows the current tool again.
    virtual void DrawPalette() = 0;
    // Brush window: selects a tool column (it sets the current brush's kind
    // and loads the column's preset), the column's preset index and its steps.
    virtual void BrushSelectTool(int32_t column) = 0;
    virtual int32_t BrushPresetIndex() const = 0;
    virtual void BrushPrevPreset() = 0;
    virtual void BrushNextPreset() = 0;
    // The brush window shows brush; with its caption when withCaption.
    virtual void BrushRedraw(const TStroke& brush, bool withCaption) = 0;
    // The colour window shows a colour $RRGGBB (hue and square moved to it).
    virtual void ColorShow(uint32_t colour) = 0;
    // The colour window redraws, its swatch showing colour; hue and square stay.
    virtual void ColorRedraw(uint32_t colour) = 0;
    // When the preview window last showed another window: it takes this one
    // (its picture rebuilt, then shown) and the layer window lists its
    // document; true then.
    virtual bool ShowDocument(IDrawWindow& window) = 0;
    // The preview window's picture drag moves the view; true while it lasts.
    virtual bool PreviewTrackDrag() = 0;
    // The layer window lists the window's document again.
    virtual void DrawLayerList(IDrawWindow& window) = 0;
    virtual void SetLayerCaption(const std::string& caption) = 0;
    virtual void SetLayerStatus(const std::string& status) = 0;
    // The whole document recomposited and repainted, its layers listed again.
    virtual void RefreshDocument(IDrawWindow& window) = 0;
};

// The tick's network steps for a document window in a network session.
class INetworkTick {
public:
    virtual ~INetworkTick() = default;
    // The network session runs (joined or hosting, not ending).
    virtual bool SessionRunning() const = 0;
    // Received bytes into the members' recorders, one member's step replayed.
    // False when the host was lost: the network document has ended and the
    // window may be gone.
    virtual bool ReceiveRemoteEvents(IDrawWindow& window, int32_t ownIndex) = 0;
    // All members' new events into the session log, the network caption.
    virtual void MergeSessionLog(IDrawWindow& window, int32_t ownIndex) = 0;
    // The own recorder's new bytes to the other members.
    virtual void SendOwnEvents(IDrawWindow& window, int32_t ownIndex) = 0;
};

// No network session: what runs until the network exchange is connected.
class TNoNetworkTick final : public INetworkTick {
public:
    bool SessionRunning() const override { return false; }
    bool ReceiveRemoteEvents(IDrawWindow&, int32_t) override { return true; }
    void MergeSessionLog(IDrawWindow&, int32_t) override {}
    void SendOwnEvents(IDrawWindow&, int32_t) override {}
};

// How the tick is driven.
enum class TTickDrive : uint8_t {
    Off,
    Timer, // every 20 ms
    Idle,  // continuously, from a 1 ms timer
};

class ITickDriver {
public:
    virtual ~ITickDriver() = default;
    virtual void SetDrive(TTickDrive drive) = 0;
};

} // namespace velmora
