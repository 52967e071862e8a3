#include "engine/TrueCnvsDC.h"
#include "platform/FakePaintTarget.h"

#include <gtest/gtest.h>
#include <vector>

using namespace velmora;

namespace {

// Pixel (x, y) is y * 16 + x with alpha 0, so the copies must make it opaque.
TTCDC Numbered(int w, int h) {
    TTCDC t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.SetPixel(x, y, uint32_t(y * 16 + x));
    return t;
}

uint32_t Opaque(uint32_t p) {
    return p | 0xFF000000u;
}

} // namespace

TEST(TTCDC, NewAndResizedRastersAreOpaqueAndHaveASurface) {
    TTCDC t;
    EXPECT_EQ(t.Width, 4);
    EXPECT_EQ(t.Height, 4);
    for (uint32_t p : t.Bits) EXPECT_EQ(p >> 24, 0xFFu);
    t.SetSize(0, -3);
    EXPECT_EQ(t.Width, 2);
    EXPECT_EQ(t.Height, 2);
    for (uint32_t p : t.Bits) EXPECT_EQ(p >> 24, 0xFFu);

    // The surface is the raster's own rows, top row first.
    const TTCDC n = Numbered(3, 2);
    const TPixelRows dc = n.GetDC();
    ASSERT_NE(dc.Top, nullptr);
    EXPECT_EQ(dc.Width, 3);
    EXPECT_EQ(dc.Height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dc.Row(y)[x], n.GetPixel(x, y));
}

TEST(TTCDC, FitCopiesPlainlyOrStretches) {
    const TTCDC t = Numbered(2, 2);
    struct Case {
        int Cw, Ch;
    };
    for (const Case c : {Case{2, 2}, Case{4, 6}, Case{1, 1}, Case{3, 3}}) {
        SCOPED_TRACE(std::to_string(c.Cw) + "x" + std::to_string(c.Ch));
        TFakePaintTarget window(c.Cw, c.Ch);
        t.DrawToWindow(window, 7, 7, true); // the position does not count with fit
        EXPECT_EQ(window.CopyCount, 1);
        EXPECT_EQ(window.LastTarget, (TPaintRect{0, 0, c.Cw, c.Ch}));
        for (int y = 0; y < c.Ch; ++y)
            for (int x = 0; x < c.Cw; ++x)
                EXPECT_EQ(window.Pixel(x, y), Opaque(t.GetPixel(x * 2 / c.Cw, y * 2 / c.Ch)))
                    << x << "," << y;
    }
}

TEST(TTCDC, UnfittedCopyIsUnscaledAndClipped) {
    const TTCDC t = Numbered(3, 3);
    TFakePaintTarget window(4, 4, 0xAA);
    t.DrawToWindow(window, -1, 2, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x < 2 && y >= 2;
            EXPECT_EQ(window.Pixel(x, y), inside ? Opaque(t.GetPixel(x + 1, y - 2)) : 0xAAu)
                << x << "," << y;
        }

    // A paint box is painted the same way, fit meaning its own size.
    TFakePaintTarget box(3, 3);
    t.DrawToPaintBox(box, 0, 0, true);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(box.Pixel(x, y), Opaque(t.GetPixel(x, y)));

    // A minimised window (no client area) receives nothing harmful.
    TFakePaintTarget none(0, 0);
    t.DrawToWindow(none, 0, 0, true);
    t.DrawToWindow(none, 0, 0, false);
    EXPECT_TRUE(none.Pixels.empty());
}

TEST(TTCDC, RectangleCopyRepeatsPixels) {
    const TTCDC t = Numbered(4, 4);
    TFakePaintTarget window(10, 10);
    // Zoom 1.5: 2 source pixels become 3 window pixels, the first one repeated.
    t.DrawRectToWindow(window, 1, 1, 2, 2, 5, 5, 3, 3);
    const int from[3] = {1, 1, 2};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(window.Pixel(5 + i, 5 + j), Opaque(t.GetPixel(from[i], from[j])));
    EXPECT_EQ(window.Pixel(4, 5), 0u);
    EXPECT_EQ(window.Pixel(8, 5), 0u);

    // A source rectangle reaching past the raster copies only the part inside.
    TFakePaintTarget edge(4, 4);
    t.DrawRectToWindow(edge, 2, 0, 4, 1, 0, 0, 4, 1);
    EXPECT_EQ(edge.Pixel(1, 0), Opaque(t.GetPixel(3, 0)));
    EXPECT_EQ(edge.Pixel(2, 0), 0u);
    // Empty rectangles copy nothing.
    t.DrawRectToWindow(edge, 0, 0, 0, 4, 0, 0, 4, 4);
    t.DrawRectToWindow(edge, 0, 0, 4, 4, 0, 0, 4, -1);
    EXPECT_EQ(edge.CopyCount, 1);
}

TEST(TTCDC, FillFromADevice) {
    // A top-down block with alpha 0, as an image from the clipboard may be.
    const std::vector<uint32_t> pixels = {0x010203, 0x040506, 0x070809,
                                          0x0A0B0C, 0x0D0E0F, 0x101112};
    const TPixelRows source{pixels.data(), 3, 3, 2};
    TTCDC t;
    ASSERT_TRUE(t.CopyFromDC(source, 3, 2));
    ASSERT_EQ(t.Width, 3);
    ASSERT_EQ(t.Height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(t.GetPixel(x, y), Opaque(pixels[std::size_t(y * 3 + x)]));

    // A larger request than the source: the rest is opaque black, never stale.
    ASSERT_TRUE(t.CopyFromDC(source, 4, 2));
    t.Fill(0x00FFFFFF);
    ASSERT_TRUE(t.CopyFromDC(source, 4, 2)); // same size: the old pixels stay in memory
    EXPECT_EQ(t.GetPixel(0, 1), Opaque(pixels[3]));
    EXPECT_EQ(t.GetPixel(3, 0), 0xFF000000u);
    EXPECT_EQ(t.GetPixel(3, 1), 0xFF000000u);
    ASSERT_TRUE(t.CopyFromDC(source, 3, 3));
    EXPECT_EQ(t.GetPixel(1, 2), 0xFF000000u);
}

TEST(FakePaintTarget, FillIsClippedAndOpaque) {
    TFakePaintTarget window(4, 3, 7);
    window.FillRect({-2, 1, 4, 10}, 0x606060);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(window.Pixel(x, y), (x < 2 && y >= 1) ? 0xFF606060u : 7u) << x << "," << y;
    window.FillRect({4, 0, 5, 5}, 0);
    window.FillRect({0, 0, -1, 3}, 0);
    EXPECT_EQ(window.Pixel(3, 0), 7u);
    EXPECT_EQ(window.Pixel(0, 0), 7u);
    EXPECT_EQ(window.FillCount, 3);
}
