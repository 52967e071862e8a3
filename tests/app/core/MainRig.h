// The main window's rules put together over fakes: the fields, the key state,
// the cursor, the clock, the document windows, the tool windows, the tool
// state, the network steps and the tick's drive; with the shortcuts, the pen
// input and the update loop on top of them.
#pragma once

#include "FakeMainHooks.h"
#include "TestSupport.h"
#include "app/core/FakeMessageBoxes.h"
#include "app/core/MainLogic.h"
#include "app/core/PenInput.h"
#include "app/core/SettingsSchema.h"
#include "app/core/Shortcuts.h"
#include "app/core/UpdateLoop.h"
#include "engine/Stroke.h"
#include "platform/FakeClock.h"
#include "platform/FakeCursorPos.h"
#include "platform/FakeKeyState.h"
#include "platform/FakeSettings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

class TNullShell final : public IMainShell {
public:
    int DocumentWindowCount() const override { return 0; }
    void ApplyLanguage(uint8_t) override {}
    void LanguageChecksChanged() override {}
    void SelectBrushTool(uint8_t) override {}
    bool OpenFileByExt(const std::string&) override { return false; }
    void NameOpenedDocumentNoname() override {}
    void ActivateMainWindow() override {}
    void ClearPreview() override {}
    void SetUpdateMode(bool) override {}
    void RaiseAndRestore() override {}
    void SetCaption(const std::string&) override {}
};

// The network steps, logged; the session runs when Running is set.
class TFakeNetworkTick final : public INetworkTick {
public:
    bool SessionRunning() const override { return Running; }
    bool ReceiveRemoteEvents(IDrawWindow&, int32_t own) override {
        Log.push_back("receive " + std::to_string(own));
        return !HostLost;
    }
    void MergeSessionLog(IDrawWindow&, int32_t own) override {
        Log.push_back("merge " + std::to_string(own));
        if (OnMerge) OnMerge();
    }
    void SendOwnEvents(IDrawWindow&, int32_t own) override {
        Log.push_back("send " + std::to_string(own));
    }
    bool Running = false;
    bool HostLost = false;
    std::function<void()> OnMerge;
    std::vector<std::string> Log;
};

class MainRig : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        Art.Fill(0xFFFFFFFFu);
        Logic.Create("/opt/velmora/velmora", Dir.string());
        Texts.ApplyLanguage(LangEnglish);
        Stroke.LoadPreset(Raw, bkPen, 1);
        Stroke.SetColor(0x2040C0);
    }

    // A document window of client size cw x ch, added and made active.
    TFakeDrawWindow& AddWindow(int32_t cw = 200, int32_t ch = 150, int32_t w = 100,
                               int32_t h = 100) {
        Windows.push_back(std::make_unique<TFakeDrawWindow>(cw, ch, w, h));
        Frame.Add(*Windows.back());
        return *Windows.back();
    }

    TFakeSettings Raw;
    TSettingsStore Settings{Raw};
    TLocalize Texts;
    TStroke Stroke;
    TFakeMessageBoxes Boxes;
    TFakeClock Clock{100000};
    TNullShell Shell;
    TVLMainLogic Logic{Settings, Texts, Stroke, Boxes, Clock, Shell};
    TFakeKeyState Keys;
    TFakeCursorPos Cursor;
    TTCDC Art{PaletteWidth, PaletteHeight};
    TToolMode ToolMode{Keys, Cursor, Art.GetDC(), Art.Width, Art.Height};
    TFakeDrawWindows Frame;
    TFakeToolWindows Tools{Stroke};
    TFakeNetworkTick Network;
    TFakeTickDriver Driver;
    TShortcutKeys Shortcuts{Logic, Stroke, Settings, Clock, Keys, Cursor, Frame, Tools, ToolMode};
    TPenInput Pen{Logic, Stroke, Clock, Keys, Frame, Tools, ToolMode};
    TUpdateLoop Loop{Logic, Stroke,   Texts,     Clock,   Keys,  Frame,
                     Tools, ToolMode, Shortcuts, Network, Driver};
    std::vector<std::unique_ptr<TFakeDrawWindow>> Windows;
};

} // namespace velmora::test
