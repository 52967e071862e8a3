/*
 * Draws on and copies between 32-bit rasters with alpha in the top byte, then red, green and blue.
 * Writes of single pixels are dropped outside the raster, while reads repeat the nearest edge
 * pixel. Rectangle operations clip first and then work on whole rows, relying on the rows lying
 * back to back from the bottom one upwards. Lines, scaling and rotation step through fixed-point
 * positions held in unsigned numbers, where negative values wrap.
 */
#include "engine/TrueCnvs.h"

#include "engine/DiscCover.h"
#include "engine/Pascal.h"
#include "engine/TrueCnvsBlend.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

// Applies f to the three colours and keeps the alpha of d. The results are not masked, so f must
// return 0..255 or it spills into the next channel.
template <class F> uint32_t PerChannel(uint32_t d, uint32_t s, F f) {
    const uint32_t b = f(d & 0xFF, s & 0xFF);
    const uint32_t g = f((d >> 8) & 0xFF, (s >> 8) & 0xFF);
    const uint32_t r = f((d >> 16) & 0xFF, (s >> 16) & 0xFF);
    return (d & 0xFF000000u) | r << 16 | g << 8 | b;
}

// Calls fn(d, s, n) for the rows of a clipped copy area, the last row first, which
// walks the memory upwards since rows are kept bottom-up, as the processor's
// prefetcher follows. Whole rows of two rasters of one width lie back to back in
// both, and go in one call.
template <class D, class S, class Fn>
void ForRowRuns(D& dst, const S& src, const CopyArea& a, Fn fn) {
    // The area must already be clipped: one as wide as both rasters then starts at column 0 in
    // both, so no offset is needed. The bottom row comes first in memory and starts the run.
    if (a.Width == dst.Width && a.Width == src.Width) {
        fn(dst.Row(a.DstY + a.Height - 1), src.Row(a.SrcY + a.Height - 1), a.Width * a.Height);
        return;
    }
    for (int32_t j = a.Height - 1; j >= 0; --j)
        fn(dst.Row(a.DstY + j) + a.DstX, src.Row(a.SrcY + j) + a.SrcX, a.Width);
}

// The layer blends of the clipped rectangle, row by row. A raster blended onto
// itself reads its old pixels.
void BlendRowsTo(const TTC& src, TTC& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h,
                 int32_t dstX, int32_t dstY, uint8_t opacity,
                 void (*row)(uint32_t*, const uint32_t*, int32_t, uint8_t)) {
    if (opacity == 0) return;
    if (&src == &dst) {
        // The recursion ends after one level because the copy is a different object. It costs a
        // copy of the whole raster, whatever the size of the rectangle.
        const TTC old = src;
        BlendRowsTo(old, dst, srcX, srcY, w, h, dstX, dstY, opacity, row);
        return;
    }
    CopyArea a{w, h, srcX, srcY, dstX, dstY};
    if (!src.ClipRect(dst, a)) return;
    ForRowRuns(dst, src, a,
               [&](uint32_t* d, const uint32_t* s, int32_t n) { row(d, s, n, opacity); });
}

} // namespace

bool TTC::SetSize(int32_t width, int32_t height) {
    // An unchanged size keeps the old pixels; the opaque black fill comes with a new allocation.
    // Callers that need a blank raster must fill it themselves.
    if (width == Width && height == Height && !Bits.empty()) return true;
    constexpr uint32_t opaqueBlack = 0xFF000000u;
    return Allocate(width, height, &opaqueBlack);
}

uint32_t TTC::GetPixel(int32_t x, int32_t y) const {
    // The raster must not be empty: std::clamp needs an upper bound that is not below the lower
    // one.
    x = std::clamp(x, 0, Width - 1);
    y = std::clamp(y, 0, Height - 1);
    return Row(y)[x];
}

void TTC::SetPixel(int32_t x, int32_t y, uint32_t colour) {
    if (Contains(x, y)) Row(y)[x] = colour;
}

void TTC::DrawPixel(int32_t x, int32_t y, uint32_t colour, uint8_t opacity) {
    if (!Contains(x, y)) return;
    uint32_t& p = Row(y)[x];
    // At 255 the pixel becomes exactly the colour, alpha included, with no rounding from the
    // interpolation.
    p = opacity == 255 ? colour : LerpPixel(p, colour, opacity);
}

void TTC::GetPixelParts(int32_t x, int32_t y, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b,
                        bool accumulate) const {
    const uint32_t p = GetPixel(x, y);
    // The sums build on what the caller passes in, so they must start at 0. A 32-bit sum has room
    // for about 16.8 million pixels.
    if (accumulate) {
        a += p >> 24;
        r += (p >> 16) & 0xFF;
        g += (p >> 8) & 0xFF;
        b += p & 0xFF;
    } else {
        a = p >> 24;
        r = (p >> 16) & 0xFF;
        g = (p >> 8) & 0xFF;
        b = p & 0xFF;
    }
}

void TTC::Fill(uint32_t colour) {
    std::fill(Bits.begin(), Bits.end(), colour);
}

// Bits can be set but not cleared: the mask 0xFF000000 makes every pixel opaque and leaves the
// colours alone.
void TTC::OrPixels(uint32_t mask) {
    for (auto& p : Bits) p |= mask;
}

bool TTC::IsPlain(uint32_t colour) const {
    // Compared 64 pixels at a time, a loop without an exit that vectorises.
    constexpr std::size_t Chunk = 64;
    for (std::size_t i = 0; i < Bits.size(); i += Chunk) {
        const std::size_t end = std::min(Bits.size(), i + Chunk);
        uint32_t diff = 0;
        // A bit stays set if any pixel of the group differs there from the colour.
        for (std::size_t k = i; k < end; ++k) diff |= Bits[k] ^ colour;
        // Alpha is left out of the comparison. An empty raster counts as plain.
        if ((diff & 0xFFFFFF) != 0) return false;
    }
    return true;
}

void TTC::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    // The clip adjusts x, y, w and h in place, so w == Width below also means that x is 0.
    if (!ClipFillRect(Width, Height, x, y, w, h)) return;
    // Whole rows lie back to back.
    if (w == Width) {
        // The last row is the lowest in memory, so the run starts there.
        std::fill_n(Row(y + h - 1), w * h, colour);
        return;
    }
    for (int32_t j = 0; j < h; ++j) std::fill_n(Row(y + j) + x, w, colour);
}

void TTC::BlendFillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                        uint8_t opacity) {
    if (opacity == 0) return;
    if (opacity == 255) {
        FillRect(x, y, w, h, colour);
        return;
    }
    if (!ClipFillRect(Width, Height, x, y, w, h)) return;
    for (int32_t j = 0; j < h; ++j) {
        uint32_t* row = Row(y + j) + x;
        for (int32_t i = 0; i < w; ++i) row[i] = LerpPixel(row[i], colour, opacity);
    }
}

// Walks one pixel at a time along the longer axis and keeps the position on the other axis in
// 16.16 fixed point. All writes go through DrawPixel, which drops those that leave the raster
// sideways.
void TTC::LineWalk(uint32_t colour, bool antialias, float x1, float y1, float f1, float x2,
                   float y2, float f2, bool fade) {
    const bool alongX = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    float ma = alongX ? x1 : y1, mi = alongX ? y1 : x1, fa = f1;
    float mb = alongX ? x2 : y2, ni = alongX ? y2 : x2, fb = f2;
    // The walk runs upwards, so the ends are swapped with their factors. The second condition is
    // met by a single point alone, which therefore takes the factor f2.
    if (mb < ma || (!alongX && mb == ma)) {
        std::swap(ma, mb);
        std::swap(mi, ni);
        std::swap(fa, fb);
    }
    // Intermediates in double; the fade factor and its step are kept in single precision.
    const double extent = (double(mb) - ma) + 1.0;
    // A falling line has a negative step, which wraps and still adds up correctly in 32 bits. A
    // minor position of -1 then reads as 65535, outside a raster of ordinary size.
    const uint32_t step = uint32_t(Trunc((double(ni) - mi) / extent * 65536.0));
    uint32_t pos = uint32_t(Trunc(double(mi) * 65536.0));
    const float fstep = float((double(fb) - fa) / extent);
    float f = fa;
    // Steps before the raster or past it draw nothing: the walk starts at its first step
    // on the raster, the minor position and the factor moved on as the skipped steps
    // would have moved them.
    const int32_t first = std::max(Trunc(ma), 0);
    const int32_t last = std::min(Trunc(mb), (alongX ? Width : Height) - 1);
    if (first > last) return;
    const int64_t skipped = int64_t(first) - Trunc(ma);
    // Multiplying modulo 2^32 gives the same position as adding the step that many times. A float
    // sum has no such equality because each addition rounds, so the factor goes through
    // AddRepeated.
    pos += uint32_t(uint64_t(skipped) * step);
    if (fade) f = AddRepeated(f, fstep, skipped);
    for (int32_t m = first; m <= last; ++m) {
        const int32_t minor = int32_t(pos >> 16);
        auto put = [&](int32_t n, uint8_t opacity) {
            if (alongX)
                DrawPixel(m, n, colour, opacity);
            else
                DrawPixel(n, m, colour, opacity);
        };
        if (!antialias) {
            put(minor, fade ? uint8_t(ClampInt(Trunc(double(f) * 255.0), 0, 255)) : 255);
        } else {
            // The top eight bits of the fraction divide the opacity between two neighbouring
            // pixels: a quarter gives 64, so they get 191 and 64.
            const uint32_t frac = (pos & 0xFFFF) >> 8;
            if (fade) {
                put(minor, uint8_t(ClampInt(Trunc(double(255 - frac) * f), 0, 255)));
                put(minor + 1, uint8_t(ClampInt(Trunc(double(frac) * f), 0, 255)));
            } else {
                put(minor, uint8_t(255 - frac));
                put(minor + 1, uint8_t(frac));
            }
        }
        pos += step;
        f += fstep;
    }
}

void TTC::DrawLine(uint32_t colour, bool antialias, float x1, float y1, float x2, float y2) {
    // With fade off, the two factors do not affect what is drawn.
    LineWalk(colour, antialias, x1, y1, 1.0f, x2, y2, 1.0f, false);
}

void TTC::DrawFadeLine(uint32_t colour, bool antialias, float x1, float y1, float f1, float x2,
                       float y2, float f2) {
    LineWalk(colour, antialias, x1, y1, f1, x2, y2, f2, true);
}

void TTC::DrawRectFrame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    // The far edges are inclusive, hence the -1. The corners are drawn twice, which is harmless
    // because full opacity replaces the pixel.
    const float l = float(x), t = float(y), r = float(x + w - 1), b = float(y + h - 1);
    DrawLine(colour, false, l, t, r, t);
    DrawLine(colour, false, l, b, r, b);
    DrawLine(colour, false, l, t, l, b);
    DrawLine(colour, false, r, t, r, b);
}

void TTC::DrawDisc(uint32_t colour, bool soft, float cx, float cy, float radius, float opacity) {
    // A disc this small has no room for a gradual fall-off and is drawn at even strength.
    if (radius < 3.0f) soft = false;
    const int64_t A = ClampInt(Trunc(255.0 * opacity), 0, 255);
    // The geometry is in quarter pixels: a radius of 5.5 becomes 22 and a centre of 10.3 becomes
    // 41. The 64-bit type leaves room for the squares.
    const int64_t R4 = Trunc(radius * 4.0f), CX4 = Trunc(cx * 4.0f), CY4 = Trunc(cy * 4.0f);
    const uint32_t c = colour | 0xFF000000u;
    // The box is cut to the raster before the loops, so a huge or distant disc costs no more than
    // the visible part.
    const int32_t x0 = std::max(Trunc(double(cx) - radius), 0),
                  x1 = std::min(Trunc(double(cx) + radius), Width - 1);
    const int32_t y0 = std::max(Trunc(double(cy) - radius), 0),
                  y1 = std::min(Trunc(double(cy) + radius), Height - 1);
    const TDiscCover disc{R4 * R4};
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            const int64_t ex = 4 * int64_t(x) - CX4, ey = 4 * int64_t(y) - CY4;
            const int corners = disc.Outside(ex, ey, 4);
            if (corners == 4) continue;
            const int64_t fall = soft ? disc.Falloff(ex, ey) : 0;
            int64_t opacity8;
            // Pixels wholly inside skip the sampling, which is needed on the rim alone.
            if (corners == 0) {
                opacity8 = soft ? (A * fall) >> 8 : A;
            } else {
                const int64_t count = disc.Samples(ex, ey, 4);
                // The count is out of 16 samples: a hard rim pixel with 8 of them at full opacity
                // gets 255 * 8 / 16 = 127. The fall-off is in 256ths, and multiplying before the
                // shift loses less precision.
                opacity8 = soft ? ((A * count * fall) >> 8) / 16 : (A * count) / 16;
            }
            DrawPixel(x, y, c, uint8_t(opacity8));
        }
    }
}

void TTC::CopyRectTo(TTC& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                     int32_t dstY) const {
    if (&dst == this) {
        // Within one raster each pixel is copied in turn, overlap included.
        CombineRectTo(dst, srcX, srcY, w, h, dstX, dstY, [](uint32_t, uint32_t s) { return s; });
        return;
    }
    CopyArea a{w, h, srcX, srcY, dstX, dstY};
    // Nothing is left to copy when the clip returns false. Beyond this point the rasters differ,
    // so the runs cannot overlap, as std::copy_n requires.
    if (!ClipRect(dst, a)) return;
    ForRowRuns(dst, *this, a,
               [](uint32_t* d, const uint32_t* s, int32_t n) { std::copy_n(s, n, d); });
}

void TTC::DrawRectTo(TTC& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                     int32_t dstY, uint8_t opacity) const {
    if (opacity == 0) return;
    // Full opacity is a plain copy, alpha included, and takes the faster path by rows.
    if (opacity == 255) {
        CopyRectTo(dst, srcX, srcY, w, h, dstX, dstY);
        return;
    }
    CombineRectTo(dst, srcX, srcY, w, h, dstX, dstY,
                  [opacity](uint32_t d, uint32_t s) { return LerpPixel(d, s, opacity); });
}

// Add, subtract and multiply share the clipping and the handling of a raster blended onto itself;
// just the row function differs. Opacity 255 has no shortcut, since the result still depends on
// the destination.
void TTC::AddRectTo(TTC& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                    int32_t dstY, uint8_t opacity) const {
    BlendRowsTo(*this, dst, srcX, srcY, w, h, dstX, dstY, opacity, AddRow);
}

void TTC::SubRectTo(TTC& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                    int32_t dstY, uint8_t opacity) const {
    BlendRowsTo(*this, dst, srcX, srcY, w, h, dstX, dstY, opacity, SubRow);
}

void TTC::MulRectTo(TTC& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                    int32_t dstY, uint8_t opacity) const {
    BlendRowsTo(*this, dst, srcX, srcY, w, h, dstX, dstY, opacity, MulRow);
}

void TTC::ColorThroughMask(const TChannel& mask, int32_t maskX, int32_t maskY, int32_t w, int32_t h,
                           int32_t dstX, int32_t dstY, uint32_t colour) {
    CopyArea a{w, h, maskX, maskY, dstX, dstY};
    // The mask counts as no larger than this raster: with a mask 200 wide and a raster 100 wide,
    // mask columns from 100 on are not used even if dstX would bring them into view.
    if (!ClipCopyArea(std::min(Width, mask.Width), std::min(Height, mask.Height), Width, Height, a))
        return;
    ForRowRuns(*this, mask, a,
               [&](uint32_t* d, const uint8_t* m, int32_t n) { LerpMaskRow(d, m, n, colour); });
}

// Blends s over d when both may be translucent, with a as an extra opacity. The alphas combine as
// a union, and the colours are averaged by each side's share of it.
uint32_t BlendPixelOver(uint32_t s, uint32_t d, uint32_t a) {
    const uint32_t sa = s >> 24, da = d >> 24;
    if (sa == 0 || a == 0) return d;
    // Needed for an exact result: the product below reaches 65025, not 65536, and would leave a
    // trace of d.
    if (sa == 255 && a == 255) return s;
    const uint32_t k = a * sa;
    // A fully transparent destination has no colour to contribute, so the source colour is taken
    // unmixed.
    if (da == 0) return (s & 0xFFFFFF) | (k >> 8) << 24;
    // u is the combined alpha times 256, k the source's share and t the destination's. With both
    // alphas 128 and a = 255, k is 32640, u is 49088 and t is 16447, so the alpha becomes 191, and
    // source 255 over 0 gives 169. The shares add up to no more than u, so a channel stays within
    // 255; da is at least 1 here, so u is not 0.
    const uint32_t u = da * 256 + k - ((k * da) >> 8);
    const uint32_t t = ((65535 - k) * da) >> 8;
    const uint32_t alpha = u >> 8;
    const uint32_t colour =
        PerChannel(d, s, [&](uint32_t dc, uint32_t sc) { return (dc * t + sc * k) / u; });
    return (colour & 0xFFFFFF) | alpha << 24;
}

uint32_t BlendPixelOpaque(uint32_t s, uint32_t d, uint32_t a) {
    const uint32_t sa = s >> 24;
    if (sa == 0 || a == 0) return d;
    const int32_t k = int32_t(a * sa);
    // 65025 is 255 * 255, full strength. The shift by 16 would fall short of the source: 255 over
    // 0 would give 253.
    if (k == 65025) return s | 0xFF000000u;
    return PerChannel(d, s,
                      [k](uint32_t dc, uint32_t sc) {
                          // An arithmetic shift: the floor of the signed product / 65536.
                          return uint32_t(int32_t(dc) + ((int32_t(sc) - int32_t(dc)) * k >> 16));
                      }) |
           0xFF000000u;
}

void TTC::DrawOverTo(TTC& dst, int32_t dstX, int32_t dstY, uint32_t keyColour,
                     uint8_t opacity) const {
    if (opacity == 0) return;
    // The key is compared with its alpha, so a pixel of the key colour that is not fully opaque is
    // still drawn.
    const uint32_t key = keyColour | 0xFF000000u;
    CombineRectTo(dst, 0, 0, Width, Height, dstX, dstY, [&](uint32_t d, uint32_t s) {
        if (s == key) return d;
        const bool opaque = (d >> 24) == 0xFF;
        if (opacity == 255) return opaque ? s : BlendPixelOver(s, d, 255);
        return opaque ? BlendPixelOpaque(s, d, opacity) : BlendPixelOver(s, d, opacity);
    });
}

// Averages a box of source pixels for each destination pixel, from (x0, y0) to (x1, y1) inclusive.
// The destination must not be empty, as its size divides.
void TTC::ShrinkRange(TTC& dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    const double rx = double(Width) / dst.Width, ry = double(Height) / dst.Height;
    // The ratio in 1024ths places the boxes. Shrinking 100 columns to 40 gives 2560, so column 1
    // starts at source column 2 and, with bx = 2, reads columns 2 to 4.
    const uint32_t kx = uint32_t(Trunc(rx * 1024)), ky = uint32_t(Trunc(ry * 1024));
    const int32_t bx = Trunc(rx), by = Trunc(ry);
    // Sums in 64 bits: 32-bit box sums wrap once a box holds more than 2^32 / 255.
    const uint64_t n = uint64_t(bx + 1) * uint64_t(by + 1);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, dst.Width - 1);
    y1 = std::min(y1, dst.Height - 1);
    const int64_t wm = Width - 1;
    // Box by box, each summed in registers: a few boxes at a time (the preview of a
    // stroke's rectangle) read no more than their own pixels.
    for (int32_t Y = y0; Y <= y1; ++Y) {
        const int32_t sy = int32_t((ky * uint32_t(Y)) >> 10);
        uint32_t* out = dst.Row(Y);
        for (int32_t X = x0; X <= x1; ++X) {
            // The box's columns lo .. hi, then the last column again for the reads past it.
            const int64_t sx = int32_t((kx * uint32_t(X)) >> 10);
            const int64_t lo = std::min(sx, wm), hi = std::min(sx + bx, wm);
            // How often the last column is counted again so that the box keeps bx + 1 columns.
            // From 100 columns to 50, the last box starts at 98 and wants 98 to 100; column 99 is
            // counted twice, and the division by n stays right.
            const uint64_t extra = uint64_t(bx - (hi - lo));
            uint64_t a = 0, r = 0, g = 0, b = 0;
            for (int32_t i = 0; i <= by; ++i) {
                // Rows past the bottom repeat the last row, for the same reason.
                const uint32_t* row = Row(std::clamp(sy + i, 0, Height - 1));
                for (int64_t x = lo; x <= hi; ++x) {
                    const uint32_t p = row[x];
                    a += p >> 24;
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
                const uint32_t p = row[wm];
                a += extra * (p >> 24);
                r += extra * ((p >> 16) & 0xFF);
                g += extra * ((p >> 8) & 0xFF);
                b += extra * (p & 0xFF);
            }
            out[X] = uint32_t(a / n) << 24 | uint32_t(r / n) << 16 | uint32_t(g / n) << 8 |
                     uint32_t(b / n);
        }
    }
}

// When the destination is larger, the whole part of the ratio is 0 and each box is a single pixel,
// which gives enlargement without smoothing.
void TTC::ShrinkTo(TTC& dst) const {
    ShrinkRange(dst, 0, 0, dst.Width - 1, dst.Height - 1);
}

void TTC::ShrinkRectTo(TTC& dst, int32_t x, int32_t y, int32_t w, int32_t h) const {
    // The rectangle is in destination pixels. The range ends are inclusive, so column x + w and
    // row y + h are rebuilt as well where they exist. The sums are taken in 64 bits because a
    // large w or h could overflow.
    ShrinkRange(dst, x, y, int32_t(std::min<int64_t>(int64_t(x) + w, INT32_MAX)),
                int32_t(std::min<int64_t>(int64_t(y) + h, INT32_MAX)));
}

// Takes 4 by 4 evenly spaced samples per destination pixel, whatever the ratio. At a ratio of 8 it
// reads columns 0, 2, 4 and 6 of each eight, where ShrinkTo sums the whole box.
void TTC::ResampleTo(TTC& dst) const {
    const double rx = double(Width) / dst.Width, ry = double(Height) / dst.Height;
    const uint32_t kx = uint32_t(Trunc(rx * 1024)), ky = uint32_t(Trunc(ry * 1024));
    const uint32_t qx = uint32_t(Trunc(rx / 4 * 1024)), qy = uint32_t(Trunc(ry / 4 * 1024));
    for (int32_t Y = 0; Y < dst.Height; ++Y) {
        for (int32_t X = 0; X < dst.Width; ++X) {
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (uint32_t i = 0; i < 4; ++i)
                for (uint32_t j = 0; j < 4; ++j)
                    GetPixelParts(int32_t((kx * uint32_t(X) + qx * j) >> 10),
                                  int32_t((ky * uint32_t(Y) + qy * i) >> 10), a, r, g, b, true);
            // Sixteen samples of at most 255 fit easily in 32 bits. The division rounds down.
            dst.SetPixel(X, Y, (a / 16) << 24 | (r / 16) << 16 | (g / 16) << 8 | (b / 16));
        }
    }
}

// A quarter turn clockwise: the bottom left source pixel lands at the top left. The destination
// must be another raster, since pixels are read after others are written. If its size does not
// match, just the common part is filled.
void TTC::RotateRightTo(TTC& dst) const {
    const int32_t w = std::min(dst.Width, Height), h = std::min(dst.Height, Width);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) dst.Row(y)[x] = Row(Height - 1 - x)[y];
}

// The counterclockwise turn: the top right source pixel lands at the top left.
void TTC::RotateLeftTo(TTC& dst) const {
    const int32_t w = std::min(dst.Width, Height), h = std::min(dst.Height, Width);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) dst.Row(y)[x] = Row(x)[Width - 1 - y];
}

void TTC::TransformTo(TTC& dst, int32_t cx, int32_t cy, float angle, float scale) const {
    TransformRectTo(dst, cx, cy, 0, 0, dst.Width, dst.Height, angle, scale);
}

// Works backwards, finding for each destination pixel the source pixel to show. The destination's
// centre maps to (cx, cy), and offsets from it are turned by the angle and multiplied by scale, so
// scale 2 shows the source at half size.
void TTC::TransformRectTo(TTC& dst, int32_t cx, int32_t cy, int32_t x, int32_t y, int32_t w,
                          int32_t h, float angle, float scale) const {
    // Intermediates in double; each row's start point is kept in single precision.
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    const int32_t hw = dst.Width / 2, hh = dst.Height / 2;
    // One column to the right in the destination moves this far in the source, in 16.16 fixed
    // point.
    const uint32_t stepX = uint32_t(Trunc(scale * c * 65536.0));
    const uint32_t stepY = uint32_t(Trunc(scale * s * 65536.0));
    // Negative positions wrap to high numbers, so one unsigned comparison per axis rejects both
    // sides. The source must be smaller than 65536 each way or the limit itself wraps.
    const uint32_t limitX = uint32_t(Width) << 16, limitY = uint32_t(Height) << 16;
    const double u = double(-hw) * scale;
    const int32_t yEnd = int32_t(std::min<int64_t>(int64_t(y) + h, dst.Height));
    for (int32_t Y = std::max(y, 0); Y < yEnd; ++Y) {
        const double v = double(Y - hh) * scale;
        const float X0 = float(c * u - s * v + cx);
        const float Y0 = float(s * u + c * v + cy);
        // X0 and Y0 belong to destination column 0; the start moves from there to the rectangle's
        // own first column.
        const double startX = X0 + double(x) * scale * c;
        const double startY = Y0 + double(x) * scale * s;
        uint32_t px = uint32_t(Trunc(startX * 65536.0)), py = uint32_t(Trunc(startY * 65536.0));
        uint32_t* row = dst.Row(Y);
        for (int32_t i = 0; i < w; ++i) {
            const int32_t X = x + i;
            // Columns left of the destination are skipped but still stepped through, so the source
            // position is right when the first visible one is reached.
            if (X >= 0 && X < dst.Width)
                row[X] =
                    px < limitX && py < limitY ? Row(int32_t(py >> 16))[px >> 16] : MarginColor;
            px += stepX;
            py += stepY;
        }
    }
}

} // namespace velmora
