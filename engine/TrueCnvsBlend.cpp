// The layer blends row by row. The tables' divisions by 255 are exact integer
// identities, (x div 255) = ((x + 1) * 257) >> 16 for 0 <= x <= 65025, and for an
// opacity o of 1..254 and a byte v, (o * v) div 255 = (v * k) >> 16 with
// k = ceil(o * 65536 / 255); these vectorise where table lookups do not.
#include "engine/TrueCnvsBlend.h"

#include "engine/Channel.h"
#include "engine/TrueCnvs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined only for x86 targets. Without it just the table rows are compiled, and every kernel
// value passed in leads to them.
#define VELMORA_X86_BLEND 1
#endif

namespace velmora {

namespace {

// A template parameter throughout, so the choice of operation is settled at compile time and costs
// nothing per pixel.
enum class TBlend { Mul, Add, Sub };

// All three arguments are 0..255, as they index the tables. Opacity 255 uses the source byte as it
// is; lower values first scale it. Add stops at 255 (200 + 100 gives 255). Subtract compares
// before subtracting, since 50 - 80 in unsigned arithmetic would wrap to a huge number instead of
// giving 0.
template <TBlend B> uint32_t BlendChannel(uint32_t d, uint32_t s, uint8_t o) {
    if constexpr (B == TBlend::Mul) {
        return MulTable[d][o == 255 ? s : InvMulTable[o][s]];
    } else {
        const uint32_t v = o == 255 ? s : MulTable[o][s];
        if constexpr (B == TBlend::Add)
            return std::min<uint32_t>(255, d + v);
        else
            return d > v ? d - v : 0u;
    }
}

// The reference result the vector rows have to match, one pixel at a time. The top byte of d is
// carried over and the source's is ignored. A count of zero or less does nothing.
template <TBlend B> void TableRow(uint32_t* d, const uint32_t* s, int32_t n, uint8_t o) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t dp = d[i], sp = s[i];
        const uint32_t b = BlendChannel<B>(dp & 0xFF, sp & 0xFF, o);
        const uint32_t g = BlendChannel<B>((dp >> 8) & 0xFF, (sp >> 8) & 0xFF, o);
        const uint32_t r = BlendChannel<B>((dp >> 16) & 0xFF, (sp >> 16) & 0xFF, o);
        d[i] = (dp & 0xFF000000u) | r << 16 | g << 8 | b;
    }
}

// A mask value of 0 leaves its pixel unwritten; any other value acts as that pixel's own opacity.
void TableLerpMaskRow(uint32_t* d, const uint8_t* m, int32_t n, uint32_t colour) {
    for (int32_t i = 0; i < n; ++i)
        if (m[i] != 0) d[i] = LerpPixel(d[i], colour, m[i]);
}

#ifdef VELMORA_X86_BLEND

// x div 255 in 16-bit lanes holding 0..65025.
__attribute__((target("avx2"))) inline __m256i Div255Lanes(__m256i x) {
    // The product of two bytes is at most 65025, so adding 1 cannot overflow the lane. The high
    // half of the multiplication is the shift by 16: 254 gives 255 * 257 = 65535, hence 0, while
    // 255 gives 256 * 257 = 65792, hence 1.
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_set1_epi16(257));
}

// The factor k of an opacity 1..254 in every 16-bit lane.
__attribute__((target("avx2"))) inline __m256i ScaleFactor(uint8_t o) {
    // Adding 254 before dividing rounds up. For o = 128 this gives 32897, and v = 200 then yields
    // 6579400 >> 16 = 100, the same as 25600 div 255. Opacity 255 would need 65536, which wraps to
    // 0 in 16 bits, so callers must handle it apart. Factors above 32767 are negative as int16_t,
    // which is why the lanes are multiplied as unsigned.
    return _mm256_set1_epi16(int16_t(uint16_t((int32_t(o) * 65536 + 254) / 255)));
}

// (o * v) div 255 of the bytes of v, as bytes; k the opacity's factor.
__attribute__((target("avx2"))) inline __m256i ScaleBytes(__m256i v, __m256i k) {
    const __m256i zero = _mm256_setzero_si256();
    // Unpacking and packing both work within each 128-bit half, so the bytes return to their
    // original positions without a permute.
    const __m256i lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(v, zero), k);
    const __m256i hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(v, zero), k);
    return _mm256_packus_epi16(lo, hi);
}

// Eight pixels blended. The alpha of d comes out unchanged since the source's alpha
// byte is made neutral: 255 for multiply, 0 for add and subtract.
template <TBlend B>
__attribute__((target("avx2"))) inline __m256i Blend8(__m256i dv, __m256i sv, uint8_t o) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colours = _mm256_set1_epi32(0x00FFFFFF);
    if constexpr (B == TBlend::Mul) {
        __m256i slo, shi;
        if (o != 255) {
            // s' = 255 - (o * (255 - s)) div 255
            const __m256i c255 = _mm256_set1_epi16(255), k = ScaleFactor(o);
            // Gives 255 - s in the colour bytes and 0 in the alpha byte. The subtraction below
            // then turns that 0 into 255, the neutral factor. With o = 128, s = 0 becomes 255 -
            // 128 = 127, and d = 200 ends as 25400 div 255 = 99.
            const __m256i ns = _mm256_andnot_si256(sv, colours);
            slo = _mm256_sub_epi16(c255, _mm256_mulhi_epu16(_mm256_unpacklo_epi8(ns, zero), k));
            shi = _mm256_sub_epi16(c255, _mm256_mulhi_epu16(_mm256_unpackhi_epi8(ns, zero), k));
        } else {
            // At full opacity the source is the factor itself, so its alpha byte has to be forced
            // to 255 here.
            sv = _mm256_or_si256(sv, _mm256_set1_epi32(int32_t(0xFF000000u)));
            slo = _mm256_unpacklo_epi8(sv, zero);
            shi = _mm256_unpackhi_epi8(sv, zero);
        }
        // The low 16 bits hold the whole product, as 255 * 255 = 65025 still fits unsigned.
        const __m256i lo = Div255Lanes(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), slo));
        const __m256i hi = Div255Lanes(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), shi));
        return _mm256_packus_epi16(lo, hi);
    } else {
        sv = _mm256_and_si256(sv, colours);
        if (o != 255) sv = ScaleBytes(sv, ScaleFactor(o));
        // The saturating byte operations clamp at 255 and 0 just as BlendChannel does.
        if constexpr (B == TBlend::Add)
            return _mm256_adds_epu8(dv, sv);
        else
            return _mm256_subs_epu8(dv, sv);
    }
}

// Loads and stores are unaligned, so rows may start at any pixel.
template <TBlend B>
__attribute__((target("avx2"))) void Avx2Row(uint32_t* d, const uint32_t* s, int32_t n, uint8_t o) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        auto* dp = reinterpret_cast<__m256i*>(d + i);
        const __m256i dv = _mm256_loadu_si256(dp);
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        _mm256_storeu_si256(dp, Blend8<B>(dv, sv, o));
    }
    // With n = 11 the loop stops at i = 8 and the mask enables lanes 0, 1 and 2. Disabled lanes
    // load as zero, are blended along with the rest and are then dropped by the masked store.
    if (i < n) {
        // The last 1..7 pixels through a mask; nothing beyond them is read or written.
        const __m256i mask =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        auto* dp = reinterpret_cast<int*>(d + i);
        const __m256i dv = _mm256_maskload_epi32(dp, mask);
        const __m256i sv = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + i), mask);
        _mm256_maskstore_epi32(dp, mask, Blend8<B>(dv, sv, o));
    }
}

// Lerp steps of the bytes in 16-bit lanes o toward v by a: the table's value
// sign(t) * (2 * a * |t|) div 255 with t = (v >> 1) - (o >> 1), added with byte wrap.
__attribute__((target("avx2"))) inline __m256i LerpLanes(__m256i o, __m256i v, __m256i a) {
    // Halving both bytes keeps |t| at 127 or less, so 2 * a * |t| is at most 64770 and stays in
    // the range Div255Lanes accepts. For o = 10, v = 200 and a = 128, t is 95, the step is 24320
    // div 255 = 95 and the result 105.
    const __m256i t = _mm256_sub_epi16(_mm256_srli_epi16(v, 1), _mm256_srli_epi16(o, 1));
    const __m256i mag =
        Div255Lanes(_mm256_mullo_epi16(_mm256_abs_epi16(t), _mm256_add_epi16(a, a)));
    // The magnitude is divided as an unsigned number and gets the sign of t back only afterwards,
    // so steps down round toward zero like steps up.
    return _mm256_and_si256(_mm256_add_epi16(o, _mm256_sign_epi16(mag, t)),
                            _mm256_set1_epi16(0xFF));
}

__attribute__((target("avx2"))) void Avx2LerpMaskRow(uint32_t* d, const uint8_t* m, int32_t n,
                                                     uint32_t colour) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    // The same pixel fills every position, so this one unpacked register serves both the low and
    // the high half of the eight pixels.
    const __m256i v = _mm256_unpacklo_epi8(_mm256_set1_epi32(int32_t(colour)), zero);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        auto* dp = reinterpret_cast<__m256i*>(d + i);
        const __m256i dv = _mm256_loadu_si256(dp);
        int64_t m8;
        std::memcpy(&m8, m + i, 8);
        // Each mask value in the four bytes of its pixel.
        const __m256i a = _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(m8)),
                                             _mm256_set1_epi32(0x01010101));
        // The alpha lanes are lerped too, which is harmless because the store below takes alpha
        // from dv. A mask value of 0 gives a step of 0, matching the skipped pixel in
        // TableLerpMaskRow.
        const __m256i lo =
            LerpLanes(_mm256_unpacklo_epi8(dv, zero), v, _mm256_unpacklo_epi8(a, zero));
        const __m256i hi =
            LerpLanes(_mm256_unpackhi_epi8(dv, zero), v, _mm256_unpackhi_epi8(a, zero));
        const __m256i r = _mm256_packus_epi16(lo, hi);
        _mm256_storeu_si256(
            dp, _mm256_or_si256(_mm256_andnot_si256(alpha, r), _mm256_and_si256(dv, alpha)));
    }
    // The remaining 0..7 pixels go through the scalar row.
    TableLerpMaskRow(d + i, m + i, n - i, colour);
}

// The attribute enables these instructions for single functions, so the rest of the program can
// still run on processors lacking them. The 16-bit and byte lane operations need avx512bw on top
// of avx512f.
#define VELMORA_AVX512 __attribute__((target("avx512f,avx512bw")))

// The same in 512-bit registers: sixteen pixels a step.
VELMORA_AVX512 inline __m512i Div255Lanes512(__m512i x) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(x, _mm512_set1_epi16(1)), _mm512_set1_epi16(257));
}

// Follows Blend8 step by step, except that the opacity's factor k comes from the caller, computed
// once per row. It is not used when o is 255.
template <TBlend B>
VELMORA_AVX512 inline __m512i Blend16(__m512i dv, __m512i sv, uint8_t o, __m512i k) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i colours = _mm512_set1_epi32(0x00FFFFFF);
    if constexpr (B == TBlend::Mul) {
        __m512i slo, shi;
        if (o != 255) {
            const __m512i c255 = _mm512_set1_epi16(255);
            // Again 255 - s in the colours and 0 in alpha, so that the factor's alpha becomes 255.
            const __m512i ns = _mm512_xor_si512(_mm512_and_si512(sv, colours), colours);
            slo = _mm512_sub_epi16(c255, _mm512_mulhi_epu16(_mm512_unpacklo_epi8(ns, zero), k));
            shi = _mm512_sub_epi16(c255, _mm512_mulhi_epu16(_mm512_unpackhi_epi8(ns, zero), k));
        } else {
            sv = _mm512_or_si512(sv, _mm512_set1_epi32(int32_t(0xFF000000u)));
            slo = _mm512_unpacklo_epi8(sv, zero);
            shi = _mm512_unpackhi_epi8(sv, zero);
        }
        const __m512i lo = Div255Lanes512(_mm512_mullo_epi16(_mm512_unpacklo_epi8(dv, zero), slo));
        const __m512i hi = Div255Lanes512(_mm512_mullo_epi16(_mm512_unpackhi_epi8(dv, zero), shi));
        return _mm512_packus_epi16(lo, hi);
    } else {
        sv = _mm512_and_si512(sv, colours);
        if (o != 255) {
            const __m512i lo = _mm512_mulhi_epu16(_mm512_unpacklo_epi8(sv, zero), k);
            const __m512i hi = _mm512_mulhi_epu16(_mm512_unpackhi_epi8(sv, zero), k);
            sv = _mm512_packus_epi16(lo, hi);
        }
        if constexpr (B == TBlend::Add)
            return _mm512_adds_epu8(dv, sv);
        else
            return _mm512_subs_epu8(dv, sv);
    }
}

template <TBlend B>
VELMORA_AVX512 void Avx512Row(uint32_t* d, const uint32_t* s, int32_t n, uint8_t o) {
    // For opacity 255 this wraps to 0, which does no harm since Blend16 ignores k there.
    const __m512i k = _mm512_set1_epi16(int16_t(uint16_t((int32_t(o) * 65536 + 254) / 255)));
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i dv = _mm512_loadu_si512(d + i);
        const __m512i sv = _mm512_loadu_si512(s + i);
        _mm512_storeu_si512(d + i, Blend16<B>(dv, sv, o, k));
    }
    if (i < n) {
        // The last 1..15 pixels through a mask; nothing beyond them is read or written.
        const auto mask = __mmask16((1u << (n - i)) - 1u);
        // With n = 19, three pixels remain and the mask is (1 << 3) - 1 = 7. A row that is a
        // multiple of sixteen never gets here.
        const __m512i dv = _mm512_maskz_loadu_epi32(mask, d + i);
        const __m512i sv = _mm512_maskz_loadu_epi32(mask, s + i);
        _mm512_mask_storeu_epi32(d + i, mask, Blend16<B>(dv, sv, o, k));
    }
}

#undef VELMORA_AVX512

#endif

TBlendKernel WidestKernel() {
#ifdef VELMORA_X86_BLEND
    // AVX2 is required as well because LerpMaskRowWith runs its AVX2 row for the Avx512 kernel
    // too.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx2"))
        return TBlendKernel::Avx512;
    if (__builtin_cpu_supports("avx2")) return TBlendKernel::Avx2;
#endif
    return TBlendKernel::Table;
}

// Does not check the processor: a kernel it lacks would stop the program with an illegal
// instruction. Callers naming a kernel themselves should ask HasBlendKernel first.
template <TBlend B>
void BlendRow(TBlendKernel kernel, uint32_t* d, const uint32_t* s, int32_t n, uint8_t o) {
#ifdef VELMORA_X86_BLEND
    switch (kernel) {
    case TBlendKernel::Avx512:
        Avx512Row<B>(d, s, n, o);
        return;
    case TBlendKernel::Avx2:
        Avx2Row<B>(d, s, n, o);
        return;
    default:
        break;
    }
#endif
    (void)kernel;
    TableRow<B>(d, s, n, o);
}

} // namespace

// Relies on the TBlendKernel values rising with width, so keep that order when adding one. It
// tells what the processor can run, regardless of the environment variable read by
// ChosenBlendKernel.
bool HasBlendKernel(TBlendKernel kernel) {
    static const TBlendKernel widest = WidestKernel();
    return kernel <= widest;
}

// Decided on the first call and kept, so later changes to the environment have no effect. Only the
// exact value "table" forces the scalar rows; anything else, or no variable, selects the widest
// kernel.
TBlendKernel ChosenBlendKernel() {
    static const TBlendKernel chosen = [] {
        const char* asked = std::getenv("VELMORA_BLEND_KERNEL");
        if (asked != nullptr && std::string_view(asked) == "table") return TBlendKernel::Table;
        return WidestKernel();
    }();
    return chosen;
}

// The forms ending in With take the kernel explicitly, so different kernels can be run on the same
// row and their results compared.
void MulRowWith(TBlendKernel kernel, uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity) {
    BlendRow<TBlend::Mul>(kernel, d, s, n, opacity);
}

void AddRowWith(TBlendKernel kernel, uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity) {
    BlendRow<TBlend::Add>(kernel, d, s, n, opacity);
}

void SubRowWith(TBlendKernel kernel, uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity) {
    BlendRow<TBlend::Sub>(kernel, d, s, n, opacity);
}

void LerpMaskRowWith(TBlendKernel kernel, uint32_t* d, const uint8_t* m, int32_t n,
                     uint32_t colour) {
#ifdef VELMORA_X86_BLEND
    // The lerp has no kernel wider than AVX2, which every AVX-512 processor has.
    if (kernel != TBlendKernel::Table) {
        Avx2LerpMaskRow(d, m, n, colour);
        return;
    }
#endif
    (void)kernel;
    TableLerpMaskRow(d, m, n, colour);
}

// The forms without a kernel argument use the one chosen for the whole process.
void MulRow(uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity) {
    MulRowWith(ChosenBlendKernel(), d, s, n, opacity);
}

void AddRow(uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity) {
    AddRowWith(ChosenBlendKernel(), d, s, n, opacity);
}

void SubRow(uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity) {
    SubRowWith(ChosenBlendKernel(), d, s, n, opacity);
}

void LerpMaskRow(uint32_t* d, const uint8_t* m, int32_t n, uint32_t colour) {
    LerpMaskRowWith(ChosenBlendKernel(), d, m, n, colour);
}

} // namespace velmora
