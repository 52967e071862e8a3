/*
 * Checks pictures stored as 64 by 64 tiles, in which a missing tile reads as background and a
 * write inside the grid creates the tile it needs. The grid has side / 64 + 1 tiles each way, up
 * to 100, so it reaches past the picture's edge. That makes two limits to keep apart: single pixel
 * writes and CopyRectTo go by the grid, while GetPixelParts and LoadFromTTC go by the picture.
 * Many tests read GetUsedBytes beside the pixels, since a needless tile would not show in the
 * colours.
 */
#include "engine/Block.h"
#include "engine/BlockWalk.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <tuple>
#include <vector>

using namespace velmora;

namespace {

// Writes random pixels into every other tile, so that some tiles exist and some do not.
void Scatter(TBlockImage& b, uint32_t seed) {
    // The standard fixes this generator's sequence, so a seed gives the same picture on each run
    // and a failure can be repeated.
    std::mt19937 rng(seed);
    for (int n = 0; n < 400; ++n) {
        const int32_t x = int32_t(rng() % uint32_t(b.GetWidth())),
                      y = int32_t(rng() % uint32_t(b.GetHeight()));
        // A chessboard of tiles: (70, 10) lies in tile (1, 0), an odd sum, and is skipped; (70,
        // 70) lies in tile (1, 1) and is written.
        if ((x / 64 + y / 64) % 2 == 0) b.SetPixel(x, y, rng());
    }
}

} // namespace

TEST(Block, NewPictureReadsBackgroundAndUsesNoMemory) {
    TBlockImage image(300, 200);
    TBlockChannel mask(300, 200);
    EXPECT_EQ(image.BackColor, 0xFFFFFFu);
    // A 300 by 200 picture has 5 by 4 tiles, 320 by 256 pixels, so x = 320 and y = 256 are the
    // first coordinates past the grid.
    for (auto [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {299, 199}, {-1, 0}, {0, -1}, {320, 5}, {5, 256}, {INT_MIN, INT_MAX}}) {
        EXPECT_EQ(image.GetPixel(x, y), 0xFFFFFFu) << x << "," << y;
        EXPECT_EQ(mask.GetPixel(x, y), 0) << x << "," << y;
    }
    // Comes after the reads, to show that reading creates no tile.
    EXPECT_EQ(image.GetUsedBytes(), 0);
    EXPECT_EQ(mask.GetUsedBytes(), 0);
}

TEST(Block, FirstWriteCreatesOneTile) {
    TBlockImage image(300, 200);
    TBlockChannel mask(300, 200);
    image.SetPixel(70, 130, 0x123456);
    mask.DrawPixel(70, 130, 9, 255);
    // One tile counts 64 * 64 * 4 = 16384 bytes, for the mask as well as for the image.
    EXPECT_EQ(image.GetUsedBytes(), 16384);
    EXPECT_EQ(mask.GetUsedBytes(), 16384);
    // Pixel (70, 130) is in tile (1, 2), which starts at (64, 128). Column 63 belongs to the tile
    // on its left.
    EXPECT_TRUE(image.HasTileAt(64, 128));
    EXPECT_FALSE(image.HasTileAt(63, 128));
    EXPECT_EQ(image.GetPixel(70, 130), 0x123456u);
    EXPECT_EQ(image.GetPixel(71, 130), 0xFFFFFFu) << "a new tile is filled with BackColor";
    EXPECT_EQ(mask.GetPixel(70, 130), 9);
    EXPECT_EQ(mask.GetPixel(71, 130), 0);
}

TEST(Block, GridMarginIsStoredButNothingBeyond) {
    TBlockImage image(128, 128);
    // A side of 128 gives 128 / 64 + 1 = 3 tiles, so columns 128 to 191 lie outside the picture
    // but can be stored. Column 192 is the first that can't.
    image.SetPixel(130, 5, 0xABCDEF);
    EXPECT_EQ(image.GetPixel(130, 5), 0xABCDEFu);
    image.SetPixel(192, 5, 0x111111);
    EXPECT_EQ(image.GetPixel(192, 5), 0xFFFFFFu);
    EXPECT_EQ(image.GetUsedBytes(), 16384);
    EXPECT_FALSE(image.NeedTileAt(192, 5));
    EXPECT_FALSE(image.NeedTileAt(-1, 5));
    EXPECT_TRUE(image.NeedTile(2, 2));
    EXPECT_FALSE(image.NeedTile(3, 0));
    // Gives (0, 0) a colour of its own, so that a read at -1 clamped to 0 would be noticed.
    image.SetPixel(0, 0, 0x222222);
    EXPECT_EQ(image.GetPixel(-1, 0), 0xFFFFFFu) << "negative reads give BackColor";
}

TEST(Block, SizesAboveTheGridAreClampedAndNeverAlias) {
    TBlockImage image;
    image.SetSize(10000, 7000);
    EXPECT_EQ(image.GetWidth(), MaxBlockSide);
    EXPECT_EQ(image.GetHeight(), MaxBlockSide);
    EXPECT_FALSE(image.IsTileIndex(100, 0));
    EXPECT_FALSE(image.IsTileIndex(0, 100));
    // A write at tile column 101 must not land in another tile of the table.
    image.SetPixel(64 * 101 + 3, 5, 0x010101);
    image.SetPixel(9000, 9000, 0x010101);
    image.DrawPixel(6400, 0, 0x010101, 255);
    image.FillRect(6400, 0, 5000, 5000, 0x010101);
    EXPECT_EQ(image.GetUsedBytes(), 0);
    // In a table with rows of 100 tiles, column 101 of row 0 would be entry 101, which is column 1
    // of row 1. The write at (64 * 101 + 3, 5) would then turn up at this pixel.
    EXPECT_EQ(image.GetPixel(64 + 3, 64 + 5), 0xFFFFFFu);
    image.SetPixel(6399, 6399, 0x020202);
    EXPECT_EQ(image.GetPixel(6399, 6399), 0x020202u);

    TBlockChannel mask;
    mask.SetSize(-5, 1 << 30);
    EXPECT_EQ(mask.GetWidth(), 0);
    EXPECT_EQ(mask.GetHeight(), MaxBlockSide);
    // Even a width of 0 has one tile column: x = 63 can be stored, x = 64 can't.
    mask.DrawPixel(64, 0, 1, 255);
    mask.DrawPixel(63, 6399, 7, 255);
    EXPECT_EQ(mask.GetPixel(64, 0), 0);
    EXPECT_EQ(mask.GetPixel(63, 6399), 7);
    EXPECT_EQ(mask.GetUsedBytes(), 16384);
}

TEST(Block, SetSizeDiscardsContentEvenAtTheSameSize) {
    TBlockImage image(100, 100);
    image.SetPixel(5, 5, 0);
    image.SetSize(100, 100);
    EXPECT_EQ(image.GetUsedBytes(), 0);
    EXPECT_EQ(image.GetPixel(5, 5), 0xFFFFFFu);
}

TEST(Block, DropPlainTilesIgnoresAlphaAndKeepsPaintedTiles) {
    TBlockImage image(200, 100);
    // Exactly one tile in the background colour with alpha 0. The next write gives one of its
    // pixels another alpha, which must not count as paint.
    image.FillRect(0, 0, 64, 64, 0x00FFFFFF);
    image.SetPixel(10, 10, 0xFFFFFFFF);
    // Differs from the background only in the lowest bit of blue, which is enough to keep the
    // tile.
    image.SetPixel(70, 10, 0xFFFFFFFE);
    image.SetPixel(140, 70, 0xFFFFFFFF);
    ASSERT_EQ(image.GetUsedBytes(), 3 * 16384);
    image.DropPlainTiles();
    EXPECT_FALSE(image.HasTileAt(0, 0));
    EXPECT_TRUE(image.HasTileAt(70, 10));
    EXPECT_FALSE(image.HasTileAt(140, 70));
}

TEST(Block, DropPlainTilesInRectTouchesOnlyItsTileRange) {
    // Tile columns TileOf(x) - 1 .. TileOf(x) + w div 64, rows likewise.
    struct Case {
        int32_t x, y, w, h;
        std::vector<std::pair<int, int>> dropped;
    };
    // For x = 130, w = 10 the columns are 2 - 1 to 2 + 0. An empty rectangle at 200 still covers
    // columns 2 and 3. TileOf rounds down: -100 gives -2, so a width of 150 covers columns -3 to
    // 0, of which only 0 exists.
    const std::vector<Case> cases = {
        {130, 70, 10, 10, {{1, 0}, {2, 0}, {1, 1}, {2, 1}}},
        {0, 0, 64, 1, {{0, 0}, {1, 0}}},
        {200, 200, 0, 0, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}},
        {-100, -100, 150, 150, {{0, 0}}},
    };
    for (const Case& c : cases) {
        TBlockImage image(300, 300);
        // Fresh tiles hold nothing but background, so whether one is dropped depends on the range
        // alone.
        image.NeedAllTiles();
        image.DropPlainTilesInRect(c.x, c.y, c.w, c.h);
        for (int ty = 0; ty < image.GridRows(); ++ty) {
            for (int tx = 0; tx < image.GridColumns(); ++tx) {
                const bool expectDropped = std::find(c.dropped.begin(), c.dropped.end(),
                                                     std::make_pair(tx, ty)) != c.dropped.end();
                EXPECT_EQ(image.GetTile(tx, ty) == nullptr, expectDropped)
                    << c.x << "," << c.y << " tile " << tx << "," << ty;
            }
        }
    }
}

TEST(Block, GetPixelPartsClampsToThePicture) {
    TBlockImage image(100, 50);
    image.SetPixel(0, 3, 0x80102030);
    image.SetPixel(99, 3, 0x01020304);
    uint32_t a = 7, r = 7, g = 7, b = 7;
    image.GetPixelParts(-5, 3, a, r, g, b, false);
    EXPECT_EQ(std::make_tuple(a, r, g, b), std::make_tuple(0x80u, 0x10u, 0x20u, 0x30u));
    // x = 110 is inside the grid but is clamped to the picture's last column, 99. With true the
    // parts are added to those already there: 0x80 + 0x01 = 0x81. With false they are replaced.
    image.GetPixelParts(110, 3, a, r, g, b, true);
    EXPECT_EQ(std::make_tuple(a, r, g, b), std::make_tuple(0x81u, 0x12u, 0x23u, 0x34u));
    image.GetPixelParts(50, 1000, a, r, g, b, false);
    EXPECT_EQ(std::make_tuple(a, r, g, b), std::make_tuple(0u, 0xFFu, 0xFFu, 0xFFu));
}

TEST(Block, PieceWalkCutsAtTileBorders) {
    using Piece = std::tuple<int, int, int, int, int, int, int, int>;
    std::vector<Piece> pieces;
    ForEachPiece(60, 62, 70, 5,
                 [&](int tx, int ty, int px, int py, int pw, int ph, int ox, int oy) {
                     pieces.emplace_back(tx, ty, px, py, pw, ph, ox, oy);
                 });
    // Each piece is tile, position in the tile, size, then offset in the rectangle. Columns 60 to
    // 129 split into 4 + 64 + 2 and rows 62 to 66 into 2 + 3, one tile row after the other.
    const std::vector<Piece> expected = {
        {0, 0, 60, 62, 4, 2, 0, 0}, {1, 0, 0, 62, 64, 2, 4, 0}, {2, 0, 0, 62, 2, 2, 68, 0},
        {0, 1, 60, 0, 4, 3, 0, 2},  {1, 1, 0, 0, 64, 3, 4, 2},  {2, 1, 0, 0, 2, 3, 68, 2},
    };
    EXPECT_EQ(pieces, expected);
    pieces.clear();
    // A rectangle lying exactly on a tile gives one piece, with no empty ones at its borders.
    ForEachPiece(64, 0, 64, 64,
                 [&](int tx, int ty, int px, int py, int pw, int ph, int ox, int oy) {
                     pieces.emplace_back(tx, ty, px, py, pw, ph, ox, oy);
                 });
    EXPECT_EQ(pieces, (std::vector<Piece>{{1, 0, 0, 0, 64, 64, 0, 0}}));
}

TEST(Block, CopyRectReadsWhatTheSourceReads) {
    struct Case {
        int32_t x, y, w, h, dstX, dstY;
        uint32_t dstBack;
    };
    const std::vector<Case> cases = {
        {0, 0, 300, 200, 1, 0, 0xFFFFFF},       {0, 0, 300, 200, 0, 0, 0x000000},
        {10, 70, 150, 90, 11, 70, 0xFFFFFF},    {60, 60, 100, 100, -1, 63, 0x000000},
        {-20, -30, 120, 140, 65, -3, 0x00FF00}, {100, 10, 200, 180, -70, 130, 0xFFFFFF},
        {5, 5, 0, 10, 0, 0, 0x000000},          {0, 0, INT_MAX, INT_MAX, 3, 2, 0x123456},
    };
    for (const Case& c : cases) {
        TBlockImage src(300, 200), dst(260, 220);
        Scatter(src, 1);
        Scatter(dst, 2);
        dst.SetBackColor(c.dstBack);
        TBlockImage before(260, 220);
        // Taken after the background change, because pixels outside the copy are compared with it.
        // It needs the same size as dst, since CloneTo leaves the target's size alone.
        dst.CloneTo(before);
        src.CopyRectTo(dst, c.x, c.y, c.w, c.h, c.dstX, c.dstY);
        for (int32_t y = -2; y < dst.GridHeight() + 2; ++y) {
            for (int32_t x = -2; x < dst.GridWidth() + 2; ++x) {
                // The source pixel that lands on (x, y), in 64 bits so that an extent of INT_MAX
                // can be added to an origin.
                const int64_t sx = int64_t(x) - c.dstX + c.x, sy = int64_t(y) - c.dstY + c.y;
                // Source pixels outside the source grid are not copied as background; the target
                // keeps its own. With x = -20 and dstX = 65, columns 65 to 84 stay as they were
                // and column 85 receives source column 0.
                const bool inside = x >= 0 && y >= 0 && sx >= 0 && sy >= 0 &&
                                    sx < src.GridWidth() && sy < src.GridHeight() && sx >= c.x &&
                                    sy >= c.y && sx < int64_t(c.x) + c.w &&
                                    sy < int64_t(c.y) + c.h && dst.InGrid(x, y);
                const uint32_t want =
                    inside ? src.GetPixel(int32_t(sx), int32_t(sy)) : before.GetPixel(x, y);
                ASSERT_EQ(dst.GetPixel(x, y), want)
                    << "case " << c.x << "," << c.y << " dst " << c.dstX << "," << c.dstY << " at "
                    << x << "," << y;
            }
        }
    }
}

TEST(Block, CopyBetweenBackgroundsCreatesTilesOnlyWhereNeeded) {
    TBlockImage white(200, 200), black(200, 200), white2(200, 200);
    black.SetBackColor(0x000000);
    white.CopyRectTo(black, 10, 10, 50, 50, 10, 10);
    EXPECT_EQ(black.GetPixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(black.GetPixel(59, 59), 0xFFFFFFu);
    EXPECT_EQ(black.GetPixel(60, 60), 0x000000u);
    // The copied area, 10 to 59 each way, fits in one tile. That tile is needed because the
    // source's missing tile reads white and the target's reads black.
    EXPECT_EQ(black.GetUsedBytes(), 16384);
    white.CopyTo(white2, 0, 0);
    EXPECT_EQ(white2.GetUsedBytes(), 0) << "equal backgrounds need no tiles";
}

TEST(Block, LoadFromTTCClipsToPictureAndRaster) {
    struct Case {
        int32_t rw, rh;
    };
    // Rasters larger than the picture in one direction, of equal size, and smaller. The result
    // must be cut at whichever edge comes first.
    for (const Case c : {Case{150, 40}, Case{100, 70}, Case{30, 200}, Case{2, 2}}) {
        TBlockImage image(100, 70);
        image.SetBackColor(0x0000FF);
        TTC raster(c.rw, c.rh);
        for (int32_t y = 0; y < c.rh; ++y)
            for (int32_t x = 0; x < c.rw; ++x) raster.SetPixel(x, y, uint32_t(x * 1000 + y));
        image.LoadFromTTC(raster);
        EXPECT_EQ(image.GetUsedBytes(), 4 * 16384) << "every tile of the grid";
        for (int32_t y = 0; y < image.GridHeight(); ++y) {
            for (int32_t x = 0; x < image.GridWidth(); ++x) {
                // The limit is the picture's 100 by 70, not the grid's 128 by 128. No raster value
                // equals the background 255, as y stays below 200 and x adds thousands.
                const bool covered = x < 100 && y < 70 && x < c.rw && y < c.rh;
                ASSERT_EQ(image.GetPixel(x, y), covered ? uint32_t(x * 1000 + y) : 0x0000FFu)
                    << c.rw << "x" << c.rh << " at " << x << "," << y;
            }
        }
    }
}

TEST(Block, CopyFromTTCRectClampsReadsAndSkipsOutside) {
    TBlockImage image(100, 100);
    TTC raster(3, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) raster.SetPixel(x, y, uint32_t(10 * y + x));
    // Source columns -1 to 3 clamp to 0, 0, 1, 2, 2, and row 2 clamps to row 1. Of the five target
    // columns from 126 on, only 126 and 127 are in the grid.
    image.CopyFromTTCRect(raster, -1, 0, 5, 3, 126, 60);
    const uint32_t row0[] = {0, 0, 1, 2, 2}, row2[] = {10, 10, 11, 12, 12};
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(image.GetPixel(126 + i, 60), row0[i]);
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(image.GetPixel(126 + i, 62), row2[i]);
    EXPECT_EQ(image.GetPixel(128, 60), 0xFFFFFFu);
    image.CopyFromTTCRect(raster, 0, 0, INT_MAX, INT_MAX, 120, 120);
    EXPECT_EQ(image.GetPixel(127, 127), 12u);
    image.CopyFromTTCRect(raster, 0, 0, 10, 10, INT_MIN, 5);
    // One tile from each of the first two copies; the one at INT_MIN adds none.
    EXPECT_EQ(image.GetUsedBytes(), 2 * 16384);
}

TEST(Block, CloneTakesTilesAndBackgroundButKeepsSize) {
    TBlockImage src(300, 300), dst(100, 100);
    src.SetBackColor(0x000000);
    src.SetPixel(10, 10, 0x111111);
    src.SetPixel(250, 250, 0x222222);
    dst.SetPixel(70, 5, 0x333333);
    src.CloneTo(dst);
    EXPECT_EQ(dst.GetWidth(), 100);
    EXPECT_EQ(dst.BackColor, 0x000000u);
    EXPECT_EQ(dst.GetPixel(10, 10), 0x111111u);
    EXPECT_EQ(dst.GetPixel(70, 5), 0x000000u);
    // Source tile (3, 3) has no place in the target's 2 by 2 grid, and the target's own tile at
    // (70, 5) is gone because the source has none there.
    EXPECT_EQ(dst.GetUsedBytes(), 16384);
    src.SetPixel(10, 10, 0x444444);
    EXPECT_EQ(dst.GetPixel(10, 10), 0x111111u) << "tiles are copied, not shared";
}
