// The composite of the paper and the visible layers below one layer, kept cell by
// cell of the tile grid while a stroke on that layer is open, so that each refresh
// of the stroke applies only its own layer and those above it.
#pragma once

#include "engine/Block.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

class TBelowComposite {
public:
    // The layer the kept cells lie below; -1 when nothing is kept.
    int32_t GetLayer() const { return FLayer; }
    // Starts keeping cells below the layer of a width x height canvas, made from the
    // layers as they were at the change stamp.
    void Claim(int32_t layer, int32_t width, int32_t height, uint64_t stamp);
    // Frees every cell and keeps nothing.
    void Release();
    // Forgets the cells when the layers below changed after they were made.
    void Follow(uint64_t stamp);

    // The kept cell of tile (tx, ty), or none; a cell covers the part of the tile on
    // the canvas.
    const TTC* Find(int32_t tx, int32_t ty) const;
    // A new cell for the tile, its pixels left for the caller to write.
    TTC& Make(int32_t tx, int32_t ty);
    int32_t CellCount() const;

private:
    int32_t FLayer = -1;
    int32_t FWidth = 0, FHeight = 0, FColumns = 0;
    uint64_t FStamp = 0;
    std::vector<std::unique_ptr<TTC>> FCells;
};

} // namespace velmora
