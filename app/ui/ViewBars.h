// The document window's scroll bars as the view lays them out.
#pragma once

#include "engine/Display.h"

class QScrollBar;

namespace velmora {

// Places, ranges and shows the bar as laid out, then sets its position: the
// range goes first, so the new position is not clamped to the old range. A
// hidden bar keeps its range and position. No signal is sent: the window's
// handlers react to the user's moves only.
void ApplyScrollBar(QScrollBar& bar, const TScrollBarLayout& layout);

} // namespace velmora
