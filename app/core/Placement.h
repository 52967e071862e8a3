// Where the main window starts: the stored placement, clamped to the primary
// screen's available size.
#pragma once

#include <cstdint>
#include <optional>

namespace velmora {

inline constexpr int32_t MainWindowWidth = 467;
inline constexpr int32_t MainWindowHeight = 322;
inline constexpr int32_t MaxMainWindowSide = 5000;

// The stored values; each one absent when the settings do not hold it.
struct TStoredPlacement {
    std::optional<bool> Maximized;
    std::optional<int32_t> Left, Top, Width, Height;
};

// Where to put the window. A missing left or top leaves that coordinate to the
// window manager.
struct TPlacement {
    bool Maximized = true;
    std::optional<int32_t> Left, Top;
    int32_t Width = MainWindowWidth;
    int32_t Height = MainWindowHeight;
};

// A missing or true "maximized" maximises and ignores the rest. Otherwise: a
// negative left or top becomes 0, a left over (available width div 4) x 3 or a
// top over (available height div 4) x 3 becomes 0, and each side is kept in
// 1..5000.
TPlacement PlaceMainWindow(const TStoredPlacement& stored, int32_t availableWidth,
                           int32_t availableHeight);

} // namespace velmora
