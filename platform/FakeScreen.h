// A screen of a given size, for tests.
#pragma once

#include "platform/Screen.h"

namespace velmora {

class TFakeScreenMetrics final : public IScreenMetrics {
public:
    explicit TFakeScreenMetrics(int32_t width, int32_t height = 0) : Width(width), Height(height) {}
    int32_t FullScreenWidth() const override { return Width; }
    int32_t FullScreenHeight() const override { return Height; }

    int32_t Width;
    int32_t Height;
};

} // namespace velmora
