/*
 * Clips rectangles and copies, and does the 8-bit raster's pixel writes, fills and rectangle
 * combinations on top of those clips. The combining methods hand a per-pixel operation to
 * CombineRectTo, which clips once and then runs over the rows unchecked. Pixels are addressed
 * through Row, because the memory rows run bottom-up. The constant blend tables are defined here
 * too, and DrawPixel reaches the Lerp one through LerpStep.
 */
#include "engine/Channel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmora {

// Works on 64-bit copies and stores the result only on success, so a is unchanged when this
// returns false.
bool ClipCopyArea(int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH, CopyArea& a) {
    const int64_t w = a.Width, h = a.Height;
    if (w + a.DstX <= 0 || h + a.DstY <= 0 || a.DstX >= dstW || a.DstY >= dstH || a.SrcX >= srcW ||
        a.SrcY >= srcH || a.SrcX + w < 0 || a.SrcY + h < 0)
        return false;
    int64_t width = w, height = h;
    int64_t sx = a.SrcX, sy = a.SrcY, dx = a.DstX, dy = a.DstY;
    if (sx + width >= srcW) width = srcW - sx;
    if (sy + height >= srcH) height = srcH - sy;
    // Cutting the left side moves the destination by the same amount. Both sx + width and dx +
    // width keep their value in this and the following shifts, so the right edge trimmed above
    // stays valid.
    if (sx < 0) {
        dx -= sx;
        width += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        height += sy;
        sy = 0;
    }
    if (dx < 0) {
        sx -= dx;
        width += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        height += dy;
        dy = 0;
    }
    if (dx + width > dstW) width = dstW - dx;
    if (dy + height > dstH) height = dstH - dy;
    // The early test cannot catch everything: with sx = -3, dx = 8 and dstW = 10, dx becomes 11
    // and width -1.
    if (width < 1 || height < 1) return false;
    a = {int32_t(width), int32_t(height), int32_t(sx), int32_t(sy), int32_t(dx), int32_t(dy)};
    return true;
}

bool ClipFillRect(int32_t w, int32_t h, int32_t& x, int32_t& y, int32_t& rw, int32_t& rh) {
    int64_t px = x, py = y, pw = rw, ph = rh;
    // A rectangle ending exactly at 0 passes here and is dropped by the size test below. The
    // caller's values change only on success.
    if (px >= w || py >= h || px + pw < 0 || py + ph < 0) return false;
    if (px < 0) {
        pw += px;
        px = 0;
    }
    if (py < 0) {
        ph += py;
        py = 0;
    }
    pw = std::min<int64_t>(pw, w - px);
    ph = std::min<int64_t>(ph, h - py);
    if (pw <= 0 || ph <= 0) return false;
    x = int32_t(px);
    y = int32_t(py);
    rw = int32_t(pw);
    rh = int32_t(ph);
    return true;
}

void TChannel::DrawPixel(int32_t x, int32_t y, uint8_t value, uint8_t opacity) {
    if (!Contains(x, y)) return;
    uint8_t& p = Row(y)[x];
    // Full opacity bypasses LerpStep, which halves both values and loses the lowest bit: from 0
    // toward 255 it would reach only 254.
    p = opacity == 255 ? value : LerpStep(p, value, opacity);
}

uint8_t TChannel::GetPixel(int32_t x, int32_t y) const {
    // Reads outside repeat the nearest edge pixel, whereas DrawPixel ignores such positions. The
    // clamp needs a raster of at least 1 x 1.
    x = std::clamp(x, 0, Width - 1);
    y = std::clamp(y, 0, Height - 1);
    return Row(y)[x];
}

void TChannel::Fill(uint8_t value) {
    std::fill(Bits.begin(), Bits.end(), value);
}

void TChannel::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value) {
    if (!ClipFillRect(Width, Height, x, y, w, h)) return;
    for (int32_t j = 0; j < h; ++j) std::memset(Row(y + j) + x, value, size_t(w));
}

void TChannel::AddRectTo(TChannel& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h,
                         int32_t dstX, int32_t dstY) const {
    CombineRectTo(dst, srcX, srcY, w, h, dstX, dstY,
                  [](uint8_t d, uint8_t s) { return uint8_t(std::min(255, d + s)); });
}

void TChannel::SubRectTo(TChannel& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h,
                         int32_t dstX, int32_t dstY) const {
    CombineRectTo(dst, srcX, srcY, w, h, dstX, dstY,
                  [](uint8_t d, uint8_t s) { return uint8_t(std::max(0, d - s)); });
}

void TChannel::AndRectTo(TChannel& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h,
                         int32_t dstX, int32_t dstY) const {
    CombineRectTo(dst, srcX, srcY, w, h, dstX, dstY,
                  [](uint8_t d, uint8_t s) { return uint8_t(d & s); });
}

void TChannel::CopyRectTo(TChannel& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h,
                          int32_t dstX, int32_t dstY) const {
    CombineRectTo(dst, srcX, srcY, w, h, dstX, dstY, [](uint8_t, uint8_t s) { return s; });
}

// Constant initialisation lets static initialisers elsewhere read the tables whatever order they
// run in.
constinit const TBlendTable LerpTable = BuildBlendTables().Lerp;
constinit const TBlendTable MulTable = BuildBlendTables().Mul;
constinit const TBlendTable InvMulTable = BuildBlendTables().InvMul;

void SwapInt(int32_t& a, int32_t& b) {
    std::swap(a, b);
}
void SwapSingle(float& a, float& b) {
    std::swap(a, b);
}
void SwapByte(uint8_t& a, uint8_t& b) {
    std::swap(a, b);
}

void GetPointsBounds(const TPoint* points, int32_t count, int32_t& x, int32_t& y, int32_t& w,
                     int32_t& h) {
    // With no points the array is not read and the box is all zero, without the margin.
    if (count < 1) {
        x = y = w = h = 0;
        return;
    }
    int32_t minX = points[0].X, maxX = minX, minY = points[0].Y, maxY = minY;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].X);
        maxX = std::max(maxX, points[i].X);
        minY = std::min(minY, points[i].Y);
        maxY = std::max(maxY, points[i].Y);
    }
    x = minX - 2;
    y = minY - 2;
    // Points at 5 and 9 give x = 3 and w = 8, so the box ends at 11, 2 past the largest
    // coordinate.
    w = maxX - minX + 4;
    h = maxY - minY + 4;
}

} // namespace velmora
