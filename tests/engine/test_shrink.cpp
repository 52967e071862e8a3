// The row-wise box shrinks against the plain per-pixel loops on random pictures.
#include "engine/Block.h"
#include "engine/Pascal.h"
#include "engine/ShrinkCells.h"
#include "engine/TrueCnvs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace velmora;

namespace {

// Averages a box of (nx + 1) * (ny + 1) source pixels for each target pixel. The target range runs
// from x to x + w inclusive, one column more than w suggests, and likewise for rows.
void ReferenceBlockShrink(const TBlockImage& s, TTC& raster, int32_t x, int32_t y, int32_t w,
                          int32_t h) {
    const int32_t width = s.GetWidth(), height = s.GetHeight();
    const double rx = double(width) / raster.Width, ry = double(height) / raster.Height;
    // Steps are fixed point in 1/1024 units. Shrinking 300 columns to 90 gives kx = 3413 and nx =
    // 3, so target column 10 starts at 34130 / 1024 = 33 and reads columns 33 to 36.
    const int64_t kx = Trunc(rx * 1024), ky = Trunc(ry * 1024);
    const int64_t nx = Trunc(rx), ny = Trunc(ry);
    const uint64_t n = uint64_t(nx + 1) * uint64_t(ny + 1);
    // An image may have zero width or height; the floor of 0 keeps the bounds of std::clamp in
    // order.
    const int32_t wm = std::max(width - 1, 0), hm = std::max(height - 1, 0);
    const int64_t dx1 = std::min<int64_t>(int64_t(x) + w, raster.Width - 1);
    const int64_t dy1 = std::min<int64_t>(int64_t(y) + h, raster.Height - 1);
    for (int64_t dy = std::max(y, 0); dy <= dy1; ++dy) {
        const int64_t sy = (ky * dy) / 1024;
        for (int64_t dx = std::max(x, 0); dx <= dx1; ++dx) {
            const int64_t sx = (kx * dx) / 1024;
            uint64_t a = 0, r = 0, g = 0, b = 0;
            for (int64_t j = 0; j <= ny; ++j) {
                // Samples past the border repeat the edge pixel and still count in n, so the
                // divisor is the same for all target pixels.
                const int32_t py = int32_t(std::clamp<int64_t>(sy + j, 0, hm));
                for (int64_t i = 0; i <= nx; ++i) {
                    const uint32_t p = s.GetPixel(int32_t(std::clamp<int64_t>(sx + i, 0, wm)), py);
                    a += p >> 24;
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            }
            raster.Row(int32_t(dy))[dx] = uint32_t(a / n) << 24 | uint32_t(r / n) << 16 |
                                          uint32_t(g / n) << 8 | uint32_t(b / n);
        }
    }
}

// Takes inclusive corners, unlike the block version, and leaves samples beyond the source edge to
// GetPixelParts, which adds to the four sums.
void ReferenceRasterShrink(const TTC& s, TTC& dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const double rx = double(s.Width) / dst.Width, ry = double(s.Height) / dst.Height;
    // 32 bits are enough for the sizes used here: with a source side of 300 the step is at most
    // 307200, and times column 89 that is about 27 million.
    const uint32_t kx = uint32_t(Trunc(rx * 1024)), ky = uint32_t(Trunc(ry * 1024));
    const int32_t bx = Trunc(rx), by = Trunc(ry);
    const uint32_t n = uint32_t(bx + 1) * uint32_t(by + 1);
    for (int32_t Y = std::max(y0, 0); Y <= std::min(y1, dst.Height - 1); ++Y) {
        const int32_t sy = int32_t((ky * uint32_t(Y)) >> 10);
        for (int32_t X = std::max(x0, 0); X <= std::min(x1, dst.Width - 1); ++X) {
            const int32_t sx = int32_t((kx * uint32_t(X)) >> 10);
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (int32_t i = 0; i <= by; ++i)
                for (int32_t j = 0; j <= bx; ++j) s.GetPixelParts(sx + j, sy + i, a, r, g, b, true);
            dst.SetPixel(X, Y, (a / n) << 24 | (r / n) << 16 | (g / n) << 8 | (b / n));
        }
    }
}

int32_t Between(std::mt19937& rng, int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
}

// Random pixels in about half of the tiles; the others stay missing.
void RandomTiles(TBlockImage& image, std::mt19937& rng) {
    image.SetBackColor(rng());
    for (int32_t ty = 0; ty < image.GridRows(); ++ty)
        for (int32_t tx = 0; tx < image.GridColumns(); ++tx) {
            // Tiles skipped here are never requested for writing, so the shrink also has to cope
            // with gaps in the grid.
            if (rng() % 2) continue;
            TTC* t = image.TileForWrite(tx, ty);
            for (int32_t y = 0; y < t->Height; ++y)
                for (int32_t x = 0; x < t->Width; ++x) t->Row(y)[x] = rng();
        }
}

void RandomRaster(TTC& t, std::mt19937& rng) {
    for (int32_t y = 0; y < t.Height; ++y)
        for (int32_t x = 0; x < t.Width; ++x) t.Row(y)[x] = rng();
}

struct TRect {
    int32_t X, Y, W, H;
};

// Whole, clipped past every edge, and a random part.
std::vector<TRect> Rects(const TTC& dst, std::mt19937& rng) {
    // The second rectangle starts before 0 and ends 4 past the far edges. The third may start at
    // dst.Width, which leaves nothing to draw, or have size 0, which still covers one column or
    // row because the end is inclusive.
    return {{0, 0, dst.Width, dst.Height},
            {-5, -3, dst.Width + 9, dst.Height + 7},
            {Between(rng, 0, dst.Width), Between(rng, 0, dst.Height), Between(rng, 0, dst.Width),
             Between(rng, 0, dst.Height)}};
}

void ExpectSame(const TTC& a, const TTC& b) {
    // A failed ASSERT leaves just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    for (int32_t y = 0; y < a.Height; ++y)
        for (int32_t x = 0; x < a.Width; ++x)
            ASSERT_EQ(a.Row(y)[x], b.Row(y)[x]) << "at " << x << "," << y;
}

} // namespace

TEST(Shrink, BlockShrinkMatchesThePlainLoop) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        // Sides may be 0 or smaller than the target. Enlarging 10 columns to 90 makes nx = 0, a
        // single sample per axis.
        TBlockImage image(Between(rng, 0, 300), Between(rng, 0, 300));
        RandomTiles(image, rng);
        TTC want(Between(rng, 1, 90), Between(rng, 1, 90));
        RandomRaster(want, rng);
        TTC got(want.Width, want.Height);
        // Both rasters start with the same random pixels, so a pixel that the first, whole
        // rectangle fails to write keeps its old value and differs from the reference.
        want.CopyTo(got, 0, 0);
        for (const TRect& r : Rects(want, rng)) {
            ReferenceBlockShrink(image, want, r.X, r.Y, r.W, r.H);
            image.ShrinkRectTo(got, r.X, r.Y, r.W, r.H);
            ASSERT_NO_FATAL_FAILURE(ExpectSame(want, got))
                << image.GetWidth() << "x" << image.GetHeight() << " to " << want.Width << "x"
                << want.Height << " rect " << r.X << "," << r.Y << "," << r.W << "," << r.H;
        }
    }
}

TEST(Shrink, RasterShrinkMatchesThePlainLoop) {
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        TTC source(Between(rng, 1, 300), Between(rng, 1, 300));
        RandomRaster(source, rng);
        TTC want(Between(rng, 1, 90), Between(rng, 1, 90));
        RandomRaster(want, rng);
        TTC got(want.Width, want.Height);
        want.CopyTo(got, 0, 0);
        for (const TRect& r : Rects(want, rng)) {
            // The reference wants an inclusive end, so X + W is passed as it is, matching the
            // range ShrinkRectTo covers.
            ReferenceRasterShrink(source, want, r.X, r.Y, r.X + r.W, r.Y + r.H);
            source.ShrinkRectTo(got, r.X, r.Y, r.W, r.H);
            ASSERT_NO_FATAL_FAILURE(ExpectSame(want, got));
        }
        ReferenceRasterShrink(source, want, 0, 0, want.Width - 1, want.Height - 1);
        source.ShrinkTo(got);
        ASSERT_NO_FATAL_FAILURE(ExpectSame(want, got));
    }
}

TEST(Shrink, RasterShrinkOfAHugeBoxDoesNotWrap) {
    // 8001 x 2201 samples of 255 pass 2^32 in one counter.
    TTC big(8000, 2200), one(1, 1);
    big.Fill(0xFFFFFFFF);
    big.ShrinkTo(one);
    // The sum is 17,610,201 * 255 = 4,490,601,255. Wrapped at 2^32 it would leave 195,633,959, and
    // the average would drop to 11. Division truncates, so even one sample short of 255 would give
    // 254.
    EXPECT_EQ(one.GetPixel(0, 0), 0xFFFFFFFFu);
}

// The cells a source range touches are exactly those with a clamped read inside it.
TEST(ShrinkCells, TouchingFindsEveryCellThatReadsTheRange) {
    std::mt19937 rng(12);
    for (int n = 0; n < 400; ++n) {
        const auto side = int32_t(1 + rng() % 700), cells = int32_t(1 + rng() % 300);
        const TShrinkAxis axis(side, cells);
        // The range can start before 0, lie wholly past the side, or be empty, since to may end up
        // as much as 10 below from.
        const int64_t from = int64_t(rng() % 800) - 50, to = from + int64_t(rng() % 120) - 10;
        // The start values form an empty interval, and want0 stays negative when no cell reads the
        // range.
        int32_t want0 = -1, want1 = -2;
        for (int32_t d = 0; d < cells; ++d) {
            bool reads = false;
            // Span() is inclusive, so a cell reads Span() + 1 positions from its start.
            for (int64_t i = 0; i <= axis.Span(); ++i) {
                // Clamping makes cells that run past the end read side - 1 again, so a range
                // holding that last position touches them too, while a range starting at side
                // touches none.
                const int64_t p = std::clamp<int64_t>(axis.Start(d) + i, 0, side - 1);
                reads = reads || (p >= from && p <= to);
            }
            if (reads && want0 < 0) want0 = d;
            if (reads) want1 = d;
        }
        int32_t first = -1, last = -2;
        const bool any = axis.Touching(from, to, first, last);
        // The limits are compared just when something is touched; otherwise the return value alone
        // counts.
        ASSERT_EQ(any, want0 >= 0) << side << " " << cells << " " << from << ".." << to;
        if (any) {
            ASSERT_EQ(first, want0) << side << " " << cells << " " << from << ".." << to;
            ASSERT_EQ(last, want1) << side << " " << cells << " " << from << ".." << to;
        }
    }
}
