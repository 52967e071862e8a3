// The vector row kernels of the layer blends against the blend tables.
#include "engine/TrueCnvs.h"
#include "engine/TrueCnvsBlend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace velmora;

namespace {

// Unscoped, so a mode prints as its number in the failure messages: 0 for Mul, 1 for Add, 2 for
// Sub.
enum Mode { Mul, Add, Sub };

// The compositing rule spelt out with the tables, channel by channel.
uint32_t Reference(Mode mode, uint32_t d, uint32_t s, uint8_t o) {
    // The result keeps the top byte of the destination; that of the source is not read.
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
        uint32_t v = 0;
        if (mode == Mul) {
            v = MulTable[dc][o == 255 ? sc : InvMulTable[o][sc]];
        } else {
            const uint32_t t = o == 255 ? sc : MulTable[o][sc];
            // Both branches stay within a byte: 200 + 100 gives 255, and 50 - 80 gives 0 where a
            // plain unsigned subtraction would wrap. Otherwise the OR below would spill into the
            // next channel.
            v = mode == Add ? std::min<uint32_t>(255, dc + t) : (dc > t ? dc - t : 0);
        }
        out |= v << shift;
    }
    return out;
}

void Apply(TBlendKernel kernel, Mode mode, uint32_t* d, const uint32_t* s, int32_t n, uint8_t o) {
    if (mode == Mul)
        MulRowWith(kernel, d, s, n, o);
    else if (mode == Add)
        AddRowWith(kernel, d, s, n, o);
    else
        SubRowWith(kernel, d, s, n, o);
}

// Every kernel the processor runs, each checked on its own.
class BlendKernels : public ::testing::TestWithParam<TBlendKernel> {
protected:
    // GTEST_SKIP returns from SetUp and the test body is not run, so no kernel is called that the
    // processor cannot execute.
    void SetUp() override {
        if (!HasBlendKernel(GetParam())) GTEST_SKIP() << "the processor lacks this kernel";
    }
    // Hides the free function inside the fixture's tests, so they need not name the kernel; the
    // leading :: is needed to reach the free one.
    void Apply(Mode mode, uint32_t* d, const uint32_t* s, int32_t n, uint8_t o) const {
        ::Apply(GetParam(), mode, d, s, n, o);
    }
};

// GoogleTest needs these names to be unique within the suite and free of spaces and punctuation.
std::string KernelName(const ::testing::TestParamInfo<TBlendKernel>& info) {
    switch (info.param) {
    case TBlendKernel::Avx2:
        return "Avx2";
    case TBlendKernel::Avx512:
        return "Avx512";
    default:
        return "Table";
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BlendKernels,
                         ::testing::Values(TBlendKernel::Table, TBlendKernel::Avx2,
                                           TBlendKernel::Avx512),
                         KernelName);

} // namespace

TEST(BlendRows, TheRowsRunAKernelOfTheProcessor) {
    EXPECT_TRUE(HasBlendKernel(ChosenBlendKernel()));
    EXPECT_TRUE(HasBlendKernel(TBlendKernel::Table));
    // A processor with AVX-512 has AVX2.
    EXPECT_TRUE(!HasBlendKernel(TBlendKernel::Avx512) || HasBlendKernel(TBlendKernel::Avx2));
}

TEST_P(BlendKernels, RandomRowsMatchTheTables) {
    std::mt19937 random(2024);
    // Every opacity, the extremes of every channel included, rows of every length
    // around the vector width so that the tails are covered too.
    for (const Mode mode : {Mul, Add, Sub}) {
        for (int opacity = 1; opacity <= 255; ++opacity) {
            // From 0 to 69 pixels, so an empty row can occur; the vectors hold one more element,
            // for the guard at index n.
            const auto n = int32_t(random() % 70);
            std::vector<uint32_t> d(std::size_t(n) + 1), s(std::size_t(n) + 1);
            for (int32_t i = 0; i < n; ++i) {
                d[std::size_t(i)] = random();
                s[std::size_t(i)] = random();
                // Puts 255 in the destination channels and 0 in the source channels at regular
                // places; pixels 0 and 35 get both at once.
                if (i % 7 == 0) d[std::size_t(i)] |= 0x00FFFFFF;
                if (i % 5 == 0) s[std::size_t(i)] &= 0xFF000000;
            }
            const uint32_t guard = 0xDEADBEEF;
            d[std::size_t(n)] = guard;
            // Copied after the guard is set and filled before the kernel changes d in place; a
            // write past n then shows up as a difference.
            std::vector<uint32_t> expected(d);
            for (int32_t i = 0; i < n; ++i)
                expected[std::size_t(i)] =
                    Reference(mode, d[std::size_t(i)], s[std::size_t(i)], uint8_t(opacity));
            Apply(mode, d.data(), s.data(), n, uint8_t(opacity));
            ASSERT_EQ(d, expected) << "mode " << mode << " opacity " << opacity << " n " << n;
        }
    }
}

TEST_P(BlendKernels, EveryChannelPairAtSomeOpacities) {
    // All 65536 pairs of channel values in one row, in the blue byte and the red byte.
    std::vector<uint32_t> d0(65536), s(65536);
    for (uint32_t i = 0; i < 65536; ++i) {
        // Pixel 0x1234 has red 0x12 and blue 0x34 here, and the two swapped in the source. Red
        // meets the pair (0x12, 0x34) and blue (0x34, 0x12), so each of them sees all pairs over
        // the loop.
        d0[i] = 0x5A000000u | (i >> 8) << 16 | (i & 0xFF);
        s[i] = (i & 0xFF) << 16 | (i >> 8);
    }
    for (const Mode mode : {Mul, Add, Sub}) {
        for (const int opacity : {1, 127, 128, 200, 254, 255}) {
            // The kernel works in place, so each run needs a fresh copy while d0 stays the input
            // of Reference.
            std::vector<uint32_t> d(d0);
            Apply(mode, d.data(), s.data(), int32_t(d.size()), uint8_t(opacity));
            for (uint32_t i = 0; i < 65536; ++i)
                ASSERT_EQ(d[i], Reference(mode, d0[i], s[i], uint8_t(opacity)))
                    << "mode " << mode << " opacity " << opacity << " pair " << i;
        }
    }
}

TEST(BlendRows, RasterBlendsUseTheRuleAndKeepTheirOwnPixelsOnSelfBlend) {
    std::mt19937 random(7);
    TTC src(37, 21), dst(30, 25);
    for (uint32_t& p : src.Bits) p = random();
    for (uint32_t& p : dst.Bits) p = random();
    TTC expected = dst;
    // The rectangle lands on columns 3 to 27 and rows 2 to 21 of a 30 by 25 raster; comparing all
    // Bits also shows that the pixels around it are untouched.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 25; ++x)
            expected.SetPixel(x + 3, y + 2,
                              Reference(Mul, dst.GetPixel(x + 3, y + 2), src.GetPixel(x, y), 99));
    src.MulRectTo(dst, 0, 0, 25, 20, 3, 2, 99);
    EXPECT_EQ(dst.Bits, expected.Bits);

    // Onto itself, shifted by one pixel: every pixel reads its neighbour's old value.
    TTC self = src;
    // A width of 36 from column 1 ends on the last column, 36. src stays unchanged and supplies
    // the old values for the check.
    self.AddRectTo(self, 1, 0, 36, 21, 0, 0, 255);
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 36; ++x)
            ASSERT_EQ(self.GetPixel(x, y),
                      Reference(Add, src.GetPixel(x, y), src.GetPixel(x + 1, y), 255));
}

TEST_P(BlendKernels, MaskLerpMatchesTheLerpTable) {
    // Every old byte against every target byte at every mask value, in rows of varied
    // lengths with a guard pixel behind them.
    std::mt19937 random(77);
    for (uint32_t target = 0; target < 256; ++target) {
        // Each of the three colour bytes runs through all 256 values as target does, but in a
        // different order, so swapped channels would show.
        const uint32_t colour =
            (random() & 0xFF000000u) | target << 16 | (255 - target) << 8 | (target ^ 0xA5);
        const auto n = int32_t(250 + random() % 12);
        std::vector<uint32_t> d(std::size_t(n) + 1);
        std::vector<uint8_t> m(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            // Wraps after 255, so a row longer than 256 pixels starts over: pixel 260 has the old
            // byte 4.
            const auto o = uint32_t(i) & 0xFF;
            d[std::size_t(i)] = (random() & 0xFF000000u) | o << 16 | (o ^ 0x3C) << 8 | (255 - o);
            m[std::size_t(i)] = uint8_t(random());
        }
        d[std::size_t(n)] = 0xDEADBEEF;
        std::vector<uint32_t> expected(d);
        for (int32_t i = 0; i < n; ++i)
            expected[std::size_t(i)] = LerpPixel(d[std::size_t(i)], colour, m[std::size_t(i)]);
        LerpMaskRowWith(GetParam(), d.data(), m.data(), n, colour);
        ASSERT_EQ(d, expected) << "target " << target;
    }
}

TEST_P(BlendKernels, EverySourceByteAtEveryOpacity) {
    std::vector<uint32_t> d0(256), s(256);
    for (uint32_t i = 0; i < 256; ++i) {
        // 37 is odd, so the green byte takes all 256 values once; for i = 10 it is 370 & 0xFF =
        // 114.
        d0[i] = 0xC3000000u | (255 - i) << 16 | (i * 37 & 0xFF) << 8 | 0xFF;
        s[i] = i << 16 | (255 - i) << 8 | i;
    }
    for (const Mode mode : {Mul, Add, Sub}) {
        for (int opacity = 1; opacity <= 255; ++opacity) {
            std::vector<uint32_t> d(d0);
            Apply(mode, d.data(), s.data(), 256, uint8_t(opacity));
            for (uint32_t i = 0; i < 256; ++i)
                ASSERT_EQ(d[i], Reference(mode, d0[i], s[i], uint8_t(opacity)))
                    << "mode " << mode << " opacity " << opacity << " byte " << i;
        }
    }
}

TEST(BlendRows, TheChosenKernelFollowsTheEnvironment) {
    // Only the value "table" forces a kernel here; with the variable unset or set otherwise, the
    // choice just has to be one the processor runs.
    const char* asked = std::getenv("VELMORA_BLEND_KERNEL");
    if (asked != nullptr && std::string_view(asked) == "table")
        EXPECT_EQ(ChosenBlendKernel(), TBlendKernel::Table);
    else
        EXPECT_TRUE(HasBlendKernel(ChosenBlendKernel()));
}
