/*
 * Drives the colour window's core through fake paint targets, fake settings and a fake document,
 * with no real window. A click or drag on the hue strip, the square or the stock goes through the
 * core's mouse methods into the shared brush Current, and the tests then read the brush, the
 * cursor position or painted pixels. A move counts only between a mouse down and a mouse up on the
 * same box. The strip and square builders are also tested alone, since the expected pixels of the
 * window tests are taken from them.
 */
#include "app/core/ColorWin.h"

#include "FakeActiveDocument.h"
#include "app/core/SettingsSchema.h"
#include "platform/FakePaintTarget.h"
#include "platform/FakeSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

constexpr uint32_t Key = 0xFF0000FFu;

// A hue arrow and a ring: one dark pixel each, the rest keyed.
TColorWindowArt MakeArt() {
    // The dark pixel sits halfway down each marker, in its leftmost column. With the ring centred
    // on (64, 64) its top left is (59, 59), so the dark pixel lands on (59, 64). The marker test
    // depends on these offsets.
    TColorWindowArt art;
    art.Image2.SetSize(6, 11);
    art.Image2.Fill(Key);
    art.Image2.SetPixel(0, 5, 0xFF000000u);
    art.Image3.SetSize(11, 11);
    art.Image3.Fill(Key);
    art.Image3.SetPixel(0, 5, 0xFF000000u);
    return art;
}

class ColorWindow : public ::testing::Test {
protected:
    void SetUp() override { Create(); }

    void Create() {
        // The old window goes first, because make_unique alone would build the new one while the
        // old still existed. Tests that write stored stock call this again, since a new window
        // picks the stock up when it is built.
        Window.reset();
        Window = std::make_unique<TColorWindowCore>(Current, Store, Active, Art, StockBox,
                                                    SwatchBox, SquareBox, StripBox);
    }

    uint32_t Square(int32_t x, int32_t y) const {
        return Window->SquareCanvas().GetPixel(x, y) & ColorMask;
    }

    TStroke Current;
    // Settings must stand before Store, which is built from it; members are initialised in the
    // order they are declared.
    TFakeSettings Settings;
    TSettingsStore Store{Settings};
    TFakeActiveDocument Active;
    TColorWindowArt Art = MakeArt();
    TFakePaintTarget StockBox{StockBoxWidth, StockBoxHeight};
    TFakePaintTarget SwatchBox{SwatchWidth, SwatchHeight};
    TFakePaintTarget SquareBox{SquareSide, SquareSide};
    TFakePaintTarget StripBox{HueStripWidth, HueRows};
    // Declared last, so it is destroyed first, while the brush, store, document and boxes it was
    // built with still exist.
    std::unique_ptr<TColorWindowCore> Window;
};

TEST(HueStrip, TellingRowsOfColumn19) {
    struct Case {
        int32_t row;
        uint32_t colour;
    };
    // Going down the strip the hue runs from red through magenta, blue, cyan, green and yellow.
    // Row 127 is still slightly orange, so the circle stops just short of pure red.
    const Case cases[] = {{0, 0xFF0000},  {20, 0xF700FF},  {42, 0x0400FF}, {63, 0x00FFFD},
                          {86, 0x02FF00}, {108, 0xFFFA00}, {127, 0xFF0E00}};
    TTC strip;
    BuildHueStrip(strip);
    ASSERT_EQ(strip.Width, 20);
    ASSERT_EQ(strip.Height, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(strip.GetPixel(19, c.row), 0xFF000000u | c.colour);
        EXPECT_EQ(HueStripColor(c.row, 19), 0xFF000000u | c.colour);
    }
}

TEST(HueStrip, FullySaturatedAndBrightVaryingAFewUnitsAcrossARow) {
    for (int32_t y = 0; y < HueRows; ++y) {
        for (int32_t x = 0; x < HueStripWidth; ++x) {
            const uint32_t c = HueStripColor(y, x);
            const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            // A largest channel of 255 means full brightness and a smallest of 0 means full
            // saturation, so only the hue may differ between the columns.
            ASSERT_EQ(std::max({r, g, b}), 255u) << x << "," << y;
            ASSERT_EQ(std::min({r, g, b}), 0u) << x << "," << y;
            const uint32_t e = HueStripColor(y, 19);
            for (int shift : {0, 8, 16}) {
                const int d = int((c >> shift) & 0xFF) - int((e >> shift) & 0xFF);
                ASSERT_LE(std::abs(d), 8) << x << "," << y;
            }
        }
    }
}

TEST(ColourSquare, PixelsOfTheRedSquare) {
    struct Case {
        int32_t x, y;
        uint32_t colour;
    };
    // Across, white fades in steps of 1/128, so x 127 keeps 255/128, rounded to 2, and pure red is
    // never reached. Down, brightness falls in steps of 1/127 and is cut off: at y 64 the factor
    // is 63/127, which turns 255 into 126 (7E) and 128 into 63 (3F).
    const Case cases[] = {{127, 0, 0xFF0202}, {64, 0, 0xFF8080},  {0, 0, 0xFFFFFF},
                          {0, 1, 0xFCFCFC},   {127, 1, 0xFC0101}, {0, 64, 0x7E7E7E},
                          {64, 64, 0x7E3F3F}, {0, 126, 0x020202}};
    TTC square;
    BuildColorSquare(square, 0xFF0000);
    ASSERT_EQ(square.Width, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(square.GetPixel(c.x, c.y), 0xFF000000u | c.colour);
    }
    // With 127 steps down, the last row has factor 0 and is black at each x.
    for (int32_t i = 0; i < SquareSide; ++i) EXPECT_EQ(square.GetPixel(i, 127), 0xFF000000u) << i;
}

TEST(ColourSquare, CoarseGridIsTheSquareAtEveryEighthPixel) {
    TTC square, grid;
    BuildColorSquare(square, HueStripColor(42, 19));
    // The third argument is the step between sampled pixels, so 128 / 8 gives a grid of 16 by 16.
    BuildColorSquare(grid, HueStripColor(42, 19), 8);
    ASSERT_EQ(grid.Width, 16);
    for (int32_t b = 0; b < 16; ++b)
        for (int32_t a = 0; a < 16; ++a)
            ASSERT_EQ(grid.GetPixel(a, b), square.GetPixel(8 * a, 8 * b)) << a << "," << b;
}

TEST_F(ColorWindow, StartsBlackAtHueZeroWithTheGreyStock) {
    EXPECT_EQ(Window->Hue(), 0);
    EXPECT_EQ(Window->SquareX(), 0);
    EXPECT_EQ(Window->SquareY(), 127);
    // Stock is numbered from 1 in the settings keys but from 0 in Stock(). Multiplying by 0x010101
    // copies the grey into all three channels: n = 1 gives 133, or 0x85, and n = 16 gives 208, or
    // 0xD0.
    for (int32_t n = 1; n <= StockCount; ++n)
        EXPECT_EQ(Window->Stock(n - 1), uint32_t(5 * n + 128) * 0x010101u) << n;
    EXPECT_EQ(Window->Stock(0), 0x858585u);
    EXPECT_EQ(Window->Stock(15), 0xD0D0D0u);
    // Stock 1 at the top left, stock 9 at the top right, 16 at the bottom right.
    EXPECT_EQ(StockBox.Pixel(10, 6), 0xFF858585u);
    EXPECT_EQ(StockBox.Pixel(30, 6), 0xFFADADADu);
    EXPECT_EQ(StockBox.Pixel(30, 90), 0xFFD0D0D0u);
    // Row 12 and column 19 fall on the dark lines between the cells, not on a stock colour.
    EXPECT_EQ(StockBox.Pixel(10, 12), 0xFF202020u);
    EXPECT_EQ(StockBox.Pixel(19, 50), 0xFF202020u);
    // The start does not touch the brush.
    EXPECT_EQ(Current.Color, 0u);
    EXPECT_EQ(Current.Modified, 0);
}

TEST_F(ColorWindow, StoredStockIsMaskedToTheColour) {
    // As an int32_t this value is negative; the set top byte must not reach the stock or the
    // painted cell.
    Settings.WriteInt(ProductKey, "PaletteRGB3", int32_t(0xFF112233u));
    Settings.WriteInt(ProductKey, "PaletteRGB16", 0x00ABCDEF);
    Create();
    EXPECT_EQ(Window->Stock(2), 0x112233u);
    EXPECT_EQ(Window->Stock(15), 0xABCDEFu);
    EXPECT_EQ(StockBox.Pixel(10, 30), 0xFF112233u);
}

TEST_F(ColorWindow, StockCellsOfPoints) {
    struct Case {
        int32_t x, y, stock; // stock 1..16
    };
    // Cells are 20 wide and 12 high, counted down the left column and then down the right. (39,
    // 83) is row 6 of the right column, so 8 + 6 + 1 = 15. Points above or below the box take the
    // nearest row: y 100 would be row 8 and becomes 7, y -3 becomes row 0.
    const Case cases[] = {{5, 100, 8},  {25, -3, 9}, {19, 11, 1}, {20, 12, 10},
                          {39, 95, 16}, {0, 0, 1},   {0, 84, 8},  {39, 83, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(StockCellAt(c.x, c.y) + 1, c.stock);
        // No stock colour here is black, so a click that took nothing would leave 0 and fail the
        // comparison.
        Current.SetColor(0);
        Window->PaintBox3MouseDown(TStockButton::Left, c.x, c.y);
        EXPECT_EQ(Current.Color, Window->Stock(c.stock - 1));
    }
}

TEST_F(ColorWindow, LeftStockClickTakesTheColourExactlyAndMovesToTheNearest) {
    Settings.WriteInt(ProductKey, "PaletteRGB2", 0x3366CC);
    Create();
    Window->PaintBox3MouseDown(TStockButton::Left, 5, 15);
    EXPECT_EQ(Current.Color, 0x3366CCu);
    EXPECT_EQ(SwatchBox.Pixel(20, 12), 0xFF3366CCu);
    // Redraw returns the square's colour under the cursor, which may differ from the stock colour
    // because the square holds only certain colours. The limit allows a squared distance below
    // 192, about 8 per channel.
    const uint32_t shown = Window->Redraw(true, 0);
    const int dr = int(shown >> 16 & 0xFF) - 0x33, dg = int(shown >> 8 & 0xFF) - 0x66,
              db = int(shown & 0xFF) - 0xCC;
    EXPECT_LT(dr * dr + dg * dg + db * db, 8 * 8 * 3);
    // The next click on the square replaces it by the square's colour.
    Window->PaintBox1MouseDown(Window->SquareX(), Window->SquareY());
    EXPECT_EQ(Current.Color, shown);
}

TEST_F(ColorWindow, RightStockClickStoresTheBrushColourMasked) {
    Current.SetColor(0xAB123456u);
    // (30, 40) is the right column, row 3, so stock 12 at index 11. The top byte is dropped from
    // the stored copy only; the brush keeps its own.
    Window->PaintBox3MouseDown(TStockButton::Right, 30, 40);
    EXPECT_EQ(Window->Stock(11), 0x123456u);
    EXPECT_EQ(StockBox.Pixel(30, 40), 0xFF123456u);
    EXPECT_EQ(Current.Color, 0xAB123456u);
    // Another button neither stores nor takes anything, so stock 13 keeps its starting grey.
    Window->PaintBox3MouseDown(TStockButton::Other, 30, 52);
    EXPECT_EQ(Window->Stock(12), uint32_t(5 * 13 + 128) * 0x010101u);

    ASSERT_TRUE(Window->SaveStock());
    int32_t stored = 0;
    ASSERT_TRUE(Settings.ReadInt(ProductKey, "PaletteRGB12", stored));
    EXPECT_EQ(stored, 0x123456);
    // A window built anew must read back what SaveStock wrote, which checks that both use the same
    // key numbering.
    Create();
    EXPECT_EQ(Window->Stock(11), 0x123456u);
}

TEST_F(ColorWindow, SquareCornersGiveWhiteAndBlackWhateverTheHue) {
    for (int32_t hue : {0, 42, 100}) {
        SCOPED_TRACE(hue);
        Window->PaintBox2MouseDown(hue);
        Window->PaintBox2MouseUp();
        Window->PaintBox1MouseDown(0, 0);
        EXPECT_EQ(Current.Color, 0xFFFFFFu);
        // The left column has no hue in it at all, so its two ends are white and black for each
        // strip row.
        Window->PaintBox1MouseMove(0, 127);
        EXPECT_EQ(Current.Color, 0u);
        Window->PaintBox1MouseUp();
    }
}

TEST_F(ColorWindow, DragLeavingTheSquareKeepsTakingTheEdge) {
    Window->PaintBox1MouseDown(10, 10);
    // Each axis is clamped on its own: (200, -20) becomes (127, 0), and (300, 60) below becomes
    // (127, 60).
    Window->PaintBox1MouseMove(200, -20);
    EXPECT_EQ(Window->SquareX(), 127);
    EXPECT_EQ(Window->SquareY(), 0);
    EXPECT_EQ(Current.Color, 0xFF0202u);
    Window->PaintBox1MouseMove(300, 60);
    EXPECT_EQ(Window->SquareX(), 127);
    EXPECT_EQ(Window->SquareY(), 60);
    Window->PaintBox1MouseUp();
    // After the mouse up this move is ignored, although the point lies inside the square.
    Window->PaintBox1MouseMove(5, 5);
    EXPECT_EQ(Window->SquareY(), 60);
}

TEST_F(ColorWindow, HueChangeKeepsTheCursorAndTakesTheNewSquaresColour) {
    Window->PaintBox1MouseDown(127, 0);
    Window->PaintBox1MouseUp();
    Window->PaintBox2MouseDown(42);
    EXPECT_EQ(Window->Hue(), 42);
    // Row 42 gives 0x0400FF. At x 127 a 1/128 share of white is mixed in, which lifts 4 to 6 and 0
    // to 2.
    EXPECT_EQ(Current.Color, 0x0602FFu);
    Window->PaintBox2MouseMove(500);
    EXPECT_EQ(Window->Hue(), 127);
    Window->PaintBox2MouseMove(-9);
    EXPECT_EQ(Window->Hue(), 0);
    EXPECT_EQ(Current.Color, 0xFF0202u);
    Window->PaintBox2MouseUp();
    Window->PaintBox2MouseMove(42);
    EXPECT_EQ(Window->Hue(), 0);
}

TEST_F(ColorWindow, ColoursLeavingTheWindowCarryNoAlpha) {
    Window->PaintBox1MouseDown(64, 64);
    EXPECT_EQ(Current.Color >> 24, 0u);
    EXPECT_EQ(Current.Color, 0x7E3F3Fu);
    EXPECT_EQ(Window->Redraw(true, 0) >> 24, 0u);
    // So the same colour picked again is no change.
    Current.SetModified(0);
    // The flag was cleared just before, so only this move could raise it, and it picks a colour
    // the brush already has.
    Window->PaintBox1MouseMove(64, 64);
    EXPECT_EQ(Current.Modified, 0);
}

TEST_F(ColorWindow, SetFromColorFindsTheNearestPosition) {
    // Black fills the whole bottom row for each hue, so many positions match equally well. The
    // expected choice among them is hue 0 and x 0.
    Window->SetFromColor(0);
    EXPECT_EQ(Window->Hue(), 0);
    EXPECT_EQ(Window->SquareX(), 0);
    EXPECT_EQ(Window->SquareY(), 127);
    Window->SetFromColor(0xFFFFFF);
    EXPECT_EQ(Window->Hue(), 0);
    EXPECT_EQ(Window->SquareX(), 0);
    EXPECT_EQ(Window->SquareY(), 0);
    Window->SetFromColor(0xFF0202);
    EXPECT_EQ(Window->Hue(), 0);
    EXPECT_EQ(Window->SquareX(), 127);
    EXPECT_EQ(Window->SquareY(), 0);
    // The top byte is no part of the colour.
    Window->SetFromColor(0xFF000000u);
    // The cursor was at y 0 after the previous call, so 127 shows that the colour was read as
    // black.
    EXPECT_EQ(Window->SquareY(), 127);
}

TEST_F(ColorWindow, SetFromColorOfASquareColourComesBackNearIt) {
    TTC square;
    for (int32_t hue : {20, 63, 108}) {
        BuildColorSquare(square, HueStripColor(hue, 19));
        for (auto [x, y] : {std::pair{100, 10}, {40, 70}, {127, 30}}) {
            SCOPED_TRACE(std::to_string(hue) + " " + std::to_string(x) + "," + std::to_string(y));
            const uint32_t colour = square.GetPixel(x, y) & ColorMask;
            Window->SetFromColor(colour);
            // Colours are compared instead of positions, because neighbouring places can look
            // almost the same; up to 4 per channel may be lost.
            const uint32_t shown = Window->Redraw(true, 0);
            for (int shift : {0, 8, 16})
                EXPECT_LE(std::abs(int(shown >> shift & 0xFF) - int(colour >> shift & 0xFF)), 4);
        }
    }
}

TEST_F(ColorWindow, MarkersAndSwatch) {
    Window->PaintBox2MouseDown(42);
    Window->PaintBox1MouseDown(64, 64);
    // The dark pixel of each marker at opacity 180 over the picture.
    EXPECT_EQ(StripBox.Pixel(0, 42), BlendPixelOpaque(0xFF000000u, HueStripColor(42, 0), 180));
    // Column 1 of the arrow holds the key colour, so the strip shows through unblended.
    EXPECT_EQ(StripBox.Pixel(1, 42), HueStripColor(42, 1));
    TTC square;
    BuildColorSquare(square, HueStripColor(42, 19));
    EXPECT_EQ(SquareBox.Pixel(59, 64), BlendPixelOpaque(0xFF000000u, square.GetPixel(59, 64), 180));
    EXPECT_EQ(SquareBox.Pixel(60, 64), square.GetPixel(60, 64));
    // The swatch: the colour as a disc on the paper, framed.
    EXPECT_EQ(SwatchBox.Pixel(20, 12), 0xFF000000u | Current.Color);
    // (3, 3) lies inside the frame but outside the disc, so it shows the paper.
    EXPECT_EQ(SwatchBox.Pixel(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(SwatchBox.Pixel(0, 0), 0xFF606060u);
    EXPECT_EQ(SwatchBox.Pixel(39, 24), 0xFF606060u);
    Active.Paper = 0xFFEECC;
    // The changed paper colour shows in the swatch once the form is painted again.
    Window->FormPaint();
    EXPECT_EQ(SwatchBox.Pixel(3, 3), 0xFFFFEECCu);
    EXPECT_EQ(SwatchBox.Pixel(20, 12), 0xFF000000u | Current.Color);
}

TEST_F(ColorWindow, ReplayColourShownAndTheCurrentOneAgain) {
    Window->PaintBox1MouseDown(100, 20);
    Window->PaintBox1MouseUp();
    const uint32_t own = Current.Color;
    Window->SetFromColor(0x00FF00);
    // With false, the swatch shows the colour passed in instead of the one under the cursor. The
    // brush must come through unchanged, since ShowCurrentColor has to bring its colour back.
    Window->Redraw(false, 0x00FF00);
    EXPECT_EQ(SwatchBox.Pixel(20, 12), 0xFF00FF00u);
    Window->ShowCurrentColor();
    EXPECT_EQ(Window->SquareX(), 100);
    EXPECT_EQ(Window->SquareY(), 20);
    EXPECT_EQ(Window->Hue(), 0);
    EXPECT_EQ(SwatchBox.Pixel(20, 12), 0xFF000000u | own);
    EXPECT_EQ(Current.Color, own);
}

} // namespace
} // namespace velmora
