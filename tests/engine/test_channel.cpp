/*
 * Checks the blend tables, TChannel and GetPointsBounds against values worked out by hand. A
 * channel keeps its rows bottom up in Bits, with Rows giving the offset at which a row starts, so
 * the last row starts at 0. Reads outside the channel are clamped to the border, while writes and
 * rectangles are clipped, so calls partly or wholly outside are ordinary input here.
 */
#include "engine/Channel.h"

#include <gtest/gtest.h>
#include <random>

using namespace velmora;

TEST(BlendTables, WorkedValuesAndCorners) {
    struct Case {
        const TBlendTable* table;
        int i, j, value;
    };
    // LerpTable's second index acts as a signed byte. For 128 and 129 that is -127: 2 * 128 * 127
    // / 255 = 127, and -127 stored in a byte is 129. MulTable holds i * j / 255 rounded down,
    // InvMulTable 255 - i * (255 - j) / 255.
    const Case cases[] = {
        {&LerpTable, 255, 127, 254}, {&LerpTable, 254, 127, 253}, {&LerpTable, 128, 129, 129},
        {&LerpTable, 0, 127, 0},     {&LerpTable, 255, 128, 0},   {&LerpTable, 255, 0, 0},
        {&LerpTable, 1, 127, 0},     {&MulTable, 255, 255, 255},  {&MulTable, 0, 255, 0},
        {&MulTable, 128, 255, 128},  {&MulTable, 254, 1, 0},      {&InvMulTable, 0, 0, 255},
        {&InvMulTable, 255, 0, 0},   {&InvMulTable, 255, 77, 77}, {&InvMulTable, 128, 0, 127},
    };
    for (const auto& c : cases) EXPECT_EQ(int((*c.table)[c.i][c.j]), c.value) << c.i << "," << c.j;
    for (int j = 0; j < 256; ++j) EXPECT_EQ(InvMulTable[0][j], 255);
}

TEST(BlendTables, LerpStepStaysInRange) {
    for (int a = 0; a < 256; a += 3)
        for (int o = 0; o < 256; ++o)
            for (int v = 0; v < 256; v += 5) {
                // Both values are halved first, which keeps the difference within -127 to 127.
                const int d = (v / 2) - (o / 2);
                const int mag = (2 * a * std::abs(d)) / 255;
                EXPECT_EQ(LerpStep(uint8_t(o), uint8_t(v), uint8_t(a)), o + (d < 0 ? -mag : mag));
            }
    // Halving loses the low bit, so full opacity keeps the old value's: 77 toward 200 gives 77 + 2
    // * (100 - 38) = 201.
    EXPECT_EQ(LerpStep(77, 200, 255), 2 * (200 / 2) + 77 % 2);
}

TEST(Channel, SizesAndRowTable) {
    TChannel c;
    EXPECT_EQ(c.Width, 4);
    EXPECT_EQ(c.Height, 4);
    c.SetSize(64, 64);
    EXPECT_EQ(c.Rows[0], 4032);
    EXPECT_EQ(c.Rows[1], 3968);
    EXPECT_EQ(c.Rows[62], 64);
    EXPECT_EQ(c.Rows[63], 0);
    c.SetSize(0, -3);
    EXPECT_EQ(c.Width, 2);
    EXPECT_EQ(c.Height, 2);
    // The product, 4.9 billion, does not fit 32 bits; a refused size leaves the old width in
    // place.
    EXPECT_FALSE(c.SetSize(70000, 70000));
    EXPECT_EQ(c.Width, 2);
}

TEST(Channel, PixelAccessClampsAndClips) {
    TChannel c(10, 10);
    c.Fill(0);
    c.DrawPixel(0, 9, 42, 255);
    EXPECT_EQ(c.GetPixel(-5, 1000), 42);
    c.DrawPixel(10, 0, 9, 255);
    c.DrawPixel(0, -1, 9, 255);
    // Pixel (0, 9) is byte 0 because the bottom row comes first; the two writes outside changed
    // nothing.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(c.Bits[size_t(i)], i == 0 ? 42 : 0);
    struct Case {
        uint8_t opacity, expected;
    };
    // Opacity 128 gives 2 * 128 * 127 / 255 = 127. At 255 the same sum would give 254, so full
    // opacity has to store the value itself.
    for (auto [opacity, expected] : {Case{128, 127}, Case{254, 253}, Case{0, 0}, Case{255, 255}}) {
        c.Fill(0);
        c.DrawPixel(3, 3, 255, opacity);
        EXPECT_EQ(c.GetPixel(3, 3), expected) << int(opacity);
    }
}

TEST(Channel, RectangleOperations) {
    struct Case {
        const char* name;
        uint8_t src, dst, expected;
        void (TChannel::*op)(TChannel&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) const;
    };
    const Case cases[] = {
        {"add saturates", 200, 100, 255, &TChannel::AddRectTo},
        {"sub floors", 200, 100, 0, &TChannel::SubRectTo},
        {"sub", 30, 100, 70, &TChannel::SubRectTo},
        {"and", 0x0F, 0x3C, 0x0C, &TChannel::AndRectTo},
        {"copy", 9, 100, 9, &TChannel::CopyRectTo},
    };
    for (const auto& c : cases) {
        TChannel s(4, 4), d(4, 4);
        s.Fill(c.src);
        d.Fill(c.dst);
        (s.*c.op)(d, 1, 1, 2, 2, 0, 0);
        // The call reads from (1, 1) and writes a 2 by 2 area at (0, 0), so (2, 2) must keep its
        // value. Subtraction takes the source from the destination: 100 - 30 = 70.
        EXPECT_EQ(d.GetPixel(0, 0), c.expected) << c.name;
        EXPECT_EQ(d.GetPixel(1, 1), c.expected) << c.name;
        EXPECT_EQ(d.GetPixel(2, 2), c.dst) << c.name;
    }
}

TEST(Channel, CopyClipsBothOrigins) {
    TChannel s(10, 1), d(20, 1);
    for (int x = 0; x < 10; ++x) s.DrawPixel(x, 0, uint8_t(x + 1), 255);
    d.Fill(0);
    // Cutting the three columns left of the source also moves the target: source columns 0 to 6
    // land at 8 to 14.
    s.CopyRectTo(d, -3, 0, 10, 1, 5, 0);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(d.GetPixel(x, 0), x >= 8 && x < 15 ? x - 7 : 0) << x;
    TChannel e(4, 4);
    e.Fill(0);
    s.CopyRectTo(e, 0, 0, 4, 1, 4, 0);
    for (auto b : e.Bits) EXPECT_EQ(b, 0);
}

TEST(Channel, ClipRectTable) {
    struct Case {
        CopyArea in;
        bool ok;
        CopyArea out;
    };
    // Source 10 x 10, destination 20 x 5.
    const Case cases[] = {
        {{4, 4, 0, 0, 0, 0}, true, {4, 4, 0, 0, 0, 0}},
        {{10, 10, -3, 0, 5, 0}, true, {7, 5, 0, 0, 8, 0}},
        {{5, 5, 8, 8, -1, -1}, true, {1, 1, 9, 9, 0, 0}},
        {{5, 5, 0, 0, 20, 0}, false, {}},
        {{5, 5, 10, 0, 0, 0}, false, {}},
        {{3, 3, -3, 0, 0, 0}, false, {}},
        {{4, 4, 0, 0, -4, 0}, false, {}},
        {{30, 30, 0, 0, 0, 0}, true, {10, 5, 0, 0, 0, 0}},
    };
    // In the third case the target starts at -1, so the source moves from 8 to 9 and one pixel is
    // left before the source's edge.
    TChannel s(10, 10), d(20, 5);
    for (const auto& c : cases) {
        CopyArea a = c.in;
        ASSERT_EQ(s.ClipRect(d, a), c.ok) << c.in.Width << " " << c.in.SrcX << " " << c.in.DstX;
        if (!c.ok) continue;
        EXPECT_EQ(a.Width, c.out.Width);
        EXPECT_EQ(a.Height, c.out.Height);
        EXPECT_EQ(a.SrcX, c.out.SrcX);
        EXPECT_EQ(a.SrcY, c.out.SrcY);
        EXPECT_EQ(a.DstX, c.out.DstX);
        EXPECT_EQ(a.DstY, c.out.DstY);
    }
}

TEST(Channel, FillRectClips) {
    TChannel c(5, 5);
    c.Fill(0);
    // Columns -2 to 1 and rows 3 to 12 leave two by two pixels inside.
    c.FillRect(-2, 3, 4, 10, 7);
    int filled = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool in = x < 2 && y >= 3;
            EXPECT_EQ(c.GetPixel(x, y), in ? 7 : 0);
            filled += in;
        }
    EXPECT_EQ(filled, 4);
    c.FillRect(5, 0, 3, 3, 9);
    c.FillRect(0, 0, 0, 3, 9);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(c.GetPixel(0, y), 0);
}

TEST(PointsBounds, GrowsByTwo) {
    int32_t x, y, w, h;
    const TPoint one[] = {{10, 20}};
    GetPointsBounds(one, 1, x, y, w, h);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 18);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    const TPoint three[] = {{5, 9}, {-3, 2}, {7, 4}};
    // The box starts two below the minimum and is four larger than the spread: x from -3 to 7
    // gives -5 and 14.
    GetPointsBounds(three, 3, x, y, w, h);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 14);
    EXPECT_EQ(h, 11);
}
