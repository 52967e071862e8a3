// Pascal-style arithmetic: truncation that saturates instead of being undefined.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora {

// Truncates toward zero, saturating at the bounds of T; NaN gives 0.
template <class T = int32_t, class F> constexpr T TruncTo(F value) {
    static_assert(std::numeric_limits<T>::is_integer);
    if (value != value) return 0;
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    if (value <= static_cast<F>(lo)) return lo;
    if (value >= static_cast<F>(hi)) return hi;
    return static_cast<T>(value);
}

constexpr int32_t Trunc(double value) {
    return TruncTo<int32_t>(value);
}
constexpr int64_t Trunc64(double value) {
    return TruncTo<int64_t>(value);
}

// Rounds half to even, as the Pascal Round does; saturating like Trunc.
inline int32_t Round(double value) {
    return TruncTo<int32_t>(std::nearbyint(value));
}

// Byte wrap: the value modulo 256.
constexpr uint8_t WrapByte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

constexpr int32_t ClampInt(int64_t value, int32_t lo, int32_t hi) {
    return value < lo ? lo : (value > hi ? hi : static_cast<int32_t>(value));
}

// x div 255 for 0 <= x <= 65025, without a division.
constexpr uint32_t Div255(uint32_t x) {
    return ((x + 1) * 257) >> 16;
}

} // namespace velmora
