// The mouse cursor's screen position through Qt.
#pragma once

#include "platform/CursorPos.h"

namespace velmora {

class TQtCursorPos final : public ICursorPos {
public:
    TScreenPoint CursorPos() const override;
};

} // namespace velmora
