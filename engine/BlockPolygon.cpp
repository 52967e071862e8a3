// Anti-aliased even-odd polygon fill of a tiled mask.
#include "Block.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

struct Edge {
    double U1, V1, U2, V2, Lo, Hi;
    bool Flat;
    double Slope;
    std::size_t Index;
};

struct Crossing {
    double Pos;
    std::size_t Edge;
};

// One pass over the lines of one axis. Along rows, u is x and v is y; along columns the
// axes are exchanged. Each edge crossing line v gives the mean of its hits on the four
// sample lines v, v + 0.25, v + 0.5, v + 0.75.
template <class Span>
void CrossingPass(const std::vector<TPoint>& p, bool alongRows, int32_t from, int32_t to,
                  double limit, Span&& span) {
    std::vector<Edge> edges;
    for (std::size_t m = 0; m + 1 < p.size(); ++m) {
        Edge e{};
        e.U1 = alongRows ? p[m].x : p[m].y;
        e.V1 = alongRows ? p[m].y : p[m].x;
        e.U2 = alongRows ? p[m + 1].x : p[m + 1].y;
        e.V2 = alongRows ? p[m + 1].y : p[m + 1].x;
        if (e.V1 == e.V2) continue;
        // The larger end is lowered so that no sample line meets it.
        if (e.V1 > e.V2)
            e.V1 -= 0.01;
        else
            e.V2 -= 0.01;
        e.Lo = std::min(e.V1, e.V2);
        e.Hi = std::max(e.V1, e.V2);
        // Flat: the edge runs at least as far in x as in y.
        const double du = std::fabs(e.U2 - e.U1), dv = std::fabs(e.V2 - e.V1);
        e.Flat = alongRows ? du >= dv : dv >= du;
        e.Slope = du / dv;
        e.Index = m;
        edges.push_back(e);
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.Lo < b.Lo; });
    std::vector<const Edge*> active;
    std::vector<Crossing> list;
    std::size_t next = 0;
    for (int32_t line = from; line <= to; ++line) {
        const double v = line;
        while (next < edges.size() && edges[next].Lo <= v + 0.75) active.push_back(&edges[next++]);
        std::erase_if(active, [v](const Edge* e) { return e->Hi < v; });
        list.clear();
        for (const Edge* e : active) {
            double sum = 0;
            int hits = 0;
            for (int q = 0; q < 4; ++q) {
                const double s = v + q * 0.25;
                if (s < e->Lo || s > e->Hi) continue;
                sum += e->U1 + (s - e->V1) * (e->U2 - e->U1) / (e->V2 - e->V1);
                ++hits;
            }
            if (hits > 0) list.push_back({sum / hits, std::size_t(e - edges.data())});
        }
        // By position; equal positions keep the order of their edges in the outline.
        std::sort(list.begin(), list.end(), [&](const Crossing& a, const Crossing& b) {
            return a.Pos < b.Pos || (a.Pos == b.Pos && edges[a.Edge].Index < edges[b.Edge].Index);
        });
        for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
            const Edge& ea = edges[list[i].Edge];
            const Edge& eb = edges[list[i + 1].Edge];
            double a = std::max(list[i].Pos, 0.0), b = std::min(list[i + 1].Pos, limit);
            // Ends move inward by half their slope where the edge runs along the line.
            if (ea.Flat == alongRows) a += ea.Slope / 2;
            if (eb.Flat == alongRows) b -= eb.Slope / 2;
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
