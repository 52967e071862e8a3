// What the brush and colour windows need of the active document window; the
// main window answers for the document window it tracks as active.
#pragma once

#include <cstdint>
#include <optional>

namespace velmora {

class IActiveDocument {
public:
    virtual ~IActiveDocument() = default;

    // The view scale of the active document window; none when no window is open.
    virtual std::optional<float> ViewScale() const = 0;
    // Its paper colour $RRGGBB; none when no window is open.
    virtual std::optional<uint32_t> PaperColor() const = 0;
    // The active document window replays an imported event file.
    virtual bool Replaying() const = 0;
};

} // namespace velmora
