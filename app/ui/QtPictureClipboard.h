// The system clipboard's picture, through QClipboard.
#pragma once

#include "app/core/PictureClipboard.h"

namespace velmora {

class TQtPictureClipboard final : public IPictureClipboard {
public:
    std::optional<TCanvasSize> PictureSize() const override;
    std::optional<TTC> Picture(int32_t maxWidth, int32_t maxHeight) const override;
    void SetPicture(const TTC& picture) override;
};

} // namespace velmora
