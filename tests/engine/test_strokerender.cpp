/*
 * Draws strokes on small canvases and compares the pixels with ones built directly from disc, span
 * and blur calls. A stroke starts with BeginStroke, takes points through AddSample and paints
 * through DrawSegment, which curves the pressures; many tests call RenderSegment directly to
 * choose both ends of a segment. The pen and the new blur write to the coverage channel, while the
 * watercolour, the eraser and the former blur write to the working copy. StepCount runs on from
 * segment to segment and decides which steps paint a dab, so several tests set it by hand to pick
 * one.
 */
#include "engine/Block.h"
#include "engine/Pascal.h"
#include "engine/Stroke.h"
#include "platform/FakeSettings.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

using namespace velmora;

namespace {

// Shared by each TCanvas and by the comparison loops below. Images passed to those helpers must
// have this size.
constexpr int32_t Side = 160;

// A layer, its working copy and the coverage channel of one stroke.
struct TCanvas {
    // The picture as it was before the stroke. It is handed to the brush as the source for
    // picked-up colour, blur means and the eraser's background, and the tests expect paint in Work
    // or Coverage instead.
    TBlockImage Layer{Side, Side};
    TBlockImage Work{Side, Side};
    TBlockChannel Coverage{Side, Side};

    // To be called after the layer is filled. Tests of kinds that paint into Work need it, or the
    // dab would land on a blank picture.
    void Load() { Layer.CloneTo(Work); }
};

// Compares whole 32-bit pixels, so a difference in the high byte counts as well.
bool SameImage(const TBlockImage& a, const TBlockImage& b) {
    for (int32_t y = 0; y < Side; ++y)
        for (int32_t x = 0; x < Side; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

bool SameChannel(const TBlockChannel& a, const TBlockChannel& b) {
    for (int32_t y = 0; y < Side; ++y)
        for (int32_t x = 0; x < Side; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// Empty means equal to a newly made channel.
bool ChannelEmpty(const TBlockChannel& c) {
    return SameChannel(c, TBlockChannel(Side, Side));
}

// Everything not set here stays zero, so all three switches are off: full strength and a size that
// ignores pressure, unless a test turns them on. Gamma 1 leaves the pressure as given.
TStroke Brush(uint8_t kind, float width) {
    TStroke s;
    s.SetKind(kind);
    s.SetWidth(width);
    s.SetGamma(1.0f);
    return s;
}

} // namespace

// BeginStroke fills all sample slots with the start point at pressure 0, even though 0.8 is passed
// in, so that a stroke fades in.
TEST(StrokeSampling, BeginResetsAndSmoothsTowardTheStart) {
    TCanvas c;
    TStroke s = Brush(bkPen, 5);
    s.StepCount = 77;
    s.Travel = 3;
    s.BeginStroke(c.Layer, 10, 10, 0.8f);
    EXPECT_EQ(s.StepCount, 0);
    EXPECT_EQ(s.Travel, 0);
    EXPECT_TRUE(s.StrokeRegion.Empty);
    for (int i = 0; i < StrokeSampleCount; ++i) {
        EXPECT_EQ(s.GetX(i), 10);
        EXPECT_EQ(s.GetY(i), 10);
        EXPECT_EQ(s.GetPressure(i), 0);
    }
    struct Step {
        float x, p;         // the raw sample (y 10)
        float fromX, fromP; // sample 2: the segment's start
        float toX, toP;     // sample 1: its end
    };
    // Each smoothed point lies half way between the raw sample and the smoothed point before it:
    // (20 + 10) / 2 = 15, then (30 + 15) / 2 = 22.5. Pressure goes the same way, 0.5 and then
    // 0.75. The end of one segment is the start of the next, which leaves no gap.
    const Step steps[] = {{20, 1, 10, 0, 15, 0.5f}, {30, 1, 15, 0.5f, 22.5f, 0.75f}};
    for (const auto& st : steps) {
        s.AddSample(st.x, 10, st.p);
        EXPECT_EQ(s.GetX(0), st.x);
        EXPECT_EQ(s.GetPressure(0), st.p);
        EXPECT_EQ(s.GetX(2), st.fromX);
        EXPECT_EQ(s.GetPressure(2), st.fromP);
        EXPECT_EQ(s.GetX(1), st.toX);
        EXPECT_EQ(s.GetPressure(1), st.toP);
        EXPECT_EQ(s.GetY(1), 10);
    }
    EXPECT_EQ(s.GetX(3), 10); // older smoothed samples move on; raw ones are replaced
}

TEST(StrokeSampling, PressureEntersClamped) {
    TCanvas c;
    TStroke s = Brush(bkPen, 5);
    s.BeginStroke(c.Layer, 0, 0, 0);
    const float cases[][2] = {{NAN, 0}, {-2, 0}, {3, 1}, {0.25f, 0.25f}};
    for (const auto& cs : cases) {
        s.AddSample(1, 1, cs[0]);
        EXPECT_EQ(s.GetPressure(0), cs[1]);
    }
}

// The curve is p to the power of Gamma, so 0.5 with Gamma 2 gives 0.25. Gamma 0, which a fresh
// brush holds, passes the pressure through instead of turning it into 1. Input above 1 is clamped
// first.
TEST(StrokeSampling, PressureCurve) {
    struct Case {
        float gamma, p, curved;
    };
    const Case cases[] = {
        {2, 0.5f, 0.25f}, {0.5f, 0.25f, 0.5f}, {3, 0, 0}, {0.01f, 0, 0},
        {0, 0.3f, 0.3f},  {1, 0.7f, 0.7f},     {6, 1, 1}, {0, 1.5f, 1},
    };
    for (const auto& c : cases) {
        TStroke s;
        s.Gamma = c.gamma;
        EXPECT_EQ(s.CurvePressure(c.p), c.curved) << c.gamma << " " << c.p;
    }
}

TEST(StrokeSampling, DrawSegmentCurvesButKeepsSamples) {
    TCanvas c;
    TStroke s = Brush(bkBlur2, 40); // one dab per 11 steps: only the first step paints
    s.SetGamma(2);
    s.BeginStroke(c.Layer, 50, 50, 0);
    s.AddSample(50, 51, 1); // segment (50, 50) p 0 -> (50, 50.5) p 0.5
    s.StepCount = 11;       // the first step paints, at the start's pressure 0
    s.DrawSegment(c.Work, c.Coverage, c.Layer);
    EXPECT_TRUE(ChannelEmpty(c.Coverage));
    // The curve is applied to the drawn pressure, not to the stored samples. Otherwise the next
    // segment, which starts from this sample, would be curved twice.
    EXPECT_EQ(s.GetPressure(1), 0.5f);
    // Starting one step later paints the second step: curved 0.25 -> value 8.
    TCanvas d;
    TStroke t = Brush(bkBlur2, 40);
    t.SetGamma(2);
    t.BeginStroke(d.Layer, 50, 50, 0);
    t.AddSample(50, 52, 1); // (50, 50) p 0 -> (50, 51) p 0.5: steps at p 0 and 0.25
    // The first step now has count 10 and paints nothing; the second has count 11 and paints. The
    // end pressure 0.5 curves to 0.25, and 0.25 * 32 gives the disc value 8.
    t.StepCount = 10;
    t.DrawSegment(d.Work, d.Coverage, d.Layer);
    TBlockChannel expected(Side, Side);
    expected.DrawDisc(8, true, 50.5f, 51.5f, 40, 1, true);
    EXPECT_TRUE(SameChannel(d.Coverage, expected));
}

// The walk moves one pixel at a time along the longer axis and in proportion along the other. In
// the first group step 3 is at x 103 and y 100 + 3 * 2 / 5.7 = 101.05. Dab centres add 0.5, so the
// box starts at Trunc(103.5 - 42) = 61 and Trunc(101.55 - 42) = 59.
TEST(StrokeWalk, MajorAxisPositions) {
    // A new-blur brush of width 40 dabs every 11th step; choosing StepCount
    // picks the one step of the segment that paints, and SegmentRegion then
    // holds that dab's box: corners Trunc(centre -/+ 42).
    struct Case {
        float x0, y0, x1, y1;
        int32_t step;
        int32_t left, top;
        int32_t steps;
    };
    const Case cases[] = {
        {100, 100, 105.7f, 102, 0, 58, 58, 6}, {100, 100, 105.7f, 102, 3, 61, 59, 6},
        {100, 100, 105.7f, 102, 5, 63, 60, 6}, {100, 100, 102, 102, 2, 60, 60, 3},
        {100, 100, 102, 102, 1, 59, 59, 3},    {110, 100, 104.5f, 100, 4, 64, 58, 6},
        {100, 100, 100, 100, 0, 58, 58, 1},    {100, 100, 101, 96, 4, 59, 54, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " step " << c.step);
        TCanvas cv;
        TStroke s = Brush(bkBlur2, 40);
        // The choice of StepCount below relies on this interval, so the test stops here if it
        // changes.
        ASSERT_EQ(s.GetDabInterval(1, 1), 11);
        s.BeginStroke(cv.Layer, c.x0, c.y0, 0);
        // A step paints when the count is a multiple of 11. Starting at 11 - step makes that
        // happen at exactly the wanted step. BeginStroke sets the count to 0, so this has to come
        // after it.
        s.StepCount = 11 - c.step;
        s.RenderSegment(cv.Work, cv.Coverage, c.x0, c.y0, 1, c.x1, c.y1, 1, cv.Layer);
        EXPECT_FALSE(s.SegmentRegion.Empty);
        EXPECT_EQ(s.SegmentRegion.Left, c.left);
        EXPECT_EQ(s.SegmentRegion.Top, c.top);
        EXPECT_EQ(s.SegmentRegion.Right, c.left + 84);
        EXPECT_EQ(s.StepCount, 11 - c.step + c.steps);
    }
}

// A segment has Trunc(length along the longer axis) + 1 steps, so 4 gives 5 and a length of 0
// still gives 1. Thin pens and erasers take half steps, twice as many. For the pen the smaller end
// decides: width 10 with Min 10 has size 1 at pressure 0. The eraser changes over at width 3,
// while the watercolour and the blurs keep whole steps even at width 1.
TEST(StrokeWalk, StepsAndHalfSteps) {
    struct Case {
        const char* name;
        uint8_t kind;
        float width, min;
        float length;
        int32_t steps;
    };
    const Case cases[] = {
        {"pen 1.5 half steps", bkPen, 1.5f, 75, 4, 10}, {"pen 2 whole steps", bkPen, 2, 100, 4, 5},
        {"pen small at one end", bkPen, 10, 10, 4, 10}, {"pen negative min", bkPen, 10, -50, 4, 10},
        {"eraser 2.9", bkEraser, 2.9f, 0, 4, 10},       {"eraser 3", bkEraser, 3, 0, 4, 5},
        {"watercolour", bkWatercolor, 1, 0, 4.9f, 5},   {"blur", bkBlur, 1, 0, 0, 1},
        {"new blur", bkBlur2, 1, 0, 7.5f, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCanvas cv;
        TStroke s = Brush(c.kind, c.width);
        s.SetMin(c.min);
        s.SetIfSize(1);
        s.BeginStroke(cv.Layer, 20, 20, 0);
        s.RenderSegment(cv.Work, cv.Coverage, 20, 20, 0, 20 + c.length, 20, 1, cv.Layer);
        EXPECT_EQ(s.StepCount, c.steps);
    }
}

TEST(StrokeWalk, HalfStepsPassTheEndByHalfAPixel) {
    // Pen of width 1.5 along x from 20 to 24: dabs at x = 20, 20.5, .., 24.5,
    // centres up to 25, so the last box reaches Trunc(25 + 1.5 + 2) = 28.
    TCanvas cv;
    TStroke s = Brush(bkPen, 1.5f);
    s.SetMin(100);
    s.BeginStroke(cv.Layer, 20, 20, 0);
    s.RenderSegment(cv.Work, cv.Coverage, 20, 20, 1, 24, 20, 1, cv.Layer);
    EXPECT_EQ(s.SegmentRegion.Left, 17); // Trunc(20.5 - 3.5)
    EXPECT_EQ(s.SegmentRegion.Right, 28);
}

// The segment is 3 across and 4 down, so its straight length is 5, and at full pressure Travel
// grows by four times that. The second segment has neither length nor pressure and adds nothing.
TEST(StrokeWalk, TravelIsPressureWeightedLength) {
    TCanvas cv;
    TStroke s = Brush(bkBlur2, 1);
    s.BeginStroke(cv.Layer, 0, 0, 0);
    s.RenderSegment(cv.Work, cv.Coverage, 10, 10, 1, 13, 14, 1, cv.Layer); // length 5, 5 steps
    EXPECT_FLOAT_EQ(s.Travel, 4 * 5);
    s.RenderSegment(cv.Work, cv.Coverage, 10, 10, 0, 10, 10, 0, cv.Layer);
    EXPECT_FLOAT_EQ(s.Travel, 20);
}

// The interval comes from the smaller of the two end sizes. The pen gets Trunc(size / 8) + 1: size
// 40 gives 6, but with pressure 0.1 at one end the size there is 4 and each step paints. The
// eraser and the blurs divide by 4, so 12 gives 4. The watercolour rows match a third of the width
// divided by 4: 200 gives Trunc(16.67) + 1 = 17. Oversized pens are capped at MaxDabSize, and the
// result stays at least 1 for negative sizes.
TEST(StrokeDabs, IntervalPerKind) {
    struct Case {
        const char* name;
        uint8_t kind;
        float width, min;
        uint8_t ifSize;
        float p0, p1;
        int32_t n;
    };
    const Case cases[] = {
        {"pen 40 full", bkPen, 40, 0, 1, 1, 1, 6},
        {"pen 40 light end", bkPen, 40, 0, 1, 0.1f, 1, 1},
        {"pen no size switch", bkPen, 40, 0, 0, 0, 0, 6},
        {"pen negative min", bkPen, 40, -200, 1, 0, 0, 1},
        {"pen huge min", bkPen, 40, 1e30f, 1, 0, 0, Trunc(MaxDabSize / 8) + 1},
        {"watercolour 16", bkWatercolor, 16, 0, 1, 0, 1, 2},
        {"watercolour 200", bkWatercolor, 200, 0, 1, 0, 1, 17},
        {"former blur 12", bkBlur, 12, 0, 0, 0, 1, 4},
        {"eraser 12", bkEraser, 12, 0, 0, 0, 1, 4},
        {"eraser 2", bkEraser, 2, 0, 0, 0, 1, 1},
        {"new blur 12", bkBlur2, 12, 0, 0, 0, 1, 4},
        {"unknown kind", 9, 50, 0, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        TStroke s = Brush(c.kind, c.width);
        s.Min = c.min;
        s.IfSize = c.ifSize;
        EXPECT_EQ(s.GetDabInterval(c.p0, c.p1), c.n) << c.name;
    }
}

TEST(StrokeDabs, FirstDabAtPressureZero) {
    // IfTransparency on: the opening dab is invisible; off: a full-strength
    // dab of size Width * Min / 100.
    for (uint8_t transparency : {1, 0}) {
        TCanvas cv;
        TStroke s = Brush(bkPen, 10);
        s.SetMin(50);
        s.SetIfSize(1);
        s.SetIfTransparency(transparency);
        s.BeginStroke(cv.Layer, 40, 40, 0);
        s.RenderSegment(cv.Work, cv.Coverage, 40, 40, 0, 40, 40, 0, cv.Layer);
        if (transparency) {
            EXPECT_TRUE(ChannelEmpty(cv.Coverage));
            continue;
        }
        TBlockChannel expected(Side, Side);
        // Size 10 * 50 / 100 = 5. A pen dab of that size is a disc plus a span through its centre,
        // here along row 40 from 40.5 - 5 to 40.5 + 5.
        expected.DrawDisc(255, true, 40.5f, 40.5f, 5, 1, false);
        expected.DrawHSpan(40, 255, 35.5f, 45.5f, 1, true);
        EXPECT_TRUE(SameChannel(cv.Coverage, expected));
        EXPECT_EQ(cv.Coverage.GetPixel(40, 40), 255);
        // The box extends past the dab by 2 on each side and follows the dab size 5, not the width
        // 10.
        EXPECT_EQ(s.SegmentRegion.Left, Trunc(40.5f - 7));
    }
}

// By size, the pen paints a span alone up to 1, a disc with a span at 5, and a disc alone from 8
// on. The span lies across the direction of travel: vertical when walking along x, horizontal
// along y.
TEST(StrokeDabs, PenShapeBySize) {
    struct Case {
        float width;
        bool alongX, disc, span;
    };
    const Case cases[] = {
        {0.9f, false, false, true}, {5, false, true, true},    {5, true, true, true},
        {10, false, true, false},   {1.0f, true, false, true}, {8, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.alongX ? " along x" : " along y"));
        TCanvas cv;
        TStroke s = Brush(bkPen, c.width);
        s.BeginStroke(cv.Layer, 60, 60, 0);
        // One step only: a segment shorter than a pixel, walked along x or y.
        const float x1 = c.alongX ? 60.4f : 60;
        const float y1 = c.alongX ? 60 : 60.4f;
        s.StepCount = 0;
        const int32_t n = s.GetDabInterval(1, 1);
        s.RenderSegment(cv.Work, cv.Coverage, 60, 60, 1, x1, y1, 1, cv.Layer);
        ASSERT_GE(s.StepCount, 1);
        TBlockChannel expected(Side, Side);
        const float r = c.width;
        // Every step whose count is a multiple of n paints one dab.
        float pos = 60;
        // The segment is shorter than a pixel, so it has one whole step or two half steps, and a
        // count of 2 tells that this pen walks in half steps.
        const float step = s.StepCount == 2 ? 0.5f : 1.0f; // unit steps, or half steps
        for (int32_t i = 0; i < s.StepCount; ++i, pos += step) {
            if (i % n != 0) continue;
            const float cx = (c.alongX ? pos : 60) + 0.5f;
            const float cy = (c.alongX ? 60 : pos) + 0.5f;
            if (c.disc) expected.DrawDisc(255, true, cx, cy, r, 1, false);
            if (c.span && c.alongX) expected.DrawVSpan(Trunc(cx), 255, cy - r, cy + r, 1, true);
            if (c.span && !c.alongX) expected.DrawHSpan(Trunc(cy), 255, cx - r, cx + r, 1, true);
        }
        EXPECT_TRUE(SameChannel(cv.Coverage, expected));
        EXPECT_FALSE(ChannelEmpty(cv.Coverage));
        EXPECT_TRUE(SameImage(cv.Work, TBlockImage(Side, Side))); // the pen leaves it alone
    }
}

// BeginStroke averages the layer around the start and lays the brush colour over that average.
// Effect 0 gives pure brush colour, 100 pure picked-up colour. In between, the opacity is 255 less
// the truncated share: 65 percent of 255 is 165.75, and 255 - 165 = 90.
TEST(StrokeDabs, WatercolourPickUp) {
    struct Case {
        float effect;
        uint8_t opacity; // of the brush colour over the picked colour
    };
    const Case cases[] = {{0, 255}, {100, 0}, {65, 90}, {50, 128}, {150, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        TCanvas cv;
        cv.Layer.FillRect(0, 0, Side, Side, 0x204060);
        TStroke s = Brush(bkWatercolor, 16);
        s.SetColor(0xC08000);
        s.SetEffect(c.effect);
        s.BeginStroke(cv.Layer, 80, 80, 0);
        // Blended with the same DrawPixel, so the test fixes the opacity and not the rounding of
        // the blend itself.
        TTC expected(1, 1);
        expected.SetPixel(0, 0, 0xFF204060);
        expected.DrawPixel(0, 0, 0xFFC08000, c.opacity);
        EXPECT_EQ(s.Mixer.GetPixel(0, 0), expected.GetPixel(0, 0));
        // EnvColor holds the picked-up average before the brush colour is mixed in, one channel
        // per entry, beginning with bits 16 to 23.
        EXPECT_EQ(s.EnvColor[0], 0x20);
        EXPECT_EQ(s.EnvColor[1], 0x40);
        EXPECT_EQ(s.EnvColor[2], 0x60);
    }
}

TEST(StrokeDabs, WatercolourPickUpAveragesClampedWindow) {
    TCanvas cv;
    cv.Layer.SetPixel(0, 0, 0); // black corner on white
    TStroke s = Brush(bkWatercolor, 16);
    s.SetEffect(100);
    s.BeginStroke(cv.Layer, 0.7f, 0.2f, 0);
    // The corner is read 6 x 6 times of 121.
    const uint32_t v = (121 - 36) * 255 / 121;
    EXPECT_EQ(s.Mixer.GetPixel(0, 0), 0xFF000000 | v << 16 | v << 8 | v);
}

TEST(StrokeDabs, WatercolourPaintTravelsToTheBrushColour) {
    // Effect 100 on white starts with white paint; with Speed 30 and Width 16
    // the paint reaches the brush colour after about 240 pixels at pressure 1.
    struct Case {
        float speed, length;
        bool first, atBrush;
    };
    // The rows show the start, the middle and the end of the travel. At 100 pixels the paint is
    // neither the picked-up white nor yet the brush's black. Speed 0 means no travel at all: the
    // brush colour is there from the first dab.
    const Case cases[] = {
        {30, 0, true, false},
        {30, 100, false, false},
        {30, 250, false, true},
        {0, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.length);
        TCanvas cv;
        cv.Load();
        TStroke s = Brush(bkWatercolor, 16);
        s.SetColor(0x000000);
        s.SetEffect(100);
        s.SetSpeed(c.speed);
        s.SetIfTransparency(0);
        s.BeginStroke(cv.Layer, 5, 80, 0);
        s.RenderSegment(cv.Work, cv.Coverage, 5, 80, 1, 5 + c.length, 80, 1, cv.Layer);
        // Pixel 1 of the mixer is the paint of the latest dab; pixel 0 keeps what BeginStroke
        // mixed.
        const uint32_t paint = s.Mixer.GetPixel(1, 0);
        if (c.atBrush)
            EXPECT_EQ(paint, 0xFF000000u);
        else
            EXPECT_NE(paint, 0xFF000000u);
        if (c.first && !c.atBrush) {
            EXPECT_EQ(paint, 0xFFFFFFFFu);
            EXPECT_EQ(cv.Work.GetPixel(5, 80) & 0xFFFFFF, 0xFFFFFFu);
        }
        if (c.first && c.atBrush) {
            // Opacity 0.35 of pure brush colour over white at the dab's centre.
            TTC expected(1, 1);
            expected.SetPixel(0, 0, 0x00FFFFFF);
            // Trunc(0.35 * 255) = 89.
            expected.DrawPixel(0, 0, 0xFF000000, 89);
            EXPECT_EQ(cv.Work.GetPixel(5, 80), expected.GetPixel(0, 0));
        }
        EXPECT_TRUE(ChannelEmpty(cv.Coverage));
    }
}

// The layer is black and the working copy is not, which shows that the surroundings are read from
// the working copy during the stroke. Each dab moves every channel of EnvColor towards them by at
// most Env / 10, so the first dab gives 10 and the second 20.
TEST(StrokeDabs, WatercolourEnvironmentFollowsTheSurroundings) {
    TCanvas cv;
    cv.Layer.FillRect(0, 0, Side, Side, 0x000000);
    cv.Load();
    cv.Work.FillRect(0, 0, Side, Side, 0xFF6440C8); // what lies around the brush now
    TStroke s = Brush(bkWatercolor, 4);
    s.SetEnv(100); // e = 10 per dab
    s.SetEffect(100);
    s.BeginStroke(cv.Layer, 50, 50, 0);
    s.RenderSegment(cv.Work, cv.Coverage, 50, 50, 1, 50, 50, 1, cv.Layer);
    EXPECT_EQ(s.EnvColor[0], 10);
    EXPECT_EQ(s.EnvColor[1], 10);
    EXPECT_EQ(s.EnvColor[2], 10);
    // Leaves a gap of 3, smaller than the step of 10. The channel must land on 0x64 and not swing
    // past it.
    s.EnvColor[0] = 0x64 - 3;
    s.RenderSegment(cv.Work, cv.Coverage, 50, 50, 1, 50, 50, 1, cv.Layer);
    EXPECT_EQ(s.EnvColor[0], 0x64); // closer than e: taken as it is
    EXPECT_EQ(s.EnvColor[1], 20);
}

TEST(StrokeDabs, EraserPaintsTheLayerBackground) {
    for (uint32_t back : {0xFFFFFFu, 0x000000u}) {
        TCanvas cv;
        cv.Layer.SetBackColor(back);
        cv.Layer.FillRect(0, 0, Side, Side, 0x808080);
        cv.Load();
        TStroke s = Brush(bkEraser, 6);
        s.SetIfTransparency(0);
        s.BeginStroke(cv.Layer, 70, 70, 0);
        // With the transparency switch off the light pressure has no effect, so the pixel becomes
        // the full background colour with the high byte set.
        s.RenderSegment(cv.Work, cv.Coverage, 70, 70, 0.2f, 70, 70, 0.2f, cv.Layer);
        EXPECT_EQ(cv.Work.GetPixel(70, 70), 0xFF000000 | back);
        EXPECT_EQ(cv.Work.GetPixel(90, 70), 0x808080u);
        // With IfTransparency on, pressure 0.5 blends half way.
        TCanvas half;
        half.Layer.SetBackColor(back);
        half.Layer.FillRect(0, 0, Side, Side, 0x808080);
        half.Load();
        s.SetIfTransparency(1);
        // Starting a new stroke puts StepCount back to 0. Without that, the count left by the
        // first dab would carry over, and the single step below might paint nothing.
        s.BeginStroke(half.Layer, 70, 70, 0);
        s.RenderSegment(half.Work, half.Coverage, 70, 70, 0.5f, 70, 70, 0.5f, half.Layer);
        TTC expected(1, 1);
        expected.SetPixel(0, 0, 0x808080);
        expected.DrawPixel(0, 0, 0xFF000000 | back, 127);
        EXPECT_EQ(half.Work.GetPixel(70, 70), expected.GetPixel(0, 0));
    }
}

// The means are read from the layer as it was before the stroke, not from earlier dabs. Repeated
// dabs therefore settle on one fixed value per pixel instead of smearing further each time.
TEST(StrokeDabs, FormerBlurConvergesToThePreStrokeMean) {
    TCanvas cv;
    std::mt19937 rng(7);
    for (int32_t y = 30; y < 90; ++y)
        for (int32_t x = 30; x < 90; ++x) cv.Layer.SetPixel(x, y, rng() & 0xFFFFFF);
    cv.Load();
    TStroke s = Brush(bkBlur, 12);
    // 25 percent of width 12 is 3, so the box is 7 by 7, the 49 pixels that mean divides by. The
    // noise reaches far enough that every box read below lies inside it.
    s.SetEffect(25); // box half size 3
    const int32_t k = 3;
    auto mean = [&](int32_t px, int32_t py, int shift) {
        uint32_t sum = 0;
        for (int32_t j = -k; j <= k; ++j)
            for (int32_t i = -k; i <= k; ++i)
                sum += (cv.Layer.GetPixel(px + i, py + j) >> shift) & 0xFF;
        return int(sum / 49);
    };
    s.BeginStroke(cv.Layer, 60, 60, 0);
    int lastGap = 1 << 30;
    // Each round is a single step, and this brush paints on every 4th, so 40 rounds make 10 dabs.
    // In the rounds between, the gap simply stays as it was.
    for (int round = 0; round < 40; ++round) {
        s.RenderSegment(cv.Work, cv.Coverage, 60, 60, 1, 60, 60, 1, cv.Layer);
        int gap = 0;
        for (int32_t py = 57; py <= 63; ++py)
            for (int32_t px = 57; px <= 63; ++px)
                for (int shift : {0, 8, 16}) {
                    const int m = mean(px, py, shift);
                    const int o = (cv.Layer.GetPixel(px, py) >> shift) & 0xFF;
                    const int w = (cv.Work.GetPixel(px, py) >> shift) & 0xFF;
                    // A pixel may move between its old value and the mean, with one level to spare
                    // for rounding.
                    EXPECT_LE(std::min(o, m) - 1, w);
                    EXPECT_GE(std::max(o, m) + 1, w);
                    gap += std::abs(w - m);
                }
        EXPECT_LE(gap, lastGap);
        lastGap = gap;
    }
    // Allows two levels on average for each of the 49 pixels in three channels.
    EXPECT_LE(lastGap, 49 * 3 * 2);
    EXPECT_TRUE(ChannelEmpty(cv.Coverage));
}

// Dab sizes and the blur box come from products taken at full precision and
// rounded once; rounding after every operation lands on 17, 90 and 35 here,
// one step too far for the discs' Trunc(5r), Trunc(4r) and the box size.
TEST(StrokeDabs, SizesAndBoxAreRoundedOnce) {
    enum Paint { Coverage, Work };
    struct Case {
        const char* name;
        uint8_t kind;
        float width, min, effect, p;
        float size;  // the dab size
        int32_t box; // former blur: half size of the box
        Paint paint;
        float roundedEach; // what rounding every operation gives
    };
    // The inputs are multiples of 1/256 and 1/1024, the steps of header values and quantized
    // pressure. The watercolour dab runs from a third of the width at pressure 0 to all of it at
    // 1: 121.05 * (1 + 2 * 0.6152) / 3 is just under 90. The blur box is 90.55 * 38.65 / 100, just
    // under 35, so it must truncate to 34.
    const Case cases[] = {
        {"pen", bkPen, 5898 / 256.0f, 9694 / 256.0f, 0, 592 / 1024.0f, 16.9999981f, 0, Coverage,
         17},
        {"watercolour", bkWatercolor, 30989 / 256.0f, 0, 0, 630 / 1024.0f, 89.9999924f, 0, Work,
         90},
        {"former blur", bkBlur, 23181 / 256.0f, 0, 9895 / 256.0f, 1, 23181 / 256.0f, 34, Work, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCanvas cv;
        std::mt19937 rng(3);
        for (int32_t y = 0; y < Side; ++y)
            for (int32_t x = 0; x < Side; ++x) cv.Layer.SetPixel(x, y, rng() & 0xFFFFFF);
        cv.Load();
        TStroke s = Brush(c.kind, c.width);
        s.SetMin(c.min);
        s.SetEffect(c.effect);
        s.SetIfSize(1);
        // Checked for the pen alone, because the watercolour dab does not follow GetSizeAt.
        if (c.kind == bkPen) {
            EXPECT_EQ(s.GetSizeAt(c.p), c.size);
        }
        s.BeginStroke(cv.Layer, 80, 80, 0);
        s.RenderSegment(cv.Work, cv.Coverage, 80, 80, c.p, 80, 80, c.p, cv.Layer);

        // Builds the picture for a given size and box. It reads the paint from the mixer, so it
        // has to run after RenderSegment.
        auto expect = [&](float size, int32_t box, TBlockImage& work, TBlockChannel& coverage) {
            cv.Layer.CloneTo(work);
            if (c.kind == bkPen)
                coverage.DrawDisc(255, true, 80.5f, 80.5f, size, 1, false);
            else if (c.kind == bkWatercolor)
                work.DrawDisc(s.Mixer.GetPixel(1, 0) | 0xFF000000u, false, 80.5f, 80.5f, size,
                              0.35f);
            else
                work.DrawBlurDisc(cv.Layer, box, 80.5f, 80.5f, size);
        };
        TBlockImage work(Side, Side), wrongWork(Side, Side);
        TBlockChannel coverage(Side, Side), wrongCoverage(Side, Side);
        expect(c.size, c.box, work, coverage);
        const bool blur = c.kind == bkBlur;
        // The same dab with the other rounding. For the blur the size stays and the box changes;
        // for the others it is the size that changes.
        expect(blur ? c.size : c.roundedEach, blur ? Trunc(c.roundedEach) : 0, wrongWork,
               wrongCoverage);
        if (c.paint == Coverage) {
            // If both roundings gave the same pixels, the check that follows would prove nothing.
            ASSERT_FALSE(SameChannel(coverage, wrongCoverage));
            EXPECT_TRUE(SameChannel(cv.Coverage, coverage));
        } else {
            ASSERT_FALSE(SameImage(work, wrongWork));
            EXPECT_TRUE(SameImage(cv.Work, work));
        }
    }
}

TEST(StrokeDabs, NewBlurRaisesCoverageByPressure) {
    TCanvas cv;
    TStroke s = Brush(bkBlur2, 6);
    s.BeginStroke(cv.Layer, 40, 40, 0);
    s.RenderSegment(cv.Work, cv.Coverage, 40, 40, 0.5f, 40, 40, 0.5f, cv.Layer);
    TBlockChannel expected(Side, Side);
    // Pressure 0.5 * 32 = 16. The new blur just marks coverage and leaves the working copy as it
    // was.
    expected.DrawDisc(16, true, 40.5f, 40.5f, 6, 1, true);
    EXPECT_TRUE(SameChannel(cv.Coverage, expected));
    EXPECT_GT(cv.Coverage.GetPixel(40, 40), 0);
    EXPECT_TRUE(SameImage(cv.Work, TBlockImage(Side, Side)));
}

// Edges are widened to even numbers with a margin: low edges become 2 * (v / 2) - 2 and high ones
// 2 * (v / 2) + 2, so 13 gives 10 and 27 gives 28. The division truncates towards zero, hence -3
// gives -4 and not -6.
TEST(StrokeRegion, RefreshRectangles) {
    struct Case {
        int32_t l, t, r, b;
        int32_t el, et, er, eb;
    };
    const Case cases[] = {
        {13, 3, 27, 9, 10, 0, 28, 10},
        {-3, -1, 0, 1, -4, -2, 2, 2},
        {0, 0, 0, 0, -2, -2, 2, 2},
    };
    for (const auto& c : cases) {
        TStroke s;
        s.SegmentRegion.Include(c.l, c.t);
        s.SegmentRegion.Include(c.r, c.b);
        s.StrokeRegion = s.SegmentRegion;
        int32_t l, t, r, b;
        s.GetSegmentRect(l, t, r, b);
        EXPECT_EQ(l, c.el);
        EXPECT_EQ(t, c.et);
        EXPECT_EQ(r, c.er);
        EXPECT_EQ(b, c.eb);
        s.GetStrokeRect(l, t, r, b);
        EXPECT_EQ(l, c.el);
        EXPECT_EQ(b, c.eb);
    }
}

TEST(StrokeRegion, SegmentWithoutDabKeepsTheLastBounds) {
    TCanvas cv;
    TStroke s = Brush(bkBlur2, 40); // every 11th step
    s.BeginStroke(cv.Layer, 100, 100, 0);
    s.RenderSegment(cv.Work, cv.Coverage, 100, 100, 1, 100, 100, 1, cv.Layer);
    // The count is 1 here, so this segment paints no dab.
    s.RenderSegment(cv.Work, cv.Coverage, 10, 10, 1, 10, 10, 1, cv.Layer);
    EXPECT_TRUE(s.SegmentRegion.Empty);
    int32_t l, t, r, b;
    s.GetSegmentRect(l, t, r, b);
    // Still the box of the first segment: an empty region keeps its old bounds, so callers that
    // care must look at Empty before using the rectangle.
    EXPECT_EQ(l, 2 * (58 / 2) - 2);
    // The stroke region holds both segment ends.
    s.GetStrokeRect(l, t, r, b);
    EXPECT_EQ(l, 2 * (Trunc(10 - 42.0f) / 2) - 2);
    EXPECT_EQ(r, 2 * (142 / 2) + 2);
}

TEST(StrokeRegion, StrokeRegionHoldsEveryDab) {
    // A pen whose Min is above 100 paints dabs larger than Width.
    TCanvas cv;
    TStroke s = Brush(bkPen, 10);
    s.SetMin(300);
    s.SetIfSize(1);
    s.SetIfTransparency(0);
    s.BeginStroke(cv.Layer, 80, 80, 0);
    s.RenderSegment(cv.Work, cv.Coverage, 80, 80, 0, 80, 80, 0, cv.Layer);
    // At pressure 0 the dab size is 10 * 300 / 100 = 30, so a pixel 25 above the centre is
    // covered. A region based on Width would end at 12 and miss it.
    EXPECT_GT(cv.Coverage.GetPixel(80, 80 - 25), 0);
    EXPECT_EQ(s.StrokeRegion.Top, Trunc(80.5f - 32));
    EXPECT_EQ(s.StrokeRegion.Bottom, Trunc(80.5f + 32));
}

// Sizes are capped by MaxDabSize and positions by MaxStrokeCoord, which keeps the number of steps
// and the rectangle finite even for an end at 1e30. A NaN end must still count at least one step.
TEST(StrokeRender, WildValuesStayBounded) {
    struct Case {
        const char* name;
        uint8_t kind;
        float min, effect;
        float x1;
    };
    const Case cases[] = {
        {"pen huge min", bkPen, 1e30f, 0, 20},      {"pen negative min", bkPen, -100, 0, 20},
        {"blur huge effect", bkBlur, 0, 1e30f, 20}, {"blur negative effect", bkBlur, 0, -50, 20},
        {"far end", bkBlur2, 0, 0, 1e30f},          {"nan end", bkPen, 0, 0, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBlockImage layer(16, 16), work(16, 16);
        TBlockChannel coverage(16, 16);
        TStroke s = Brush(c.kind, c.kind == bkBlur ? 1 : 2);
        s.Min = c.min;
        s.Effect = c.effect;
        s.SetIfSize(1);
        s.BeginStroke(layer, 4, 4, 0);
        s.RenderSegment(work, coverage, 4, 4, 1, c.x1, 4, 0, layer);
        EXPECT_GT(s.StepCount, 0);
        int32_t l, t, r, b;
        s.GetStrokeRect(l, t, r, b);
        EXPECT_LE(r, 2 * Trunc(MaxStrokeCoord + MaxDabSize));
    }
}

// Runs the whole path twice from fresh objects, from preset to samples to segments, so any state
// left over outside the brush and its canvas would show as a difference.
TEST(StrokeRender, SameSamplesGiveIdenticalPixels) {
    const float points[][3] = {{30, 30, 0.2f},  {45, 38, 0.6f},  {70, 52, 1},  {95, 50, 0.9f},
                               {100, 80, 0.4f}, {90, 110, 0.7f}, {60, 120, 1}, {58, 121, 0}};
    for (uint8_t kind = 0; kind < BrushKindCount; ++kind) {
        SCOPED_TRACE(int(kind));
        TCanvas runs[2];
        int32_t rects[2][4];
        for (int run = 0; run < 2; ++run) {
            TCanvas& cv = runs[run];
            // Fills every other row, so the blur and the watercolour have contrast to work on. On
            // a flat layer a blur would change nothing and the last check would fail.
            for (int32_t y = 0; y < Side; y += 2) cv.Layer.FillRect(0, y, Side, 1, 0x3050A0u + y);
            cv.Load();
            TFakeSettings settings;
            TStroke s;
            s.LoadPreset(settings, kind, 1);
            s.SetKind(kind);
            s.SetColor(0xC02040);
            s.SetGamma(1.7f);
            s.SetIfEdge(1);
            s.SetWidth(kind == bkPen ? 6 : 9);
            s.BeginStroke(cv.Layer, 20, 25, 0);
            for (const auto& pt : points) {
                // The sample has to be added first, because DrawSegment draws between the two
                // newest smoothed points.
                s.AddSample(pt[0], pt[1], pt[2]);
                s.DrawSegment(cv.Work, cv.Coverage, cv.Layer);
            }
            s.GetStrokeRect(rects[run][0], rects[run][1], rects[run][2], rects[run][3]);
        }
        EXPECT_TRUE(SameImage(runs[0].Work, runs[1].Work));
        EXPECT_TRUE(SameChannel(runs[0].Coverage, runs[1].Coverage));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rects[0][i], rects[1][i]);
        // Either target counts, since each kind writes to the working copy or to the coverage
        // channel.
        const bool painted =
            !SameImage(runs[0].Work, runs[0].Layer) || !ChannelEmpty(runs[0].Coverage);
        EXPECT_TRUE(painted);
    }
}
