// The primary screen's size as the view needs it.
#pragma once

#include <cstdint>

namespace velmora {

class IScreenMetrics {
public:
    virtual ~IScreenMetrics() = default;
    // Width of the client area of a full-screen window on the primary screen.
    virtual int32_t FullScreenWidth() const = 0;
};

} // namespace velmora
