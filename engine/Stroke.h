// One brush: its kind, colour, target layer, pressure switches and values,
// its presets, and the state of the stroke being painted with it.
#pragma once

#include "engine/TrueCnvs.h"

#include <cstdint>
#include <string>

namespace velmora {

class ISettings;
class TBlockChannel;
class TBlockImage;

// Brush kinds; a stroke event's code is its kind.
inline constexpr uint8_t bkPen = 0;
inline constexpr uint8_t bkWatercolor = 1;
inline constexpr uint8_t bkBlur = 2; // the former blur
inline constexpr uint8_t bkEraser = 3;
inline constexpr uint8_t bkBlur2 = 4; // the new blur
inline constexpr int32_t BrushKindCount = 5;

inline constexpr int32_t PresetCount = 5; // presets 1..5 per kind
inline constexpr int32_t StrokeSampleCount = 8;

inline constexpr float MinBrushWidth = 0.1f;
inline constexpr float MaxBrushWidth = 200.0f;
inline constexpr float MinBrushGamma = 0.01f;
inline constexpr float MaxBrushGamma = 6.0f;
// Dab sizes and blur boxes beyond what a stroke header can carry (values up
// to 255.99) are limited, so a wild preset value cannot stall a stroke.
inline constexpr float MaxDabSize = 1024.0f;
inline constexpr int32_t MaxBlurBox = 511;
// Positions far outside any canvas are limited to this distance.
inline constexpr float MaxStrokeCoord = 65536.0f;

// A pressure as it enters the engine: NaN and values below 0 give 0, above 1 give 1.
constexpr float ClampPressure(float p) {
    return p > 0.0f ? (p < 1.0f ? p : 1.0f) : 0.0f;
}

// A pressure as a stroke record carries it: Trunc(p * 1024) / 1024, clamped first.
float QuantizePressure(float p);

// Inclusive bounds of the points included since the last reset.
class TRectRegion final {
public:
    bool Empty = true;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    // Marks the region empty; the bounds stay until the next point.
    void Reset() { Empty = true; }
    void Include(int32_t x, int32_t y);
};

// The brush values as a stroke header carries them: layer, colour, switches
// and the six values as Trunc(v * 256).
struct TBrushHeader {
    static constexpr int32_t Size = 17;
    static constexpr uint8_t FlagSize = 1;
    static constexpr uint8_t FlagTransparency = 2;
    static constexpr uint8_t FlagEdge = 4;

    uint8_t Layer = 0;
    uint32_t Color = 0; // $RRGGBB
    uint8_t Flags = 0;
    uint16_t Min = 0;
    uint16_t Width = 0;
    uint16_t Gamma = 0;
    uint16_t Effect = 0;
    uint16_t Env = 0;
    uint16_t Speed = 0;

    // The 17 bytes of the header: layer, red, green, blue, flags, then the six
    // values as little-endian 16-bit numbers.
    void ToBytes(uint8_t* bytes) const;
    static TBrushHeader FromBytes(const uint8_t* bytes);
    // A value as its 16-bit field holds it: Trunc(v * 256), limited to 0..65535.
    static uint16_t EncodeValue(float v);
};

class TStroke final {
public:
    TStroke();

    uint8_t Modified = 0;
    TRectRegion SegmentRegion;
    TRectRegion StrokeRegion;
    float SampleX[StrokeSampleCount] = {};
    float SampleY[StrokeSampleCount] = {};
    float SampleP[StrokeSampleCount] = {};
    uint32_t Color = 0;
    int32_t Layer = 0;
    uint8_t Kind = bkPen;
    uint8_t IfSize = 0;
    uint8_t IfTransparency = 0;
    uint8_t IfEdge = 0;
    float Min = 0.0f;
    float Width = 0.0f;
    float Gamma = 0.0f;
    float Effect = 0.0f;
    float Env = 0.0f;
    float Speed = 0.0f;
    int32_t StepCount = 0;
    float Travel = 0.0f;
    TTC Mixer{2, 1};
    float EnvColor[3] = {}; // R, G, B

    // Setters that store only a change, and set Modified when they do.
    void SetKind(uint8_t kind);
    void SetColor(uint32_t color);
    void SetIfSize(uint8_t on);
    void SetIfTransparency(uint8_t on);
    void SetIfEdge(uint8_t on);
    void SetMin(float v);
    void SetEffect(float v);
    void SetEnv(float v);
    void SetSpeed(float v);
    // Limited to 0.1..200 after the change test, changed or not.
    void SetWidth(float v);
    // A changed value of 0 or below becomes 0.01, above 6 becomes 6.
    void SetGamma(float v);

    // These never touch Modified.
    void SetLayer(int32_t index) { Layer = index; }
    void SetModified(uint8_t flag) { Modified = flag; }
    // value + delta, then limited to 0..100.
    void AddMin(float delta);
    void AddEffect(float delta);
    void AddEnv(float delta);
    void AddSpeed(float delta);
    // Width + delta, then limited to 0.1..200.
    void AddWidth(float delta);

    // The kind when it is 0..4, otherwise -1.
    int32_t GetKind() const { return Kind < BrushKindCount ? Kind : -1; }
    // The dab size at a pressure: Width, or from Width * Min / 100 at pressure 0
    // up to Width at 1 for the pen and the watercolour with IfSize on.
    float GetSizeAt(float p) const;
    float GetX(int32_t i) const { return SampleX[SampleIndex(i)]; }
    float GetY(int32_t i) const { return SampleY[SampleIndex(i)]; }
    float GetPressure(int32_t i) const { return SampleP[SampleIndex(i)]; }

    // The brush window's width scale: positions 0..80 for widths 0..200.
    static float BarToWidth(float position);
    static float WidthToBar(float width);

    // Which controls the brush window shows for the kind.
    bool UsesMin() const { return Kind == bkPen; }
    bool UsesWidth() const { return true; }
    bool UsesPressureSize() const { return Kind == bkPen || Kind == bkWatercolor; }
    bool UsesPressureTransparency() const {
        return Kind == bkPen || Kind == bkWatercolor || Kind == bkEraser;
    }
    bool UsesEdge() const { return Kind == bkWatercolor || Kind == bkEraser; }
    bool UsesEffect() const { return Kind == bkWatercolor || Kind == bkBlur; }
    bool UsesEnv() const { return Kind == bkWatercolor; }
    bool UsesSpeed() const { return Kind == bkWatercolor; }
    bool UsesGamma() const { return true; }

    // The key of a preset: ProductKey, then the kind's stem and the number.
    // Empty for a kind outside 0..4.
    static std::string PresetKey(uint8_t kind, int32_t number);
    // Resets the brush, applies the kind's defaults and then every value the
    // preset holds. A non-finite value counts as missing; WIDTH and GAMMA are
    // bounded as their setters bound them. false when the key could not be
    // opened (the defaults stay) or a value had the wrong type (the load
    // stops there, the values before it stay).
    bool LoadPreset(ISettings& settings, uint8_t kind, int32_t number);
    // Writes all nine values; false when the key or a value could not be written.
    bool SavePreset(ISettings& settings, uint8_t kind, int32_t number) const;

    // The brush values as this brush's stroke header carries them.
    TBrushHeader GetHeaderValues() const;
    // Sets the brush from a stroke header: each value is bounded and stored,
    // whatever the brush held before; Modified is set when anything changed.
    // The kind is not part of the header.
    void ApplyHeaderValues(const TBrushHeader& header);

    // Stroke sampling and dabs (StrokeRender.cpp). A stroke paints into the
    // working image and the coverage channel; the layer image keeps the
    // pre-stroke pixels that the former blur and the watercolour read.

    // Starts a stroke at (x, y); every sample starts with pressure 0 (p is unused).
    void BeginStroke(const TBlockImage& layer, float x, float y, float p);
    // Appends a raw sample and smooths the previous one against it.
    void AddSample(float x, float y, float p);
    // Renders the segment between the two newest smoothed samples, pressures curved.
    void DrawSegment(TBlockImage& work, TBlockChannel& coverage, const TBlockImage& layer);
    // Walks from (x0, y0) to (x1, y1) in unit steps, a dab at every N-th step of the stroke.
    void RenderSegment(TBlockImage& work, TBlockChannel& coverage, float x0, float y0, float p0,
                       float x1, float y1, float p1, const TBlockImage& layer);
    // The regions widened to even bounds plus a margin of 2, for refreshing.
    void GetSegmentRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    void GetStrokeRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
    // Adds a dab's box to SegmentRegion and to StrokeRegion.
    void IncludeDab(float x, float y, float size);
    // Adds the box of a segment end to StrokeRegion.
    void IncludeSegmentEnd(float x, float y, float size);
    void IncStepCount();
    void AddTravel(float distance) { Travel += distance; }
    // Takes over the samples, regions, step count and travel of another brush (the pen
    // input reads them back from the brush it records with).
    void CopySamplingFrom(const TStroke& from);

    // The pressure curve: p ^ Gamma, limited to 0..1; 0 and Gamma 0 leave p.
    float CurvePressure(float p) const;
    // GetSizeAt limited to 0..MaxDabSize (a negative size counts as 0).
    float GetDabSize(float p) const;
    // Steps between two dabs for a segment with these end pressures, at least 1.
    int32_t GetDabInterval(float p0, float p1) const;

private:
    void PlaceDab(TBlockImage& work, TBlockChannel& coverage, const TBlockImage& layer, float cx,
                  float cy, float p, bool alongX);
    void MixPaint(const TBlockImage& work, float cx, float cy, float s);

    static int32_t SampleIndex(int32_t i) {
        return i < 0 ? 0 : (i >= StrokeSampleCount ? StrokeSampleCount - 1 : i);
    }
    void ApplyDefaults(uint8_t kind);
};

} // namespace velmora
