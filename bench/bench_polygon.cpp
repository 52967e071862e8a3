// One polygon fill event at the largest canvas and the largest point count, replayed
// as a network member's or an imported file's event is.
#include "engine/EventPacket.h"
#include "engine/Paper.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace velmora;

namespace {

constexpr int32_t Side = MaxCanvasSide;

// Teeth from the top row to the bottom row and back: every row meets every edge. Spread
// evenly over the width, the edges never cross; at random places nearly every two cross.
std::vector<TPoint> ZigZag(bool random) {
    std::vector<TPoint> points(MaxEventPoints);
    uint32_t seed = 1;
    for (int32_t i = 0; i < MaxEventPoints; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int32_t x = random ? int32_t((seed >> 8) % uint32_t(Side))
                                 : int32_t(int64_t(i) * (Side - 1) / (MaxEventPoints - 1));
        points[std::size_t(i)] = {x, i % 2 == 0 ? 0 : Side - 1};
    }
    return points;
}

void ZigZagPolygonEvent(benchmark::State& state, bool random) {
    TPaper paper;
    paper.NewCanvas("bench", Side, Side);
    TEventPacket packet;
    const std::vector<TPoint> points = ZigZag(random);
    packet.RecordFillPolygon(0, points.data(), int32_t(points.size()), 0x20, 0x50, 0xA0);
    TStroke stroke;
    for (auto _ : state) {
        packet.Stream.Rewind();
        bool refresh = false;
        uint16_t code = 0;
        paper.ReplayStep(packet, stroke, nullptr, refresh, code);
        if (code != evFillPolygon) state.SkipWithError("the polygon event was not replayed");
        state.PauseTiming();
        paper.Layers->ClearAllUndo();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK_CAPTURE(ZigZagPolygonEvent, even, false)
    ->Name("polygon/zigzag-65535-points/5000x5000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(ZigZagPolygonEvent, random, true)
    ->Name("polygon/zigzag-65535-points-crossing/5000x5000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
