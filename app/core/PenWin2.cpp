/*
 * Runs the brush window: its face, its controls and the way they change the current brush. Mouse
 * events set brush values through PressSwitches, PressBars and TrackPointer, and Redraw then has
 * Compose build the whole face on WorkCanvas before it goes to the paint box. PresetIndex
 * remembers a preset for each tool column, and SelectTool loads it. Drag flags are set by a press,
 * read by moves and cleared by the mouse-up. Two timers come back through Redraw: one repeats
 * arrow steps, the other runs the fade after a tool change.
 */
#include "app/core/PenWin2.h"

#include "app/core/GeneralFormat.h"
#include "app/core/SettingsSchema.h"
#include "engine/Pascal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

using A = TPenWindowArt;

// Each entry gives a name, the picture's member, and its width and height in pixels. The bar, knob
// and switch sizes have to agree with the constants below, which the constructor uses to copy
// them.
constexpr TArtPiece<A> ArtPieces[] = {
    {"PenImage", &A::PenImage, 32, 32},           {"WCImage", &A::WCImage, 32, 32},
    {"BlurImage", &A::BlurImage, 32, 32},         {"EraseImage", &A::EraseImage, 32, 32},
    {"SaveImage", &A::SaveImage, 18, 18},         {"SizeBarImage", &A::SizeBarImage, 100, 13},
    {"SizeBar2Image", &A::SizeBar2Image, 70, 13}, {"BarPosImage", &A::BarPosImage, 9, 8},
    {"SizeBGImage", &A::SizeBGImage, 84, 84},     {"CheckedImage", &A::CheckedImage, 26, 13},
    {"Checked2Image", &A::Checked2Image, 24, 13}, {"IfSizeImage", &A::IfSizeImage, 25, 13},
    {"IfSize2Image", &A::IfSize2Image, 25, 13},   {"IfTransImage", &A::IfTransImage, 25, 13},
    {"IfTrans2Image", &A::IfTrans2Image, 25, 13}, {"IfEdgeImage", &A::IfEdgeImage, 25, 13},
    {"IfEdge2Image", &A::IfEdge2Image, 25, 13},   {"BGImage", &A::BGImage, 200, 128},
};

constexpr uint32_t Opaque = 0xFF000000u;
constexpr uint8_t DimOpacity = 96;
constexpr uint8_t BarOpacity = 128;
constexpr int32_t SwitchWidth = 25;
constexpr int32_t SwitchHeight = 13;
constexpr int32_t LongBarWidth = 100;
constexpr int32_t ShortBarWidth = 70;
constexpr int32_t BarHeight = 13;
constexpr int32_t KnobWidth = 9;
constexpr int32_t KnobHeight = 8;
// The strip at either end of a bar that acts as an arrow. The track between has 100 - 20 = 80
// steps on a long bar and 70 - 20 = 50 on a short one, the factors used by Compose and
// TrackPointer.
constexpr int32_t ArrowMargin = 10;
constexpr int32_t KnobOffset = 2;
constexpr int32_t CurveSize = 45;

// A copy of width x height pixels of a picture, opaque.
TTCDC CopyArt(const TPixelRows& source, int32_t width, int32_t height) {
    TTCDC copy;
    copy.CopyFromDC(source, width, height);
    return copy;
}

TTCDC CopyArt(const TTCDC& source) {
    return CopyArt(source.GetDC(), source.Width, source.Height);
}

// The blur column stands for two kinds, so blurIsOld has to choose. An unknown column gives the
// pen.
uint8_t KindOfColumn(int32_t column, uint8_t blurIsOld) {
    switch (column) {
    case ColumnWatercolor:
        return bkWatercolor;
    case ColumnBlur:
        return blurIsOld != 0 ? bkBlur : bkBlur2;
    case ColumnEraser:
        return bkEraser;
    default:
        return bkPen;
    }
}

// The pointer refers into t and is good only while t lives; an unknown kind gives null.
const std::string* KindName(const TInterfaceTexts& t, int32_t kind) {
    switch (kind) {
    case bkPen:
        return &t.MsgKindPen;
    case bkWatercolor:
        return &t.MsgKindWatercolor;
    case bkBlur:
        return &t.MsgKindBlurFormer;
    case bkEraser:
        return &t.MsgKindEraser;
    case bkBlur2:
        return &t.MsgKindBlurNew;
    default:
        return nullptr;
    }
}

bool InCurve(int32_t x, int32_t y) {
    return x >= TPenWindowCore::CurveX && x <= TPenWindowCore::CurveX + 44 &&
           y >= TPenWindowCore::CurveY && y <= TPenWindowCore::CurveY + 44;
}

} // namespace

// Both blur kinds share one column, and so one preset index; an unknown kind falls to the pen
// column.
int32_t ColumnOfKind(uint8_t kind) {
    switch (kind) {
    case bkWatercolor:
        return ColumnWatercolor;
    case bkBlur:
    case bkBlur2:
        return ColumnBlur;
    case bkEraser:
        return ColumnEraser;
    default:
        return ColumnPen;
    }
}

std::span<const TArtPiece<TPenWindowArt>> PenWindowArtPieces() {
    return ArtPieces;
}

TOnOffClickImage::TOnOffClickImage(const TPixelRows& on, const TPixelRows& off, int32_t width,
                                   int32_t height, int32_t x, int32_t y)
    : OnImage(CopyArt(on, width, height)), OffImage(CopyArt(off, width, height)), PosX(x), PosY(y) {
}

void TOnOffClickImage::Draw(TTC& canvas, bool on) const {
    (on ? OnImage : OffImage).CopyTo(canvas, PosX, PosY);
}

// The off picture is used whatever the brush's value, so a disabled switch does not show its
// state.
void TOnOffClickImage::DrawDisabled(TTC& canvas) const {
    OffImage.DrawTo(canvas, PosX, PosY, DimOpacity);
}

bool TOnOffClickImage::HitTest(int32_t x, int32_t y) const {
    return x >= PosX && x < PosX + OnImage.Width && y >= PosY && y < PosY + OnImage.Height;
}

TMyBarImage::TMyBarImage(const TPixelRows& bar, int32_t barWidth, int32_t barHeight,
                         const TPixelRows& knob, int32_t knobWidth, int32_t knobHeight, int32_t x,
                         int32_t y, int32_t arrowMargin, int32_t knobOffset)
    : BarImage(CopyArt(bar, barWidth, barHeight)), KnobImage(CopyArt(knob, knobWidth, knobHeight)),
      PosX(x), PosY(y), ArrowMargin(arrowMargin), KnobOffset(knobOffset) {}

// The fill and the knob go on first and the bar picture last, keyed by ArtKeyColor, so that its
// frame lies over both.
void TMyBarImage::Draw(TTC& canvas, int32_t position, uint8_t opacity, uint32_t colour) const {
    const int32_t left = PosX + ArrowMargin;
    canvas.BlendFillRect(left, PosY, position, BarImage.Height, colour, opacity);
    // The sum is made in 64 bits so that an extreme position cannot overflow, and the clamp then
    // parks the knob just off the canvas. At PosX 34 and position 40 a 9-pixel knob starts at 44 +
    // 40 - 4 = 80.
    const int64_t knobX = int64_t(left) + position - KnobImage.Width / 2;
    KnobImage.DrawOverTo(canvas, ClampInt(knobX, -KnobImage.Width, canvas.Width), PosY + KnobOffset,
                         ArtKeyColor, 255);
    BarImage.DrawOverTo(canvas, PosX, PosY, ArtKeyColor, 255);
}

void TMyBarImage::DrawDisabled(TTC& canvas) const {
    BarImage.DrawOverTo(canvas, PosX, PosY, ArtKeyColor, DimOpacity);
}

bool TMyBarImage::HitTest(int32_t x, int32_t y) const {
    return x >= PosX && x < PosX + BarImage.Width && y >= PosY && y < PosY + BarImage.Height;
}

// Both ends of the track count, so a long bar at 34 maps x 44 to 124 onto 0 to 80. Outside it
// position is left unchanged. The height is not looked at, which lets a drag stray above or below
// the bar.
bool TMyBarImage::PosFromX(int32_t x, int32_t& position) const {
    if (x < PosX + ArrowMargin || x > PosX + BarImage.Width - ArrowMargin) return false;
    position = x - PosX - ArrowMargin;
    return true;
}

bool TMyBarImage::HitLeftArrow(int32_t x, int32_t y) const {
    return HitTest(x, y) && x < PosX + ArrowMargin;
}

bool TMyBarImage::HitRightArrow(int32_t x, int32_t y) const {
    return HitTest(x, y) && x >= PosX + BarImage.Width - ArrowMargin;
}

// The pictures are copied, so art is needed only during construction. CurveGamma starts as NaN,
// which equals no number, so the first DrawCurve has to build the curve.
TPenWindowCore::TPenWindowCore(TStroke& current, TSettingsStore& settings, TLocalize& texts,
                               const IActiveDocument& active, const IClock& clock,
                               const TPenWindowArt& art, IPaintTarget& paintBox, TEvents events)
    : FCurrent(current), FSettings(settings), FTexts(texts), FActive(active), FClock(clock),
      FPaintBox(paintBox), FEvents(std::move(events)), BGImage(CopyArt(art.BGImage)),
      SizeBGImage(CopyArt(art.SizeBGImage)), ToolImages{CopyArt(art.PenImage), CopyArt(art.WCImage),
                                                        CopyArt(art.BlurImage),
                                                        CopyArt(art.EraseImage)},
      CurveGamma(std::numeric_limits<float>::quiet_NaN()), SaveIcon(CopyArt(art.SaveImage)),
      CheckedIcon(CopyArt(art.CheckedImage)), UncheckedIcon(CopyArt(art.Checked2Image)),
      SizeToggle(art.IfSizeImage.GetDC(), art.IfSize2Image.GetDC(), SwitchWidth, SwitchHeight, 118,
                 20),
      AlphaToggle(art.IfTransImage.GetDC(), art.IfTrans2Image.GetDC(), SwitchWidth, SwitchHeight,
                  145, 20),
      EdgeToggle(art.IfEdgeImage.GetDC(), art.IfEdge2Image.GetDC(), SwitchWidth, SwitchHeight, 172,
                 20),
      MinBar(art.SizeBarImage.GetDC(), LongBarWidth, BarHeight, art.BarPosImage.GetDC(), KnobWidth,
             KnobHeight, 34, 100, ArrowMargin, KnobOffset),
      WidthBar(art.SizeBarImage.GetDC(), LongBarWidth, BarHeight, art.BarPosImage.GetDC(),
               KnobWidth, KnobHeight, 34, 115, ArrowMargin, KnobOffset),
      EffectBar(art.SizeBar2Image.GetDC(), ShortBarWidth, BarHeight, art.BarPosImage.GetDC(),
                KnobWidth, KnobHeight, 125, 37, ArrowMargin, KnobOffset),
      SpeedBar(art.SizeBar2Image.GetDC(), ShortBarWidth, BarHeight, art.BarPosImage.GetDC(),
               KnobWidth, KnobHeight, 125, 62, ArrowMargin, KnobOffset),
      EnvBar(art.SizeBar2Image.GetDC(), ShortBarWidth, BarHeight, art.BarPosImage.GetDC(),
             KnobWidth, KnobHeight, 125, 50, ArrowMargin, KnobOffset) {
    if (texts.Applied()) FCaptionPrefix = texts.Caption(TCaptionId::PenCaptionPrefix);
    // The caption takes the new texts at once; the brush keeps its values.
    FLanguageHook = texts.AddHook(TTextSection::PenWindow, [this](const TLocalize& t, auto) {
        FCaptionPrefix = t.Caption(TCaptionId::PenCaptionPrefix);
        UpdateCaption(FCurrent);
    });
    // The first fade starts from a face that was drawn.
    Compose(FCurrent);
}

void TPenWindowCore::SetCaption(const std::string& text) {
    FCaption = text;
    if (FEvents.Caption) FEvents.Caption(FCaption);
}

// The event goes out only on a change, so asking for the same state again sends nothing.
void TPenWindowCore::SetIncTimer(bool on) {
    if (FIncTimer == on) return;
    FIncTimer = on;
    if (FEvents.IncTimer) FEvents.IncTimer(on);
}

void TPenWindowCore::SetAlphaTimer(bool on) {
    if (FAlphaTimer == on) return;
    FAlphaTimer = on;
    if (FEvents.AlphaTimer) FEvents.AlphaTimer(on);
}

void TPenWindowCore::UpdateCaption(const TStroke& brush) {
    const std::string* name = KindName(FTexts.Texts(), brush.Kind);
    SetCaption(FCaptionPrefix + (name != nullptr ? *name : std::string()));
}

// Darkens the unselected tools and frames the chosen one. The vertical lines at 31 and 32 leave a
// gap beside it: for column 1 they stop at 31 and start again at 64, so the tool opens towards the
// panel.
void TPenWindowCore::DrawToolColumn(int32_t column) {
    constexpr uint32_t frame = Opaque | 0x444444;
    constexpr uint32_t shade = Opaque | 0x333333;
    for (int32_t c = 0; c < ToolColumnCount; ++c)
        if (c != column) WorkCanvas.BlendFillRect(0, 32 * c, 32, 32, Opaque, DimOpacity);
    const float top = float(32 * column);
    WorkCanvas.DrawLine(frame, false, 0, top, 32, top);
    WorkCanvas.DrawLine(frame, false, 0, top + 31, 32, top + 31);
    WorkCanvas.DrawLine(frame, false, 0, top, 0, top + 31);
    WorkCanvas.DrawLine(frame, false, 32, 0, 32, top - 1);
    WorkCanvas.DrawLine(frame, false, 32, top + 32, 32, 128);
    WorkCanvas.DrawLine(shade, false, 31, 0, 32, top - 1);
    WorkCanvas.DrawLine(shade, false, 31, top + 32, 32, 128);
}

void TPenWindowCore::DrawCurve(float gamma) {
    // The curve is drawn anew only for a different gamma; otherwise the kept thumbnail is copied.
    if (!(CurveGamma == gamma)) {
        CurveImage.Fill(Opaque | 0xFFFFFF);
        CurveImage.DrawLine(Opaque | 0x6666FF, false, 0, 40, 80, 40);
        CurveImage.DrawLine(Opaque | 0x6666FF, false, 40, 0, 40, 80);
        for (int32_t j = 1; j <= 79; ++j) {
            // Rows count downwards, hence the subtraction. With gamma 2, j = 40 gives v of about
            // 0.256, and 79 - 20 puts the point on row 59. At j = 79 v is 1 and the row is -1, one
            // above the top.
            const double v = std::pow(double(j) / 79.0, double(gamma));
            CurveImage.DrawPixel(j, ClampInt(79 - int64_t(Trunc(80.0 * v)), -1, 80), Opaque, 255);
        }
        CurveImage.ResampleTo(CurveThumb);
        CurveGamma = gamma;
    }
    CurveThumb.CopyTo(WorkCanvas, CurveX, CurveY);
}

// Paints from back to front, so later steps cover earlier ones and the fade has to stay last. It
// also ends a fade whose time is up, so a call can change state and not just pixels.
void TPenWindowCore::Compose(const TStroke& brush) {
    const int32_t column = ColumnOfKind(brush.Kind);

    BGImage.CopyTo(WorkCanvas, 0, 0);
    for (int32_t c = 0; c < ToolColumnCount; ++c)
        ToolImages[size_t(c)].CopyTo(WorkCanvas, 0, 1 + 32 * c);
    // Sets the alpha byte of the pixels copied so far, before anything is blended onto them.
    WorkCanvas.OrPixels(Opaque);
    DrawToolColumn(column);

    const float scale = FActive.ViewScale().value_or(1.0f);

    SizeBGImage.CopyTo(WorkCanvas, 34, 16);
    SizePreview.Fill(Opaque | 0xE0E0E0);
    SaveIcon.CopyTo(WorkCanvas, SaveX, 0);

    int32_t x = PresetX;
    for (int32_t i = 0; i < PresetCount; ++i) {
        const TTCDC& icon = i == PresetIndex[size_t(column)] ? CheckedIcon : UncheckedIcon;
        icon.DrawOverTo(WorkCanvas, x, 1, ArtKeyColor, 255);
        // The checked icon is 26 wide and the others 24, so x advances by the width just drawn.
        x += icon.Width;
    }

    // DrawDisc clips the disc to the preview before it walks its pixels.
    const bool soft = brush.UsesEdge() && brush.IfEdge != 0;
    SizePreview.DrawDisc(0x808080, soft, 40, 40, brush.Width * scale, 1.0f);
    // A pen gets a second disc for its minimum size: Width 20 and Min 50 give 10, times the view
    // scale.
    if (brush.Kind == bkPen)
        SizePreview.DrawDisc(0x000000, soft, 40, 40, brush.Min / 100.0f * brush.Width * scale,
                             1.0f);
    SizePreview.CopyTo(WorkCanvas, 36, 18);

    DrawCurve(brush.Gamma);

    auto bar = [&](const TMyBarImage& b, bool live, double position, uint32_t colour) {
        if (live)
            b.Draw(WorkCanvas, Trunc(position), BarOpacity, colour);
        else
            b.DrawDisabled(WorkCanvas);
    };
    // Values become track positions: a Min of 50 lies at 40 of 80, and an Effect of 100 at 50 of
    // 50.
    bar(MinBar, brush.UsesMin(), double(brush.Min) / 100.0 * 80.0, 0x888800);
    bar(WidthBar, brush.UsesWidth(), TStroke::WidthToBar(brush.Width), 0x888800);
    bar(EffectBar, brush.UsesEffect(), double(brush.Effect) / 2.0, 0x880000);
    bar(EnvBar, brush.UsesEnv(), double(brush.Env) / 2.0, 0x008800);
    bar(SpeedBar, brush.UsesSpeed(), double(brush.Speed) / 2.0, 0x000088);

    auto toggle = [&](const TOnOffClickImage& t, bool live, uint8_t on) {
        if (live)
            t.Draw(WorkCanvas, on != 0);
        else
            t.DrawDisabled(WorkCanvas);
    };
    toggle(SizeToggle, brush.UsesPressureSize(), brush.IfSize);
    toggle(AlphaToggle, brush.UsesPressureTransparency(), brush.IfTransparency);
    toggle(EdgeToggle, brush.UsesEdge(), brush.IfEdge);

    if (SaveFlash != 0)
        WorkCanvas.BlendFillRect(SaveX, 0, SaveIcon.Width, SaveIcon.Height, 0xFF0000, 128);

    if (FadeStart.has_value()) {
        const uint32_t elapsed = FClock.NowMs() - *FadeStart;
        if (elapsed > FadeMs) {
            FadeStart.reset();
            SetAlphaTimer(false);
        } else {
            // The old face fades out over the new one: halfway through FadeMs, fade is 127 and the
            // snapshot is drawn at opacity 128.
            const int32_t fade = Trunc(double(elapsed) / double(FadeMs) * 255.0);
            FadeSnapshot.DrawTo(WorkCanvas, FadeX, 0, uint8_t(255 - fade));
        }
    }
}

void TPenWindowCore::Redraw(const TStroke& brush, bool withCaption) {
    Compose(brush);
    WorkCanvas.DrawToPaintBox(FPaintBox, 0, 0, false);
    if (withCaption) UpdateCaption(brush);
}

// Loads the column's kept preset into the brush and starts the fade. The snapshot is taken while
// WorkCanvas still holds the old face, so Redraw must come after this call, not before. Preset
// numbers in the settings start at 1, the index at 0.
void TPenWindowCore::SelectTool(int32_t column) {
    column = std::clamp(column, 0, ToolColumnCount - 1);
    const uint8_t kind = KindOfColumn(column, BlurIsOld);
    FCurrent.SetKind(kind);
    FSettings.LoadPreset(FCurrent, kind, PresetIndex[size_t(column)] + 1);
    FadeStart = FClock.NowMs();
    SetAlphaTimer(true);
    WorkCanvas.CopyRectTo(FadeSnapshot, FadeX, 0, FadeSnapshot.Width, FadeSnapshot.Height, 0, 0);
}

int32_t TPenWindowCore::GetPresetIndex() const {
    return PresetIndex[size_t(ColumnOfKind(FCurrent.Kind))];
}

// Moves the index of the current tool, wrapping from the last preset to the first; the brush takes
// the preset only once SelectTool runs.
int32_t TPenWindowCore::NextPreset() {
    int32_t& index = PresetIndex[size_t(ColumnOfKind(FCurrent.Kind))];
    index = index >= PresetCount - 1 ? 0 : index + 1;
    return index;
}

int32_t TPenWindowCore::PrevPreset() {
    int32_t& index = PresetIndex[size_t(ColumnOfKind(FCurrent.Kind))];
    index = index <= 0 ? PresetCount - 1 : index - 1;
    return index;
}

// A switch reacts only when the current kind uses it. The caption is chosen from the value read
// back after the change.
void TPenWindowCore::PressSwitches(int32_t x, int32_t y) {
    const TInterfaceTexts& t = FTexts.Texts();
    if (FCurrent.UsesPressureSize() && SizeToggle.HitTest(x, y)) {
        FCurrent.SetIfSize(FCurrent.IfSize != 0 ? 0 : 1);
        SetCaption(FCaptionPrefix + (FCurrent.IfSize != 0 ? t.MsgSizeOn : t.MsgSizeOff));
    }
    if (FCurrent.UsesPressureTransparency() && AlphaToggle.HitTest(x, y)) {
        FCurrent.SetIfTransparency(FCurrent.IfTransparency != 0 ? 0 : 1);
        SetCaption(FCaptionPrefix + (FCurrent.IfTransparency != 0 ? t.MsgAlphaOn : t.MsgAlphaOff));
    }
    if (FCurrent.UsesEdge() && EdgeToggle.HitTest(x, y)) {
        FCurrent.SetIfEdge(FCurrent.IfEdge != 0 ? 0 : 1);
        SetCaption(FCaptionPrefix +
                   (FCurrent.IfEdge != 0 ? t.MsgEdgeSmoothOn : t.MsgEdgeSmoothOff));
    }
}

void TPenWindowCore::PressBars(int32_t x, int32_t y) {
    // Bars in the order of the face layout; the environment and speed bars
    // share a row, and the first bar hit takes the press.
    struct TBarPress {
        const TMyBarImage& Bar;
        bool Live;
        // A reference to the window's own flag, so setting Drag through the table starts the drag
        // in TrackPointer.
        uint8_t& Drag;
        TRepeatKind Right;
        TRepeatKind Left;
    };
    const TBarPress bars[] = {
        {EffectBar, FCurrent.UsesEffect(), DragEffect, TRepeatKind::EffectRight,
         TRepeatKind::EffectLeft},
        {EnvBar, FCurrent.UsesEnv(), DragEnv, TRepeatKind::EnvRight, TRepeatKind::EnvLeft},
        {SpeedBar, FCurrent.UsesSpeed(), DragSpeed, TRepeatKind::SpeedRight,
         TRepeatKind::SpeedLeft},
        {MinBar, FCurrent.UsesMin(), DragMin, TRepeatKind::MinRight, TRepeatKind::MinLeft},
        {WidthBar, FCurrent.UsesWidth(), DragWidth, TRepeatKind::WidthRight,
         TRepeatKind::WidthLeft},
    };
    for (const TBarPress& b : bars) {
        // A bar the kind does not use is passed over, so where two overlap the press can reach the
        // live one: EnvBar covers y 50 to 62 and SpeedBar begins at 62.
        if (!b.Live || !b.Bar.HitTest(x, y)) continue;
        b.Drag = 1;
        TrackPointer(x, y);
        if (b.Bar.HitLeftArrow(x, y)) {
            // The first step comes with the press; the timer adds more once RepeatDelayMs has
            // passed.
            StartRepeat(b.Left);
            Step(b.Left, false);
        } else if (b.Bar.HitRightArrow(x, y)) {
            StartRepeat(b.Right);
            Step(b.Right, false);
        }
        return;
    }
}

// The areas are tested in turn without an early return, and the closing Redraw shows the result.
// During a replay the press is ignored as a whole.
void TPenWindowCore::PaintBox1MouseDown(int32_t x, int32_t y) {
    if (FActive.Replaying()) return;
    LastX = x;
    LastY = y;

    if (x < 32) {
        // y is clamped first, then divided by the 32-pixel tool height: y 70 gives column 2.
        SelectTool(std::clamp(y, 0, PenFaceHeight - 1) / 32);
        Redraw(FCurrent, true);
    }
    if (y > 0 && y < 14 && x > 34 && x < 155) {
        const int32_t column = ColumnOfKind(FCurrent.Kind);
        // Integer division turns the x offset into a preset index. SelectTool then loads it even
        // if it was already chosen, which replaces unsaved changes to the brush.
        PresetIndex[size_t(column)] = (x - PresetX) / PresetStep;
        SelectTool(column);
    }
    PressSwitches(x, y);
    if (FCurrent.UsesGamma() && InCurve(x, y)) {
        DragGamma = 1;
        TrackPointer(x, y);
    }
    PressBars(x, y);
    if (x >= SaveX && x <= SaveX + 18 && y >= 0 && y <= 18) {
        SaveFlash = 1;
        const int32_t column = ColumnOfKind(FCurrent.Kind);
        if (FSettings.SavePreset(FCurrent, FCurrent.Kind, PresetIndex[size_t(column)] + 1))
            SetCaption(FCaptionPrefix + FTexts.Texts().MsgSettingSaved);
    }
    // No caption here, because it would overwrite the message a switch, bar or save has just set.
    Redraw(FCurrent, false);
}

// Applies the pointer to the controls being dragged and returns true if a value was set, so the
// caller knows to redraw. The hint is emptied first and set again only over a bar that has one for
// the current kind.
bool TPenWindowCore::TrackPointer(int32_t x, int32_t y) {
    LastX = x;
    LastY = y;
    if (FEvents.Hint) FEvents.Hint(std::string());
    const TInterfaceTexts& t = FTexts.Texts();
    bool changed = false;
    int32_t p = 0;

    if (DragMin != 0 && MinBar.PosFromX(x, p)) {
        // The reverse of the mapping in Compose: position 40 of 80 gives 50 percent.
        FCurrent.SetMin(float(double(p) / 80.0 * 100.0));
        SetCaption(FCaptionPrefix + t.MsgMinimumSize + FormatGeneral(FCurrent.Min) + "[%]");
        changed = true;
    }
    if (DragWidth != 0 && WidthBar.PosFromX(x, p)) {
        FCurrent.SetWidth(TStroke::BarToWidth(float(p)));
        SetCaption(FCaptionPrefix + t.MsgBrushWidth + FormatGeneral(FCurrent.Width) + "[pixel]");
        changed = true;
    }
    if (DragGamma != 0 && x >= CurveX && x < CurveX + 200) {
        const int32_t d = x - CurveX;
        // The scale has two parts, and the right one climbs five times as fast: d = 11 gives 0.5,
        // d = 22 gives 1 and d = 33 gives 3.5. The drag may run on past the 45-pixel curve for
        // larger values.
        FCurrent.SetGamma(float(d < 22 ? double(d) / 22.0 : double(d - 22) / 22.0 * 5.0 + 1.0));
        SetCaption(FCaptionPrefix + t.MsgPressCorrect + FormatGeneral(FCurrent.Gamma));
        changed = true;
    }
    if (EffectBar.HitTest(x, y)) {
        if (FCurrent.Kind == bkWatercolor && FEvents.Hint) FEvents.Hint(HintEffectWatercolor);
        if (FCurrent.Kind == bkBlur && FEvents.Hint) FEvents.Hint(HintEffectBlur);
    }
    if (DragEffect != 0 && EffectBar.PosFromX(x, p)) {
        // The short bar has 50 steps for 100 percent, so a position counts double: 30 gives 60.
        FCurrent.SetEffect(float(2 * p));
        SetCaption(FCaptionPrefix + t.MsgEffect + std::to_string(Trunc(FCurrent.Effect)) + "[%]");
        changed = true;
    }
    if (EnvBar.HitTest(x, y) && FCurrent.Kind == bkWatercolor && FEvents.Hint)
        FEvents.Hint(HintEnv);
    if (DragEnv != 0 && EnvBar.PosFromX(x, p)) {
        FCurrent.SetEnv(float(2 * p));
        SetCaption(FCaptionPrefix + t.MsgEnvEffect + std::to_string(Trunc(FCurrent.Env)) + "[%]");
        changed = true;
    }
    if (SpeedBar.HitTest(x, y) && FCurrent.Kind == bkWatercolor && FEvents.Hint)
        FEvents.Hint(HintSpeed);
    if (DragSpeed != 0 && SpeedBar.PosFromX(x, p)) {
        FCurrent.SetSpeed(float(2 * p));
        SetCaption(FCaptionPrefix + t.MsgPenetrate + std::to_string(Trunc(FCurrent.Speed)) + "[%]");
        changed = true;
    }
    return changed;
}

void TPenWindowCore::PaintBox1MouseMove(int32_t x, int32_t y) {
    if (TrackPointer(x, y)) Redraw(FCurrent, false);
}

// The flags are cleared wherever the pointer is, so a drag does not outlive the button.
void TPenWindowCore::PaintBox1MouseUp() {
    DragMin = DragWidth = DragGamma = DragEnv = DragSpeed = DragEffect = 0;
    SetIncTimer(false);
    SaveFlash = 0;
    Redraw(FCurrent, false);
}

// The event brings no coordinates, so the last tracked point decides. y 64 to 95 is the blur tool;
// the flag reaches the brush only when SelectTool next runs.
void TPenWindowCore::PaintBox1DblClick() {
    const int32_t y = std::clamp(LastY, 0, PenFaceHeight - 1);
    if (LastX < 32 && y >= 64 && y <= 95) BlurIsOld = BlurIsOld != 0 ? 0 : 1;
}

void TPenWindowCore::StartRepeat(TRepeatKind kind) {
    RepeatStart = FClock.NowMs();
    RepeatKind = kind;
    SetIncTimer(true);
}

// Width moves by 0.1 in either case; the other values move twice as far in a repeat as at the
// press.
void TPenWindowCore::Step(TRepeatKind kind, bool repeat) {
    const TInterfaceTexts& t = FTexts.Texts();
    // The lowest bit carries the direction, so the Left kinds have to stay odd and the Right kinds
    // even in the enum.
    const float sign = (uint8_t(kind) & 1) != 0 ? -1.0f : 1.0f;
    switch (kind) {
    case TRepeatKind::MinRight:
    case TRepeatKind::MinLeft:
        FCurrent.AddMin(sign * (repeat ? 0.2f : 0.1f));
        SetCaption(FCaptionPrefix + t.MsgMinimumSize + FormatGeneral(FCurrent.Min) + "[%]");
        break;
    case TRepeatKind::WidthRight:
    case TRepeatKind::WidthLeft:
        FCurrent.AddWidth(sign * 0.1f);
        SetCaption(FCaptionPrefix + t.MsgBrushWidth + FormatGeneral(FCurrent.Width) + "[pixel]");
        break;
    case TRepeatKind::EnvRight:
    case TRepeatKind::EnvLeft:
        FCurrent.AddEnv(sign * (repeat ? 1.0f : 0.5f));
        SetCaption(FCaptionPrefix + t.MsgEnvEffect + FormatGeneral(FCurrent.Env) + "[%]");
        break;
    case TRepeatKind::SpeedRight:
    case TRepeatKind::SpeedLeft:
        FCurrent.AddSpeed(sign * (repeat ? 1.0f : 0.5f));
        SetCaption(FCaptionPrefix + t.MsgPenetrate + FormatGeneral(FCurrent.Speed) + "[%]");
        break;
    case TRepeatKind::EffectRight:
    case TRepeatKind::EffectLeft:
        FCurrent.AddEffect(sign * (repeat ? 1.0f : 0.5f));
        SetCaption(FCaptionPrefix + t.MsgEffect + FormatGeneral(FCurrent.Effect) + "[%]");
        break;
    }
}

void TPenWindowCore::IncTimerTimer() {
    if (ElapsedMoreThan(FClock.NowMs(), RepeatStart, RepeatDelayMs)) Step(RepeatKind, true);
    Redraw(FCurrent, false);
}

// Compose works out the fade from the clock and switches this timer off when it is over.
void TPenWindowCore::AlphaTimerTimer() {
    Redraw(FCurrent, false);
}

} // namespace velmora
