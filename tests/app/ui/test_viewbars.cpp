/*
 * Applies computed scroll bar layouts to real QScrollBar widgets and reads the widgets back. One
 * test feeds LayoutView's and ZoomInAt's results through ApplyScrollBar in turn, so the second
 * call starts from the first one's range. The other hands over a hidden layout made by hand.
 */
#include "app/ui/ViewBars.h"

#include "app/core/DrawView.h"
#include "platform/FakeScreen.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velmora;

TEST(ViewBars, TheNewRangeComesBeforeTheNewPosition) {
    QWidget window;
    window.resize(804, 600);
    QScrollBar bar(Qt::Horizontal, &window);
    QSignalSpy moved(&bar, &QScrollBar::valueChanged);

    // A view at level 4 laid out in the bar, then zoomed in at the right edge.
    const TFakeScreenMetrics screen(1280);
    TDisplay view;
    view.ZoomLevel = 4;
    TViewFrame frame{screen, 804, 600, 480, 320};
    TViewLayout layout;
    LayoutView(view, frame, layout);
    ApplyScrollBar(bar, layout.HBar);
    ASSERT_EQ(bar.maximum(), 1920 + 1280 - 804);

    ASSERT_TRUE(ZoomInAt(view, frame, false, 480, 160, layout));
    ApplyScrollBar(bar, layout.HBar);
    EXPECT_EQ(bar.maximum(), 2880 + 1280 - 804);
    EXPECT_EQ(bar.pageStep(), 804);
    EXPECT_EQ(bar.singleStep(), 60);
    // The old maximum was 1920 + 1280 - 804 = 2396. QScrollBar clamps a value to its current
    // range, so setting 3118 before the new maximum of 3356 would leave the bar at 2396.
    EXPECT_EQ(bar.value(), 3118);
    EXPECT_EQ(bar.geometry(), QRect(0, 584, 788, 16));
    EXPECT_FALSE(bar.isHidden());
    // The spy has watched since before the first layout, so neither call may report a move.
    EXPECT_EQ(moved.count(), 0);
}

TEST(ViewBars, AHiddenBarKeepsItsRangeAndPosition) {
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 500);
    bar.setValue(200);
    TScrollBarLayout layout;
    layout.Visible = false;
    layout.Max = 9000;
    layout.Position = 7;
    ApplyScrollBar(bar, layout);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.maximum(), 500);
    EXPECT_EQ(bar.value(), 200);
}
