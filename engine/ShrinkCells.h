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
        : Side(std::max(side, 1)), Cells(std::max(cells, 1)), K(Trunc(double(Side) / Cells * 1024)),
          N(Trunc(double(Side) / Cells)) {}

    int64_t Start(int32_t d) const { return K * d / 1024; }
    int64_t Span() const { return N; }
    // The first and last cell that reads a source position in from .. to; false when
    // none does.
    bool Touching(int64_t from, int64_t to, int32_t& first, int32_t& last) const {
        from = std::max<int64_t>(from, 0);
        to = std::min<int64_t>(to, Side - 1);
        if (from > to) return false;
        // Lowest and highest position a cell reads; both grow with the cell.
        const auto lo = [&](int32_t d) { return std::min<int64_t>(Start(d), Side - 1); };
        const auto hi = [&](int32_t d) { return std::min<int64_t>(Start(d) + N, Side - 1); };
        first = FirstWhere([&](int32_t d) { return hi(d) >= from; });
        last = FirstWhere([&](int32_t d) { return lo(d) > to; }) - 1;
        return first <= last;
    }

private:
    // The first cell for which a test that stays true once true holds; Cells when none.
    template <class Test> int32_t FirstWhere(Test test) const {
        int32_t lo = 0, hi = Cells;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (test(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    int32_t Side, Cells;
    int64_t K, N;
};

// The cells of a reduction of a width x height source to cellsW x cellsH that read a
// changed part of the source.
class TShrinkCells {
public:
    void Reset(int32_t width, int32_t height, int32_t cellsW, int32_t cellsH) {
        X = TShrinkAxis(width, cellsW);
        Y = TShrinkAxis(height, cellsH);
        Columns = std::max(cellsW, 1);
        Marks.assign(std::size_t(Columns) * std::size_t(std::max(cellsH, 1)), 0);
    }
    // Marks the cells that read a pixel of the source rectangle.
    void Mark(int32_t x, int32_t y, int32_t w, int32_t h) {
        int32_t x0, x1, y0, y1;
        if (w < 1 || h < 1 || !X.Touching(x, int64_t(x) + w - 1, x0, x1) ||
            !Y.Touching(y, int64_t(y) + h - 1, y0, y1))
            return;
        for (int32_t cy = y0; cy <= y1; ++cy)
            std::fill_n(Marks.begin() + std::ptrdiff_t(cy) * Columns + x0, x1 - x0 + 1, 1);
    }
    // fn(first, last, row) for each run of marked cells of a row, both ends included.
    template <class Fn> void ForEachRun(Fn fn) const {
        const auto rows = int32_t(Marks.size() / std::size_t(Columns));
        for (int32_t cy = 0; cy < rows; ++cy) {
            const uint8_t* row = Marks.data() + std::ptrdiff_t(cy) * Columns;
            for (int32_t cx = 0; cx < Columns;) {
                if (row[cx] == 0) {
                    ++cx;
                    continue;
                }
                const int32_t first = cx;
                while (cx < Columns && row[cx] != 0) ++cx;
                fn(first, cx - 1, cy);
            }
        }
    }

private:
    TShrinkAxis X{1, 1}, Y{1, 1};
    int32_t Columns = 1;
    std::vector<uint8_t> Marks;
};

} // namespace velmora
