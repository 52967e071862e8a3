// Reads a fuzz input as a script of small operations.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace velmora {

class TFuzzInput {
public:
    TFuzzInput(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    bool Empty() const { return FPos >= FSize; }
    // 0 once the input is used up.
    uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
    // Up to max bytes from the input, fewer at its end; count tells how many.
    const uint8_t* Take(size_t max, size_t& count) {
        count = std::min(max, FSize - FPos);
        const uint8_t* p = FData + FPos;
        FPos += count;
        return p;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

} // namespace velmora
