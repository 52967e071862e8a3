// A clipboard for tests: it holds one picture or none.
#pragma once

#include "app/core/PictureClipboard.h"

#include <algorithm>

namespace velmora {

// Held owns its own pixels: SetPicture copies in and Picture copies out, so neither side can
// change the other's picture later.
class TFakePictureClipboard final : public IPictureClipboard {
public:
    std::optional<TCanvasSize> PictureSize() const override {
        if (!Held) return std::nullopt;
        return TCanvasSize{Held->Width, Held->Height};
    }
    std::optional<TTC> Picture(int32_t maxWidth, int32_t maxHeight) const override {
        if (!Held) return std::nullopt;
        // Crops to the top left corner and never enlarges: a held 300 x 200 picture asked for with
        // limits 200 x 400 comes back as 200 x 200.
        TTC part(std::min(Held->Width, maxWidth), std::min(Held->Height, maxHeight));
        Held->CopyRectTo(part, 0, 0, part.Width, part.Height, 0, 0);
        // Forces the top byte of each returned pixel to FF; Held keeps its own values.
        part.OrPixels(0xFF000000u);
        return part;
    }
    void SetPicture(const TTC& picture) override {
        Held.emplace(picture.Width, picture.Height);
        picture.CopyRectTo(*Held, 0, 0, picture.Width, picture.Height, 0, 0);
    }

    std::optional<TTC> Held;
};

} // namespace velmora
