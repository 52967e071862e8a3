/*
 * Checks how TDisplay maps between client points and image points, and how it lays out scroll
 * bars. An unturned view maps through its margins and scroll offsets; a turned one maps through
 * its angle and the image point at the client's centre. LayoutScrollBars ties the two bars to the
 * unturned state: it clamps their positions, derives margins and scroll from them and returns the
 * bands the picture leaves free. The tests mix hand-worked tables with round trips whose allowed
 * error depends on the scale, because coordinates are whole numbers and are truncated toward zero.
 */
#include "engine/Display.h"

#include "platform/FakeScreen.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numbers>

using namespace velmora;

namespace {

// Sets the fields directly instead of going through LayoutScrollBars, so a test can combine
// margins and scroll offsets freely. The angle stays at its default, under which the view is not
// turned.
TDisplay Unturned(int32_t level, int32_t marginX, int32_t marginY, int32_t scrollX,
                  int32_t scrollY) {
    TDisplay d;
    d.ZoomLevel = level;
    d.MarginX = marginX;
    d.MarginY = marginY;
    d.ScrollX = scrollX;
    d.ScrollY = scrollY;
    return d;
}

TDisplay Turned(int32_t level, float angle, float cx, float cy) {
    TDisplay d;
    d.ZoomLevel = level;
    d.SetAngle(angle);
    d.SetCenter(cx, cy);
    return d;
}

} // namespace

TEST(Display, ScaleOfEveryZoomLevel) {
    // Levels -2 to 6 have their own scale; those tried outside that range fall back to 1.
    const struct {
        int32_t level;
        float scale;
    } cases[] = {{-3, 1}, {-2, 0.25f}, {-1, 0.5f}, {0, 1}, {1, 1.5f}, {2, 2},
                 {3, 3},  {4, 4},      {5, 6},     {6, 8}, {7, 1},    {100, 1}};
    for (const auto& c : cases) {
        TDisplay d;
        d.ZoomLevel = c.level;
        EXPECT_EQ(d.GetScale(), c.scale) << "level " << c.level;
    }
    const TDisplay fresh;
    EXPECT_EQ(fresh.GetScale(), 1.0f);
    EXPECT_FALSE(fresh.IsTurned());
}

TEST(Display, ZoomStepsStopAtBothEnds) {
    TDisplay d;
    for (int32_t level = 1; level <= 6; ++level) {
        EXPECT_TRUE(d.ZoomIn());
        EXPECT_EQ(d.ZoomLevel, level);
    }
    // At either end a step is refused and the level stays where it was.
    EXPECT_FALSE(d.CanZoomIn());
    EXPECT_FALSE(d.ZoomIn());
    EXPECT_EQ(d.ZoomLevel, 6);
    d.ResetZoom();
    EXPECT_EQ(d.ZoomLevel, 0);
    EXPECT_TRUE(d.ZoomOut());
    EXPECT_TRUE(d.ZoomOut());
    EXPECT_FALSE(d.CanZoomOut());
    EXPECT_FALSE(d.ZoomOut());
    EXPECT_EQ(d.ZoomLevel, -2);
}

TEST(Display, UnturnedScreenToImage) {
    // Image = Trunc((client - margin) / scale) + scroll. In the scrolled row at scale 1.5, 10 /
    // 1.5 = 6.67 becomes 6, which gives 46 and 13. Truncating before the scroll is added matters
    // outside the picture: Trunc(-1 / 8) + 5 is 5, while truncating the sum 4.875 would give 4.
    const struct {
        int32_t level, marginX, marginY, scrollX, scrollY;
        int32_t sx, sy; // client point
        int32_t ix, iy; // image point
    } cases[] = {
        {1, 0, 0, 0, 0, 3, 3, 2, 2},       // scale 1.5
        {1, 0, 0, 0, 0, 4, 5, 2, 3},       // 2.67 and 3.33 truncate
        {2, 100, 0, 0, 0, 99, 0, 0, 0},    // last grey pixel: Trunc(-0.5) is 0
        {2, 100, 0, 0, 0, 98, 0, -1, 0},   // next one left is column -1
        {2, 100, 30, 0, 0, 101, 31, 0, 0}, // margins on both axes
        {0, 0, 0, 60, 10, 0, 0, 60, 10},   // scrolled
        {-2, 0, 0, 8, 0, 1, 2, 12, 8},     // scale 0.25
        {1, 0, 0, 40, 7, 10, 10, 46, 13},  // scale 1.5 scrolled
        {6, 640, 0, 0, 5, 639, -1, 0, 5},  // Trunc(-1 / 8) + 5
        {-1, 0, 0, 0, 0, -3, -4, -6, -8},  // points outside the picture
    };
    for (const auto& c : cases) {
        const TDisplay d = Unturned(c.level, c.marginX, c.marginY, c.scrollX, c.scrollY);
        int32_t x = c.sx, y = c.sy;
        d.ScreenToImage(400, 300, x, y);
        EXPECT_EQ(x, c.ix) << "level " << c.level << " client x " << c.sx;
        EXPECT_EQ(y, c.iy) << "level " << c.level << " client y " << c.sy;
    }
}

TEST(Display, UnturnedImageToScreen) {
    // Client = origin + Trunc(image * scale), with origin = margin - Trunc(scroll * scale).
    // Truncating the two products apart can differ by a pixel from scaling the difference: at
    // scale 1.5 and scroll 1, image column 2 lands at 3 - 1 = 2, while Trunc(1.5) is 1.
    const struct {
        int32_t level, marginX, marginY, scrollX, scrollY;
        int32_t ix, iy;
        int32_t originX, originY;
        int32_t sx, sy;
    } cases[] = {
        {1, 0, 0, 0, 0, 2, 2, 0, 0, 3, 3},
        {1, 0, 0, 3, 1, 5, 1, -4, -1, 3, 0}, // origin -Trunc(4.5), -Trunc(1.5)
        {2, 100, 30, 0, 0, 0, -1, 100, 30, 100, 28},
        {-2, 0, 0, 9, 0, 11, 3, -2, 0, 0, 0}, // -Trunc(2.25) + Trunc(2.75)
        {6, 0, 0, 5, 5, 5, 6, -40, -40, 0, 8},
    };
    for (const auto& c : cases) {
        const TDisplay d = Unturned(c.level, c.marginX, c.marginY, c.scrollX, c.scrollY);
        EXPECT_EQ(d.OriginX(), c.originX) << "level " << c.level;
        EXPECT_EQ(d.OriginY(), c.originY) << "level " << c.level;
        int32_t x = c.ix, y = c.iy;
        d.ImageToScreen(400, 300, x, y);
        EXPECT_EQ(x, c.sx) << "level " << c.level << " image x " << c.ix;
        EXPECT_EQ(y, c.sy) << "level " << c.level << " image y " << c.iy;
    }
}

TEST(Display, TurnedMappingKnownPoints) {
    const float quarter = std::numbers::pi_v<float> / 2;
    const struct {
        int32_t level;
        float angle;
        int32_t sx, sy;
        int32_t ix, iy;
    } cases[] = {
        // The client centre (200, 150) shows the centre (50, 40).
        {0, 0.7f, 200, 150, 50, 40},
        {2, -1.1f, 200, 150, 50, 40},
        // A quarter turn: the client's x axis runs along the image's y axis.
        {0, quarter, 210, 150, 50, 50},
        {0, quarter, 200, 160, 40, 40},
        {2, quarter, 220, 150, 50, 50},
    };
    for (const auto& c : cases) {
        // The centre lies in the middle of a pixel so that small float errors cannot push the
        // truncated result to a neighbour. A client offset of (10, 0) at a quarter turn becomes
        // the image offset (0, 10): 50.5 and 50.5, hence pixel (50, 50).
        const TDisplay d = Turned(c.level, c.angle, 50.5f, 40.5f);
        int32_t x = c.sx, y = c.sy;
        d.ScreenToImage(400, 300, x, y);
        EXPECT_EQ(x, c.ix) << "angle " << c.angle << " client " << c.sx << "," << c.sy;
        EXPECT_EQ(y, c.iy) << "angle " << c.angle << " client " << c.sx << "," << c.sy;
    }
    // And back: the image point (60, 40) lies 10 image pixels along x from the
    // centre, which a quarter turn shows 20 window pixels above it at scale 2.
    const TDisplay d = Turned(2, quarter, 50, 40);
    int32_t x = 60, y = 40;
    d.ImageToScreen(400, 300, x, y);
    // A sine or cosine slightly off can leave the value just short of a whole number, and
    // truncation then drops a full pixel.
    EXPECT_NEAR(x, 200, 1);
    EXPECT_NEAR(y, 130, 1);
}

TEST(Display, ImageToScreenToImageAtEveryZoomAndAngle) {
    const float angles[] = {
        0, 0.3f, -1.2f, std::numbers::pi_v<float> / 2, 2.5f, std::numbers::pi_v<float>};
    const int32_t cw = 640, ch = 480;
    for (int32_t level = -2; level <= 6; ++level) {
        for (const float angle : angles) {
            TDisplay d;
            d.ZoomLevel = level;
            // The unturned run uses a margin on one axis and a scroll offset on the other, so both
            // terms take part in the trip.
            if (angle == 0) {
                d.MarginX = 37;
                d.ScrollY = 123;
            } else {
                d = Turned(level, angle, 321.5f, 210.25f);
            }
            const double s = d.GetScale();
            // Above scale 1 the trip ends within one image pixel. Below it a
            // window pixel spans 1 / s image pixels: unturned, the origin and
            // the point each lose up to 1 / s - 1 to truncation toward zero;
            // turned, one window pixel (a diagonal) plus one image pixel.
            const double bound =
                s > 1 ? 1 : (angle == 0 ? std::max(1.0, 2 / s - 2) : 1 + std::sqrt(2.0) / s);
            int worst = 0;
            for (int32_t iy = -40; iy <= 700; iy += 13) {
                for (int32_t ix = -40; ix <= 700; ix += 11) {
                    int32_t x = ix, y = iy;
                    d.ImageToScreen(cw, ch, x, y);
                    d.ScreenToImage(cw, ch, x, y);
                    worst = std::max({worst, std::abs(x - ix), std::abs(y - iy)});
                }
            }
            EXPECT_LE(worst, bound) << "level " << level << " angle " << angle;
        }
    }
}

TEST(Display, TurnedScreenToImageToScreenStaysWithinAnImagePixel) {
    for (int32_t level = -2; level <= 6; ++level) {
        for (const float angle : {0.3f, -2.0f, 3.0f}) {
            const TDisplay d = Turned(level, angle, 100.25f, 80.75f);
            const double s = d.GetScale();
            for (int32_t sy = 0; sy < 480; sy += 17) {
                for (int32_t sx = 0; sx < 640; sx += 19) {
                    int32_t x = sx, y = sy;
                    // Truncation first snaps the point to an image pixel, whose diagonal covers s
                    // * sqrt(2) window pixels, and the way back truncates again. At scale 8 the
                    // limit is about 12.8.
                    d.ScreenToImage(640, 480, x, y);
                    d.ImageToScreen(640, 480, x, y);
                    const double off = std::hypot(x - sx, y - sy);
                    ASSERT_LT(off, s * std::sqrt(2.0) + 1.5)
                        << "level " << level << " angle " << angle << " at " << sx << "," << sy;
                }
            }
        }
    }
}

TEST(Display, PanRotatedKeepsTheGrabbedPointUnderTheCursor) {
    for (const float angle : {0.0f, 0.4f, -1.3f, 2.9f}) {
        for (const int32_t level : {-1, 0, 1, 4}) {
            TDisplay d = Turned(level, angle, 200, 150);
            const float s = d.GetScale();
            const int32_t px = 250, py = 120, dx = 37, dy = -21;
            int32_t x0 = px, y0 = py;
            d.ScreenToImage(640, 480, x0, y0);
            const float oldX = d.CenterX, oldY = d.CenterY;
            // The drag is passed in image pixels. The centre moves against it, after the drag has
            // been turned by the angle: at angle 0 and scale 1.5 a drag of (37, -21) moves the
            // centre from (200, 150) to about (175.3, 164).
            d.PanRotated(dx / s, dy / s);
            const double c = std::cos(angle), n = std::sin(angle);
            EXPECT_NEAR(d.CenterX, oldX - (c * dx - n * dy) / s, 1e-3);
            EXPECT_NEAR(d.CenterY, oldY - (n * dx + c * dy) / s, 1e-3);
            // At angle 0 the mapping goes by margins and scroll instead of the centre, so moving
            // the centre says nothing about the grabbed point.
            if (angle == 0) continue;
            int32_t x1 = px + dx, y1 = py + dy;
            d.ScreenToImage(640, 480, x1, y1);
            EXPECT_LE(std::abs(x1 - x0), 1) << "angle " << angle << " level " << level;
            EXPECT_LE(std::abs(y1 - y0), 1) << "angle " << angle << " level " << level;
        }
    }
}

TEST(Display, ViewCenter) {
    // The unturned results are half the client size less the margin, divided by the scale, plus
    // the scroll: (200 - 40) / 2 = 80.
    const struct {
        TDisplay view;
        int32_t cw, ch;
        int32_t x, y;
    } cases[] = {
        {Unturned(0, 0, 0, 0, 0), 400, 300, 200, 150},
        {Unturned(2, 0, 0, 60, 7), 400, 301, 160, 82}, // hw / s + scroll
        {Unturned(2, 40, 10, 0, 0), 400, 300, 80, 70}, // hw / s - margin / s
        {Unturned(1, 0, 0, 0, 0), 401, 300, 133, 100}, // 200 / 1.5
        {Unturned(-2, 0, 0, 0, 0), 400, 300, 800, 600},
        {Turned(3, 0.5f, 12.7f, -3.2f), 400, 300, 12, -3}, // the centre, truncated
    };
    for (const auto& c : cases) {
        int32_t x = -999, y = -999;
        c.view.GetViewCenter(c.cw, c.ch, x, y);
        EXPECT_EQ(x, c.x) << "level " << c.view.ZoomLevel;
        EXPECT_EQ(y, c.y) << "level " << c.view.ZoomLevel;
    }
}

TEST(Display, FitWindowToImage) {
    // The window is the scaled picture, truncated, plus 80 both ways: 301 * 1.5 = 451.5 gives 451
    // + 80 = 531.
    const struct {
        int32_t level, w, h;
    } cases[] = {{-2, 155, 130}, {-1, 230, 180}, {0, 381, 281},   {1, 531, 381},  {2, 682, 482},
                 {3, 983, 683},  {4, 1284, 884}, {5, 1886, 1286}, {6, 2488, 1688}};
    for (const auto& c : cases) {
        TDisplay d;
        d.ZoomLevel = c.level;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(d.FitWindowToImage(301, 201, w, h));
        EXPECT_EQ(w, c.w) << "level " << c.level;
        EXPECT_EQ(h, c.h) << "level " << c.level;
    }
    TDisplay d;
    // GetScale falls back to 1 for this level, but fitting refuses it and leaves both sizes as
    // they were.
    d.ZoomLevel = 7;
    int32_t w = 11, h = 22;
    EXPECT_FALSE(d.FitWindowToImage(301, 201, w, h));
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 22);
}

TEST(Display, ViewMarginIsHalfTheScreenWidth) {
    EXPECT_EQ(ViewMargin(TFakeScreenMetrics(1280)), 640);
    EXPECT_EQ(ViewMargin(TFakeScreenMetrics(1281)), 640);
    EXPECT_EQ(ViewMargin(TFakeScreenMetrics(0)), 0);
    EXPECT_EQ(ViewMargin(TFakeScreenMetrics(-10)), 0);
}

// Picture 1000 x 700 in an 800 x 600 client area, slack 640.
class DisplayLayout : public ::testing::Test {
protected:
    // Half of this width is the slack on each side of the picture, so the ranges below contain 2 *
    // 640.
    TFakeScreenMetrics screen{1280};
    TDisplay view;
    TScrollBarLayout h, v;
    TMarginBands bands;

    // The view and both bars live across calls within a test, so a second call starts from what
    // the first one left. The positions go in as requests and, while the view is unturned, come
    // back clamped.
    void Layout(int32_t hPos, int32_t vPos, int32_t w = 1000, int32_t hgt = 700, int32_t cw = 800,
                int32_t ch = 600) {
        h.Position = hPos;
        v.Position = vPos;
        view.LayoutScrollBars(screen, cw, ch, w, hgt, h, v, bands);
    }
    std::vector<TPaintRect> Bands() const {
        return {bands.Rects.begin(), bands.Rects.begin() + bands.Count};
    }
};

TEST_F(DisplayLayout, PlacesAndRangesBothBars) {
    Layout(700, 700);
    EXPECT_TRUE(h.Visible);
    EXPECT_EQ(h.Left, 0);
    EXPECT_EQ(h.Top, 584);
    EXPECT_EQ(h.Width, 784);
    EXPECT_EQ(h.Height, 16);
    // This is 1000 + 2 * 640. The page is the full client width, while a large step leaves out the
    // 16 pixels taken by the other bar: 800 - 16 = 784.
    EXPECT_EQ(h.Max, 2280);
    EXPECT_EQ(h.PageSize, 800);
    EXPECT_EQ(h.LargeChange, 784);
    EXPECT_EQ(h.SmallChange, 10);
    EXPECT_TRUE(v.Visible);
    EXPECT_EQ(v.Left, 784);
    EXPECT_EQ(v.Top, 0);
    EXPECT_EQ(v.Width, 16);
    EXPECT_EQ(v.Height, 584);
    EXPECT_EQ(v.Max, 1980);
    EXPECT_EQ(v.PageSize, 600);
    EXPECT_EQ(v.LargeChange, 584);
    EXPECT_EQ(v.SmallChange, 10);

    // The range grows with the scaled picture but the slack does not: at scale 0.25 it is 250 +
    // 1280 = 1530. The large step is divided by the scale and the small one multiplied, both
    // truncated: 784 / 1.5 gives 522 and 10 * 0.25 gives 2.
    const struct {
        int32_t level, max, large, small;
    } scaled[] = {{-2, 1530, 3136, 2}, {1, 2780, 522, 15}, {6, 9280, 98, 80}};
    for (const auto& c : scaled) {
        view.ZoomLevel = c.level;
        Layout(0, 0);
        EXPECT_EQ(h.Max, c.max) << "level " << c.level;
        EXPECT_EQ(h.LargeChange, c.large) << "level " << c.level;
        EXPECT_EQ(h.SmallChange, c.small) << "level " << c.level;
    }
}

TEST_F(DisplayLayout, ScrollPositionAndBands) {
    // Below 640 the margin is 640 less the position and the scroll is 0; above it the margin is 0
    // and the scroll is Trunc((position - 640) / scale). Positions stop at Max less PageSize: at
    // scale 1.5 that is 2780 - 800 = 1980 across, and 1340 / 1.5 gives a scroll of 893.
    const struct {
        int32_t level;
        int32_t hPos, vPos;
        int32_t keptH, keptV;
        int32_t marginX, scrollX, marginY, scrollY;
        std::vector<TPaintRect> bands;
    } cases[] = {
        // Left and top bands while the position is inside the slack.
        {0, 600, 700, 600, 700, 40, 0, 0, 60, {{0, 0, 40, 600}}},
        {0, 700, 600, 700, 600, 0, 60, 40, 0, {{0, 0, 800, 40}}},
        {0, 640, 640, 640, 640, 0, 0, 0, 0, {}},
        // Positions beyond the end stop where the far edge is slack inside:
        // 160 across; 600 - 640 down, so the picture has left the client.
        {0, 5000, 5000, 1480, 1380, 0, 840, 0, 740, {{160, 0, 640, 600}, {0, 0, 800, 600}}},
        {0, -5, 0, 0, 0, 640, 0, 640, 0, {{0, 0, 640, 600}, {0, 0, 800, 600}}},
        // The far bands start where the picture ends: 1000 - 760, 700 - 360.
        {0, 1400, 1000, 1400, 1000, 0, 760, 0, 360, {{240, 0, 560, 600}, {0, 340, 800, 260}}},
        // Scale 1.5: Trunc(61 / 1.5) = 40; the picture is 1500 wide.
        {1, 701, 640, 701, 640, 0, 40, 0, 0, {}},
        {1, 600, 640, 600, 640, 40, 0, 0, 0, {{0, 0, 40, 600}}},
        {1, 2000, 640, 1980, 640, 0, 893, 0, 0, {{160, 0, 640, 600}}},
        // Scale 2 with a margin on both axes.
        {2, 500, 630, 500, 630, 140, 0, 10, 0, {{0, 0, 140, 600}, {0, 0, 800, 10}}},
    };
    for (const auto& c : cases) {
        view.ZoomLevel = c.level;
        Layout(c.hPos, c.vPos);
        const auto at = ::testing::Message()
                        << "level " << c.level << " positions " << c.hPos << ", " << c.vPos;
        EXPECT_EQ(h.Position, c.keptH) << at;
        EXPECT_EQ(v.Position, c.keptV) << at;
        EXPECT_EQ(view.MarginX, c.marginX) << at;
        EXPECT_EQ(view.ScrollX, c.scrollX) << at;
        EXPECT_EQ(view.MarginY, c.marginY) << at;
        EXPECT_EQ(view.ScrollY, c.scrollY) << at;
        EXPECT_EQ(Bands(), c.bands) << at;
    }
}

TEST_F(DisplayLayout, ClientWiderThanPictureAndSlackKeepsPositionZero) {
    // 100 + 1280 < 1600: the largest position would be -220.
    Layout(300, 50, 100, 100, 1600, 1500);
    EXPECT_EQ(h.Position, 0);
    EXPECT_EQ(v.Position, 0);
    EXPECT_EQ(view.MarginX, 640);
    EXPECT_EQ(view.ScrollX, 0);
    EXPECT_EQ(view.MarginY, 640);
    EXPECT_EQ(view.ScrollY, 0);
    // Slack shows on both sides of each axis, so there are four bands. The picture covers 640 to
    // 739, which leaves 1600 - 740 = 860 on the right and 1500 - 740 = 760 below.
    const std::vector<TPaintRect> expected = {
        {0, 0, 640, 1500}, {740, 0, 860, 1500}, {0, 0, 1600, 640}, {0, 740, 1600, 760}};
    EXPECT_EQ(Bands(), expected);
    // The picture sits between the bands.
    int32_t x = 0, y = 99;
    view.ImageToScreen(1600, 1500, x, y);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 739);
}

TEST_F(DisplayLayout, TurnedViewOnlyHidesTheBars) {
    Layout(600, 700);
    const TScrollBarLayout oldH = h;
    view.SetAngle(0.3f);
    // Markers that the positions below would not produce, so a layout that still wrote these
    // fields would show.
    view.MarginX = 11;
    view.ScrollY = 22;
    Layout(900, 900);
    EXPECT_FALSE(h.Visible);
    EXPECT_FALSE(v.Visible);
    EXPECT_EQ(h.Position, 900);
    EXPECT_EQ(h.Max, oldH.Max);
    EXPECT_EQ(view.MarginX, 11);
    EXPECT_EQ(view.ScrollY, 22);
    EXPECT_EQ(bands.Count, 0);

    // Back to angle 0 the bars' position rules again.
    view.SetAngle(0);
    // The next layout replaces the two markers: 640 - 600 = 40 and 700 - 640 = 60.
    Layout(600, 700);
    EXPECT_TRUE(h.Visible);
    EXPECT_EQ(view.MarginX, 40);
    EXPECT_EQ(view.ScrollY, 60);
}

TEST_F(DisplayLayout, TinyClientKeepsSizesNonNegative) {
    // Both sides are smaller than a bar's 16 pixels, so 5 - 16 and 0 - 16 have to stop at 0.
    Layout(10, 10, 1000, 700, 5, 0);
    EXPECT_EQ(h.Width, 0);
    EXPECT_EQ(h.Top, 0);
    EXPECT_EQ(v.Left, 0);
    EXPECT_EQ(v.Height, 0);
    EXPECT_GE(h.LargeChange, 0);
    EXPECT_GE(v.LargeChange, 0);
}
