#include "app/ui/FramePlacement.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

using namespace velmora;

namespace {

using TIndices = std::vector<std::size_t>;

// The brush window by its rule, the colour window above it reading its frame.
struct TPair {
    TFrameReplace Replace;
    std::size_t Brush, Colour;
    TPair(bool brushByRule, bool colourByRule) {
        Brush = Replace.Add(brushByRule);
        Colour = Replace.Add(colourByRule, {Brush});
    }
};

TEST(FrameReplace, AWindowByItsRuleIsPlacedAgainOnceItHasAFrame) {
    TFrameReplace replace;
    replace.Add(true);
    EXPECT_EQ(replace.Due({false}), TIndices{});
    EXPECT_FALSE(replace.Done());
    EXPECT_EQ(replace.Due({true}), TIndices{0});
    EXPECT_TRUE(replace.Done());
    EXPECT_EQ(replace.Due({true}), TIndices{});
}

TEST(FrameReplace, AStoredPlaceIsNeverMoved) {
    TFrameReplace replace;
    replace.Add(false);
    EXPECT_TRUE(replace.Done());
    EXPECT_EQ(replace.Due({true}), TIndices{});
}

TEST(FrameReplace, AWindowFollowsTheFramesItReads) {
    struct TCase {
        bool BrushByRule, ColourByRule;
        std::vector<std::vector<bool>> Frames; // brush, colour: one entry a check
        std::vector<TIndices> Due;
    };
    const TCase cases[] = {
        // Both framed at once: the brush window first.
        {true, true, {{true, true}}, {{0, 1}}},
        // The colour window's frame first: it waits for the brush window's.
        {true, true, {{false, true}, {true, true}, {true, true}}, {{}, {0, 1}, {}}},
        // The brush window first, then the colour window.
        {true, true, {{true, false}, {true, true}}, {{0}, {1}}},
        // A brush window at its stored place still gives its frame.
        {false, true, {{false, true}, {true, true}}, {{}, {1}}},
        // A colour window at its stored place stays there.
        {true, false, {{true, true}}, {{0}}},
    };
    for (const TCase& c : cases) {
        TPair pair(c.BrushByRule, c.ColourByRule);
        for (std::size_t i = 0; i < c.Frames.size(); ++i)
            EXPECT_EQ(pair.Replace.Due(c.Frames[i]), c.Due[i])
                << c.BrushByRule << c.ColourByRule << " check " << i;
        EXPECT_TRUE(pair.Replace.Done());
    }
}

TEST(FrameReplace, ReadingALaterWindowNeverPlaces) {
    TFrameReplace replace;
    replace.Add(true, {1});
    replace.Add(true);
    EXPECT_EQ(replace.Due({true, true}), TIndices{1});
    EXPECT_FALSE(replace.Done());
}

// The offscreen platform frames a window when it is shown.
class FramePlacer : public ::testing::Test {
protected:
    void Add(QWidget& window, bool byRule, const std::vector<const QWidget*>& reads = {}) {
        Placer.Add(
            window, byRule, [this, &window] { Placed.push_back(&window); }, reads);
    }
    static void Show(QWidget& window) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

    QWidget Brush, Colour;
    TFramePlacer Placer;
    std::vector<const QWidget*> Placed;
};

TEST_F(FramePlacer, PlacesAgainOnceWhenTheFrameComes) {
    Add(Brush, true);
    Brush.move(30, 40);
    Brush.resize(80, 60);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Placed.empty()) << "no frame before the window is shown";
    Show(Brush);
    ASSERT_NE(Brush.frameGeometry().size(), Brush.size());
    EXPECT_EQ(Placed, std::vector<const QWidget*>{&Brush});
    Brush.move(50, 60);
    Brush.hide();
    Show(Brush);
    EXPECT_EQ(Placed.size(), 1u);
}

TEST_F(FramePlacer, AStoredPlaceStays) {
    Add(Brush, false);
    Show(Brush);
    EXPECT_TRUE(Placed.empty());
}

TEST_F(FramePlacer, AWindowWaitsForTheFrameItReads) {
    Add(Brush, true);
    Add(Colour, true, {&Brush});
    Show(Colour);
    EXPECT_TRUE(Placed.empty());
    Show(Brush);
    EXPECT_EQ(Placed, (std::vector<const QWidget*>{&Brush, &Colour}));
}

} // namespace
