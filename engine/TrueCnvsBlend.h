// Row kernels of the three layer blends. Each gives exactly what the blend tables
// give, and uses wider instructions (AVX2, AVX-512) where the processor has them.
#pragma once

#include <cstdint>

namespace velmora {

// d[i] := d[i] blended with s[i] for n pixels: red, green and blue by the layer mode's
// rule at the opacity (1..255), the alpha of d kept. d and s must not overlap.
// Multiply: d := (d * s') div 255 with s' = s at 255, else 255 - (o * (255 - s)) div 255.
void MulRow(uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity);
// Add: d := min(255, d + s'), s' = s at 255, else (o * s) div 255.
void AddRow(uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity);
// Subtract: d := max(0, d - s'), s' as for add.
void SubRow(uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity);
// d[i] := LerpPixel(d[i], colour, m[i]) for n pixels: each of blue, green and red moved
// toward the colour by the mask value's lerp step, the alpha kept.
void LerpMaskRow(uint32_t* d, const uint8_t* m, int32_t n, uint32_t colour);

// The instruction sets the kernels come in, narrowest first. Every kernel gives the
// same pixels; the rows above run the chosen one, the widest the processor has unless
// the environment variable VELMORA_BLEND_KERNEL is "table", which keeps the table
// kernels (the tests run the blends both ways).
enum class TBlendKernel : uint8_t { Table, Avx2, Avx512 };
TBlendKernel ChosenBlendKernel();
// Whether the processor runs the kernel.
bool HasBlendKernel(TBlendKernel kernel);
// The rows above with a given kernel, one the processor runs.
void MulRowWith(TBlendKernel kernel, uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity);
void AddRowWith(TBlendKernel kernel, uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity);
void SubRowWith(TBlendKernel kernel, uint32_t* d, const uint32_t* s, int32_t n, uint8_t opacity);
void LerpMaskRowWith(TBlendKernel kernel, uint32_t* d, const uint8_t* m, int32_t n,
                     uint32_t colour);

} // namespace velmora
