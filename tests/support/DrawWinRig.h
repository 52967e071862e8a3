// What a document window needs around it in a test: held keys, cursor, clock,
// screen, message boxes, texts, the brush and the tool state, all fakes or
// plain objects; with the document every window test starts from.
#pragma once

#include "app/core/DrawWinLogic.h"
#include "app/core/FakeMessageBoxes.h"
#include "app/core/Localize.h"
#include "app/core/ToolMode.h"
#include "engine/Paper.h"
#include "engine/Stroke.h"
#include "engine/TrueCnvsDC.h"
#include "platform/FakeClock.h"
#include "platform/FakeCursorPos.h"
#include "platform/FakeKeyState.h"
#include "platform/FakeScreen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace velmora::test {

// The prepared document's size and the brush colour.
inline constexpr int32_t RigWidth = 64;
inline constexpr int32_t RigHeight = 48;
inline constexpr uint32_t RigColour = 0x123456;

// Two layers over white paper, each with something on it; layer 1 active.
inline void PrepareDocument(TPaper& paper) {
    paper.NewCanvas("NONAME", RigWidth, RigHeight);
    paper.Layers->FillRect(0, 0, 0, RigWidth, RigHeight / 2, 0xFF8000);
    paper.Layers->AddLayer(ModeMultiply);
    paper.Layers->FillRect(1, 4, 4, 36, 36, 0x4060A0);
    paper.Layers->SetActive(1);
    paper.Recomposite();
}

// A pen move or up handed over by a window.
struct TPenCall {
    bool Move = false;
    int32_t X = 0, Y = 0;
    float Pressure = 0, Altitude = 0;
    bool FromScreen = false;
    bool operator==(const TPenCall&) const = default;
};

class TFakePenInput final : public IPenInput {
public:
    bool TabletInContext() const override { return InContext; }
    void PenMove(TDrawWinLogic&, int32_t x, int32_t y, float pressure, float altitude,
                 bool fromScreen) override {
        Calls.push_back({true, x, y, pressure, altitude, fromScreen});
    }
    void PenUp(TDrawWinLogic&, int32_t x, int32_t y, float altitude, bool fromScreen) override {
        Calls.push_back({false, x, y, 0, altitude, fromScreen});
    }

    bool InContext = false;
    std::vector<TPenCall> Calls;
};

class TDrawWinRig {
public:
    // screenWidth gives the view margin M = screenWidth div 2.
    explicit TDrawWinRig(int32_t screenWidth = 0) : Screen(screenWidth, 0) {
        Services.Tools = &Tools;
        Texts.ApplyLanguage(LangJapanese);
        Brush.SetKind(bkPen);
        Brush.SetColor(RigColour);
        Brush.SetWidth(3.0f);
        Brush.SetMin(50.0f);
        Brush.SetGamma(1.0f);
        Brush.SetIfSize(1);
        Services.BrushColorChanged = [this] { Log.push_back("BrushColorChanged"); };
        Services.RedrawBrushWindow = [this] { Log.push_back("RedrawBrushWindow"); };
        Services.UpdatePreview = [this] { Log.push_back("UpdatePreview"); };
        Services.ClearLayerList = [this] { Log.push_back("ClearLayerList"); };
        Services.ClearPreview = [this] { Log.push_back("ClearPreview"); };
        Services.SetUpdateMode = [this](bool on) {
            Log.push_back(on ? "SetUpdateMode on" : "SetUpdateMode off");
        };
    }

    void Hold(std::initializer_list<int> keys) {
        Keys.ReleaseAll();
        for (int k : keys) Keys.Press(k);
        Tools.UpdateKeyModes();
    }

    int Count(const std::string& entry) const {
        int n = 0;
        for (const std::string& e : Log) n += e == entry;
        return n;
    }

    TFakeKeyState Keys;
    TFakeCursorPos Cursor;
    TFakeClock Clock{1000};
    TFakeScreenMetrics Screen;
    TFakeMessageBoxes Boxes;
    TLocalize Texts;
    TStroke Brush;
    TTCDC Art{PaletteWidth, PaletteHeight};
    TToolMode Tools{Keys, Cursor, Art.GetDC(), Art.Width, Art.Height};
    TFakePenInput Pen;
    TDrawWinServices Services{Brush, Clock, Cursor, Screen, Boxes, Texts};
    std::vector<std::string> Log;
};

} // namespace velmora::test
