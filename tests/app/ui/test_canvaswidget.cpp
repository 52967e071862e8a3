/*
 * Checks how a canvas widget keeps its image in step with its client size, writes copied and
 * filled rectangles into it, and collects the written area as a dirty region until a paint event.
 * Most tests work on a widget that is not shown, so the dirty region stays readable after a write.
 * Source blocks carry pixel values that encode their own coordinates, so a wrong offset, scale or
 * row order shows up as a wrong value. The last test shows the widget and follows the dirty region
 * through to painting.
 */
#include "app/ui/CanvasWidget.h"

#include "engine/TrueCnvs.h"

#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace velmora;

namespace {

// An RGB32 image reports its pixels as opaque, so the alpha byte must be set here for comparisons
// with At to hold.
constexpr uint32_t Grey = 0xFF000000u | MarginColor;

// A canvas that remembers the regions its paint events covered.
class TRecordingCanvas : public TCanvasWidget {
public:
    std::vector<QRegion> Painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        Painted.push_back(event->region());
        TCanvasWidget::paintEvent(event);
    }
};

// A w x h block whose pixel (x, y) is x + 16 y, without alpha; rows top-down,
// or bottom-up in memory.
struct Block {
    Block(int32_t w, int32_t h, bool bottomUp = false) : Pixels(std::size_t(w * h)) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                Pixels[std::size_t((bottomUp ? h - 1 - y : y) * w + x)] = uint32_t(x + 16 * y);
        // Rows points into Pixels at the top row, so the Block must stay in place while Rows is
        // used. For a 4 x 3 bottom-up block the top row starts at index 8 and the stride is -4,
        // which leads down to index 0.
        Rows = {Pixels.data() + (bottomUp ? (h - 1) * w : 0), bottomUp ? -w : w, w, h};
    }
    std::vector<uint32_t> Pixels;
    TPixelRows Rows;
};

uint32_t At(const TCanvasWidget& c, int x, int y) {
    return c.Image().pixel(x, y);
}

// Every pixel outside rect is still the margin grey.
int ChangedOutside(const TCanvasWidget& c, const QRect& rect) {
    int changed = 0;
    for (int y = 0; y < c.Image().height(); ++y)
        for (int x = 0; x < c.Image().width(); ++x)
            if (!rect.contains(x, y) && At(c, x, y) != Grey) ++changed;
    return changed;
}

} // namespace

TEST(CanvasWidget, TheImageFollowsTheClientSize) {
    TCanvasWidget canvas;
    canvas.resize(40, 30);
    EXPECT_EQ(canvas.ClientSize(), (TPaintSize{40, 30}));
    EXPECT_EQ(canvas.Image().format(), QImage::Format_RGB32);
    EXPECT_EQ(canvas.Image().size(), QSize(40, 30));
    // An empty QRect contains no point, so here the whole image is checked.
    EXPECT_EQ(ChangedOutside(canvas, QRect()), 0);

    canvas.FillRect({0, 0, 40, 30}, 0x102030);
    canvas.resize(50, 20);
    EXPECT_EQ(canvas.ClientSize(), (TPaintSize{50, 20}));
    // Going from 40 x 30 to 50 x 20 keeps the common 40 x 20 part. (39, 19) is its last pixel and
    // column 40 is the first new one.
    EXPECT_EQ(At(canvas, 39, 19), 0xFF102030u);
    EXPECT_EQ(At(canvas, 40, 0), Grey);
}

TEST(CanvasWidget, ACopyWritesExactlyItsPixelsAndAsksForThatRectangle) {
    struct Case {
        const char* name;
        TPaintRect src, dst;
        bool bottomUp;
        QRect written;
    };
    const std::vector<Case> cases = {
        {"plain", {1, 1, 3, 2}, {5, 6, 3, 2}, false, {5, 6, 3, 2}},
        {"doubled", {1, 1, 2, 2}, {5, 6, 4, 4}, false, {5, 6, 4, 4}},
        {"bottom-up rows", {0, 0, 4, 3}, {0, 0, 4, 3}, true, {0, 0, 4, 3}},
        {"past the right and bottom edges", {0, 0, 3, 3}, {38, 28, 6, 6}, false, {38, 28, 2, 2}},
        {"past the left and top edges", {0, 0, 4, 3}, {-2, -1, 4, 3}, false, {0, 0, 2, 2}},
        {"outside", {0, 0, 4, 3}, {40, 0, 4, 3}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCanvasWidget canvas;
        canvas.resize(40, 30);
        const Block block(4, 3, c.bottomUp);
        canvas.CopyRect(block.Rows, c.src, c.dst);
        EXPECT_EQ(canvas.DirtyRegion(), QRegion(c.written));
        EXPECT_EQ(ChangedOutside(canvas, c.written), 0);
        for (int y = c.written.top(); y <= c.written.bottom(); ++y) {
            for (int x = c.written.left(); x <= c.written.right(); ++x) {
                // The offset counts from the unclipped destination, so a copy cut off at the left
                // starts further into the source. Multiplying before the integer division keeps
                // the scale: in the doubled case x = 5 and 6 give column 1, x = 7 and 8 give
                // column 2.
                const int sx = c.src.X + (x - c.dst.X) * c.src.W / c.dst.W;
                const int sy = c.src.Y + (y - c.dst.Y) * c.src.H / c.dst.H;
                EXPECT_EQ(At(canvas, x, y), 0xFF000000u | uint32_t(sx + 16 * sy)) << x << "," << y;
            }
        }
    }
}

TEST(CanvasWidget, AFillWritesItsPartOfTheClient) {
    TCanvasWidget canvas;
    canvas.resize(40, 30);
    // Columns -5 to 4 and rows -5 to 2 are asked for, which leaves 5 x 3 pixels inside the client.
    canvas.FillRect({-5, -5, 10, 8}, 0x123456);
    const QRect written(0, 0, 5, 3);
    EXPECT_EQ(canvas.DirtyRegion(), QRegion(written));
    EXPECT_EQ(ChangedOutside(canvas, written), 0);
    EXPECT_EQ(At(canvas, 0, 0), 0xFF123456u);
    EXPECT_EQ(At(canvas, 4, 2), 0xFF123456u);

    // A fill of width 0 and one wholly beyond the right edge must not add to the dirty region.
    canvas.FillRect({10, 10, 0, 5}, 0x123456);
    canvas.FillRect({50, 10, 5, 5}, 0x123456);
    EXPECT_EQ(canvas.DirtyRegion(), QRegion(written));
}

TEST(CanvasWidget, PaintsTheWrittenRegionsFromTheImage) {
    TRecordingCanvas canvas;
    canvas.resize(40, 30);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    QCoreApplication::processEvents();
    // Showing the window causes paints of its own, which must be handled and dropped before the
    // writes are measured.
    canvas.Painted.clear();

    const Block block(4, 3);
    canvas.CopyRect(block.Rows, {0, 0, 4, 3}, {2, 3, 4, 3});
    canvas.FillRect({20, 10, 5, 6}, 0x00FF00);
    const QRegion written = QRegion(2, 3, 4, 3) + QRegion(20, 10, 5, 6);
    EXPECT_EQ(canvas.DirtyRegion(), written);

    // Waits up to about 5 seconds, as the paint arrives through the event loop. Qt may split it
    // over several events, so the regions are united before comparing.
    for (int i = 0; i < 500 && canvas.Painted.empty(); ++i) QTest::qWait(10);
    ASSERT_FALSE(canvas.Painted.empty());
    QRegion painted;
    for (const QRegion& r : canvas.Painted) painted += r;
    EXPECT_EQ(painted, written);
    EXPECT_TRUE(canvas.DirtyRegion().isEmpty());
}
