/*
 * Tests the arithmetic that keeps a chosen image point in the middle of the window while zooming,
 * scrolling and turning back. The functions change a TDisplay, a TViewFrame and a TViewLayout
 * passed in by the test, so no window is needed. Bar positions count from the start of the margin:
 * margin plus scaled image point minus half the client size. A turned view uses its rotation
 * centre instead and hides the bars. Wheel deltas and Alt presses are first reduced to whole steps
 * or a tap, which then lead to a zoom or a rotation reset.
 */
#include "app/core/DrawView.h"

#include "engine/Display.h"
#include "platform/FakeScreen.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;

namespace {

// A screen whose view margin M is 640.
const TFakeScreenMetrics Screen(1280);

// Levels are not scales: 0 is 100 percent, 1 is 1.5 times, 2 is twice, 5 is six times and -2 is a
// quarter.
TDisplay View(int32_t level, int32_t marginX = 0, int32_t scrollX = 0) {
    TDisplay v;
    v.ZoomLevel = level;
    v.MarginX = marginX;
    v.ScrollX = scrollX;
    return v;
}

int32_t CentreX(const TDisplay& view, const TViewFrame& frame) {
    int32_t x = 0, y = 0;
    view.GetViewCenter(frame.ClientWidth, frame.ClientHeight, x, y);
    return x;
}

} // namespace

TEST(ZoomPoint, MapsAClientPointWithoutTheRotation) {
    struct Case {
        int32_t level, marginX, scrollX, x, expected;
    };
    const std::vector<Case> cases = {
        {2, 100, 0, 99, 0},                      // the last pixel of the band: trunc(-0.5) is 0
        {2, 100, 0, 98, -1},                     // trunc(49 - 50)
        {1, 0, 60, 3, 62},                       // trunc(3 / 1.5 + 60)
        {0, 0, 0, 17, 17},   {-2, 0, 10, 7, 38}, // trunc(28 + 10)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        TDisplay v = View(c.level, c.marginX, c.scrollX);
        EXPECT_EQ(ZoomPoint(v, c.x, 0).X, c.expected);
        v.SetAngle(1.0f);
        v.SetCenter(500, 500);
        // The same result as before the view was turned, because this mapping uses only the zoom,
        // margin and scroll.
        EXPECT_EQ(ZoomPoint(v, c.x, 0).X, c.expected);
    }
    TDisplay v = View(2);
    v.MarginY = 100;
    EXPECT_EQ(ZoomPoint(v, 0, 99).Y, 0);
    v.MarginY = 0;
    v.ScrollY = 60;
    // 3 / 2 + 60 is 61.5, cut to 61.
    EXPECT_EQ(ZoomPoint(v, 0, 3).Y, 61);
}

TEST(CenterOn, SetsTheBarsToCentreAClampedImagePoint) {
    struct Case {
        int32_t x, position;
    };
    // M 640, scale 2, client width 801: M + trunc(2x) - 400.
    const std::vector<Case> cases = {{500, 1240}, {0, 240}, {-50, 240}, {600, 1440}, {700, 1440}};
    // The point is limited to the image before scaling, so -50 acts as 0 and 700 as 600, giving
    // 640 + 1200 - 400 = 1440. Half of 801 is taken as 400.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        TDisplay view = View(2);
        TViewFrame frame{Screen, 801, 500, 600, 400};
        TViewLayout layout;
        CenterOn(view, frame, false, c.x, 0, layout);
        EXPECT_EQ(layout.HBar.Position, c.position);
        EXPECT_TRUE(layout.HBar.Visible);
        EXPECT_EQ(frame.ClientWidth, 801);
    }
}

TEST(CenterOn, ZoomingInAtTheRightEdgeCentresOnIt) {
    // Level 4 to 5 (scale 6): the position 640 + 2880 - 402 lies beyond the
    // old range's end (1920 + 1280 - 804), so the bar needs its new range first.
    TDisplay view = View(4);
    TViewFrame frame{Screen, 804, 600, 480, 320};
    TViewLayout layout;
    LayoutView(view, frame, layout);
    // Confirms that the case is the hard one. Had the position been cut to the old end of 2396,
    // the middle of the view would be near image column 359 instead of 480.
    ASSERT_LT(BarLimit(layout.HBar), 3118);

    ASSERT_TRUE(ZoomInAt(view, frame, false, 480, 160, layout));
    EXPECT_EQ(view.ZoomLevel, 5);
    EXPECT_EQ(layout.HBar.Position, 3118);
    EXPECT_GE(BarLimit(layout.HBar), 3118);
    EXPECT_EQ(CentreX(view, frame), 480);

    // The next repaint lays out from the positions the bars were given.
    TViewLayout again;
    // Only the positions are carried over; ranges and scroll must be worked out again and lead to
    // the same centre.
    again.HBar.Position = layout.HBar.Position;
    again.VBar.Position = layout.VBar.Position;
    LayoutView(view, frame, again);
    EXPECT_EQ(again.HBar.Position, 3118);
    EXPECT_EQ(CentreX(view, frame), 480);
}

TEST(CenterOn, RefitSizesOnlyANormalWindow) {
    TDisplay view = View(1);
    TViewFrame frame{Screen, 400, 300, 301, 201};
    TViewLayout layout;
    CenterOn(view, frame, true, 0, 0, layout);
    // 301 * 1.5 is 451.5, cut to 451, plus 80. The height is 301 + 80 in the same way.
    EXPECT_EQ(frame.ClientWidth, 531);
    EXPECT_EQ(frame.ClientHeight, 381);
    EXPECT_EQ(layout.HBar.PageSize, 531);

    // The last field says that the window is not in its normal state, so the request to refit must
    // leave its size alone.
    TViewFrame maximised{Screen, 400, 300, 301, 201, false};
    CenterOn(view, maximised, true, 0, 0, layout);
    EXPECT_EQ(maximised.ClientWidth, 400);
    EXPECT_EQ(maximised.ClientHeight, 300);
}

TEST(CenterOn, ATurnedViewKeepsItsCentreAndHidesTheBars) {
    TDisplay view = View(0);
    view.SetAngle(0.3f);
    view.SetCenter(40, 30);
    TViewFrame frame{Screen, 400, 300, 100, 80};
    TViewLayout layout;
    // Set beforehand, so that the checks show the call itself hides them.
    layout.HBar.Visible = layout.VBar.Visible = true;
    ASSERT_TRUE(ZoomInAt(view, frame, false, 90, 70, layout));
    EXPECT_FALSE(layout.HBar.Visible);
    EXPECT_FALSE(layout.VBar.Visible);
    // The point (90, 70) given to the zoom is ignored: a turned view keeps turning about its own
    // centre.
    EXPECT_EQ(view.CenterX, 40.0f);
    EXPECT_EQ(view.CenterY, 30.0f);
}

TEST(ZoomAt, TheLastLevelChangesNothing) {
    for (const auto& [level, in] : std::vector<std::pair<int32_t, bool>>{{6, true}, {-2, false}}) {
        TDisplay view = View(level, 0, 7);
        TViewFrame frame{Screen, 400, 300, 100, 80};
        TViewLayout layout;
        // The position, like the scroll of 7, is an arbitrary mark that any new layout would
        // probably overwrite. Refitting is requested too and must not happen either.
        layout.HBar.Position = 123;
        EXPECT_FALSE(in ? ZoomInAt(view, frame, true, 50, 40, layout)
                        : ZoomOutAt(view, frame, true, 50, 40, layout));
        EXPECT_EQ(view.ZoomLevel, level);
        EXPECT_EQ(view.ScrollX, 7);
        EXPECT_EQ(layout.HBar.Position, 123);
        EXPECT_EQ(frame.ClientWidth, 400);
    }
}

TEST(ZoomAt, ResetZoomGoesTo100PercentAtThePoint) {
    TDisplay view = View(-2);
    TViewFrame frame{Screen, 801, 500, 600, 400};
    TViewLayout layout;
    ResetZoomAt(view, frame, false, 500, 0, layout);
    EXPECT_EQ(view.ZoomLevel, 0);
    // At level 0 the scale is 1, so the point is added unscaled.
    EXPECT_EQ(layout.HBar.Position, 640 + 500 - 400);
}

TEST(ResetRotation, KeepsTheRotationCentreInTheMiddle) {
    TDisplay view = View(2);
    view.SetAngle(0.5f);
    view.SetCenter(300.5f, 250.0f);
    TViewFrame frame{Screen, 800, 600, 600, 500};
    TViewLayout layout;
    ASSERT_TRUE(ResetRotation(view, frame, layout));
    EXPECT_EQ(view.Angle, 0.0f);
    EXPECT_TRUE(layout.HBar.Visible);
    EXPECT_TRUE(layout.VBar.Visible);
    // The centre is scaled before it is cut to a whole number: 300.5 * 2 = 601. Cutting first
    // would give 600 and shift the picture by a pixel.
    EXPECT_EQ(layout.HBar.Position, 640 + 601 - 400);
    EXPECT_EQ(layout.VBar.Position, 640 + 500 - 300);
    int32_t x = 0, y = 0;
    view.GetViewCenter(800, 600, x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 250);
}

TEST(ResetRotation, AnUnturnedViewStaysAsItIs) {
    TDisplay view = View(2, 0, 9);
    TViewFrame frame{Screen, 800, 600, 600, 500};
    TViewLayout layout;
    layout.HBar.Position = 77;
    // False tells the caller that nothing was turned, and the bar and scroll values stay as they
    // were set.
    EXPECT_FALSE(ResetRotation(view, frame, layout));
    EXPECT_EQ(layout.HBar.Position, 77);
    EXPECT_EQ(view.ScrollX, 9);
}

TEST(WheelSteps, SmallDeltasAddUpToSteps) {
    TWheelSteps wheel;
    // A step is 120, so seven deltas of 15 reach only 105 and the eighth completes it. Nothing is
    // left over for the next one.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(wheel.Add(15), 0);
    EXPECT_EQ(wheel.Add(15), 1);
    EXPECT_EQ(wheel.Add(15), 0);

    TWheelSteps notches;
    EXPECT_EQ(notches.Add(-120), -1);
    EXPECT_EQ(notches.Add(240), 2);
    EXPECT_EQ(notches.Add(-100), 0);
    // -100 and -30 add up to -130, which gives one step and leaves -10.
    EXPECT_EQ(notches.Add(-30), -1);
    // A turn back drops what was left of the other way.
    EXPECT_EQ(notches.Add(60), 0);
    // Had the 60 been kept, the sum would be -60 and no step would come out.
    EXPECT_EQ(notches.Add(-120), -1);
}

TEST(WheelZoomAt, StepsZoomAsFarAsTheLevelsGo) {
    struct Case {
        int32_t level, steps, after;
        bool changed;
    };
    // Negative steps zoom in and positive ones zoom out. Steps beyond the last level are dropped,
    // so 5 with -3 stops at 6 and still counts as a change.
    const std::vector<Case> cases = {
        {6, -1, 6, false},  // towards the user at the largest level
        {-2, 1, -2, false}, // away at the smallest
        {0, -1, 1, true},   {0, 1, -1, true}, {5, -3, 6, true}, {-1, 4, -2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level * 100 + c.steps);
        TDisplay view = View(c.level);
        TViewFrame frame{Screen, 400, 300, 100, 80};
        TViewLayout layout;
        layout.HBar.Position = 55;
        EXPECT_EQ(WheelZoomAt(view, frame, c.steps, 50, 40, layout), c.changed);
        EXPECT_EQ(view.ZoomLevel, c.after);
        if (!c.changed) {
            EXPECT_EQ(layout.HBar.Position, 55);
        }
    }
}

TEST(AltTap, OneShortPressResetsTheRotation) {
    struct Case {
        uint32_t down;
        int presses; // key-downs, auto-repeats included
        uint32_t up;
        bool tap;
    };
    // A tap needs exactly one key-down and less than 250 ms until the key-up. Times are unsigned
    // and may wrap between the two: 0x10 minus 0xFFFFFFA0 is 0x70, or 112.
    const std::vector<Case> cases = {
        {1000, 1, 1249, true},
        {1000, 1, 1250, false},
        {1000, 2, 1100, false},
        {1000, 1, 1000, true},
        {0xFFFFFFA0u, 1, 0x00000010u, true},  // 112 ms across the wrap
        {0xFFFFFFA0u, 1, 0x000000A0u, false}, // 256 ms across the wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up);
        TAltTap alt;
        // Holding the key repeats the key-down, so a count above 1 means it was held and is no
        // tap, however short the time.
        for (int i = 0; i < c.presses; ++i) alt.KeyDown(c.down);
        EXPECT_EQ(alt.FAltDownCount, c.presses);
        EXPECT_EQ(alt.KeyUp(c.up), c.tap);
        // Reset after each key-up, tap or not, so that the next press starts from zero.
        EXPECT_EQ(alt.FAltDownCount, 0);
    }
}

TEST(AltTap, ATapOnATurnedViewTurnsItBack) {
    TDisplay view = View(0);
    view.SetAngle(1.0f);
    view.SetCenter(50, 40);
    TViewFrame frame{Screen, 400, 300, 100, 80};
    TViewLayout layout;
    TAltTap alt;
    alt.KeyDown(5000);
    // 249 ms, the longest time that still counts as a tap.
    ASSERT_TRUE(alt.KeyUp(5249));
    EXPECT_TRUE(ResetRotation(view, frame, layout));
    EXPECT_FALSE(view.IsTurned());
    // The count starts over: a key-up without a key-down is no tap.
    EXPECT_FALSE(alt.KeyUp(5250));
}
