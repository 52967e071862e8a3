// The main window's periodic work: one UpdateTick does everything that is not
// a direct answer to a user action, on the active document window. It runs
// every 20 ms, or continuously while something replays or a network document
// is open, and not while the application is inactive unless a network
// document is open.
#pragma once

#include "app/core/MainHooks.h"
#include "app/core/ToolMode.h"
#include "platform/Clock.h"
#include "platform/KeyState.h"

#include <cstdint>
#include <string>

namespace velmora {

class TLocalize;
class TShortcutKeys;
class TStroke;
class TVLMainLogic;

// The autosave waits for this long a pause of the pen and more than
// AutosaveStrokes strokes since the last one.
inline constexpr uint32_t AutosavePauseMs = 5000;
inline constexpr int32_t AutosaveStrokes = 50;
// With FEventWait, a replay takes at most one step per this many ms.
inline constexpr uint32_t ReplayStepMs = 8;
// The status texts, the preview and the layer list follow at most this often.
inline constexpr uint32_t StatusIntervalMs = 500;

class TUpdateLoop {
public:
    TUpdateLoop(TVLMainLogic& main, TStroke& stroke, const TLocalize& texts, const IClock& clock,
                const IKeyState& keys, IDrawWindows& frame, IToolWindows& tools,
                TToolMode& toolMode, TShortcutKeys& shortcuts, INetworkTick& network,
                ITickDriver& driver);
    TUpdateLoop(const TUpdateLoop&) = delete;
    TUpdateLoop& operator=(const TUpdateLoop&) = delete;

    // Chooses the drive of the tick: off with on false (a network document
    // keeps it running), off while the application is inactive (the same
    // exception), continuous while any window replays or a network document
    // is open, else the 20 ms timer.
    void SetUpdateMode(bool on);
    // False without an active document window.
    bool IsAnyReplaying() const;
    bool IsAnyNetworked() const;

    // The timer's tick and the idle tick; a tick that would start inside
    // another (a modal loop run from within it) or while held does nothing.
    void UpdateTick();
    // Held, no tick runs: a network document window's close shows its boxes
    // and ends the session meanwhile.
    void SetHeld(bool held) { FHeld = held; }
    bool Held() const { return FHeld; }

    // The window is going: what the loop remembers of it is dropped. Once it
    // is gone, SetUpdateMode(true) decides the drive anew.
    void WindowClosing(IDrawWindow& window);

    TTickDrive Drive() const { return FDrive; }
    // The network steps of the tick; none until a network exchange is set.
    void SetNetworkTick(INetworkTick& network) { FNetwork = &network; }

private:
    void Tick();
    void Autosave(IDrawWindow& window, uint32_t now);
    void TrackDrags(IDrawWindow& window);
    void ReplayPump(IDrawWindow& window, int32_t own, uint32_t now);
    void EndReplay(IDrawWindow& window, const std::string& caption);
    void RefreshStatus(IDrawWindow& window, int32_t own, uint32_t now);
    void SetDrive(TTickDrive drive);

    TVLMainLogic& FMain;
    TStroke& FStroke;
    const TLocalize& FTexts;
    const IClock& FClock;
    const IKeyState& FKeys;
    IDrawWindows& FFrame;
    IToolWindows& FTools;
    TToolMode& FToolMode;
    TShortcutKeys& FShortcuts;
    INetworkTick* FNetwork;
    ITickDriver& FDriver;

    TTickDrive FDrive = TTickDrive::Off;
    bool FInTick = false;
    bool FHeld = false;
    // A failed autosave waits for the next pause: the window and its input time.
    const IDrawWindow* FFailedWindow = nullptr;
    uint32_t FFailedInputTime = 0;
};

} // namespace velmora
