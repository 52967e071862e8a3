// Working-image cache: per slot a working copy of one layer and its stroke coverage.
#pragma once

#include "engine/Block.h"

#include <array>
#include <cstdint>

namespace velmora {

constexpr int32_t MaxFlowSlots = 4;

class TFlowImage final {
public:
    TFlowImage();
    TFlowImage(const TFlowImage&) = delete;
    TFlowImage& operator=(const TFlowImage&) = delete;

    // Frees every slot. Refused (false, nothing changed) while a slot in use is locked,
    // since an open stroke paints into its slot.
    bool Reset();
    // Makes sure a slot holds the layer, evicting the oldest unlocked load. false when the
    // layer holds no slot afterwards (every slot in use is locked).
    bool Acquire(int32_t layer, const TBlockImage& image);
    // The layer's working image becomes a clone of the image. Skipped when the layer holds
    // no slot, and for a locked slot, whose working image carries an open stroke.
    void Refresh(int32_t layer, const TBlockImage& image);
    TBlockImage* FindImage(int32_t layer);
    const TBlockImage* FindImage(int32_t layer) const;
    TBlockChannel* FindChannel(int32_t layer);
    void SetSlotCount(int32_t n);
    void SetLock(int32_t layer, uint8_t lock);
    bool IsLocked(int32_t layer) const;
    bool AnyLocked() const;
    // Bytes of the working images of the slots in use; channels are not counted.
    int64_t GetUsedBytes() const;

    int32_t GetSlotCount() const { return SlotsInUse; }
    int32_t GetLoadClock() const { return LoadClock; }
    int32_t GetKey(int32_t slot) const { return Keys[std::size_t(slot)]; }
    int32_t GetStamp(int32_t slot) const { return Stamps[std::size_t(slot)]; }
    uint8_t GetLockOfSlot(int32_t slot) const { return Locks[std::size_t(slot)]; }
    const TBlockImage& GetSlotImage(int32_t slot) const { return Images[std::size_t(slot)]; }
    const TBlockChannel& GetSlotChannel(int32_t slot) const { return Channels[std::size_t(slot)]; }

private:
    // The slot in use that holds the layer, or -1.
    int32_t SlotOf(int32_t layer) const;

    int32_t LoadClock = 0;
    std::array<int32_t, MaxFlowSlots> Stamps;
    int32_t SlotsInUse = 1;
    std::array<TBlockImage, MaxFlowSlots> Images;
    std::array<TBlockChannel, MaxFlowSlots> Channels;
    std::array<int32_t, MaxFlowSlots> Keys;
    std::array<uint8_t, MaxFlowSlots> Locks{};
};

} // namespace velmora
