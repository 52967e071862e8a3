// A screen of a given width, for tests.
#pragma once

#include "platform/Screen.h"

namespace velmora {

class TFakeScreenMetrics final : public IScreenMetrics {
public:
    explicit TFakeScreenMetrics(int32_t width) : Width(width) {}
    int32_t FullScreenWidth() const override { return Width; }

    int32_t Width;
};

} // namespace velmora
