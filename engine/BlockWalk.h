// Tile-piece walks shared by the tiled picture operations.
#pragma once

#include "engine/Block.h"

namespace velmora {

// Visits the pieces of a rectangle that lies inside a grid (x, y >= 0, w, h >= 1), row by
// row from the top: fn(tx, ty, px, py, pw, ph, offX, offY) with the piece's tile, its
// position and size inside the tile, and its offset inside the rectangle.
template <class Fn> void ForEachPiece(int32_t x, int32_t y, int32_t w, int32_t h, Fn&& fn) {
    const int32_t tx0 = TBlock::TileOf(x), tx1 = TBlock::TileOf(x + w - 1);
    const int32_t ty0 = TBlock::TileOf(y), ty1 = TBlock::TileOf(y + h - 1);
    for (int32_t ty = ty0; ty <= ty1; ++ty) {
        const int32_t py0 = ty == ty0 ? TBlock::OffsetInTile(y) : 0;
        const int32_t py1 = ty == ty1 ? TBlock::OffsetInTile(y + h - 1) + 1 : TileSize;
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            const int32_t px0 = tx == tx0 ? TBlock::OffsetInTile(x) : 0;
            const int32_t px1 = tx == tx1 ? TBlock::OffsetInTile(x + w - 1) + 1 : TileSize;
            fn(tx, ty, px0, py0, px1 - px0, py1 - py0, tx * TileSize + px0 - x,
               ty * TileSize + py0 - y);
        }
    }
}

// Clips a rectangle to the tiled area of a picture; false when nothing remains.
inline bool ClipToGrid(const TBlock& b, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    return ClipFillRect(b.GridWidth(), b.GridHeight(), x, y, w, h);
}

// Clips a copy from the tiled area of a picture into a target of dstW x dstH.
inline bool ClipFromGrid(const TBlock& b, int32_t dstW, int32_t dstH, CopyArea& a) {
    return ClipCopyArea(b.GridWidth(), b.GridHeight(), dstW, dstH, a);
}

} // namespace velmora
