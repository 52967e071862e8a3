/*
 * Sends key presses to the shortcut handler and checks the tool, brush, document and window state
 * that results. The first tests cover the two lookups on their own: toolkit key to virtual key,
 * and which held keys count as tool keys. The rest share a fixture that adds one fake window to
 * the main rig and sets the clock by hand. Key-downs go straight to the handler, while held keys
 * are read from a separate fake keyboard when the loop ticks, so Tab can arrive by either path.
 * Fakes log their calls as strings, and tests clear those logs before counting.
 */
#include "app/core/Shortcuts.h"

#include "MainRig.h"
#include "app/core/KeyCodes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

// A result of 0 means the key has no mapping. The keypad flag matters for plus and minus: keypad
// plus gives vkAdd, while plus on the main block shares vkOemPlus with the equals key. Letters map
// from their capital code, so 'B' gives 66 and 'a' gives 0.
TEST(ShortcutKeys, ToolkitKeysMapToTheirVirtualKeys) {
    struct Case {
        int Key;
        bool Keypad;
        uint16_t Virtual;
    };
    const Case cases[] = {
        {KeyTab, false, vkTab},
        {KeyBacktab, false, vkTab},
        {KeyShift, false, vkShift},
        {KeyControl, false, vkControl},
        {KeyAlt, false, vkMenu},
        {KeySpace, false, vkSpace},
        {KeyInsert, false, vkInsert},
        {KeyInsert, true, vkInsert},
        {KeyDelete, false, vkDelete},
        {KeyDelete, true, vkDelete},
        {KeyPlus, true, vkAdd},
        {KeyMinus, true, vkSubtract},
        {KeyPlus, false, vkOemPlus},
        {KeyEqual, false, vkOemPlus},
        {KeyMinus, false, vkOemMinus},
        {KeyUnderscore, false, vkOemMinus},
        {KeyEqual, true, 0},
        {KeyF5, false, vkF5},
        {KeyF6, false, vkF6},
        {'B', false, 66},
        {'Z', false, 90},
        {'a', false, 0},
        {0x01000030, false, 0}, // F1
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyOf(c.Key, c.Keypad), c.Virtual) << std::hex << c.Key << " " << c.Keypad;
}

TEST(ShortcutKeys, ToolKeys) {
    TFakeKeyState keys;
    EXPECT_FALSE(IsToolKeyDown(keys));
    // The letters are cast to int because a braced list in a range-for must have a single element
    // type.
    for (int key : {KeyShift, KeySpace, KeyControl, KeyAlt, int('M'), int('X'), int('A'), int('S'),
                    int('D'), int('F'), int('E'), int('R')}) {
        keys.ReleaseAll();
        keys.Press(key);
        EXPECT_TRUE(IsToolKeyDown(keys)) << key;
    }
    // B selects the pen and N the line when pressed as shortcuts, yet neither counts as a tool key
    // while held.
    for (int key : {KeyTab, int('B'), int('N'), KeyDelete, KeyF5}) {
        keys.ReleaseAll();
        keys.Press(key);
        EXPECT_FALSE(IsToolKeyDown(keys)) << key;
    }
}

class Shortcut : public MainRig {
protected:
    void SetUp() override {
        MainRig::SetUp();
        Window = &AddWindow();
        Logic.FToolsVisible = 1;
        // With the last Tab at 0 and the clock at 10000, the first Tab of a test is well past the
        // 300 ms limit.
        Clock.Now = 10000;
        Logic.FLastTabTime = 0;
    }

    // Goes straight to the handler and leaves the fake keyboard alone. A test that also needs the
    // key to be held for the poll must press it in Keys as well.
    void Press(uint16_t key, bool ctrl = false, bool alt = false, bool repeat = false) {
        Shortcuts.HandleShortcutKey({key, ctrl, alt, repeat});
    }
    // Leaves the stroke open, since no pen-up follows. A failed ASSERT here returns from this
    // helper alone, and the calling test would carry on.
    void OpenStroke() {
        Window->Armed = true;
        Pen.PenMove(10, 10, 1, 1, false);
        ASSERT_TRUE(Window->Doc.OwnPacket().StrokeOpen);
    }
    TEventPacket& Own() { return Window->Doc.OwnPacket(); }
    TLayerMng& Layers() { return *Window->Doc.FPaper.Layers; }

    TFakeDrawWindow* Window = nullptr;
};

TEST_F(Shortcut, ToolKeysSelectTheirTools) {
    const std::pair<char, ToolKind> cases[] = {
        {'N', ToolKind::Line}, {'I', ToolKind::Eyedropper}, {'V', ToolKind::Move},
        {'H', ToolKind::Hand}, {'X', ToolKind::Rect},       {'B', ToolKind::Pen},
    };
    for (const auto& [key, tool] : cases) {
        // Cleared on each pass, so the counts of 1 below belong to this key and not to earlier
        // ones.
        Tools.Log.clear();
        Window->Calls.clear();
        Press(uint16_t(key));
        EXPECT_EQ(ToolMode.Tool(), tool) << key;
        EXPECT_EQ(Tools.Count("DrawPalette"), 1);
        EXPECT_EQ(Window->Count("RefreshView"), 1);
    }
}

TEST_F(Shortcut, XGivesTheEraseVariant) {
    // Starts from variant 1, so that the 0 below proves that X resets it.
    ToolMode.SetFillVariant(1);
    Press('X');
    EXPECT_EQ(ToolMode.Tool(), ToolKind::Rect);
    EXPECT_EQ(ToolMode.FillVariant(), 0);
}

TEST_F(Shortcut, BMidStrokeIsIgnoredButTabWorks) {
    ToolMode.SelectTool(ToolKind::Pen);
    OpenStroke();
    // The tool is switched directly, not by key, so that a B that got through would show as a
    // change from Hand to Pen.
    ToolMode.SelectTool(ToolKind::Hand);
    Press('B');
    EXPECT_EQ(ToolMode.Tool(), ToolKind::Hand);
    Press('S');
    EXPECT_EQ(Stroke.Kind, bkPen);
    Press(vkTab);
    EXPECT_FALSE(Tools.Visible);
    EXPECT_EQ(Logic.FToolsVisible, 0);
}

// The whole log is compared, so the order counts too: the column is selected first and the caption
// redrawn after it.
TEST_F(Shortcut, BrushKeysSelectTheirColumns) {
    const std::pair<char, int32_t> cases[] = {{'F', 3}, {'D', 2}, {'S', 1}, {'A', 0}};
    for (const auto& [key, column] : cases) {
        Tools.Log.clear();
        Press(uint16_t(key));
        EXPECT_EQ(Tools.Log, (std::vector<std::string>{"BrushSelectTool " + std::to_string(column),
                                                       "BrushRedraw current caption"}))
            << key;
    }
}

TEST_F(Shortcut, PresetStepsStopAtTheEnds) {
    // Stored presets are numbered from 1 and the tool window's from 0: preset 2 in the store is
    // index 1, which is why R from index 0 loads the width 9.5.
    Raw.WriteFloat(TStroke::PresetKey(bkPen, 2), "WIDTH", 9.5);
    Tools.Presets[ColumnPen] = 0;
    Press('E');
    EXPECT_EQ(Tools.Presets[ColumnPen], 0);
    EXPECT_TRUE(Tools.Log.empty());
    Press('R');
    EXPECT_EQ(Tools.Presets[ColumnPen], 1);
    EXPECT_EQ(Stroke.Width, 9.5f);
    EXPECT_EQ(Tools.Log, (std::vector<std::string>{"NextPreset", "BrushRedraw current caption"}));
    // Index 4 is the last one. At either end the key does nothing at all, not even a redraw, hence
    // the empty log.
    Tools.Presets[ColumnPen] = 4;
    Tools.Log.clear();
    Press('R');
    EXPECT_EQ(Tools.Presets[ColumnPen], 4);
    EXPECT_TRUE(Tools.Log.empty());
    Press('E');
    EXPECT_EQ(Tools.Presets[ColumnPen], 3);
}

TEST_F(Shortcut, BrushKeysWorkWithoutADocumentWindow) {
    Frame.Active = nullptr;
    Press('F');
    EXPECT_EQ(Stroke.Kind, bkEraser);
    // Delete and F5 have no window to act on here. Nothing is expected of them except that they
    // return.
    Press(vkDelete);
    Press(vkF5);
}

struct ZoomCase {
    uint16_t Key;
    bool Ctrl, Alt;
    const char* Call; // or empty: nothing happens
};

// The plus and minus keys need Ctrl, while F5 and F6 work only without it. Alt adds the refit to a
// zoom in.
TEST_F(Shortcut, ZoomKeys) {
    const ZoomCase cases[] = {
        {vkAdd, true, false, "ZoomInAt 100,75"},
        {vkOemPlus, true, false, "ZoomInAt 100,75"},
        {vkF5, false, false, "ZoomInAt 100,75"},
        {vkF5, false, true, "ZoomInAt refit 100,75"},
        {vkAdd, true, true, "ZoomInAt refit 100,75"},
        {vkSubtract, true, false, "ZoomOutAt 100,75"},
        {vkOemMinus, true, false, "ZoomOutAt 100,75"},
        {vkF6, false, false, "ZoomOutAt 100,75"},
        {vkOemPlus, false, false, ""},
        {vkAdd, false, false, ""},
        {vkF5, true, false, ""},
        {vkOemMinus, false, false, ""},
        {vkF6, true, false, ""},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Key << " ctrl " << c.Ctrl << " alt " << c.Alt);
        // Back to level 0 for each case, so that repeated zooming cannot reach an end level and
        // suppress a call.
        Window->Doc.FPaper.View.ZoomLevel = 0;
        Window->Calls.clear();
        Press(c.Key, c.Ctrl, c.Alt);
        if (*c.Call)
            EXPECT_EQ(Window->Calls, std::vector<std::string>{c.Call});
        else
            EXPECT_TRUE(Window->Calls.empty());
    }
}

// Levels run from -2 to 6. At an end the window is not called at all.
TEST_F(Shortcut, ZoomKeysStopAtTheLastLevel) {
    Window->Doc.FPaper.View.ZoomLevel = 6;
    Press(vkF5);
    Window->Doc.FPaper.View.ZoomLevel = -2;
    Press(vkF6);
    EXPECT_TRUE(Window->Calls.empty());
}

TEST_F(Shortcut, ZoomKeysWorkWhileReplayingButNotMidStroke) {
    Window->Doc.FReplaying = true;
    Press(vkF5);
    EXPECT_EQ(Window->Calls.size(), 1u);
    Window->Doc.FReplaying = false;
    OpenStroke();
    Window->Calls.clear();
    Press(vkF5);
    EXPECT_TRUE(Window->Calls.empty());
}

// The recorded event's last byte is the index of the active layer, here 1. Clearing leaves white
// in both the layer and the composite, and pushes one undo entry.
TEST_F(Shortcut, DeleteRecordsAndClearsTheActiveLayer) {
    Layers().AddLayer(ModeMultiply);
    Layers().SetActive(1);
    Layers().FillRect(1, 0, 0, 50, 50, 0x112233);
    Press(vkDelete);
    EXPECT_EQ(Content(Own()), (Bytes{0x24, 0x01, 0x01}));
    EXPECT_EQ(Layers().GetImage(1)->GetPixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Layers().GetLayer(1)->GetUndoCount(), 1);
    EXPECT_EQ(Window->Doc.FPaper.Composite.GetPixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_GT(Window->Target.CopyCount, 0);
}

// The third byte is the layer, here 0, and the colour follows with its high byte first: 0xA1B2C3
// is written as A1 B2 C3.
TEST_F(Shortcut, InsertRecordsAndFillsWithTheBrushColour) {
    Stroke.SetColor(0xA1B2C3);
    Press(vkInsert);
    EXPECT_EQ(Content(Own()), (Bytes{0x25, 0x01, 0x00, 0xA1, 0xB2, 0xC3}));
    EXPECT_EQ(Layers().GetImage(0)->GetPixel(70, 80) & 0xFFFFFF, 0xA1B2C3u);
    EXPECT_EQ(Window->Doc.FPaper.Composite.GetPixel(70, 80) & 0xFFFFFF, 0xA1B2C3u);
}

// Auto-repeat must not edit again. Otherwise holding the key would flood the undo list and the
// recorded stream with identical steps.
TEST_F(Shortcut, AHeldDeletePushesOneUndoEntry) {
    Press(vkDelete);
    for (int i = 0; i < 20; ++i) Press(vkDelete, false, false, true);
    Press(vkInsert, false, false, true);
    EXPECT_EQ(Layers().GetLayer(0)->GetUndoCount(), 1);
    EXPECT_EQ(Own().EventCount, 1);
}

TEST_F(Shortcut, EditsAreRefusedWhileReplayingOrMidStroke) {
    Window->Doc.FReplaying = true;
    Press(vkDelete);
    Press(vkInsert);
    EXPECT_EQ(Own().Stream.Size, 0);
    EXPECT_EQ(Layers().GetLayer(0)->GetUndoCount(), 0);
    Window->Doc.FReplaying = false;
    OpenStroke();
    // The open stroke has already written to the stream, so the size is compared with this value
    // and not with zero.
    const int32_t size = Own().Stream.Size;
    Press(vkDelete);
    Press(vkInsert);
    EXPECT_EQ(Own().Stream.Size, size);
}

TEST_F(Shortcut, ShiftPicksTheColourUnderTheCursor) {
    Window->Left = 500;
    Window->Top = 400;
    Layers().AddLayer(ModeMultiply);
    Layers().SetActive(1);
    Layers().FillRect(0, 0, 0, 100, 100, 0x405060);
    Layers().FillRect(1, 0, 0, 100, 100, 0xF0E0D0);
    // Layer 1 covers layer 0 but is hidden, so the composite shows 0x405060 while the active layer
    // itself holds 0xF0E0D0. That tells the two sources apart.
    Layers().SetVisible(1, 0);
    Window->Doc.FPaper.Recomposite();
    struct Case {
        bool Ctrl;
        int32_t X, Y;
        bool Covered;
        uint32_t Colour;
    };
    const Case cases[] = {
        {false, 520, 430, false, 0x405060}, // the composite
        {true, 520, 430, false, 0xF0E0D0},  // the active layer, hidden
        {false, 499, 430, false, 0x000001}, // left of the window
        {false, 520, 560, false, 0x000001}, // below it
        {false, 520, 430, true, 0x000001},  // another window over it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << " ctrl " << c.Ctrl);
        // A colour that neither layer holds. If it is still there after the key press, nothing was
        // picked.
        Stroke.SetColor(0x000001);
        Tools.Log.clear();
        // Screen coordinates: with the window at (500, 400), the point (520, 430) is (20, 30)
        // inside it.
        Cursor.MoveTo(c.X, c.Y);
        Window->Covered = c.Covered;
        Press(vkShift, c.Ctrl);
        EXPECT_EQ(Stroke.Color, c.Colour);
        EXPECT_EQ(Tools.Count("ColorShow " + std::to_string(c.Colour)), c.Colour != 1 ? 1 : 0);
    }
    // Picking a colour is not recorded as a document event.
    EXPECT_EQ(Own().Stream.Size, 0);
}

// The press at 10250 comes 250 ms after the toggle at 10000 and has to wait. It is still held at
// 10310, so the poll takes it then. The press at 10700 toggles at once and is used up: the poll at
// 11200 and the repeat at 11300 are late enough but belong to the same press.
TEST_F(Shortcut, TabTogglesOncePerPressAtMostEvery300Ms) {
    struct Step {
        uint32_t Now;
        const char* Input; // "down", "repeat", "poll held", "poll up"
        bool Visible;
    };
    const Step steps[] = {
        {10000, "down", false},     {10020, "poll held", false}, {10200, "poll up", false},
        {10250, "down", false},     {10290, "poll held", false}, {10310, "poll held", true},
        {10330, "poll held", true}, {10350, "poll up", true},    {10700, "down", false},
        {10700, "repeat", false},   {11200, "poll held", false}, {11300, "repeat", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.Now << " " << s.Input);
        Clock.Now = s.Now;
        const std::string input = s.Input;
        if (input == "down" || input == "repeat") {
            Keys.Press(KeyTab);
            Press(vkTab, false, false, input == "repeat");
        } else {
            if (input == "poll up")
                Keys.Release(KeyTab);
            else
                Keys.Press(KeyTab);
            Loop.UpdateTick();
        }
        EXPECT_EQ(Tools.Visible, s.Visible);
        EXPECT_EQ(Logic.FToolsVisible, s.Visible ? 1 : 0);
    }
}

// No key-down reaches the handler here, so the tick alone hides the tools. A second later the key
// is still held, and one hold toggles once.
TEST_F(Shortcut, ThePollTakesAPressTheKeyDownsMissed) {
    Keys.Press(KeyTab);
    Loop.UpdateTick();
    EXPECT_FALSE(Tools.Visible);
    Clock.Now += 1000;
    Loop.UpdateTick();
    EXPECT_FALSE(Tools.Visible);
}

// Elapsed time is an unsigned difference, so it survives the wrap. From 0xFFFFFF00 to 0x10 is 272
// ms, too soon; to 0x100 it is 512 ms, and the tools toggle.
TEST_F(Shortcut, TabAcrossTheClockWrap) {
    Logic.FLastTabTime = 0xFFFFFF00u;
    Clock.Now = 0x00000010u;
    Press(vkTab);
    EXPECT_TRUE(Tools.Visible);
    Clock.Now = 0x00000100u;
    Press(vkTab);
    EXPECT_FALSE(Tools.Visible);
    EXPECT_EQ(Logic.FLastTabTime, 0x00000100u);
}

TEST_F(Shortcut, TabNeedsOneOfTheProgramsWindowsActive) {
    const std::pair<TActiveTop, bool> cases[] = {
        {TActiveTop::Main, false}, {TActiveTop::ToolWindow, true}, {TActiveTop::Other, true}};
    for (const auto& [top, visible] : cases) {
        // Moves past the 300 ms limit, so that in the last case the active window is the reason
        // nothing toggles.
        Clock.Now += 1000;
        Frame.Top = top;
        Press(vkTab);
        EXPECT_EQ(Tools.Visible, visible) << int(top);
    }
}

TEST_F(Shortcut, TabWorksWithoutADocumentWindow) {
    Frame.Active = nullptr;
    Press(vkTab);
    EXPECT_FALSE(Tools.Visible);
}

} // namespace
