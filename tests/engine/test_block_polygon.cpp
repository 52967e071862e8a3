/*
 * Compares TBlockChannel::FillPolygon with a slow even-odd fill that is easy to follow.
 * PlainFillPolygon works out the spans of an outline, first along rows and then along columns, and
 * draws both sets into one mask. ExpectSameFill gives the two fills equally sized masks and
 * compares the used bytes and then the pixels. The tests feed it seeded random outlines and dense
 * zigzags, where repeated points, shared corners and equal crossings are common.
 */
#include "engine/Block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// The even-odd fill done the plain way: on every row and column every edge is tried
// on the four sample lines, the crossings are sorted from scratch and paired.
void PlainFillPolygon(TBlockChannel& mask, const std::vector<TPoint>& points) {
    if (points.empty()) return;
    std::vector<TPoint> p = points;
    p.push_back(points[0]);
    // One repeated neighbour is removed per pass and the scan starts again. The outline is already
    // closed, so a triangle holds four points: A, A, B, C, A shrinks to A, B, C, A and is filled,
    // while A, B, A has three and draws nothing.
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = p.size() - 1; i-- > 0;) {
            if (p[i].X == p[i + 1].X && p[i].Y == p[i + 1].Y) {
                p.erase(p.begin() + std::ptrdiff_t(i));
                again = true;
                break;
            }
        }
        if (p.size() < 4) return;
    }
    int32_t minX = 10000, maxX = 0, minY = 10000, maxY = 0;
    for (const TPoint& q : p) {
        minX = std::min(minX, q.X);
        maxX = std::max(maxX, q.X);
        minY = std::min(minY, q.Y);
        maxY = std::max(maxY, q.Y);
    }
    minX = std::max(minX, 0);
    minY = std::max(minY, 0);
    maxX = std::min(maxX, mask.GetWidth());
    maxY = std::min(maxY, mask.GetHeight());
    struct Hit {
        double Pos;
        bool Flat;
        double Slope;
    };
    for (const bool rows : {true, false}) {
        const int32_t from = rows ? minY : minX, to = rows ? maxY : maxX;
        const double limit = rows ? mask.GetWidth() : mask.GetHeight();
        for (int32_t line = from; line <= to; ++line) {
            std::vector<Hit> hits;
            for (std::size_t m = 0; m + 1 < p.size(); ++m) {
                double x1 = p[m].X, y1 = p[m].Y, x2 = p[m + 1].X, y2 = p[m + 1].Y;
                // The line's own axis is v, the other u.
                double u1 = rows ? x1 : y1, v1 = rows ? y1 : x1;
                double u2 = rows ? x2 : y2, v2 = rows ? y2 : x2;
                // An edge along the line has no single crossing. Let through, it would add a hit
                // at its own start and upset the pairing.
                if (v1 == v2) continue;
                if (v1 > v2)
                    v1 -= 0.01;
                else
                    v2 -= 0.01;
                double sum = 0;
                int n = 0;
                for (int q = 0; q < 4; ++q) {
                    const double s = line + q * 0.25;
                    if (s < std::min(v1, v2) || s > std::max(v1, v2)) continue;
                    sum += u1 + (s - v1) * (u2 - u1) / (v2 - v1);
                    ++n;
                }
                if (n == 0) continue;
                // Whichever axis is scanned, dx and dy are the edge's extent in x and y. The
                // divisor in the slope is at least 0.99, as edges with equal v were skipped.
                const double dx = std::fabs(rows ? u2 - u1 : v2 - v1);
                const double dy = std::fabs(rows ? v2 - v1 : u2 - u1);
                hits.push_back({sum / n, dx >= dy, rows ? dx / dy : dy / dx});
            }
            std::stable_sort(hits.begin(), hits.end(),
                             [](const Hit& a, const Hit& b) { return a.Pos < b.Pos; });
            // Spans lie between crossings 0 and 1, 2 and 3 and so on. Where an edge moves a pixel
            // or more per line, its end is drawn in by half the slope: a left hit at 2.76 with
            // slope 2 starts at 3.76.
            for (std::size_t i = 0; i + 1 < hits.size(); i += 2) {
                double a = std::max(hits[i].Pos, 0.0), b = std::min(hits[i + 1].Pos, limit);
                if (hits[i].Flat == rows) a += hits[i].Slope / 2;
                if (hits[i + 1].Flat == rows) b -= hits[i + 1].Slope / 2;
                if (b <= a) continue;
                if (rows)
                    mask.DrawHSpan(line, 255, float(a), float(b), 1.0f, true);
                else
                    mask.DrawVSpan(line, 255, float(a), float(b), 1.0f, true);
            }
        }
    }
}

void ExpectSameFill(const std::vector<TPoint>& points, int32_t w, int32_t h,
                    const std::string& what) {
    TBlockChannel fast(w, h), plain(w, h);
    fast.FillPolygon(points.data(), int32_t(points.size()));
    PlainFillPolygon(plain, points);
    // Equal pixels are not enough: both masks must also use the same amount of storage.
    EXPECT_EQ(fast.GetUsedBytes(), plain.GetUsedBytes()) << what;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(fast.GetPixel(x, y), plain.GetPixel(x, y)) << what << " at " << x << "," << y;
}

} // namespace

TEST(BlockPolygon, RandomPolygonsFillAsThePlainEvenOddFill) {
    std::mt19937 rng(20);
    for (int round = 0; round < 300; ++round) {
        const int32_t w = 20 + int32_t(rng() % 120), h = 20 + int32_t(rng() % 120);
        const int32_t n = 3 + int32_t(rng() % (round % 3 == 0 ? 200 : 25));
        // Some run past the mask, some snap to a coarse grid so that edges repeat,
        // stand upright, lie flat, and cross at equal positions.
        const bool outside = rng() % 4 == 0;
        const int32_t grid = rng() % 3 == 0 ? 10 : 1;
        std::vector<TPoint> pts;
        for (int32_t i = 0; i < n; ++i) {
            // With outside set, x runs from -30 to w + 29. Snapping truncates toward zero, so on a
            // grid of 10 the value 47 becomes 40 and -17 becomes -10.
            int32_t x = int32_t(rng() % uint32_t(w + (outside ? 60 : 0))) - (outside ? 30 : 0);
            int32_t y = int32_t(rng() % uint32_t(h + (outside ? 60 : 0))) - (outside ? 30 : 0);
            pts.push_back({x / grid * grid, y / grid * grid});
            if (rng() % 8 == 0) pts.push_back(pts.back());
        }
        ExpectSameFill(pts, w, h, "round " + std::to_string(round));
        // An ASSERT inside the helper leaves just the helper, so the loop has to stop itself.
        if (HasFailure()) return;
    }
}

TEST(BlockPolygon, ZigZagsWithRepeatedEdgesFillAsThePlainFill) {
    struct Case {
        const char* Name;
        int32_t Teeth, Width, Height;
        bool Across; // teeth from the left side to the right instead of top to bottom
    };
    for (const Case c : {Case{"upright teeth, several per column", 700, 100, 80, false},
                         Case{"lying teeth, several per row", 500, 60, 90, true},
                         Case{"one tooth per column", 90, 100, 50, false}}) {
        std::vector<TPoint> pts;
        for (int32_t i = 0; i < c.Teeth; ++i) {
            // Corners are spread from 0 to the last column or row: 700 over a width of 100 put
            // about seven in a column, while 90 step by 99 / 89 and never share one.
            const int32_t along =
                int32_t(int64_t(i) * ((c.Across ? c.Height : c.Width) - 1) / (c.Teeth - 1));
            const int32_t side = i % 2 == 0 ? 0 : (c.Across ? c.Width : c.Height) - 1;
            pts.push_back(c.Across ? TPoint{side, along} : TPoint{along, side});
        }
        ExpectSameFill(pts, c.Width, c.Height, c.Name);
        // The same outline walked back over itself: every edge twice, in both directions.
        std::vector<TPoint> there = pts;
        there.insert(there.end(), pts.rbegin() + 1, pts.rend());
        ExpectSameFill(there, c.Width, c.Height, std::string(c.Name) + ", there and back");
    }
}
