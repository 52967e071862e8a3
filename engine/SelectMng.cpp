#include "engine/SelectMng.h"

namespace velmora {

TSelectMng::TSelectMng(int32_t width, int32_t height) : Width(width), Height(height) {
    CreateSlot(0);
}

void TSelectMng::CreateSlot(int32_t slot) {
    Masks[std::size_t(slot)] = std::make_unique<TBlockChannel>(Width, Height);
    Empty[std::size_t(slot)] = 1;
}

void TSelectMng::Resize(int32_t width, int32_t height) {
    Width = width;
    Height = height;
    for (int32_t i = 0; i <= LastIndex; ++i) Masks[std::size_t(i)]->SetSize(width, height);
    Empty[std::size_t(CurrentIndex)] = 1;
}

SelectionSlot TSelectMng::GetSlot(int32_t slot) const {
    if (!IsSlot(slot)) return {};
    return {Masks[std::size_t(slot)].get(), Empty[std::size_t(slot)]};
}

void TSelectMng::ApplyPolygon(int32_t slot, const TPoint* points, int32_t count) {
    if (!IsSlot(slot)) return;
    TBlockChannel& mask = *Masks[std::size_t(slot)];
    TBlockChannel polygon(Masks[0]->GetWidth(), Masks[0]->GetHeight());
    if (points != nullptr && count > 0) polygon.FillPolygon(points, count);
    if (Empty[std::size_t(slot)] != 0) mask.FreeTiles();
    polygon.CombineTo(mask);
    Empty[std::size_t(slot)] = 0;
}

void TSelectMng::Clear(int32_t slot) {
    if (!IsSlot(slot)) return;
    Empty[std::size_t(slot)] = 1;
    Masks[std::size_t(slot)]->FreeTiles();
}

} // namespace velmora
