// A cursor position set by hand, for tests.
#pragma once

#include "platform/CursorPos.h"

namespace velmora {

class TFakeCursorPos final : public ICursorPos {
public:
    TScreenPoint CursorPos() const override { return Pos; }
    void MoveTo(int32_t x, int32_t y) { Pos = {x, y}; }

    TScreenPoint Pos;
};

} // namespace velmora
