// Two documents hold the same layers: stack, settings, pixels and undo rings,
// compared bit for bit.
#pragma once

#include "engine/Paper.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmora::test {

// Compares two papers from the outside in: canvas, stack, each layer's settings and pixels, then
// its undo entries. Checks that later reads depend on are ASSERTs, which leave this function at
// once but not the calling test; the others let the comparison go on.
inline void ExpectSameLayers(const TPaper& a, const TPaper& b) {
    ASSERT_TRUE(a.HasCanvas());
    ASSERT_TRUE(b.HasCanvas());
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetHeight(), b.GetHeight());
    EXPECT_EQ(a.Layers->GetPaperColor(), b.Layers->GetPaperColor());
    ASSERT_EQ(a.Layers->GetLastIndex(), b.Layers->GetLastIndex());
    EXPECT_EQ(a.Layers->GetActiveIndex(), b.Layers->GetActiveIndex());
    for (int32_t i = 0; i <= a.Layers->GetLastIndex(); ++i) {
        SCOPED_TRACE(i);
        const TLayer& la = *a.Layers->GetLayer(i);
        const TLayer& lb = *b.Layers->GetLayer(i);
        EXPECT_EQ(la.GetMode(), lb.GetMode());
        EXPECT_EQ(la.GetOpacity(), lb.GetOpacity());
        EXPECT_EQ(la.GetVisible(), lb.GetVisible());
        int32_t differ = 0;
        // Covers the whole tile grid, margins included, with all bits of each pixel. Counting the
        // differences gives one failure per layer instead of one per pixel.
        for (int32_t y = 0; y < la.Image.GridHeight(); ++y)
            for (int32_t x = 0; x < la.Image.GridWidth(); ++x)
                differ += la.Image.GetPixel(x, y) != lb.Image.GetPixel(x, y);
        EXPECT_EQ(differ, 0);
        ASSERT_EQ(la.GetUndoCount(), lb.GetUndoCount());
        for (int32_t e = 0; e < la.GetUndoCount(); ++e) {
            // Entries are matched by distance from the top, not by index: with tops 5 and 3, e = 1
            // compares entry 4 with entry 2.
            const int32_t entry = la.GetUndoTop() - e;
            const TRect r = la.GetUndoRect(entry);
            ASSERT_EQ(r, lb.GetUndoRect(lb.GetUndoTop() - e));
            const TBlockImage& ua = la.GetUndoImage(entry);
            const TBlockImage& ub = lb.GetUndoImage(lb.GetUndoTop() - e);
            int32_t undoDiffer = 0;
            for (int32_t y = 0; y < r.H; ++y)
                for (int32_t x = 0; x < r.W; ++x)
                    undoDiffer += ua.GetPixel(x, y) != ub.GetPixel(x, y);
            EXPECT_EQ(undoDiffer, 0) << "undo entry " << e;
        }
    }
}

} // namespace velmora::test
