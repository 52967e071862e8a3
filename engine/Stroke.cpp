/*
 * Keeps a brush's settings and moves them between three forms: the live fields, presets stored
 * through ISettings, and the 17-byte stroke header. The setters mark Modified when a value
 * changes, while the Add functions bound a sum without marking. LoadPreset resets the brush, lays
 * the kind's defaults over it and then the stored values; SavePreset writes the fields back under
 * the same names. The header holds the values as 8.8 fixed-point numbers, so a value can come back
 * slightly smaller than it went in.
 */
#include "engine/Stroke.h"

#include "engine/LittleEndian.h"
#include "engine/Pascal.h"
#include "platform/Settings.h"

#include <cfloat>
#include <cmath>

namespace velmora {

namespace {

// Indexed by brush kind, so the order must follow the bk constants. The stems are part of the
// stored keys: renaming one orphans the presets already saved under it.
const char* const PresetStems[BrushKindCount] = {"pen", "wc", "blur", "erase", "blur2"};

// The rows below are filled by position, so a field moved here must be moved in every row too.
struct TBrushDefaults {
    float Min, Width, Gamma, Effect, Env, Speed;
    uint8_t IfSize, IfTransparency, IfEdge;
};

const TBrushDefaults KindDefaults[BrushKindCount] = {
    {75.0f, 1.5f, 1.0f, 0.0f, 0.0f, 0.0f, 1, 1, 0},    // pen
    {0.0f, 16.0f, 1.0f, 65.0f, 40.0f, 30.0f, 1, 1, 0}, // watercolour
    {0.0f, 12.0f, 1.0f, 5.0f, 0.0f, 0.0f, 0, 0, 0},    // former blur
    {0.0f, 12.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0, 1, 1},    // eraser
    {0.0f, 12.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0},    // new blur
};

// NaN gives lo.
float ClampFloat(float v, float lo, float hi) {
    // The test is written as v >= lo because every comparison with NaN is false. std::clamp would
    // let NaN through.
    return v >= lo ? (v <= hi ? v : hi) : lo;
}

float BoundWidth(float v) {
    return ClampFloat(v, MinBrushWidth, MaxBrushWidth);
}

float BoundGamma(float v) {
    // The negated test catches NaN along with 0 and negatives. A small positive value passes as it
    // is: 0.005 stays 0.005, below MinBrushGamma.
    if (!(v > 0.0f)) return MinBrushGamma;
    return v > MaxBrushGamma ? MaxBrushGamma : v;
}

float BoundPercent(float v) {
    return ClampFloat(v, 0.0f, 100.0f);
}

// A double read from outside, narrowed without leaving the float range.
float NarrowFloat(double v) {
    // Converting a double outside the float range is undefined, hence the limits before the cast.
    // NaN fails both tests and stays NaN, so callers must filter it first.
    return static_cast<float>(v < -FLT_MAX ? -FLT_MAX : (v > FLT_MAX ? FLT_MAX : v));
}

// Both arguments must have exactly the type T, which keeps a silent conversion from hiding a
// change. Modified is only ever raised here; clearing it is left to SetModified.
template <class T> void StoreChanged(T& field, T value, uint8_t& modified) {
    if (field == value) return;
    field = value;
    modified = 1;
}

} // namespace

float QuantizePressure(float p) {
    // For example 0.7 gives Trunc(716.8) = 716, and 716 / 1024 = 0.69921875. Dividing by a power
    // of two is exact, so quantizing the result again changes nothing.
    return static_cast<float>(Trunc(ClampPressure(p) * 1024.0)) / 1024.0f;
}

void TRectRegion::Include(int32_t x, int32_t y) {
    // Reset leaves the old bounds in place, so the first point must replace all four instead of
    // being compared with them.
    if (Empty) {
        Left = Right = x;
        Top = Bottom = y;
        Empty = false;
        return;
    }
    if (x < Left) Left = x;
    if (x > Right) Right = x;
    if (y < Top) Top = y;
    if (y > Bottom) Bottom = y;
}

// The caller provides at least Size bytes. The colour goes out high byte first, unlike the values
// after it, and its top byte is dropped.
void TBrushHeader::ToBytes(uint8_t* bytes) const {
    bytes[0] = Layer;
    bytes[1] = static_cast<uint8_t>(Color >> 16);
    bytes[2] = static_cast<uint8_t>(Color >> 8);
    bytes[3] = static_cast<uint8_t>(Color);
    bytes[4] = Flags;
    const uint16_t values[6] = {Min, Width, Gamma, Effect, Env, Speed};
    for (int i = 0; i < 6; ++i) PutU16(bytes + 5 + 2 * i, values[i]);
}

TBrushHeader TBrushHeader::FromBytes(const uint8_t* bytes) {
    TBrushHeader h;
    h.Layer = bytes[0];
    h.Color = uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
    h.Flags = bytes[4];
    h.Min = GetU16(bytes + 5);
    h.Width = GetU16(bytes + 7);
    h.Gamma = GetU16(bytes + 9);
    h.Effect = GetU16(bytes + 11);
    h.Env = GetU16(bytes + 13);
    h.Speed = GetU16(bytes + 15);
    return h;
}

// 1.5 becomes 384 and 200 becomes 51200. From 256 upwards the field stays at 65535, which reads
// back as about 255.996.
uint16_t TBrushHeader::EncodeValue(float v) {
    return static_cast<uint16_t>(ClampInt(Trunc(double{v} * 256.0), 0, 65535));
}

TStroke::TStroke() = default;

// Any byte is accepted; GetKind reports a kind outside the table as -1.
void TStroke::SetKind(uint8_t kind) {
    StoreChanged(Kind, kind, Modified);
}
void TStroke::SetColor(uint32_t color) {
    StoreChanged(Color, color, Modified);
}
void TStroke::SetIfSize(uint8_t on) {
    StoreChanged(IfSize, on, Modified);
}
void TStroke::SetIfTransparency(uint8_t on) {
    StoreChanged(IfTransparency, on, Modified);
}
void TStroke::SetIfEdge(uint8_t on) {
    StoreChanged(IfEdge, on, Modified);
}
void TStroke::SetMin(float v) {
    StoreChanged(Min, v, Modified);
}
void TStroke::SetEffect(float v) {
    StoreChanged(Effect, v, Modified);
}
void TStroke::SetEnv(float v) {
    StoreChanged(Env, v, Modified);
}
void TStroke::SetSpeed(float v) {
    StoreChanged(Speed, v, Modified);
}

void TStroke::SetWidth(float v) {
    StoreChanged(Width, v, Modified);
    // Runs even when nothing was stored, because a new brush holds Width 0: SetWidth(0) on it
    // passes the change test unmarked and still ends at 0.1.
    Width = BoundWidth(Width);
}

void TStroke::SetGamma(float v) {
    // Gamma 0 survives here only if the brush already holds it, as a new one does; CurvePressure
    // treats that as no curve.
    if (v == Gamma) return;
    Gamma = BoundGamma(v);
    Modified = 1;
}

// The plain setters do not bound these four values, so the limit applies at the first Add: Min 150
// with delta -10 gives 100.
void TStroke::AddMin(float delta) {
    Min = BoundPercent(Min + delta);
}
void TStroke::AddEffect(float delta) {
    Effect = BoundPercent(Effect + delta);
}
void TStroke::AddEnv(float delta) {
    Env = BoundPercent(Env + delta);
}
void TStroke::AddSpeed(float delta) {
    Speed = BoundPercent(Speed + delta);
}
void TStroke::AddWidth(float delta) {
    Width = BoundWidth(Width + delta);
}

// Products and quotients are taken in double; only the result is stored as a float.
float TStroke::GetSizeAt(float p) const {
    // With Width 20 and Min 75 the base is 15, so pressure 0.5 gives 15 + 0.5 * 5 = 17.5.
    const float base = static_cast<float>(double{Width} * Min / 100.0);
    if (UsesPressureSize() && IfSize)
        return static_cast<float>(base + double{p} * (double{Width} - base));
    return Width;
}

// The lower half of the bar is one to one, the upper half four times as coarse: position 60 gives
// (60 - 40) * 4 + 40 = 120. WidthToBar is the inverse and must change with it.
float TStroke::BarToWidth(float position) {
    const float x = position < 0.0f ? 0.1f : position;
    return x < 40.0f ? x : static_cast<float>((double{x} - 40.0) * 4.0 + 40.0);
}

float TStroke::WidthToBar(float width) {
    const float w = width < 0.0f ? 0.1f : width;
    return w < 40.0f ? w : static_cast<float>((double{w} - 40.0) / 160.0 * 40.0 + 40.0);
}

// Kind 1 with number 3 ends in "\wc3". The number is not checked against PresetCount.
std::string TStroke::PresetKey(uint8_t kind, int32_t number) {
    if (kind >= BrushKindCount) return {};
    return std::string(ProductKey) + "\\" + PresetStems[kind] + std::to_string(number);
}

// The kind must be below BrushKindCount, since it indexes the table unchecked; LoadPreset tests it
// first. The Kind field itself is not changed.
void TStroke::ApplyDefaults(uint8_t kind) {
    const TBrushDefaults& d = KindDefaults[kind];
    SetMin(d.Min);
    SetWidth(d.Width);
    SetGamma(d.Gamma);
    SetEffect(d.Effect);
    SetEnv(d.Env);
    SetSpeed(d.Speed);
    SetIfSize(d.IfSize);
    SetIfTransparency(d.IfTransparency);
    SetIfEdge(d.IfEdge);
}

bool TStroke::LoadPreset(ISettings& settings, uint8_t kind, int32_t number) {
    SetMin(0.0f);
    SetWidth(0.0f);
    SetEffect(0.0f);
    SetEnv(0.0f);
    SetSpeed(0.0f);
    SetIfSize(0);
    SetIfTransparency(0);
    SetIfEdge(0);
    SetGamma(1.0f);
    // An unknown kind has no defaults and no key: the brush keeps the reset values and the load
    // counts as successful.
    if (kind >= BrushKindCount) return true;

    const std::string key = PresetKey(kind, number);
    const bool opened = settings.OpenKey(key);
    // Applied before the result of OpenKey is looked at, so a failed load still leaves a usable
    // brush.
    ApplyDefaults(kind);
    if (!opened) return false;

    // Each value is applied when it exists; one that cannot be read as its
    // type ends the load.
    struct TFloatValue {
        const char* Name;
        void (*Apply)(TStroke&, float);
    };
    static const TFloatValue floats[] = {
        {"MIN", [](TStroke& s, float v) { s.SetMin(v); }},
        {"WIDTH", [](TStroke& s, float v) { s.SetWidth(v); }},
        {"GAMMA", [](TStroke& s, float v) { s.Gamma = BoundGamma(v); }},
        {"EFFECT", [](TStroke& s, float v) { s.SetEffect(v); }},
        {"ENV", [](TStroke& s, float v) { s.SetEnv(v); }},
        {"SPEED", [](TStroke& s, float v) { s.SetSpeed(v); }},
    };
    for (const TFloatValue& f : floats) {
        // A missing value is no error; the default set above stays.
        if (!settings.ValueExists(key, f.Name)) continue;
        double v = 0.0;
        if (!settings.ReadFloat(key, f.Name, v)) return false;
        // The finite test must come before NarrowFloat, which passes NaN on. A huge WIDTH such as
        // 1e300 narrows to FLT_MAX and SetWidth then bounds it to 200.
        if (std::isfinite(v)) f.Apply(*this, NarrowFloat(v));
    }
    struct TSwitchValue {
        const char* Name;
        void (TStroke::*Set)(uint8_t);
    };
    static const TSwitchValue switches[] = {
        {"ifSIZE", &TStroke::SetIfSize},
        {"ifTRANSPARENCY", &TStroke::SetIfTransparency},
        {"ifEDGE", &TStroke::SetIfEdge},
    };
    for (const TSwitchValue& s : switches) {
        if (!settings.ValueExists(key, s.Name)) continue;
        bool on = false;
        if (!settings.ReadBool(key, s.Name, on)) return false;
        (this->*s.Set)(on ? 1 : 0);
    }
    return true;
}

bool TStroke::SavePreset(ISettings& settings, uint8_t kind, int32_t number) const {
    const std::string key = PresetKey(kind, number);
    if (key.empty() || !settings.OpenKey(key)) return false;
    // The chain stops at the first failed write, and the values written before it stay in the
    // preset. The names must match those LoadPreset reads.
    return settings.WriteFloat(key, "MIN", Min) && settings.WriteFloat(key, "WIDTH", Width) &&
           settings.WriteFloat(key, "GAMMA", Gamma) && settings.WriteFloat(key, "EFFECT", Effect) &&
           settings.WriteFloat(key, "ENV", Env) && settings.WriteFloat(key, "SPEED", Speed) &&
           settings.WriteBool(key, "ifSIZE", IfSize != 0) &&
           settings.WriteBool(key, "ifTRANSPARENCY", IfTransparency != 0) &&
           settings.WriteBool(key, "ifEDGE", IfEdge != 0);
}

TBrushHeader TStroke::GetHeaderValues() const {
    TBrushHeader h;
    // The header has one byte for the layer, so only the low eight bits of the index are carried.
    h.Layer = static_cast<uint8_t>(Layer);
    h.Color = Color & 0xFFFFFFu;
    h.Flags = static_cast<uint8_t>((IfSize ? TBrushHeader::FlagSize : 0) |
                                   (IfTransparency ? TBrushHeader::FlagTransparency : 0) |
                                   (IfEdge ? TBrushHeader::FlagEdge : 0));
    h.Min = TBrushHeader::EncodeValue(Min);
    h.Width = TBrushHeader::EncodeValue(Width);
    h.Gamma = TBrushHeader::EncodeValue(Gamma);
    h.Effect = TBrushHeader::EncodeValue(Effect);
    h.Env = TBrushHeader::EncodeValue(Env);
    h.Speed = TBrushHeader::EncodeValue(Speed);
    return h;
}

void TStroke::ApplyHeaderValues(const TBrushHeader& header) {
    // Undoes EncodeValue: 384 gives 1.5. The division is exact in a float.
    auto value = [](uint16_t v) { return static_cast<float>(v) / 256.0f; };
    SetLayer(header.Layer);
    SetColor(header.Color & 0xFFFFFFu);
    SetIfSize((header.Flags & TBrushHeader::FlagSize) ? 1 : 0);
    SetIfTransparency((header.Flags & TBrushHeader::FlagTransparency) ? 1 : 0);
    SetIfEdge((header.Flags & TBrushHeader::FlagEdge) ? 1 : 0);
    StoreChanged(Min, value(header.Min), Modified);
    // Bounded before the change test, so Modified follows the final width. A width of 0.1 travels
    // as 25, reads back as 0.09765625 and is raised to 0.1 again, which counts as no change.
    StoreChanged(Width, BoundWidth(value(header.Width)), Modified);
    StoreChanged(Gamma, BoundGamma(value(header.Gamma)), Modified);
    StoreChanged(Effect, value(header.Effect), Modified);
    StoreChanged(Env, value(header.Env), Modified);
    StoreChanged(Speed, value(header.Speed), Modified);
}

} // namespace velmora
