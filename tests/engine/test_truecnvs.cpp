/*
 * Checks the 32-bit raster TTC operation by operation, from sizing and single pixels to lines,
 * scaling and transforms. Expected results are either literals or come from slow, plain loops
 * inside the tests, which are compared bit for bit with the raster on random input. The random
 * generators have fixed seeds, so a failing round comes back on the next run. Each test builds its
 * own rasters, so no state passes between tests and their order is free. The closing test holds
 * AddRepeated to one-by-one float sums, the same way LiteralLineWalk advances its fade.
 */
#include "engine/Pascal.h"
#include "engine/TrueCnvs.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <utility>

using namespace velmora;

namespace {

// A w x h raster whose pixel (x, y) is $FF000000 + y * 256 + x.
TTC Numbered(int w, int h) {
    // Within 256 columns each pixel value is unique, so a value found in a target tells which
    // source pixel it came from.
    TTC t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.SetPixel(x, y, 0xFF000000u | uint32_t(y * 256 + x));
    return t;
}

// Compares whole 32-bit values, alpha included. A write that happens to store the background value
// goes unseen, so callers pick a background that differs from what they draw.
std::set<std::pair<int, int>> Changed(const TTC& t, uint32_t background) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < t.Height; ++y)
        for (int x = 0; x < t.Width; ++x)
            if (t.GetPixel(x, y) != background) out.insert({x, y});
    return out;
}

} // namespace

TEST(TTC, SizeRules) {
    TTC t;
    EXPECT_EQ(t.Width, 4);
    t.SetSize(0, -3);
    EXPECT_EQ(t.Width, 2);
    EXPECT_EQ(t.Height, 2);
    for (auto p : t.Bits) EXPECT_EQ(p >> 24, 0xFFu);
    // The alpha of 0 marks this pixel: it survives SetSize with an unchanged size, which must
    // neither clear nor refill the raster, while a real change resets it to opaque black.
    t.SetPixel(1, 1, 0x00123456);
    t.SetSize(2, 2);
    EXPECT_EQ(t.GetPixel(1, 1), 0x00123456u);
    t.SetSize(3, 3);
    EXPECT_EQ(t.GetPixel(1, 1), 0xFF000000u);
    // A refused size must leave the raster as it was, so the width stays 3. Rows[0] is then 6 = 2
    // * 3, the offset of the last of three stored rows of three pixels.
    EXPECT_FALSE(t.SetSize(40000, 40000));
    EXPECT_EQ(t.Width, 3);
    EXPECT_EQ(t.Rows[0], 6);
}

TEST(TTC, PixelAccess) {
    TTC t = Numbered(5, 4);
    // Reads outside the raster are clamped to the nearest edge pixel, while writes outside are
    // dropped.
    EXPECT_EQ(t.GetPixel(-1, -1), t.GetPixel(0, 0));
    EXPECT_EQ(t.GetPixel(99, 99), t.GetPixel(4, 3));
    // The whole buffer is compared because an unchecked write at x = 5 could land in a
    // neighbouring row instead of failing visibly.
    const auto before = t.Bits;
    t.SetPixel(5, 0, 0);
    t.DrawPixel(0, 4, 0, 255);
    EXPECT_EQ(t.Bits, before);
    struct Case {
        uint32_t old, colour;
        uint8_t opacity;
        uint32_t expected;
    };
    // Opacity 255 stores the colour word as it is, alpha 0 included; the partial opacities keep
    // the old alpha byte. Black at 254 still leaves 1 in each colour channel, so 254 must not be
    // treated as full.
    const Case cases[] = {
        {0xFF000000, 0xFFFFFF, 128, 0xFF7F7F7F},
        {0xFF000000, 0xFFFFFF, 255, 0x00FFFFFF},
        {0xFF000000, 0xFFFFFF, 0, 0xFF000000},
        {0x12345678, 0x00000000, 254, 0x12010101},
    };
    for (const auto& c : cases) {
        t.SetPixel(2, 2, c.old);
        t.DrawPixel(2, 2, c.colour, c.opacity);
        EXPECT_EQ(t.GetPixel(2, 2), c.expected) << int(c.opacity);
    }
    // The variables start at 1 to tell adding from overwriting: with true, 0x80 and 0x10 become
    // 0x81 and 0x11; with false, the sums left by the first call are replaced.
    uint32_t a = 1, r = 1, g = 1, b = 1;
    t.SetPixel(0, 0, 0x80402010);
    t.GetPixelParts(0, 0, a, r, g, b, true);
    EXPECT_EQ(a, 0x81u);
    EXPECT_EQ(b, 0x11u);
    t.GetPixelParts(0, 0, a, r, g, b, false);
    EXPECT_EQ(r, 0x40u);
    EXPECT_EQ(g, 0x20u);
}

TEST(TTC, FillsAndPlainness) {
    TTC t(6, 6);
    t.Fill(0x00ABCDEF);
    // IsPlain ignores alpha: the fill had alpha 0 and the colour asked for has 0xFF.
    EXPECT_TRUE(t.IsPlain(0xFFABCDEF));
    t.OrPixels(0xFF000000);
    EXPECT_EQ(t.GetPixel(3, 3), 0xFFABCDEFu);
    // Columns and rows -2 to 1 are asked for, and clipping leaves 0 and 1, hence 2 x 2 = 4 changed
    // pixels.
    t.FillRect(-2, -2, 4, 4, 0xFF000000);
    EXPECT_EQ(Changed(t, 0xFFABCDEF).size(), 4u);
    EXPECT_FALSE(t.IsPlain(0xABCDEF));
    struct Case {
        uint8_t opacity;
        uint32_t expected;
    };
    for (auto [opacity, expected] :
         {Case{0, 0xFF000000}, Case{255, 0x00FFFFFF}, Case{128, 0xFF7F7F7F}}) {
        t.Fill(0xFF000000);
        t.BlendFillRect(4, 4, 10, 10, 0x00FFFFFF, opacity);
        EXPECT_EQ(t.GetPixel(5, 5), expected) << int(opacity);
        EXPECT_EQ(t.GetPixel(3, 5), 0xFF000000u);
    }
}

TEST(TTC, RectangleBlendsAtEachOpacity) {
    using Op =
        void (TTC::*)(TTC&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t) const;
    struct Case {
        const char* name;
        Op op;
        uint32_t src, dst;
        uint8_t opacity;
        uint32_t expected;
    };
    // Black at opacity 128 leaves a factor of 255 - 128 = 127. Multiplying the resulting byte by
    // 0x010101 copies it into red, green and blue.
    const uint32_t mulHalf = 0xFF000000u | MulTable[0x80][127] * 0x010101u;
    // Sums stop at 0xFF and differences at 0 in each channel, without carrying into the next. In
    // "add 128" red gains 0x80 and green 0x20, giving 0x12903010. The target keeps its alpha
    // except in "draw 255", where the source word is copied whole.
    const Case cases[] = {
        {"add 255", &TTC::AddRectTo, 0xFF808080, 0xFF808080, 255, 0xFFFFFFFF},
        {"add 0", &TTC::AddRectTo, 0xFF808080, 0xFF808080, 0, 0xFF808080},
        {"add 128", &TTC::AddRectTo, 0x00FF4000, 0x12101010, 128, 0x12901010 + 0x2000},
        {"sub 255", &TTC::SubRectTo, 0xFF808080, 0xFF404040, 255, 0xFF000000},
        {"sub 128", &TTC::SubRectTo, 0x00FF0000, 0x34FF0000, 128, 0x347F0000},
        {"sub 0", &TTC::SubRectTo, 0xFF808080, 0xFF404040, 0, 0xFF404040},
        {"mul black 128", &TTC::MulRectTo, 0xFF000000, 0xFF808080, 128, mulHalf},
        {"mul white 77", &TTC::MulRectTo, 0x00FFFFFF, 0xFF123456, 77, 0xFF123456},
        {"mul 255", &TTC::MulRectTo, 0xFF808080, 0x00FFFFFF, 255, 0x00808080},
        {"draw 255", &TTC::DrawRectTo, 0x11223344, 0xFF000000, 255, 0x11223344},
        {"draw 128", &TTC::DrawRectTo, 0x00FFFFFF, 0xFF000000, 128, 0xFF7F7F7F},
        {"draw 0", &TTC::DrawRectTo, 0x00FFFFFF, 0xFF000000, 0, 0xFF000000},
    };
    for (const auto& c : cases) {
        TTC s(3, 3), d(3, 3);
        // Both rasters are plain, so one pixel stands for the area: the 2 x 2 block goes to (1,
        // 1), which covers (2, 2) and must leave (0, 0) alone.
        s.Fill(c.src);
        d.Fill(c.dst);
        (s.*c.op)(d, 0, 0, 2, 2, 1, 1, c.opacity);
        EXPECT_EQ(d.GetPixel(2, 2), c.expected) << c.name;
        EXPECT_EQ(d.GetPixel(0, 0), c.dst) << c.name;
    }
}

TEST(TTC, CopiesClip) {
    TTC s = Numbered(4, 4), d(3, 3);
    d.Fill(0);
    // Clipping one side must shift the other. Target column -1 is lost together with source column
    // 2, so source column 3 lands in target column 0, and target column 1 would need source column
    // 4, which does not exist.
    s.CopyRectTo(d, 2, 2, 5, 5, -1, 0);
    EXPECT_EQ(d.GetPixel(0, 0), s.GetPixel(3, 2));
    EXPECT_EQ(d.GetPixel(0, 1), s.GetPixel(3, 3));
    EXPECT_EQ(d.GetPixel(1, 0), 0u);
    TTC e(3, 3);
    e.Fill(0);
    s.CopyTo(e, -1, -1);
    EXPECT_EQ(e.GetPixel(0, 0), s.GetPixel(1, 1));
    EXPECT_EQ(e.GetPixel(2, 2), s.GetPixel(3, 3));
}

TEST(TTC, Lines) {
    struct Case {
        float x1, y1, x2, y2;
        std::set<std::pair<int, int>> pixels;
    };
    std::set<std::pair<int, int>> diagonal, row;
    for (int i = 0; i < 10; ++i) {
        // The slope is divided by the pixel count, 10, not the distance, 9: trunc(9 / 10 * 65536)
        // = 58982. The walk therefore ends at (8, 9) rather than (9, 9). Equal extents are walked
        // along y, and swapping the ends must give the same pixels.
        diagonal.insert({(i * 58982) >> 16, i});
        row.insert({i, 0});
    }
    const Case cases[] = {
        {0, 0, 9, 9, diagonal}, {9, 9, 0, 0, diagonal}, {0, 0, 9, 0, row},
        {9, 0, 0, 0, row},      {3, 3, 3, 3, {{3, 3}}}, {2, 5, 2, 3, {{2, 3}, {2, 4}, {2, 5}}},
    };
    for (const auto& c : cases) {
        TTC t(12, 12);
        t.Fill(0);
        t.DrawLine(0xFFFFFF, false, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(Changed(t, 0), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
    TTC t(12, 12);
    t.Fill(0);
    t.DrawLine(0xFFFFFF, false, 0, 0, 9, 9);
    EXPECT_EQ(t.GetPixel(8, 9), 0x00FFFFFFu);
    // Anti-aliased: half a pixel down splits the opacity between two rows.
    t.Fill(0xFF000000);
    // The fraction 0.5 becomes 128 in 8 bits, so row 2 gets 255 - 128 = 127 and row 3 gets 128.
    t.DrawLine(0xFFFFFF, true, 0, 2.5f, 4, 2.5f);
    EXPECT_EQ(t.GetPixel(1, 2), LerpPixel(0xFF000000, 0xFFFFFF, 127));
    EXPECT_EQ(t.GetPixel(1, 3), LerpPixel(0xFF000000, 0xFFFFFF, 128));
    // A fade from 0 to 1 over 4 steps along x.
    t.Fill(0xFF000000);
    // The divisor is again the pixel count, so the fade grows by 1 / 4 and the last pixel gets
    // trunc(0.75 * 255) = 191, never full opacity.
    t.DrawFadeLine(0xFFFFFF, false, 0, 0, 0, 3, 0, 1);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(t.GetPixel(x, 0), LerpPixel(0xFF000000, 0xFFFFFF, uint8_t(x * 0.25f * 255)));
    t.Fill(0);
    // A frame 4 wide and 3 high has 12 pixels less the 2 inside, which makes 10.
    t.DrawRectFrame(1, 1, 4, 3, 0xFF);
    EXPECT_EQ(Changed(t, 0).size(), 10u);
}

TEST(TTC, Discs) {
    TTC a(12, 12), b(12, 12);
    a.Fill(0xFF000000);
    b.Fill(0xFF000000);
    // At this radius the soft flag makes no difference. A fully covered pixel keeps alpha 0xFF
    // although the colour has alpha 0, unlike DrawPixel at 255.
    a.DrawDisc(0xFFFFFF, true, 6, 6, 2.5f, 1);
    b.DrawDisc(0xFFFFFF, false, 6, 6, 2.5f, 1);
    EXPECT_EQ(a.Bits, b.Bits);
    EXPECT_EQ(a.GetPixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(a.GetPixel(0, 0), 0xFF000000u);
    // Soft fall-off: the centre is darker than full, the rim lighter still.
    TTC s(20, 20);
    s.Fill(0xFF000000);
    s.DrawDisc(0xFFFFFF, true, 10, 10, 8, 1);
    EXPECT_GT(s.GetPixel(10, 10) & 0xFF, s.GetPixel(15, 10) & 0xFF);
    EXPECT_EQ(s.GetPixel(10, 10), 0xFFFDFDFDu);
    TTC z(8, 8);
    z.Fill(0xFF000000);
    // A strength of 0 must change no colour anywhere.
    z.DrawDisc(0xFFFFFF, false, 4, 4, 3, 0);
    EXPECT_TRUE(z.IsPlain(0));
}

TEST(TTC, DrawOverToKeyAndAlpha) {
    TTC s(2, 1), d(2, 1);
    s.SetPixel(0, 0, 0xFF0000FF);
    s.SetPixel(1, 0, 0xFF00FF00);
    d.Fill(0xFF101010);
    // The key is matched without alpha: 0xFF0000FF counts as 0x0000FF and is skipped.
    s.DrawOverTo(d, 0, 0, 0x0000FF, 255);
    EXPECT_EQ(d.GetPixel(0, 0), 0xFF101010u);
    EXPECT_EQ(d.GetPixel(1, 0), 0xFF00FF00u);
    d.Fill(0xFF101010);
    s.DrawOverTo(d, 0, 0, 0x0000FF, 0);
    EXPECT_EQ(d.GetPixel(1, 0), 0xFF101010u);
    struct Case {
        uint32_t s, d, a, over, opaque;
    };
    // The two blends part where the target is transparent. In the third row, over keeps the colour
    // 804020 and puts the half strength into alpha 0x7F, while opaque halves the colour and sets
    // alpha 0xFF. A source alpha of 0 leaves the target untouched in both, and over an opaque
    // target they agree.
    const Case cases[] = {
        {0x00FFFFFF, 0x80000000, 255, 0x80000000, 0x80000000},
        {0xFFFFFFFF, 0x00000000, 255, 0xFFFFFFFF, 0xFFFFFFFF},
        {0xFF804020, 0x00000000, 128, 0x7F804020, 0xFF3F1F0F},
        {0xFFFFFFFF, 0xFF000000, 128, 0xFF7F7F7F, 0xFF7F7F7F},
        {0xFF000000, 0xFFFFFFFF, 128, 0xFF7F7F7F, 0xFF7F7F7F},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlendPixelOver(c.s, c.d, c.a), c.over) << std::hex << c.s << " " << c.d;
        EXPECT_EQ(BlendPixelOpaque(c.s, c.d, c.a), c.opaque) << std::hex << c.s << " " << c.d;
    }
}

TEST(TTC, ColorThroughMask) {
    TTC t(4, 1);
    t.Fill(0xFF000000);
    TChannel m(4, 1);
    const uint8_t values[] = {0, 1, 128, 255};
    for (int x = 0; x < 4; ++x) m.DrawPixel(x, 0, values[x], 255);
    // A mask value of 1 is too weak to show, and 255 still stops one short at 0xFE, so a full mask
    // does not store the colour itself. The target's alpha stays.
    t.ColorThroughMask(m, 0, 0, 4, 1, 0, 0, 0xFFFFFF);
    EXPECT_EQ(t.GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(t.GetPixel(1, 0), 0xFF000000u);
    EXPECT_EQ(t.GetPixel(2, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(t.GetPixel(3, 0), 0xFFFEFEFEu);
}

TEST(TTC, Shrink) {
    std::mt19937 rng(1);
    TTC s(100, 100);
    for (auto& p : s.Bits) p = rng();
    TTC d(50, 50);
    s.ShrinkTo(d);
    struct Case {
        int X, Y;
    };
    // Halving averages a 3 x 3 box from (2X, 2Y), one pixel wider than the ratio, so neighbouring
    // boxes overlap. At X = 49 the box wants columns 98 to 100, and the clamped read counts column
    // 99 twice. Each channel, alpha too, is summed apart and its quotient cut off.
    for (auto [X, Y] : {Case{0, 0}, Case{10, 20}, Case{49, 49}, Case{49, 0}}) {
        uint32_t sum[4] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const uint32_t p = s.GetPixel(2 * X + j, 2 * Y + i);
                for (int k = 0; k < 4; ++k) sum[k] += (p >> (8 * k)) & 0xFF;
            }
        uint32_t expected = 0;
        for (int k = 0; k < 4; ++k) expected |= (sum[k] / 9) << (8 * k);
        EXPECT_EQ(d.GetPixel(X, Y), expected) << X << "," << Y;
    }
    TTC same(100, 100);
    s.ShrinkTo(same);
    // Equal size: a 2 x 2 box.
    uint32_t b = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) b += s.GetPixel(5 + j, 7 + i) & 0xFF;
    EXPECT_EQ(same.GetPixel(5, 7) & 0xFF, b / 4);
    TTC part(50, 50);
    part.Fill(0);
    // The far edge is included: start 10 and size 2 write up to pixel 12, while 9 and 13 stay
    // untouched. The values must match those of the full shrink at the same place.
    s.ShrinkRectTo(part, 10, 10, 2, 2);
    EXPECT_EQ(part.GetPixel(12, 12), d.GetPixel(12, 12));
    EXPECT_EQ(part.GetPixel(13, 12), 0u);
    EXPECT_EQ(part.GetPixel(9, 10), 0u);
}

TEST(TTC, ResampleAveragesSixteenSamples) {
    TTC s(8, 8);
    s.Fill(0xFF000000);
    s.FillRect(0, 0, 4, 8, 0xFFFFFFFF);
    TTC d(2, 2);
    s.ResampleTo(d);
    EXPECT_EQ(d.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(d.GetPixel(1, 1), 0xFF000000u);
    // One target pixel now spans both halves: 8 of its 16 samples are white, and 8 * 255 / 16 =
    // 127.5 is cut to 0x7F.
    TTC half(1, 1);
    s.ResampleTo(half);
    EXPECT_EQ(half.GetPixel(0, 0), 0xFF7F7F7Fu);
}

TEST(TTC, QuarterTurns) {
    // The targets have width and height swapped. A right turn moves the top left pixel to the top
    // right, a left turn to the bottom left.
    TTC s = Numbered(3, 2), r(2, 3), l(2, 3);
    s.RotateRightTo(r);
    s.RotateLeftTo(l);
    EXPECT_EQ(r.GetPixel(1, 0), s.GetPixel(0, 0));
    EXPECT_EQ(l.GetPixel(0, 2), s.GetPixel(0, 0));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(r.GetPixel(x, y), s.GetPixel(y, 1 - x));
            EXPECT_EQ(l.GetPixel(x, y), s.GetPixel(2 - y, x));
        }
}

TEST(TTC, Transform) {
    TTC s = Numbered(8, 6), d(8, 6);
    s.TransformTo(d, 4, 3, 0, 1);
    EXPECT_EQ(d.Bits, s.Bits);
    TTC big(16, 12);
    // The last argument is source pixels per target pixel, so 0.5 enlarges. The target's centre
    // (8, 6) maps to (4, 3), and its corner to 4 - 8 * 0.5 = 0. With 2 the corner maps to 4 - 16 =
    // -12, off the source, and takes MarginColor.
    s.TransformTo(big, 4, 3, 0, 0.5f);
    EXPECT_EQ(big.GetPixel(8, 6), s.GetPixel(4, 3));
    EXPECT_EQ(big.GetPixel(0, 0), s.GetPixel(0, 0));
    s.TransformTo(big, 4, 3, 0, 2);
    EXPECT_EQ(big.GetPixel(0, 0), MarginColor);
    // A half turn about the centre.
    TTC turned(8, 6);
    s.TransformTo(turned, 4, 3, 3.14159265f, 1);
    // Offsets from the centre change sign: (5, 4) is +1, +1 and reads (3, 2). Pixel (0, 4) would
    // read column 8, one past the last.
    EXPECT_EQ(turned.GetPixel(5, 4), s.GetPixel(3, 2));
    EXPECT_EQ(turned.GetPixel(0, 4), MarginColor);
    TTC rect(8, 6);
    rect.Fill(1);
    s.TransformRectTo(rect, 4, 3, 2, 1, 3, 2, 0, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(rect.GetPixel(x, y),
                      x >= 2 && x < 5 && y >= 1 && y < 3 ? s.GetPixel(x, y) : 1u);
    // Nothing is compared here; the call runs a turned rectangle that reaches past all four edges
    // of the target.
    s.TransformRectTo(rect, 4, 3, -4, -3, 40, 40, 0.3f, 1);
}

TEST(TTC, CopyMatchesThePixelLoop) {
    std::mt19937 rng(5);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 200; ++round) {
        TTC s(between(1, 40), between(1, 40)), d(between(1, 40), between(1, 40));
        for (TTC* t : {&s, &d})
            for (int y = 0; y < t->Height; ++y)
                for (int x = 0; x < t->Width; ++x) t->SetPixel(x, y, rng());
        TTC want = d;
        // The ranges reach well past both rasters and below zero, so rounds include partial
        // overlaps, complete misses and negative sizes, which copy nothing.
        const int sx = between(-50, 50), sy = between(-50, 50), w = between(-5, 60),
                  h = between(-5, 60), dx = between(-50, 50), dy = between(-50, 50);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (s.Contains(sx + i, sy + j) && want.Contains(dx + i, dy + j))
                    want.SetPixel(dx + i, dy + j, s.GetPixel(sx + i, sy + j));
        s.CopyRectTo(d, sx, sy, w, h, dx, dy);
        ASSERT_EQ(d.Bits, want.Bits)
            << sx << "," << sy << " " << w << "x" << h << " to " << dx << "," << dy;
    }
}

TEST(TTC, PlainnessSeesEveryPixelButNotAlpha) {
    std::mt19937 rng(9);
    for (int round = 0; round < 200; ++round) {
        TTC t(int(rng() % 130) + 1, int(rng() % 9) + 1);
        const uint32_t c = rng();
        t.Fill(c);
        const int x = int(rng() % uint32_t(t.Width)), y = int(rng() % uint32_t(t.Height));
        // Exactly one bit of one pixel differs. Bits 24 to 31 are alpha and must not matter; a
        // flip in a lower bit must be noticed wherever the pixel lies.
        const uint32_t flip = 1u << (rng() % 32);
        t.SetPixel(x, y, c ^ flip);
        EXPECT_EQ(t.IsPlain(c), flip >= 0x01000000u) << x << "," << y << " " << flip;
    }
}

namespace {

// The line walk taking every major step from the start to the end, on the raster or not.
void LiteralLineWalk(TTC& t, uint32_t colour, bool antialias, float x1, float y1, float f1,
                     float x2, float y2, float f2, bool fade) {
    const bool alongX = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    float ma = alongX ? x1 : y1, mi = alongX ? y1 : x1, fa = f1;
    float mb = alongX ? x2 : y2, ni = alongX ? y2 : x2, fb = f2;
    // The walk runs upwards, so the fades change places along with the ends. Equal major values in
    // a walk along y mean a single point; the swap then has the pixel take the second fade.
    if (mb < ma || (!alongX && mb == ma)) {
        std::swap(ma, mb);
        std::swap(mi, ni);
        std::swap(fa, fb);
    }
    const double extent = (double(mb) - ma) + 1.0;
    // Position and slope are 16.16 fixed point in unsigned 32 bits, so a negative slope works
    // through wrap-around.
    const auto step = uint32_t(Trunc((double(ni) - mi) / extent * 65536.0));
    auto pos = uint32_t(Trunc(double(mi) * 65536.0));
    const float fstep = float((double(fb) - fa) / extent);
    float f = fa;
    for (int64_t m = Trunc(ma); m <= Trunc(mb); ++m) {
        // The unsigned shift gives 0 to 65535. Position -1 becomes 65535 and DrawPixel drops it,
        // while position 65546 wraps to 10 and does appear on the raster. A faster walk has to
        // reproduce both.
        const auto minor = int32_t(pos >> 16);
        auto put = [&](int32_t n, uint8_t o) {
            if (alongX)
                t.DrawPixel(int32_t(m), n, colour, o);
            else
                t.DrawPixel(n, int32_t(m), colour, o);
        };
        const uint32_t frac = (pos & 0xFFFF) >> 8;
        if (!antialias) {
            put(minor, fade ? uint8_t(ClampInt(Trunc(double(f) * 255.0), 0, 255)) : 255);
        } else if (fade) {
            put(minor, uint8_t(ClampInt(Trunc(double(255 - frac) * f), 0, 255)));
            put(minor + 1, uint8_t(ClampInt(Trunc(double(frac) * f), 0, 255)));
        } else {
            put(minor, uint8_t(255 - frac));
            put(minor + 1, uint8_t(frac));
        }
        pos += step;
        // Each single-precision addition rounds, so computing the fade as start plus count times
        // step could give other opacities.
        f += fstep;
    }
}

} // namespace

// Lines reaching far past the raster, plain and faded, anti-aliased or not, as the walk
// that takes every step; a wild coordinate is clipped before the walk, not stepped over.
TEST(TTC, LinesFarPastTheRasterMatchTheFullWalk) {
    std::mt19937 rng(31);
    auto coord = [&] {
        // The largest reach goes beyond 65536, so the wrap of the 16-bit minor coordinate is
        // exercised as well as clipping.
        const float reach[] = {40.0f, 300.0f, 20000.0f, 150000.0f};
        const float r = reach[rng() % 4];
        return std::uniform_real_distribution<float>(-r, r)(rng);
    };
    for (int i = 0; i < 300; ++i) {
        const float x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
        const float f1 = std::uniform_real_distribution<float>(0, 1)(rng);
        const float f2 = std::uniform_real_distribution<float>(0, 1)(rng);
        const bool antialias = rng() % 2 == 0, fade = rng() % 2 == 0;
        TTC got(37, 29), want(37, 29);
        got.Fill(0xFF102030);
        want.Fill(0xFF102030);
        if (fade)
            got.DrawFadeLine(0xA0B0C0, antialias, x1, y1, f1, x2, y2, f2);
        else
            got.DrawLine(0xA0B0C0, antialias, x1, y1, x2, y2);
        LiteralLineWalk(want, 0xA0B0C0, antialias, x1, y1, fade ? f1 : 1.0f, x2, y2,
                        fade ? f2 : 1.0f, fade);
        ASSERT_EQ(got.Bits, want.Bits) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
    // Saturated ends cost one pass over the raster.
    TTC t(20, 20);
    t.Fill(0);
    // The full walk would need about two billion steps here, so there is no comparison with it.
    // The vertical line is drawn second and must reach both the first and the last row.
    t.DrawFadeLine(0xFFFFFF, true, -1e9f, 10.0f, 0.0f, 1e9f, 10.5f, 1.0f);
    t.DrawLine(0xFFFFFF, false, 5.0f, -1e30f, 5.0f, 1e30f);
    EXPECT_EQ(t.GetPixel(5, 0), 0x00FFFFFFu);
    EXPECT_EQ(t.GetPixel(5, 19), 0x00FFFFFFu);
}

// Single-precision sums taken many at a time give what the sums one by one give.
TEST(Pascal, AddRepeatedMatchesTheLoop) {
    std::mt19937 rng(8);
    for (int i = 0; i < 3000; ++i) {
        const int e = int(rng() % 40) - 20;
        const float f = std::ldexp(std::uniform_real_distribution<float>(-1, 1)(rng), e);
        // Steps of every size down to below half the spacing, halves of it included.
        const float step = std::ldexp(float(int(rng() % 64) - 32) * 0.5f, e - 18 - int(rng() % 10));
        // Counts near 30000 with the larger steps carry the sum across powers of two, where the
        // spacing of floats changes, and a count of 0 must return f unchanged.
        const auto count = int64_t(rng() % 30000);
        float loop = f;
        for (int64_t k = 0; k < count; ++k) loop += step;
        ASSERT_EQ(AddRepeated(f, step, count), loop) << f << " " << step << " " << count;
    }
    // Near 0.25 floats lie about 3e-8 apart, so adding 1e-9 rounds back each time and the sum
    // never moves, although step times count is 4.
    EXPECT_EQ(AddRepeated(0.25f, 1e-9f, 4000000000LL), 0.25f);
}
