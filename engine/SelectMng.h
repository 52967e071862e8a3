// Selection slots: coverage masks of the canvas size, each with an empty flag.
#pragma once

#include "engine/Block.h"

#include <array>
#include <cstdint>
#include <memory>

namespace velmora {

constexpr int32_t MaxSelectionSlots = 24;

// A slot as handed out by value; the mask stays owned by the manager.
struct SelectionSlot {
    TBlockChannel* Mask = nullptr;
    // 1: nothing selected, consumers act on the whole canvas.
    uint8_t Empty = 1;
};

class TSelectMng final {
public:
    TSelectMng(int32_t width, int32_t height);
    TSelectMng(const TSelectMng&) = delete;
    TSelectMng& operator=(const TSelectMng&) = delete;

    // Every mask takes the new size and loses its content; the current slot becomes empty.
    void Resize(int32_t width, int32_t height);
    // Replaces the slot's selection by the anti-aliased polygon.
    void ApplyPolygon(int32_t slot, const TPoint* points, int32_t count);
    SelectionSlot GetCurrent() const { return GetSlot(FCurrentIndex); }
    SelectionSlot GetSlot(int32_t slot) const;
    void Clear(int32_t slot);
    // The selection is not counted in the document's memory figure.
    int64_t GetUsedBytes() const { return 0; }

    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    int32_t GetLastIndex() const { return FLastIndex; }
    int32_t GetCurrentIndex() const { return FCurrentIndex; }

private:
    bool IsSlot(int32_t slot) const { return slot >= 0 && slot <= FLastIndex; }
    void CreateSlot(int32_t slot);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FLastIndex = 0;
    int32_t FCurrentIndex = 0;
    std::array<std::unique_ptr<TBlockChannel>, MaxSelectionSlots> FMasks;
    std::array<uint8_t, MaxSelectionSlots> FEmpty{};
};

} // namespace velmora
