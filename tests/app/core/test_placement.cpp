/*
 * Checks how a stored placement and the available screen size become the placement of the main
 * window. Normal builds the stored input with each part optional, PlaceMainWindow turns it into
 * the result, and the tests compare that field by field. Position and size count only when the
 * stored state says plainly that the window was not maximized.
 */
#include "app/core/Placement.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TStoredPlacement Normal(std::optional<int32_t> left, std::optional<int32_t> top,
                        std::optional<int32_t> width = {}, std::optional<int32_t> height = {}) {
    TStoredPlacement s;
    // Set explicitly, because an absent value counts as maximized and would hide the position and
    // size under test.
    s.Maximized = false;
    s.Left = left;
    s.Top = top;
    s.Width = width;
    s.Height = height;
    return s;
}

} // namespace

// The available size of the tests: 1024 x 738 (3/4 of it: 768 and 552).
TEST(Placement, ClampsOnA1024x738Screen) {
    // A position up to and including three quarters of the available size is kept; one beyond that
    // or below zero becomes 0. The 552 is 738 / 4 * 3 in integers, 184 * 3; multiplying first
    // would give 553 and keep the top of the fourth row. Sizes are bounded to 1..5000.
    struct Case {
        TStoredPlacement Stored;
        int32_t Left, Top, Width, Height;
    } cases[] = {
        {Normal(-20, 5000), 0, 0, MainWindowWidth, MainWindowHeight},
        {Normal(10, 20, 9000, 9000), 10, 20, 5000, 5000},
        {Normal(768, 552), 768, 552, MainWindowWidth, MainWindowHeight},
        {Normal(769, 553), 0, 0, MainWindowWidth, MainWindowHeight},
        {Normal(0, 0, 5000, 4999), 0, 0, 5000, 4999},
        {Normal(5, 6, 0, -3), 5, 6, 1, 1},
    };
    for (const Case& c : cases) {
        const TPlacement p = PlaceMainWindow(c.Stored, 1024, 738);
        EXPECT_FALSE(p.Maximized);
        EXPECT_EQ(p.Left, c.Left);
        EXPECT_EQ(p.Top, c.Top);
        EXPECT_EQ(p.Width, c.Width);
        EXPECT_EQ(p.Height, c.Height);
    }
}

TEST(Placement, MaximizedAbsentOrTrueIgnoresTheRest) {
    TStoredPlacement absent = Normal(100, 100, 300, 200);
    absent.Maximized.reset();
    TStoredPlacement maximized = Normal(100, 100, 300, 200);
    maximized.Maximized = true;
    for (const TStoredPlacement& s : {absent, maximized}) {
        const TPlacement p = PlaceMainWindow(s, 1024, 738);
        EXPECT_TRUE(p.Maximized);
        EXPECT_FALSE(p.Left.has_value());
        EXPECT_FALSE(p.Top.has_value());
        EXPECT_EQ(p.Width, MainWindowWidth);
        EXPECT_EQ(p.Height, MainWindowHeight);
    }
}

TEST(Placement, MissingValuesKeepTheInitialPlacement) {
    const TPlacement p = PlaceMainWindow(Normal({}, 40), 1024, 738);
    EXPECT_FALSE(p.Left.has_value());
    EXPECT_EQ(p.Top, 40);
    EXPECT_EQ(p.Width, 467);
    EXPECT_EQ(p.Height, 322);
}
