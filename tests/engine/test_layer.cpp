/*
 * Exercises single layers and their tiled pictures: undo ring, thumbnail, background colour,
 * moves, fills and copying. A tile may be missing and then reads as the background, which is the
 * neutral colour of the mode: white for multiply, black for add and subtract. Many tests therefore
 * count tiles, since zero tiles proves that a picture is pure background. Tiles are 64 pixels wide
 * and high and most sizes don't divide evenly, so a 200 by 100 canvas has a 256 by 128 grid with a
 * margin. An undo push must come before the change it is to take back.
 */
#include "engine/Layer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

void Prepare(TLayer& layer, int32_t w, int32_t h) {
    layer.SetSize(w, h);
    layer.Clear();
}

} // namespace

TEST(Layer, CreatedEmptyWithNeutralBackground) {
    for (uint8_t mode : {ModeMultiply, ModeAdd, ModeSubtract}) {
        TLayer layer(mode);
        layer.SetSize(300, 200);
        EXPECT_EQ(layer.Image.BackColor, NeutralColorOf(mode));
        EXPECT_EQ(layer.Image.TileCount(), 0);
        EXPECT_EQ(layer.GetVisible(), 1);
        EXPECT_EQ(layer.GetOpacity(), 255);
        EXPECT_EQ(layer.GetUndoCount(), 0);
        EXPECT_EQ(layer.GetUndoTop(), 0);
    }
    // A mode outside the three known ones becomes multiply in the constructor.
    EXPECT_EQ(TLayer(7).GetMode(), ModeMultiply);
}

// Nine pushes: eight pops restore the eight newest states in reverse; the oldest is gone.
TEST(Layer, UndoRingKeepsEightNewestInReverse) {
    TLayer layer(ModeMultiply);
    Prepare(layer, 100, 80);
    // The first push lands in slot 1 and push k in slot (k + 1) mod 8. The eighth wraps to slot 0,
    // and the ninth takes slot 1 again and overwrites the oldest state.
    const int32_t expectedTop[9] = {1, 2, 3, 4, 5, 6, 7, 0, 1};
    for (int32_t k = 0; k < 9; ++k) {
        // Alternate whole and rectangle pushes; both save what each pop must restore.
        if (k % 2 == 0)
            layer.PushUndo();
        else
            layer.PushUndoRect(0, 0, 100, 80);
        EXPECT_EQ(layer.GetUndoTop(), expectedTop[k]) << "push " << k;
        EXPECT_EQ(layer.GetUndoCount(), std::min(k + 1, 8));
        layer.FillRect(10 * k, 5, 20, 30, 0x010101u * uint32_t(k + 1));
    }
    std::vector<std::vector<uint32_t>> states;
    {
        // The states before pushes 1..8, rebuilt the same way.
        TLayer again(ModeMultiply);
        Prepare(again, 100, 80);
        // states[j] is the picture after fills 0 to j, which is what push j + 1 saved. The first
        // pop therefore gives states[7] and the last gives states[0].
        for (int32_t k = 0; k < 8; ++k) {
            again.FillRect(10 * k, 5, 20, 30, 0x010101u * uint32_t(k + 1));
            states.push_back(RgbPixels(again.Image));
        }
    }
    for (int32_t pop = 0; pop < 8; ++pop) {
        const TRect r = layer.PopUndo(nullptr);
        EXPECT_EQ(r, (TRect{0, 0, 100, 80}));
        EXPECT_EQ(RgbPixels(layer.Image), states[std::size_t(7 - pop)]) << "pop " << pop;
        EXPECT_EQ(layer.GetUndoCount(), 7 - pop);
    }
    EXPECT_EQ(layer.GetUndoBytes(), 0);
}

TEST(Layer, UndoRestoresBothPicturesAndDropsPlainTiles) {
    TLayer layer(ModeAdd);
    Prepare(layer, 200, 100);
    TBlockImage work(200, 100);
    work.SetBackColor(layer.NeutralColor());
    // The box covers x 60 to 79 and so crosses the tile edge at 64. Both tiles are still missing
    // here, and the entry has to bring them back as background.
    layer.PushUndoRect(60, 10, 20, 20);
    layer.FillRect(60, 10, 20, 20, 0x336699);
    layer.Image.CloneTo(work);
    const TRect r = layer.PopUndo(&work);
    EXPECT_EQ(r, (TRect{60, 10, 20, 20}));
    EXPECT_EQ(layer.Image.TileCount(), 0);
    EXPECT_EQ(work.TileCount(), 0);
    EXPECT_EQ(layer.Image.GetPixel(65, 15), 0u);
}

// An undo box is clipped to the tiled area; outside it nothing can be restored.
TEST(Layer, UndoBoxClippedToTileGrid) {
    struct Case {
        int32_t x, y, w, h;
        TRect stored;
    };
    // Clipping moves an edge without shifting the opposite one: {-10, -10, 30, 20} ends at 20, 10
    // and keeps 20 by 10, while 150 + 500 is cut at 256 and leaves 106. Boxes with no area on the
    // grid become four zeros. In the last case x + w is too large for a 32-bit int.
    const Case cases[] = {
        {-5000, -3000, 20000, 20000, {0, 0, 256, 128}}, // covers the canvas and its margin
        {150, 90, 500, 500, {150, 90, 106, 38}},
        {-10, -10, 30, 20, {0, 0, 20, 10}},
        {10, 10, -5, 20, {0, 0, 0, 0}},
        {10, 10, 5, 0, {0, 0, 0, 0}},
        {300, 0, 10, 10, {0, 0, 0, 0}}, // wholly beyond the grid
        {-40, -40, 30, 30, {0, 0, 0, 0}},
        {2147483600, 2147483600, 2147483647, 2147483647, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TLayer layer(ModeMultiply);
        Prepare(layer, 200, 100);
        layer.FillRect(0, 0, 200, 100, 0x808080);
        // This pixel is beyond the canvas but inside the grid, so it shows whether undo also
        // covers the margin.
        layer.Image.SetPixel(230, 120, 0xFF123456); // margin pixel
        const auto before = RgbPixels(layer.Image);
        const uint32_t marginBefore = layer.Image.GetPixel(230, 120);
        layer.PushUndoRect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(layer.GetUndoRect(layer.GetUndoTop()), c.stored) << c.x << "," << c.y;
        EXPECT_LE(layer.GetUndoBytes(), 4 * 2 * TileBytes);
        layer.FillRect(0, 0, 256, 128, 0x000000);
        const TRect r = layer.PopUndo(nullptr);
        EXPECT_EQ(r, c.stored);
        EXPECT_EQ(layer.GetUndoCount(), 0);
        // The smaller boxes can't bring back the whole picture after the black fill, so pixels are
        // compared for the full grid alone.
        if (c.stored == TRect{0, 0, 256, 128}) {
            EXPECT_EQ(RgbPixels(layer.Image), before);
            EXPECT_EQ(layer.Image.GetPixel(230, 120), marginBefore);
        }
    }
}

// The longer side is scaled to 46, upwards too as 3 by 3 shows, and some widths come out as 47.
// The shorter side follows the ratio: 640 by 480 gives 46 · 480 / 640 = 34.5, stored as 35. For
// 1000 by 10 the ratio gives less than one pixel, and the height is held at 1.
TEST(Layer, ThumbnailSizes) {
    struct Case {
        int32_t w, h, tw, th;
    };
    const Case cases[] = {
        {512, 512, 47, 46}, {480, 480, 46, 46},   {1000, 10, 46, 1},
        {10, 1000, 1, 46},  {640, 480, 46, 35},   {3, 3, 46, 46},
        {641, 1, 46, 1},    {6399, 6399, 47, 46}, {100, 100, 47, 46},
    };
    for (const Case& c : cases) {
        TLayer layer(ModeMultiply);
        layer.SetSize(c.w, c.h);
        EXPECT_EQ(layer.Thumbnail.Width, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(layer.Thumbnail.Height, c.th) << c.w << "x" << c.h;
        EXPECT_EQ(layer.Thumbnail.GetPixel(0, 0), 0xFFFFFFFFu);
    }
}

TEST(Layer, ThumbnailIsTheReducedImage) {
    TLayer layer(ModeMultiply);
    Prepare(layer, 300, 200);
    layer.FillRect(40, 30, 100, 50, 0x2040C0);
    layer.UpdateThumbnail();
    // ShrinkTo on the same image is the reference, so this checks that the thumbnail is up to
    // date, not how the reduction is done.
    TTC expected(layer.Thumbnail.Width, layer.Thumbnail.Height);
    layer.Image.ShrinkTo(expected);
    EXPECT_EQ(layer.Thumbnail.Bits, expected.Bits);
    // A part redraw over the changed box gives the same as a whole redraw.
    layer.FillRect(200, 100, 30, 30, 0x000000);
    layer.UpdateThumbnailRect(200, 100, 30, 30);
    layer.Image.ShrinkTo(expected);
    EXPECT_EQ(layer.Thumbnail.Bits, expected.Bits);
}

TEST(Layer, NegateTwiceRestoresEmptyLayer) {
    struct Case {
        uint8_t mode;
        uint32_t negated;
    };
    for (const Case c : {Case{ModeMultiply, 0x000000}, Case{ModeAdd, 0xFFFFFF}}) {
        TLayer layer(c.mode);
        Prepare(layer, 130, 70);
        layer.Negative();
        // An inverted missing tile no longer matches the background and has to become a real one;
        // 130 by 70 pixels need 3 by 2 tiles.
        EXPECT_EQ(layer.Image.TileCount(), 3 * 2);
        EXPECT_EQ(layer.Image.GetPixel(129, 69) & 0xFFFFFF, c.negated);
        layer.Negative();
        EXPECT_EQ(layer.Image.TileCount(), 0);
    }
}

TEST(Layer, OffsetMovesContentAndLosesWhatLeaves) {
    struct Case {
        int32_t dx, dy;
        bool kept;
    };
    // The last two shifts use the ends of the 32-bit range, where plain sums or negations would
    // overflow.
    const Case cases[] = {
        {3, -2, true},    {-10, 5, true},         {150, 0, false},
        {-121, 0, false}, {0, 2147483647, false}, {-2147483647 - 1, -2147483647 - 1, false},
    };
    for (const Case& c : cases) {
        TLayer layer(ModeMultiply);
        Prepare(layer, 120, 90);
        layer.FillRect(20, 30, 2, 2, 0x112233);
        layer.Offset(c.dx, c.dy);
        if (c.kept) {
            EXPECT_EQ(layer.Image.GetPixel(20 + c.dx, 30 + c.dy) & 0xFFFFFF, 0x112233u);
            EXPECT_EQ(layer.Image.GetPixel(20, 30) & 0xFFFFFF, 0xFFFFFFu);
        } else {
            EXPECT_EQ(layer.Image.TileCount(), 0) << c.dx << "," << c.dy;
        }
    }
}

// Content moved past the canvas edge is lost, also where the tile grid goes on beyond it.
TEST(Layer, OffsetKeepsNothingBeyondTheCanvas) {
    struct Case {
        int32_t dx, dy, tiles;
    };
    // The canvas is 100 wide but the grid 128, so a shift by 110 lands on real grid columns and
    // must still leave nothing. A shift of 99, 0 keeps the column x = 99, which spans two tile
    // rows; -99, -99 keeps the single pixel 0, 0.
    const Case cases[] = {{110, 0, 0}, {0, 110, 0}, {101, 101, 0}, {99, 0, 2}, {-99, -99, 1}};
    for (const Case& c : cases) {
        TLayer layer(ModeMultiply);
        Prepare(layer, 100, 100);
        layer.FillRect(0, 0, 100, 100, 0x000000);
        layer.Offset(c.dx, c.dy);
        EXPECT_EQ(layer.Image.TileCount(), c.tiles) << c.dx << "," << c.dy;
        for (int32_t y = 0; y < layer.Image.GridHeight(); ++y)
            for (int32_t x = 0; x < layer.Image.GridWidth(); ++x) {
                const bool inside = x < 100 && y < 100 && x - c.dx >= 0 && x - c.dx < 100 &&
                                    y - c.dy >= 0 && y - c.dy < 100;
                ASSERT_EQ(layer.Image.GetPixel(x, y) & 0xFFFFFF, inside ? 0u : 0xFFFFFFu)
                    << c.dx << "," << c.dy << " at " << x << "," << y;
            }
    }
}

TEST(Layer, FlipsAndHalfTurnMovePixels) {
    struct Case {
        void (TLayer::*op)();
        int32_t x, y;
    };
    const int32_t w = 100, h = 70;
    // Mirroring goes by the canvas and not the grid: x 5 moves to 94, where the 128-wide grid
    // would give 122.
    const Case cases[] = {
        {&TLayer::FlipHorizontal, w - 1 - 5, 7},
        {&TLayer::FlipVertical, 5, h - 1 - 7},
        {&TLayer::Rotate180, w - 1 - 5, h - 1 - 7},
    };
    for (const Case& c : cases) {
        TLayer layer(ModeSubtract);
        Prepare(layer, w, h);
        layer.Image.SetPixel(5, 7, 0xFF445566);
        (layer.*c.op)();
        EXPECT_EQ(layer.Image.GetPixel(c.x, c.y), 0xFF445566u);
        EXPECT_EQ(layer.Image.GetPixel(5, 7) & 0xFFFFFF, 0u);
        // At x 94 the pixel is in the second tile column, so the tile it left is plain again and
        // must be dropped.
        EXPECT_EQ(layer.Image.TileCount(), 1);
    }
}

TEST(Layer, ModeChangeKeepsOrDropsTiles) {
    TLayer layer(ModeMultiply);
    Prepare(layer, 130, 70);
    layer.FillRect(0, 0, 130, 70, 0xFFFFFF);
    ASSERT_EQ(layer.Image.TileCount(), 6);
    layer.SetMode(ModeAdd);
    // White no longer matches the black background of add, so the tiles now carry content and must
    // stay.
    EXPECT_EQ(layer.Image.TileCount(), 6);
    EXPECT_EQ(layer.Image.BackColor, 0u);
    EXPECT_EQ(layer.Image.GetPixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    layer.SetMode(ModeSubtract); // same background: nothing to do
    EXPECT_EQ(layer.Image.TileCount(), 6);
    layer.SetMode(ModeMultiply);
    EXPECT_EQ(layer.Image.TileCount(), 0);
    layer.SetMode(9);
    EXPECT_EQ(layer.GetMode(), ModeMultiply);
}

TEST(Layer, ChangeBackgroundUsesCurrentBackgroundAndSkipsWhenSame) {
    TBlockImage image(200, 200);
    image.SetBackColor(0x123456);
    image.SetPixel(0, 0, 0xFFFFFF);
    ChangeBackground(image, 0x123456);
    EXPECT_EQ(image.TileCount(), 1);
    // Areas without tiles would silently turn white with the new background, so they must first
    // become real tiles of the old colour.
    ChangeBackground(image, 0xFFFFFF);
    EXPECT_EQ(image.BackColor, 0xFFFFFFu);
    EXPECT_EQ(image.GetPixel(100, 100), 0x123456u); // missing tiles took the old background
    EXPECT_EQ(image.GetPixel(0, 0), 0xFFFFFFu);
}

TEST(Layer, FillThroughSlotOrWhole) {
    TLayer layer(ModeMultiply);
    Prepare(layer, 100, 100);
    TBlockChannel mask(100, 100);
    mask.DrawPixel(10, 10, 255, 255);
    mask.DrawPixel(11, 10, 128, 255);
    // The second member marks the slot as empty: with 0 the fill follows the mask, with 1 below it
    // ignores the mask and covers the whole layer.
    layer.Fill({&mask, 0}, 0x000000);
    // Full coverage moves by the lerp table's largest step, which stops one short of black.
    EXPECT_EQ(layer.Image.GetPixel(10, 10) & 0xFFFFFF, LerpPixel(0xFFFFFF, 0, 255));
    EXPECT_EQ(layer.Image.GetPixel(10, 10) & 0xFFFFFF, 0x010101u);
    EXPECT_EQ(layer.Image.GetPixel(11, 10) & 0xFFFFFF, LerpPixel(0xFFFFFF, 0, 128));
    EXPECT_EQ(layer.Image.GetPixel(12, 10) & 0xFFFFFF, 0xFFFFFFu);
    layer.Fill({&mask, 1}, 0x00FF00);
    EXPECT_EQ(layer.Image.GetPixel(99, 99), 0xFF00FF00u);
}

TEST(Layer, ClearAndEraseGiveNeutral) {
    TLayer layer(ModeAdd);
    Prepare(layer, 100, 100);
    layer.FillRect(0, 0, 100, 100, 0x808080);
    layer.EraseRect(10, 10, 5, 5);
    EXPECT_EQ(layer.Image.GetPixel(12, 12), 0xFF000000u);
    layer.Clear();
    EXPECT_EQ(layer.Image.TileCount(), 0);
    EXPECT_EQ(layer.Thumbnail.GetPixel(0, 0) & 0xFFFFFF, 0u);
}

TEST(Layer, AssignCopiesEverythingWithoutGrowingTiles) {
    TLayer source(ModeAdd);
    Prepare(source, 300, 200);
    source.FillRect(5, 5, 10, 10, 0x404040);
    source.PushUndoRect(0, 0, 50, 50);
    source.FillRect(5, 5, 10, 10, 0x808080);
    source.PushUndo();
    source.SetOpacity(77);
    source.SetVisible(0);
    source.UpdateThumbnail();
    TLayer target(ModeMultiply);
    Prepare(target, 300, 200);
    // The copy goes from the object to the argument, so target is the one overwritten.
    source.Assign(target);
    EXPECT_EQ(target.GetMode(), ModeAdd);
    EXPECT_EQ(target.GetOpacity(), 77);
    EXPECT_EQ(target.GetVisible(), 0);
    EXPECT_EQ(target.Image.TileCount(), source.Image.TileCount());
    EXPECT_EQ(RgbPixels(target.Image), RgbPixels(source.Image));
    EXPECT_EQ(target.Thumbnail.Bits, source.Thumbnail.Bits);
    EXPECT_EQ(target.GetUndoTop(), source.GetUndoTop());
    EXPECT_EQ(target.GetUndoCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        // Popping both rings in step shows that the copied entries hold the same boxes and pixels
        // and can still be used.
        EXPECT_EQ(target.PopUndo(nullptr), source.PopUndo(nullptr));
        EXPECT_EQ(RgbPixels(target.Image), RgbPixels(source.Image));
    }
}

TEST(Layer, UsedBytesCountTilesAndThumbnail) {
    TLayer layer(ModeMultiply);
    Prepare(layer, 512, 512);
    // Without tiles a layer costs just its thumbnail, 47 · 46 · 4 = 8648 bytes; one painted pixel
    // then adds a whole tile.
    EXPECT_EQ(layer.GetUsedBytes(), 47 * 46 * 4);
    layer.FillRect(0, 0, 1, 1, 0);
    EXPECT_EQ(layer.GetUsedBytes(), TileBytes + 47 * 46 * 4);
    layer.PushUndoRect(0, 0, 70, 10); // the second tile column has no tile to save
    EXPECT_EQ(layer.GetUndoBytes(), TileBytes);
}
