// The primary screen's available size, as the view and the main window need it.
#pragma once

#include <cstdint>

namespace velmora {

class IScreenMetrics {
public:
    virtual ~IScreenMetrics() = default;
    // Width of the client area of a full-screen window on the primary screen.
    virtual int32_t FullScreenWidth() const = 0;
    // Height of the same area.
    virtual int32_t FullScreenHeight() const = 0;
};

} // namespace velmora
