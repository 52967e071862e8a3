/*
 * Drives TLayerMng as a stack of layers that are added, moved, merged, filled and filtered, and
 * checks refused calls as well as successful ones. Sign captures a layer with its undo ring,
 * Composite paints the visible layers over the paper, and WorkMatchesLayer compares a layer with
 * the working copy the manager holds for it. Many tests record such a value, perform one operation
 * and compare again. A locked entry in the work cache stands for an open stroke; until it is
 * unlocked, structural changes must be refused.
 */
#include "engine/LayerMng.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// Neither side is a multiple of 64, so the canvas gets a 128 by 128 grid of four tiles and a
// margin on the right and at the bottom.
constexpr int32_t W = 90, H = 70;

// What a layer carries from place to place.
struct Signature {
    std::vector<uint32_t> pixels;
    uint8_t mode, opacity, visible;
    int32_t undoTop, undoCount;
    // Both undo lists run from the newest entry to the oldest, so two rings are equal only if the
    // order of their entries agrees as well.
    std::vector<TRect> undoRects;
    std::vector<std::vector<uint32_t>> undoPixels;
    bool operator==(const Signature&) const = default;
};

Signature Sign(const TLayer& l) {
    Signature s{RgbPixels(l.Image),
                l.GetMode(),
                l.GetOpacity(),
                l.GetVisible(),
                l.GetUndoTop(),
                l.GetUndoCount(),
                {},
                {}};
    for (int32_t k = 0; k < l.GetUndoCount(); ++k) {
        // Counts back from the top: after five pushes, the most made on a ring that is signed
        // here, e runs from 5 down to 1. From the eighth push on it would reach 0 and go below.
        const int32_t e = l.GetUndoTop() - k;
        s.undoRects.push_back(l.GetUndoRect(e));
        s.undoPixels.push_back(RgbPixels(l.GetUndoImage(e)));
    }
    return s;
}

std::vector<Signature> Signs(const TLayerMng& m) {
    std::vector<Signature> out;
    for (int32_t i = 0; i <= m.GetLastIndex(); ++i) out.push_back(Sign(*m.GetLayer(i)));
    return out;
}

// The document's compositing: paper, then the visible layers from the bottom up.
std::vector<uint32_t> Composite(const TLayerMng& m) {
    TTC raster(m.GetWidth(), m.GetHeight());
    // The paper colour carries no alpha, so it is made opaque before the layers are laid over it.
    raster.Fill(m.GetPaperColor() | 0xFF000000u);
    for (int32_t i = 0; i <= m.GetLastIndex(); ++i) {
        const TLayer& l = *m.GetLayer(i);
        if (l.GetVisible() == 0) continue;
        if (l.GetMode() == ModeMultiply)
            l.Image.MulTo(raster, 0, 0, l.GetOpacity());
        else if (l.GetMode() == ModeAdd)
            l.Image.AddTo(raster, 0, 0, l.GetOpacity());
        else
            l.Image.SubTo(raster, 0, 0, l.GetOpacity());
    }
    return {raster.Bits.begin(), raster.Bits.end()};
}

// Gives the largest difference in a single colour byte and ignores alpha: 0x102030 against
// 0x102233 gives 3. The second vector must be at least as long as the first, because the loop runs
// over the first one's size.
int32_t MaxChannelDiff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int32_t worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int32_t shift : {0, 8, 16}) {
            const int32_t d = int32_t((a[i] >> shift) & 0xFF) - int32_t((b[i] >> shift) & 0xFF);
            worst = std::max(worst, d < 0 ? -d : d);
        }
    return worst;
}

// Random pixels over most of the canvas; the right part keeps its missing tiles.
void Scatter(TLayerMng& m, int32_t index, uint32_t seed) {
    // The generator starts from the given seed, so the same call always produces the same picture.
    // The pixels go straight into the layer's image and bypass the editing methods of the manager.
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < 70; ++x) m.GetImage(index)->SetPixel(x, y, rng() | 0xFF000000u);
}

bool WorkMatchesLayer(TLayerMng& m, int32_t index) {
    // A layer that holds no slot in the work cache has a null working image, which counts as no
    // match.
    const TBlockImage* work = m.GetWorkImage(index);
    return work != nullptr && RgbPixels(*work) == RgbPixels(*m.GetImage(index));
}

// Five layers, each different in pixels, mode, opacity, visibility and undo ring.
void BuildFive(TLayerMng& m) {
    // The manager already starts with layer 0, so four additions make five. The last one added
    // stays active, which is why refused operations in the structure test expect index 4.
    for (int32_t i = 1; i < 5; ++i) m.AddLayer(uint8_t(i % 3));
    for (int32_t i = 0; i < 5; ++i) {
        // Layer i gets i + 1 undo steps, so the rings differ in length as well as content. Each
        // push precedes its fill and covers another box.
        for (int32_t k = 0; k <= i; ++k) {
            m.PushUndoRect(i, 5 * k, 0, 10 + k, 10);
            m.FillRect(i, 5 * k, 2 * i, 6, 6, 0x102030u * uint32_t(i + 1) + uint32_t(k));
        }
        m.SetOpacity(i, uint8_t(100 + i));
        m.SetVisible(i, uint8_t(i % 2));
    }
}

} // namespace

TEST(LayerMng, CreatedWithOneEmptyMultiplyLayer) {
    TLayerMng m(W, H);
    EXPECT_EQ(m.GetCount(), 1);
    EXPECT_EQ(m.GetActiveIndex(), 0);
    EXPECT_EQ(m.GetPaperColor(), 0xFFFFFFu);
    EXPECT_EQ(m.GetMode(0), ModeMultiply);
    EXPECT_EQ(m.GetImage(0)->TileCount(), 0);
    EXPECT_NE(m.GetWorkImage(0), nullptr);
    // Indexes above the top and below zero give null instead of touching the stack.
    EXPECT_EQ(m.GetLayer(1), nullptr);
    EXPECT_EQ(m.GetImage(-1), nullptr);
}

TEST(LayerMng, TwentyFourLayersAtMost) {
    TLayerMng m(W, H);
    for (int32_t i = 1; i < MaxLayers; ++i) ASSERT_TRUE(m.AddLayer(ModeAdd));
    EXPECT_FALSE(m.CanAdd());
    EXPECT_FALSE(m.AddLayer(ModeMultiply));
    // Duplicating needs room for one more layer, so the full stack refuses it just as it refuses
    // an addition.
    EXPECT_FALSE(m.DuplicateLayer(3));
    EXPECT_EQ(m.GetCount(), MaxLayers);
    EXPECT_EQ(m.GetActiveIndex(), MaxLayers - 1);
    TLayerMng one(W, H);
    EXPECT_FALSE(one.CanDelete());
    EXPECT_FALSE(one.DeleteLayer(0));
    // The stack has room here; the refusal comes from the mode, as 3 is not a known one. This
    // differs from the TLayer constructor, which replaces such a mode with multiply.
    EXPECT_FALSE(one.AddLayer(3));
    EXPECT_EQ(one.GetCount(), 1);
}

// Structural operations move whole layers: pixels, mode, opacity, visibility, undo ring.
TEST(LayerMng, StructureKeepsEachLayer) {
    enum Op { Delete, Move, Duplicate };
    struct Case {
        Op op;
        // Index of the layer acted on; b is the target index and has a meaning for Move alone.
        int32_t a, b;
        bool done;
        std::vector<int32_t> order; // former indexes, bottom up
        int32_t active;
    };
    // A moved layer ends at exactly index b: moving 0 to 3 gives 1, 2, 3, 0, 4. A duplicate goes
    // on top of the stack, not beside its origin. After a deletion the layer that took over the
    // index becomes active, or the new top one if the old top was deleted.
    const Case cases[] = {
        {Delete, 2, 0, true, {0, 1, 3, 4}, 2},          {Delete, 4, 0, true, {0, 1, 2, 3}, 3},
        {Delete, 0, 0, true, {1, 2, 3, 4}, 0},          {Delete, 5, 0, false, {0, 1, 2, 3, 4}, 4},
        {Move, 0, 3, true, {1, 2, 3, 0, 4}, 3},         {Move, 4, 1, true, {0, 4, 1, 2, 3}, 1},
        {Move, 2, 2, false, {0, 1, 2, 3, 4}, 4},        {Move, 1, 7, false, {0, 1, 2, 3, 4}, 4},
        {Duplicate, 2, 0, true, {0, 1, 2, 3, 4, 2}, 5},
    };
    for (const Case& c : cases) {
        TLayerMng m(W, H);
        BuildFive(m);
        const auto before = Signs(m);
        bool done = false;
        switch (c.op) {
        case Delete:
            done = m.DeleteLayer(c.a);
            break;
        case Move:
            done = m.MoveLayer(c.a, c.b);
            break;
        case Duplicate:
            done = m.DuplicateLayer(c.a);
            break;
        }
        EXPECT_EQ(done, c.done) << c.op << " " << c.a << " " << c.b;
        std::vector<Signature> expected;
        for (int32_t i : c.order) expected.push_back(before[std::size_t(i)]);
        EXPECT_EQ(Signs(m), expected) << c.op << " " << c.a << " " << c.b;
        EXPECT_EQ(m.GetActiveIndex(), c.active);
        // The active layer must have a matching working copy after every case, also when the
        // operation was refused.
        EXPECT_TRUE(WorkMatchesLayer(m, m.GetActiveIndex()));
    }
}

TEST(LayerMng, MovedUndoRingStillUndoes) {
    TLayerMng m(W, H);
    m.AddLayer(ModeMultiply);
    m.AddLayer(ModeMultiply);
    m.AddLayer(ModeMultiply);
    // The layer is still empty when its state is saved, so the undo after the move must bring it
    // back to zero tiles.
    m.PushUndo(0);
    m.FillRect(0, 0, 0, W, H, 0x123456);
    ASSERT_TRUE(m.MoveLayer(0, 3));
    EXPECT_EQ(m.GetLayer(3)->Image.GetPixel(5, 5) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(m.Undo(3), (TRect{0, 0, W, H}));
    EXPECT_EQ(m.GetImage(3)->TileCount(), 0);
    EXPECT_TRUE(WorkMatchesLayer(m, 3));
    EXPECT_FALSE(m.CanUndo(3));
    // With the ring used up, undo returns an empty box and so tells the caller that nothing has to
    // be redrawn.
    EXPECT_EQ(m.Undo(3), TRect{});
}

TEST(LayerMng, MergeVisibleSkipsHiddenLayers) {
    TLayerMng m(W, H);
    for (int32_t i = 0; i < 3; ++i) m.AddLayer(ModeMultiply);
    m.SetVisible(1, 0);
    m.FillRect(1, 0, 0, 10, 10, 0x00FF00);
    m.SetOpacity(0, 200);
    m.SetOpacity(2, 100);
    const Signature hidden = Sign(*m.GetLayer(1));
    ASSERT_TRUE(m.MergeVisible());
    EXPECT_EQ(m.GetCount(), 2);
    // The opacities 200 and 100 are worked into the merged pixels. Keeping them on the merged
    // layer too would weaken the picture twice.
    EXPECT_EQ(m.GetOpacity(0), 255);
    EXPECT_EQ(m.GetMode(0), ModeMultiply);
    EXPECT_EQ(Sign(*m.GetLayer(1)), hidden);
    EXPECT_EQ(m.GetActiveIndex(), 0);
}

TEST(LayerMng, MergeVisibleRefusesMixedModesOrOneLayer) {
    TLayerMng m(W, H);
    m.AddLayer(ModeAdd);
    Scatter(m, 1, 3);
    const auto before = Signs(m);
    EXPECT_FALSE(m.MergeVisible());
    EXPECT_EQ(Signs(m), before);
    m.SetVisible(1, 0);
    EXPECT_FALSE(m.MergeVisible()); // one visible layer
    uint8_t mode;
    int32_t first, count;
    EXPECT_FALSE(m.CanMergeVisible(mode, first, count));
    // The query reports what it found even when it refuses: one visible layer, the first at index
    // 0. The mode isn't checked.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first, 0);
}

// The merged layer composites like the layers it replaces. Sums are exact; products are
// exact over white paper and lose at most one step per merged pair over other paper,
// since (a·b div 255)·c div 255 and a·(b·c div 255) div 255 may differ by one.
TEST(LayerMng, MergeVisiblePreservesTheComposite) {
    struct Case {
        uint8_t mode;
        std::vector<uint8_t> opacities;
        uint32_t paper;
        // Largest step allowed in a channel. Two orders of rounding can differ: for 2, 254 and
        // 254, 2 · 254 div 255 = 1 and 1 · 254 div 255 = 0, but 254 · 254 div 255 = 253 and 2 ·
        // 253 div 255 = 1. Three layers need two merges, hence 2. Over white the first product is
        // exact, since 255 · b div 255 = b.
        int32_t bound;
    };
    const Case cases[] = {
        {ModeMultiply, {255, 255}, 0xFFFFFF, 0},
        {ModeMultiply, {128, 40, 255}, 0xFFFFFF, 0},
        {ModeMultiply, {0, 200}, 0xFFFFFF, 0},
        {ModeMultiply, {255, 128, 77}, 0x80C040, 2},
        {ModeAdd, {255, 255}, 0x000000, 0},
        {ModeAdd, {128, 40, 255}, 0x405060, 0},
        {ModeAdd, {1, 254, 0}, 0xFFFFFF, 0},
        {ModeSubtract, {255, 255}, 0xFFFFFF, 0},
        {ModeSubtract, {128, 40, 255}, 0xC08040, 0},
        {ModeSubtract, {33, 254, 90, 255}, 0x7F7F7F, 0},
    };
    for (const Case& c : cases) {
        TLayerMng m(W, H);
        m.SetPaperColor(c.paper);
        m.SetMode(0, c.mode);
        m.ClearLayer(0);
        for (std::size_t i = 1; i < c.opacities.size(); ++i) m.AddLayer(c.mode);
        // If hidden layers counted, this one would make the modes mixed and the merge would be
        // refused. It also has to survive, which leaves two layers in the end.
        m.AddLayer(c.mode == ModeAdd ? ModeSubtract : ModeAdd); // hidden, of another mode
        m.SetVisible(m.GetLastIndex(), 0);
        for (int32_t i = 0; i <= m.GetLastIndex(); ++i) {
            Scatter(m, i, uint32_t(17 * i + c.mode));
            if (std::size_t(i) < c.opacities.size()) m.SetOpacity(i, c.opacities[std::size_t(i)]);
        }
        const auto before = Composite(m);
        ASSERT_TRUE(m.MergeVisible());
        EXPECT_EQ(m.GetCount(), 2);
        EXPECT_EQ(m.GetMode(0), c.mode);
        const auto after = Composite(m);
        EXPECT_LE(MaxChannelDiff(before, after), c.bound)
            << int(c.mode) << " paper " << std::hex << c.paper;
        // The bound ignores alpha, so the exact cases are compared once more as whole pixels.
        if (c.bound == 0) {
            EXPECT_EQ(before, after);
        }
    }
}

TEST(LayerMng, MergeDownAddsUpperAtItsOpacity) {
    TLayerMng m(W, H);
    m.AddLayer(ModeAdd);
    m.AddLayer(ModeMultiply);
    m.FillRect(0, 0, 0, W, H, 0x808080);
    m.SetOpacity(0, 90);
    m.FillRect(1, 10, 10, 5, 5, 0x404040);
    m.SetOpacity(1, 128);
    m.SetVisible(1, 0); // visibility plays no part
    const Signature top = Sign(*m.GetLayer(2));
    ASSERT_TRUE(m.MergeDown(1));
    EXPECT_EQ(m.GetCount(), 2);
    // The lower layer's mode and opacity stay as they were, while the upper layer's own opacity is
    // worked into the pixels it adds.
    EXPECT_EQ(m.GetMode(0), ModeMultiply);
    EXPECT_EQ(m.GetOpacity(0), 90);
    // 128 · 64 div 255 = 32 added to each channel.
    EXPECT_EQ(m.GetImage(0)->GetPixel(12, 12) & 0xFFFFFF, 0xA0A0A0u);
    EXPECT_EQ(m.GetImage(0)->GetPixel(20, 20) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(Sign(*m.GetLayer(1)), top);
    EXPECT_EQ(m.GetActiveIndex(), 0);
    EXPECT_FALSE(m.MergeDown(0));
    // After the merge the former layer 2 has index 1, so index 2 no longer exists; index 0 is
    // refused because nothing lies below it.
    EXPECT_FALSE(m.MergeDown(2));
}

// With the lower layer at full opacity, a merge of two layers of one mode keeps the
// composite (products over white paper); a subtract layer adds what a subtract layer
// above it takes away.
TEST(LayerMng, MergeDownPreservesTheComposite) {
    struct Case {
        uint8_t mode;
        uint8_t upperOpacity;
        uint32_t paper;
    };
    const Case cases[] = {
        {ModeMultiply, 255, 0xFFFFFF}, {ModeMultiply, 100, 0xFFFFFF}, {ModeAdd, 255, 0x102030},
        {ModeAdd, 77, 0x000000},       {ModeSubtract, 255, 0xFFFFFF}, {ModeSubtract, 140, 0x9080A0},
    };
    // The lower layer keeps its default opacity of 255. At 90, for example, paint merged into it
    // would be reduced again on display, an added 32 showing as 32 · 90 div 255 = 11.
    for (const Case& c : cases) {
        TLayerMng m(W, H);
        m.SetPaperColor(c.paper);
        m.SetMode(0, c.mode);
        m.ClearLayer(0);
        m.AddLayer(c.mode);
        Scatter(m, 0, 5);
        Scatter(m, 1, 6);
        m.SetOpacity(1, c.upperOpacity);
        const auto before = Composite(m);
        ASSERT_TRUE(m.MergeDown(1));
        EXPECT_EQ(Composite(m), before) << int(c.mode) << " " << int(c.upperOpacity);
    }
}

TEST(LayerMng, PolygonFillAndEraseThroughSlotZero) {
    const TPoint square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    // A separate selection draws the same polygon, so the expected coverage, soft edges included,
    // comes from the mask code and not from a hand-made square. It must outlive the reference to
    // its mask below.
    TSelectMng expectedMask(W, H);
    expectedMask.ApplyPolygon(0, square, 4);
    const TBlockChannel& mask = *expectedMask.GetCurrent().Mask;
    struct Case {
        bool erase;
        uint8_t mode;
        // When erasing, colour is not passed to the call; it holds the neutral colour of the mode,
        // which erasing is expected to blend towards.
        uint32_t start, colour;
    };
    const Case cases[] = {
        {false, ModeMultiply, 0xFFFFFF, 0x0000FF},
        {false, ModeAdd, 0x000000, 0x80FF20},
        {true, ModeMultiply, 0x203040, 0xFFFFFF},
        {true, ModeSubtract, 0xFFFFFF, 0x000000},
    };
    for (const Case& c : cases) {
        TLayerMng m(W, H);
        TSelectMng sel(W, H);
        m.SetMode(0, c.mode);
        m.ClearLayer(0); // a mode change keeps the pixels; start from the neutral colour
        // Where the start is the neutral colour the layer is left without tiles, so those cases
        // also test filling into missing ones.
        if (c.start != NeutralColorOf(c.mode)) m.FillRect(0, 0, 0, W, H, c.start);
        if (c.erase)
            m.ErasePolygon(0, sel, square, 4);
        else
            m.FillPolygon(0, sel, square, 4, c.colour);
        // The window reaches about five pixels past the square on each side, so paint that spills
        // over its edge is noticed.
        for (int32_t y = 5; y < 25; ++y)
            for (int32_t x = 5; x < 25; ++x) {
                const uint8_t v = mask.GetPixel(x, y);
                const uint32_t want = v == 0 ? c.start : LerpPixel(c.start, c.colour, v) & 0xFFFFFF;
                ASSERT_EQ(m.GetImage(0)->GetPixel(x, y) & 0xFFFFFF, want) << x << "," << y;
            }
        // The polygon is only borrowed space in the selection: afterwards the slot must be empty
        // and hold no tiles, or later edits would be confined to this shape.
        EXPECT_EQ(sel.GetCurrent().Empty, 1);
        EXPECT_EQ(sel.GetCurrent().Mask->TileCount(), 0);
        EXPECT_TRUE(WorkMatchesLayer(m, 0));
    }
}

// Fewer than three distinct corners select nothing, yet the slot is not empty:
// the fill leaves every pixel as it was.
TEST(LayerMng, DegeneratePolygonFillChangesNothing) {
    const TPoint line[] = {{10, 10}, {60, 50}, {10, 10}};
    TLayerMng m(W, H);
    TSelectMng sel(W, H);
    Scatter(m, 0, 4);
    const auto before = RgbPixels(*m.GetImage(0));
    // The emptiness flag matters here: a fill through a slot marked empty covers the whole layer,
    // so a polygon without area must not be treated as no selection.
    m.FillPolygon(0, sel, line, 3, 0x000000);
    EXPECT_EQ(RgbPixels(*m.GetImage(0)), before);
    m.ErasePolygon(0, sel, line, 2);
    EXPECT_EQ(RgbPixels(*m.GetImage(0)), before);
    EXPECT_EQ(sel.GetCurrent().Empty, 1);
}

TEST(LayerMng, SettingsChangeOnlyOnce) {
    TLayerMng m(W, H);
    EXPECT_TRUE(m.SetVisible(0, 0));
    EXPECT_FALSE(m.SetVisible(0, 0));
    EXPECT_TRUE(m.SetOpacity(0, 10));
    // The setters return true only when something changed, so setting the value it already has
    // gives false, also through DragOpacity.
    EXPECT_FALSE(m.DragOpacity(0, 10));
    EXPECT_TRUE(m.DragOpacity(0, 11));
    EXPECT_TRUE(m.SetMode(0, ModeSubtract));
    EXPECT_FALSE(m.SetMode(0, ModeSubtract));
    EXPECT_FALSE(m.SetMode(0, 3));
    EXPECT_FALSE(m.SetVisible(1, 1));
    EXPECT_FALSE(m.SetOpacity(-1, 1));
    EXPECT_EQ(m.GetVisible(0), 0);
    EXPECT_EQ(m.GetOpacity(0), 11);
    EXPECT_EQ(m.GetMode(0), ModeSubtract);
    EXPECT_EQ(m.GetWorkImage(0)->BackColor, 0u);
}

TEST(LayerMng, SoloVisible) {
    struct Case {
        std::vector<uint8_t> visible;
        int32_t index;
        std::vector<uint8_t> after;
    };
    // Soloing a hidden layer shows it alone. Soloing a visible one does the reverse: it is hidden
    // and the others are shown, so {1, 0, 1} with index 2 becomes {1, 1, 0}.
    const Case cases[] = {
        {{1, 0, 1}, 2, {1, 1, 0}},
        {{1, 0, 1}, 1, {0, 1, 0}},
        {{0, 0, 0}, 0, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        TLayerMng m(W, H);
        m.AddLayer(ModeMultiply);
        m.AddLayer(ModeMultiply);
        for (int32_t i = 0; i < 3; ++i) m.SetVisible(i, c.visible[std::size_t(i)]);
        m.SoloVisible(c.index);
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(m.GetVisible(i), c.after[std::size_t(i)]);
    }
}

TEST(LayerMng, EditsKeepTheWorkingCopyEqual) {
    TLayerMng m(W, H);
    m.FillRect(0, 5, 5, 20, 20, 0x00FF00);
    EXPECT_TRUE(WorkMatchesLayer(m, 0));
    // The fill must have refreshed the thumbnail by itself, as no update is requested here.
    TTC expected(m.GetThumbnail(0)->Width, m.GetThumbnail(0)->Height);
    m.GetImage(0)->ShrinkTo(expected);
    EXPECT_EQ(m.GetThumbnail(0)->Bits, expected.Bits);
    m.PushUndoRect(0, 0, 0, 10, 10);
    m.EraseRect(0, 0, 0, 10, 10);
    m.OffsetLayer(0, 3, 4);
    m.NegateLayer(0);
    m.RotateLayer180(0);
    m.FlipLayerHorizontal(0);
    m.FlipLayerVertical(0);
    EXPECT_TRUE(WorkMatchesLayer(m, 0));
    m.ClearLayer(0);
    EXPECT_EQ(m.GetImage(0)->TileCount(), 0);
    EXPECT_EQ(m.GetWorkImage(0)->TileCount(), 0);
}

TEST(LayerMng, UndoOfAHugeBoxRestoresTheCanvas) {
    TLayerMng m(W, H);
    Scatter(m, 0, 9);
    const auto before = RgbPixels(*m.GetImage(0));
    m.PushUndoRect(0, -100, -100, 20000, 20000);
    m.FillRect(0, 0, 0, W, H, 0);
    const TRect r = m.Undo(0);
    // The box is cut to the tile grid, 128 by 128, and not to the 90 by 70 canvas.
    EXPECT_EQ(r, (TRect{0, 0, 128, 128}));
    EXPECT_EQ(RgbPixels(*m.GetImage(0)), before);
    EXPECT_TRUE(WorkMatchesLayer(m, 0));
}

TEST(LayerMng, PasteReplacesTheWholeLayerAndUndoesWhole) {
    TLayerMng m(W, H);
    m.FillRect(0, 0, 0, W, H, 0xFF0000);
    const auto red = RgbPixels(*m.GetImage(0));
    // Wider than the canvas but just 10 rows high: the columns from 90 on are cut off, and the
    // rows below must turn white instead of keeping the old red.
    TTC bitmap(200, 10);
    bitmap.Fill(0x0000FF00); // alpha 0 in the bitmap
    m.PasteBitmap(0, bitmap);
    EXPECT_EQ(m.GetImage(0)->GetPixel(89, 9), 0xFF00FF00u);
    EXPECT_EQ(m.GetImage(0)->GetPixel(5, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(WorkMatchesLayer(m, 0));
    // The test pushes nothing itself, so this step was saved by the paste.
    EXPECT_EQ(m.Undo(0), (TRect{0, 0, W, H}));
    EXPECT_EQ(RgbPixels(*m.GetImage(0)), red);
}

TEST(LayerMng, SetModeLeavesOtherSlotsAndKeepsAnOpenStroke) {
    TLayerMng m(W, H);
    m.AddLayer(ModeMultiply);
    m.FillRect(1, 0, 0, 10, 10, 0x112233);
    TBlockImage* work = m.GetWorkImage(1);
    ASSERT_NE(work, nullptr);
    const auto workBefore = RgbPixels(*work);
    ASSERT_TRUE(m.SetMode(0, ModeAdd)); // layer 0 holds no slot
    EXPECT_EQ(m.GetWorkImage(0), nullptr);
    EXPECT_EQ(m.GetWorkImage(1), work);
    EXPECT_EQ(RgbPixels(*work), workBefore);

    // A stroke is open on layer 1: its paint in the working copy survives a mode change.
    m.GetWorkCache().SetLock(1, 1);
    // Only the working copy gets this pixel. A mode change that rebuilt the copy from the layer
    // would lose the unfinished stroke.
    work->SetPixel(50, 50, 0xFF445566);
    ASSERT_TRUE(m.SetMode(1, ModeSubtract));
    EXPECT_EQ(work->GetPixel(50, 50), 0xFF445566u);
    EXPECT_EQ(work->BackColor, 0u);
    EXPECT_EQ(work->GetPixel(80, 60) & 0xFFFFFF, 0xFFFFFFu); // still white, now as a tile
    EXPECT_EQ(m.GetImage(1)->GetPixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(LayerMng, StructureRefusedWhileAStrokeIsOpen) {
    TLayerMng m(W, H);
    m.AddLayer(ModeMultiply);
    m.AddLayer(ModeMultiply);
    m.GetWorkCache().SetLock(2, 1);
    ASSERT_TRUE(m.StrokeOpen());
    // Three visible multiply layers would allow each of these calls, so the refusals come from the
    // lock alone. The last line shows that unlocking is enough to lift them.
    EXPECT_FALSE(m.AddLayer(ModeMultiply));
    EXPECT_FALSE(m.DuplicateLayer(2));
    EXPECT_FALSE(m.DeleteLayer(1));
    EXPECT_FALSE(m.MoveLayer(0, 2));
    EXPECT_FALSE(m.MergeVisible());
    EXPECT_FALSE(m.MergeDown(2));
    EXPECT_FALSE(m.ResetWorkImages(2));
    EXPECT_FALSE(m.NegateVisible());
    EXPECT_EQ(m.GetCount(), 3);
    EXPECT_NE(m.GetWorkImage(2), nullptr);
    m.GetWorkCache().SetLock(2, 0);
    EXPECT_TRUE(m.NegateVisible());
}

TEST(LayerMng, VisibleFiltersSkipHiddenLayers) {
    TLayerMng m(W, H);
    m.AddLayer(ModeAdd);
    m.SetVisible(0, 0);
    ASSERT_TRUE(m.NegateVisible());
    EXPECT_EQ(m.GetImage(0)->TileCount(), 0);
    EXPECT_EQ(m.GetImage(1)->GetPixel(3, 3) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(m.GetActiveIndex(), 1);
    EXPECT_TRUE(WorkMatchesLayer(m, 1));
    m.SetVisible(1, 0);
    m.SetVisible(0, 1);
    // Follows one black pixel through the filters: from 0, 0 the horizontal flip takes it to 89,
    // 0, the vertical flip to 89, 69, and the half turn back to 0, 0.
    m.FillRect(0, 0, 0, 1, 1, 0x000000);
    ASSERT_TRUE(m.FlipVisibleHorizontal());
    EXPECT_EQ(m.GetImage(0)->GetPixel(W - 1, 0) & 0xFFFFFF, 0u);
    ASSERT_TRUE(m.FlipVisibleVertical());
    EXPECT_EQ(m.GetImage(0)->GetPixel(W - 1, H - 1) & 0xFFFFFF, 0u);
    ASSERT_TRUE(m.RotateVisible180());
    EXPECT_EQ(m.GetImage(0)->GetPixel(0, 0) & 0xFFFFFF, 0u);
}

TEST(LayerMng, UsedBytes) {
    TLayerMng m(W, H);
    m.AddLayer(ModeMultiply);
    m.FillRect(1, 0, 0, 1, 1, 0);
    m.PushUndo(0);
    // Both layers have the same canvas size and so equal thumbnails, at 4 bytes a pixel.
    const int64_t thumbs = 2 * int64_t(m.GetThumbnail(0)->Width) * m.GetThumbnail(0)->Height * 4;
    EXPECT_EQ(m.GetUsedBytes(), 2 * TileBytes + thumbs); // layer 1 and its working copy
    EXPECT_EQ(m.GetUndoBytes(), 0);                      // layer 0 is empty
    m.PushUndo(1);
    EXPECT_EQ(m.GetUndoBytes(), TileBytes);
    m.ClearAllUndo();
    EXPECT_EQ(m.GetUndoBytes(), 0);
}
