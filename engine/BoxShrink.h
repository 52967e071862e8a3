// Box averages for the shrinking copies, summed a whole source row at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora {

// One destination row: pixel k averages the source columns Starts[k] .. Starts[k] + Bx, each
// read clamped to 0..Wm, over the source rows the caller adds. Sum is the boxes' counter
// type; the column counters are 32-bit, which holds them exactly for Sum of 64 bits (at most
// 6399 rows of 255) and wraps as Sum does for Sum of 32 bits, since the sums only add.
template <class Sum> class TBoxShrinkRow {
public:
    TBoxShrinkRow(std::vector<int64_t> starts, int64_t bx, int32_t wm)
        : FStarts(std::move(starts)), FBx(bx), FWm(wm) {
        const auto [lo, hi] = std::minmax_element(FStarts.begin(), FStarts.end());
        FLo = int32_t(std::clamp<int64_t>(*lo, 0, wm));
        FHi = int32_t(std::clamp<int64_t>(*hi + bx, 0, wm));
        for (auto* c : {&FA, &FR, &FG, &FB}) c->assign(std::size_t(FHi - FLo + 1), 0);
    }

    // Source columns First() .. Last() are the ones read.
    int32_t First() const { return FLo; }
    int32_t Last() const { return FHi; }

    void Clear() {
        for (auto* c : {&FA, &FR, &FG, &FB}) std::fill(c->begin(), c->end(), 0u);
    }
    // Adds count pixels of one source row starting at column x, or count times the pixel p.
    void AddPixels(int32_t x, const uint32_t* p, int32_t count) {
        const TColumns c = At(x);
        for (int32_t i = 0; i < count; ++i) c.Add(i, p[i]);
    }
    void AddPlain(int32_t x, uint32_t p, int32_t count) {
        const TColumns c = At(x);
        for (int32_t i = 0; i < count; ++i) c.Add(i, p);
    }
    // Writes each average, divided by n, to dst[0 ..].
    void Store(uint32_t* dst, Sum n) const {
        for (std::size_t k = 0; k < FStarts.size(); ++k) {
            Sum a = 0, r = 0, g = 0, b = 0;
            for (int64_t j = 0; j <= FBx; ++j) {
                const std::size_t c =
                    std::size_t(std::clamp<int64_t>(FStarts[k] + j, 0, FWm) - FLo);
                a += FA[c];
                r += FR[c];
                g += FG[c];
                b += FB[c];
            }
            dst[k] = uint32_t(a / n) << 24 | uint32_t(r / n) << 16 | uint32_t(g / n) << 8 |
                     uint32_t(b / n);
        }
    }

private:
    // The counters from one column on.
    struct TColumns {
        uint32_t *A, *R, *G, *B;
        void Add(int32_t i, uint32_t p) const {
            A[i] += p >> 24;
            R[i] += (p >> 16) & 0xFF;
            G[i] += (p >> 8) & 0xFF;
            B[i] += p & 0xFF;
        }
    };
    TColumns At(int32_t x) {
        const std::size_t o = std::size_t(x - FLo);
        return {FA.data() + o, FR.data() + o, FG.data() + o, FB.data() + o};
    }

    std::vector<int64_t> FStarts;
    int64_t FBx;
    int32_t FWm;
    int32_t FLo = 0, FHi = 0;
    std::vector<uint32_t> FA, FR, FG, FB;
};

} // namespace velmora
