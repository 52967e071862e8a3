// Fills, rendering, compositing and whole-picture transforms of tiled pictures.
#include "engine/Block.h"

#include "engine/BlockWalk.h"
#include "engine/BoxShrink.h"
#include "engine/Pascal.h"

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// Walks the pieces of a picture rectangle that land inside the raster:
// fn(tile or none, px, py, pw, ph, rasterX, rasterY).
template <class Fn>
void ForPiecesToRaster(const TBlockImage& b, int32_t rasterW, int32_t rasterH, int32_t x, int32_t y,
                       int32_t w, int32_t h, int32_t dstX, int32_t dstY, Fn&& fn) {
    // CopyArea lists size first, then source, then destination. The clip moves the source and
    // destination corners together, so after it a.SrcX and a.DstX still name the same pixel. With
    // x = -3 and dstX = 10 the copy starts at source 0 and raster 13.
    CopyArea a{w, h, x, y, dstX, dstY};
    if (!ClipFromGrid(b, rasterW, rasterH, a)) return;
    // ox and oy count from the clipped corner, so they are added to a.DstX and a.DstY and not to
    // the caller's dstX and dstY.
    ForEachPiece(
        a.SrcX, a.SrcY, a.Width, a.Height,
        [&](int32_t tx, int32_t ty, int32_t px, int32_t py, int32_t pw, int32_t ph, int32_t ox,
            int32_t oy) { fn(b.GetTile(tx, ty), px, py, pw, ph, a.DstX + ox, a.DstY + oy); });
}

} // namespace

// Clips to the tile grid and not to FWidth and FHeight, so in edge tiles the fill may reach grid
// pixels beyond the picture.
void TBlockImage::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    if (!ClipToGrid(*this, x, y, w, h)) return;
    ForEachPiece(x, y, w, h,
                 [&](int32_t tx, int32_t ty, int32_t px, int32_t py, int32_t pw, int32_t ph,
                     int32_t, int32_t) { TileForWrite(tx, ty)->FillRect(px, py, pw, ph, colour); });
}

// Goes through TileForWrite for each piece even when value is 0. ClearRect is the method that
// gives tiles back.
void TBlockChannel::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value) {
    if (!ClipToGrid(*this, x, y, w, h)) return;
    ForEachPiece(x, y, w, h,
                 [&](int32_t tx, int32_t ty, int32_t px, int32_t py, int32_t pw, int32_t ph,
                     int32_t, int32_t) { TileForWrite(tx, ty)->FillRect(px, py, pw, ph, value); });
}

void TBlockChannel::ClearRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!ClipToGrid(*this, x, y, w, h)) return;
    ForEachPiece(x, y, w, h,
                 [&](int32_t tx, int32_t ty, int32_t px, int32_t py, int32_t pw, int32_t ph,
                     int32_t, int32_t) {
                     // Looks at the slot itself instead of calling TileForWrite, because an absent
                     // tile already counts as zero and needs no work.
                     auto& tile = FTiles[std::size_t(TileSlot(tx, ty))];
                     if (!tile) return;
                     // A piece covering the whole tile releases it, which leaves the same zero
                     // content without the storage. A partial piece must keep the tile for the
                     // pixels around it.
                     if (pw == TileSize && ph == TileSize)
                         tile.reset();
                     else
                         tile->FillRect(px, py, pw, ph, 0);
                 });
}

void TBlockImage::DrawRectTo(TTC& raster, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dstX,
                             int32_t dstY) const {
    // Each raster pixel of the clipped area is written: a missing tile stands for BackColor here,
    // so its piece is filled rather than skipped as in the blends.
    ForPiecesToRaster(
        *this, raster.Width, raster.Height, x, y, w, h, dstX, dstY,
        [&](const TTC* t, int32_t px, int32_t py, int32_t pw, int32_t ph, int32_t rx, int32_t ry) {
            if (t)
                t->CopyRectTo(raster, px, py, pw, ph, rx, ry);
            else
                raster.FillRect(rx, ry, pw, ph, BackColor);
        });
}

namespace {

// Blends the picture's tiles onto the raster with one of the raster blends; missing
// tiles are the layer's neutral colour and are skipped.
void BlendTilesTo(const TBlockImage& image, TTC& raster, int32_t x, int32_t y, int32_t w, int32_t h,
                  int32_t dstX, int32_t dstY, uint8_t opacity,
                  void (TTC::*blend)(TTC&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     uint8_t) const) {
    // At opacity 0 the walk is skipped and the raster stays as it is.
    if (opacity == 0) return;
    ForPiecesToRaster(
        image, raster.Width, raster.Height, x, y, w, h, dstX, dstY,
        [&](const TTC* t, int32_t px, int32_t py, int32_t pw, int32_t ph, int32_t rx, int32_t ry) {
            if (t) (t->*blend)(raster, px, py, pw, ph, rx, ry, opacity);
        });
}

} // namespace

void TBlockImage::MulRectTo(TTC& raster, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dstX,
                            int32_t dstY, uint8_t opacity) const {
    BlendTilesTo(*this, raster, x, y, w, h, dstX, dstY, opacity, &TTC::MulRectTo);
}

void TBlockImage::AddRectTo(TTC& raster, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dstX,
                            int32_t dstY, uint8_t opacity) const {
    BlendTilesTo(*this, raster, x, y, w, h, dstX, dstY, opacity, &TTC::AddRectTo);
}

void TBlockImage::SubRectTo(TTC& raster, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dstX,
                            int32_t dstY, uint8_t opacity) const {
    BlendTilesTo(*this, raster, x, y, w, h, dstX, dstY, opacity, &TTC::SubRectTo);
}

void TBlockImage::ColorThroughMask(const TBlockChannel& mask, int32_t x, int32_t y, int32_t w,
                                   int32_t h, uint32_t colour) {
    if (!ClipToGrid(*this, x, y, w, h)) return;
    ForEachPiece(x, y, w, h,
                 [&](int32_t tx, int32_t ty, int32_t px, int32_t py, int32_t pw, int32_t ph,
                     int32_t, int32_t) {
                     // The same tile and offsets serve mask and picture, so the two are aligned
                     // pixel for pixel at their top left corners. Without a mask tile there is no
                     // coverage, and the picture's tile is not requested for writing.
                     if (const TChannel* m = mask.GetTile(tx, ty))
                         TileForWrite(tx, ty)->ColorThroughMask(*m, px, py, pw, ph, px, py, colour);
                 });
}

// Copies the rectangle to the same position in dst, smoothing each pixel with its 3 x 3
// neighbourhood by the strength in the mask. Neighbours are read while dst is being written, so
// dst must be another picture for them to be unblurred values.
void TBlockImage::BlurMaskedRectTo(TBlockImage& dst, const TBlockChannel& mask, int32_t x,
                                   int32_t y, int32_t w, int32_t h) const {
    // Positions outside dst's grid are never written, so only the part inside is visited.
    if (!ClipToGrid(dst, x, y, w, h)) return;
    // The lower limit of 0 keeps the clamp ranges valid for an empty picture. Clamping repeats the
    // border pixels for neighbours outside the picture.
    const int32_t wm = std::max(FWidth - 1, 0), hm = std::max(FHeight - 1, 0);
    for (int32_t py = y; py < y + h; ++py) {
        const int32_t rows[3] = {std::clamp(py - 1, 0, hm), std::clamp(py, 0, hm),
                                 std::clamp(py + 1, 0, hm)};
        for (int32_t px = x; px < x + w; ++px) {
            const uint8_t m = mask.GetPixel(px, py);
            // Mask values 0 and 1 copy the pixel whole, alpha included, while blurred pixels below
            // get alpha 255.
            if (m <= 1) {
                dst.SetPixel(px, py, GetPixel(px, py));
                continue;
            }
            // A stronger mask lowers the centre weight: m = 2 gives 30, and 31 or more gives 1,
            // which is the plain mean of nine pixels. The cap at 31 keeps the weight from reaching
            // zero or wrapping.
            const uint32_t wc = 32u - std::min<uint32_t>(m, 31);
            const int32_t cols[3] = {std::clamp(px - 1, 0, wm), std::clamp(px, 0, wm),
                                     std::clamp(px + 1, 0, wm)};
            uint32_t r = 0, g = 0, b = 0;
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 3; ++i) {
                    const uint32_t p = GetPixel(cols[i], rows[j]);
                    const uint32_t k = (i == 1 && j == 1) ? wc : 1u;
                    r += k * ((p >> 16) & 0xFF);
                    g += k * ((p >> 8) & 0xFF);
                    b += k * (p & 0xFF);
                }
            }
            // The weights add up to wc plus the eight neighbours. For a centre of 255 among zeros,
            // m = 2 gives 30 * 255 / 38 = 201, and m = 31 gives 255 / 9 = 28.
            const uint32_t n = wc + 8;
            dst.SetPixel(px, py, 0xFF000000u | (r / n) << 16 | (g / n) << 8 | (b / n));
        }
    }
}

void TBlockImage::FlipVertical() {
    // A whole column is buffered before any of it is written, since writing row 0 would destroy
    // the value the last row needs. Mirroring uses FHeight, not the grid height, so a partly used
    // last tile adds no offset.
    std::vector<uint32_t> column(static_cast<std::size_t>(FHeight));
    for (int32_t x = 0; x < FWidth; ++x) {
        for (int32_t y = 0; y < FHeight; ++y) column[std::size_t(y)] = GetPixel(x, y);
        for (int32_t y = 0; y < FHeight; ++y) SetPixel(x, y, column[std::size_t(FHeight - 1 - y)]);
    }
}

void TBlockImage::FlipHorizontal() {
    std::vector<uint32_t> row(static_cast<std::size_t>(FWidth));
    for (int32_t y = 0; y < FHeight; ++y) {
        for (int32_t x = 0; x < FWidth; ++x) row[std::size_t(x)] = GetPixel(x, y);
        for (int32_t x = 0; x < FWidth; ++x) SetPixel(x, y, row[std::size_t(FWidth - 1 - x)]);
    }
}

void TBlockImage::Invert() {
    // The complement takes in the top byte as well: 0xFF102030 is handed on as 0x00EFDFCF.
    for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t x = 0; x < FWidth; ++x) SetPixel(x, y, ~GetPixel(x, y));
}

void TBlockImage::Rotate180To(TBlockImage& dst) const {
    // Turning in place would overwrite pixels that are still to be read, so the source is cloned
    // first. The second call sees two different pictures and does not come back here.
    if (&dst == this) {
        TBlockImage copy(FWidth, FHeight);
        CloneTo(copy);
        copy.Rotate180To(dst);
        return;
    }
    for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t x = 0; x < FWidth; ++x)
            dst.SetPixel(x, y, GetPixel(FWidth - 1 - x, FHeight - 1 - y));
}

void TBlockImage::ShrinkRectTo(TTC& raster, int32_t x, int32_t y, int32_t w, int32_t h) const {
    const double rx = double(FWidth) / raster.Width, ry = double(FHeight) / raster.Height;
    // The scale is kept in 1/1024 steps. Shrinking 1000 columns to 300 gives kx = 3413 and nx = 3,
    // so raster column 10 averages the four source columns 33 to 36.
    const int64_t kx = Trunc(rx * 1024), ky = Trunc(ry * 1024);
    const int64_t nx = Trunc(rx), ny = Trunc(ry);
    // Clamped samples are counted again at the border, so each box has the same number of samples
    // and one divisor serves them all.
    const uint64_t n = uint64_t(nx + 1) * uint64_t(ny + 1);
    const int32_t wm = std::max(FWidth - 1, 0), hm = std::max(FHeight - 1, 0);
    // Both ends are inclusive, and the sums are made in 64 bits so that x + w cannot overflow.
    const int64_t dx0 = std::max<int64_t>(x, 0),
                  dx1 = std::min<int64_t>(int64_t(x) + w, raster.Width - 1);
    const int64_t dy0 = std::max<int64_t>(y, 0),
                  dy1 = std::min<int64_t>(int64_t(y) + h, raster.Height - 1);
    // The constructor of TBoxShrinkRow reads the smallest and largest start, so it must not get an
    // empty list. An empty row range needs no test, as its loop simply does not run.
    if (dx0 > dx1) return;
    std::vector<int64_t> starts;
    for (int64_t dx = dx0; dx <= dx1; ++dx) starts.push_back((kx * dx) / 1024);
    TBoxShrinkRow<uint64_t> sums(std::move(starts), nx, wm);
    for (int64_t dy = dy0; dy <= dy1; ++dy) {
        const int64_t sy = (ky * dy) / 1024;
        // The counters are reused for each raster row and would otherwise carry over the previous
        // box.
        sums.Clear();
        for (int64_t j = 0; j <= ny; ++j)
            AddRowTo(sums, int32_t(std::clamp<int64_t>(sy + j, 0, hm)));
        // The sums' pixel 0 belongs to raster column dx0, hence the shifted target.
        sums.Store(raster.Row(int32_t(dy)) + dx0, n);
    }
}

void TBlockImage::AddRowTo(TBoxShrinkRow<uint64_t>& sums, int32_t py) const {
    // Every pixel of the picture lies inside the grid.
    for (int32_t px = sums.First(); px <= sums.Last();) {
        // A run ends at the tile's right edge or at the last column needed, whichever is nearer,
        // so one tile lookup serves the whole run.
        const int32_t count = std::min(TileSize - OffsetInTile(px), sums.Last() - px + 1);
        // Missing tiles must still be added, as BackColor, because the divisor counts their pixels
        // too.
        if (const TTC* t = GetTile(TileOf(px), TileOf(py)))
            sums.AddPixels(px, t->Row(OffsetInTile(py)) + OffsetInTile(px), count);
        else
            sums.AddPlain(px, BackColor, count);
        px += count;
    }
}

// Replaces dst's content over dst's own grid. Where this mask has no tile, an existing tile in dst
// is zeroed and an absent one stays absent.
void TBlockChannel::CombineTo(TBlockChannel& dst) const {
    if (&dst == this) return;
    for (int32_t ty = 0; ty < dst.GridRows(); ++ty) {
        for (int32_t tx = 0; tx < dst.GridColumns(); ++tx) {
            if (const TChannel* t = GetTile(tx, ty))
                t->CopyRectTo(*dst.TileForWrite(tx, ty), 0, 0, TileSize, TileSize, 0, 0);
            else if (TChannel* d = dst.GetTile(tx, ty))
                d->Fill(0);
        }
    }
}

} // namespace velmora
