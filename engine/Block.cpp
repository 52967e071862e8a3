/*
 * Stores pictures and masks as grids of tiles that are allocated only when needed. An empty slot
 * reads as BackColor in an image and as 0 in a mask, so reads go through GetTile and never
 * allocate, while writes go through TileForWrite, which makes the tile first. Copies between
 * rasters and pictures are clipped to the grid and then split into pieces that each lie in one
 * tile. DropPlainTilesInRect works the other way and frees tiles that hold nothing but the
 * background.
 */
#include "engine/Block.h"

#include "engine/BlockWalk.h"

#include <algorithm>
#include <type_traits>

namespace velmora {

// Sizes out of range are clamped without a report: a negative side becomes 0 and one too large
// becomes MaxBlockSide, so callers must read the size back if it matters.
void TBlock::StoreSize(int32_t width, int32_t height) {
    FWidth = std::clamp(width, 0, MaxBlockSide);
    FHeight = std::clamp(height, 0, MaxBlockSide);
}

template <class Tile> TTiledPicture<Tile>::TTiledPicture() : FTiles(1) {}

template <class Tile> void TTiledPicture<Tile>::SetSize(int32_t width, int32_t height) {
    StoreSize(width, height);
    // Cleared first so that no tile of the old picture survives; resize alone would keep the
    // leading ones. The new picture starts with empty slots.
    FTiles.clear();
    FTiles.resize(std::size_t(GridColumns()) * std::size_t(GridRows()));
}

// Keeps the grid and its slots, so tile indexes stay valid and the picture reads as background.
template <class Tile> void TTiledPicture<Tile>::FreeTiles() {
    for (auto& t : FTiles) t.reset();
}

// Null stands both for an index outside the grid and for a tile not yet made.
template <class Tile> Tile* TTiledPicture<Tile>::GetTile(int32_t tx, int32_t ty) {
    return IsTileIndex(tx, ty) ? FTiles[std::size_t(TileSlot(tx, ty))].get() : nullptr;
}

template <class Tile> const Tile* TTiledPicture<Tile>::GetTile(int32_t tx, int32_t ty) const {
    return IsTileIndex(tx, ty) ? FTiles[std::size_t(TileSlot(tx, ty))].get() : nullptr;
}

template <class Tile> bool TTiledPicture<Tile>::HasTileAt(int32_t x, int32_t y) const {
    return InGrid(x, y) && GetTile(TileOf(x), TileOf(y)) != nullptr;
}

template <class Tile> int32_t TTiledPicture<Tile>::TileCount() const {
    return int32_t(std::count_if(FTiles.begin(), FTiles.end(), [](const auto& t) { return !!t; }));
}

template <class Tile> int64_t TTiledPicture<Tile>::GetUsedBytes() const {
    return int64_t(TileBytes) * TileCount();
}

// Gives null only outside the grid. The picture keeps ownership of the tile, and the pointer ends
// when the tile is freed or replaced.
template <class Tile> Tile* TTiledPicture<Tile>::TileForWrite(int32_t tx, int32_t ty) {
    if (!IsTileIndex(tx, ty)) return nullptr;
    auto& slot = FTiles[std::size_t(TileSlot(tx, ty))];
    if (!slot) {
        // A new image tile is filled with the background, so the pixels the caller doesn't write
        // look the same as before the tile existed.
        if constexpr (std::is_same_v<Tile, TTC>)
            slot = std::make_unique<TTC>(TileSize, TileSize, BackColor);
        else
            slot = std::make_unique<Tile>(TileSize, TileSize);
    }
    return slot.get();
}

template <class Tile>
Tile* TTiledPicture<Tile>::PutTile(int32_t tx, int32_t ty, std::unique_ptr<Tile> tile) {
    // The tile is taken by value: outside the grid it is destroyed on return. Inside, it replaces
    // the old one, and a null tile empties the slot, so a null result does not have to mean a bad
    // index.
    if (!IsTileIndex(tx, ty)) return nullptr;
    auto& slot = FTiles[std::size_t(TileSlot(tx, ty))];
    slot = std::move(tile);
    return slot.get();
}

template <class Tile> bool TTiledPicture<Tile>::NeedTile(int32_t tx, int32_t ty) {
    return TileForWrite(tx, ty) != nullptr;
}

template <class Tile> bool TTiledPicture<Tile>::NeedTileAt(int32_t x, int32_t y) {
    // Negative positions are refused before TileOf sees them; the far edges are left to the index
    // test in TileForWrite.
    return x >= 0 && y >= 0 && NeedTile(TileOf(x), TileOf(y));
}

template <class Tile> void TTiledPicture<Tile>::NeedAllTiles() {
    for (int32_t ty = 0; ty < GridRows(); ++ty)
        for (int32_t tx = 0; tx < GridColumns(); ++tx) TileForWrite(tx, ty);
}

// The member bodies are in this source file, so a further tile type needs a line here, or its
// users won't link.
template class TTiledPicture<TTC>;
template class TTiledPicture<TChannel>;

// ---- images ----

void TBlockImage::DropPlainTilesInRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Runs from one tile before the one that holds x to w / TileSize after it: with x in tile 3
    // and w two tiles wide, tiles 2 to 5 are looked at. The sums are made in 64 bits so that a
    // large w can't overflow, and the loops cut the range to the grid.
    const int64_t tx0 = int64_t(TileOf(x)) - 1, tx1 = int64_t(TileOf(x)) + w / TileSize;
    const int64_t ty0 = int64_t(TileOf(y)) - 1, ty1 = int64_t(TileOf(y)) + h / TileSize;
    for (int64_t ty = std::max<int64_t>(ty0, 0); ty <= std::min<int64_t>(ty1, GridRows() - 1);
         ++ty) {
        for (int64_t tx = std::max<int64_t>(tx0, 0);
             tx <= std::min<int64_t>(tx1, GridColumns() - 1); ++tx) {
            auto& t = FTiles[std::size_t(TileSlot(int32_t(tx), int32_t(ty)))];
            // Changes only the memory used: a freed tile still reads as BackColor.
            if (t && t->IsPlain(BackColor)) t.reset();
        }
    }
}

uint32_t TBlockImage::GetPixel(int32_t x, int32_t y) const {
    if (!InGrid(x, y)) return BackColor;
    const TTC* t = GetTile(TileOf(x), TileOf(y));
    return t ? t->Row(OffsetInTile(y))[OffsetInTile(x)] : BackColor;
}

void TBlockImage::SetPixel(int32_t x, int32_t y, uint32_t pixel) {
    if (!InGrid(x, y)) return;
    TileForWrite(TileOf(x), TileOf(y))->Row(OffsetInTile(y))[OffsetInTile(x)] = pixel;
}

void TBlockImage::DrawPixel(int32_t x, int32_t y, uint32_t colour, uint8_t opacity) {
    if (!InGrid(x, y)) return;
    TileForWrite(TileOf(x), TileOf(y))
        ->DrawPixel(OffsetInTile(x), OffsetInTile(y), colour, opacity);
}

// Unlike GetPixel, a position outside the picture reads the nearest edge pixel: at width 100, x =
// 105 reads 99. The outer max comes last so that an empty picture gives 0, not -1.
void TBlockImage::GetPixelParts(int32_t x, int32_t y, uint32_t& a, uint32_t& r, uint32_t& g,
                                uint32_t& b, bool add) const {
    const uint32_t p =
        GetPixel(std::max(std::min(x, FWidth - 1), 0), std::max(std::min(y, FHeight - 1), 0));
    // With add the parts are summed onto the caller's values, so several pixels can be gathered by
    // repeated calls; the caller must then set them to 0 before the first.
    if (!add) a = r = g = b = 0;
    a += p >> 24;
    r += (p >> 16) & 0xFF;
    g += (p >> 8) & 0xFF;
    b += p & 0xFF;
}

void TBlockImage::LoadFromTTC(const TTC& raster) {
    FreeTiles();
    // Freed and made anew, every tile starts as plain background, which is what remains where the
    // raster is smaller than the picture. It also means that GetTile below can't return null.
    NeedAllTiles();
    // Only the part inside both the picture and the raster is copied.
    const int32_t w = std::min(FWidth, raster.Width), h = std::min(FHeight, raster.Height);
    if (w < 1 || h < 1) return;
    ForEachPiece(0, 0, w, h,
                 [&](int32_t tx, int32_t ty, int32_t px, int32_t py, int32_t pw, int32_t ph,
                     int32_t ox,
                     int32_t oy) { raster.CopyRectTo(*GetTile(tx, ty), ox, oy, pw, ph, px, py); });
}

void TBlockImage::CopyFromTTCRect(const TTC& raster, int32_t srcX, int32_t srcY, int32_t w,
                                  int32_t h, int32_t dstX, int32_t dstY) {
    // Destination positions outside the grid are skipped, so only the part inside is walked.
    int32_t x = dstX, y = dstY, cw = w, ch = h;
    // When the clip moves the start, the source start must move with it: for dstX = -10 and srcX =
    // 5, x becomes 0 and sx0 is 5 + 0 + 10 = 15.
    if (!ClipToGrid(*this, x, y, cw, ch)) return;
    // Source reads are clamped to the raster; each tile is looked up once per piece.
    const int64_t sx0 = int64_t(srcX) + x - dstX, sy0 = int64_t(srcY) + y - dstY;
    ForEachPiece(x, y, cw, ch,
                 [&](int32_t tx, int32_t ty, int32_t px, int32_t py, int32_t pw, int32_t ph,
                     int32_t ox, int32_t oy) {
                     TTC& tile = *TileForWrite(tx, ty);
                     for (int32_t j = 0; j < ph; ++j) {
                         const int64_t sy = sy0 + oy + j;
                         // Clamping repeats the raster's edge row, and below its edge column,
                         // where the rectangle reaches past the raster.
                         const uint32_t* row =
                             raster.Row(int32_t(std::clamp<int64_t>(sy, 0, raster.Height - 1)));
                         uint32_t* d = tile.Row(py + j) + px;
                         for (int32_t i = 0; i < pw; ++i)
                             d[i] = row[std::clamp<int64_t>(sx0 + ox + i, 0, raster.Width - 1)];
                     }
                 });
}

void TBlockImage::CloneTo(TBlockImage& dst) const {
    // Without this test FreeTiles would wipe the source before it is copied.
    if (&dst == this) return;
    dst.FreeTiles();
    dst.BackColor = BackColor;
    for (int32_t ty = 0; ty < GridRows(); ++ty) {
        for (int32_t tx = 0; tx < GridColumns(); ++tx) {
            const TTC* t = GetTile(tx, ty);
            // The size of dst is not changed, so the caller sets it first; tiles outside its grid
            // are left out.
            if (t && dst.IsTileIndex(tx, ty))
                dst.FTiles[std::size_t(dst.TileSlot(tx, ty))] = std::make_unique<TTC>(*t);
        }
    }
}

void TBlockImage::CopyRectTo(TBlockImage& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                             int32_t dstX, int32_t dstY) const {
    if (&dst == this) {
        // Overlapping pieces must read the picture as it was before the copy.
        TBlockImage copy(FWidth, FHeight);
        CloneTo(copy);
        // Recurses only once, as the copy is a different object from dst. The price is a clone of
        // all tiles, however small the rectangle.
        copy.CopyRectTo(dst, x, y, w, h, dstX, dstY);
        return;
    }
    CopyArea a{w, h, x, y, dstX, dstY};
    // Changes the area in place, so the loops below must use its fields and not the arguments.
    if (!ClipFromGrid(*this, dst.GridWidth(), dst.GridHeight(), a)) return;
    // Walk the destination's pieces; each maps back onto at most 2 x 2 source tiles.
    ForEachPiece(a.DstX, a.DstY, a.Width, a.Height,
                 [&](int32_t dtx, int32_t dty, int32_t dpx, int32_t dpy, int32_t pw, int32_t ph,
                     int32_t ox, int32_t oy) {
                     ForEachPiece(a.SrcX + ox, a.SrcY + oy, pw, ph,
                                  [&](int32_t stx, int32_t sty, int32_t spx, int32_t spy,
                                      int32_t qw, int32_t qh, int32_t qx, int32_t qy) {
                                      const TTC* src = GetTile(stx, sty);
                                      // A missing source tile still has to overwrite the
                                      // destination with this picture's background. Only when the
                                      // destination tile is missing too and both backgrounds are
                                      // equal is there nothing to do, and no tile is made.
                                      if (src) {
                                          src->CopyRectTo(*dst.TileForWrite(dtx, dty), spx, spy, qw,
                                                          qh, dpx + qx, dpy + qy);
                                      } else if (dst.GetTile(dtx, dty) ||
                                                 dst.BackColor != BackColor) {
                                          dst.TileForWrite(dtx, dty)->FillRect(dpx + qx, dpy + qy,
                                                                               qw, qh, BackColor);
                                      }
                                  });
                 });
}

// ---- masks ----

uint8_t TBlockChannel::GetPixel(int32_t x, int32_t y) const {
    // Outside the grid a mask reads 0, the same as a tile that was never made.
    if (!InGrid(x, y)) return 0;
    const TChannel* t = GetTile(TileOf(x), TileOf(y));
    return t ? t->Row(OffsetInTile(y))[OffsetInTile(x)] : 0;
}

void TBlockChannel::DrawPixel(int32_t x, int32_t y, uint8_t value, uint8_t opacity) {
    if (!InGrid(x, y)) return;
    TileForWrite(TileOf(x), TileOf(y))->DrawPixel(OffsetInTile(x), OffsetInTile(y), value, opacity);
}

} // namespace velmora
