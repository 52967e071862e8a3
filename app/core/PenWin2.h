// The brush window's rules and face: tool columns, presets, switches, value
// bars with auto-repeat arrows, the pressure curve, the size preview, the
// cross-fade after a tool change and the caption that doubles as status line.
// The face is composed in WorkCanvas and shown on the paint box in one piece.
#pragma once

#include "app/core/ActiveDocument.h"
#include "app/core/Artwork.h"
#include "app/core/Localize.h"
#include "engine/Stroke.h"
#include "engine/TrueCnvsDC.h"
#include "platform/Clock.h"
#include "platform/PaintTarget.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace velmora {

class TSettingsStore;

inline constexpr int32_t PenFaceWidth = 200;
inline constexpr int32_t PenFaceHeight = 128;
inline constexpr int32_t ToolColumnCount = 4;

// Tool columns: pen, watercolour, blur (either kind), eraser.
inline constexpr int32_t ColumnPen = 0;
inline constexpr int32_t ColumnWatercolor = 1;
inline constexpr int32_t ColumnBlur = 2;
inline constexpr int32_t ColumnEraser = 3;

// The tool column of a brush kind; a kind outside 0..4 counts as the pen's.
int32_t ColumnOfKind(uint8_t kind);

// Hints over the bars, in Japanese only.
inline constexpr char HintEffectWatercolor[] = "最初に触れた色が、どれだけ描画色に影響するか";
inline constexpr char HintEffectBlur[] = "どれだけ強力にボカシをかけるか";
inline constexpr char HintEnv[] = "描画周囲の色がどれだけ影響するか";
inline constexpr char HintSpeed[] = "選択している色に変化するまでのストローク距離長";

// The pictures of the face.
struct TPenWindowArt {
    TTCDC PenImage, WCImage, BlurImage, EraseImage; // tool buttons
    TTCDC SaveImage;
    TTCDC SizeBarImage;  // long bar, arrows included
    TTCDC SizeBar2Image; // short bar
    TTCDC BarPosImage;   // knob
    TTCDC SizeBGImage;   // frame behind the size preview
    TTCDC CheckedImage;  // selected preset
    TTCDC Checked2Image; // other presets
    TTCDC IfSizeImage, IfSize2Image, IfTransImage, IfTrans2Image, IfEdgeImage, IfEdge2Image;
    TTCDC BGImage;
};

// Every picture of TPenWindowArt with its size.
std::span<const TArtPiece<TPenWindowArt>> PenWindowArtPieces();

// An on/off switch drawn into the face.
class TOnOffClickImage {
public:
    TOnOffClickImage(const TPixelRows& on, const TPixelRows& off, int32_t width, int32_t height,
                     int32_t x, int32_t y);
    virtual ~TOnOffClickImage() = default;

    void Draw(TTC& canvas, bool on) const;
    // The off artwork at opacity 96.
    void DrawDisabled(TTC& canvas) const;
    bool HitTest(int32_t x, int32_t y) const;

    TTCDC OnImage;
    TTCDC OffImage;
    int32_t PosX;
    int32_t PosY;
};

// A value bar with an arrow zone at each end. Its track runs from PosX +
// ArrowMargin to PosX + width - ArrowMargin; a position is 0 at its left end.
class TMyBarImage {
public:
    TMyBarImage(const TPixelRows& bar, int32_t barWidth, int32_t barHeight, const TPixelRows& knob,
                int32_t knobWidth, int32_t knobHeight, int32_t x, int32_t y, int32_t arrowMargin,
                int32_t knobOffset);
    virtual ~TMyBarImage() = default;

    // The fill up to the position at the opacity, the knob on its right end, then
    // the bar; knob and bar leave out their pure blue pixels.
    void Draw(TTC& canvas, int32_t position, uint8_t opacity, uint32_t colour) const;
    // The bar artwork alone at opacity 96.
    void DrawDisabled(TTC& canvas) const;
    // Inside the whole bar, arrows included.
    bool HitTest(int32_t x, int32_t y) const;
    // The track position of x; false outside the track.
    bool PosFromX(int32_t x, int32_t& position) const;
    bool HitLeftArrow(int32_t x, int32_t y) const;
    bool HitRightArrow(int32_t x, int32_t y) const;

    TTCDC BarImage;
    TTCDC KnobImage;
    int32_t PosX;
    int32_t PosY;
    int32_t ArrowMargin;
    int32_t KnobOffset;
};

// What the auto-repeat steps: the arrow and the value it changes.
enum class TRepeatKind : uint8_t {
    MinRight = 0,
    MinLeft = 1,
    WidthRight = 2,
    WidthLeft = 3,
    EnvRight = 4,
    EnvLeft = 5,
    SpeedRight = 6,
    SpeedLeft = 7,
    EffectRight = 8,
    EffectLeft = 9,
};

class TPenWindowCore {
public:
    // What the window shows around the face.
    struct TEvents {
        std::function<void(const std::string&)> Caption;
        std::function<void(const std::string&)> Hint;
        // IncTimer (150 ms) and AlphaTimer (50 ms) go on or off.
        std::function<void(bool)> IncTimer;
        std::function<void(bool)> AlphaTimer;
    };

    // current is the brush the clicks edit; the face is shown on paintBox. All
    // references must outlive the window. The caption prefix follows the
    // language through a hook on texts.
    TPenWindowCore(TStroke& current, TSettingsStore& settings, TLocalize& texts,
                   const IActiveDocument& active, const IClock& clock, const TPenWindowArt& art,
                   IPaintTarget& paintBox, TEvents events);
    TPenWindowCore(const TPenWindowCore&) = delete;
    TPenWindowCore& operator=(const TPenWindowCore&) = delete;

    // Composes the face from the given brush and paints it; with caption, then
    // UpdateCaption.
    void Redraw(const TStroke& brush, bool withCaption);
    // Redraw of the current brush (the window's paint, and after a replay).
    void RedrawCurrent(bool withCaption) { Redraw(FCurrent, withCaption); }
    // Caption := prefix + the brush kind's name.
    void UpdateCaption(const TStroke& brush);

    // Sets the current brush's kind for the column and loads its preset; starts
    // the cross-fade. The caller redraws.
    void SelectTool(int32_t column);
    // The preset index of the current brush's column.
    int32_t GetPresetIndex() const;
    // Steps that index up or down, wrapping within 0..4; gives the new value.
    int32_t NextPreset();
    int32_t PrevPreset();

    // The paint box's mouse, in its coordinates; a press is ignored while the
    // active document window replays. A double click runs before the press
    // that it replaces.
    void PaintBox1MouseDown(int32_t x, int32_t y);
    void PaintBox1MouseMove(int32_t x, int32_t y);
    void PaintBox1MouseUp();
    void PaintBox1DblClick();
    // The auto-repeat (every 150 ms while armed) and the fade (every 50 ms).
    void IncTimerTimer();
    void AlphaTimerTimer();

    const std::string& CaptionPrefix() const { return FCaptionPrefix; }
    const std::string& Caption() const { return FCaption; }
    const TTCDC& Face() const { return WorkCanvas; }
    int32_t PresetIndexOf(int32_t column) const {
        return PresetIndex[size_t(std::clamp(column, 0, ToolColumnCount - 1))];
    }
    bool BlurIsOldSet() const { return BlurIsOld != 0; }
    bool IncTimerOn() const { return FIncTimer; }
    bool AlphaTimerOn() const { return FAlphaTimer; }

    // Places of the face.
    static constexpr int32_t PresetX = 35;
    static constexpr int32_t PresetStep = 24;
    static constexpr int32_t SaveX = 180;
    static constexpr int32_t CurveX = 137;
    static constexpr int32_t CurveY = 80;
    static constexpr int32_t FadeX = 32;
    static constexpr uint32_t FadeMs = 200;
    static constexpr uint32_t RepeatDelayMs = 500;

private:
    // The move handling: the drags and the hints; true when a value was set.
    bool TrackPointer(int32_t x, int32_t y);
    void PressBars(int32_t x, int32_t y);
    void PressSwitches(int32_t x, int32_t y);
    void StartRepeat(TRepeatKind kind);
    // One step of kind, the arrow's or the repeat's, with its caption.
    void Step(TRepeatKind kind, bool repeat);
    void SetCaption(const std::string& text);
    void SetIncTimer(bool on);
    void SetAlphaTimer(bool on);
    void Compose(const TStroke& brush);
    void DrawToolColumn(int32_t column);
    void DrawCurve(float gamma);

    TStroke& FCurrent;
    TSettingsStore& FSettings;
    const TLocalize& FTexts;
    const IActiveDocument& FActive;
    const IClock& FClock;
    IPaintTarget& FPaintBox;
    TEvents FEvents;
    TLanguageHook FLanguageHook;

    TTCDC BGImage;
    TTCDC SizeBGImage;
    std::array<TTCDC, ToolColumnCount> ToolImages;

    int32_t LastX = 0;
    int32_t LastY = 0;
    uint8_t BlurIsOld = 0;
    TTCDC WorkCanvas{PenFaceWidth, PenFaceHeight};
    TTCDC SizePreview{78, 80};
    // Time of the last tool change; none while no fade runs.
    std::optional<uint32_t> FadeStart;
    TTCDC FadeSnapshot{PenFaceWidth - FadeX, PenFaceHeight};
    // Gamma of the cached curve plot; NaN until the first plot.
    float CurveGamma;
    uint32_t RepeatStart = 0;
    TRepeatKind RepeatKind = TRepeatKind::MinRight;
    TTCDC SaveIcon;
    uint8_t SaveFlash = 0;
    std::array<int32_t, ToolColumnCount> PresetIndex{};
    TTCDC CheckedIcon;
    TTCDC UncheckedIcon;
    TOnOffClickImage SizeToggle;
    TOnOffClickImage AlphaToggle;
    TOnOffClickImage EdgeToggle;
    TMyBarImage MinBar;
    TMyBarImage WidthBar;
    TMyBarImage EffectBar;
    TMyBarImage SpeedBar;
    TMyBarImage EnvBar;
    uint8_t DragMin = 0;
    uint8_t DragWidth = 0;
    uint8_t DragGamma = 0;
    uint8_t DragEnv = 0;
    uint8_t DragSpeed = 0;
    uint8_t DragEffect = 0;
    TTCDC CurveImage{80, 80};
    TTCDC CurveThumb{45, 45};
    std::string FCaptionPrefix;
    std::string FCaption;
    bool FIncTimer = false;
    bool FAlphaTimer = false;
};

} // namespace velmora
