/*
 * Checks how discs, blur discs, spans and polygons land on tiled images and masks, down to the
 * exact byte. Expected values come from three sources: the same disc drawn on a plain TTC raster,
 * slow literal versions in this code that visit one pixel at a time, and tables worked out by
 * hand. The fast and the reference drawing start from equal pictures, receive the same arguments
 * and are then compared pixel by pixel. Memory use and tile counts are compared too, since a dab
 * that changes no pixel must not create a tile. Random tests use fixed seeds, so a failing round
 * can be repeated.
 */
#include "engine/Block.h"
#include "engine/Pascal.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// Both ends are included, so x0 = 9 and x1 = 13 give five values.
std::vector<uint8_t> MaskRow(const TBlockChannel& m, int32_t y, int32_t x0, int32_t x1) {
    std::vector<uint8_t> row;
    for (int32_t x = x0; x <= x1; ++x) row.push_back(m.GetPixel(x, y));
    return row;
}

// The blur disc with every box summed pixel by pixel.
void LiteralBlurDisc(TBlockImage& dst, const TBlockImage& src, int32_t k, float cx, float cy,
                     float r) {
    // A half width of 0 is treated as 1, so the smallest box is 3 x 3 and k = 0 gives the same
    // picture as k = 1.
    if (k == 0) k = 1;
    // Geometry is in whole quarter pixels, scaled in single precision. The mask disc differs in
    // both respects: it counts fifths and scales in double precision.
    const int64_t R = Trunc(4.0f * r), X = Trunc(4.0f * cx), Y = Trunc(4.0f * cy);
    if (R == 0) return;
    const int64_t r2 = R * R;
    for (int32_t y = Trunc(cy - r); y <= Trunc(cy + r + 1.0f); ++y) {
        for (int32_t x = Trunc(cx - r); x <= Trunc(cx + r + 1.0f); ++x) {
            const int64_t ax = 4 * x - X, ay = 4 * y - Y;
            auto in = [&](int64_t u, int64_t v) { return u * u + v * v < r2; };
            // A pixel is painted when its four corners all lie strictly inside the circle. Border
            // pixels are left out whole, so this disc has no partly covered rim.
            if (!(in(ax, ay) && in(ax + 4, ay) && in(ax, ay + 4) && in(ax + 4, ay + 4))) continue;
            // The weight falls with the squared distance of the pixel's top-left corner: 255 at
            // the centre, and 255 - 63 = 192 at half the radius, where 255 / 4 is cut to 63.
            const int64_t f = std::max<int64_t>(0, 255 - ((ax * ax + ay * ay) * 255) / r2);
            uint32_t a = 0, rr = 0, g = 0, b = 0;
            // The sums read src while the result goes to dst, so pixels already blurred don't leak
            // into the boxes of their neighbours.
            for (int32_t j = y - k; j <= y + k; ++j)
                for (int32_t i = x - k; i <= x + k; ++i) src.GetPixelParts(i, j, a, rr, g, b, true);
            // The divisor is the full box area even where the box hangs over the picture's edge; k
            // = 2 always divides by 25.
            const uint32_t n = uint32_t((2 * k + 1) * (2 * k + 1));
            dst.DrawPixel(x, y, 0xFF000000u | (rr / n) << 16 | (g / n) << 8 | (b / n), uint8_t(f));
        }
    }
}

} // namespace

// The image starts with a back colour and no tiles, the raster is filled with that colour. Equal
// pixels therefore show both that the disc is right and that pixels in newly created tiles start
// from the back colour.
TEST(BlockDab, ImageDiscMatchesTheRasterDisc) {
    struct Case {
        float cx, cy, r, opacity;
        bool soft;
    };
    // The list mixes whole and fractional centres, a radius below 3, a large soft disc cut by the
    // top edge and a disc whose centre lies left of the picture.
    const std::vector<Case> cases = {
        {64.0f, 64.0f, 10.0f, 1.0f, false},  {63.3f, 70.8f, 7.25f, 0.6f, true},
        {5.5f, 5.5f, 2.9f, 1.0f, true},      {100.2f, 30.7f, 40.0f, 0.35f, true},
        {-3.0f, 150.0f, 12.0f, 0.8f, false}, {128.0f, 10.0f, 3.0f, 0.5f, true},
    };
    for (const Case& c : cases) {
        TBlockImage image(200, 180);
        image.SetBackColor(0x203040);
        TTC raster(200, 180);
        raster.Fill(0x203040);
        image.DrawDisc(0x908070, c.soft, c.cx, c.cy, c.r, c.opacity);
        raster.DrawDisc(0x908070, c.soft, c.cx, c.cy, c.r, c.opacity);
        for (int32_t y = 0; y < 180; ++y)
            for (int32_t x = 0; x < 200; ++x)
                ASSERT_EQ(image.GetPixel(x, y), raster.GetPixel(x, y))
                    << c.cx << "," << c.cy << " r " << c.r << " at " << x << "," << y;
    }
}

// At radius 2.9 the soft flag must have no effect on an image. Masks differ: there a small soft
// disc still fades.
TEST(BlockDab, SmallSoftImageDiscIsHard) {
    TBlockImage soft(50, 50), hard(50, 50);
    soft.DrawDisc(0x000000, true, 20.3f, 20.6f, 2.9f, 1.0f);
    hard.DrawDisc(0x000000, false, 20.3f, 20.6f, 2.9f, 1.0f);
    EXPECT_TRUE(SameImage(soft, hard));
    EXPECT_EQ(soft.GetPixel(20, 20), 0xFF000000u);
}

// Radius 0.19 is 0.76 quarter pixels and 0.95 fifths, and both truncate to 0. A used size of 0
// bytes is the stricter check, because an unchanged pixel alone would not reveal a tile created
// for nothing.
TEST(BlockDab, WidthsBelowAFifthChangeNothing) {
    for (float r : {0.0f, 0.1f, 0.19f, -2.0f}) {
        TBlockImage image(100, 100), src(100, 100);
        TBlockChannel mask(100, 100);
        src.Fill(0x000000);
        image.DrawDisc(0x000000, true, 50.5f, 50.5f, r, 1.0f);
        image.DrawBlurDisc(src, 3, 50.5f, 50.5f, r);
        mask.DrawDisc(255, true, 50.5f, 50.5f, r, 1.0f, true);
        mask.DrawDisc(255, true, 50.5f, 50.5f, r, 1.0f, false);
        EXPECT_EQ(image.GetUsedBytes(), 0) << r;
        EXPECT_EQ(mask.GetUsedBytes(), 0) << r;
    }
}

TEST(BlockDab, ImageDiscsCountQuarterPixelsAndMaskDiscsFifths) {
    // r = 0.2: R = Trunc(0.8) = 0 for an image, nothing drawn; R = Trunc(1.0) = 1 for a
    // mask, whose one pixel holds 1 of its 25 samples: 255 x 1 div 25.
    TBlockImage image(100, 100);
    TBlockChannel mask(100, 100);
    image.DrawDisc(0x000000, false, 50.5f, 50.5f, 0.2f, 1.0f);
    // The centre 50.5 becomes Trunc(252.5) = 252, so the samples of pixel 50 sit at offsets -2 to
    // 2 on both axes. Just the one at (0, 0) is below the squared radius of 1. Pixel 51 starts at
    // offset 3 and pixel 49 ends at -3, so neither gets a sample.
    mask.DrawDisc(255, true, 50.5f, 50.5f, 0.2f, 1.0f, false);
    EXPECT_EQ(image.GetUsedBytes(), 0);
    EXPECT_EQ(mask.GetPixel(50, 50), 10);
    EXPECT_EQ(mask.GetPixel(51, 50), 0);
    EXPECT_EQ(mask.GetPixel(49, 50), 0);
}

TEST(BlockDab, DiscScalesTheRadiusBeforeRounding) {
    // 5 x 6.5999999 is 32.9999995: R = 32, as for r = 6.4, not the 33 a single-precision
    // product would round to.
    TBlockChannel a(64, 64), b(64, 64);
    // The hexadecimal literal fixes the exact float, the one just below 6.6, whose product with 5
    // lies between 32 and 33. A decimal literal would hide how close it is.
    a.DrawDisc(255, true, 20.0f, 20.0f, 0x1.a66666p+2f, 1.0f, false);
    b.DrawDisc(255, true, 20.0f, 20.0f, 6.4f, 1.0f, false);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
}

TEST(BlockDab, MaskDiscValues) {
    // Centre (10, 10), radius 4: R = 20 in fifth pixels, V = 200 x 0.5 = 100.
    struct Case {
        bool soft;
        int32_t x, y;
        uint8_t want;
    };
    // Pixel (13, 12) starts at offset (15, 10) and has 7 of 25 samples with a squared distance
    // below 400: 100 x 7 div 25 = 28. Pixel (14, 10) starts at 20, exactly on the circle, which
    // counts as outside. Soft (12, 10) has weight 255 - 100 x 255 div 400 = 192, so 100 x 192 div
    // 256 = 75. The soft centre gives 100 x 255 div 256 = 99, one below the hard disc.
    const std::vector<Case> cases = {
        {false, 10, 10, 100}, {false, 13, 10, 100}, {false, 13, 12, 28}, {false, 14, 10, 0},
        {true, 10, 10, 99},   {true, 12, 10, 75},   {false, 6, 6, 0},
    };
    for (const Case& c : cases) {
        TBlockChannel mask(40, 40);
        mask.DrawDisc(200, true, 10.0f, 10.0f, 4.0f, 0.5f, c.soft);
        EXPECT_EQ(mask.GetPixel(c.x, c.y), c.want) << c.soft << " " << c.x << "," << c.y;
    }
}

// With the keep flag set, a weaker dab over 200 leaves 200 standing, for discs and spans alike.
// Overlapping dabs of one stroke then don't thin each other out.
TEST(BlockDab, MaskDabsNeverLowerAndClampTheirValue) {
    TBlockChannel mask(100, 100);
    mask.FillRect(0, 0, 100, 100, 200);
    mask.DrawDisc(100, true, 50.0f, 50.0f, 20.0f, 1.0f, false);
    mask.DrawHSpan(50, 100, 10.0f, 90.0f, 1.0f, true);
    EXPECT_EQ(mask.GetPixel(50, 50), 200);
    // Value times opacity above 255 is stored as 255, not wrapped.
    TBlockChannel strong(100, 100);
    // 200 x 2.0 is 400; cut down to a byte it would wrap to 144.
    strong.DrawDisc(200, true, 50.0f, 50.0f, 10.0f, 2.0f, false);
    strong.DrawHSpan(5, 200, 10.0f, 20.0f, 2.0f, true);
    EXPECT_EQ(strong.GetPixel(50, 50), 255);
    EXPECT_EQ(strong.GetPixel(15, 5), 255);
    TBlockImage image(100, 100);
    image.DrawDisc(0x123456, false, 50.0f, 50.0f, 10.0f, 1.5f);
    EXPECT_EQ(image.GetPixel(50, 50), 0xFF123456u);
}

TEST(BlockDab, SpansHaveAntiAliasedEnds) {
    struct Case {
        float a, b;
        int32_t from;
        std::vector<uint8_t> want;
    };
    // A start on a whole pixel gives 251 instead of 255, while an end at 20.0 leaves pixel 20
    // empty. An end at 12.25 covers a quarter of pixel 12: 255 x 0.25 is cut to 63. The span from
    // 60 to 66 crosses the tile border at 64 and must show no seam; equal ends draw nothing.
    const std::vector<Case> cases = {
        {10.0f, 20.0f, 9, {0, 251, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0}},
        {10.5f, 12.25f, 9, {0, 123, 255, 63, 0}},
        {60.0f, 66.0f, 59, {0, 251, 255, 255, 255, 255, 255, 0}},
        {5.0f, 5.0f, 4, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const int32_t to = c.from + int32_t(c.want.size()) - 1;
        TBlockChannel h(100, 100), v(100, 100);
        h.DrawHSpan(7, 255, c.a, c.b, 1.0f, true);
        // The vertical span gets the same numbers with the axes swapped, so one table serves both
        // directions.
        v.DrawVSpan(7, 255, c.a, c.b, 1.0f, true);
        EXPECT_EQ(MaskRow(h, 7, c.from, to), c.want) << c.a << ".." << c.b;
        std::vector<uint8_t> column;
        for (int32_t y = c.from; y <= to; ++y) column.push_back(v.GetPixel(7, y));
        EXPECT_EQ(column, c.want) << c.a << ".." << c.b;
    }
    // The row already holds 255, so the weaker first pixel of the span, 251, must not show in it.
    TBlockChannel full(100, 100);
    full.FillRect(0, 3, 100, 1, 255);
    full.DrawHSpan(3, 255, 10.0f, 20.0f, 1.0f, true);
    EXPECT_EQ(MaskRow(full, 3, 0, 99), std::vector<uint8_t>(100, 255));
}

// Centres reach from -8 to 140 on a 130 x 100 picture, so many boxes and discs hang over an edge,
// where a running sum is easiest to get wrong. Half widths run from 0 to 6 and so include the 0
// that acts as 1.
TEST(BlockDab, BlurDiscMatchesTheLiteralBoxSums) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-8.0f, 140.0f), radius(0.3f, 9.0f);
    for (int n = 0; n < 60; ++n) {
        TBlockImage src(130, 100), a(130, 100), b(130, 100);
        src.SetBackColor(rng() & 0xFFFFFF);
        RandomPicture(src, rng);
        // Both targets start as copies of the source, so pixels outside the disc must also agree.
        src.CloneTo(a);
        src.CloneTo(b);
        const int32_t k = int32_t(rng() % 7);
        const float cx = pos(rng), cy = pos(rng), r = radius(rng);
        a.DrawBlurDisc(src, k, cx, cy, r);
        LiteralBlurDisc(b, src, k, cx, cy, r);
        ASSERT_TRUE(SameImage(a, b)) << "k " << k << " at " << cx << "," << cy << " r " << r;
    }
}

TEST(BlockDab, WideBlurDiscIsQuick) {
    std::mt19937 rng(3);
    TBlockImage src(600, 600), dst(600, 600);
    RandomPicture(src, rng);
    src.CloneTo(dst);
    const auto start = std::chrono::steady_clock::now();
    // Summing each box literally would read 401 x 401 = 160801 pixels for every pixel painted. The
    // time is recorded as a test property and not compared with a limit, so a busy machine can't
    // fail the test.
    dst.DrawBlurDisc(src, 200, 300.0f, 300.0f, 200.0f);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("seconds", std::to_string(seconds));
    // Far from the edges every painted pixel moved toward the box mean of 401 x 401 pixels.
    EXPECT_NE(dst.GetPixel(300, 300), src.GetPixel(300, 300));
    EXPECT_EQ(dst.GetPixel(300, 300) >> 24, 0xFFu);
}

TEST(BlockDab, SquarePolygonAndItsRepeatedCorners) {
    // One square in four spellings: plain, with a corner doubled, closed by repeating the first
    // point, and with both kinds of repetition. An edge of length zero must not add a crossing, or
    // the filling would flip along its row.
    const std::vector<std::vector<TPoint>> lists = {
        {{10, 10}, {20, 10}, {20, 20}, {10, 20}},
        {{10, 10}, {20, 10}, {20, 10}, {20, 20}, {10, 20}},
        {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}},
        {{10, 10}, {10, 10}, {20, 10}, {20, 20}, {20, 20}, {10, 20}, {10, 10}},
    };
    for (const auto& pts : lists) {
        TBlockChannel mask(40, 40);
        mask.FillPolygon(pts.data(), int32_t(pts.size()));
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                // The right and bottom edges at 20 are excluded, so two squares sharing an edge
                // would not overlap. The 251 is confined to the first corner pixel.
                const bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
                const uint8_t want = x == 10 && y == 10 ? 251 : inside ? 255 : 0;
                ASSERT_EQ(mask.GetPixel(x, y), want) << pts.size() << " at " << x << "," << y;
            }
        }
    }
}

TEST(BlockDab, DegeneratePolygonsDrawNothing) {
    // The last list has four points but encloses no area, so counting the points is not enough to
    // reject it. For the empty list data() may be null.
    const std::vector<std::vector<TPoint>> lists = {
        {}, {{5, 5}}, {{5, 5}, {30, 30}}, {{5, 5}, {30, 30}, {30, 30}, {5, 5}}};
    for (const auto& pts : lists) {
        TBlockChannel mask(40, 40);
        mask.FillPolygon(pts.data(), int32_t(pts.size()));
        EXPECT_EQ(mask.GetUsedBytes(), 0) << pts.size();
    }
}

// Row 12 of the bow tie is crossed at 10, 12, 28 and 30. Pairing the crossings fills 10 to 12 and
// 28 to 30 and leaves x = 20 in the gap.
TEST(BlockDab, SelfCrossingPolygonsFollowTheEvenOddRule) {
    TBlockChannel bow(50, 50);
    const TPoint bowTie[] = {{10, 10}, {30, 30}, {30, 10}, {10, 30}};
    bow.FillPolygon(bowTie, 4);
    EXPECT_EQ(bow.GetPixel(12, 20), 255);
    EXPECT_EQ(bow.GetPixel(28, 20), 255);
    EXPECT_EQ(bow.GetPixel(20, 12), 0);
    EXPECT_EQ(bow.GetPixel(20, 28), 0);

    // A pentagram drawn in star order: its tips are filled, its centre stays empty.
    std::vector<TPoint> star;
    for (int i = 0; i < 5; ++i) {
        // Each step turns by 144 degrees, which visits every second corner of a pentagon. A line
        // from the centre outward crosses two edges, an even number, so the centre stays empty; a
        // non-zero winding rule would fill it.
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        star.push_back({int32_t(std::lround(50 + 40 * std::cos(angle))),
                        int32_t(std::lround(50 + 40 * std::sin(angle)))});
    }
    TBlockChannel mask(100, 100);
    mask.FillPolygon(star.data(), 5);
    EXPECT_EQ(mask.GetPixel(50, 50), 0);
    EXPECT_EQ(mask.GetPixel(50, 52), 0);
    EXPECT_EQ(mask.GetPixel(50, 20), 255);
    EXPECT_EQ(mask.GetPixel(20, 40), 255);
}

TEST(BlockDab, ZigZagWithMoreThanAThousandCrossingsOnARow) {
    // Teeth 5 pixels apart between rows 10 and 90, closed along row 100 and column 100:
    // row 50 meets 1200 edges.
    std::vector<TPoint> pts;
    // These points give 1199 slanted edges across row 50, and the closing edge at x = 100 is the
    // last crossing. A fixed crossing buffer of a thousand entries would overflow here.
    for (int32_t i = 0; i < 1200; ++i) pts.push_back({100 + 5 * i, i % 2 == 0 ? 10 : 90});
    pts.push_back({100 + 5 * 1199, 100});
    pts.push_back({100, 100});
    TBlockChannel mask(6200, 120);
    mask.FillPolygon(pts.data(), int32_t(pts.size()));
    // Row 50 lies halfway up the teeth, so the crossings are at 102.5, 107.5, 112.5 and so on, and
    // the pattern repeats every 10 pixels. One window far from both ends serves as the model.
    const std::vector<uint8_t> period = MaskRow(mask, 50, 1000, 1009);
    EXPECT_NE(period, std::vector<uint8_t>(10, 0));
    // Every tooth is filled; border values may differ by the single-precision span ends.
    for (int32_t x = 110; x < 6080; x += 10) {
        const std::vector<uint8_t> row = MaskRow(mask, 50, x, x + 9);
        for (size_t i = 0; i < row.size(); ++i) ASSERT_NEAR(row[i], period[i], 8) << x + int(i);
    }
}

namespace {

// The mask disc with every value stored through its own tile lookup.
void LiteralMaskDisc(TBlockChannel& m, uint8_t value, bool keepMax, float cx, float cy,
                     float radius, float opacity, bool soft) {
    // Written as a negated comparison so that a NaN radius is turned away as well.
    if (!(radius > 0.0f)) return;
    const int64_t R = Trunc(5.0 * radius);
    if (R <= 0) return;
    const int64_t r2 = R * R, X = Trunc(5.0 * cx), Y = Trunc(5.0 * cy);
    const int64_t V = ClampInt(Trunc(double(value) * opacity), 0, 255);
    auto outside = [&](int64_t px, int64_t py) { return px * px + py * py >= r2 ? 1 : 0; };
    // The range is clipped to the tile grid, not to the picture, so a disc also stores values in
    // the margin to the right of the picture and below it.
    const int32_t x0 = std::max(Trunc(double(cx) - radius), 0),
                  x1 = std::min(Trunc(double(cx) + radius), m.GridWidth() - 1);
    const int32_t y0 = std::max(Trunc(double(cy) - radius), 0),
                  y1 = std::min(Trunc(double(cy) + radius), m.GridHeight() - 1);
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            const int64_t ax = 5 * int64_t(x) - X, ay = 5 * int64_t(y) - Y;
            // Up to radius 3 the corner test is skipped and the samples are counted. A tiny disc
            // can lie between the corners: with R = 1 around the middle of a pixel all four
            // corners are outside, yet one sample is inside.
            const int out = radius <= 3.0f ? 1
                                           : outside(ax, ay) + outside(ax + 5, ay) +
                                                 outside(ax, ay + 5) + outside(ax + 5, ay + 5);
            if (out == 4) continue;
            const int64_t f =
                soft ? std::max<int64_t>(0, 255 - ((ax * ax + ay * ay) * 255) / r2) : 0;
            int64_t o;
            if (out == 0) {
                o = soft ? (V * f) / 256 : V;
            } else {
                int64_t count = 0;
                for (int64_t i = 0; i < 5; ++i)
                    for (int64_t j = 0; j < 5; ++j)
                        count += (ax + j) * (ax + j) + (ay + i) * (ay + i) < r2;
                if (count == 0) continue;
                o = soft ? ((V * count * f) / 256) / 25 : (V * count) / 25;
            }
            const uint8_t old = m.GetPixel(x, y);
            // Comparing before asking for the tile matters: a value of 0 on an empty spot ends
            // here, so no tile is made for it. Without the keep flag a lower value replaces a
            // higher one.
            if (keepMax ? old >= o : old == o) continue;
            TChannel* t = m.TileForWrite(TBlock::TileOf(x), TBlock::TileOf(y));
            t->Row(TBlock::OffsetInTile(y))[TBlock::OffsetInTile(x)] = uint8_t(o);
        }
    }
}

} // namespace

TEST(BlockDab, MaskDiscMatchesTheLiteralStores) {
    std::mt19937 rng(17);
    auto real = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    // Sizes start at 0, so empty masks are covered. Eight dabs pile up on the same pair of masks,
    // which tests the keep and replace rules on values left by earlier dabs.
    for (int round = 0; round < 30; ++round) {
        const auto w = int32_t(rng() % 300), h = int32_t(rng() % 300);
        TBlockChannel got(w, h), want(w, h);
        for (int dab = 0; dab < 8; ++dab) {
            const auto value = uint8_t(rng());
            const bool keepMax = rng() % 2 == 0, soft = rng() % 2 == 0;
            const float cx = real(-30, 330), cy = real(-30, 330), r = real(0, 70),
                        opacity = real(0, 1.2f);
            got.DrawDisc(value, keepMax, cx, cy, r, opacity, soft);
            LiteralMaskDisc(want, value, keepMax, cx, cy, r, opacity, soft);
        }
        // Tile counts are compared before pixels because a surplus tile full of zeros reads just
        // like a missing one.
        ASSERT_EQ(got.TileCount(), want.TileCount()) << round;
        for (int32_t y = 0; y < got.GridHeight(); ++y)
            for (int32_t x = 0; x < got.GridWidth(); ++x)
                ASSERT_EQ(got.GetPixel(x, y), want.GetPixel(x, y)) << x << "," << y;
    }
}

// Discs of the sizes a pen lays (and larger ones), at random sub-pixel positions, soft
// and hard: the tiled image disc as the raster disc that tests every corner, and the
// mask disc as the literal stores.
TEST(BlockDab, RandomDiscsMatchTheCornerTests) {
    std::mt19937 rng(4242);
    auto real = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    for (int n = 0; n < 200; ++n) {
        // Even rounds stay within pen sizes, where rim pixels dominate; odd rounds go up to 130,
        // where whole tiles can lie inside the disc.
        const float r = n % 2 == 0 ? real(0, 9) : real(0, 130);
        const float cx = real(-20, 220), cy = real(-20, 200), opacity = real(0, 1.1f);
        const bool soft = rng() % 2 == 0;
        const uint32_t colour = rng() & 0xFFFFFF, back = rng() & 0xFFFFFF;
        TBlockImage image(200, 180);
        image.SetBackColor(back);
        TTC raster(200, 180);
        raster.Fill(back);
        image.DrawDisc(colour, soft, cx, cy, r, opacity);
        raster.DrawDisc(colour, soft, cx, cy, r, opacity);
        for (int32_t y = 0; y < 180; ++y)
            for (int32_t x = 0; x < 200; ++x)
                ASSERT_EQ(image.GetPixel(x, y), raster.GetPixel(x, y))
                    << cx << "," << cy << " r " << r << " at " << x << "," << y;

        // The mask discs reuse the opacity and softness of the round but draw their own value,
        // centre and radius for each of six dabs, three in four of them with the keep flag.
        TBlockChannel got(150, 140), want(150, 140);
        for (int dab = 0; dab < 6; ++dab) {
            const auto value = uint8_t(rng());
            const bool keepMax = rng() % 4 != 0;
            const float dr = n % 2 == 0 ? real(0, 9) : real(0, 40);
            const float dx = real(-10, 160), dy = real(-10, 150);
            got.DrawDisc(value, keepMax, dx, dy, dr, opacity, soft);
            LiteralMaskDisc(want, value, keepMax, dx, dy, dr, opacity, soft);
        }
        ASSERT_EQ(got.TileCount(), want.TileCount()) << n;
        for (int32_t y = 0; y < got.GridHeight(); ++y)
            for (int32_t x = 0; x < got.GridWidth(); ++x)
                ASSERT_EQ(got.GetPixel(x, y), want.GetPixel(x, y)) << n << ": " << x << "," << y;
    }
}
