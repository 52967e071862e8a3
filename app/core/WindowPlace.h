// A tool window's place as stored in the settings.
#pragma once

#include <cstdint>

namespace velmora {

struct TWindowPlace {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TWindowPlace&) const = default;
};

} // namespace velmora
