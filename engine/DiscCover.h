// Coverage of a dab's disc over a pixel's cell, in sub-pixel units.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velmora {

// A disc of squared radius R2 centred at the origin; cells are given by their corner
// (ax, ay) and side s.
struct TDiscCover {
    int64_t R2;
    // 0 when every corner of the cell (ax, ay) .. (ax + s, ay + s) is inside, 4 when all are out.
    int Outside(int64_t ax, int64_t ay, int64_t s) const {
        auto out = [&](int64_t px, int64_t py) { return px * px + py * py >= R2; };
        return int(out(ax, ay)) + int(out(ax + s, ay)) + int(out(ax, ay + s)) +
               int(out(ax + s, ay + s));
    }
    // The soft fall-off at (ax, ay): 255 at the centre, 0 from the rim on.
    int64_t Falloff(int64_t ax, int64_t ay) const {
        return std::max<int64_t>(0, 255 - ((ax * ax + ay * ay) * 255) / R2);
    }
    // Samples of the s x s grid from (ax, ay) that lie inside.
    int64_t Samples(int64_t ax, int64_t ay, int64_t s) const {
        int64_t count = 0;
        for (int64_t i = 0; i < s; ++i)
            for (int64_t j = 0; j < s; ++j)
                if ((ax + j) * (ax + j) + (ay + i) * (ay + i) < R2) ++count;
        return count;
    }
    // The largest a >= 0 with a * a + v * v < R2: the points (u, v) inside are those with
    // |u| <= HalfWidth(v); -1 when there are none.
    int64_t HalfWidth(int64_t v) const {
        const int64_t t = R2 - v * v;
        if (t <= 0) return -1;
        auto a = int64_t(std::sqrt(double(t)));
        while (a > 0 && a * a >= t) --a;
        while ((a + 1) * (a + 1) < t) ++a;
        return a;
    }
};

// The disc's half-widths on the lines first .. first + count - 1, each found from the
// one before it.
class TDiscLines {
public:
    TDiscLines(const TDiscCover& disc, int64_t first, int64_t count)
        : FFirst(first), FHeap(count > Small ? std::size_t(count) : 0) {
        int64_t* m = FHeap.empty() ? FStack : FHeap.data();
        int64_t a = disc.HalfWidth(first);
        for (int64_t k = 0; k < count; ++k) {
            const int64_t v = first + k, t = disc.R2 - v * v;
            if (t <= 0) {
                a = -1;
            } else {
                // A few steps from the last line's value, or a root where it changes fast.
                a = std::max<int64_t>(a, 0);
                int steps = 0;
                for (; steps < 4 && a > 0 && a * a >= t; ++steps) --a;
                for (; steps < 4 && (a + 1) * (a + 1) < t; ++steps) ++a;
                if (steps == 4) a = disc.HalfWidth(v);
            }
            m[k] = a;
        }
    }
    // The half-widths from the line v on.
    const int64_t* From(int64_t v) const {
        return (FHeap.empty() ? FStack : FHeap.data()) + (v - FFirst);
    }

private:
    static constexpr int64_t Small = 128;
    int64_t FFirst;
    int64_t FStack[Small];
    std::vector<int64_t> FHeap;
};

// One row of cells of side S whose corners lie on the line ay: the same answers as
// TDiscCover for each cell of the row, from the disc's half-widths on the row's lines
// ay .. ay + S, without a square per cell.
template <int64_t S> class TDiscRow {
public:
    TDiscRow(const TDiscLines& lines, int64_t ay) {
        const int64_t* m = lines.From(ay);
        for (int64_t k = 0; k <= S; ++k) FM[k] = m[k];
    }
    int Outside(int64_t ax) const {
        return Out(ax, FM[0]) + Out(ax + S, FM[0]) + Out(ax, FM[S]) + Out(ax + S, FM[S]);
    }
    int64_t Samples(int64_t ax) const {
        int64_t count = 0;
        for (int64_t k = 0; k < S; ++k)
            count += std::max<int64_t>(0, std::min(ax + S - 1, FM[k]) - std::max(ax, -FM[k]) + 1);
        return count;
    }
    // Cells with every corner inside have ax in -Inner() .. Inner() - S; cells with a
    // corner inside have ax in -Outer() - S .. Outer().
    int64_t Inner() const { return std::min(FM[0], FM[S]); }
    int64_t Outer() const { return std::max(FM[0], FM[S]); }

private:
    static int Out(int64_t v, int64_t m) { return v < -m || v > m ? 1 : 0; }
    int64_t FM[S + 1] = {};
};

// The cells x (side S, corners at S * x - origin) whose corner lies in lo .. hi:
// first .. last, possibly empty.
template <int64_t S>
void CellsWithin(int64_t lo, int64_t hi, int64_t origin, int64_t& first, int64_t& last) {
    auto floorDiv = [](int64_t a) { return a / S - ((a % S != 0) && (a < 0)); };
    first = -floorDiv(-(lo + origin));
    last = floorDiv(hi + origin);
}

} // namespace velmora
