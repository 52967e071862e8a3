/*
 * A grid of separately allocated tiles in which an empty slot means that the cell has yet to be
 * composited. Claim sets up the empty grid and must come before Find or Make, which index it
 * unchecked. Follow empties the slots but keeps the grid, while Release gives up the grid as well.
 */
#include "engine/BelowComposite.h"

#include <algorithm>

namespace velmora {

void TBelowComposite::Claim(int32_t layer, int32_t width, int32_t height, uint64_t stamp) {
    Release();
    FLayer = layer;
    FWidth = width;
    FHeight = height;
    // Rounded up: one pixel more than a full tile needs a second column.
    FColumns = (width + TileSize - 1) / TileSize;
    FStamp = stamp;
    FCells.resize(std::size_t(FColumns) * std::size_t((height + TileSize - 1) / TileSize));
}

void TBelowComposite::Release() {
    FLayer = -1;
    // Swapping with an empty vector frees the grid's own memory, which clear would keep.
    std::vector<std::unique_ptr<TTC>>().swap(FCells);
}

void TBelowComposite::Follow(uint64_t stamp) {
    if (stamp == FStamp) return;
    FStamp = stamp;
    for (auto& cell : FCells) cell.reset();
}

const TTC* TBelowComposite::Find(int32_t tx, int32_t ty) const {
    return FCells[std::size_t(ty) * std::size_t(FColumns) + std::size_t(tx)].get();
}

TTC& TBelowComposite::Make(int32_t tx, int32_t ty) {
    auto& cell = FCells[std::size_t(ty) * std::size_t(FColumns) + std::size_t(tx)];
    // Cells in the last column and row are cut to the canvas. Replacing the pointer frees an
    // earlier cell, so references to it end here.
    cell = std::make_unique<TTC>(std::min(TileSize, FWidth - tx * TileSize),
                                 std::min(TileSize, FHeight - ty * TileSize), TUnfilled{});
    return *cell;
}

int32_t TBelowComposite::CellCount() const {
    return int32_t(std::count_if(FCells.begin(), FCells.end(), [](const auto& c) { return !!c; }));
}

} // namespace velmora
