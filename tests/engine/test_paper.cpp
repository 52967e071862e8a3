/*
 * Checks the paper: how its layers are put together into the composite, how the composite reaches
 * a window, and how brush strokes are opened, fed, ended, aborted, recorded and replayed.
 * ReferencePixel computes the compositing rule again from the layer images and CompositeMismatches
 * compares the composite with it, so the tests that use them need no stored pictures. A stroke
 * runs through BeginStroke, StrokeTo and EndStroke or AbortStroke; until its end the layer image
 * stays as it was, while a locked slot of the work cache holds the painted copy. Fake paint
 * targets record the copies made to a window.
 */
#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "engine/Pascal.h"
#include "platform/FakePaintTarget.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// Takes 0 to 255; a larger value would spill into the next channel. The top byte stays 0, so a
// comparison with the composite adds 0xFF000000.
uint32_t Grey(uint32_t v) {
    return v << 16 | v << 8 | v;
}

// After direct edits of layer images the working copy must follow.
void Reload(TPaper& paper) {
    ASSERT_TRUE(paper.Layers->ResetWorkImages(paper.Layers->GetActiveIndex()));
}

// The compositing rule in plain arithmetic; shifted layer i reads (x - dx, y - dy).
uint32_t ReferencePixel(const TPaper& paper, int32_t x, int32_t y, int32_t shifted = -1,
                        int32_t dx = 0, int32_t dy = 0) {
    const TLayerMng& m = *paper.Layers;
    const uint32_t paper_ = m.GetPaperColor();
    uint32_t d[3] = {paper_ >> 16 & 0xFF, paper_ >> 8 & 0xFF, paper_ & 0xFF};
    // Layers apply from index 0 upward on the paper colour, and the order matters because adding
    // and subtracting clamp: 200 + 100 - 100 gives 155, the other way round 200.
    for (int32_t i = 0; i <= m.GetLastIndex(); ++i) {
        if (!m.GetVisible(i)) continue;
        const uint32_t o = m.GetOpacity(i);
        if (o == 0) continue;
        const TLayer& layer = *m.GetLayer(i);
        // 64 bits, because the shifts tested reach INT32_MIN and x - dx would overflow 32.
        int64_t sx = x, sy = y;
        if (i == shifted) sx -= dx, sy -= dy;
        const bool inside = sx >= 0 && sy >= 0 && sx < paper.GetWidth() && sy < paper.GetHeight();
        // Where the shifted layer has no pixel of its own, the composite must look as if it had
        // its neutral colour.
        const uint32_t s =
            inside ? layer.Image.GetPixel(int32_t(sx), int32_t(sy)) : layer.NeutralColor();
        for (int c = 0; c < 3; ++c) {
            const uint32_t sc = s >> (16 - 8 * c) & 0xFF;
            switch (layer.GetMode()) {
            case ModeMultiply: {
                // Opacity draws the factor toward 255: black at 128 gives 255 - 128 * 255 / 255 =
                // 127, so a paper of 255 becomes 127. The divisions truncate, and their order is
                // part of the rule.
                const uint32_t s2 = o == 255 ? sc : 255 - (o * (255 - sc)) / 255;
                d[c] = d[c] * s2 / 255;
                break;
            }
            case ModeAdd:
                d[c] = std::min<uint32_t>(255, d[c] + (o == 255 ? sc : o * sc / 255));
                break;
            default: {
                const uint32_t v = o == 255 ? sc : o * sc / 255;
                // Compared before subtracting, since an unsigned difference below 0 would wrap to
                // a huge value.
                d[c] = d[c] > v ? d[c] - v : 0;
                break;
            }
            }
        }
    }
    return 0xFF000000u | d[0] << 16 | d[1] << 8 | d[2];
}

// Counts composite pixels that break the rule.
int32_t CompositeMismatches(const TPaper& paper, int32_t shifted = -1, int32_t dx = 0,
                            int32_t dy = 0) {
    int32_t bad = 0;
    for (int32_t y = 0; y < paper.GetHeight(); ++y)
        for (int32_t x = 0; x < paper.GetWidth(); ++x)
            if (paper.Composite.GetPixel(x, y) != ReferencePixel(paper, x, y, shifted, dx, dy))
                ++bad;
    return bad;
}

bool SameRaster(const TTC& a, const TTC& b) {
    if (a.Width != b.Width || a.Height != b.Height) return false;
    for (int32_t y = 0; y < a.Height; ++y)
        for (int32_t x = 0; x < a.Width; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

bool ChannelClear(const TBlockChannel& c) {
    for (int32_t y = 0; y < c.GridHeight(); ++y)
        for (int32_t x = 0; x < c.GridWidth(); ++x)
            if (c.GetPixel(x, y) != 0) return false;
    return true;
}

// A random picture of three layers of every mode, some tiles missing.
void RandomLayers(TPaper& paper, uint32_t seed) {
    // The generator's sequence is fixed by the standard, so a seed gives the same picture on each
    // run and a failure can be repeated.
    std::mt19937 rng(seed);
    TLayerMng& m = *paper.Layers;
    m.SetPaperColor(0xC0B0A0);
    ASSERT_TRUE(m.AddLayer(ModeAdd));
    ASSERT_TRUE(m.AddLayer(ModeSubtract));
    ASSERT_TRUE(m.AddLayer(ModeMultiply));
    // One value for each of the four layers: the one NewCanvas makes and the three added here.
    // Another layer would read past the end.
    const uint8_t opacities[] = {255, 128, 77, 200};
    for (int32_t i = 0; i <= m.GetLastIndex(); ++i) {
        m.SetOpacity(i, opacities[i]);
        TBlockImage& img = *m.GetImage(i);
        // Leave the top-left tile of each layer missing.
        for (int32_t y = 0; y < paper.GetHeight(); ++y)
            for (int32_t x = 0; x < paper.GetWidth(); ++x)
                if (x >= TileSize || y >= TileSize) img.SetPixel(x, y, rng() & 0xFFFFFF);
    }
    Reload(paper);
}

struct PaperWithCanvas : ::testing::Test {
    TPaper paper;
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a canvas
    // of 150 x 130.
    void SetUp() override { ASSERT_TRUE(paper.NewCanvas("NONAME", 150, 130)); }
};

} // namespace

TEST(Paper, CreatedWithoutCanvas) {
    TPaper paper;
    EXPECT_FALSE(paper.HasCanvas());
    EXPECT_EQ(paper.Selection, nullptr);
    EXPECT_EQ(paper.Composite.Width, 4);
    EXPECT_EQ(paper.ViewCanvas.Width, 4);
    EXPECT_EQ(paper.NetState, 0);
    // Nothing on the road works without a canvas.
    TStroke brush;
    EXPECT_FALSE(paper.BeginStroke(brush, 1, 1, 1));
    paper.Recomposite();
    EXPECT_FALSE(paper.ChangeCanvasSize(10, 10, 0));
}

TEST(Paper, NewCanvasIsWhiteAndRefusesSizesOutsideTheRange) {
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("a.vmi", 480, 320));
    EXPECT_EQ(paper.Name, "a.vmi");
    EXPECT_EQ(paper.Layers->GetCount(), 1);
    EXPECT_EQ(paper.Selection->GetWidth(), 480);
    paper.Recomposite();
    for (int32_t y = 0; y < 320; y += 7)
        for (int32_t x = 0; x < 480; x += 7) ASSERT_EQ(paper.Composite.GetPixel(x, y), 0xFFFFFFFF);

    // Both sides must lie in 1 to 5000. A refused call must change neither the name nor the
    // canvas, so a failed request leaves the open document usable.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {5001, 10}, {10, 5001}, {-3, 4}, {6000, 100}}) {
        EXPECT_FALSE(paper.NewCanvas("x", w, h)) << w << "x" << h;
        EXPECT_EQ(paper.Name, "a.vmi");
        EXPECT_EQ(paper.GetWidth(), 480);
    }
    EXPECT_TRUE(paper.NewCanvas("b", 5000, 1));
}

TEST(Paper, Title) {
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 480, 320));
    // The lock text has its own place between the state and the name, which leaves two blanks when
    // it is empty.
    EXPECT_EQ(paper.GetTitle(), "<OFFLINE>  \"NONAME\" 480*320 : 100%");
    paper.SetLocked(1);
    EXPECT_EQ(paper.GetTitle(), "<OFFLINE> <LOCKED> \"NONAME\" 480*320 : 100%");
    paper.SetLocked(0);
    paper.SetNetState(1);
    paper.View.ZoomLevel = -2;
    EXPECT_EQ(paper.GetTitle(), "<NETWORKING>  \"NONAME\" 480*320 :  25%");
    paper.SetNetState(2);
    // Level 7 has no text in the table, so the title ends after the colon; state 2 shows no word
    // for the network.
    paper.View.ZoomLevel = 7;
    EXPECT_EQ(paper.GetTitle(), " \"NONAME\" 480*320 : ");
    const char* texts[] = {" 50%", "150%", "200%", "300%", "400%", "600%", "800%"};
    const int32_t levels[] = {-1, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 7; ++i) {
        paper.View.ZoomLevel = levels[i];
        EXPECT_EQ(paper.GetTitle(), std::string(" \"NONAME\" 480*320 : ") + texts[i]);
    }
}

// The worked values of the rule, one layer over a grey paper each.
TEST(Paper, CompositingRuleWorkedValues) {
    struct Case {
        const char* name;
        uint32_t paperGrey;
        uint8_t mode;
        uint32_t layerGrey;
        uint8_t opacity;
        bool visible;
        uint32_t expected;
    };
    // 200 * 128 / 255 truncates to 100, so subtracting from 100 gives exactly 0; 64 * 200 / 255 is
    // 50 and gives 150. The sum of 300 in the third case is held at 255.
    const Case cases[] = {
        {"black multiply at 128", 255, ModeMultiply, 0, 128, true, 127},
        {"multiply at 255", 200, ModeMultiply, 100, 255, true, 200 * 100 / 255},
        {"add 200 at 255 over 100", 100, ModeAdd, 200, 255, true, 255},
        {"add 200 at 64 over 100", 100, ModeAdd, 200, 64, true, 100 + 64 * 200 / 255},
        {"subtract 200 at 128 over 100", 100, ModeSubtract, 200, 128, true, 0},
        {"subtract 50 at 255 over 100", 100, ModeSubtract, 50, 255, true, 50},
        {"opacity 0 contributes nothing", 100, ModeSubtract, 50, 0, true, 100},
        {"hidden layer contributes nothing", 100, ModeMultiply, 0, 255, false, 100},
    };
    for (const Case& c : cases) {
        TPaper paper;
        ASSERT_TRUE(paper.NewCanvas("NONAME", 70, 70));
        paper.Layers->SetPaperColor(Grey(c.paperGrey));
        paper.Layers->SetMode(0, c.mode);
        paper.Layers->SetOpacity(0, c.opacity);
        paper.Layers->SetVisible(0, c.visible ? 1 : 0);
        paper.Layers->GetImage(0)->Fill(Grey(c.layerGrey));
        paper.Recomposite();
        EXPECT_EQ(paper.Composite.GetPixel(69, 69), 0xFF000000u | Grey(c.expected)) << c.name;
        EXPECT_EQ(paper.Composite.GetPixel(0, 0), 0xFF000000u | Grey(c.expected)) << c.name;
    }
}

TEST_F(PaperWithCanvas, CompositeFollowsTheRuleWithMissingTiles) {
    RandomLayers(paper, 1);
    paper.Layers->SetVisible(1, 0);
    paper.Recomposite();
    EXPECT_EQ(CompositeMismatches(paper), 0);
}

TEST_F(PaperWithCanvas, RectangleRecompositeEqualsFullRecomposite) {
    RandomLayers(paper, 2);
    paper.Recomposite();
    std::mt19937 rng(3);
    struct Rect {
        int32_t x, y, w, h;
    };
    const Rect rects[] = {{10, 20, 30, 40},   {60, 60, 70, 70}, {-20, -20, 50, 50},
                          {140, 120, 80, 80}, {200, 10, 5, 5},  {0, 0, 150, 130},
                          {5, 5, 0, 9}};
    for (const Rect& r : rects) {
        // Change every layer everywhere, then rebuild the rectangle only.
        for (int32_t i = 0; i <= paper.Layers->GetLastIndex(); ++i)
            for (int32_t k = 0; k < 300; ++k)
                paper.Layers->GetImage(i)->SetPixel(int32_t(rng() % 150), int32_t(rng() % 130),
                                                    rng() & 0xFFFFFF);
        // The random edits fall anywhere on the canvas, so a pixel outside the rectangle keeps its
        // earlier value only if the rebuild really stops at the edges.
        TTC before(150, 130);
        paper.Composite.CopyTo(before, 0, 0);
        paper.RecompositeRect(r.x, r.y, r.w, r.h);
        TPaper& p = paper;
        for (int32_t y = 0; y < 130; ++y) {
            for (int32_t x = 0; x < 150; ++x) {
                const bool inside = x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
                const uint32_t want = inside ? ReferencePixel(p, x, y) : before.GetPixel(x, y);
                ASSERT_EQ(p.Composite.GetPixel(x, y), want) << x << "," << y;
            }
        }
        paper.Recomposite();
    }
}

TEST_F(PaperWithCanvas, ShiftedRecompositeOfTheMovePreview) {
    RandomLayers(paper, 4);
    // 150 moves the layer out by its full width, and the last pair would overflow 32-bit position
    // arithmetic; both must leave the neutral colour in place of the layer.
    const std::pair<int32_t, int32_t> shifts[] = {{0, 0},   {17, -9},    {-70, 100},
                                                  {150, 0}, {-9999, 50}, {INT32_MAX, INT32_MIN}};
    for (auto [dx, dy] : shifts) {
        paper.RecompositeShifted(1, dx, dy);
        EXPECT_EQ(CompositeMismatches(paper, 1, dx, dy), 0) << dx << "," << dy;
    }
    // Only the composite moved: the layer itself is where it was.
    paper.Recomposite();
    EXPECT_EQ(CompositeMismatches(paper), 0);
}

// ---- painting ----

namespace {

// A composite whose pixel tells its position.
void PositionPicture(TPaper& paper) {
    // x goes to bits 8 to 15 and y to bits 0 to 7. Each pixel is unique because both sides are
    // below 256.
    for (int32_t y = 0; y < paper.GetHeight(); ++y)
        for (int32_t x = 0; x < paper.GetWidth(); ++x)
            paper.Composite.SetPixel(x, y, 0xFF000000u | uint32_t(x) << 8 | uint32_t(y));
}

} // namespace

TEST_F(PaperWithCanvas, PaintWindowAtZoomLevels) {
    PositionPicture(paper);
    struct Case {
        int32_t level;
        int32_t num, den; // scale as a fraction
    };
    // Whole-number fractions keep the expected values exact: at 3/2 a client of 200 x 160 shows
    // 133 x 106 pixels, which cover 133 * 3 / 2 = 199 by 159. At scale 1 the canvas sets the
    // limit, 150 - 4 = 146 by 128.
    for (const Case c : {Case{0, 1, 1}, Case{1, 3, 2}, Case{2, 2, 1}, Case{4, 4, 1}}) {
        TFakePaintTarget window(200, 160, 0x123456);
        paper.View.ZoomLevel = c.level;
        paper.View.MarginX = 10;
        paper.View.MarginY = 6;
        paper.View.ScrollX = 4;
        paper.View.ScrollY = 2;
        paper.PaintWindow(&window);
        // Shown: Trunc(client / k) pixels, lowered to what the canvas has.
        const int32_t sw = std::min(200 * c.den / c.num, 150 - 4);
        const int32_t sh = std::min(160 * c.den / c.num, 130 - 2);
        const int32_t dw = sw * c.num / c.den, dh = sh * c.num / c.den;
        EXPECT_EQ(window.LastSource, (TPaintRect{4, 2, sw, sh})) << c.level;
        EXPECT_EQ(window.LastTarget, (TPaintRect{10, 6, dw, dh})) << c.level;
        for (int32_t ty = 0; ty < 160; ++ty) {
            for (int32_t tx = 0; tx < 200; ++tx) {
                const int32_t i = tx - 10, j = ty - 6;
                uint32_t want = 0x123456;
                // A target pixel takes its source pixel by truncated division, so at scale 2 the
                // first two columns of the rectangle both show source column 4.
                if (i >= 0 && j >= 0 && i < dw && j < dh)
                    want = paper.Composite.GetPixel(4 + i * sw / dw, 2 + j * sh / dh);
                ASSERT_EQ(window.Pixel(tx, ty), want) << c.level << ": " << tx << "," << ty;
            }
        }
        // The view canvas is for turned and reduced views only.
        EXPECT_EQ(paper.ViewCanvas.Width, 4);
    }
    paper.PaintWindow(nullptr);
}

TEST_F(PaperWithCanvas, PaintRectAtZoomLevels) {
    PositionPicture(paper);
    paper.View.MarginX = 3;
    paper.View.MarginY = 5;
    struct Case {
        int32_t level, x, y, w, h;
        TPaintRect source, target;
    };
    // Position and size are scaled apart and each truncated: at 3/2, x 11 gives 16 and width 31
    // gives 46, then the margin is added to the position.
    const Case cases[] = {
        {0, 10, 20, 30, 40, {10, 20, 30, 40}, {13, 25, 30, 40}},
        {1, 11, 21, 31, 41, {11, 21, 31, 41}, {3 + 16, 5 + 31, 46, 61}},
        {2, 10, 20, 30, 40, {10, 20, 30, 40}, {23, 45, 60, 80}},
        // Reaching below and right of the canvas: only to its last row and column.
        {0, 140, 100, 50, 60, {140, 100, 10, 30}, {143, 105, 10, 30}},
        // Negative corners are raised to 0; the size is only lowered at the far edge.
        {0, -5, -5, 20, 20, {0, 0, 20, 20}, {3, 5, 20, 20}},
    };
    for (const Case& c : cases) {
        TFakePaintTarget window(600, 500);
        paper.View.ZoomLevel = c.level;
        paper.PaintRect(&window, c.x, c.y, c.w, c.h);
        EXPECT_EQ(window.CopyCount, 1);
        EXPECT_EQ(window.LastSource, c.source) << c.level;
        EXPECT_EQ(window.LastTarget, c.target) << c.level;
    }
    TFakePaintTarget window(600, 500);
    paper.View.ZoomLevel = 0;
    // Column 150 is the first beyond the canvas, so nothing is left to copy; a zero width and a
    // null target end the same way.
    paper.PaintRect(&window, 150, 0, 10, 10);
    paper.PaintRect(&window, 0, 0, 0, 10);
    paper.PaintRect(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(window.CopyCount, 0);
}

// A half turn at scale 1 shows the picture upside down about the centre.
TEST_F(PaperWithCanvas, TurnedViewPaintsThroughTheViewCanvas) {
    // Cells of 10 x 10 pixels, each its own colour; sampled at the cell centres.
    for (int32_t y = 0; y < 130; ++y)
        for (int32_t x = 0; x < 150; ++x)
            paper.Composite.SetPixel(x, y, 0xFF000000u | uint32_t(x / 10) << 8 | uint32_t(y / 10));
    // The centre point of the image goes to the middle of the window, 150, 100. With cells of 10
    // pixels a sample at the cell centre allows a few pixels of rounding in the turn.
    paper.View.SetAngle(3.14159265f);
    paper.View.SetCenter(75, 65);
    TFakePaintTarget window(300, 200);
    paper.PaintWindow(&window);
    // The view canvas takes the size of the window, here 300 x 200, and later shrinks to 100 wide
    // for the small one.
    EXPECT_EQ(paper.ViewCanvas.Width, 300);
    EXPECT_EQ(paper.ViewCanvas.Height, 200);
    for (int32_t cy = 0; cy < 13; ++cy) {
        for (int32_t cx = 0; cx < 15; ++cx) {
            // Image point p shows at centre + (centre - p).
            const int32_t tx = 150 + (75 - (cx * 10 + 5)), ty = 100 + (65 - (cy * 10 + 5));
            // The first cell, centred at 5, 5, is looked for at 220, 160, the far corner from
            // where it started.
            ASSERT_EQ(window.Pixel(tx, ty), 0xFF000000u | uint32_t(cx) << 8 | uint32_t(cy))
                << cx << "," << cy;
        }
    }
    // Beyond the picture: the margin grey.
    EXPECT_EQ(window.Pixel(5, 5), 0xFF000000u | MarginColor);
    EXPECT_EQ(window.Pixel(295, 195), 0xFF000000u | MarginColor);

    // A rectangle repaints the square around its centre, half-diagonal plus one.
    paper.Composite.FillRect(50, 50, 10, 10, 0xFFABCDEF);
    paper.PaintRect(&window, 50, 50, 10, 10);
    // Half the diagonal covers the rectangle at any angle: 14.14 / 2 is cut to 7 and the extra
    // pixel makes up for it, so d is 8 and the square 16 wide.
    const int32_t d = Trunc(10.0f * std::sqrt(2.0f) / 2.0f) + 1;
    EXPECT_EQ(window.LastTarget.W, 2 * d);
    EXPECT_EQ(window.LastTarget, window.LastSource);
    // The centre of the filled rectangle, 55, 55, lands at 170, 110 after the half turn.
    EXPECT_EQ(window.Pixel(150 + 75 - 55, 100 + 65 - 55), 0xFFABCDEF);

    // A reduced view goes the same way.
    paper.View.SetAngle(0);
    // With no angle left, the negative zoom level alone must lead through the view canvas.
    paper.View.ZoomLevel = -1;
    paper.View.ScrollX = 0;
    paper.View.MarginX = 0;
    TFakePaintTarget small(100, 80);
    paper.PaintWindow(&small);
    EXPECT_EQ(paper.ViewCanvas.Width, 100);
    EXPECT_EQ(small.CopyCount, 1);
}

// ---- the stroke road ----

namespace {

struct TBrushCase {
    const char* name;
    uint8_t kind;
};
const TBrushCase BrushKinds[] = {{"pen", bkPen},
                                 {"watercolour", bkWatercolor},
                                 {"blur", bkBlur},
                                 {"eraser", bkEraser},
                                 {"new blur", bkBlur2}};

// Brush values that are no multiples of 1/256, as a brush window leaves them.
void SetBrush(TStroke& brush, uint8_t kind, int32_t layer) {
    brush.SetKind(kind);
    brush.SetLayer(layer);
    brush.SetColor(0x3060C0);
    brush.SetIfSize(1);
    brush.SetIfTransparency(1);
    brush.SetIfEdge(1);
    // 33.3 * 256 is 8524.8, so a value kept in 256ths differs from the one set here; a live stroke
    // and its replay are sure to agree only if both use the same rounded values.
    brush.SetMin(33.3f);
    brush.SetWidth(6.7f);
    brush.SetGamma(1.37f);
    brush.SetEffect(47.7f);
    brush.SetEnv(21.1f);
    brush.SetSpeed(3.3f);
}

struct TSample {
    float x, y, p;
};

// A wavy path with fractional positions and pressures.
std::vector<TSample> Path(float x0, float y0, int32_t n) {
    std::vector<TSample> path;
    for (int32_t i = 0; i < n; ++i)
        path.push_back({x0 + 3.3f * float(i), y0 + 9.7f * std::sin(0.4f * float(i)),
                        0.2f + 0.6f * std::fabs(std::sin(0.23f * float(i)))});
    return path;
}

// A picture to paint on: stripes on layer 0 so the blurs and the watercolour see edges.
void Stripes(TPaper& paper) {
    // The pattern is made of cells 6 wide and 9 high: (0, 0) is light, (6, 0) blue, (6, 9) light
    // again.
    TBlockImage& img = *paper.Layers->GetImage(0);
    for (int32_t y = 0; y < paper.GetHeight(); ++y)
        for (int32_t x = 0; x < paper.GetWidth(); ++x)
            img.SetPixel(x, y, ((x / 6 + y / 9) % 2) ? 0xFF2050A0u : 0xFFF0E0C0u);
    Reload(paper);
    paper.Recomposite();
}

// Paints the path as the pen input does: a last point with pressure 0 at the pen-up.
TRect PaintPath(TPaper& paper, TStroke& brush, const std::vector<TSample>& path,
                IPaintTarget* window = nullptr, TEventPacket* record = nullptr) {
    // The record gets the unrounded values, the same ones the paper gets, and any rounding happens
    // behind each of the two calls. The path must not be empty.
    if (record) record->BeginStroke(brush, path[0].x, path[0].y, path[0].p);
    paper.BeginStroke(brush, path[0].x, path[0].y, path[0].p);
    // Runs one step past the path: at i == size the last position is sent again with pressure 0.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        const TSample s = i < path.size() ? path[i] : TSample{path.back().x, path.back().y, 0};
        if (record) record->AddStrokePoint(s.x, s.y, s.p);
        paper.StrokeTo(brush, window, s.x, s.y, s.p);
    }
    if (record) record->EndStroke();
    return paper.EndStroke(brush, window);
}

} // namespace

TEST_F(PaperWithCanvas, StrokeOfEachKindCommitsAndUndoesExactly) {
    for (const TBrushCase& k : BrushKinds) {
        ASSERT_TRUE(paper.NewCanvas("NONAME", 150, 130));
        Stripes(paper);
        TBlockImage before(150, 130);
        paper.Layers->GetImage(0)->CloneTo(before);
        TStroke brush;
        SetBrush(brush, k.kind, 0);
        brush.SetWidth(9.0f);
        // Starts at x = -6.5 and ends at -6.5 + 29 * 3.3 = 89.2, so the box is cut at 0 on the
        // left and, with the brush's reach, is wider than 90.
        const std::vector<TSample> path = Path(-6.5f, 40.2f, 30);
        TFakePaintTarget window(150, 130);

        ASSERT_TRUE(paper.BeginStroke(brush, path[0].x, path[0].y, path[0].p)) << k.name;
        EXPECT_TRUE(paper.IsStrokeOpen(brush));
        EXPECT_TRUE(paper.Layers->GetWorkCache().IsLocked(0));
        for (std::size_t i = 1; i < path.size(); ++i)
            paper.StrokeTo(brush, &window, path[i].x, path[i].y, path[i].p);
        paper.StrokeTo(brush, &window, path.back().x, path.back().y, 0);
        // The layer keeps its pre-stroke pixels until the end; the window shows the stroke.
        EXPECT_TRUE(SameImage(*paper.Layers->GetImage(0), before)) << k.name;
        EXPECT_GT(window.CopyCount, 0) << k.name;
        // The composite already shows the stroke while the reference reads the untouched layer, so
        // they must differ.
        EXPECT_NE(CompositeMismatches(paper), 0) << k.name;

        const TRect box = paper.EndStroke(brush, &window);
        EXPECT_FALSE(paper.IsStrokeOpen(brush));
        // The box reaches beyond the left edge of the canvas, not below 0.
        EXPECT_EQ(box.X, 0) << k.name;
        EXPECT_GT(box.W, 90) << k.name;
        TFlowImage& cache = paper.Layers->GetWorkCache();
        EXPECT_FALSE(cache.IsLocked(0));
        // The freed slot is ready for the next stroke: its coverage is empty and its image equals
        // the committed layer. Coverage left behind would show up in the next stroke.
        EXPECT_TRUE(ChannelClear(*cache.FindChannel(0))) << k.name;
        EXPECT_TRUE(SameImage(*cache.FindImage(0), *paper.Layers->GetImage(0))) << k.name;
        EXPECT_FALSE(SameImage(*paper.Layers->GetImage(0), before)) << k.name;
        // The composite shown during the stroke is the committed picture.
        EXPECT_EQ(CompositeMismatches(paper), 0) << k.name;

        ASSERT_EQ(paper.Layers->GetLayer(0)->GetUndoCount(), 1);
        paper.Layers->Undo(0);
        EXPECT_TRUE(SameImage(*paper.Layers->GetImage(0), before)) << k.name;
        // Undo has to bring the working copy back as well, or the next stroke would start from the
        // undone pixels.
        EXPECT_TRUE(SameImage(*cache.FindImage(0), before)) << k.name;
    }
}

// The working rectangle is recomputed from the pre-stroke pixels at every refresh.
TEST(PaperStroke, ExtraRefreshesChangeNothing) {
    // Two papers get the same stroke, one with two extra refreshes of the whole canvas after each
    // point. If a refresh painted on its own earlier result, the coverage would count several
    // times and the images would part.
    for (const TBrushCase& k : BrushKinds) {
        TPaper plain, refreshed;
        TStroke a, b;
        for (TPaper* p : {&plain, &refreshed}) {
            ASSERT_TRUE(p->NewCanvas("NONAME", 150, 130));
            Stripes(*p);
        }
        SetBrush(a, k.kind, 0);
        SetBrush(b, k.kind, 0);
        const std::vector<TSample> path = Path(12, 70, 25);
        plain.BeginStroke(a, path[0].x, path[0].y, path[0].p);
        refreshed.BeginStroke(b, path[0].x, path[0].y, path[0].p);
        for (const TSample& s : path) {
            plain.StrokeTo(a, nullptr, s.x, s.y, s.p);
            refreshed.StrokeTo(b, nullptr, s.x, s.y, s.p);
            refreshed.RefreshStrokeRect(nullptr, b, 0, 0, 150, 130);
            refreshed.RefreshStrokeRect(nullptr, b, 0, 0, 150, 130);
        }
        plain.EndStroke(a, nullptr);
        refreshed.EndStroke(b, nullptr);
        EXPECT_TRUE(SameImage(*plain.Layers->GetImage(0), *refreshed.Layers->GetImage(0)))
            << k.name;
        EXPECT_EQ(CompositeMismatches(refreshed), 0) << k.name;
    }
}

TEST_F(PaperWithCanvas, PenCrossingItselfDoesNotDarken) {
    TStroke brush;
    SetBrush(brush, bkPen, 0);
    brush.SetIfTransparency(0);
    brush.SetIfSize(0);
    brush.SetColor(0x000000);
    brush.SetWidth(4.0f);
    // Across, back and across again at full pressure.
    const std::vector<TSample> path = {{20, 60, 1},  {60, 60, 1}, {100, 60, 1}, {100, 64, 1},
                                       {60, 60, 1},  {20, 56, 1}, {60, 20, 1},  {60, 60, 1},
                                       {60, 100, 1}, {60, 110, 1}};
    PaintPath(paper, brush, path);
    // Where the coverage is full the colour is the same however often it was crossed.
    const uint32_t centre = paper.Layers->GetImage(0)->GetPixel(60, 60);
    // The path passes (60, 60) three times but (40, 60) once exactly and once two pixels off, so
    // paint that added up would make the two differ.
    const uint32_t along = paper.Layers->GetImage(0)->GetPixel(40, 60);
    EXPECT_EQ(centre & 0xFFFFFF, along & 0xFFFFFF);
}

// The mend: what the live stroke paints is what its recorded bytes reproduce.
TEST(PaperStroke, LivePaintsWhatTheRecordReplays) {
    for (const TBrushCase& k : BrushKinds) {
        TPaper live, replayed;
        ASSERT_TRUE(live.NewCanvas("NONAME", 150, 130));
        ASSERT_TRUE(replayed.NewCanvas("NONAME", 150, 130));
        Stripes(live);
        Stripes(replayed);
        TBlockImage before(150, 130);
        live.Layers->GetImage(0)->CloneTo(before);

        TStroke brush;
        SetBrush(brush, k.kind, 0);
        TEventPacket record;
        PaintPath(live, brush, Path(10.6f, 60.3f, 35), nullptr, &record);
        // A second stroke of the same brush starts from the same values again.
        brush.SetWidth(11.11f);
        PaintPath(live, brush, Path(30.2f, 20.9f, 20), nullptr, &record);

        TStroke replayBrush;
        replayBrush.SetWidth(99.0f); // whatever it held before
        record.Stream.ReadPos = 0;
        for (int stroke = 0; stroke < 2; ++stroke) {
            uint16_t code = 0;
            // The event code doubles as the brush kind and stands in front of the stroke's own
            // values, so it is read before ReadStrokeStart.
            ASSERT_TRUE(record.ReadCode(code));
            replayBrush.SetKind(uint8_t(code));
            float x = 0, y = 0, p = 0;
            ASSERT_TRUE(record.ReadStrokeStart(replayBrush, x, y, p));
            replayed.BeginStroke(replayBrush, x, y, p);
            // Reading the end of the stroke clears StrokeOpen. A missing point fails the
            // assertion, which returns from the test, so a record cut short cannot loop for ever.
            while (record.StrokeOpen) {
                ASSERT_NE(record.ReadStrokePoint(x, y, p), TPointRead::Missing);
                replayed.StrokeTo(replayBrush, nullptr, x, y, p);
            }
            replayed.EndStroke(replayBrush, nullptr);
        }
        EXPECT_TRUE(SameImage(*live.Layers->GetImage(0), *replayed.Layers->GetImage(0))) << k.name;
        EXPECT_TRUE(SameRaster(live.Composite, replayed.Composite)) << k.name;
        EXPECT_FALSE(SameImage(*live.Layers->GetImage(0), before)) << k.name;
        // Undo entries are the same too.
        live.Layers->Undo(0);
        // One undo takes back the second stroke only, so the images after the first are compared
        // too.
        replayed.Layers->Undo(0);
        EXPECT_TRUE(SameImage(*live.Layers->GetImage(0), *replayed.Layers->GetImage(0))) << k.name;
    }
}

TEST(PaperStroke, BrushSamplesFollowTheRecordedValues) {
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 100, 100));
    TStroke brush;
    SetBrush(brush, bkPen, 0);
    paper.BeginStroke(brush, 10.7f, 20.2f, 0.5f);
    paper.StrokeTo(brush, nullptr, 15.9f, 25.5f, 0.33337f);
    // Positions are cut to whole pixels, 15.9 to 15 and 25.5 to 25, and pressure to its stored
    // steps, as a replay would deliver them. Index 0 is the newest sample.
    EXPECT_EQ(brush.GetX(0), 15.0f);
    EXPECT_EQ(brush.GetY(0), 25.0f);
    EXPECT_EQ(brush.GetPressure(0), QuantizePressure(0.33337f));
    // The brush's own values are left as the user set them.
    EXPECT_EQ(brush.Width, 6.7f);
    paper.EndStroke(brush, nullptr);
}

TEST_F(PaperWithCanvas, StrokeOutsideTheStackDoesNothing) {
    TStroke brush;
    SetBrush(brush, bkPen, 3);
    EXPECT_FALSE(paper.BeginStroke(brush, 10, 10, 1));
    EXPECT_FALSE(paper.IsStrokeOpen(brush));
    paper.StrokeTo(brush, nullptr, 20, 20, 1);
    EXPECT_EQ(paper.EndStroke(brush, nullptr), TRect{});
    brush.SetLayer(-1);
    EXPECT_FALSE(paper.BeginStroke(brush, 10, 10, 1));
    EXPECT_EQ(paper.Layers->GetLayer(0)->GetUndoCount(), 0);
}

// With every slot locked a stroke consumes its points and changes nothing.
TEST_F(PaperWithCanvas, StrokeWithoutSlotPaintsPushesAndCommitsNothing) {
    ASSERT_TRUE(paper.Layers->AddLayer(ModeMultiply));
    TStroke first, second;
    SetBrush(first, bkPen, 1);
    SetBrush(second, bkEraser, 0);
    // The cache has one slot here, and this stroke locks it for layer 1.
    ASSERT_TRUE(paper.BeginStroke(first, 20, 20, 1));
    TBlockImage work(150, 130);
    paper.Layers->GetWorkCache().FindImage(1)->CloneTo(work);

    EXPECT_FALSE(paper.BeginStroke(second, 30, 30, 1));
    // False from BeginStroke is not the end here: the stroke is open without a slot, so its points
    // are taken and it still needs EndStroke. After a false for a layer outside the stack no
    // stroke is open.
    EXPECT_TRUE(paper.IsStrokeOpen(second));
    EXPECT_FALSE(paper.StrokeHasSlot(second));
    TFakePaintTarget window(150, 130);
    for (int32_t i = 0; i < 10; ++i) paper.StrokeTo(second, &window, 30.0f + 5 * i, 30, 1);
    EXPECT_EQ(window.CopyCount, 0);
    EXPECT_EQ(paper.EndStroke(second, &window), TRect{});
    EXPECT_EQ(paper.Layers->GetLayer(0)->GetUndoCount(), 0);
    EXPECT_TRUE(SameImage(*paper.Layers->GetWorkCache().FindImage(1), work));
    EXPECT_TRUE(paper.Layers->GetWorkCache().IsLocked(1));

    // Two strokes never share one slot either.
    TStroke third;
    SetBrush(third, bkPen, 1);
    // The layer is already in the cache, but its slot belongs to the first stroke, so finding it
    // must not count as getting it.
    EXPECT_FALSE(paper.BeginStroke(third, 30, 30, 1));
    paper.EndStroke(third, nullptr);
    // Ending a stroke without a slot must not free the slot of another one.
    EXPECT_TRUE(paper.Layers->GetWorkCache().IsLocked(1));

    paper.StrokeTo(first, nullptr, 60, 20, 1);
    EXPECT_NE(paper.EndStroke(first, nullptr), TRect{});
    EXPECT_EQ(paper.Layers->GetLayer(1)->GetUndoCount(), 1);
}

// A network document: one slot per member, strokes interleaved point by point.
TEST_F(PaperWithCanvas, InterleavedStrokesOnTheirOwnSlots) {
    // Enough slots for both layers must exist before the strokes begin, otherwise the second would
    // open without one.
    paper.Layers->GetWorkCache().SetSlotCount(4);
    ASSERT_TRUE(paper.Layers->AddLayer(ModeMultiply));
    paper.SetNetState(nsNetworking);
    TStroke a, b;
    SetBrush(a, bkPen, 0);
    SetBrush(b, bkPen, 1);
    b.SetColor(0xFF0000);
    ASSERT_TRUE(paper.BeginStroke(a, 10, 30, 1));
    ASSERT_TRUE(paper.BeginStroke(b, 10, 80, 1));
    for (int32_t i = 1; i < 20; ++i) {
        // The two strokes take turns, so neither may keep its state in a place the other uses. The
        // last x is 10 + 6 * 19 = 124, where the pen-up below follows.
        paper.StrokeTo(a, nullptr, 10.0f + 6 * i, 30, 1);
        paper.StrokeTo(b, nullptr, 10.0f + 6 * i, 80, 1);
    }
    paper.StrokeTo(a, nullptr, 124, 30, 0);
    paper.StrokeTo(b, nullptr, 124, 80, 0);
    paper.EndStroke(a, nullptr);
    paper.EndStroke(b, nullptr);
    EXPECT_NE(paper.Layers->GetImage(0)->GetPixel(60, 30) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(paper.Layers->GetImage(0)->GetPixel(60, 80) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(paper.Layers->GetImage(1)->GetPixel(60, 80) & 0xFFFFFF, 0xFFFFFFu);
    // Networked, the end of each stroke refreshes its box: the composite is whole.
    EXPECT_EQ(CompositeMismatches(paper), 0);
}

TEST_F(PaperWithCanvas, AbortedStrokeFreesItsSlotAndLeavesNoTrace) {
    Stripes(paper);
    TBlockImage before(150, 130);
    paper.Layers->GetImage(0)->CloneTo(before);
    // One canvas serves all kinds in turn, so a trace left by one abort would also show in the
    // next.
    for (const TBrushCase& k : BrushKinds) {
        TStroke brush;
        SetBrush(brush, k.kind, 0);
        const std::vector<TSample> path = Path(20, 50, 15);
        paper.BeginStroke(brush, path[0].x, path[0].y, path[0].p);
        for (const TSample& s : path) paper.StrokeTo(brush, nullptr, s.x, s.y, s.p);
        TFakePaintTarget window(150, 130);
        paper.AbortStroke(brush, &window);
        EXPECT_FALSE(paper.IsStrokeOpen(brush));
        TFlowImage& cache = paper.Layers->GetWorkCache();
        EXPECT_FALSE(cache.IsLocked(0));
        EXPECT_TRUE(ChannelClear(*cache.FindChannel(0))) << k.name;
        EXPECT_TRUE(SameImage(*cache.FindImage(0), before)) << k.name;
        EXPECT_TRUE(SameImage(*paper.Layers->GetImage(0), before)) << k.name;
        EXPECT_EQ(paper.Layers->GetLayer(0)->GetUndoCount(), 0);
        EXPECT_EQ(CompositeMismatches(paper), 0) << k.name;
        EXPECT_GT(window.CopyCount, 0);
    }
}

// Replayed coordinates near the 16-bit limits and drags far into the margins.
TEST_F(PaperWithCanvas, StrokeFarOutsideTheCanvasIsSafe) {
    struct Case {
        std::vector<TSample> path;
    };
    // The first path crosses the canvas over the full range, the second enters and leaves it
    // sideways, the third never comes near.
    const Case cases[] = {
        {{{-32767, -32767, 1}, {32767, 32767, 1}}},
        {{{-3000, 60, 1}, {-2000, 60, 1}, {140, 60, 1}, {9000, 60, 1}}},
        {{{32000, 32000, 1}, {32767, 32760, 1}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(paper.NewCanvas("NONAME", 150, 130));
        TStroke brush;
        SetBrush(brush, bkPen, 0);
        brush.SetWidth(3.0f);
        PaintPath(paper, brush, c.path);
        EXPECT_EQ(paper.Layers->GetLayer(0)->GetUndoCount(), 1);
        paper.Layers->Undo(0);
        // Undo must drop the tiles the stroke made, not just blank them, so the layer takes no
        // more memory than before.
        EXPECT_EQ(paper.Layers->GetImage(0)->TileCount(), 0);
    }
}

TEST_F(PaperWithCanvas, RefreshRectangleIsClippedToTheCanvas) {
    TStroke brush;
    SetBrush(brush, bkPen, 0);
    struct Case {
        int32_t l, t, r, b;
        int copies;
        TPaintRect source;
    };
    // Right and bottom are exclusive: -5 to 10 leaves 0 to 10, 10 pixels. A left edge of 150
    // equals the width and is already empty. Unlike in PaintRect, the cut at the near edge does
    // shorten the rectangle.
    const Case cases[] = {
        {151, 10, 170, 20, 0, {}},
        {-20, 10, -1, 20, 0, {}},
        {10, -30, 20, -1, 0, {}},
        {10, 131, 20, 140, 0, {}},
        {150, 10, 170, 20, 0, {}},
        {140, 120, 170, 150, 1, {140, 120, 10, 10}},
        {-5, -5, 10, 10, 1, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        TFakePaintTarget window(150, 130);
        paper.RefreshStrokeRect(&window, brush, c.l, c.t, c.r, c.b);
        EXPECT_EQ(window.CopyCount, c.copies) << c.l << "," << c.t;
        if (c.copies) {
            EXPECT_EQ(window.LastSource, c.source);
        }
    }
}

// The preview image kept by rectangles equals a whole reduction of the composite.
TEST_F(PaperWithCanvas, PreviewImageFollowsTheStroke) {
    // 150 x 130 to 45 x 39 is a step of 10/3 each way, so the edges of stroke rectangles fall
    // inside preview pixels, and those covered in part must be updated too.
    paper.PreviewImage.SetSize(45, 39);
    paper.Recomposite();
    paper.UpdateThumbnail();
    TStroke brush;
    SetBrush(brush, bkPen, 0);
    brush.SetWidth(8);
    PaintPath(paper, brush, Path(5, 60, 40));
    TTC whole(45, 39);
    paper.Composite.ShrinkTo(whole);
    EXPECT_TRUE(SameRaster(paper.PreviewImage, whole));
    // This pixel must be coloured, which shows that the comparison above was not between two blank
    // images.
    EXPECT_NE(whole.GetPixel(20, 18) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(Paper, MemoryFigureOfANewDocument) {
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 480, 320));
    const int64_t layers = paper.Layers->GetUsedBytes() + paper.Layers->GetUndoBytes();
    // 614400 is 480 * 320 pixels at four bytes each, the composite. The layer and undo bytes are
    // added as the stack reports them, so the figure follows them.
    EXPECT_EQ(paper.GetMemoryUsage(), 614400 + 64 + layers);
}
