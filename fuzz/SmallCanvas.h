// Keeps fuzzed canvas sizes small, so that one input stays quick: sizes above
// SmallSide but within the document's limit are folded into 1..SmallSide, and
// sizes outside the limit are left for the code under test to refuse.
#pragma once

#include "engine/Paper.h"

#include <cstdint>

namespace velmora {

constexpr int32_t SmallSide = 128;

constexpr int32_t FoldSide(int32_t side) {
    return side > SmallSide && side <= MaxCanvasSide ? side % SmallSide + 1 : side;
}

} // namespace velmora
