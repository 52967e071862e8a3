// Where the mouse cursor is on the screen: the position query the drags ask.
#pragma once

#include <cstdint>

namespace velmora {

struct TScreenPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TScreenPoint&) const = default;
};

class ICursorPos {
public:
    virtual ~ICursorPos() = default;
    // The cursor's position in screen pixels.
    virtual TScreenPoint CursorPos() const = 0;
};

} // namespace velmora
