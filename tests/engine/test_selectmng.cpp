/*
 * Drives a selection manager through polygon, clear and resize calls, then reads the result back
 * from its current slot. Two separate signs of emptiness are checked: the Empty flag, which drops
 * to 0 once a polygon is applied, and the tile count, which tells whether the mask stores
 * anything. They can disagree, as a polygon without area shows.
 */
#include "engine/SelectMng.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const TPoint Square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};

} // namespace

TEST(SelectMng, CreatedEmptyWithoutTiles) {
    TSelectMng sel(300, 200);
    const SelectionSlot slot = sel.GetCurrent();
    ASSERT_NE(slot.Mask, nullptr);
    EXPECT_EQ(slot.Empty, 1);
    EXPECT_EQ(slot.Mask->TileCount(), 0);
    EXPECT_EQ(slot.Mask->GetWidth(), 300);
    EXPECT_EQ(sel.GetLastIndex(), 0);
    EXPECT_EQ(sel.GetCurrentIndex(), 0);
}

TEST(SelectMng, PolygonReplacesTheSelection) {
    TSelectMng sel(100, 100);
    // This shape shares no pixel with Square, so a value left at (70, 70) would mean that polygons
    // add up.
    const TPoint far[] = {{60, 60}, {80, 60}, {80, 80}, {60, 80}};
    sel.ApplyPolygon(0, far, 4);
    sel.ApplyPolygon(0, Square, 4);
    const SelectionSlot slot = sel.GetCurrent();
    EXPECT_EQ(slot.Empty, 0);
    EXPECT_EQ(slot.Mask->GetPixel(15, 15), 255);
    EXPECT_EQ(slot.Mask->GetPixel(10, 10), 251);
    EXPECT_EQ(slot.Mask->GetPixel(9, 15), 0);
    EXPECT_EQ(slot.Mask->GetPixel(70, 70), 0); // the first polygon is gone
}

TEST(SelectMng, DegeneratePolygonSelectsNothingButIsNotEmpty) {
    TSelectMng sel(100, 100);
    // Two points enclose no area, so no tile appears, yet the slot counts as set until Clear.
    const TPoint line[] = {{10, 10}, {50, 50}};
    sel.ApplyPolygon(0, line, 2);
    EXPECT_EQ(sel.GetCurrent().Empty, 0);
    EXPECT_EQ(sel.GetCurrent().Mask->TileCount(), 0);
    sel.ApplyPolygon(0, nullptr, 0);
    EXPECT_EQ(sel.GetCurrent().Empty, 0);
    sel.Clear(0);
    EXPECT_EQ(sel.GetCurrent().Empty, 1);
}

TEST(SelectMng, ClearAndResizeEmptyTheSlot) {
    TSelectMng sel(100, 100);
    sel.ApplyPolygon(0, Square, 4);
    sel.Clear(0);
    EXPECT_EQ(sel.GetCurrent().Empty, 1);
    EXPECT_EQ(sel.GetCurrent().Mask->TileCount(), 0);
    // Width 100 keeps the old width and 150 changes it; both must drop the selection, so it is
    // drawn again before each Resize.
    for (int32_t side : {100, 150}) {
        sel.ApplyPolygon(0, Square, 4);
        sel.Resize(side, 90);
        EXPECT_EQ(sel.GetCurrent().Empty, 1);
        EXPECT_EQ(sel.GetCurrent().Mask->TileCount(), 0);
        EXPECT_EQ(sel.GetCurrent().Mask->GetWidth(), side);
        EXPECT_EQ(sel.GetWidth(), side);
    }
    EXPECT_EQ(sel.GetUsedBytes(), 0);
}

TEST(SelectMng, UnknownSlotsAreIgnored) {
    TSelectMng sel(100, 100);
    // A new manager's last index is 0, so 1, -1, 3 and 5 name no slot, and slot 0 must stay
    // untouched.
    sel.ApplyPolygon(1, Square, 4);
    sel.ApplyPolygon(-1, Square, 4);
    sel.Clear(5);
    EXPECT_EQ(sel.GetCurrent().Empty, 1);
    EXPECT_EQ(sel.GetSlot(3).Mask, nullptr);
}
