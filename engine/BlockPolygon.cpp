// Anti-aliased even-odd polygon fill of a tiled mask.
#include "engine/Block.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velmora {

namespace {

struct TEdge {
    double U1, V1, DU, DV, Lo, Hi;
    // Half the slope where the edge runs along the lines (its span ends move inward
    // by it), else 0.
    double Inward;
};

// Edges that cross every line at the same place: copies of one edge, or upright
// edges (edges that keep their u) on the same u over the same lines. Numbered in the
// outline order of their first edges.
struct TShape {
    TEdge E;
    uint64_t Count;
    // outline numbers of the first and the last of the edges
    uint32_t First, Last;
};

// Lines are never negative, so no line lies at or before this.
constexpr int32_t NotUpright = -1;

// A shape's crossing of the current line. An upright shape crosses every line at its
// u, up to the last line its sample lines reach, UprightTo.
struct TCrossing {
    double Pos;
    uint32_t Shape;
    int32_t UprightTo;
};

bool Before(const TCrossing& a, const TCrossing& b) {
    // Without branches: positions repeat often, in no pattern a predictor follows.
    return (a.Pos < b.Pos) | ((a.Pos == b.Pos) & (a.Shape < b.Shape));
}

// Sorts a list that is almost in order, moving each entry back past those it must
// precede. Gives up, leaving a reordering of the list, after budget moves.
bool InsertionSort(std::vector<TCrossing>::iterator first, std::vector<TCrossing>::iterator last,
                   int64_t budget) {
    for (auto i = first + (first != last); i < last; ++i) {
        const TCrossing c = *i;
        auto j = i;
        for (; j > first && Before(c, *(j - 1)); --j) {
            *j = *(j - 1);
            if (--budget < 0) {
                *(j - 1) = c;
                return false;
            }
        }
        *j = c;
    }
    return true;
}

// The mean of the edge's hits on the sample lines v, v + 0.25, v + 0.5 and v + 0.75;
// false when it has none.
bool MeanHit(const TEdge& e, double v, double& pos) {
    const auto hit = [&](double s) { return e.U1 + (s - e.V1) * e.DU / e.DV; };
    if (e.DU != 0 && e.Lo <= v && e.Hi >= v + 0.75) {
        double sum = 0;
        sum += hit(v);
        sum += hit(v + 0.25);
        sum += hit(v + 0.5);
        sum += hit(v + 0.75);
        // Dividing by 4 is exact as a product.
        pos = sum * 0.25;
        return true;
    }
    const bool upright = e.DU == 0;
    double sum = 0;
    int hits = 0;
    for (int q = 0; q < 4; ++q) {
        const double s = v + q * 0.25;
        if (s < e.Lo || s > e.Hi) continue;
        if (!upright) sum += hit(s);
        ++hits;
    }
    if (hits == 0) return false;
    // An upright edge's hits are all U1, and so is their mean.
    if (upright)
        pos = e.U1;
    else
        pos = hits == 3 ? sum / 3 : sum * (hits == 2 ? 0.5 : 1.0);
    return true;
}

// The edges, given in outline order, grouped into shapes.
std::vector<TShape> Shapes(const std::vector<TEdge>& edges) {
    const auto key = [&](uint32_t i) {
        const TEdge& e = edges[i];
        if (e.DU == 0) return std::array<double, 7>{0, e.U1, e.Lo, e.Hi, 0, 0, 0};
        return std::array<double, 7>{1, e.U1, e.V1, e.DU, e.DV, e.Lo, e.Hi};
    };
    std::vector<uint32_t> order(edges.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const auto ka = key(a), kb = key(b);
        return ka < kb || (ka == kb && a < b);
    });
    std::vector<TShape> shapes;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && key(order[i]) == key(order[i - 1])) {
            TShape& s = shapes.back();
            ++s.Count;
            s.Last = order[i];
        } else {
            shapes.push_back({edges[order[i]], 1, order[i], order[i]});
        }
    }
    std::sort(shapes.begin(), shapes.end(),
              [](const TShape& a, const TShape& b) { return a.First < b.First; });
    return shapes;
}

// One pass over the lines of one axis. Along rows, u is x and v is y; along columns the
// axes are exchanged. Each edge crossing line v gives the mean of its hits on the four
// sample lines. A shape enters the list at the first line its sample lines reach and
// leaves it after the last, and the list stays sorted from line to line: between two
// lines only shapes that cross each other change places.
template <class Spans>
void CrossingPass(const std::vector<TPoint>& p, bool alongRows, int32_t from, int32_t to,
                  double limit, Spans&& draw) {
    std::vector<TEdge> edges;
    for (std::size_t m = 0; m + 1 < p.size(); ++m) {
        TEdge e{};
        e.U1 = alongRows ? p[m].X : p[m].Y;
        e.V1 = alongRows ? p[m].Y : p[m].X;
        const double u2 = alongRows ? p[m + 1].X : p[m + 1].Y;
        double v2 = alongRows ? p[m + 1].Y : p[m + 1].X;
        if (e.V1 == v2) continue;
        // The larger end is lowered so that no sample line meets it.
        if (e.V1 > v2)
            e.V1 -= 0.01;
        else
            v2 -= 0.01;
        e.DU = u2 - e.U1;
        e.DV = v2 - e.V1;
        e.Lo = std::min(e.V1, v2);
        e.Hi = std::max(e.V1, v2);
        // Flat: the edge runs at least as far in x as in y.
        const double du = std::fabs(e.DU), dv = std::fabs(e.DV);
        const bool flat = alongRows ? du >= dv : dv >= du;
        e.Inward = flat == alongRows ? du / dv / 2 : 0;
        edges.push_back(e);
    }
    const std::vector<TShape> shapes = Shapes(edges);
    std::vector<uint32_t> byStart(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) byStart[i] = uint32_t(i);
    std::sort(byStart.begin(), byStart.end(),
              [&](uint32_t a, uint32_t b) { return shapes[a].E.Lo < shapes[b].E.Lo; });
    const auto crossing = [&](uint32_t s, double pos) {
        const TEdge& e = shapes[s].E;
        return TCrossing{pos, s, e.DU == 0 ? int32_t(std::floor(e.Hi)) : NotUpright};
    };

    std::vector<TCrossing> list;
    std::vector<TSpanEnds> spans;
    std::size_t started = 0;
    for (int32_t line = from; line <= to; ++line) {
        const double v = line;
        // The shapes of the last line, in its order, at their crossings of this one. A
        // shape that was hit on the last line and reaches this one is hit on its first
        // sample line.
        std::size_t kept = 0;
        bool inOrder = true;
        double pos;
        for (const TCrossing& c : list) {
            TCrossing now = c;
            if (line > c.UprightTo) {
                if (!MeanHit(shapes[c.Shape].E, v, pos)) continue;
                now.Pos = pos;
            }
            inOrder &= kept == 0 || !Before(now, list[kept - 1]);
            list[kept++] = now;
        }
        list.resize(kept);
        while (started < byStart.size() && shapes[byStart[started]].E.Lo <= v + 0.75) {
            const uint32_t shape = byStart[started++];
            if (MeanHit(shapes[shape].E, v, pos)) list.push_back(crossing(shape, pos));
        }
        const auto middle = list.begin() + std::ptrdiff_t(kept);
        // Past about n log n moves a full sort is cheaper.
        if (!inOrder && !InsertionSort(list.begin(), middle, 16 * int64_t(kept) + 64))
            std::sort(list.begin(), middle, Before);
        if (middle != list.end()) {
            std::sort(middle, list.end(), Before);
            std::inplace_merge(list.begin(), middle, list.end(), Before);
        }

        // The crossings, taken in pairs, give the spans wider than nothing. Within a run
        // of crossings at one place every pair is empty: the run's first crossing may
        // end a span, and its last one may begin the next, as edges come in outline
        // order. Each span is written in turn and kept only when it is not empty.
        spans.resize(list.size() + 1);
        std::size_t count = 0;
        bool open = false;
        double a = 0;
        for (std::size_t i = 0; i < list.size();) {
            const double at = list[i].Pos;
            const TShape* first = &shapes[list[i].Shape];
            const TShape* last = first;
            uint64_t crossings = 0;
            for (; i < list.size() && list[i].Pos == at; ++i) {
                const TShape& shape = shapes[list[i].Shape];
                crossings += shape.Count;
                if (shape.First < first->First) first = &shape;
                if (shape.Last > last->Last) last = &shape;
            }
            // No position is -0, so taking or adding an upright edge's 0 changes nothing.
            if (open) {
                const double b = std::min(at, limit) - first->E.Inward;
                spans[count] = {float(a), float(b)};
                count += b > a;
                open = false;
                --crossings;
            }
            if (crossings % 2 == 1) {
                open = true;
                a = std::max(at, 0.0) + last->E.Inward;
            }
        }
        spans.resize(count);
        if (count > 0) draw(line, spans);
    }
}

} // namespace

void TBlockChannel::FillPolygon(const TPoint* points, int32_t count) {
    if (points == nullptr || count <= 0) return;
    std::vector<TPoint> p(points, points + count);
    p.push_back(points[0]);
    // Equal neighbours collapse to one point.
    p.erase(std::unique(p.begin(), p.end(),
                        [](const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }),
            p.end());
    if (p.size() < 4) return;
    int32_t minX = 10000, maxX = 0, minY = 10000, maxY = 0;
    for (const TPoint& q : p) {
        minX = std::min(minX, q.X);
        maxX = std::max(maxX, q.X);
        minY = std::min(minY, q.Y);
        maxY = std::max(maxY, q.Y);
    }
    minX = std::max(minX, 0);
    minY = std::max(minY, 0);
    maxX = std::min(maxX, FWidth);
    maxY = std::min(maxY, FHeight);
    CrossingPass(p, true, minY, maxY, FWidth, [this](int32_t y, const std::vector<TSpanEnds>& s) {
        DrawHSpans(y, 255, s, 1.0f, true);
    });
    CrossingPass(p, false, minX, maxX, FHeight, [this](int32_t x, const std::vector<TSpanEnds>& s) {
        DrawVSpans(x, 255, s, 1.0f, true);
    });
}

} // namespace velmora
