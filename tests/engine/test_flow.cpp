/*
 * Exercises a cache that keeps a working image and a coverage channel for each layer it has
 * loaded, one pair per slot. Acquire loads a layer into a slot, and the tests then find it by
 * layer number or inspect the slot directly. The load clock orders the slots for eviction, while a
 * lock set for a layer keeps its slot from being evicted, refreshed or reset. A lock needs a
 * loaded layer, so the tests acquire first and lock afterwards.
 */
#include "engine/Flow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;

namespace {

struct Flow : ::testing::Test {
    // Layer images 0..7, each with one distinct pixel.
    std::vector<TBlockImage> layers;
    TFlowImage cache;

    Flow() {
        for (int32_t i = 0; i < 8; ++i) {
            layers.emplace_back(150, 100);
            layers.back().SetPixel(i, 0, 0xFF000000u + uint32_t(i));
        }
    }
    bool Acquire(int32_t layer) { return cache.Acquire(layer, layers[std::size_t(layer)]); }
    std::vector<int32_t> Keys() const {
        std::vector<int32_t> keys;
        for (int32_t s = 0; s < cache.GetSlotCount(); ++s) keys.push_back(cache.GetKey(s));
        return keys;
    }
};

} // namespace

TEST_F(Flow, CreatedWithOneFreeSlot) {
    EXPECT_EQ(cache.GetSlotCount(), 1);
    EXPECT_EQ(cache.GetLoadClock(), 0);
    // Goes past the one slot in use: key, stamp and lock must read as empty up to MaxFlowSlots.
    for (int32_t s = 0; s < MaxFlowSlots; ++s) {
        EXPECT_EQ(cache.GetKey(s), -1);
        EXPECT_EQ(cache.GetStamp(s), -1);
        EXPECT_EQ(cache.GetLockOfSlot(s), 0);
    }
    EXPECT_EQ(cache.FindImage(0), nullptr);
}

// Each step acquires one layer; the table gives the keys and the load clock afterwards.
TEST_F(Flow, EvictionByLoadOrder) {
    struct Step {
        int32_t layer;
        int32_t lockLayer; // locked after the acquire, -1 for none
        std::vector<int32_t> keys;
        int32_t clock;
    };
    struct Case {
        const char* name;
        int32_t slots;
        std::vector<Step> steps;
    };
    // A load takes the unlocked slot with the lowest stamp. In the locked case the slots end up
    // with stamps 0 to 3 and layer 0 is locked, so layer 4 takes slot 1 and gets stamp 4; layer 5
    // then takes slot 2, whose stamp 2 is now the lowest unlocked one.
    const Case cases[] = {
        {"one slot reloads only on change",
         1,
         {{2, -1, {2}, 1}, {3, -1, {3}, 2}, {3, -1, {3}, 2}, {2, -1, {2}, 3}}},
        {"four slots fill in order, the fifth evicts the oldest",
         4,
         {{0, -1, {0, -1, -1, -1}, 1},
          {1, -1, {0, 1, -1, -1}, 2},
          {2, -1, {0, 1, 2, -1}, 3},
          {3, -1, {0, 1, 2, 3}, 4},
          {4, -1, {4, 1, 2, 3}, 5}}},
        {"a locked oldest slot passes eviction to the next",
         4,
         {{0, 0, {0, -1, -1, -1}, 1},
          {1, -1, {0, 1, -1, -1}, 2},
          {2, -1, {0, 1, 2, -1}, 3},
          {3, -1, {0, 1, 2, 3}, 4},
          {4, -1, {0, 4, 2, 3}, 5},
          {5, -1, {0, 4, 5, 3}, 6}}},
        {"acquiring a loaded layer does not renew it",
         4,
         {{0, -1, {0, -1, -1, -1}, 1},
          {1, -1, {0, 1, -1, -1}, 2},
          {2, -1, {0, 1, 2, -1}, 3},
          {3, -1, {0, 1, 2, 3}, 4},
          {0, -1, {0, 1, 2, 3}, 4},
          {4, -1, {4, 1, 2, 3}, 5}}},
        {"all slots locked: nothing changes",
         2,
         {{0, 0, {0, -1}, 1}, {1, 1, {0, 1}, 2}, {2, -1, {0, 1}, 2}}},
    };
    for (const Case& c : cases) {
        TFlowImage flow;
        flow.SetSlotCount(c.slots);
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            const Step& step = c.steps[k];
            const bool held = flow.Acquire(step.layer, layers[std::size_t(step.layer)]);
            if (step.lockLayer >= 0) flow.SetLock(step.lockLayer, 1);
            std::vector<int32_t> keys;
            for (int32_t s = 0; s < c.slots; ++s) keys.push_back(flow.GetKey(s));
            EXPECT_EQ(keys, step.keys) << c.name << ", step " << k;
            EXPECT_EQ(flow.GetLoadClock(), step.clock) << c.name << ", step " << k;
            // A refused load must not leave a findable image, and a granted one must: the third
            // step of the last case refuses layer 2.
            EXPECT_EQ(held, flow.FindImage(step.layer) != nullptr) << c.name << ", step " << k;
        }
    }
}

TEST_F(Flow, AllLockedLeavesStampsAndReportsNoSlot) {
    cache.SetSlotCount(2);
    ASSERT_TRUE(Acquire(0));
    ASSERT_TRUE(Acquire(1));
    cache.SetLock(0, 1);
    cache.SetLock(1, 1);
    EXPECT_FALSE(Acquire(2));
    EXPECT_EQ(Keys(), (std::vector<int32_t>{0, 1}));
    // A stamp is the clock value before the load advanced it, so two loads give 0 and 1 while the
    // clock stands at 2.
    EXPECT_EQ(cache.GetStamp(0), 0);
    EXPECT_EQ(cache.GetStamp(1), 1);
    EXPECT_EQ(cache.FindImage(2), nullptr);
    EXPECT_EQ(cache.FindChannel(2), nullptr);
    // Layer 2 has no slot, so both calls must pass without touching slots 0 and 1.
    cache.Refresh(2, layers[2]);
    cache.SetLock(2, 1);
    EXPECT_EQ(cache.GetLockOfSlot(0), 1);
    EXPECT_EQ(cache.GetSlotImage(0).GetPixel(0, 0), layers[0].GetPixel(0, 0));
}

TEST_F(Flow, AcquireClonesTheLayerAndClearsCoverageWithoutTiles) {
    ASSERT_TRUE(Acquire(3));
    TBlockImage* work = cache.FindImage(3);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->GetWidth(), 150);
    EXPECT_EQ(work->GetPixel(3, 0), 0xFF000003u);
    EXPECT_EQ(work->TileCount(), layers[3].TileCount());
    TBlockChannel* coverage = cache.FindChannel(3);
    ASSERT_NE(coverage, nullptr);
    EXPECT_EQ(coverage->GetWidth(), 150);
    EXPECT_EQ(coverage->TileCount(), 0);
    // Leaves paint in the only slot, so the next load has to empty a used channel and not just a
    // new one.
    coverage->DrawPixel(140, 90, 200, 255);
    ASSERT_TRUE(Acquire(4));
    EXPECT_EQ(cache.FindChannel(4)->TileCount(), 0);
    EXPECT_EQ(cache.FindChannel(4)->GetPixel(140, 90), 0);
}

TEST_F(Flow, SlotCountAcceptsOneToFour) {
    struct Case {
        int32_t n, expected;
    };
    // Out-of-range counts are ignored, not clamped: 5 leaves the initial 1 instead of giving 4.
    for (const Case c : {Case{0, 1}, Case{5, 1}, Case{-1, 1}, Case{4, 4}, Case{2, 2}}) {
        TFlowImage flow;
        flow.SetSlotCount(c.n);
        EXPECT_EQ(flow.GetSlotCount(), c.expected) << c.n;
    }
}

TEST_F(Flow, ResetRefusedWhileAStrokeHoldsASlot) {
    cache.SetSlotCount(4);
    Acquire(0);
    Acquire(1);
    cache.SetLock(1, 1);
    // One lock refuses the whole reset, so the unlocked slot 0 keeps its layer too.
    EXPECT_FALSE(cache.Reset());
    EXPECT_EQ(Keys(), (std::vector<int32_t>{0, 1, -1, -1}));
    EXPECT_NE(cache.FindImage(1), nullptr);
    cache.SetLock(1, 0);
    EXPECT_TRUE(cache.Reset());
    EXPECT_EQ(Keys(), (std::vector<int32_t>{-1, -1, -1, -1}));
    EXPECT_EQ(cache.GetStamp(1), 1); // stamps stay
    EXPECT_EQ(cache.GetSlotImage(0).GetWidth(), 4);
    EXPECT_EQ(cache.GetUsedBytes(), 0);
}

TEST_F(Flow, RefreshFollowsTheLayerExceptUnderAStroke) {
    Acquire(2);
    layers[2].SetPixel(100, 50, 0xFF00FF00);
    cache.Refresh(2, layers[2]);
    EXPECT_EQ(cache.FindImage(2)->GetPixel(100, 50), 0xFF00FF00u);
    cache.SetLock(2, 1);
    // This pixel exists only in the working image. A refresh that copied the layer now would wipe
    // it out, so the lock must stop it.
    cache.FindImage(2)->SetPixel(10, 10, 0xFF0000FF); // the stroke's paint
    layers[2].SetPixel(100, 50, 0xFFFF0000);
    cache.Refresh(2, layers[2]);
    EXPECT_EQ(cache.FindImage(2)->GetPixel(10, 10), 0xFF0000FFu);
    cache.Refresh(5, layers[5]); // no slot: nothing
    EXPECT_EQ(cache.GetKey(0), 2);
}

TEST_F(Flow, UsedBytesCountWorkingImagesOfSlotsInUse) {
    layers[0].FillRect(0, 0, 150, 100, 0); // 3 x 2 tiles
    cache.SetSlotCount(2);
    Acquire(0);
    Acquire(1);
    cache.FindChannel(1)->DrawPixel(0, 0, 1, 255); // channels are not counted
    EXPECT_EQ(cache.GetUsedBytes(), (6 + 1) * int64_t(TileBytes));
    // Slot 1 falls out of the sum with its one tile, leaving the six of the filled layer.
    cache.SetSlotCount(1);
    EXPECT_EQ(cache.GetUsedBytes(), 6 * int64_t(TileBytes));
}

TEST_F(Flow, AcquireResizesASlotOfAnotherSize) {
    Acquire(0);
    TBlockImage big(300, 300);
    big.SetBackColor(0);
    // The size comes from the image passed in, not from the key: layers[7] is 150 wide, yet the
    // slot must grow to 300 and take over the back colour.
    ASSERT_TRUE(cache.Acquire(7, big));
    EXPECT_EQ(cache.FindImage(7)->GetWidth(), 300);
    EXPECT_EQ(cache.FindImage(7)->BackColor, 0u);
    EXPECT_EQ(cache.FindChannel(7)->GetHeight(), 300);
}
