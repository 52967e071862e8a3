// Brush dabs on tiled pictures: discs, spans and the box-mean blur disc.
#include "engine/Block.h"

#include "engine/DiscCover.h"
#include "engine/Pascal.h"

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// Largest box half size of the blur disc; keeps every sum well inside 64 bits.
constexpr int32_t MaxBlurHalfSize = MaxBlockSide + 1;

// Visited pixels of a dab, cut to the tiled area; false when nothing remains.
bool DabRange(int32_t lo, int32_t hi, int32_t limit, int32_t& from, int32_t& to) {
    from = std::max(lo, 0);
    to = std::min(hi, limit - 1);
    return from <= to;
}

// Value times opacity as a stored byte.
int32_t DabValue(uint8_t value, float opacity) {
    return ClampInt(Trunc(double(value) * opacity), 0, 255);
}

// Samples of [64x, 64x + 63] strictly within h of c: the coverage of one span pixel.
int64_t SpanCount(int64_t x, int64_t c, int64_t h) {
    const int64_t lo = std::max<int64_t>(0, c - h - 64 * x + 1);
    const int64_t hi = std::min<int64_t>(63, c + h - 64 * x - 1);
    return std::max<int64_t>(0, hi - lo + 1);
}

// The pixels a span from a0 to a1 covers along a line of limit pixels: put(position,
// value) for each, the value V scaled by the pixel's coverage.
template <class Put> void SpanValues(int64_t V, float a0, float a1, int32_t limit, Put put) {
    const int64_t c = Trunc((double(a0) + a1) / 2.0 * 64.0),
                  h = Trunc((double(a1) - a0) / 2.0 * 64.0);
    int32_t from, to;
    if (!DabRange(Trunc(double(a0) - 1.0), Trunc(double(a1) + 1.0), limit, from, to)) return;
    for (int32_t i = from; i <= to; ++i) {
        const int64_t count = SpanCount(i, c, h);
        if (count > 0) put(i, int32_t((V * count) / 64));
    }
}

// Stores mask dab values at pixels inside the grid, looking a tile up only when a visit
// moves to another tile: keepMax raises values only, otherwise the value is stored; a
// missing tile is created only when a value changes.
class TDabCursor final {
public:
    explicit TDabCursor(TBlockChannel& mask) : FMask(mask) {}

    void Put(int32_t x, int32_t y, int32_t o, bool keepMax) {
        Seek(TBlock::TileOf(x), TBlock::TileOf(y));
        const int32_t px = TBlock::OffsetInTile(x), py = TBlock::OffsetInTile(y);
        const uint8_t old = FTile ? FTile->Row(py)[px] : 0;
        if (keepMax ? old >= o : old == o) return;
        if (!FTile) FTile = FMask.TileForWrite(FTx, FTy);
        FTile->Row(py)[px] = uint8_t(o);
    }
    // Put with keepMax of values[0 ..] at x0 .. x1 of row y, tile piece by tile piece.
    void RaiseRow(int32_t x0, int32_t x1, int32_t y, const uint8_t* values) {
        const int32_t py = TBlock::OffsetInTile(y);
        for (int32_t x = x0; x <= x1;) {
            const int32_t px = TBlock::OffsetInTile(x);
            const int32_t n = std::min(TileSize - px, x1 - x + 1);
            const uint8_t* v = values + (x - x0);
            Seek(TBlock::TileOf(x), TBlock::TileOf(y));
            // A missing tile reads 0 and is made only for a value above 0.
            if (!FTile && std::any_of(v, v + n, [](uint8_t o) { return o != 0; }))
                FTile = FMask.TileForWrite(FTx, FTy);
            if (FTile) {
                uint8_t* row = FTile->Row(py) + px;
                for (int32_t i = 0; i < n; ++i) row[i] = std::max(row[i], v[i]);
            }
            x += n;
        }
    }

private:
    void Seek(int32_t tx, int32_t ty) {
        if (tx == FTx && ty == FTy) return;
        FTx = tx;
        FTy = ty;
        FTile = FMask.GetTile(tx, ty);
    }

    TBlockChannel& FMask;
    int32_t FTx = -1, FTy = -1;
    TChannel* FTile = nullptr;
};

} // namespace

void TBlockImage::DrawDisc(uint32_t colour, bool soft, float cx, float cy, float radius,
                           float opacity) {
    if (radius < 3.0f) soft = false;
    const int64_t R = Trunc(4.0 * radius);
    if (R <= 0) return;
    const TDiscCover disc{R * R};
    const int64_t X = Trunc(4.0 * cx), Y = Trunc(4.0 * cy);
    const int64_t A = ClampInt(Trunc(255.0 * opacity), 0, 255);
    const uint32_t c = colour | 0xFF000000u;
    int32_t x0, x1, y0, y1;
    if (!DabRange(Trunc(double(cx) - radius), Trunc(double(cx) + radius), GridWidth(), x0, x1) ||
        !DabRange(Trunc(double(cy) - radius), Trunc(double(cy) + radius), GridHeight(), y0, y1))
        return;
    const TDiscLines lines(disc, 4 * int64_t(y0) - Y, 4 * (int64_t(y1) - y0) + 5);
    for (int32_t y = y0; y <= y1; ++y) {
        const int64_t ay = 4 * int64_t(y) - Y;
        const TDiscRow<4> row(lines, ay);
        // Only pixels with a corner inside are painted.
        int64_t from, to;
        CellsWithin<4>(-row.Outer() - 4, row.Outer(), X, from, to);
        for (int64_t x = std::max<int64_t>(from, x0); x <= std::min<int64_t>(to, x1); ++x) {
            const int64_t ax = 4 * x - X;
            const int out = row.Outside(ax);
            if (out == 4) continue;
            const int64_t f = soft ? disc.Falloff(ax, ay) : 0;
            int64_t o;
            if (out == 0) {
                o = soft ? (A * f) / 256 : A;
            } else {
                const int64_t count = row.Samples(ax);
                o = soft ? ((A * count * f) / 256) / 16 : (A * count) / 16;
            }
            DrawPixel(int32_t(x), y, c, uint8_t(o));
        }
    }
}

void TBlockChannel::DrawDisc(uint8_t value, bool keepMax, float cx, float cy, float radius,
                             float opacity, bool soft) {
    if (!(radius > 0.0f)) return;
    const int64_t R = Trunc(5.0 * radius);
    if (R <= 0) return;
    const TDiscCover disc{R * R};
    const int64_t X = Trunc(5.0 * cx), Y = Trunc(5.0 * cy);
    const int64_t V = DabValue(value, opacity);
    const bool edgeOnly = radius <= 3.0f;
    int32_t x0, x1, y0, y1;
    if (!DabRange(Trunc(double(cx) - radius), Trunc(double(cx) + radius), GridWidth(), x0, x1) ||
        !DabRange(Trunc(double(cy) - radius), Trunc(double(cy) + radius), GridHeight(), y0, y1))
        return;
    const TDiscLines lines(disc, 5 * int64_t(y0) - Y, 5 * (int64_t(y1) - y0) + 6);
    TDabCursor cursor(*this);
    uint8_t small[256];
    std::vector<uint8_t> large;
    for (int32_t y = y0; y <= y1; ++y) {
        const int64_t ay = 5 * int64_t(y) - Y;
        const TDiscRow<5> row(lines, ay);
        // The value of an edge pixel from the samples inside; none (-1) when the pixel
        // is left alone.
        auto edge = [&](int64_t x) -> int64_t {
            const int64_t ax = 5 * x - X;
            const int out = edgeOnly ? 1 : row.Outside(ax);
            if (out == 4) return -1;
            const int64_t f = soft ? disc.Falloff(ax, ay) : 0;
            if (out == 0) return soft ? (V * f) / 256 : V;
            const int64_t count = row.Samples(ax);
            if (count == 0) return -1;
            return soft ? ((V * count * f) / 256) / 25 : (V * count) / 25;
        };
        // Pixels with a corner inside (every pixel of the box for a small disc), and
        // among them those with every corner inside; the rest of the row is left alone.
        int64_t from = x0, to = x1, in0 = 1, in1 = 0;
        if (!edgeOnly) {
            CellsWithin<5>(-row.Outer() - 5, row.Outer(), X, from, to);
            CellsWithin<5>(-row.Inner(), row.Inner() - 5, X, in0, in1);
            from = std::max<int64_t>(from, x0);
            to = std::min<int64_t>(to, x1);
        }
        if (from > to) continue;
        in0 = std::max(in0, from);
        in1 = std::min(in1, to);
        if (in0 > in1) in0 = to + 1, in1 = to;
        if (!keepMax) {
            for (int64_t x = from; x <= to; ++x)
                if (const int64_t o = edge(x); o >= 0) cursor.Put(int32_t(x), y, int32_t(o), false);
            continue;
        }
        // Raising values only: a pixel left alone is raised by 0.
        const auto n = std::size_t(to - from + 1);
        if (large.size() < n && n > sizeof small) large.resize(n);
        uint8_t* values = n > sizeof small ? large.data() : small;
        for (int64_t x = from; x < in0; ++x)
            values[x - from] = uint8_t(std::max<int64_t>(edge(x), 0));
        for (int64_t x = in0; x <= in1; ++x)
            values[x - from] = uint8_t(soft ? (V * disc.Falloff(5 * x - X, ay)) / 256 : V);
        for (int64_t x = in1 + 1; x <= to; ++x)
            values[x - from] = uint8_t(std::max<int64_t>(edge(x), 0));
        cursor.RaiseRow(int32_t(from), int32_t(to), y, values);
    }
}

namespace {

// Spans along row line (rows) or column line, each in turn through one cursor.
void DrawSpans(TBlockChannel& mask, bool rows, int32_t line, uint8_t value, const TSpanEnds* spans,
               std::size_t count, float opacity, bool keepMax) {
    if (line < 0 || line >= (rows ? mask.GridHeight() : mask.GridWidth())) return;
    TDabCursor cursor(mask);
    const int64_t V = DabValue(value, opacity);
    const int32_t limit = rows ? mask.GridWidth() : mask.GridHeight();
    for (std::size_t i = 0; i < count; ++i) {
        if (rows)
            SpanValues(V, spans[i].From, spans[i].To, limit,
                       [&](int32_t x, int32_t o) { cursor.Put(x, line, o, keepMax); });
        else
            SpanValues(V, spans[i].From, spans[i].To, limit,
                       [&](int32_t y, int32_t o) { cursor.Put(line, y, o, keepMax); });
    }
}

} // namespace

void TBlockChannel::DrawHSpan(int32_t y, uint8_t value, float x0, float x1, float opacity,
                              bool keepMax) {
    const TSpanEnds span{x0, x1};
    DrawSpans(*this, true, y, value, &span, 1, opacity, keepMax);
}

void TBlockChannel::DrawVSpan(int32_t x, uint8_t value, float y0, float y1, float opacity,
                              bool keepMax) {
    const TSpanEnds span{y0, y1};
    DrawSpans(*this, false, x, value, &span, 1, opacity, keepMax);
}

void TBlockChannel::DrawHSpans(int32_t y, uint8_t value, const std::vector<TSpanEnds>& spans,
                               float opacity, bool keepMax) {
    DrawSpans(*this, true, y, value, spans.data(), spans.size(), opacity, keepMax);
}

void TBlockChannel::DrawVSpans(int32_t x, uint8_t value, const std::vector<TSpanEnds>& spans,
                               float opacity, bool keepMax) {
    DrawSpans(*this, false, x, value, spans.data(), spans.size(), opacity, keepMax);
}

namespace {

// Box sums of a picture read with clamped coordinates, slid row by row and column by
// column: every sum is exactly the literal sum over the (2k + 1)^2 clamped reads.
class TBoxSums final {
public:
    TBoxSums(const TBlockImage& src, int32_t k, int32_t x0, int32_t x1)
        : FSrc(src), FK(k), FWm(std::max(src.GetWidth() - 1, 0)),
          FHm(std::max(src.GetHeight() - 1, 0)), FX0(x0), FX1(x1) {
        FCa = ClampX(int64_t(x0) - k);
        FCb = ClampX(int64_t(x1) + k);
        const std::size_t n = std::size_t(FCb - FCa + 1);
        FR.assign(n, 0);
        FG.assign(n, 0);
        FB.assign(n, 0);
        FMean.assign(std::size_t(x1 - x0 + 1), 0);
    }

    // Column sums of the rows y - k .. y + k.
    void StartRow(int32_t y) {
        int64_t nLow, nHigh, lo, hi;
        Split(int64_t(y) - FK, int64_t(y) + FK, FHm, nLow, nHigh, lo, hi);
        for (int32_t c = FCa; c <= FCb; ++c) {
            uint64_t r = 0, g = 0, b = 0;
            AddPixel(FSrc.GetPixel(c, 0), uint64_t(nLow), r, g, b);
            AddPixel(FSrc.GetPixel(c, FHm), uint64_t(nHigh), r, g, b);
            for (int64_t yy = lo; yy <= hi; ++yy)
                AddPixel(FSrc.GetPixel(c, int32_t(yy)), 1, r, g, b);
            const std::size_t i = std::size_t(c - FCa);
            FR[i] = r;
            FG[i] = g;
            FB[i] = b;
        }
    }

    // Moves the column sums from row y to row y + 1.
    void NextRow(int32_t y) {
        const int32_t in = ClampY(int64_t(y) + 1 + FK), out = ClampY(int64_t(y) - FK);
        if (in == out) return;
        for (int32_t c = FCa; c <= FCb; ++c) {
            const uint32_t p = FSrc.GetPixel(c, in), q = FSrc.GetPixel(c, out);
            const std::size_t i = std::size_t(c - FCa);
            FR[i] = FR[i] + ((p >> 16) & 0xFF) - ((q >> 16) & 0xFF);
            FG[i] = FG[i] + ((p >> 8) & 0xFF) - ((q >> 8) & 0xFF);
            FB[i] = FB[i] + (p & 0xFF) - (q & 0xFF);
        }
    }

    // The opaque box means of the current row for the columns x0 .. x1.
    const std::vector<uint32_t>& RowMeans() {
        int64_t nLeft, nRight, lo, hi;
        Split(int64_t(FX0) - FK, int64_t(FX0) + FK, FWm, nLeft, nRight, lo, hi);
        uint64_t r = 0, g = 0, b = 0;
        if (nLeft > 0) AddColumn(0, uint64_t(nLeft), r, g, b);
        if (nRight > 0) AddColumn(FWm, uint64_t(nRight), r, g, b);
        for (int64_t c = lo; c <= hi; ++c) AddColumn(int32_t(c), 1, r, g, b);
        const uint64_t n = uint64_t(2 * int64_t(FK) + 1) * uint64_t(2 * int64_t(FK) + 1);
        for (int32_t x = FX0;; ++x) {
            FMean[std::size_t(x - FX0)] =
                0xFF000000u | uint32_t(r / n) << 16 | uint32_t(g / n) << 8 | uint32_t(b / n);
            if (x == FX1) break;
            const std::size_t in = Index(ClampX(int64_t(x) + 1 + FK));
            const std::size_t out = Index(ClampX(int64_t(x) - FK));
            r = r + FR[in] - FR[out];
            g = g + FG[in] - FG[out];
            b = b + FB[in] - FB[out];
        }
        return FMean;
    }

private:
    int32_t ClampX(int64_t v) const { return int32_t(std::clamp<int64_t>(v, 0, FWm)); }
    int32_t ClampY(int64_t v) const { return int32_t(std::clamp<int64_t>(v, 0, FHm)); }
    std::size_t Index(int32_t c) const { return std::size_t(c - FCa); }

    // Splits lo .. hi into the count below 0, the count above last and the range inside.
    static void Split(int64_t from, int64_t to, int64_t last, int64_t& nLow, int64_t& nHigh,
                      int64_t& lo, int64_t& hi) {
        nLow = std::max<int64_t>(0, std::min<int64_t>(to, -1) - from + 1);
        nHigh = std::max<int64_t>(0, to - std::max<int64_t>(from, last + 1) + 1);
        lo = std::max<int64_t>(from, 0);
        hi = std::min<int64_t>(to, last);
    }
    static void AddPixel(uint32_t p, uint64_t times, uint64_t& r, uint64_t& g, uint64_t& b) {
        r += ((p >> 16) & 0xFF) * times;
        g += ((p >> 8) & 0xFF) * times;
        b += (p & 0xFF) * times;
    }
    void AddColumn(int32_t c, uint64_t times, uint64_t& r, uint64_t& g, uint64_t& b) const {
        const std::size_t i = Index(c);
        r += FR[i] * times;
        g += FG[i] * times;
        b += FB[i] * times;
    }

    const TBlockImage& FSrc;
    const int32_t FK, FWm, FHm, FX0, FX1;
    int32_t FCa = 0, FCb = 0;
    std::vector<uint64_t> FR, FG, FB;
    std::vector<uint32_t> FMean;
};

} // namespace

void TBlockImage::DrawBlurDisc(const TBlockImage& src, int32_t k, float cx, float cy,
                               float radius) {
    k = std::clamp(k, 1, MaxBlurHalfSize);
    const int64_t R = Trunc(4.0 * radius);
    if (R <= 0) return;
    const TDiscCover disc{R * R};
    const int64_t X = Trunc(4.0 * cx), Y = Trunc(4.0 * cy);
    int32_t x0, x1, y0, y1;
    if (!DabRange(Trunc(double(cx) - radius), Trunc(double(cx) + radius + 1.0), GridWidth(), x0,
                  x1) ||
        !DabRange(Trunc(double(cy) - radius), Trunc(double(cy) + radius + 1.0), GridHeight(), y0,
                  y1))
        return;
    TBoxSums sums(src, k, x0, x1);
    sums.StartRow(y0);
    const TDiscLines lines(disc, 4 * int64_t(y0) - Y, 4 * (int64_t(y1) - y0) + 5);
    for (int32_t y = y0;; ++y) {
        const int64_t ay = 4 * int64_t(y) - Y;
        // Only pixels with every corner inside are painted.
        const TDiscRow<4> row(lines, ay);
        int64_t in0, in1;
        CellsWithin<4>(-row.Inner(), row.Inner() - 4, X, in0, in1);
        in0 = std::max<int64_t>(in0, x0);
        in1 = std::min<int64_t>(in1, x1);
        if (in0 <= in1) {
            const std::vector<uint32_t>& means = sums.RowMeans();
            for (int64_t x = in0; x <= in1; ++x) {
                const int64_t ax = 4 * x - X;
                DrawPixel(int32_t(x), y, means[std::size_t(x - x0)], uint8_t(disc.Falloff(ax, ay)));
            }
        }
        if (y == y1) break;
        sums.NextRow(y);
    }
}

} // namespace velmora
