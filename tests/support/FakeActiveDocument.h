// An active document window as the tool windows see it, set by the test.
#pragma once

#include "app/core/ActiveDocument.h"

namespace velmora {

class TFakeActiveDocument final : public IActiveDocument {
public:
    std::optional<float> ViewScale() const override { return Scale; }
    std::optional<uint32_t> PaperColor() const override { return Paper; }
    bool Replaying() const override { return IsReplaying; }

    std::optional<float> Scale;
    std::optional<uint32_t> Paper;
    bool IsReplaying = false;
};

} // namespace velmora
