// Tiled pictures: 64 x 64 tiles on a fixed 100 x 100 grid, tiles created on first write.
#pragma once

#include "engine/Channel.h"
#include "engine/TrueCnvs.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

constexpr int32_t TileSize = 64;
constexpr int32_t TileGridSize = 100;
// Largest side of a tiled picture: side div 64 stays within the grid.
constexpr int32_t MaxBlockSide = TileSize * TileGridSize - 1;
// Every tile is counted at the size of an image tile.
constexpr int32_t TileBytes = TileSize * TileSize * 4;

// Size, background and grid geometry shared by both kinds of tiled picture.
class TBlock {
public:
    // Missing image tiles read as this; masks never use it.
    uint32_t BackColor = 0xFFFFFF;

    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    void SetBackColor(uint32_t colour) { BackColor = colour; }

    // Floor of v / 64, and the position inside that tile (0..63).
    static constexpr int32_t TileOf(int32_t v) { return v >> 6; }
    static constexpr int32_t OffsetInTile(int32_t v) { return v & (TileSize - 1); }

    // Tile columns 0 .. width div 64 and rows 0 .. height div 64, inside the fixed grid.
    int32_t GridColumns() const { return FWidth / TileSize + 1; }
    int32_t GridRows() const { return FHeight / TileSize + 1; }
    bool IsTileIndex(int32_t tx, int32_t ty) const {
        return tx >= 0 && ty >= 0 && tx < GridColumns() && ty < GridRows() && tx < TileGridSize &&
               ty < TileGridSize;
    }
    // True when (x, y) lies in the tiled area (margin included).
    bool InGrid(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && IsTileIndex(TileOf(x), TileOf(y));
    }
    // Pixel extent of the tiled area.
    int32_t GridWidth() const { return GridColumns() * TileSize; }
    int32_t GridHeight() const { return GridRows() * TileSize; }

protected:
    TBlock() = default;
    ~TBlock() = default;
    // Stores the size clamped to 0..MaxBlockSide per side.
    void StoreSize(int32_t width, int32_t height);
    int32_t TileSlot(int32_t tx, int32_t ty) const { return ty * GridColumns() + tx; }

    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

// The tile table of a picture whose tiles are rasters of type Tile.
template <class Tile> class TTiledPicture : public TBlock {
public:
    TTiledPicture();
    TTiledPicture(TTiledPicture&&) noexcept = default;
    TTiledPicture& operator=(TTiledPicture&&) noexcept = default;

    // Stores the size (clamped to 0..MaxBlockSide) and frees every tile, also at the same size.
    void SetSize(int32_t width, int32_t height);
    void FreeTiles();
    Tile* GetTile(int32_t tx, int32_t ty);
    const Tile* GetTile(int32_t tx, int32_t ty) const;
    bool HasTileAt(int32_t x, int32_t y) const;
    int64_t GetUsedBytes() const;
    int32_t TileCount() const;
    // Creates the tile when missing; false only when (tx, ty) is not a tile index.
    bool NeedTile(int32_t tx, int32_t ty);
    bool NeedTileAt(int32_t x, int32_t y);
    // The tile at a tile index, created when missing; none outside the grid.
    Tile* TileForWrite(int32_t tx, int32_t ty);
    // Puts a tile made by the caller at a tile index in place of any there; none (and
    // the tile dropped) outside the grid.
    Tile* PutTile(int32_t tx, int32_t ty, std::unique_ptr<Tile> tile);
    void FreeTile(int32_t tx, int32_t ty) { PutTile(tx, ty, nullptr); }
    void NeedAllTiles();

protected:
    std::vector<std::unique_ptr<Tile>> FTiles;
};

extern template class TTiledPicture<TTC>;
extern template class TTiledPicture<TChannel>;

class TBlockChannel;
template <class Sum> class TBoxShrinkRow;

// A tiled 32-bit picture; missing tiles read as BackColor.
class TBlockImage final : public TTiledPicture<TTC> {
public:
    TBlockImage() = default;
    TBlockImage(int32_t width, int32_t height) { SetSize(width, height); }

    void DropPlainTiles() {
        DropPlainTiles([](int32_t, int32_t) {});
    }
    // The same, calling dropped(tx, ty) for each tile freed: its alpha bytes may read
    // differently now.
    template <class Fn> void DropPlainTiles(Fn dropped) {
        for (int32_t ty = 0; ty < GridRows(); ++ty)
            for (int32_t tx = 0; tx < GridColumns(); ++tx)
                if (auto& t = FTiles[std::size_t(TileSlot(tx, ty))]; t && t->IsPlain(BackColor)) {
                    t.reset();
                    dropped(tx, ty);
                }
    }
    void DropPlainTilesInRect(int32_t x, int32_t y, int32_t w, int32_t h);

    uint32_t GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, uint32_t pixel);
    void DrawPixel(int32_t x, int32_t y, uint32_t colour, uint8_t opacity);
    // Reads the pixel clamped to the picture and splits it; add accumulates into the counters.
    void GetPixelParts(int32_t x, int32_t y, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b,
                       bool add) const;

    // Replaces the content by the raster placed at (0, 0); uncovered pixels hold BackColor.
    void LoadFromTTC(const TTC& raster);
    void CopyFromTTCRect(const TTC& raster, int32_t srcX, int32_t srcY, int32_t w, int32_t h,
                         int32_t dstX, int32_t dstY);
    // dst takes this picture's tiles and BackColor; dst keeps its own size.
    void CloneTo(TBlockImage& dst) const;
    void CopyTo(TBlockImage& dst, int32_t dstX, int32_t dstY) const {
        CopyRectTo(dst, 0, 0, FWidth, FHeight, dstX, dstY);
    }
    void CopyRectTo(TBlockImage& dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dstX,
                    int32_t dstY) const;

    // Fills and rendering.
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    void Fill(uint32_t colour) { FillRect(0, 0, FWidth, FHeight, colour); }
    void DrawRectTo(TTC& raster, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dstX,
                    int32_t dstY) const;
    void DrawTo(TTC& raster, int32_t dstX, int32_t dstY) const {
        DrawRectTo(raster, 0, 0, FWidth, FHeight, dstX, dstY);
    }

    // Layer blends onto a raster; missing tiles leave the raster unchanged.
    void MulRectTo(TTC& raster, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dstX,
                   int32_t dstY, uint8_t opacity) const;
    void AddRectTo(TTC& raster, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dstX,
                   int32_t dstY, uint8_t opacity) const;
    void SubRectTo(TTC& raster, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dstX,
                   int32_t dstY, uint8_t opacity) const;
    void MulTo(TTC& raster, int32_t dstX, int32_t dstY, uint8_t opacity) const {
        MulRectTo(raster, 0, 0, FWidth, FHeight, dstX, dstY, opacity);
    }
    void AddTo(TTC& raster, int32_t dstX, int32_t dstY, uint8_t opacity) const {
        AddRectTo(raster, 0, 0, FWidth, FHeight, dstX, dstY, opacity);
    }
    void SubTo(TTC& raster, int32_t dstX, int32_t dstY, uint8_t opacity) const {
        SubRectTo(raster, 0, 0, FWidth, FHeight, dstX, dstY, opacity);
    }

    // Moves each pixel toward colour by the mask value at the same position.
    void ColorThroughMask(const TBlockChannel& mask, int32_t x, int32_t y, int32_t w, int32_t h,
                          uint32_t colour);
    // Writes into dst a 3 x 3 blur of this picture whose strength is the mask value.
    void BlurMaskedRectTo(TBlockImage& dst, const TBlockChannel& mask, int32_t x, int32_t y,
                          int32_t w, int32_t h) const;

    // Whole-picture transforms over 0..width-1 x 0..height-1.
    void FlipVertical();
    void FlipHorizontal();
    void Invert();
    void Rotate180To(TBlockImage& dst) const;
    // Box averages into the raster pixels x..x+w and y..y+h, both ends included.
    void ShrinkRectTo(TTC& raster, int32_t x, int32_t y, int32_t w, int32_t h) const;
    void ShrinkTo(TTC& raster) const { ShrinkRectTo(raster, 0, 0, raster.Width, raster.Height); }

    // Dabs. Opacity 0..1; the soft fall-off only from radius 3 up.
    void DrawDisc(uint32_t colour, bool soft, float cx, float cy, float radius, float opacity);
    // A soft disc moving pixels toward the (2k+1)^2 box mean of src, another picture
    // (k below 1 counts as 1).
    void DrawBlurDisc(const TBlockImage& src, int32_t k, float cx, float cy, float radius);

private:
    // Adds the columns sums.First() .. sums.Last() of the source row py to sums.
    void AddRowTo(TBoxShrinkRow<uint64_t>& sums, int32_t py) const;
};

// The ends of one span along a row or a column.
struct TSpanEnds {
    float From, To;
};

// A tiled 8-bit mask; missing tiles read as 0.
class TBlockChannel final : public TTiledPicture<TChannel> {
public:
    TBlockChannel() = default;
    TBlockChannel(int32_t width, int32_t height) { SetSize(width, height); }

    uint8_t GetPixel(int32_t x, int32_t y) const;
    void DrawPixel(int32_t x, int32_t y, uint8_t value, uint8_t opacity);

    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value);
    void Fill(uint8_t value) { FillRect(0, 0, FWidth, FHeight, value); }
    // Sets the rectangle to 0 as FillRect does, but creates no tile: tiles it covers
    // whole are freed, since a missing tile reads 0.
    void ClearRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // dst reads what this mask reads; dst tiles are created only where this mask has tiles.
    void CombineTo(TBlockChannel& dst) const;

    // Dabs; keepMax raises values only, otherwise the dab's value is stored.
    void DrawDisc(uint8_t value, bool keepMax, float cx, float cy, float radius, float opacity,
                  bool soft);
    void DrawHSpan(int32_t y, uint8_t value, float x0, float x1, float opacity, bool keepMax);
    void DrawVSpan(int32_t x, uint8_t value, float y0, float y1, float opacity, bool keepMax);
    // Spans of one row or one column in turn, as that many DrawHSpan or DrawVSpan calls.
    void DrawHSpans(int32_t y, uint8_t value, const std::vector<TSpanEnds>& spans, float opacity,
                    bool keepMax);
    void DrawVSpans(int32_t x, uint8_t value, const std::vector<TSpanEnds>& spans, float opacity,
                    bool keepMax);
    // Anti-aliased even-odd fill of a closed polygon, raising values only.
    void FillPolygon(const TPoint* points, int32_t count);
};

} // namespace velmora
