/*
 * Runs the brush settings window without a real window: clicks and drags go in as face
 * coordinates, time comes from a fake clock, and results are read from the current brush, the
 * settings store, the caption and hint callbacks and the painted face. A press either selects a
 * tool or preset, sets a bar, curve or switch, or saves, and the face is then redrawn. The window
 * only asks for its two timers through callbacks, so the tests call the timer methods themselves.
 * Fades and repeats depend on the clock, which must be moved before those calls.
 */
#include "app/core/PenWin2.h"

#include "FakeActiveDocument.h"
#include "app/core/SettingsSchema.h"
#include "platform/FakeClock.h"
#include "platform/FakePaintTarget.h"
#include "platform/FakeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

// The colour the artwork uses for see-through pixels.
constexpr uint32_t Key = 0xFF0000FFu;
constexpr uint32_t Background = 0xFFC0C0C0u;
constexpr uint32_t BarArt = 0xFF102030u;
constexpr uint32_t OnArt = 0xFF20A020u;
constexpr uint32_t OffArt = 0xFF606060u;

// Plain artwork of the right sizes: each picture one colour; the bars keep
// their track keyed, so the fill and knob show through.
TPenWindowArt MakeArt() {
    TPenWindowArt art;
    uint32_t shade = 0xFF400000u;
    for (const auto& piece : PenWindowArtPieces()) {
        TTCDC& image = art.*piece.Image;
        image.SetSize(piece.Width, piece.Height);
        image.Fill(shade);
        // Gives each picture its own colour, so that a pixel on the face tells which picture was
        // drawn there.
        shade += 0x00000811u;
    }
    art.BGImage.Fill(Background);
    for (TTCDC* bar : {&art.SizeBarImage, &art.SizeBar2Image}) {
        bar->Fill(BarArt);
        // Leaves 10 pixels at either end for the arrows and makes the rows between the borders
        // see-through: 80 columns on the 100 wide bar, 50 on the 70 wide one.
        bar->FillRect(10, 1, bar->Width - 20, 11, Key);
    }
    for (TTCDC* on : {&art.IfSizeImage, &art.IfTransImage, &art.IfEdgeImage}) on->Fill(OnArt);
    for (TTCDC* off : {&art.IfSize2Image, &art.IfTrans2Image, &art.IfEdge2Image}) off->Fill(OffArt);
    return art;
}

class PenWindow : public ::testing::Test {
protected:
    void SetUp() override { Create(); }

    void Create(uint8_t language = LangEnglish) {
        // The old window goes first because a living one reacts to a language change by writing a
        // caption, which would end up in Captions.
        Window.reset();
        Texts.ApplyLanguage(language);
        TPenWindowCore::TEvents events;
        events.Caption = [this](const std::string& c) { Captions.push_back(c); };
        events.Hint = [this](const std::string& h) { Hint = h; };
        events.IncTimer = [this](bool on) { IncTimer = on; };
        events.AlphaTimer = [this](bool on) { AlphaTimer = on; };
        Window = std::make_unique<TPenWindowCore>(Current, Store, Texts, Active, Clock, Art, Box,
                                                  std::move(events));
    }

    // Selects a column and lets its fade run out.
    void Select(int32_t column) {
        Window->SelectTool(column);
        Clock.Advance(1000);
        Window->RedrawCurrent(true);
    }
    // The first activation: the pen column with preset 1.
    void SelectPen() { Select(ColumnPen); }

    void Click(int32_t x, int32_t y) {
        Window->PaintBox1MouseDown(x, y);
        Window->PaintBox1MouseUp();
    }

    std::string Caption() const { return Captions.empty() ? std::string() : Captions.back(); }
    uint32_t Face(int32_t x, int32_t y) const { return Window->Face().GetPixel(x, y); }

    // Runs the auto-repeat while the button is held for ms, then lets go.
    void Hold(int32_t x, int32_t y, uint32_t ms) {
        const uint32_t start = Clock.Now;
        Window->PaintBox1MouseDown(x, y);
        for (uint32_t t = 150; t <= ms; t += 150) {
            Clock.Now = start + t;
            if (IncTimer) Window->IncTimerTimer();
        }
        Clock.Now = start + ms;
        Window->PaintBox1MouseUp();
    }

    TStroke Current;
    TFakeSettings Settings;
    TSettingsStore Store{Settings};
    TLocalize Texts;
    TFakeActiveDocument Active;
    TFakeClock Clock{5000};
    TPenWindowArt Art = MakeArt();
    TFakePaintTarget Box{PenFaceWidth, PenFaceHeight};
    std::vector<std::string> Captions;
    std::string Hint = "unset";
    bool IncTimer = false;
    bool AlphaTimer = false;
    // Declared last and so destroyed first, while the brush, store, clock and callback targets it
    // was given still exist.
    std::unique_ptr<TPenWindowCore> Window;
};

TEST_F(PenWindow, RedrawPaintsTheWholeFaceInOnePiece) {
    SelectPen();
    const int copies = Box.CopyCount;
    Window->RedrawCurrent(false);
    EXPECT_EQ(Box.CopyCount, copies + 1);
    EXPECT_EQ(Box.LastTarget, (TPaintRect{0, 0, PenFaceWidth, PenFaceHeight}));
    // The paint target holds opaque pixels, so the face's alpha is forced to full before
    // comparing.
    EXPECT_EQ(Box.Pixel(190, 100), Face(190, 100) | 0xFF000000u);
}

// The cells are 32 rows high, so the column is y / 32, with rows above or below the strip taken as
// the first or last cell.
TEST_F(PenWindow, ToolColumnFromTheRowClamped) {
    struct Case {
        int32_t y;
        uint8_t kind;
    };
    const Case cases[] = {{-5, bkPen},        {0, bkPen},     {31, bkPen},   {32, bkWatercolor},
                          {63, bkWatercolor}, {64, bkBlur2},  {95, bkBlur2}, {96, bkEraser},
                          {127, bkEraser},    {130, bkEraser}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // Starts from a different kind, so that the click has to change something even in the rows
        // that select the pen.
        Current.SetKind(bkWatercolor == c.kind ? bkPen : bkWatercolor);
        Click(10, c.y);
        EXPECT_EQ(Current.Kind, c.kind);
    }
}

// A value found in the store wins over the built-in one: the eraser gets its stored width 33,
// while the pen has nothing stored and gets width 1.5 and minimum 75. Preset numbers in the store
// count from 1, the window's indices from 0.
TEST_F(PenWindow, ToolSelectionLoadsTheColumnsPresetAndNamesTheKind) {
    Store.Write(bkEraser, 1, setting::PresetWidth, 33.0);
    Click(10, 100);
    EXPECT_EQ(Current.Kind, bkEraser);
    EXPECT_EQ(Current.Width, 33.0f);
    EXPECT_EQ(Current.IfEdge, 1);
    EXPECT_EQ(Caption(), "BrushInfo : \"Eraser\"");
    SelectPen();
    EXPECT_EQ(Caption(), "BrushInfo : \"Pencil/Pen\"");
    EXPECT_EQ(Current.Width, 1.5f);
    EXPECT_EQ(Current.Min, 75.0f);
}

// Each button reacts over 24 columns from x 35 and over rows 1 to 13, so the index is (x - 35) /
// 24: 58 gives 0, 59 gives 1 and 154 gives 4. The stored widths equal the preset numbers, which
// shows in Current.Width which preset was loaded. A miss keeps the width of 9.
TEST_F(PenWindow, PresetRowPicksTheButtonUnderThePointer) {
    for (int32_t n = 1; n <= PresetCount; ++n)
        Store.Write(bkPen, n, setting::PresetWidth, double(n));
    struct Case {
        int32_t x, y;
        std::optional<int32_t> index;
    };
    const Case cases[] = {
        {35, 5, 0},  {58, 5, 0},   {59, 5, 1},   {82, 1, 1},    {83, 13, 2},
        {106, 5, 2}, {107, 5, 3},  {130, 5, 3},  {131, 5, 4},   {154, 5, 4},
        {34, 5, {}}, {155, 5, {}}, {100, 0, {}}, {100, 14, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Create();
        SelectPen();
        Current.SetWidth(9.0f);
        Click(c.x, c.y);
        if (c.index) {
            EXPECT_EQ(Window->PresetIndexOf(ColumnPen), *c.index);
            EXPECT_EQ(Current.Width, float(*c.index + 1));
        } else {
            EXPECT_EQ(Window->PresetIndexOf(ColumnPen), 0);
            EXPECT_EQ(Current.Width, 9.0f);
        }
    }
}

// The third button is chosen, so it starts at 35 + 2 * 24 = 83 and runs to 108. The two after it
// move on by its extra two pixels and the row ends at 156.
TEST_F(PenWindow, PresetButtonsShowTheColumnsChoice) {
    SelectPen();
    Click(83, 5);
    Clock.Advance(1000);
    Window->RedrawCurrent(false);
    // The selected button is 26 wide, the others 24, side by side from x 35.
    const uint32_t checked = Art.CheckedImage.GetPixel(0, 0);
    const uint32_t unchecked = Art.Checked2Image.GetPixel(0, 0);
    EXPECT_EQ(Face(35, 5), unchecked);
    EXPECT_EQ(Face(59, 5), unchecked);
    EXPECT_EQ(Face(83, 5), checked);
    EXPECT_EQ(Face(108, 5), checked);
    EXPECT_EQ(Face(109, 5), unchecked);
    EXPECT_EQ(Face(156, 5), unchecked);
    EXPECT_EQ(Face(157, 5), Background);
}

// Stepping back from the first preset leads to the last, and stepping on from there leads to the
// first again. Each column keeps its own index, and the index asked for is that of the column the
// current brush kind belongs to.
TEST_F(PenWindow, PresetStepsWrapAndFollowTheCurrentColumn) {
    SelectPen();
    EXPECT_EQ(Window->GetPresetIndex(), 0);
    EXPECT_EQ(Window->PrevPreset(), 4);
    EXPECT_EQ(Window->NextPreset(), 0);
    EXPECT_EQ(Window->NextPreset(), 1);
    Click(10, 70); // the new blur
    EXPECT_EQ(Window->GetPresetIndex(), 0);
    EXPECT_EQ(Window->NextPreset(), 1);
    Current.SetKind(bkBlur); // the former blur shares the column
    EXPECT_EQ(Window->GetPresetIndex(), 1);
    EXPECT_EQ(Window->PresetIndexOf(ColumnPen), 1);
}

// The track begins after the left arrow at 34 + 10 = 44 and has positions 0 to 80. The width does
// not grow evenly: positions 20 and 40 give 20 and 40 pixels, but 80 gives 200, and position 0
// gives 0.1, so the width never reaches zero.
TEST_F(PenWindow, WidthBarTrackPositions) {
    TMyBarImage bar(Art.SizeBarImage.GetDC(), 100, 13, Art.BarPosImage.GetDC(), 9, 8, 34, 115, 10,
                    2);
    struct Case {
        int32_t x;
        std::optional<int32_t> position;
        float width;
    };
    const Case cases[] = {{44, 0, 0.1f},  {64, 20, 20.0f}, {84, 40, 40.0f},
                          {124, 80, 200}, {43, {}, 0},     {125, {}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        int32_t p = -1;
        ASSERT_EQ(bar.PosFromX(c.x, p), c.position.has_value());
        if (!c.position) continue;
        EXPECT_EQ(p, *c.position);

        SelectPen();
        Window->PaintBox1MouseDown(84, 120);
        // Column 124 also lies in the right arrow's zone, so the last position is reached by
        // dragging from the track and not by pressing there.
        Window->PaintBox1MouseMove(c.x, 120);
        Window->PaintBox1MouseUp();
        EXPECT_EQ(Current.Width, c.width);
    }
    // A drag that leaves the track on either side keeps the last value and does not jump to the
    // end.
    SelectPen();
    Window->PaintBox1MouseDown(84, 120);
    Window->PaintBox1MouseMove(125, 120);
    Window->PaintBox1MouseMove(43, 120);
    Window->PaintBox1MouseUp();
    EXPECT_EQ(Current.Width, 40.0f);
}

// The bar covers x 125 to 194 and y 50 to 62. The arrows take the outer ten columns, up to 134 on
// the left and from 185 on the right, and share the bar's height limits.
TEST_F(PenWindow, BarZones) {
    TMyBarImage bar(Art.SizeBar2Image.GetDC(), 70, 13, Art.BarPosImage.GetDC(), 9, 8, 125, 50, 10,
                    2);
    EXPECT_TRUE(bar.HitTest(125, 50));
    EXPECT_TRUE(bar.HitTest(194, 62));
    EXPECT_FALSE(bar.HitTest(195, 55));
    EXPECT_FALSE(bar.HitTest(150, 63));
    EXPECT_TRUE(bar.HitLeftArrow(134, 55));
    EXPECT_FALSE(bar.HitLeftArrow(135, 55));
    EXPECT_TRUE(bar.HitRightArrow(185, 55));
    EXPECT_FALSE(bar.HitRightArrow(184, 55));
    EXPECT_FALSE(bar.HitRightArrow(185, 63));
}

// Position 84 - 44 = 40 of 80 is 50 percent. A drag lasts only while the button is down, so the
// move after the release changes nothing.
TEST_F(PenWindow, MinimumBarSetsPercentOfTheTrack) {
    SelectPen();
    Window->PaintBox1MouseDown(84, 105);
    EXPECT_EQ(Current.Min, 50.0f);
    EXPECT_EQ(Caption(), "BrushInfo : MinimumSize 50[%]");
    Window->PaintBox1MouseMove(124, 105);
    EXPECT_EQ(Current.Min, 100.0f);
    Window->PaintBox1MouseUp();
    Window->PaintBox1MouseMove(84, 105);
    EXPECT_EQ(Current.Min, 100.0f);
}

// The curve box is 45 columns wide from x 137, and its two halves have different scales. Up to the
// middle, 22 columns in, gamma rises to 1, so 11 columns give 0.5. The second half goes from 1 to
// 6, so 33 columns give 1 + 5 * 11 / 22 = 3.5. At the left edge the value stops at 0.01 instead of
// 0.
TEST_F(PenWindow, PressureCurveFollowsThePointerFromItsLeftEdge) {
    struct Case {
        int32_t x;
        float gamma;
        const char* caption;
    };
    const Case cases[] = {
        {137, 0.01f, "BrushInfo : PressCorrect 0.01"}, {148, 0.5f, "BrushInfo : PressCorrect 0.5"},
        {159, 1.0f, "BrushInfo : PressCorrect 1"},     {170, 3.5f, "BrushInfo : PressCorrect 3.5"},
        {181, 6.0f, "BrushInfo : PressCorrect 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SelectPen();
        Window->PaintBox1MouseDown(c.x, 100);
        EXPECT_EQ(Current.Gamma, c.gamma);
        EXPECT_EQ(Caption(), c.caption);
        Window->PaintBox1MouseUp();
    }
    SelectPen();
    Window->PaintBox1MouseDown(170, 100);
    // Past the right edge the drag holds the largest value whatever the row, but left of the box
    // it is ignored, so gamma stays at 6.
    Window->PaintBox1MouseMove(200, 140);
    EXPECT_EQ(Current.Gamma, 6.0f);
    Window->PaintBox1MouseMove(130, 100);
    EXPECT_EQ(Current.Gamma, 6.0f);
    Window->PaintBox1MouseUp();
}

TEST_F(PenWindow, CurvePlotFollowsGamma) {
    SelectPen();
    const TTCDC before = Window->Face();
    Current.SetGamma(3.0f);
    Window->RedrawCurrent(false);
    bool differs = false;
    for (int32_t y = 80; y < 125; ++y)
        for (int32_t x = 137; x < 182; ++x) differs |= Face(x, y) != before.GetPixel(x, y);
    EXPECT_TRUE(differs);
}

// The two bars touch: row 62 is the last of the environment bar and row 63 the first of the speed
// bar. Their tracks have 50 positions from x 135, so 150 is 30 percent and 160 is 50. A press in
// one row must leave the other value alone.
TEST_F(PenWindow, SharedRowOfEnvironmentAndSpeedChangesOneValue) {
    Window->SelectTool(ColumnWatercolor);
    Current.SetEnv(77);
    Current.SetSpeed(77);
    Window->PaintBox1MouseDown(150, 62);
    Window->PaintBox1MouseMove(160, 62);
    Window->PaintBox1MouseUp();
    EXPECT_EQ(Current.Env, 50.0f);
    EXPECT_EQ(Current.Speed, 77.0f);
    EXPECT_EQ(Caption(), "BrushInfo : EnvEffect 50[%]");
    Window->PaintBox1MouseDown(150, 63);
    Window->PaintBox1MouseUp();
    EXPECT_EQ(Current.Speed, 30.0f);
    EXPECT_EQ(Current.Env, 50.0f);
}

TEST_F(PenWindow, EffectBarOfTheWatercolourAndTheFormerBlur) {
    Window->SelectTool(ColumnWatercolor);
    Window->PaintBox1MouseDown(150, 40);
    EXPECT_EQ(Current.Effect, 30.0f);
    EXPECT_EQ(Caption(), "BrushInfo : Effect 30[%]");
    Window->PaintBox1MouseUp();
    // With the button up a move only updates the hint for the element under the pointer, and
    // clears it where there is none.
    Window->PaintBox1MouseMove(150, 40);
    EXPECT_EQ(Hint, HintEffectWatercolor);
    Window->PaintBox1MouseMove(150, 55);
    EXPECT_EQ(Hint, HintEnv);
    Window->PaintBox1MouseMove(150, 70);
    EXPECT_EQ(Hint, HintSpeed);
    Window->PaintBox1MouseMove(60, 60);
    EXPECT_EQ(Hint, "");

    // The former blur uses the effect bar with a hint of its own. It does not use the environment
    // bar, so that one gives no hint.
    Current.SetKind(bkBlur);
    Window->PaintBox1MouseMove(150, 40);
    EXPECT_EQ(Hint, HintEffectBlur);
    Window->PaintBox1MouseMove(150, 55);
    EXPECT_EQ(Hint, "");
}

// The press itself makes one step of 0.1, and repeats start once 500 ms have passed. Of the ticks
// in 1000 ms only those at 600, 750 and 900 count, which gives 1.5 + 0.1 + 3 * 0.1 = 1.9.
TEST_F(PenWindow, WidthRightArrowRepeatsAfterHalfASecond) {
    SelectPen();
    Window->PaintBox1MouseDown(128, 120);
    EXPECT_FLOAT_EQ(Current.Width, 1.6f);
    EXPECT_EQ(Caption(), "BrushInfo : BrushWidth 1.6[pixel]");
    EXPECT_TRUE(IncTimer);
    Window->PaintBox1MouseUp();
    EXPECT_FALSE(IncTimer);

    SelectPen();
    Hold(128, 120, 1000);
    EXPECT_NEAR(Current.Width, 1.9f, 1e-5);
    EXPECT_EQ(Caption(), "BrushInfo : BrushWidth 1.9[pixel]");
    EXPECT_FALSE(IncTimer);

    // The second step would reach 200.05, so the value stops at the upper limit and the caption
    // shows the limit.
    Current.SetWidth(199.85f);
    Hold(128, 120, 1000);
    EXPECT_EQ(Current.Width, 200.0f);
    EXPECT_EQ(Caption(), "BrushInfo : BrushWidth 200[pixel]");
}

TEST_F(PenWindow, WaitOfTheRepeatCountsFromThePress) {
    SelectPen();
    Hold(128, 120, 450);
    EXPECT_FLOAT_EQ(Current.Width, 1.6f);
    // A new press starts a new wait. The width goes from 1.6 to 1.7 at once, and only the tick at
    // 600 ms adds another step.
    Hold(128, 120, 600);
    EXPECT_NEAR(Current.Width, 1.8f, 1e-5);
}

TEST_F(PenWindow, MinimumLeftArrowStepsThenRepeatsDoubleAndStopsAtZero) {
    SelectPen();
    Current.SetMin(50);
    Hold(38, 105, 1000);
    EXPECT_NEAR(Current.Min, 49.3f, 1e-4);
    EXPECT_EQ(Caption(), "BrushInfo : MinimumSize 49.3[%]");
    Current.SetMin(0.5f);
    Hold(38, 105, 1000);
    EXPECT_EQ(Current.Min, 0.0f);
    EXPECT_EQ(Caption(), "BrushInfo : MinimumSize 0[%]");
}

// One click makes a step of 0.1 on the width and minimum bars and of 0.5 on the environment, speed
// and effect bars. At an end of the range the value stays as it is, but the caption is still
// written.
TEST_F(PenWindow, ArrowStepsOfEveryBar) {
    struct Case {
        int32_t column;
        int32_t x, y;
        float TStroke::*value;
        float start, after;
        const char* caption;
    };
    const Case cases[] = {
        {ColumnPen, 129, 105, &TStroke::Min, 50, 50.1f, "BrushInfo : MinimumSize 50.1[%]"},
        {ColumnPen, 40, 120, &TStroke::Width, 10, 9.9f, "BrushInfo : BrushWidth 9.9[pixel]"},
        {ColumnWatercolor, 190, 55, &TStroke::Env, 40, 40.5f, "BrushInfo : EnvEffect 40.5[%]"},
        {ColumnWatercolor, 130, 55, &TStroke::Env, 40, 39.5f, "BrushInfo : EnvEffect 39.5[%]"},
        {ColumnWatercolor, 190, 70, &TStroke::Speed, 100, 100, "BrushInfo : Penetrate 100[%]"},
        {ColumnWatercolor, 130, 70, &TStroke::Speed, 0, 0, "BrushInfo : Penetrate 0[%]"},
        {ColumnWatercolor, 190, 40, &TStroke::Effect, 65, 65.5f, "BrushInfo : Effect 65.5[%]"},
        {ColumnWatercolor, 130, 40, &TStroke::Effect, 65, 64.5f, "BrushInfo : Effect 64.5[%]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        Window->SelectTool(c.column);
        Current.*c.value = c.start;
        Click(c.x, c.y);
        EXPECT_FLOAT_EQ(Current.*c.value, c.after);
        EXPECT_EQ(Caption(), c.caption);
    }
    // Repeats of the environment go by whole steps.
    Window->SelectTool(ColumnWatercolor);
    Current.Env = 40;
    // Half a step for the press and three repeats of 1 give 40 + 0.5 + 3 = 43.5.
    Hold(190, 55, 1000);
    EXPECT_EQ(Current.Env, 43.5f);
}

// A control the current kind does not use must be dead to clicks, and its arrows must not start
// the repeat timer either. The eraser still uses the transparency and edge switches, which the end
// of the test flips.
TEST_F(PenWindow, EraserIgnoresTheControlsItDoesNotUse) {
    Window->SelectTool(ColumnEraser);
    Current.SetMin(20);
    Current.SetEffect(20);
    Current.SetEnv(20);
    Current.SetSpeed(20);
    const TStroke before = Current;
    for (auto [x, y] : {std::pair{84, 105},
                        {129, 105},
                        {150, 40},
                        {190, 40},
                        {150, 55},
                        {150, 68},
                        {130, 68},
                        {120, 25}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        Click(x, y);
        EXPECT_EQ(Current.Min, before.Min);
        EXPECT_EQ(Current.Effect, before.Effect);
        EXPECT_EQ(Current.Env, before.Env);
        EXPECT_EQ(Current.Speed, before.Speed);
        EXPECT_EQ(Current.IfSize, before.IfSize);
        EXPECT_FALSE(IncTimer);
    }
    Click(150, 25);
    EXPECT_EQ(Current.IfTransparency, 0);
    EXPECT_EQ(Caption(), "BrushInfo : DisableTransparency");
    Click(180, 25);
    EXPECT_EQ(Current.IfEdge, 0);
    EXPECT_EQ(Caption(), "BrushInfo : DisableEdgeSmooth");
    Click(180, 25);
    EXPECT_EQ(Current.IfEdge, 1);
    EXPECT_EQ(Caption(), "BrushInfo : EnableEdgeSmooth");
}

TEST_F(PenWindow, SwitchesOfThePen) {
    SelectPen();
    Click(120, 25);
    EXPECT_EQ(Current.IfSize, 0);
    EXPECT_EQ(Caption(), "BrushInfo : DisableSize");
    Click(120, 25);
    EXPECT_EQ(Current.IfSize, 1);
    EXPECT_EQ(Caption(), "BrushInfo : EnableSize");
    // The pen does not use the edge switch, so this click changes neither the value nor the
    // caption.
    Click(180, 25);
    EXPECT_EQ(Current.IfEdge, 0);
    EXPECT_EQ(Caption(), "BrushInfo : EnableSize");
}

// Which elements each kind draws live: a live bar shows its arrow artwork as
// drawn, a dimmed one blends it into the background; a live switch shows its
// state, a dimmed one its off artwork blended in.
TEST_F(PenWindow, FaceTableOfLiveAndDimmedElements) {
    struct TElement {
        const char* Name;
        int32_t X, Y;
        bool IsSwitch;
    };
    const TElement elements[] = {
        {"size", 118, 20, true},    {"transparency", 145, 20, true}, {"edge", 172, 20, true},
        {"effect", 125, 37, false}, {"env", 125, 50, false},         {"speed", 125, 63, false},
        {"min", 34, 100, false},    {"width", 34, 115, false},
    };
    struct TRow {
        uint8_t Kind;
        // The letters follow the order of the elements above, so the pen's 11000011 means that
        // size, transparency, minimum and width are live.
        const char* Live; // one letter per element: 1 live, 0 dimmed
    };
    const TRow rows[] = {
        {bkPen, "11000011"},    {bkWatercolor, "11111101"}, {bkBlur, "00010001"},
        {bkEraser, "01100001"}, {bkBlur2, "00000001"},
    };
    const uint32_t dimBar = BlendPixelOpaque(BarArt, Background, 96);
    const uint32_t dimSwitch = LerpPixel(Background, OffArt, 96);
    for (const TRow& row : rows) {
        TStroke brush;
        brush.SetKind(row.Kind);
        brush.SetWidth(5);
        brush.SetIfSize(1);
        // Transparency is the one switch turned off, so that a live switch is seen with its off
        // artwork too. This is why x 145 is treated separately below.
        brush.SetIfTransparency(0);
        brush.SetIfEdge(1);
        Window->Redraw(brush, false);
        for (size_t i = 0; i < std::size(elements); ++i) {
            const TElement& e = elements[i];
            SCOPED_TRACE(std::to_string(row.Kind) + " " + e.Name);
            const bool live = row.Live[i] == '1';
            // One pixel in from the corner, which on a bar lies in the left arrow and not on the
            // see-through track.
            const uint32_t pixel = Face(e.X + 1, e.Y + 1);
            if (!e.IsSwitch) {
                EXPECT_EQ(pixel, live ? BarArt : dimBar);
                continue;
            }
            const bool on = e.X == 145 ? false : true;
            EXPECT_EQ(pixel, live ? (on ? OnArt : OffArt) : dimSwitch);
        }
    }
}

TEST_F(PenWindow, BarsFillTheirTrackToTheValue) {
    SelectPen();
    Current.SetMin(50);
    Window->RedrawCurrent(false);
    // The minimum bar's track starts at x 44; 50 % is position 40.
    const uint32_t fill = LerpPixel(Background, 0x888800, 128);
    // Row 11 of the bar is still track but lies below the knob, which covers rows 2 to 9, so the
    // end of the fill can be seen there.
    EXPECT_EQ(Face(44 + 20, 100 + 11), fill);
    EXPECT_EQ(Face(44 + 39, 100 + 11), fill);
    EXPECT_EQ(Face(44 + 40, 100 + 11), Background);
    // The knob sits on the fill's right end.
    EXPECT_EQ(Face(44 + 40, 100 + 2), Art.BarPosImage.GetPixel(4, 0));
    EXPECT_EQ(Face(44 + 36, 100 + 9), Art.BarPosImage.GetPixel(0, 7));
}

// The blur cell covers rows 64 to 95 and is drawn in its plain colour, while other cells are
// blended with black. The frame line runs along the top and left of the chosen cell, and down
// column 32 beside the others.
TEST_F(PenWindow, ToolColumnDimsTheOtherCellsAndFramesTheSelectedOne) {
    Select(ColumnBlur);
    const uint32_t blur = Art.BlurImage.GetPixel(5, 5);
    const uint32_t pen = Art.PenImage.GetPixel(5, 5);
    EXPECT_EQ(Face(5, 70), blur);
    EXPECT_EQ(Face(5, 10), LerpPixel(pen, 0xFF000000u, 96));
    EXPECT_EQ(Face(10, 64) & 0xFFFFFF, 0x444444u);
    EXPECT_EQ(Face(0, 80) & 0xFFFFFF, 0x444444u);
    EXPECT_EQ(Face(32, 10) & 0xFFFFFF, 0x444444u);
    EXPECT_EQ(Face(31, 10) & 0xFFFFFF, 0x333333u);
    EXPECT_EQ(Face(32, 110) & 0xFFFFFF, 0x444444u);
    // The selected cell stays open towards the settings.
    EXPECT_EQ(Face(32, 80), Background);
}

// The preview draws the width as a radius times the view's scale. At scale 1 the radius is 10 and
// a point 15 to the right is paper. At scale 2 it is 20, so 15 is covered and 25 is not. At width
// 200 and scale 8 the disc is far larger than the box and must fill it.
TEST_F(PenWindow, SizePreviewScalesWithTheViewAndIsClipped) {
    Select(ColumnEraser);
    Current.SetWidth(10);
    Current.SetIfEdge(0);
    Window->RedrawCurrent(false);
    const uint32_t grey = 0xFF808080u;
    const uint32_t paper = 0xFFE0E0E0u;
    // Preview centre (40, 40) at face (76, 58).
    EXPECT_EQ(Face(76 + 15, 58), paper);
    Active.Scale = 2.0f;
    Window->RedrawCurrent(false);
    EXPECT_EQ(Face(76 + 15, 58), grey);
    EXPECT_EQ(Face(76 + 25, 58), paper);

    Current.SetWidth(200);
    Active.Scale = 8.0f;
    Window->RedrawCurrent(false);
    for (int32_t y = 18; y < 98; ++y)
        for (int32_t x = 36; x < 114; ++x) ASSERT_EQ(Face(x, y), grey) << x << "," << y;
}

// The black disc inside the grey one has the minimum percentage of the full radius: 50 percent of
// 20 is 10, so 5 from the centre is black and 15 is grey.
TEST_F(PenWindow, PenPreviewShowsTheMinimumInBlack) {
    SelectPen();
    Current.SetWidth(20);
    Current.SetMin(50);
    Window->RedrawCurrent(false);
    EXPECT_EQ(Face(76 + 5, 58), 0xFF000000u);
    EXPECT_EQ(Face(76 + 15, 58), 0xFF808080u);
}

TEST_F(PenWindow, BlurDoubleClickSwitchesTheKindAndKeepsThePreset) {
    Create(LangJapanese);
    Click(10, 70);
    EXPECT_EQ(Caption(), "筆情報 : 『新ぼかし』");
    Click(90, 5);
    ASSERT_EQ(Window->PresetIndexOf(ColumnBlur), 2);

    // A double click: the second press comes after the double click rule.
    Click(10, 70);
    // The double click sets which blur the column stands for, and the second press then selects
    // it. The order of press, double click and press has to be kept for this to show in the
    // caption.
    Window->PaintBox1DblClick();
    Click(10, 70);
    EXPECT_EQ(Current.Kind, bkBlur);
    EXPECT_EQ(Caption(), "筆情報 : 『旧ぼかし』");
    EXPECT_TRUE(Window->BlurIsOldSet());
    EXPECT_EQ(Window->PresetIndexOf(ColumnBlur), 2);

    Window->PaintBox1DblClick();
    Click(10, 70);
    EXPECT_EQ(Current.Kind, bkBlur2);
    EXPECT_EQ(Caption(), "筆情報 : 『新ぼかし』");
    EXPECT_EQ(Window->PresetIndexOf(ColumnBlur), 2);

    // Elsewhere a double click changes nothing.
    Window->PaintBox1MouseMove(10, 40);
    Window->PaintBox1DblClick();
    Click(10, 70);
    EXPECT_EQ(Current.Kind, bkBlur2);
}

TEST_F(PenWindow, SaveButtonStoresTheColumnsPresetAndWashesWhileHeld) {
    Create(LangJapanese);
    SelectPen();
    Click(90, 5);
    // Lets any fade run out, so that the idle colour is the settled one and can be compared before
    // and after the press.
    Clock.Advance(1000);
    Current.SetWidth(7.5f);
    Window->RedrawCurrent(false);
    const uint32_t idle = Face(185, 8);
    Window->PaintBox1MouseDown(185, 8);
    EXPECT_EQ(Caption(), "筆情報 : 「設定を保存しました」");
    // While the button is held, the save area is mixed half and half with red.
    EXPECT_EQ(Face(185, 8), LerpPixel(idle, 0xFF0000, 128));
    Window->PaintBox1MouseUp();
    EXPECT_EQ(Face(185, 8), idle);
    // The third button is stored as preset 3, with the whole brush and not just the changed width.
    // Preset 1 remains unwritten.
    EXPECT_EQ(Store.Find(bkPen, 3, setting::PresetWidth), 7.5);
    EXPECT_EQ(Store.Find(bkPen, 3, setting::PresetMin), 75.0);
    EXPECT_EQ(Store.Find(bkPen, 1, setting::PresetWidth), std::nullopt);
}

// The caption confirms a save only if it succeeded; with the store locked the previous caption
// stays.
TEST_F(PenWindow, SaveThatCannotBeWrittenSaysNothing) {
    SelectPen();
    const std::string before = Caption();
    Settings.Locked = true;
    Window->PaintBox1MouseDown(185, 8);
    Window->PaintBox1MouseUp();
    EXPECT_EQ(Caption(), before);
}

TEST_F(PenWindow, NoFadeBeforeTheFirstToolChange) {
    // A clock below the fade's 200 ms matters here: if the start time were taken as 0, a fade
    // would seem to be under way at 50 ms.
    Clock.Now = 50;
    Create();
    Window->RedrawCurrent(false);
    const TTCDC early = Window->Face();
    Clock.Now = 100000;
    Window->RedrawCurrent(false);
    EXPECT_EQ(early.Bits, Window->Face().Bits);
    EXPECT_FALSE(AlphaTimer);
}

// A tool change keeps the former face and mixes it into the new one, less and less over 200 ms. At
// 100 ms the share is half, which is 128 here. The tool column left of x 32 takes no part and
// changes at once.
TEST_F(PenWindow, FormerSettingsFadeOutOver200Ms) {
    SelectPen();
    const TTCDC before = Window->Face();
    const uint32_t t = Clock.Now;
    Click(10, 40);
    EXPECT_TRUE(AlphaTimer);
    Clock.Now = t + 100;
    Window->AlphaTimerTimer();
    const TTCDC halfway = Window->Face();
    Clock.Now = t + 201;
    Window->AlphaTimerTimer();
    EXPECT_FALSE(AlphaTimer);
    const TTCDC after = Window->Face();
    int differing = 0;
    for (int32_t y = 0; y < PenFaceHeight; ++y)
        for (int32_t x = 0; x < PenFaceWidth; ++x) {
            const uint32_t expected =
                x < 32 ? after.GetPixel(x, y)
                       : LerpPixel(after.GetPixel(x, y), before.GetPixel(x, y), 128);
            ASSERT_EQ(halfway.GetPixel(x, y), expected) << x << "," << y;
            differing += before.GetPixel(x, y) != after.GetPixel(x, y);
        }
    // Makes sure the two faces really differ; otherwise the comparison above would hold without
    // any fade.
    EXPECT_GT(differing, 100);
    // Once over, a later redraw shows no fade, however far the clock moves.
    Clock.Now = t + 0x80000000u;
    Window->RedrawCurrent(false);
    EXPECT_EQ(Window->Face().Bits, after.Bits);
}

// Showing a replayed brush must not touch the current one. Redrawing the current brush afterwards
// brings back the same caption and exactly the same face.
TEST_F(PenWindow, ReplayBrushShownAndTheCurrentOneAgain) {
    SelectPen();
    const TTCDC own = Window->Face();
    TStroke replay;
    replay.SetKind(bkWatercolor);
    replay.SetWidth(30);
    replay.SetEffect(80);
    Window->Redraw(replay, true);
    EXPECT_EQ(Caption(), "BrushInfo : \"Watercolor\"");
    EXPECT_NE(Window->Face().Bits, own.Bits);
    Window->RedrawCurrent(true);
    EXPECT_EQ(Caption(), "BrushInfo : \"Pencil/Pen\"");
    EXPECT_EQ(Window->Face().Bits, own.Bits);
}

// The points cover a tool cell, a preset, a switch, both pen bars, the curve and the save button.
// During a replay none of them may change the brush, the preset index or the store.
TEST_F(PenWindow, ClicksChangeNothingWhileTheActiveWindowReplays) {
    SelectPen();
    const TStroke before = Current;
    Active.IsReplaying = true;
    for (auto [x, y] :
         {std::pair{10, 40}, {90, 5}, {120, 25}, {84, 105}, {84, 120}, {150, 100}, {185, 8}}) {
        Click(x, y);
        Window->PaintBox1MouseMove(x + 5, y);
    }
    EXPECT_EQ(Current.Kind, before.Kind);
    EXPECT_EQ(Current.Width, before.Width);
    EXPECT_EQ(Current.Min, before.Min);
    EXPECT_EQ(Current.Gamma, before.Gamma);
    EXPECT_EQ(Current.IfSize, before.IfSize);
    EXPECT_EQ(Window->PresetIndexOf(ColumnPen), 0);
    EXPECT_TRUE(Store.Find(bkPen, 1, setting::PresetWidth) == std::nullopt);
}

TEST_F(PenWindow, CaptionPrefixFollowsTheLanguage) {
    SelectPen();
    EXPECT_EQ(Caption(), "BrushInfo : \"Pencil/Pen\"");
    Current.SetWidth(37.0f);
    // The window reacts to the language change itself and writes the caption anew without being
    // redrawn from here. It must not load the preset again, which would lose the unsaved width of
    // 37.
    Texts.ApplyLanguage(LangJapanese);
    EXPECT_EQ(Window->CaptionPrefix(), "筆情報 : ");
    EXPECT_EQ(Caption(), "筆情報 : 『鉛筆/ペン』");
    EXPECT_EQ(Current.Width, 37.0f);
    Window->SelectTool(ColumnPen);
    Window->RedrawCurrent(true);
    EXPECT_EQ(Caption(), "筆情報 : 『鉛筆/ペン』");
}

TEST_F(PenWindow, PrefixIsEmptyUntilTheFirstLanguageChoice) {
    TLocalize fresh;
    // None of the callbacks is set, so the language change also has to work with nobody listening.
    TPenWindowCore window(Current, Store, fresh, Active, Clock, Art, Box, {});
    EXPECT_EQ(window.CaptionPrefix(), "");
    fresh.ApplyLanguage(LangEnglish);
    EXPECT_EQ(window.CaptionPrefix(), "BrushInfo : ");
}

TEST(PenWindowArt, PiecesHaveTheSizesOfTheFace) {
    int32_t count = 0;
    for (const auto& piece : PenWindowArtPieces()) {
        EXPECT_GT(piece.Width, 0);
        ++count;
    }
    EXPECT_EQ(count, 18);
    // Both blur kinds share one column, and a kind outside the known ones falls back to the pen
    // column.
    EXPECT_EQ(ColumnOfKind(bkBlur), ColumnBlur);
    EXPECT_EQ(ColumnOfKind(bkBlur2), ColumnBlur);
    EXPECT_EQ(ColumnOfKind(bkEraser), ColumnEraser);
    EXPECT_EQ(ColumnOfKind(7), ColumnPen);
}

} // namespace
} // namespace velmora
