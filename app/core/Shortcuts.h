// The one keyboard dispatcher: every key-down of the document windows and the
// tool windows comes here. Tool and brush keys, zoom keys, clearing and filling
// the active layer, the colour under the cursor and the Tab toggle of the tool
// windows; and whether a key the tools read while held is down.
#pragma once

#include "app/core/MainHooks.h"
#include "app/core/ToolMode.h"
#include "platform/Clock.h"
#include "platform/CursorPos.h"
#include "platform/KeyState.h"

#include <cstdint>

namespace velmora {

class TSettingsStore;
class TStroke;
class TVLMainLogic;

// The virtual keys of the shortcut table.
inline constexpr uint16_t vkTab = 9;
inline constexpr uint16_t vkShift = 16;
inline constexpr uint16_t vkControl = 17;
inline constexpr uint16_t vkMenu = 18; // Alt
inline constexpr uint16_t vkSpace = 32;
inline constexpr uint16_t vkInsert = 45;
inline constexpr uint16_t vkDelete = 46;
inline constexpr uint16_t vkAdd = 107;      // keypad plus
inline constexpr uint16_t vkSubtract = 109; // keypad minus
inline constexpr uint16_t vkF5 = 116;
inline constexpr uint16_t vkF6 = 117;
inline constexpr uint16_t vkOemPlus = 187;  // the main keyboard's plus key
inline constexpr uint16_t vkOemMinus = 189; // the main keyboard's minus key

// The virtual key of a toolkit key code (keypad: the key lies on the keypad);
// 0 for a key without one. Shift+Tab counts as Tab; the plus and minus keys
// count by what they carry, wherever the layout has them.
uint16_t VirtualKeyOf(int key, bool keypad);

// One key-down as the dispatcher takes it.
struct TKeyPress {
    uint16_t Key = 0; // virtual key
    bool Ctrl = false;
    bool Alt = false;
    bool AutoRepeat = false;
};

TKeyPress KeyPressOf(int key, bool keypad, bool ctrl, bool alt, bool autoRepeat);

// Any of Shift, Space, Ctrl, Alt, M, X, A, S, D, F, E, R held: the pen draws
// nothing and the autosave waits.
bool IsToolKeyDown(const IKeyState& keys);

// A Tab toggles the tool windows at most once per this many ms.
inline constexpr uint32_t TabRepeatMs = 300;

class TShortcutKeys {
public:
    TShortcutKeys(TVLMainLogic& main, TStroke& stroke, TSettingsStore& settings,
                  const IClock& clock, const IKeyState& keys, const ICursorPos& cursor,
                  IDrawWindows& frame, IToolWindows& tools, TToolMode& toolMode);
    TShortcutKeys(const TShortcutKeys&) = delete;
    TShortcutKeys& operator=(const TShortcutKeys&) = delete;

    void HandleShortcutKey(const TKeyPress& key);
    // The update loop's poll: a held Tab whose press no key-down handled yet
    // (its key-down went elsewhere) toggles the tool windows.
    void PollTab();

private:
    // One Tab press: the toggle, unless the last one was 300 ms ago or less.
    void TabPressed();
    void SelectTool(ToolKind kind);
    void SelectBrushColumn(int32_t column);
    void StepPreset(bool up);
    bool ZoomKey(IDrawWindow& window, const TKeyPress& key);
    void ClearOrFillLayer(IDrawWindow& window, bool fill);
    void PickColor(IDrawWindow& window, bool fromActiveLayer);

    TVLMainLogic& FMain;
    TStroke& FStroke;
    TSettingsStore& FSettings;
    const IClock& FClock;
    const IKeyState& FKeys;
    const ICursorPos& FCursor;
    IDrawWindows& FFrame;
    IToolWindows& FTools;
    TToolMode& FToolMode;
    // The Tab press held now was taken by a key-down or the poll.
    bool FTabPressTaken = false;
};

} // namespace velmora
