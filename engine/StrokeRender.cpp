// The stroke half of TStroke: sampling, the segment walk and the dabs.
#include "engine/Block.h"
#include "engine/Pascal.h"
#include "engine/Stroke.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace velmora {

namespace {

float LimitCoord(float v) {
    // std::clamp would return NaN unchanged. With the limit, a segment spans at most 131072 along
    // an axis, which bounds the step count and keeps Trunc within 32 bits.
    if (v != v) return 0.0f;
    return std::clamp(v, -MaxStrokeCoord, MaxStrokeCoord);
}

float LimitSize(float s) {
    // NaN fails the first test and gives 0, so a bad size paints at the smallest size.
    return s > 0.0f ? (s < MaxDabSize ? s : MaxDabSize) : 0.0f;
}

// A brush colour taken from a header has a zero top byte, so the alpha must be set before it is
// mixed or drawn.
uint32_t Opaque(uint32_t colour) {
    return colour | 0xFF000000u;
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}

// Intermediate values are doubles; only the stroke's own state (samples, the walk,
// per-step changes, dab sizes, Travel, EnvColor) is rounded to float.
float Single(double v) {
    return static_cast<float>(v);
}

// Division rounds toward zero, so 7 gives 4 on the left side and 8 on the right, and -3 on the
// left gives -4. The result is not clipped to the canvas, and Empty is not consulted: after a
// Reset the old bounds are still reported.
void WidenRect(const TRectRegion& r, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    left = 2 * (r.Left / 2) - 2;
    top = 2 * (r.Top / 2) - 2;
    right = 2 * (r.Right / 2) + 2;
    bottom = 2 * (r.Bottom / 2) + 2;
}

} // namespace

void TStroke::BeginStroke(const TBlockImage& layer, float x, float y, float) {
    x = LimitCoord(x);
    y = LimitCoord(y);
    StepCount = 0;
    Travel = 0.0f;
    StrokeRegion.Reset();
    // All slots get the start point, so the first AddSample averages real positions. The zero
    // pressures let the stroke swell from nothing.
    for (int i = 0; i < StrokeSampleCount; ++i) {
        SampleX[i] = x;
        SampleY[i] = y;
        SampleP[i] = 0.0f;
    }
    if (Kind != bkWatercolor) return;

    // The paint starts as the colour under the brush, mixed with the brush colour.
    uint32_t a = 0, r = 0, g = 0, b = 0;
    const int32_t px = Trunc(x);
    const int32_t py = Trunc(y);
    for (int32_t j = -5; j <= 5; ++j)
        for (int32_t i = -5; i <= 5; ++i) layer.GetPixelParts(px + i, py + j, a, r, g, b, true);
    // The square around the brush is 11 by 11, hence 121 pixels.
    r /= 121;
    g /= 121;
    b /= 121;
    EnvColor[0] = static_cast<float>(r);
    EnvColor[1] = static_cast<float>(g);
    EnvColor[2] = static_cast<float>(b);
    // Mixer pixel 0 keeps the start paint for the whole stroke; pixel 1 is the working paint that
    // MixPaint rebuilds for each dab. With Effect 65 the brush colour is laid on at 255 - 165 =
    // 90; with Effect 0 it replaces the picked-up colour.
    Mixer.SetPixel(0, 0, Opaque(Rgb(r, g, b)));
    Mixer.DrawPixel(0, 0, Opaque(Color), WrapByte(255 - Trunc(double{Effect} / 100.0 * 255.0)));
}

void TStroke::AddSample(float x, float y, float p) {
    // Slot 0 is the newest. Running from the end copies each sample before it is overwritten.
    for (int i = StrokeSampleCount - 1; i > 0; --i) {
        SampleX[i] = SampleX[i - 1];
        SampleY[i] = SampleY[i - 1];
        SampleP[i] = SampleP[i - 1];
    }
    SampleX[0] = LimitCoord(x);
    SampleY[0] = LimitCoord(y);
    SampleP[0] = ClampPressure(p);
    // The raw sample that has just moved to slot 1 is replaced by the middle of its neighbours.
    // From a start at 0, raw x values 10 and 20 first give 5 in slot 1, then (20 + 5) / 2 = 12.5.
    SampleX[1] = (SampleX[0] + SampleX[2]) / 2.0f;
    SampleY[1] = (SampleY[0] + SampleY[2]) / 2.0f;
    SampleP[1] = (SampleP[0] + SampleP[2]) / 2.0f;
}

float TStroke::CurvePressure(float p) const {
    // Pressure 0.5 with Gamma 2 gives 0.25. A negative pressure with a fractional Gamma makes pow
    // return NaN, which ClampPressure turns into 0.
    if (p != 0.0f && Gamma != 0.0f)
        p = static_cast<float>(std::pow(static_cast<double>(p), static_cast<double>(Gamma)));
    return ClampPressure(p);
}

void TStroke::DrawSegment(TBlockImage& work, TBlockChannel& coverage, const TBlockImage& layer) {
    // Slot 0 is still raw, so painting lags one sample behind the input. The end of this segment
    // becomes slot 2 at the next AddSample, so consecutive segments join when each sample is
    // followed by one call.
    RenderSegment(work, coverage, SampleX[2], SampleY[2], CurvePressure(SampleP[2]), SampleX[1],
                  SampleY[1], CurvePressure(SampleP[1]), layer);
}

float TStroke::GetDabSize(float p) const {
    return LimitSize(GetSizeAt(p));
}

int32_t TStroke::GetDabInterval(float p0, float p1) const {
    int32_t n = 1;
    switch (Kind) {
    case bkPen:
        // The thinner end decides, so that its dabs do not leave gaps. Sizes 20 and 33 give min(2,
        // 4) + 1 = 3 steps.
        n = std::min(Trunc(GetDabSize(p0) / 8.0f), Trunc(GetDabSize(p1) / 8.0f)) + 1;
        break;
    case bkWatercolor:
        n = Trunc(double{LimitSize(Width)} / 12.0) + 1;
        break;
    case bkBlur:
    case bkBlur2:
        n = Trunc(double{LimitSize(Width)} / 4.0) + 1;
        break;
    case bkEraser:
        n = std::min(Trunc(GetDabSize(p0) / 4.0f), Trunc(GetDabSize(p1) / 4.0f)) + 1;
        break;
    default:
        break;
    }
    // RenderSegment takes a remainder by this number, so it must not be 0.
    return std::max(n, 1);
}

void TStroke::RenderSegment(TBlockImage& work, TBlockChannel& coverage, float x0, float y0,
                            float p0, float x1, float y1, float p1, const TBlockImage& layer) {
    x0 = LimitCoord(x0);
    y0 = LimitCoord(y0);
    x1 = LimitCoord(x1);
    y1 = LimitCoord(y1);
    p0 = ClampPressure(p0);
    p1 = ClampPressure(p1);

    // SegmentRegion gathers just the dabs of this segment and stays empty when none falls in it.
    // The segment ends below go to StrokeRegion alone.
    SegmentRegion.Reset();
    IncludeSegmentEnd(x0, y0, Width);
    IncludeSegmentEnd(x1, y1, Width);

    const float dx = std::fabs(x1 - x0);
    const float dy = std::fabs(y1 - y0);
    const int32_t n = GetDabInterval(p0, p1);

    // Unit steps along the major axis; equal extents walk along y.
    const bool alongX = dx > dy;
    const float majorStart = alongX ? x0 : y0;
    const float majorEnd = alongX ? x1 : y1;
    const float minorStart = alongX ? y0 : x0;
    const float minorEnd = alongX ? y1 : x1;
    const float d = alongX ? dx : dy;
    float majorStep = majorEnd < majorStart ? -1.0f : 1.0f;
    // A click without movement has d = 0; the zero slopes avoid the division, and the walk still
    // makes one step.
    float minorStep = d == 0.0f ? 0.0f : Single((double{minorEnd} - minorStart) / d);
    float pStep = d == 0.0f ? 0.0f : Single((double{p1} - p0) / d);
    // Counts both ends: from 3 to 10 there are 8 steps.
    const int32_t unitSteps = Trunc(d) + 1;
    int32_t steps = unitSteps;

    const bool halfSteps = (Kind == bkPen && (GetDabSize(p0) < 2.0f || GetDabSize(p1) < 2.0f)) ||
                           (Kind == bkEraser && Width < 3.0f);
    // Very thin strokes walk half a pixel at a time. StepCount counts these half steps too, so the
    // dabs lie twice as close.
    if (halfSteps) {
        steps *= 2;
        majorStep /= 2.0f;
        minorStep /= 2.0f;
        pStep /= 2.0f;
    }

    const double length = std::sqrt(double{dx} * dx + double{dy} * dy);
    float major = majorStart;
    float minor = minorStart;
    float p = p0;
    for (int32_t i = 0; i < steps; ++i) {
        // StepCount runs on from the previous segment, which keeps the spacing even across joins.
        // It starts at 0, so the first step of a stroke places a dab.
        if (StepCount % n == 0) {
            // Repeated adding of pStep can drift just past 0 or 1.
            p = ClampPressure(p);
            const float x = alongX ? major : minor;
            const float y = alongX ? minor : major;
            // The added half makes the later Trunc round to the nearest pixel for positions on the
            // canvas.
            PlaceDab(work, coverage, layer, x + 0.5f, y + 0.5f, p, alongX);
        }
        minor += minorStep;
        p += pStep;
        major += majorStep;
        IncStepCount();
        // The segment's length is spread over its unit steps and weighted by pressure. With
        // extents 3 and 4 and full pressure, each of the 5 steps adds 4 * 5 / 5 = 4. MixPaint
        // reads the sum, so light strokes change colour more slowly.
        AddTravel(Single(4.0 * p * length / unitSteps));
    }
}

void TStroke::PlaceDab(TBlockImage& work, TBlockChannel& coverage, const TBlockImage& layer,
                       float cx, float cy, float p, bool alongX) {
    switch (Kind) {
    case bkPen: {
        const float s = GetDabSize(p);
        const float a = IfTransparency ? p : 1.0f;
        // Sizes up to 1 draw just the span, sizes from 8 just the disc, and those between draw
        // both. The span lies across the direction of travel, so neighbouring steps fill the
        // line's width.
        if (s > 1.0f) coverage.DrawDisc(255, true, cx, cy, s, a, false);
        if (s < 8.0f) {
            if (alongX)
                coverage.DrawVSpan(Trunc(cx), 255, cy - s, cy + s, a, true);
            else
                coverage.DrawHSpan(Trunc(cy), 255, cx - s, cx + s, a, true);
        }
        IncludeDab(cx, cy, s);
        break;
    }
    case bkWatercolor: {
        const float w = LimitSize(Width);
        // Pressure takes the size from a third of the width to all of it: width 30 at 0.5 gives 10
        // + 10 = 20.
        const float s = IfSize ? Single(double{w} / 3.0 * 2.0 * p + double{w} / 3.0) : w;
        const float a = Single(IfTransparency ? 0.35 * p : 0.35);
        // Must run before the disc is drawn: it samples the work image around the dab and leaves
        // the paint in Mixer pixel 1.
        MixPaint(work, cx, cy, s);
        work.DrawDisc(Opaque(Mixer.GetPixel(1, 0)), IfEdge != 0, cx, cy, s, a);
        IncludeDab(cx, cy, s);
        break;
    }
    case bkBlur: {
        const float s = LimitSize(Width);
        // The box grows with both width and strength. Width 12 with Effect 5 gives 0.6, which
        // truncates to 0 and is raised to 1.
        const int32_t k = std::clamp(Trunc(double{Width} * Effect / 100.0), 1, MaxBlurBox);
        work.DrawBlurDisc(layer, k, cx, cy, s);
        IncludeDab(cx, cy, s);
        break;
    }
    case bkEraser: {
        const float s = GetDabSize(p);
        const float a = IfTransparency ? p : 1.0f;
        work.DrawDisc(layer.BackColor, IfEdge != 0, cx, cy, s, a);
        IncludeDab(cx, cy, s);
        break;
    }
    case bkBlur2: {
        const float s = LimitSize(Width);
        // Each dab adds little coverage: 16 at half pressure, 32 at full pressure.
        coverage.DrawDisc(static_cast<uint8_t>(Trunc(32.0f * p)), true, cx, cy, s, 1.0f, true);
        IncludeDab(cx, cy, s);
        break;
    }
    default:
        break;
    }
}

void TStroke::MixPaint(const TBlockImage& work, float cx, float cy, float s) {
    // The paint moves from the start paint to the brush colour as the stroke travels.
    const double span = double{Speed} * Width * 2.0;
    // Speed 30 and Width 16 give a span of 960, so a travel of 240 yields t = 0.25 and opacity 63.
    // Speed 0 makes the span 0 and goes straight to the brush colour.
    const double t = std::clamp(span == 0.0 ? 1.0 : Travel / span, 0.0, 1.0);
    // The working paint starts afresh at every dab. What carries over between dabs is Travel and
    // EnvColor.
    Mixer.SetPixel(1, 0, Opaque(Mixer.GetPixel(0, 0)));
    Mixer.DrawPixel(1, 0, Opaque(Color), static_cast<uint8_t>(Trunc(255.0 * t)));

    // The environment colour follows the colours around the brush.
    uint32_t a = 0, r = 0, g = 0, b = 0;
    // Just outside the dab, so four pixels around it are read, earlier dabs of this stroke
    // included.
    const double x = cx, y = cy, reach = double{s} + 1.0;
    work.GetPixelParts(Trunc(x), Trunc(y + reach), a, r, g, b, true);
    work.GetPixelParts(Trunc(x), Trunc(y - reach), a, r, g, b, true);
    work.GetPixelParts(Trunc(x + reach), Trunc(y), a, r, g, b, true);
    work.GetPixelParts(Trunc(x - reach), Trunc(y), a, r, g, b, true);
    const double average[3] = {double(r / 4), double(g / 4), double(b / 4)};
    // The largest change of a channel per dab. Env 40 allows 4, so a channel at 100 with
    // surroundings of 110 goes to 104, 108 and then snaps to 110. Without the snap it would swing
    // around the target.
    const double e = double{Env} / 10.0;
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(average[c] - EnvColor[c]) < e)
            EnvColor[c] = Single(average[c]);
        else if (average[c] > EnvColor[c])
            EnvColor[c] = Single(EnvColor[c] + e);
        else if (average[c] < EnvColor[c])
            EnvColor[c] = Single(EnvColor[c] - e);
    }
    const uint32_t env = Rgb(WrapByte(Trunc(EnvColor[0])), WrapByte(Trunc(EnvColor[1])),
                             WrapByte(Trunc(EnvColor[2])));
    // Laid on last, so it tints the mix of start paint and brush colour. Env 40 gives opacity 102,
    // and Env 0 gives 0.
    Mixer.DrawPixel(1, 0, Opaque(env), WrapByte(Trunc(double{Env} / 100.0 * 255.0)));
}

void TStroke::IncludeDab(float x, float y, float size) {
    // Two pixels beyond the size leave room for edge pixels. A dab of size 10 at 50.5 covers 38 to
    // 62.
    const double reach = double{size} + 2.0;
    const int32_t left = Trunc(x - reach);
    const int32_t top = Trunc(y - reach);
    const int32_t right = Trunc(x + reach);
    const int32_t bottom = Trunc(y + reach);
    SegmentRegion.Include(left, top);
    SegmentRegion.Include(right, bottom);
    StrokeRegion.Include(left, top);
    StrokeRegion.Include(right, bottom);
}

void TStroke::IncludeSegmentEnd(float x, float y, float size) {
    const double reach = double{size} + 2.0;
    StrokeRegion.Include(Trunc(x - reach), Trunc(y - reach));
    StrokeRegion.Include(Trunc(x + reach), Trunc(y + reach));
}

// The paint state, Mixer and EnvColor, is not copied, nor are the brush values.
void TStroke::CopySamplingFrom(const TStroke& from) {
    std::copy(std::begin(from.SampleX), std::end(from.SampleX), std::begin(SampleX));
    std::copy(std::begin(from.SampleY), std::end(from.SampleY), std::begin(SampleY));
    std::copy(std::begin(from.SampleP), std::end(from.SampleP), std::begin(SampleP));
    SegmentRegion = from.SegmentRegion;
    StrokeRegion = from.StrokeRegion;
    StepCount = from.StepCount;
    Travel = from.Travel;
}

void TStroke::IncStepCount() {
    // Wraps like the 32-bit counter it is; a stroke never comes near it.
    StepCount = static_cast<int32_t>(static_cast<uint32_t>(StepCount) + 1u);
}

void TStroke::GetSegmentRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const {
    WidenRect(SegmentRegion, left, top, right, bottom);
}

void TStroke::GetStrokeRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const {
    WidenRect(StrokeRegion, left, top, right, bottom);
}

} // namespace velmora
