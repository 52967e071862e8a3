// What the dialogs share: their captions from caption rows, and centring.
#pragma once

#include "app/core/Localize.h"

#include <span>

class QWidget;

namespace velmora {

// Puts each row's text in the given language on the window: "Caption" is the
// window title, any other component the child widget of that object name
// (labels, buttons, check boxes, radio buttons).
void ApplyWidgetCaptions(QWidget& window, std::span<const TCaptionRow> rows, uint8_t language);

// Moves the window so that its frame is centred on the primary screen's
// available area.
void CentreOnScreen(QWidget& window);

} // namespace velmora
