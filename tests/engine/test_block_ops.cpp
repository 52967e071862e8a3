/*
 * Checks operations on whole tiled pictures and masks: blending onto a raster, filling, colouring
 * and blurring through a mask, flipping, inverting, shrinking and copying. Each result is compared
 * with a simple formula applied pixel by pixel, or with values worked out by hand. Three rules
 * recur: a missing tile reads as the back colour, the grid of 64-pixel tiles reaches past the
 * picture into a margin, and each operation has its own rule for which tiles it creates. Used
 * bytes make the last rule visible, as one tile counts 16384.
 */
#include "engine/Block.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// All 32 bits are random, so a blend that disturbs the alpha byte is noticed.
void RandomRaster(TTC& t, std::mt19937& rng) {
    for (int32_t y = 0; y < t.Height; ++y)
        for (int32_t x = 0; x < t.Width; ++x) t.SetPixel(x, y, rng());
}

// Applies one channel formula to blue, green and red and keeps the alpha of the destination. The
// formula must return at most 255, or its result would spill into the next channel.
uint32_t PerChannel(uint32_t d, uint32_t s, uint32_t (*f)(uint32_t, uint32_t, uint8_t), uint8_t a) {
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= f((d >> shift) & 0xFF, (s >> shift) & 0xFF, a) << shift;
    return out;
}

// Opacity below 255 first lifts the layer value toward white, the neutral factor: black at opacity
// 128 becomes 127, so the destination is roughly halved instead of cleared.
uint32_t Mul(uint32_t d, uint32_t s, uint8_t a) {
    return MulTable[d][a == 255 ? s : InvMulTable[a][s]];
}
// Opacity scales the layer value before the sum, which stops at 255: 200 + 100 gives 255.
uint32_t Add(uint32_t d, uint32_t s, uint8_t a) {
    return std::min<uint32_t>(255, d + (a == 255 ? s : MulTable[a][s]));
}
// The comparison comes first because the values are unsigned: 50 - 80 would wrap to a huge number
// instead of giving 0.
uint32_t Sub(uint32_t d, uint32_t s, uint8_t a) {
    const uint32_t v = a == 255 ? s : MulTable[a][s];
    return d > v ? d - v : 0;
}

} // namespace

TEST(BlockOps, CompositesBlendOnlyExistingTiles) {
    struct Op {
        void (TBlockImage::*rect)(TTC&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                  uint8_t) const;
        uint32_t (*channel)(uint32_t, uint32_t, uint8_t);
    };
    const Op ops[] = {{&TBlockImage::MulRectTo, Mul},
                      {&TBlockImage::AddRectTo, Add},
                      {&TBlockImage::SubRectTo, Sub}};
    struct Rect {
        int32_t x, y, w, h, dstX, dstY;
    };
    // The rectangles cover an exact fit, a negative target, a source starting before the layer,
    // and a size of INT_MAX, where adding an offset in 32 bits could overflow.
    const Rect rects[] = {{0, 0, 200, 150, 0, 0},
                          {30, 50, 100, 90, -10, 7},
                          {-20, -5, 300, 300, 3, 61},
                          {0, 0, INT_MAX, INT_MAX, -64, -64}};
    std::mt19937 rng(11);
    TBlockImage layer(200, 150);
    // The grey back colour is not neutral for any of the three blends, so treating a missing tile
    // as a grey one would change the raster.
    layer.SetBackColor(0x5A5A5A);
    RandomPicture(layer, rng);
    for (const Op& op : ops) {
        for (const Rect& r : rects) {
            for (int opacity : {0, 1, 128, 200, 254, 255}) {
                TTC raster(170, 140), before(170, 140);
                RandomRaster(raster, rng);
                // The blend works in place, so the old pixels are kept to compute the expected
                // ones.
                raster.CopyTo(before, 0, 0);
                (layer.*op.rect)(raster, r.x, r.y, r.w, r.h, r.dstX, r.dstY, uint8_t(opacity));
                for (int32_t y = 0; y < raster.Height; ++y) {
                    for (int32_t x = 0; x < raster.Width; ++x) {
                        // Maps a raster pixel back to its layer pixel. 64-bit arithmetic keeps the
                        // far edge of the INT_MAX rectangle from overflowing.
                        const int64_t sx = int64_t(x) - r.dstX + r.x,
                                      sy = int64_t(y) - r.dstY + r.y;
                        const bool inRect = sx >= r.x && sy >= r.y && sx < int64_t(r.x) + r.w &&
                                            sy < int64_t(r.y) + r.h;
                        uint32_t want = before.GetPixel(x, y);
                        if (opacity != 0 && inRect && layer.HasTileAt(int32_t(sx), int32_t(sy)))
                            want = PerChannel(want, layer.GetPixel(int32_t(sx), int32_t(sy)),
                                              op.channel, uint8_t(opacity));
                        ASSERT_EQ(raster.GetPixel(x, y), want)
                            << "opacity " << opacity << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(BlockOps, MultiplyWorkedValues) {
    struct Case {
        uint32_t layer;
        uint8_t opacity;
        uint32_t want;
    };
    const uint32_t d = 0x80C040;
    const std::vector<Case> cases = {
        {0xFFFFFF, 255, 0xFF80C040},
        {0x000000, 255, 0xFF000000},
        {0x000000, 128,
         0xFF000000u | uint32_t(MulTable[0x80][127]) << 16 | uint32_t(MulTable[0xC0][127]) << 8 |
             MulTable[0x40][127]},
        {0x000000, 0, 0xFF80C040},
    };
    for (const Case& c : cases) {
        TBlockImage layer(10, 10);
        layer.Fill(c.layer);
        TTC raster(10, 10);
        raster.Fill(0xFF000000u | d);
        layer.MulTo(raster, 0, 0, c.opacity);
        EXPECT_EQ(raster.GetPixel(3, 3), c.want) << std::hex << c.layer << " " << int(c.opacity);
    }
    // The back colour is black, which would wipe out the raster if multiplied. It must survive
    // because the layer has no tile, whatever its back colour.
    TBlockImage empty(10, 10);
    empty.SetBackColor(0x000000);
    TTC raster(10, 10);
    raster.Fill(0x12345678);
    empty.MulTo(raster, 0, 0, 255);
    empty.AddTo(raster, 0, 0, 255);
    empty.SubTo(raster, 0, 0, 255);
    EXPECT_EQ(raster.GetPixel(5, 5), 0x12345678u) << "a layer without tiles changes nothing";
}

TEST(BlockOps, DrawRectToWritesTilesAndBackground) {
    TBlockImage image(100, 100);
    image.SetBackColor(0x00ABCDEF);
    // Creates just the right-hand tile of the top row, so the draws below meet both stored pixels
    // and missing tiles.
    image.SetPixel(70, 5, 0x01020304);
    TTC raster(200, 200);
    raster.Fill(0x11111111);
    image.DrawTo(raster, 0, 0);
    EXPECT_EQ(raster.GetPixel(0, 0), 0x00ABCDEFu) << "alpha byte included";
    EXPECT_EQ(raster.GetPixel(70, 5), 0x01020304u);
    EXPECT_EQ(raster.GetPixel(99, 99), 0x00ABCDEFu);
    EXPECT_EQ(raster.GetPixel(100, 5), 0x11111111u);
    raster.Fill(0x11111111);
    // The 100-pixel picture sits in a 128-pixel grid. Of the 80 columns asked for from 120 on, 8
    // exist, and they land on raster columns 0 to 7. DrawTo, in contrast, stopped at column 99.
    image.DrawRectTo(raster, 120, 0, 80, 10, 0, 0);
    EXPECT_EQ(raster.GetPixel(7, 0), 0x00ABCDEFu) << "margin pixels are drawn";
    EXPECT_EQ(raster.GetPixel(8, 0), 0x11111111u) << "outside the grid the raster stays";
    raster.Fill(0x11111111);
    // The raster clips this to 10 x 5 pixels. Its last one comes from layer pixel (69, 4), which
    // lies in the stored tile but was not set itself, so a new tile must start out in the back
    // colour.
    image.DrawRectTo(raster, 60, 0, 20, 20, 190, 195);
    EXPECT_EQ(raster.GetPixel(199, 199), 0x00ABCDEFu);
    EXPECT_EQ(raster.GetPixel(189, 199), 0x11111111u);
}

TEST(BlockOps, FillsCreateTilesOverTheRectangle) {
    TBlockImage image(300, 300);
    image.FillRect(60, 60, 10, 70, 0xAA);
    // Columns 60 to 69 touch two tiles across and rows 60 to 129 touch three down, which makes 6.
    EXPECT_EQ(image.GetUsedBytes(), 6 * 16384);
    EXPECT_EQ(image.GetPixel(60, 129), 0xAAu);
    EXPECT_EQ(image.GetPixel(59, 129), 0xFFFFFFu);
    EXPECT_EQ(image.GetPixel(60, 130), 0xFFFFFFu);
    image.Fill(0xBB);
    EXPECT_EQ(image.GetPixel(299, 299), 0xBBu);
    EXPECT_EQ(image.GetPixel(300, 300), 0xFFFFFFu) << "margin outside the picture stays";
    TBlockChannel mask(300, 300);
    // Clipping leaves columns and rows 0 to 9, all in one tile.
    mask.FillRect(-10, -10, 20, 20, 5);
    EXPECT_EQ(mask.GetPixel(9, 9), 5);
    EXPECT_EQ(mask.GetPixel(10, 9), 0);
    EXPECT_EQ(mask.GetUsedBytes(), 16384);
}

TEST(BlockOps, ColorThroughMask) {
    TBlockImage image(200, 100);
    image.SetBackColor(0x00808080);
    TBlockChannel mask(200, 100);
    mask.DrawPixel(10, 10, 255, 255);
    mask.DrawPixel(11, 10, 128, 255);
    mask.DrawPixel(12, 10, 0, 255);
    image.ColorThroughMask(mask, 0, 0, 200, 100, 0xFF0000);
    // Mask 255 lerps all the way: 2 * (c div 2) + (old mod 2) per channel, alpha kept.
    EXPECT_EQ(image.GetPixel(10, 10), 0x00FE0000u);
    EXPECT_EQ(image.GetPixel(11, 10), LerpPixel(0x00808080, 0xFF0000, 128));
    EXPECT_EQ(image.GetPixel(12, 10), 0x00808080u);
    EXPECT_EQ(image.GetUsedBytes(), 16384) << "tiles only where the mask has tiles";
}

TEST(BlockOps, BlurMaskedRect) {
    std::mt19937 rng(5);
    TBlockImage src(150, 100);
    src.SetBackColor(0x00336699);
    RandomPicture(src, rng);
    // Mask values 0 and 1 must both copy the source unchanged, alpha included. The rectangle spans
    // the whole 192 x 128 grid, so the margin is copied as well.
    for (uint8_t m : {0, 1}) {
        TBlockImage dst(150, 100);
        TBlockChannel mask(150, 100);
        mask.FillRect(0, 0, 150, 100, m);
        src.BlurMaskedRectTo(dst, mask, 0, 0, 192, 128);
        for (int32_t y = 0; y < 128; ++y)
            for (int32_t x = 0; x < 192; ++x)
                ASSERT_EQ(dst.GetPixel(x, y), src.GetPixel(x, y)) << int(m) << " " << x << "," << y;
    }
    TBlockImage dst(150, 100);
    TBlockChannel mask(150, 100);
    mask.Fill(255);
    src.BlurMaskedRectTo(dst, mask, 0, 0, 150, 100);
    for (int32_t y = 0; y < 100; ++y) {
        for (int32_t x = 0; x < 150; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int32_t j = -1; j <= 1; ++j)
                for (int32_t i = -1; i <= 1; ++i) {
                    // Neighbours beyond the edge repeat the picture's last row or column. Clamping
                    // to 149 and 99 keeps the margin pixels out of the mean.
                    const uint32_t p =
                        src.GetPixel(std::clamp(x + i, 0, 149), std::clamp(y + j, 0, 99));
                    for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
            const uint32_t want = 0xFF000000u | (sum[2] / 9) << 16 | (sum[1] / 9) << 8 | sum[0] / 9;
            ASSERT_EQ(dst.GetPixel(x, y), want) << x << "," << y;
        }
    }
    // Mask 2: centre weight 30 against eight neighbours of weight 1.
    TBlockImage spot(10, 10), out(10, 10);
    spot.Fill(0xFFFFFF);
    spot.SetPixel(5, 5, 0x000000);
    TBlockChannel two(10, 10);
    two.Fill(2);
    spot.BlurMaskedRectTo(out, two, 5, 5, 1, 1);
    // The black centre adds nothing and the eight white neighbours add 8 x 255 = 2040; divided by
    // the total weight of 38 that is 53, or hexadecimal 35.
    EXPECT_EQ(out.GetPixel(5, 5), 0xFF353535u);
}

// The mirror axis follows the picture's size, not the grid's: with a width of 130, x goes to 129 -
// x. Using the grid width of 192 would bring margin pixels into view.
TEST(BlockOps, FlipsAndHalfTurnMoveEveryPixel) {
    std::mt19937 rng(9);
    TBlockImage src(130, 70);
    src.SetBackColor(0x000000);
    RandomPicture(src, rng);
    TBlockImage v(130, 70), h(130, 70), turned(130, 70);
    src.CloneTo(v);
    src.CloneTo(h);
    v.FlipVertical();
    h.FlipHorizontal();
    src.Rotate180To(turned);
    for (int32_t y = 0; y < 70; ++y) {
        for (int32_t x = 0; x < 130; ++x) {
            ASSERT_EQ(v.GetPixel(x, y), src.GetPixel(x, 69 - y));
            ASSERT_EQ(h.GetPixel(x, y), src.GetPixel(129 - x, y));
            ASSERT_EQ(turned.GetPixel(x, y), src.GetPixel(129 - x, 69 - y));
        }
    }
    // Source and target are the same picture here, so pixels have to be exchanged in pairs;
    // copying one way would read back pixels already overwritten.
    src.Rotate180To(src);
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 130; ++x) ASSERT_EQ(src.GetPixel(x, y), turned.GetPixel(x, y));

    TBlockImage thin(1, 100);
    thin.FlipHorizontal();
    // One column of 100 rows touches two tiles. Mirroring a single column moves nothing, so the
    // tiles are the one visible effect.
    EXPECT_EQ(thin.GetUsedBytes(), 2 * 16384) << "the flip creates the picture's tiles";
    EXPECT_EQ(thin.GetPixel(0, 99), 0xFFFFFFu);
}

TEST(BlockOps, InvertComplementsAllBits) {
    TBlockImage image(70, 10);
    image.SetPixel(0, 0, 0xFFFFFFFF);
    image.SetPixel(1, 0, 0x00FFFFFF);
    image.SetPixel(2, 0, 0x12345678);
    image.Invert();
    EXPECT_EQ(image.GetPixel(0, 0), 0x00000000u);
    EXPECT_EQ(image.GetPixel(1, 0), 0xFF000000u);
    EXPECT_EQ(image.GetPixel(2, 0), 0xEDCBA987u);
    // An untouched pixel reads 00FFFFFF, and its complement is FF000000. Pixel 70 shares this tile
    // but lies outside the picture.
    EXPECT_EQ(image.GetPixel(69, 9), 0xFF000000u) << "missing tiles were created and inverted";
    EXPECT_EQ(image.GetPixel(70, 9), 0x00FFFFFFu) << "the margin is not visited";
}

TEST(BlockOps, ShrinkAveragesOverlappingBoxes) {
    std::mt19937 rng(13);
    TBlockImage image(100, 100);
    RandomPicture(image, rng);
    // Averages all four bytes over n x n pixels, repeating column and row 99 past the edge. For x
    // = 49 in the half-size picture the columns are 98, 99 and 99 again.
    auto mean = [&](int32_t x0, int32_t y0, int32_t n) {
        uint32_t sum[4] = {0, 0, 0, 0};
        for (int32_t j = 0; j < n; ++j)
            for (int32_t i = 0; i < n; ++i) {
                const uint32_t p = image.GetPixel(std::min(x0 + i, 99), std::min(y0 + j, 99));
                for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
            }
        const uint32_t k = uint32_t(n * n);
        return (sum[3] / k) << 24 | (sum[2] / k) << 16 | (sum[1] / k) << 8 | sum[0] / k;
    };
    TTC same(100, 100), half(50, 50);
    image.ShrinkTo(same);
    image.ShrinkTo(half);
    // The box is one pixel wider than the scale: 2 x 2 at equal size, 3 x 3 at half size. At half
    // size neighbouring boxes start 2 apart and share a column or row.
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x) ASSERT_EQ(same.GetPixel(x, y), mean(x, y, 2));
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 50; ++x) ASSERT_EQ(half.GetPixel(x, y), mean(2 * x, 2 * y, 3));
    // A rectangle form touches only its pixels, both ends included.
    TTC part(50, 50);
    part.Fill(0x01010101);
    // The last two numbers are distances to the far edge, so 5 and 0 cover columns 10 to 15 of the
    // single row 20.
    image.ShrinkRectTo(part, 10, 20, 5, 0);
    EXPECT_EQ(part.GetPixel(15, 20), mean(30, 40, 3));
    EXPECT_EQ(part.GetPixel(16, 20), 0x01010101u);
    EXPECT_EQ(part.GetPixel(10, 21), 0x01010101u);
}

TEST(BlockOps, CombineToCopiesTheMaskExactly) {
    TBlockChannel src(200, 200), dst(200, 200);
    src.DrawPixel(10, 10, 77, 255);
    dst.DrawPixel(150, 150, 99, 255);
    // The target becomes a copy and nothing is merged: its old value 99 turns to 0. The tile that
    // held it stays allocated, which with the new tile for (10, 10) makes two, and no tile appears
    // where neither mask had one.
    src.CombineTo(dst);
    EXPECT_EQ(dst.GetPixel(10, 10), 77);
    EXPECT_EQ(dst.GetPixel(150, 150), 0);
    EXPECT_EQ(dst.GetUsedBytes(), 2 * 16384);
    EXPECT_FALSE(dst.HasTileAt(100, 10));
}
