#include "app/core/CursorFile.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;

namespace {

// A cursor directory with one entry of the given size and hot spot, followed by
// payload bytes of image data.
std::vector<uint8_t> Cursor(uint8_t w, uint8_t h, uint16_t hx, uint16_t hy, uint32_t payload,
                            uint32_t declared, uint32_t offset = 22) {
    std::vector<uint8_t> b = {
        0, 0, 2, 0, 1, 0, w, h, 0, 0, uint8_t(hx), uint8_t(hx >> 8), uint8_t(hy), uint8_t(hy >> 8)};
    for (uint32_t v : {declared, offset})
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    b.resize(b.size() + payload, 0);
    return b;
}

} // namespace

TEST(CursorFile, HotSpot) {
    const auto b = Cursor(32, 32, 3, 17, 100, 100);
    const auto hs = ReadCursorHotSpot(b.data(), b.size());
    ASSERT_TRUE(hs);
    EXPECT_EQ(hs->X, 3);
    EXPECT_EQ(hs->Y, 17);
}

TEST(CursorFile, HotSpotKeptInsideTheImage) {
    const auto small = Cursor(16, 16, 40, 900, 10, 10);
    auto hs = ReadCursorHotSpot(small.data(), small.size());
    ASSERT_TRUE(hs);
    EXPECT_EQ(hs->X, 15);
    EXPECT_EQ(hs->Y, 15);
    const auto big = Cursor(0, 0, 300, 300, 10, 10); // 0 means 256
    hs = ReadCursorHotSpot(big.data(), big.size());
    ASSERT_TRUE(hs);
    EXPECT_EQ(hs->X, 255);
    EXPECT_EQ(hs->Y, 255);
}

TEST(CursorFile, RefusedFiles) {
    auto icon = Cursor(32, 32, 1, 1, 10, 10);
    icon[2] = 1; // an icon, not a cursor
    auto noEntries = Cursor(32, 32, 1, 1, 10, 10);
    noEntries[4] = 0;
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {0, 0, 2, 0, 1, 0},
        icon,
        noEntries,
        Cursor(32, 32, 1, 1, 10, 11),                 // image runs past the end
        Cursor(32, 32, 1, 1, 10, 0),                  // empty image
        Cursor(32, 32, 1, 1, 10, 5, 6),               // image inside the directory
        Cursor(32, 32, 1, 1, 10, 1, 0xFFFFFFF0u),     // offset past the end
        Cursor(32, 32, 1, 1, MaxCursorFileSize, 100), // file too large
    };
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_FALSE(ReadCursorHotSpot(bad[i].data(), bad[i].size())) << i;
}
