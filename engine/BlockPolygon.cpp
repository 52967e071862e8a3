// Anti-aliased even-odd polygon fill of a tiled mask.
#include "Block.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

struct Crossing {
    double Pos;
    bool Flat;
    double Slope;
};

// One pass over the lines of one axis. Along rows, u is x and v is y; along columns the
// axes are exchanged. Each edge crossing line v gives the mean of its hits on the four
// sample lines v, v + 0.25, v + 0.5, v + 0.75.
template <class Span>
void CrossingPass(const std::vector<TPoint>& p, bool alongRows, int32_t from, int32_t to,
                  double limit, Span&& span) {
    const std::size_t edges = p.size() - 1;
    std::vector<Crossing> list;
    list.reserve(edges);
    for (int32_t line = from; line <= to; ++line) {
        list.clear();
        const double v = line;
        for (std::size_t m = 0; m < edges; ++m) {
            double u1 = alongRows ? p[m].x : p[m].y, v1 = alongRows ? p[m].y : p[m].x;
            double u2 = alongRows ? p[m + 1].x : p[m + 1].y;
            double v2 = alongRows ? p[m + 1].y : p[m + 1].x;
            if (v1 == v2) continue;
            // The larger end is lowered so that no sample line meets it.
            if (v1 > v2)
                v1 -= 0.01;
            else
                v2 -= 0.01;
            const double lo = std::min(v1, v2), hi = std::max(v1, v2);
            if (hi < v || lo > v + 0.75) continue;
            double sum = 0;
            int hits = 0;
            for (int q = 0; q < 4; ++q) {
                const double s = v + q * 0.25;
                if (s < lo || s > hi) continue;
                sum += u1 + (s - v1) * (u2 - u1) / (v2 - v1);
                ++hits;
            }
            if (hits == 0) continue;
            // Flat: the edge runs at least as far in x as in y.
            const double du = std::fabs(u2 - u1), dv = std::fabs(v2 - v1);
            list.push_back({sum / hits, alongRows ? du >= dv : dv >= du, du / dv});
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const Crossing& a, const Crossing& b) { return a.Pos < b.Pos; });
        for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
            double a = std::max(list[i].Pos, 0.0), b = std::min(list[i + 1].Pos, limit);
            // Ends move inward by half their slope where the edge runs along the line.
            if (list[i].Flat == alongRows) a += list[i].Slope / 2;
            if (list[i + 1].Flat == alongRows) b -= list[i + 1].Slope / 2;
            if (b > a) span(line, float(a), float(b));
        }
    }
}

} // namespace

void TBlockChannel::FillPolygon(const TPoint* points, int32_t count) {
    if (points == nullptr || count <= 0) return;
    std::vector<TPoint> p(points, points + count);
    p.push_back(points[0]);
    // Equal neighbours collapse to one point.
    p.erase(std::unique(p.begin(), p.end(),
                        [](const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }),
            p.end());
    if (p.size() < 4) return;
    int32_t minX = 10000, maxX = 0, minY = 10000, maxY = 0;
    for (const TPoint& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    minX = std::max(minX, 0);
    minY = std::max(minY, 0);
    maxX = std::min(maxX, Width);
    maxY = std::min(maxY, Height);
    CrossingPass(p, true, minY, maxY, Width,
                 [this](int32_t y, float a, float b) { DrawHSpan(y, 255, a, b, 1.0f, true); });
    CrossingPass(p, false, minX, maxX, Height,
                 [this](int32_t x, float a, float b) { DrawVSpan(x, 255, a, b, 1.0f, true); });
}

} // namespace velmora
