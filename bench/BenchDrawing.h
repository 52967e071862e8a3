// Seeded fixtures shared by the benchmarks and the recording tools: noise
// layers, pen-sample paths, and strokes drawn and recorded the way the
// program's pen input draws and records them.
#pragma once

#include "engine/EventPacket.h"
#include "engine/Paper.h"

#include <cstdint>
#include <vector>

namespace velmora::bench {

// The stack the stroke benchmarks draw on: a square canvas, a full stack of
// layers, the strokes on the middle one.
inline constexpr int32_t Side = 2048;
inline constexpr int32_t LayerCount = 24;
inline constexpr int32_t StrokeLayer = 12;

// splitmix64: the same numbers on every machine for a given seed.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : FState(seed) {}
    uint64_t Next();
    // 0 .. n - 1 (n >= 1).
    uint32_t Below(uint32_t n) { return uint32_t(Next() % n); }
    // lo .. hi inclusive.
    int32_t Range(int32_t lo, int32_t hi) { return lo + int32_t(Below(uint32_t(hi - lo + 1))); }
    // 0 <= value < 1.
    float Unit() { return float(Next() >> 40) / float(1 << 24); }

private:
    uint64_t FState;
};

// Every channel of every pixel drawn from lo..hi; alpha $FF.
void FillNoise(TTC& raster, TRandom& random, uint8_t lo, uint8_t hi);

struct TPenSample {
    float X, Y, P;
};

// One pen stroke as a tablet delivers it: a smooth curve across a
// width x height canvas, pressure rising and falling, count samples.
std::vector<TPenSample> MakePenStroke(TRandom& random, int32_t width, int32_t height,
                                      int32_t count);

// A brush of the kind with the program's default-like values.
TStroke MakeBrush(uint8_t kind, float width, uint32_t colour, int32_t layer);

// What one stroke cost.
struct TStrokeCount {
    int64_t Points = 0; // kept points, the first one included
    int64_t Dabs = 0;
};

// Draws one stroke through the document as the pen input does (the keep
// rule at zoom 100 %, pressures as recorded), recording it first into
// recorder when there is one. Returns the kept points and the dabs laid.
TStrokeCount DrawPenStroke(TPaper& paper, TEventPacket* recorder, TStroke& brush,
                           const std::vector<TPenSample>& samples);

// The same stroke's dabs alone, as the brush lays them into a working image and a
// coverage channel over the layer: no composite, preview or thumbnail.
TStrokeCount RenderPenStroke(TStroke& brush, TBlockImage& work, TBlockChannel& coverage,
                             const TBlockImage& layer, const std::vector<TPenSample>& samples);

// A synthetic drawing: strokes of every kind and width on several layers,
// with layer operations and canvas operations between them, each recorded
// into recorder and applied to the document as the program does. The
// document gets a new canvas of width x height first.
void MakeDrawing(TPaper& paper, TEventPacket& recorder, int32_t strokes, uint64_t seed,
                 int32_t width, int32_t height);

} // namespace velmora::bench
