// Pascal-style arithmetic: truncation that saturates instead of being undefined.
#pragma once

#include <algorithm>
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

// f after count times f := f + step in single precision, each sum rounded as a loop
// rounds it, without taking the steps one by one where they are all alike: between
// two powers of two every float is a multiple of one spacing, so once two sums stayed
// there the steps add one and the same amount until f nears a power of two.
inline float AddRepeated(float f, float step, int64_t count) {
    int32_t alike = 0;
    while (count > 0) {
        const float next = f + step;
        --count;
        if (next == f) return f;
        int e0 = 0, e1 = 0;
        std::frexp(f, &e0);
        std::frexp(next, &e1);
        const bool normal = std::fabs(f) >= std::numeric_limits<float>::min() &&
                            std::fabs(next) >= std::numeric_limits<float>::min();
        alike = e0 == e1 && (f > 0) == (next > 0) && normal ? alike + 1 : 0;
        const float d = next - f;
        f = next;
        if (alike < 2 || count == 0) continue;
        // The room left to the power of two the steps move toward, less a margin that
        // keeps every exact sum clear of it.
        const double a = std::fabs(double(f)), u = std::ldexp(1.0, e1 - 24);
        const bool grows = (f > 0) == (d > 0);
        const double room = (grows ? std::ldexp(1.0, e1) - a : a - std::ldexp(1.0, e1 - 1)) -
                            2.0 * (std::fabs(double(step)) + u);
        const double n = std::min(double(count), std::floor(room / std::fabs(double(d))) - 1.0);
        if (n < 1.0) continue;
        f = float(double(f) + n * double(d));
        count -= int64_t(n);
    }
    return f;
}

} // namespace velmora
