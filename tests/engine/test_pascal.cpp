/*
 * Pins down how floating-point values become integers and how the byte helpers treat out-of-range
 * input, using small tables of edge values and one exhaustive loop.
 */
#include "engine/Pascal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;

TEST(Pascal, TruncGoesTowardZeroAndSaturates) {
    struct Case {
        double value;
        int32_t want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN has to come out as 0, while infinities and oversized values stop at the nearest limit of
    // the target type.
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-0.5, 0},
        {1e10, INT32_MAX},
        {-1e10, INT32_MIN},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {nan, 0},
        {2147483647.9, INT32_MAX},
        {-2147483648.9, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(Trunc(c.value), c.want) << c.value;
    EXPECT_EQ(TruncTo<uint8_t>(300.0f), 255);
    EXPECT_EQ(TruncTo<uint8_t>(-3.0f), 0);
    EXPECT_EQ(Trunc64(-1e30), std::numeric_limits<int64_t>::min());
}

TEST(Pascal, RoundHalfToEven) {
    struct Case {
        double value;
        int32_t want;
    };
    // Ties go to the even neighbour, so 1.5 and 2.5 both give 2; 2.51 is no tie and gives 3.
    const Case cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},  {-0.5, 0},
                          {-1.5, -2}, {-2.5, -2}, {2.51, 3}, {1e12, INT32_MAX}};
    for (const Case& c : cases) EXPECT_EQ(Round(c.value), c.want) << c.value;
}

TEST(Pascal, ByteWrapClampAndDivisionBy255) {
    EXPECT_EQ(WrapByte(-1), 255);
    EXPECT_EQ(WrapByte(256), 0);
    EXPECT_EQ(WrapByte(-129), 127);
    EXPECT_EQ(ClampInt(int64_t(1) << 40, 0, 255), 255);
    EXPECT_EQ(ClampInt(-7, 0, 255), 0);
    // 65025 is 255 * 255, the largest product of two bytes.
    for (uint32_t x = 0; x <= 65025; ++x) ASSERT_EQ(Div255(x), x / 255) << x;
}
