/*
 * Turns toolkit key codes into virtual keys and carries out the command bound to a key-down. Tab
 * is dealt with before the active window is even looked up. Next come the tool and brush keys,
 * which work without a window, then zoom, and last the layer and colour keys, which need a window
 * that is not replaying. An open stroke in the active window blocks everything but Tab. Tab can
 * also arrive through the poll, so both ways share one flag and one time stamp.
 */
#include "app/core/Shortcuts.h"

#include "app/core/KeyCodes.h"
#include "app/core/MainLogic.h"
#include "app/core/PenWin2.h"
#include "app/core/SettingsSchema.h"
#include "engine/Stroke.h"

#include <array>

namespace velmora {

namespace {

// Tells apart two physical keys that send the same toolkit code; with Any the keypad flag is
// ignored.
enum class TPad : uint8_t { Any, Keypad, Main };

struct TKeyRow {
    int Key;
    TPad Pad;
    uint16_t Virtual;
};

// The toolkit's keys of the shortcut table; letters are their own code.
constexpr TKeyRow KeyRows[] = {
    {KeyTab, TPad::Any, vkTab},         {KeyBacktab, TPad::Any, vkTab},
    {KeyShift, TPad::Any, vkShift},     {KeyControl, TPad::Any, vkControl},
    {KeyAlt, TPad::Any, vkMenu},        {KeySpace, TPad::Any, vkSpace},
    {KeyInsert, TPad::Any, vkInsert},   {KeyDelete, TPad::Any, vkDelete},
    {KeyPlus, TPad::Keypad, vkAdd},     {KeyMinus, TPad::Keypad, vkSubtract},
    {KeyPlus, TPad::Main, vkOemPlus},   {KeyEqual, TPad::Main, vkOemPlus},
    {KeyMinus, TPad::Main, vkOemMinus}, {KeyUnderscore, TPad::Main, vkOemMinus},
    {KeyF5, TPad::Any, vkF5},           {KeyF6, TPad::Any, vkF6},
};

constexpr std::array<int, 12> ToolKeys{KeyShift, KeySpace, KeyControl, KeyAlt, KeyM, KeyX,
                                       KeyA,     KeyS,     KeyD,       KeyF,   KeyE, KeyR};

// No active window counts as no open stroke, so the tool and brush keys still work then.
bool StrokeOpen(IDrawWindow* window) {
    return window != nullptr && window->Session().OwnPacket().StrokeOpen;
}

} // namespace

uint16_t VirtualKeyOf(int key, bool keypad) {
    if (key >= KeyA && key <= KeyZ) return uint16_t(key);
    for (const TKeyRow& row : KeyRows) {
        if (row.Key != key) continue;
        // A row for the other side of the keyboard is passed over and the search goes on: KeyPlus
        // off the keypad skips the vkAdd row and ends at vkOemPlus.
        if (row.Pad == TPad::Any || (row.Pad == TPad::Keypad) == keypad) return row.Virtual;
    }
    return 0;
}

TKeyPress KeyPressOf(int key, bool keypad, bool ctrl, bool alt, bool autoRepeat) {
    return {VirtualKeyOf(key, keypad), ctrl, alt, autoRepeat};
}

bool IsToolKeyDown(const IKeyState& keys) {
    for (int key : ToolKeys)
        if (keys.IsKeyDown(key)) return true;
    return false;
}

TShortcutKeys::TShortcutKeys(TVLMainLogic& main, TStroke& stroke, TSettingsStore& settings,
                             const IClock& clock, const IKeyState& keys, const ICursorPos& cursor,
                             IDrawWindows& frame, IToolWindows& tools, TToolMode& toolMode)
    : FMain(main), FStroke(stroke), FSettings(settings), FClock(clock), FKeys(keys),
      FCursor(cursor), FFrame(frame), FTools(tools), FToolMode(toolMode) {}

void TShortcutKeys::TabPressed() {
    const uint32_t now = FClock.NowMs();
    if (!ElapsedMoreThan(now, FMain.FLastTabTime, TabRepeatMs)) return;
    // Set only past the time check. A press that comes too soon stays untaken, so PollTab toggles
    // later if Tab is still held when the time is up.
    FTabPressTaken = true;
    FMain.FLastTabTime = now;
    const TActiveTop top = FFrame.ActiveTopLevel();
    // By now the press is taken and its time kept, so a Tab held in some other top-level window
    // does not toggle once the focus comes back.
    if (top != TActiveTop::Main && top != TActiveTop::ToolWindow) return;
    FMain.FToolsVisible = FMain.FToolsVisible ? 0 : 1;
    FTools.SetToolWindowsVisible(FMain.FToolsVisible != 0);
}

void TShortcutKeys::PollTab() {
    if (!FKeys.IsKeyDown(KeyTab)) {
        FTabPressTaken = false;
        return;
    }
    if (!FTabPressTaken) TabPressed();
}

void TShortcutKeys::SelectTool(ToolKind kind) {
    FToolMode.SelectTool(kind);
    // The rectangle chosen by key starts with fill variant 0, whatever was set before.
    if (kind == ToolKind::Rect) FToolMode.SetFillVariant(0);
    FTools.DrawPalette();
    if (IDrawWindow* window = FFrame.ActiveDrawWindow()) window->RefreshView();
}

void TShortcutKeys::SelectBrushColumn(int32_t column) {
    FTools.BrushSelectTool(column);
    FTools.BrushRedraw(FStroke, true);
}

void TShortcutKeys::StepPreset(bool up) {
    const int32_t index = FTools.BrushPresetIndex();
    // At either end of the presets the key does nothing; it does not wrap round.
    if (up ? index >= PresetCount - 1 : index <= 0) return;
    if (up)
        FTools.BrushNextPreset();
    else
        FTools.BrushPrevPreset();
    // The index is read again after the step, so the new preset is loaded. It counts from 0 and
    // LoadPreset is given one more: index 3 loads as 4.
    FSettings.LoadPreset(FStroke, FStroke.Kind, FTools.BrushPresetIndex() + 1);
    FTools.BrushRedraw(FStroke, true);
}

bool TShortcutKeys::ZoomKey(IDrawWindow& window, const TKeyPress& key) {
    const bool in =
        (key.Ctrl && (key.Key == vkAdd || key.Key == vkOemPlus)) || (!key.Ctrl && key.Key == vkF5);
    const bool out = (key.Ctrl && (key.Key == vkSubtract || key.Key == vkOemMinus)) ||
                     (!key.Ctrl && key.Key == vkF6);
    if (!in && !out) return false;
    TDisplay& view = window.Paper().View;
    // At the zoom limit the key still counts as handled, so the caller does not try it as another
    // command.
    if (in ? !view.CanZoomIn() : !view.CanZoomOut()) return true;
    const TPaintSize client = window.Surface().ClientSize();
    int32_t x = 0, y = 0;
    // Key zoom has no pointer position to go by, so it works about the image point at the middle
    // of the client area.
    view.GetViewCenter(client.Width, client.Height, x, y);
    if (in)
        window.ZoomInAt(key.Alt, x, y);
    else
        window.ZoomOutAt(key.Alt, x, y);
    return true;
}

void TShortcutKeys::ClearOrFillLayer(IDrawWindow& window, bool fill) {
    TDocSession& session = window.Session();
    const bool done = fill ? session.FillActiveLayer(FStroke.Color).has_value()
                           : session.ClearActiveLayer().has_value();
    // An empty result leaves the picture and window untouched. Otherwise the composite is rebuilt
    // before the thumbnail and the window are brought up to date.
    if (!done) return;
    TPaper& paper = session.FPaper;
    paper.Recomposite();
    paper.UpdateThumbnail();
    paper.PaintWindow(&window.Surface());
}

void TShortcutKeys::PickColor(IDrawWindow& window, bool fromActiveLayer) {
    const TScreenPoint screen = FCursor.CursorPos();
    if (!window.ShowsScreenPoint(screen)) return;
    const TScreenPoint client = window.ScreenToClient(screen);
    const TPaintSize size = window.Surface().ClientSize();
    int32_t x = client.X, y = client.Y;
    // Rewrites x and y in place, from client pixels to image pixels.
    window.Paper().View.ScreenToImage(size.Width, size.Height, x, y);
    if (window.Session().PickColor(FStroke, x, y, fromActiveLayer)) FTools.ColorShow(FStroke.Color);
}

void TShortcutKeys::HandleShortcutKey(const TKeyPress& key) {
    if (key.Key == vkTab) {
        if (key.AutoRepeat) return;
        // A key-down that is no repeat is a new press, even if the poll never saw the release
        // before it.
        FTabPressTaken = false;
        TabPressed();
        return;
    }
    IDrawWindow* window = FFrame.ActiveDrawWindow();
    if (StrokeOpen(window)) return;
    switch (key.Key) {
    case 'B':
        return SelectTool(ToolKind::Pen);
    case 'N':
        return SelectTool(ToolKind::Line);
    case 'I':
        return SelectTool(ToolKind::Eyedropper);
    case 'V':
        return SelectTool(ToolKind::Move);
    case 'H':
        return SelectTool(ToolKind::Hand);
    case 'X':
        return SelectTool(ToolKind::Rect);
    case 'E':
        return StepPreset(false);
    case 'R':
        return StepPreset(true);
    case 'F':
        return SelectBrushColumn(ColumnEraser);
    case 'D':
        return SelectBrushColumn(ColumnBlur);
    case 'S':
        return SelectBrushColumn(ColumnWatercolor);
    case 'A':
        return SelectBrushColumn(ColumnPen);
    default:
        break;
    }
    if (window == nullptr) return;
    if (ZoomKey(*window, key)) return;
    // Zooming stays possible during a replay; changing the layer or picking a colour does not.
    if (window->Session().FReplaying || StrokeOpen(window)) return;
    switch (key.Key) {
    case vkDelete:
        // Holding the key clears the layer once, not on each repeat.
        if (!key.AutoRepeat) ClearOrFillLayer(*window, false);
        return;
    case vkInsert:
        if (!key.AutoRepeat) ClearOrFillLayer(*window, true);
        return;
    case vkShift:
        // Repeats are not filtered here, so a held Shift goes on picking as the cursor moves. Ctrl
        // limits the pick to the active layer.
        return PickColor(*window, key.Ctrl);
    default:
        return;
    }
}

} // namespace velmora
