/*
 * Keeps working copies of layers in a fixed set of slots, each pairing an image with a coverage
 * channel of the same size. Acquire loads a layer into a slot, and the other calls find it again
 * through its key. A nonzero lock keeps a slot from being reloaded, refreshed or reset.
 */
#include "engine/Flow.h"

#include <algorithm>

namespace velmora {

// Key -1 marks an empty slot; SlotOf rejects negative layers, so it never matches.
TFlowImage::TFlowImage() {
    Stamps.fill(-1);
    Keys.fill(-1);
}

bool TFlowImage::Reset() {
    if (AnyLocked()) return false;
    for (int32_t i = 0; i < MaxFlowSlots; ++i) {
        Keys[std::size_t(i)] = -1;
        Images[std::size_t(i)].SetSize(4, 4);
        Channels[std::size_t(i)].SetSize(4, 4);
    }
    return true;
}

int32_t TFlowImage::SlotOf(int32_t layer) const {
    if (layer < 0) return -1;
    for (int32_t i = 0; i < SlotsInUse; ++i)
        if (Keys[std::size_t(i)] == layer) return i;
    return -1;
}

// A layer already held is neither copied again nor given a new stamp, so eviction follows load
// order, not use. With stamps 5, 3, 4 and the second slot locked, the third is taken.
bool TFlowImage::Acquire(int32_t layer, const TBlockImage& image) {
    if (layer < 0) return false;
    if (SlotOf(layer) >= 0) return true;
    // The oldest unlocked load; on equal stamps the lowest index (never-loaded slots first).
    int32_t slot = -1;
    for (int32_t i = 0; i < SlotsInUse; ++i)
        if (Locks[std::size_t(i)] == 0 &&
            (slot < 0 || Stamps[std::size_t(i)] < Stamps[std::size_t(slot)]))
            slot = i;
    if (slot < 0) return false;

    const auto s = std::size_t(slot);
    TBlockImage& work = Images[s];
    if (work.GetWidth() != image.GetWidth() || work.GetHeight() != image.GetHeight()) {
        work.SetSize(image.GetWidth(), image.GetHeight());
        Channels[s].SetSize(image.GetWidth(), image.GetHeight());
    }
    image.CloneTo(work);
    // Missing coverage tiles read 0: freeing them clears the channel without allocating.
    Channels[s].FreeTiles();
    Keys[s] = layer;
    Locks[s] = 0;
    Stamps[s] = LoadClock;
    ++LoadClock;
    return true;
}

// Only pixels are copied; the coverage channel and the load stamp stay as they are.
void TFlowImage::Refresh(int32_t layer, const TBlockImage& image) {
    const int32_t slot = SlotOf(layer);
    if (slot < 0 || Locks[std::size_t(slot)] != 0) return;
    image.CloneTo(Images[std::size_t(slot)]);
}

// The pointer refers to the slot, not the layer: a later Acquire may fill an unlocked slot with
// another layer.
TBlockImage* TFlowImage::FindImage(int32_t layer) {
    const int32_t slot = SlotOf(layer);
    return slot < 0 ? nullptr : &Images[std::size_t(slot)];
}

const TBlockImage* TFlowImage::FindImage(int32_t layer) const {
    const int32_t slot = SlotOf(layer);
    return slot < 0 ? nullptr : &Images[std::size_t(slot)];
}

TBlockChannel* TFlowImage::FindChannel(int32_t layer) {
    const int32_t slot = SlotOf(layer);
    return slot < 0 ? nullptr : &Channels[std::size_t(slot)];
}

void TFlowImage::SetSlotCount(int32_t n) {
    if (n >= 1 && n <= MaxFlowSlots) SlotsInUse = n;
}

// The value is stored, not counted, so a single 0 unlocks the slot however often it was locked.
void TFlowImage::SetLock(int32_t layer, uint8_t lock) {
    const int32_t slot = SlotOf(layer);
    if (slot >= 0) Locks[std::size_t(slot)] = lock;
}

bool TFlowImage::IsLocked(int32_t layer) const {
    const int32_t slot = SlotOf(layer);
    return slot >= 0 && Locks[std::size_t(slot)] != 0;
}

bool TFlowImage::AnyLocked() const {
    return std::any_of(Locks.begin(), Locks.begin() + SlotsInUse, [](uint8_t l) { return l != 0; });
}

// Counts the images only, without the coverage channels.
int64_t TFlowImage::GetUsedBytes() const {
    int64_t bytes = 0;
    for (int32_t i = 0; i < SlotsInUse; ++i) bytes += Images[std::size_t(i)].GetUsedBytes();
    return bytes;
}

} // namespace velmora
