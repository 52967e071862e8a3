#include "engine/BelowComposite.h"

#include <algorithm>

namespace velmora {

void TBelowComposite::Claim(int32_t layer, int32_t width, int32_t height, uint64_t stamp) {
    Release();
    Layer = layer;
    Width = width;
    Height = height;
    Columns = (width + TileSize - 1) / TileSize;
    Stamp = stamp;
    Cells.resize(std::size_t(Columns) * std::size_t((height + TileSize - 1) / TileSize));
}

void TBelowComposite::Release() {
    Layer = -1;
    std::vector<std::unique_ptr<TTC>>().swap(Cells);
}

void TBelowComposite::Follow(uint64_t stamp) {
    if (stamp == Stamp) return;
    Stamp = stamp;
    for (auto& cell : Cells) cell.reset();
}

const TTC* TBelowComposite::Find(int32_t tx, int32_t ty) const {
    return Cells[std::size_t(ty) * std::size_t(Columns) + std::size_t(tx)].get();
}

TTC& TBelowComposite::Make(int32_t tx, int32_t ty) {
    auto& cell = Cells[std::size_t(ty) * std::size_t(Columns) + std::size_t(tx)];
    cell = std::make_unique<TTC>(std::min(TileSize, Width - tx * TileSize),
                                 std::min(TileSize, Height - ty * TileSize), TUnfilled{});
    return *cell;
}

int32_t TBelowComposite::CellCount() const {
    return int32_t(std::count_if(Cells.begin(), Cells.end(), [](const auto& c) { return !!c; }));
}

} // namespace velmora
