// Screen metrics from the Qt primary screen.
#pragma once

#include "platform/Screen.h"

namespace velmora {

// Needs a QGuiApplication; with no screen the sizes are 0.
class TQtScreenMetrics final : public IScreenMetrics {
public:
    int32_t FullScreenWidth() const override;
    int32_t FullScreenHeight() const override;
};

} // namespace velmora
