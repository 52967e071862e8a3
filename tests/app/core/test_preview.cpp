/*
 * Checks the small preview of a picture, from its geometry up to the pane that paints it and
 * scrolls the document. The first tests feed plain numbers to the functions that fit the picture,
 * compute the frame of the visible part and turn a cursor point into a scroll target. The pane
 * tests then join these steps through a fake face, host, screen and document. There a rebuild
 * shows as a new entry in Placed, and effects on the document show in its recorded calls. A drag
 * runs as ButtonDown, MouseMove, then TrackDrag, which does the actual scrolling.
 */
#include "app/core/Preview.h"

#include "app/core/SettingsSchema.h"
#include "platform/FakePaintTarget.h"
#include "platform/FakeScreen.h"
#include "platform/FakeSettings.h"

#include "FakePanel.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr uint32_t Red = PreviewFrameColor;

struct FitCase {
    int32_t W, H, cw, ch;
    TPaintRect expected;
};

TEST(PreviewFit, KeepsTheAspectInExactIntegers) {
    // The tighter side fills and the other follows: 110 * 320 / 480 gives 73 in integers. The
    // halves are taken separately when centring, so the left is 120 / 2 - 73 / 2 = 60 - 36 = 24,
    // where (120 - 73) / 2 would give 23. An empty or negative client gives the empty rectangle.
    const FitCase cases[] = {
        {480, 320, 120, 110, {0, 15, 120, 80}}, // the width fills
        {320, 480, 120, 110, {24, 0, 73, 110}}, // the height fills, centred across
        {100, 166, 50, 83, {0, 0, 50, 83}},     // exactly the client's aspect
        {1, 5000, 120, 110, {60, 0, 1, 110}},   // a column at least 1 wide
        {5000, 1, 120, 110, {0, 55, 120, 1}},   // a row at least 1 high
        {480, 320, 0, 110, {}},                 // empty client
        {480, 320, 120, -3, {}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " in " << c.cw << "x" << c.ch);
        EXPECT_EQ(FitPreview(c.W, c.H, c.cw, c.ch), c.expected);
    }
}

TDisplay View(int32_t zoom, int32_t marginX, int32_t scrollX, int32_t marginY = 0,
              int32_t scrollY = 0) {
    TDisplay v;
    v.ZoomLevel = zoom;
    v.MarginX = marginX;
    v.ScrollX = scrollX;
    v.MarginY = marginY;
    v.ScrollY = scrollY;
    return v;
}

TEST(PreviewFrame, UnturnedRectangleIsClampedToThePicture) {
    // W 480 shown 120 x 80: k = 1/4.
    struct Case {
        TDisplay view;
        int32_t cw, ch;
        double x0, x1, y0, y1;
    };
    // An edge is (scroll - margin) / scale * k, and the far edge adds the client size first. In
    // the first row x runs from 100 / 4 = 25 to 500 / 4 = 125, cut to 119, the last column. In the
    // second, x ends at (400 - 40) / 2 / 4 = 45.
    const Case cases[] = {
        {View(0, 0, 100), 400, 300, 25, 119, 0, 75},      // scale 1, scroll 100
        {View(2, 40, 0), 400, 300, 0, 45, 0, 37.5},       // scale 2, margin 40
        {View(0, 0, 0, 0, 20), 400, 300, 0, 100, 5, 79},  // y scrolled, clamped below
        {View(-2, 0, 0, 30, 0), 400, 300, 0, 119, 0, 79}, // the whole picture visible
    };
    for (const Case& c : cases) {
        const TPreviewFrame f = PreviewFrame(c.view, 480, 120, 80, c.cw, c.ch);
        EXPECT_FALSE(f.Turned);
        EXPECT_DOUBLE_EQ(f.X0, c.x0);
        EXPECT_DOUBLE_EQ(f.X1, c.x1);
        EXPECT_DOUBLE_EQ(f.Y0, c.y0);
        EXPECT_DOUBLE_EQ(f.Y1, c.y1);
    }
}

TEST(PreviewFrame, TurnedOutlineWithTheDotOnTheTopEdge) {
    TDisplay view;
    view.SetAngle(float(std::numbers::pi / 2));
    view.SetCenter(240, 160);
    const TPreviewFrame f = PreviewFrame(view, 480, 120, 80, 400, 300);
    ASSERT_TRUE(f.Turned);
    // The centre (240, 160) lies at (60, 40) in the preview, and the 400 x 300 view has half sides
    // of 50 and 37.5 there. The quarter turn swaps them, giving 60 ± 37.5 and 40 ± 50. Unlike the
    // unturned frame, corners may lie outside the picture. The dot is the midpoint of the first
    // two corners.
    const double expected[4][2] = {{97.5, -10}, {97.5, 90}, {22.5, 90}, {22.5, -10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(f.Corners[std::size_t(i)].X, expected[i][0], 1e-4) << i;
        EXPECT_NEAR(f.Corners[std::size_t(i)].Y, expected[i][1], 1e-4) << i;
    }
    EXPECT_NEAR(f.Dot.X, 97.5, 1e-4);
    EXPECT_NEAR(f.Dot.Y, 40, 1e-4);
}

TEST(PreviewFrame, DrawsOneRedPixelWideOutline) {
    TTC canvas(120, 80);
    canvas.Fill(0xFFFFFFFF);
    DrawPreviewFrame(canvas, PreviewFrame(View(0, 0, 100), 480, 120, 80, 400, 300));
    EXPECT_EQ(canvas.GetPixel(25, 0), Red);
    EXPECT_EQ(canvas.GetPixel(119, 40), Red);
    EXPECT_EQ(canvas.GetPixel(25, 75), Red);
    // One pixel left of the frame, then its inside, then one row below it: all must keep the white
    // fill.
    EXPECT_EQ(canvas.GetPixel(24, 10), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.GetPixel(60, 40), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.GetPixel(60, 76), 0xFFFFFFFFu);
}

TEST(PreviewDrag, MovesTheViewToThePointUnderTheCursor) {
    const TDisplay unturned = View(2, 0, 0);
    const TPreviewDrag d = PreviewDragTarget(unturned, 640, 480, 120, 400, 300, 30, 20);
    EXPECT_FALSE(d.Turned);
    // Scale 2 and a picture factor of 480 / 120 = 4 make one preview pixel worth 8. So 640 + 30 *
    // 8 - 400 / 2 = 680 across and 640 + 20 * 8 - 300 / 2 = 650 down.
    EXPECT_EQ(d.Horizontal, 680);
    EXPECT_EQ(d.Vertical, 650);

    TDisplay turned = View(2, 0, 0);
    turned.SetAngle(0.5f);
    const TPreviewDrag r = PreviewDragTarget(turned, 640, 480, 120, 400, 300, 10, 20);
    EXPECT_TRUE(r.Turned);
    // A turned view gets a new centre in picture pixels, so the factor 4 applies but not the
    // scale: 10 * 4 and 20 * 4.
    EXPECT_EQ(r.CenterX, 40);
    EXPECT_EQ(r.CenterY, 80);

    // Far outside the picture: saturates instead of overflowing.
    const TPreviewDrag far =
        PreviewDragTarget(View(6, 0, 0), 640, 5000, 1, 400, 300, 2000000000, -2000000000);
    EXPECT_EQ(far.Horizontal, INT32_MAX);
    // The product saturates first and the offset is added afterwards: 640 - 300 / 2 = 490 above
    // the minimum. To the right the offset is positive as well, so the sum stays at the maximum.
    EXPECT_EQ(far.Vertical, INT32_MIN + 490);
}

class TFakePreviewFace final : public IPreviewFace {
public:
    TFakePreviewFace(int32_t width, int32_t height) : ClientTarget(width, height) {}
    IPaintTarget& Client() override { return ClientTarget; }
    IPaintTarget& PaintBox() override { return Box; }
    // Records the rectangle, so the size of Placed counts the rebuilds, and resizes the box so
    // that later painting has pixels to land on.
    void PlacePaintBox(const TPaintRect& rect) override {
        Placed.push_back(rect);
        Box.SetClientSize(rect.W, rect.H);
    }

    TFakePaintTarget ClientTarget;
    TFakePaintTarget Box{0, 0};
    std::vector<TPaintRect> Placed;
};

class PreviewPane : public testing::Test {
protected:
    // The scroll targets expected below start from 640, half of this width.
    TFakeScreenMetrics Screen{1280};
    TFakePreviewFace Face{120, 110};
    TFakePanelHost Host;
    // Built from the members above, which must stay declared before it because members are
    // initialised in that order.
    TPreviewPane Pane{Face, Host, Screen};
    TFakePanelDocument Doc{480, 320};

    void SetUp() override {
        Doc.Doc.FPaper.Composite.Fill(0xFF00FF00);
        Host.Active = &Doc;
    }
};

TEST_F(PreviewPane, ANewActiveWindowRebuildsExactlyOnce) {
    EXPECT_TRUE(Pane.ShowActiveWindow());
    ASSERT_EQ(Face.Placed.size(), 1u);
    EXPECT_EQ(Face.Placed[0], (TPaintRect{0, 15, 120, 80}));
    EXPECT_EQ(Doc.Doc.FPaper.PreviewImage.Width, 120);
    EXPECT_EQ(Doc.Doc.FPaper.PreviewImage.Height, 80);
    EXPECT_FALSE(Pane.ShowActiveWindow());
    // Updating again with the same window and size must not place the box a second time.
    Pane.UpdatePreview();
    Pane.UpdatePreview();
    EXPECT_EQ(Face.Placed.size(), 1u);

    TFakePanelDocument other(320, 480);
    Host.Active = &other;
    EXPECT_TRUE(Pane.ShowActiveWindow());
    EXPECT_FALSE(Pane.ShowActiveWindow());
    ASSERT_EQ(Face.Placed.size(), 2u);
    EXPECT_EQ(Face.Placed[1], (TPaintRect{24, 0, 73, 110}));
}

TEST_F(PreviewPane, AWindowAtTheAddressOfAClosedOneIsStillNew) {
    auto first = std::make_unique<TFakePanelDocument>(480, 320);
    Host.Active = first.get();
    EXPECT_TRUE(Pane.ShowActiveWindow());
    // The next allocation may return the same address, so the pane cannot tell windows apart by
    // pointer alone. Host.Active dangles until it is set again below, so the pane must not be
    // called in between.
    first.reset();
    first = std::make_unique<TFakePanelDocument>(480, 320);
    Host.Active = first.get();
    EXPECT_TRUE(Pane.ShowActiveWindow());
}

TEST_F(PreviewPane, PaintsThePictureAndTheFrame) {
    Doc.Doc.FPaper.View.ScrollX = 100; // scale 1: frame x 25..119
    Pane.ShowActiveWindow();
    EXPECT_EQ(Face.Box.Pixel(60, 40), 0xFF00FF00u);
    EXPECT_EQ(Face.Box.Pixel(25, 40), Red);
    EXPECT_EQ(Face.Box.Pixel(119, 40), Red);
    // The box begins at y 15, so y 5 lies in the strip of the client above it.
    EXPECT_EQ(Face.ClientTarget.Pixel(60, 5), 0xFF000000u | PreviewBackColor);
    // The reduced picture itself stays clean for the next frame.
    EXPECT_EQ(Doc.Doc.FPaper.PreviewImage.GetPixel(25, 40), 0xFF00FF00u);
}

TEST_F(PreviewPane, NothingWithoutDocumentOrClient) {
    Host.Active = nullptr;
    Pane.UpdatePreview();
    EXPECT_TRUE(Face.Placed.empty());
    EXPECT_EQ(Face.ClientTarget.FillCount, 0);

    Host.Active = &Doc;
    Face.ClientTarget.SetClientSize(0, 110);
    Pane.UpdatePreview();
    EXPECT_TRUE(Face.Placed.empty());
    // An update that finds no room leaves the request pending, which is why the next one rebuilds
    // without a call to Resized.
    EXPECT_TRUE(Pane.NeedRebuild());
    Face.ClientTarget.SetClientSize(120, 110);
    Pane.UpdatePreview();
    EXPECT_EQ(Face.Placed.size(), 1u);
    EXPECT_FALSE(Pane.NeedRebuild());
}

TEST_F(PreviewPane, AResizeRebuildsAtTheNewSize) {
    Pane.ShowActiveWindow();
    Face.ClientTarget.SetClientSize(60, 200);
    Pane.Resized();
    Pane.UpdatePreview();
    ASSERT_EQ(Face.Placed.size(), 2u);
    // The width fills: 60 * 320 / 480 = 40 high, centred at (200 - 40) / 2 = 80.
    EXPECT_EQ(Face.Placed[1], (TPaintRect{0, 80, 60, 40}));
}

TEST_F(PreviewPane, AClickWithoutMovingDoesNotScroll) {
    Pane.ShowActiveWindow();
    Pane.ButtonDown(true, {500, 500}, {30, 20});
    EXPECT_TRUE(Pane.Dragging());
    // Holding the button is not enough: without a MouseMove there is no target to follow.
    Pane.TrackDrag();
    Pane.TrackDrag();
    Pane.ButtonUp();
    EXPECT_EQ(Doc.Count("SetScrollPositions"), 0);
    EXPECT_EQ(Doc.Count("RefreshView"), 0);
}

TEST_F(PreviewPane, TheDragFollowsTheMovesWhileTheButtonIsHeld) {
    Doc.Doc.FPaper.View.ZoomLevel = 2; // scale 2, f = 480 / 120 = 4
    Pane.ShowActiveWindow();
    Pane.ButtonDown(true, {500, 500}, {10, 10});
    Pane.MouseMove({520, 510}, {30, 20});
    Pane.TrackDrag();
    // The target comes from the latest point (30, 20) itself, not from its distance to the pressed
    // point (10, 10).
    EXPECT_EQ(Doc.Horizontal, 680);
    EXPECT_EQ(Doc.Vertical, 650);
    EXPECT_EQ(Doc.Count("RefreshView"), 1);
    Pane.TrackDrag(); // no move since
    EXPECT_EQ(Doc.Count("RefreshView"), 1);

    Pane.ButtonUp();
    // A move after the release must leave the document alone, so the count stays at the one
    // earlier scroll.
    Pane.MouseMove({540, 530}, {50, 40});
    Pane.TrackDrag();
    EXPECT_EQ(Doc.Count("SetScrollPositions"), 1);
}

TEST_F(PreviewPane, ATurnedDragMovesTheRotationCentre) {
    Doc.Doc.FPaper.View.SetAngle(1.0f);
    Pane.ShowActiveWindow();
    Pane.ButtonDown(true, {0, 0}, {0, 0});
    Pane.MouseMove({10, 20}, {10, 20});
    Pane.TrackDrag();
    EXPECT_EQ(Doc.Doc.FPaper.View.CenterX, 40.0f);
    EXPECT_EQ(Doc.Doc.FPaper.View.CenterY, 80.0f);
    // The centre alone carries the move here; the view is refreshed but not scrolled.
    EXPECT_EQ(Doc.Count("SetScrollPositions"), 0);
    EXPECT_EQ(Doc.Count("RefreshView"), 1);
}

TEST_F(PreviewPane, OnlyTheLeftButtonDrags) {
    Pane.ShowActiveWindow();
    Pane.ButtonDown(false, {0, 0}, {0, 0});
    EXPECT_FALSE(Pane.Dragging());
    Pane.MouseMove({10, 20}, {10, 20});
    Pane.TrackDrag();
    EXPECT_EQ(Doc.Count("RefreshView"), 0);
}

TEST_F(PreviewPane, AOneColumnPictureShowsAndDrags) {
    TFakePanelDocument column(1, 5000);
    Host.Active = &column;
    Pane.ShowActiveWindow();
    EXPECT_EQ(Pane.PaintBoxRect(), (TPaintRect{60, 0, 1, 110}));
    Pane.ButtonDown(true, {0, 0}, {0, 0});
    Pane.MouseMove({3, 50}, {3, 50});
    Pane.TrackDrag();
    // f = 1: 640 + 3 - 200 and 640 + 50 - 150.
    EXPECT_EQ(column.Horizontal, 443);
    EXPECT_EQ(column.Vertical, 540);
}

TEST_F(PreviewPane, AltReleaseTurnsTheViewBack) {
    Doc.Doc.FPaper.View.SetAngle(0.7f);
    Pane.AltReleased();
    EXPECT_FALSE(Doc.Doc.FPaper.View.IsTurned());
    EXPECT_EQ(Doc.Calls, (std::vector<std::string>{"ResetRotation", "RefreshView"}));
    // The pane was not shown before in this test, so this one placement comes from AltReleased
    // itself.
    EXPECT_EQ(Face.Placed.size(), 1u);
}

TEST_F(PreviewPane, ClearBackgroundPaintsEverythingAndRebuildsNext) {
    Pane.ShowActiveWindow();
    Pane.ClearBackground();
    const uint32_t empty = 0xFF000000u | PreviewEmptyColor;
    EXPECT_EQ(Face.ClientTarget.Pixel(0, 0), empty);
    EXPECT_EQ(Face.Box.Pixel(60, 40), empty);
    // Clearing paints over the picture, so the pane has to ask for a rebuild before it can show
    // one again.
    EXPECT_TRUE(Pane.NeedRebuild());
}

TEST(PreviewPlace, DefaultsAndStoredValues) {
    TFakeSettings raw;
    TSettingsStore store(raw);
    // With nothing stored, the defaults of the single settings must add up to this constant;
    // changing one side alone breaks the match.
    EXPECT_EQ(ReadPreviewPlace(store), PreviewDefaultPlace);
    WritePreviewPlace(store, {5, 6, 200, 300});
    EXPECT_EQ(ReadPreviewPlace(store), (TWindowPlace{5, 6, 200, 300}));
}

} // namespace
