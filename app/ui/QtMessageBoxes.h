// Message boxes as modal QMessageBox dialogs over the active window.
#pragma once

#include "app/core/MessageBoxes.h"

namespace velmora {

class TQtMessageBoxes final : public IMessageBoxes {
public:
    // title: the caption of boxes that bring none of their own.
    explicit TQtMessageBoxes(std::string title) : FTitle(std::move(title)) {}
    bool Show(const TMessageBox& box) override;

private:
    std::string FTitle;
};

} // namespace velmora
