/*
 * Keeps each selection slot as a coverage mask paired with an empty flag, which readers check
 * before the mask.
 */
#include "engine/SelectMng.h"

namespace velmora {

TSelectMng::TSelectMng(int32_t width, int32_t height) : FWidth(width), FHeight(height) {
    // Slot 0 must exist from the start, since ApplyPolygon takes its canvas size from that mask.
    CreateSlot(0);
}

void TSelectMng::CreateSlot(int32_t slot) {
    FMasks[std::size_t(slot)] = std::make_unique<TBlockChannel>(FWidth, FHeight);
    FEmpty[std::size_t(slot)] = 1;
}

void TSelectMng::Resize(int32_t width, int32_t height) {
    FWidth = width;
    FHeight = height;
    for (int32_t i = 0; i <= FLastIndex; ++i) FMasks[std::size_t(i)]->SetSize(width, height);
    FEmpty[std::size_t(FCurrentIndex)] = 1;
}

SelectionSlot TSelectMng::GetSlot(int32_t slot) const {
    // An invalid slot yields a null mask with Empty 1, which reads as nothing selected.
    if (!IsSlot(slot)) return {};
    return {FMasks[std::size_t(slot)].get(), FEmpty[std::size_t(slot)]};
}

void TSelectMng::ApplyPolygon(int32_t slot, const TPoint* points, int32_t count) {
    if (!IsSlot(slot)) return;
    TBlockChannel& mask = *FMasks[std::size_t(slot)];
    TBlockChannel polygon(FMasks[0]->GetWidth(), FMasks[0]->GetHeight());
    if (points != nullptr && count > 0) polygon.FillPolygon(points, count);
    // A slot not flagged empty keeps its tiles, so the polygon is combined with the earlier
    // coverage.
    if (FEmpty[std::size_t(slot)] != 0) mask.FreeTiles();
    polygon.CombineTo(mask);
    FEmpty[std::size_t(slot)] = 0;
}

void TSelectMng::Clear(int32_t slot) {
    if (!IsSlot(slot)) return;
    FEmpty[std::size_t(slot)] = 1;
    FMasks[std::size_t(slot)]->FreeTiles();
}

} // namespace velmora
