/*
 * Pins down the parts of TStroke that hold and convert settings, without drawing a pixel. Most
 * tests walk a table of cases and give each case its own brush, so a row can be added or moved
 * without touching its neighbours. The preset tests pass values through an in-memory settings
 * store, the header tests through packed 16-bit fields, and both end in the same bounds for Width
 * and Gamma that the setters apply. Floats are compared exactly, so a change in rounding or in the
 * order of bounding shows up as a failure.
 */
#include "engine/Stroke.h"
#include "platform/FakeSettings.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace velmora;

namespace {

// The nine values that a preset stores. Tables fill it by position, so the field order is part of
// every row: {0, 16, 1, 65, 40, 30, 1, 1, 0} reads Min 0, Width 16, Gamma 1, Effect 65, Env 40,
// Speed 30, size and transparency switches on, edge off.
struct TBrushValues {
    float Min, Width, Gamma, Effect, Env, Speed;
    uint8_t IfSize, IfTransparency, IfEdge;
};

// Uses EXPECT and not ASSERT, so one call reports every field that differs. Failures point at the
// lines in here, which is why callers that loop add a SCOPED_TRACE.
void ExpectValues(const TStroke& s, const TBrushValues& v) {
    EXPECT_EQ(s.Min, v.Min);
    EXPECT_EQ(s.Width, v.Width);
    EXPECT_EQ(s.Gamma, v.Gamma);
    EXPECT_EQ(s.Effect, v.Effect);
    EXPECT_EQ(s.Env, v.Env);
    EXPECT_EQ(s.Speed, v.Speed);
    EXPECT_EQ(s.IfSize, v.IfSize);
    EXPECT_EQ(s.IfTransparency, v.IfTransparency);
    EXPECT_EQ(s.IfEdge, v.IfEdge);
}

// Indexed by brush kind, in the order that PresetKey numbers them. A new kind needs a row at its
// own index, because a missing one would silently be all zeros.
const TBrushValues Defaults[BrushKindCount] = {
    {75, 1.5f, 1, 0, 0, 0, 1, 1, 0}, {0, 16, 1, 65, 40, 30, 1, 1, 0}, {0, 12, 1, 5, 0, 0, 0, 0, 0},
    {0, 12, 1, 0, 0, 0, 0, 1, 1},    {0, 12, 1, 0, 0, 0, 0, 0, 0},
};

} // namespace

// A fresh brush holds Width 0 and Gamma 0, both below what the setters would store. Other tests
// start from this state, for example the "on 0" rows of the setter table.
TEST(Stroke, CreatedAllZero) {
    TStroke s;
    ExpectValues(s, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(s.Kind, bkPen);
    EXPECT_EQ(s.Color, 0u);
    EXPECT_EQ(s.Modified, 0);
    EXPECT_EQ(s.Mixer.Width, 2);
    EXPECT_EQ(s.Mixer.Height, 1);
}

// Modified follows from comparing the raw argument with the held value, before bounding. Setting
// width 0 on a held 0 is thus no change, yet Width still ends at 0.1. Gamma differs: 0 on 0 skips
// the bound too and stays 0. SetMin and SetEffect store 150 and -5 unbounded, while the Add
// methods bound their result and leave Modified at 0.
TEST(Stroke, SettersStoreOnlyChangesAndBound) {
    struct Case {
        const char* name;
        std::function<void(TStroke&)> prepare, act;
        // A pointer to member lets one table check a different field in each row.
        float TStroke::*field;
        float expected;
        uint8_t modified;
    };
    const Case cases[] = {
        {"width 0", [](TStroke& s) { s.Width = 5; }, [](TStroke& s) { s.SetWidth(0); },
         &TStroke::Width, 0.1f, 1},
        {"width 0 on 0", {}, [](TStroke& s) { s.SetWidth(0); }, &TStroke::Width, 0.1f, 0},
        {"width 500", {}, [](TStroke& s) { s.SetWidth(500); }, &TStroke::Width, 200, 1},
        {"width same", [](TStroke& s) { s.Width = 3; }, [](TStroke& s) { s.SetWidth(3); },
         &TStroke::Width, 3, 0},
        {"width NaN", {}, [](TStroke& s) { s.SetWidth(NAN); }, &TStroke::Width, 0.1f, 1},
        {"gamma 0", [](TStroke& s) { s.Gamma = 1; }, [](TStroke& s) { s.SetGamma(0); },
         &TStroke::Gamma, 0.01f, 1},
        {"gamma -3", [](TStroke& s) { s.Gamma = 1; }, [](TStroke& s) { s.SetGamma(-3); },
         &TStroke::Gamma, 0.01f, 1},
        {"gamma 7", [](TStroke& s) { s.Gamma = 1; }, [](TStroke& s) { s.SetGamma(7); },
         &TStroke::Gamma, 6, 1},
        {"gamma 6 on 6", [](TStroke& s) { s.Gamma = 6; }, [](TStroke& s) { s.SetGamma(6); },
         &TStroke::Gamma, 6, 0},
        {"gamma 0 on 0", {}, [](TStroke& s) { s.SetGamma(0); }, &TStroke::Gamma, 0, 0},
        {"min 150", {}, [](TStroke& s) { s.SetMin(150); }, &TStroke::Min, 150, 1},
        {"min same", [](TStroke& s) { s.Min = 20; }, [](TStroke& s) { s.SetMin(20); },
         &TStroke::Min, 20, 0},
        {"effect -5", {}, [](TStroke& s) { s.SetEffect(-5); }, &TStroke::Effect, -5, 1},
        {"env", {}, [](TStroke& s) { s.SetEnv(40); }, &TStroke::Env, 40, 1},
        {"speed", {}, [](TStroke& s) { s.SetSpeed(30); }, &TStroke::Speed, 30, 1},
        {"add min", [](TStroke& s) { s.Min = 50; }, [](TStroke& s) { s.AddMin(80); }, &TStroke::Min,
         100, 0},
        {"add min below", [](TStroke& s) { s.Min = 5; }, [](TStroke& s) { s.AddMin(-10); },
         &TStroke::Min, 0, 0},
        {"add effect", [](TStroke& s) { s.Effect = 50; }, [](TStroke& s) { s.AddEffect(7); },
         &TStroke::Effect, 57, 0},
        {"add env", [](TStroke& s) { s.Env = 99; }, [](TStroke& s) { s.AddEnv(2); }, &TStroke::Env,
         100, 0},
        {"add speed", [](TStroke& s) { s.Speed = 1; }, [](TStroke& s) { s.AddSpeed(-2); },
         &TStroke::Speed, 0, 0},
        {"add width", [](TStroke& s) { s.Width = 3; }, [](TStroke& s) { s.AddWidth(-5); },
         &TStroke::Width, 0.1f, 0},
        {"add width above", [](TStroke& s) { s.Width = 199; }, [](TStroke& s) { s.AddWidth(5); },
         &TStroke::Width, 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStroke s;
        // Rows with {} hold an empty std::function, and calling one throws std::bad_function_call.
        if (c.prepare) c.prepare(s);
        c.act(s);
        EXPECT_EQ(s.*c.field, c.expected);
        EXPECT_EQ(s.Modified, c.modified);
    }
}

TEST(Stroke, SwitchAndIdentitySetters) {
    TStroke s;
    s.SetColor(0);
    s.SetKind(0);
    s.SetIfEdge(0);
    EXPECT_EQ(s.Modified, 0);
    s.SetIfEdge(1);
    EXPECT_EQ(s.Modified, 1);
    // SetIfEdge(1) has just raised the flag, so it is lowered here; otherwise the check after
    // SetLayer could not show that a layer change leaves Modified alone.
    s.SetModified(0);
    s.SetLayer(7);
    EXPECT_EQ(s.Layer, 7);
    EXPECT_EQ(s.Modified, 0);
    s.SetColor(0x123456);
    EXPECT_EQ(s.Color, 0x123456u);
    EXPECT_EQ(s.Modified, 1);
}

// Width and Gamma apply to every kind in the table, even the unknown 7, for which GetKind gives
// -1. Min belongs to the pen alone.
TEST(Stroke, KindAndPredicates) {
    // Min, Width, PressureSize, PressureTransparency, Edge, Effect, Env, Speed, Gamma
    struct Case {
        uint8_t kind;
        int32_t getKind;
        bool uses[9];
    };
    const Case cases[] = {
        {0, 0, {1, 1, 1, 1, 0, 0, 0, 0, 1}}, {1, 1, {0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {2, 2, {0, 1, 0, 0, 0, 1, 0, 0, 1}}, {3, 3, {0, 1, 0, 1, 1, 0, 0, 0, 1}},
        {4, 4, {0, 1, 0, 0, 0, 0, 0, 0, 1}}, {7, -1, {0, 1, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TStroke s;
        s.SetKind(c.kind);
        EXPECT_EQ(s.GetKind(), c.getKind);
        // Must list the predicates in the same order as the uses column of the table, since the
        // two are matched by index.
        const bool got[9] = {
            s.UsesMin(),  s.UsesWidth(),  s.UsesPressureSize(), s.UsesPressureTransparency(),
            s.UsesEdge(), s.UsesEffect(), s.UsesEnv(),          s.UsesSpeed(),
            s.UsesGamma()};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], c.uses[i]) << i;
    }
}

// A pen's size runs in a straight line from Width * Min / 100 at pressure 0 to Width at pressure
// 1: 1.5 with Min 75 starts at 1.125. With the size switch off it is Width throughout. The eraser
// and both blurs ignore pressure and Min even with the switch on.
TEST(Stroke, SizeAtPressure) {
    struct Case {
        uint8_t kind;
        float min, width;
        uint8_t ifSize;
        float p, size;
    };
    const Case cases[] = {
        {bkPen, 75, 1.5f, 1, 0, 1.125f},   {bkPen, 75, 1.5f, 1, 1, 1.5f},
        {bkPen, 0, 10, 1, 0.5f, 5},        {bkPen, 0, 10, 0, 0.5f, 10},
        {bkWatercolor, 0, 10, 1, 0.5f, 5}, {bkEraser, 0, 10, 1, 0.5f, 10},
        {bkEraser, 0, 10, 1, 0, 10},       {bkBlur, 50, 10, 1, 0, 10},
        {bkBlur2, 50, 10, 1, 0, 10},
    };
    for (const auto& c : cases) {
        TStroke s;
        s.Kind = c.kind;
        s.Min = c.min;
        s.Width = c.width;
        s.IfSize = c.ifSize;
        EXPECT_EQ(s.GetSizeAt(c.p), c.size) << int(c.kind) << " " << c.p;
    }
}

// Up to 40 both scales agree. Above that, one bar unit stands for four width units: bar 60 gives
// 40 + 20 * 4 = 120, and width 60 gives 40 + 20 / 4 = 45. BarToWidth does not stop at the width
// limit of 200, as 120 gives 360. A negative input becomes 0.1, but 0 stays 0.
TEST(Stroke, WidthBar) {
    struct Case {
        float in, bar, width;
    };
    // in: the argument of both; bar: BarToWidth(in); width: WidthToBar(in)
    const Case cases[] = {
        {60, 120, 45}, {120, 360, 60}, {80, 200, 50}, {-1, 0.1f, 0.1f},
        {0, 0, 0},     {39, 39, 39},   {40, 40, 40},  {200, 680, 80},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TStroke::BarToWidth(c.in), c.bar) << c.in;
        EXPECT_EQ(TStroke::WidthToBar(c.in), c.width) << c.in;
    }
}

TEST(Stroke, RectRegion) {
    TRectRegion r;
    EXPECT_TRUE(r.Empty);
    r.Include(5, 6);
    EXPECT_FALSE(r.Empty);
    r.Include(2, 9);
    r.Include(7, 1);
    EXPECT_EQ(r.Left, 2);
    EXPECT_EQ(r.Top, 1);
    EXPECT_EQ(r.Right, 7);
    EXPECT_EQ(r.Bottom, 9);
    r.Reset();
    EXPECT_TRUE(r.Empty);
    EXPECT_EQ(r.Right, 7); // bounds stay until the next point
    // The first point after Reset replaces all four bounds. If it only widened them, Left would
    // still be 2 and Top 1.
    r.Include(100, 100);
    EXPECT_EQ(r.Left, 100);
    EXPECT_EQ(r.Top, 100);
}

// The stem and the slot number are joined without a separator, so kind 4 with slot 1 gives stem
// blur2 followed by 1. A kind without a stem gives an empty key.
TEST(StrokePreset, KeysByStem) {
    EXPECT_EQ(TStroke::PresetKey(0, 1), "Software\\Quistrel\\Velmora\\pen1");
    EXPECT_EQ(TStroke::PresetKey(1, 3), "Software\\Quistrel\\Velmora\\wc3");
    EXPECT_EQ(TStroke::PresetKey(2, 5), "Software\\Quistrel\\Velmora\\blur5");
    EXPECT_EQ(TStroke::PresetKey(3, 2), "Software\\Quistrel\\Velmora\\erase2");
    EXPECT_EQ(TStroke::PresetKey(4, 1), "Software\\Quistrel\\Velmora\\blur21");
    EXPECT_EQ(TStroke::PresetKey(5, 1), "");
}

TEST(StrokePreset, MissingKeyGivesDefaultsAndCreatesIt) {
    for (uint8_t kind = 0; kind < BrushKindCount; ++kind) {
        SCOPED_TRACE(int(kind));
        TFakeSettings settings;
        TStroke s;
        s.SetMin(33); // a value of the old brush must not survive
        s.SetEnv(12);
        // A missing key counts as success: the brush gets the defaults of its kind and the key is
        // created.
        EXPECT_TRUE(s.LoadPreset(settings, kind, 3));
        ExpectValues(s, Defaults[kind]);
        EXPECT_TRUE(settings.KeyExists(TStroke::PresetKey(kind, 3)));
        // The defaults are not written back, so the new key holds no values.
        EXPECT_TRUE(settings.Values.empty());
    }
}

// The reset comes before the defaults of the kind. Kind 9 has none, so the reset values remain,
// with Width at its lower bound and Gamma at 1, and no key is created.
TEST(StrokePreset, UnknownKindKeepsResetValues) {
    TFakeSettings settings;
    TStroke s;
    s.SetWidth(30);
    s.SetGamma(3);
    s.SetIfEdge(1);
    EXPECT_TRUE(s.LoadPreset(settings, 9, 1));
    ExpectValues(s, {0, 0.1f, 1, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(settings.Keys.empty());
}

// Stored values are laid over the defaults one by one. An absent or non-finite value leaves the
// default and still counts as success. A value of the wrong type ends the load with false but
// keeps what was read before it: MIN 5 stays, and ENV 1 after the bad EFFECT is not reached, so
// Env is 40.
TEST(StrokePreset, StoredValuesOverDefaults) {
    using V = TFakeSettings::TValue;
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, V>> values;
        bool ok;
        TBrushValues expected; // for the watercolour
    };
    const float nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The literal decides the stored type: V(3) is an integer and V(3.0) a floating value, and a
    // load accepts just the one it expects. 1e300 is finite as a double though far beyond float,
    // so it has to be bounded to 200 and not dropped like an infinity.
    const Case cases[] = {
        {"width 500", {{"WIDTH", V(500.0)}}, true, {0, 200, 1, 65, 40, 30, 1, 1, 0}},
        {"width 0", {{"WIDTH", V(0.0)}}, true, {0, 0.1f, 1, 65, 40, 30, 1, 1, 0}},
        {"huge width", {{"WIDTH", V(1e300)}}, true, {0, 200, 1, 65, 40, 30, 1, 1, 0}},
        {"all",
         {{"MIN", V(10.0)},
          {"WIDTH", V(7.5)},
          {"GAMMA", V(2.0)},
          {"EFFECT", V(1.0)},
          {"ENV", V(2.0)},
          {"SPEED", V(3.0)},
          {"ifSIZE", V(0)},
          {"ifTRANSPARENCY", V(0)},
          {"ifEDGE", V(5)}},
         true,
         {10, 7.5f, 2, 1, 2, 3, 0, 0, 1}},
        {"min out of percent", {{"MIN", V(150.0)}}, true, {150, 16, 1, 65, 40, 30, 1, 1, 0}},
        {"gamma 0", {{"GAMMA", V(0.0)}}, true, {0, 16, 0.01f, 65, 40, 30, 1, 1, 0}},
        {"gamma 9", {{"GAMMA", V(9.0)}}, true, {0, 16, 6, 65, 40, 30, 1, 1, 0}},
        {"not finite",
         {{"WIDTH", V(double(nan))}, {"GAMMA", V(inf)}, {"ENV", V(-inf)}},
         true,
         {0, 16, 1, 65, 40, 30, 1, 1, 0}},
        {"wrong type stops",
         {{"MIN", V(5.0)}, {"EFFECT", V(std::string("x"))}, {"ENV", V(1.0)}},
         false,
         {5, 16, 1, 65, 40, 30, 1, 1, 0}},
        {"integer float", {{"SPEED", V(3)}}, false, {0, 16, 1, 65, 40, 30, 1, 1, 0}},
        {"float switch",
         {{"WIDTH", V(8.0)}, {"ifSIZE", V(0.0)}},
         false,
         {0, 8, 1, 65, 40, 30, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeSettings settings;
        const std::string key = TStroke::PresetKey(bkWatercolor, 2);
        for (const auto& [name, value] : c.values) settings.Put(key, name, value);
        TStroke s;
        EXPECT_EQ(s.LoadPreset(settings, bkWatercolor, 2), c.ok);
        ExpectValues(s, c.expected);
    }
}

// The defaults are in place before the store is opened, so a failed load still leaves a usable
// brush.
TEST(StrokePreset, UnopenableKeyKeepsDefaults) {
    TFakeSettings settings;
    settings.Locked = true;
    TStroke s;
    EXPECT_FALSE(s.LoadPreset(settings, bkEraser, 1));
    ExpectValues(s, Defaults[bkEraser]);
    EXPECT_FALSE(s.SavePreset(settings, bkEraser, 1));
}

// Values such as 12.345f have no short binary form and must come back bit for bit. All nine are
// saved whatever the kind, including Min and the edge switch, which this kind does not use.
TEST(StrokePreset, SaveLoadRoundTrip) {
    TFakeSettings settings;
    TStroke a;
    a.SetMin(12.345f);
    a.SetWidth(0.1f);
    a.SetGamma(0.37f);
    a.SetEffect(99.9f);
    a.SetEnv(0.001f);
    a.SetSpeed(64.5f);
    a.SetIfSize(1);
    a.SetIfEdge(1);
    ASSERT_TRUE(a.SavePreset(settings, bkBlur2, 5));
    EXPECT_EQ(settings.Values.size(), 9u);
    // Starts at a value that is neither switch state, so a read that stores nothing cannot pass.
    int32_t flag = -1;
    EXPECT_TRUE(settings.ReadInt(TStroke::PresetKey(bkBlur2, 5), "ifEDGE", flag));
    EXPECT_EQ(flag, 1);
    TStroke b;
    ASSERT_TRUE(b.LoadPreset(settings, bkBlur2, 5));
    ExpectValues(b, {a.Min, a.Width, a.Gamma, a.Effect, a.Env, a.Speed, 1, 0, 1});
    EXPECT_EQ(a.Modified, 1); // saving leaves the brush alone
}

TEST(StrokeHeader, EncodesValuesTimes256) {
    TStroke s;
    s.SetLayer(0x1203);
    s.SetColor(0xAB123456);
    s.SetIfSize(1);
    s.SetIfEdge(1);
    s.SetMin(75);
    s.SetWidth(1.5f);
    s.SetGamma(0.01f);
    s.SetEffect(-3);   // below the field: 0
    s.SetEnv(1000);    // above the field: 65535
    s.SetSpeed(30.1f); // truncated
    const TBrushHeader h = s.GetHeaderValues();
    uint8_t bytes[TBrushHeader::Size];
    h.ToBytes(bytes);
    // Layout: one byte for the layer, so 0x1203 keeps 0x03; three for the colour, high byte first,
    // without the top byte 0xAB; one for the flags, where size is 1 and edge 4. Six 16-bit fields
    // follow, low byte first: Width 1.5 * 256 = 384 = 0x0180, Gamma 2.56 becomes 2, and Speed
    // 7705.6 becomes 7705 = 0x1E19.
    const uint8_t expected[TBrushHeader::Size] = {0x03, 0x12, 0x34, 0x56, 0x05, 0x00,
                                                  0x4B, 0x80, 0x01, 0x02, 0x00, 0x00,
                                                  0x00, 0xFF, 0xFF, 0x19, 0x1E};
    for (int i = 0; i < TBrushHeader::Size; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
    const TBrushHeader back = TBrushHeader::FromBytes(bytes);
    EXPECT_EQ(back.Color, 0x123456u);
    EXPECT_EQ(back.Speed, 7705);
    EXPECT_EQ(back.Env, 65535);
}

// A header must give the same result on any brush. The used brush therefore starts with values
// that a plain setter could take for unchanged, such as Gamma 0, which SetGamma(0) would leave at
// 0.
TEST(StrokeHeader, DecodeIsIndependentOfHistory) {
    TBrushHeader h;
    h.Layer = 4;
    h.Color = 0x0A0B0C;
    h.Flags = TBrushHeader::FlagTransparency | 0xF8; // unknown bits ignored
    h.Min = 0;
    h.Width = 0; // below the bound: 0.1
    h.Gamma = 0; // 0.01 whatever the brush held
    h.Effect = 65535;
    h.Env = 256;
    h.Speed = 384;
    TStroke fresh;
    TStroke used;
    used.Width = 0.1f;
    used.Min = 40;
    used.IfSize = 1;
    used.SetKind(bkEraser);
    used.Gamma = 0; // an out-of-range value left by an unchecked write
    for (TStroke* s : {&fresh, &used}) {
        s->SetModified(0);
        s->ApplyHeaderValues(h);
        EXPECT_EQ(s->Layer, 4);
        EXPECT_EQ(s->Color, 0x0A0B0Cu);
        EXPECT_EQ(s->IfSize, 0);
        EXPECT_EQ(s->IfTransparency, 1);
        EXPECT_EQ(s->IfEdge, 0);
        EXPECT_EQ(s->Min, 0);
        EXPECT_EQ(s->Width, 0.1f);
        EXPECT_EQ(s->Gamma, 0.01f);
        EXPECT_EQ(s->Effect, 65535.0f / 256);
        EXPECT_EQ(s->Env, 1);
        EXPECT_EQ(s->Speed, 1.5f);
        EXPECT_EQ(s->Modified, 1);
    }
    // The header carries no kind, so the brush keeps its own.
    EXPECT_EQ(used.Kind, bkEraser);
    // Applying the same header again is no change. That holds because the bounded value is what
    // counts: the header says Width 0 while the brush holds 0.1.
    used.SetModified(0);
    used.ApplyHeaderValues(h);
    EXPECT_EQ(used.Modified, 0);
}

TEST(StrokeHeader, WidthGammaBoundsOnDecode) {
    TBrushHeader h;
    h.Width = 65535; // 255.99 -> 200
    h.Gamma = 7 * 256;
    TStroke s;
    s.ApplyHeaderValues(h);
    EXPECT_EQ(s.Width, 200);
    EXPECT_EQ(s.Gamma, 6);
}

// Quantizing clamps first, then cuts down to a multiple of 1/1024: 0.3 * 1024 = 307.2 gives 307.
// NaN counts as no pressure, and 0.99999 ends one step below 1.
TEST(StrokePressure, ClampAndQuantize) {
    struct Case {
        float in, clamped, quantized;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.5f},
        {-1, 0, 0},
        {2, 1, 1},
        {NAN, 0, 0},
        {INFINITY, 1, 1},
        {0.3f, 0.3f, 307.0f / 1024},
        {0.99999f, 0.99999f, 1023.0f / 1024},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClampPressure(c.in), c.clamped) << c.in;
        EXPECT_EQ(QuantizePressure(c.in), c.quantized) << c.in;
    }
}
