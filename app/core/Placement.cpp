/*
 * Turns the stored window state into a start placement; with no stored maximized flag the window
 * opens maximized.
 */
#include "app/core/Placement.h"

#include <algorithm>

namespace velmora {

TPlacement PlaceMainWindow(const TStoredPlacement& stored, int32_t availableWidth,
                           int32_t availableHeight) {
    TPlacement p;
    p.Maximized = stored.Maximized.value_or(true);
    // Stored position and size are dropped here, not carried along.
    if (p.Maximized) return p;
    p.Left = stored.Left;
    p.Top = stored.Top;
    if (p.Left && *p.Left < 0) p.Left = 0;
    if (p.Top && *p.Top < 0) p.Top = 0;
    // Division truncates first: width 1023 gives 255 * 3 = 765, so 766 becomes 0, not 765.
    if (p.Left && *p.Left > (availableWidth / 4) * 3) p.Left = 0;
    if (p.Top && *p.Top > (availableHeight / 4) * 3) p.Top = 0;
    p.Width = std::clamp(stored.Width.value_or(MainWindowWidth), 1, MaxMainWindowSide);
    p.Height = std::clamp(stored.Height.value_or(MainWindowHeight), 1, MaxMainWindowSide);
    return p;
}

} // namespace velmora
