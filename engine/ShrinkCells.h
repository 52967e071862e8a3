// Which source pixels each pixel (cell) of a box-filtered reduction reads, and the
// cells that a changed source rectangle touches, so that a thumbnail or the preview
// is recomputed over those cells only.
#pragma once

#include "engine/Pascal.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora {

// One axis of a reduction of side source pixels to cells pixels: cell d reads the
// source positions Start(d) .. Start(d) + Span(), each clamped to 0 .. side - 1.
class TShrinkAxis {
public:
    TShrinkAxis(int32_t side, int32_t cells)
        : FSide(std::max(side, 1)), FCells(std::max(cells, 1)),
          FK(Trunc(double(FSide) / FCells * 1024)), FN(Trunc(double(FSide) / FCells)) {}

    int64_t Start(int32_t d) const { return FK * d / 1024; }
    int64_t Span() const { return FN; }
    // The first and last cell that reads a source position in from .. to; false when
    // none does.
    bool Touching(int64_t from, int64_t to, int32_t& first, int32_t& last) const {
        from = std::max<int64_t>(from, 0);
        to = std::min<int64_t>(to, FSide - 1);
        if (from > to) return false;
        // Lowest and highest position a cell reads; both grow with the cell.
        const auto lo = [&](int32_t d) { return std::min<int64_t>(Start(d), FSide - 1); };
        const auto hi = [&](int32_t d) { return std::min<int64_t>(Start(d) + FN, FSide - 1); };
        first = FirstWhere([&](int32_t d) { return hi(d) >= from; });
        last = FirstWhere([&](int32_t d) { return lo(d) > to; }) - 1;
        return first <= last;
    }

private:
    // The first cell for which a test that stays true once true holds; Cells when none.
    template <class Test> int32_t FirstWhere(Test test) const {
        int32_t lo = 0, hi = FCells;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (test(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    int32_t FSide, FCells;
    int64_t FK, FN;
};

// The cells of a reduction of a width x height source to cellsW x cellsH that read a
// changed part of the source.
class TShrinkCells {
public:
    void Reset(int32_t width, int32_t height, int32_t cellsW, int32_t cellsH) {
        FX = TShrinkAxis(width, cellsW);
        FY = TShrinkAxis(height, cellsH);
        FColumns = std::max(cellsW, 1);
        FMarks.assign(std::size_t(FColumns) * std::size_t(std::max(cellsH, 1)), 0);
    }
    // Marks the cells that read a pixel of the source rectangle.
    void Mark(int32_t x, int32_t y, int32_t w, int32_t h) {
        int32_t x0, x1, y0, y1;
        if (w < 1 || h < 1 || !FX.Touching(x, int64_t(x) + w - 1, x0, x1) ||
            !FY.Touching(y, int64_t(y) + h - 1, y0, y1))
            return;
        for (int32_t cy = y0; cy <= y1; ++cy)
            std::fill_n(FMarks.begin() + std::ptrdiff_t(cy) * FColumns + x0, x1 - x0 + 1, 1);
    }
    // fn(first, last, row) for each run of marked cells of a row, both ends included.
    template <class Fn> void ForEachRun(Fn fn) const {
        const auto rows = int32_t(FMarks.size() / std::size_t(FColumns));
        for (int32_t cy = 0; cy < rows; ++cy) {
            const uint8_t* row = FMarks.data() + std::ptrdiff_t(cy) * FColumns;
            for (int32_t cx = 0; cx < FColumns;) {
                if (row[cx] == 0) {
                    ++cx;
                    continue;
                }
                const int32_t first = cx;
                while (cx < FColumns && row[cx] != 0) ++cx;
                fn(first, cx - 1, cy);
            }
        }
    }

private:
    TShrinkAxis FX{1, 1}, FY{1, 1};
    int32_t FColumns = 1;
    std::vector<uint8_t> FMarks;
};

} // namespace velmora
