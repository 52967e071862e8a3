// The clipboard as the Edit menu and the new-canvas dialog use it: one
// picture, put there or taken from there.
#pragma once

#include "app/core/CanvasDialogs.h"
#include "engine/TrueCnvs.h"

#include <cstdint>
#include <optional>

namespace velmora {

class IPictureClipboard {
public:
    virtual ~IPictureClipboard() = default;
    // The size of the picture on the clipboard; none when it holds no picture.
    virtual std::optional<TCanvasSize> PictureSize() const = 0;
    // The part of the picture from (0, 0) of at most maxWidth x maxHeight
    // pixels, cut before it is converted, as opaque pixels; none without a
    // picture.
    virtual std::optional<TTC> Picture(int32_t maxWidth, int32_t maxHeight) const = 0;
    // Puts the picture on the clipboard in place of what it held.
    virtual void SetPicture(const TTC& picture) = 0;
};

} // namespace velmora
