// Coverage of a dab's disc over a pixel's cell, in sub-pixel units.
#pragma once

#include <algorithm>
#include <cstdint>

namespace velmora {

// A disc of squared radius r2 centred at the origin; cells are given by their corner
// (ax, ay) and side s.
struct TDiscCover {
    int64_t r2;
    // 0 when every corner of the cell (ax, ay) .. (ax + s, ay + s) is inside, 4 when all are out.
    int Outside(int64_t ax, int64_t ay, int64_t s) const {
        auto out = [&](int64_t px, int64_t py) { return px * px + py * py >= r2; };
        return int(out(ax, ay)) + int(out(ax + s, ay)) + int(out(ax, ay + s)) +
               int(out(ax + s, ay + s));
    }
    // The soft fall-off at (ax, ay): 255 at the centre, 0 from the rim on.
    int64_t Falloff(int64_t ax, int64_t ay) const {
        return std::max<int64_t>(0, 255 - ((ax * ax + ay * ay) * 255) / r2);
    }
    // Samples of the s x s grid from (ax, ay) that lie inside.
    int64_t Samples(int64_t ax, int64_t ay, int64_t s) const {
        int64_t count = 0;
        for (int64_t i = 0; i < s; ++i)
            for (int64_t j = 0; j < s; ++j)
                if ((ax + j) * (ax + j) + (ay + i) * (ay + i) < r2) ++count;
        return count;
    }
};

} // namespace velmora
