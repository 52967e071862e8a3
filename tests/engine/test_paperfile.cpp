#include "engine/PaperFile.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

using namespace velmora;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t A = 0x102030, B = 0x405060, C = 0x708090, D = 0xA0B0C0;
constexpr uint32_t White = 0xFFFFFF;

// A one-row raster holding the pixels in file order.
TTC RowOf(const std::vector<uint32_t>& pixels) {
    TTC r(int32_t(pixels.size()), 1);
    for (size_t i = 0; i < pixels.size(); ++i) r.SetPixel(int32_t(i), 0, pixels[i]);
    return r;
}

Bytes Encode(const TTC& r) {
    Bytes code;
    EncodePixelCode(r, code);
    return code;
}

Bytes Rgb(uint32_t c) {
    return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& b : parts) all.insert(all.end(), b.begin(), b.end());
    return all;
}

// The writer's rules applied literally to the pixels in file order.
Bytes ReferenceCode(const std::vector<uint32_t>& p) {
    Bytes out;
    const size_t t = p.size();
    size_t pos = 0;
    while (pos < t) {
        if (pos == t - 1) {
            out.push_back(1);
            out = Cat({out, Rgb(p[pos])});
            pos = t;
        } else if (p[pos + 1] == p[pos]) {
            size_t count = 2;
            while (count < 120 && pos + count < t && p[pos + count] == p[pos]) ++count;
            out.push_back(uint8_t(count));
            out = Cat({out, Rgb(p[pos])});
            pos += count;
        } else {
            size_t count = 1;
            while (count < 120 && pos + count < t && p[pos + count] != p[pos + count - 1]) ++count;
            out.push_back(uint8_t(255 - count));
            for (size_t i = 0; i < count; ++i) out = Cat({out, Rgb(p[pos + i])});
            pos += count;
        }
    }
    return out;
}

// The raster's colours in file order: bottom row first.
std::vector<uint32_t> FileOrder(const TTC& r) {
    std::vector<uint32_t> p;
    for (int32_t y = r.Height - 1; y >= 0; --y)
        for (int32_t x = 0; x < r.Width; ++x) p.push_back(r.GetPixel(x, y) & 0xFFFFFF);
    return p;
}

} // namespace

TEST(PixelCode, WorkedValues) {
    EXPECT_EQ(Encode(RowOf({A})), Cat({{1}, Rgb(A)}));
    EXPECT_EQ(Encode(RowOf(std::vector<uint32_t>(121, White))),
              Cat({{120}, Rgb(White), {1}, Rgb(White)}));
    EXPECT_EQ(Encode(RowOf({A, B, C, C, D})),
              Cat({{252}, Rgb(A), Rgb(B), Rgb(C), {253}, Rgb(C), Rgb(D)}));
    // A run followed by one pixel of another colour ends with a run of 1 of that colour.
    EXPECT_EQ(Encode(RowOf({A, A, A, B})), Cat({{3}, Rgb(A), {1}, Rgb(B)}));
    // The alpha byte is not stored.
    EXPECT_EQ(Encode(RowOf({0xFF000000u | A, A})), Cat({{2}, Rgb(A)}));
}

TEST(PixelCode, BottomRowComesFirst) {
    TTC r(2, 2);
    r.SetPixel(0, 1, A); // bottom-left
    r.SetPixel(1, 1, B);
    r.SetPixel(0, 0, C); // top-left
    r.SetPixel(1, 0, D);
    EXPECT_EQ(Encode(r), Cat({{251}, Rgb(A), Rgb(B), Rgb(C), Rgb(D)}));

    TTC back(2, 2);
    back.Fill(0xFFFFFFFF);
    ASSERT_EQ(DecodePixelCode(Encode(r).data(), int64_t(Encode(r).size()), back), 4);
    EXPECT_EQ(back.GetPixel(0, 1), A); // decoded pixels carry alpha 0
    EXPECT_EQ(back.GetPixel(1, 0), D);
}

TEST(PixelCode, RandomPicturesMatchTheWriterRulesAndReadBack) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const int32_t w = int32_t(rng() % 70) + 1, h = int32_t(rng() % 6) + 1;
        // Few colours and long stretches give runs and full runs; many colours give
        // full literal blocks.
        const uint32_t colours = round % 4 == 0 ? 5000 : 1 + rng() % 4;
        const uint32_t stretch = round % 4 == 0 ? 1 : 1 + rng() % 200;
        TTC r(w, h);
        uint32_t c = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (rng() % stretch == 0) c = rng() % colours * 0x010203;
                r.SetPixel(x, y, c | (rng() << 24));
            }
        const Bytes code = Encode(r);
        ASSERT_EQ(code, ReferenceCode(FileOrder(r))) << "round " << round;
        ASSERT_LE(int64_t(code.size()), MaxPixelCodeBytes(int64_t(w) * h));

        TTC back(w, h);
        ASSERT_EQ(DecodePixelCode(code.data(), int64_t(code.size()), back), int64_t(w) * h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(back.GetPixel(x, y), r.GetPixel(x, y) & 0xFFFFFF);
    }
}

TEST(PixelCode, WorstCaseStaysWithinTheBound) {
    // A B B C C ...: every block is a literal of two pixels, 3.5 bytes a pixel.
    for (int32_t t : {1, 2, 3, 4, 1001, 1002}) {
        std::vector<uint32_t> p;
        for (int32_t i = 0; i < t; ++i) p.push_back(uint32_t((i + 1) / 2));
        const Bytes code = Encode(RowOf(p));
        EXPECT_LE(int64_t(code.size()), MaxPixelCodeBytes(t)) << t;
        EXPECT_GE(int64_t(code.size()) + 4, MaxPixelCodeBytes(t)) << t;
    }
}

TEST(PixelCode, DecoderStaysInsideThePictureAndTheCode) {
    struct Case {
        const char* name;
        Bytes code;
        int64_t written;
        std::vector<uint32_t> pixels; // of a 4 x 1 raster prefilled with D
    };
    const std::vector<Case> cases = {
        {"run longer than the picture", Cat({{124}, Rgb(A)}), 4, {A, A, A, A}},
        {"run of zero", Cat({{0}, Rgb(A), {1}, Rgb(B)}), 1, {B, D, D, D}},
        {"literal of zero", Cat({{255}, {2}, Rgb(B)}), 2, {B, B, D, D}},
        {"longest literal cut by the picture",
         Cat({{125}, Rgb(A), Rgb(B), Rgb(C), Rgb(A)}),
         4,
         {A, B, C, A}},
        {"code ends early", Cat({{2}, Rgb(A)}), 2, {A, A, D, D}},
        {"run colour cut short", Cat({{1}, Rgb(A), {3}, {1, 2}}), 1, {A, D, D, D}},
        {"literal cut inside a pixel", Cat({{252}, Rgb(B), {9}}), 1, {B, D, D, D}},
        {"empty code", {}, 0, {D, D, D, D}},
        {"code longer than the picture", Cat({{4}, Rgb(C), {4}, Rgb(A)}), 4, {C, C, C, C}},
    };
    for (const auto& c : cases) {
        TTC r(4, 1);
        r.Fill(D);
        // An exact-size heap copy, so the sanitizer sees any read past the code.
        const auto code = std::make_unique<uint8_t[]>(c.code.size() + (c.code.empty() ? 1 : 0));
        std::copy(c.code.begin(), c.code.end(), code.get());
        EXPECT_EQ(DecodePixelCode(code.get(), int64_t(c.code.size()), r), c.written) << c.name;
        EXPECT_EQ(FileOrder(r), c.pixels) << c.name;
    }
}
