/*
 * Checks the text form of numbers with three significant digits, which switches to an exponent for
 * large and very small values.
 */
#include "app/core/GeneralFormat.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(GeneralFormat, ThreeSignificantDigitsFixedOrWithExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // Rounding comes before the choice of form: 99.96 becomes 100 and stays fixed, while 999.6
    // becomes 1000, has four digits and turns into 1E3.
    const Case cases[] = {
        {75, "75"},
        {1.5, "1.5"},
        {1.5f + 0.1f, "1.6"},
        {0.01f, "0.01"},
        {0.1f, "0.1"},
        {200, "200"},
        {0, "0"},
        {-0.5, "-0.5"},
        {49.3f, "49.3"},
        {12.345, "12.3"},
        {99.96, "100"},
        {999.6, "1E3"},
        {1234, "1.23E3"},
        {0.00001, "0.00001"},
        {0.000012345, "0.0000123"},
        {0.0000012345, "1.23E-6"},
        {7.45058e-9, "7.45E-9"},
        {-7.45058e-9, "-7.45E-9"},
        {3.5, "3.5"},
        {6, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatGeneral(c.value), c.text);
    }
}

} // namespace
} // namespace velmora
