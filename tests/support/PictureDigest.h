// One number for everything an edit may change in a document: its size, paper
// colour, layer stack, each layer's settings, undo ring position and pixels.
#pragma once

#include "engine/Paper.h"

#include <cstdint>

namespace velmora::test {

inline uint64_t DigestMix(uint64_t h, uint64_t v) {
    return (h ^ v) * 0x100000001B3ull;
}

inline uint64_t Digest(const TPaper& paper) {
    uint64_t h = 0xCBF29CE484222325ull;
    h = DigestMix(h, paper.HasCanvas());
    if (!paper.HasCanvas()) return h;
    const TLayerMng& layers = *paper.Layers;
    h = DigestMix(h, uint64_t(paper.GetWidth()) << 32 | uint32_t(paper.GetHeight()));
    h = DigestMix(h, layers.GetPaperColor());
    h = DigestMix(h, uint64_t(layers.GetLastIndex()) << 8 | uint32_t(layers.GetActiveIndex()));
    for (int32_t i = 0; i <= layers.GetLastIndex(); ++i) {
        const TLayer& l = *layers.GetLayer(i);
        h = DigestMix(h, l.GetMode());
        h = DigestMix(h, l.GetOpacity());
        h = DigestMix(h, l.GetVisible());
        h = DigestMix(h, uint64_t(l.GetUndoCount()) << 8 | uint32_t(l.GetUndoTop()));
        for (int32_t y = 0; y < l.Image.GridHeight(); ++y)
            for (int32_t x = 0; x < l.Image.GridWidth(); ++x)
                h = DigestMix(h, l.Image.GetPixel(x, y) & 0xFFFFFFu);
    }
    return h;
}

} // namespace velmora::test
