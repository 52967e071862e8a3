// The preferences dialog's values without widgets: the JPEG quality the
// picture saves use, and the grid width and tablet correction that travel
// from the settings to the settings unchanged.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class TSettingsStore;

inline constexpr int32_t MinJpegQuality = 1;
inline constexpr int32_t MaxJpegQuality = 100;

// The rectangle the tablet context is opened with.
struct TTabletCorrection {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 100;
    int32_t Height = 100;

    bool operator==(const TTabletCorrection&) const = default;
};

struct TPreferences {
    int32_t FGridWidth = 25;
    int32_t FJpegQuality = 80;
    bool FTabletCorrect = false;
    int32_t FTabletCorrectX = 0;
    int32_t FTabletCorrectY = 0;
    int32_t FTabletCorrectWidth = 100;
    int32_t FTabletCorrectHeight = 100;

    // Opens the product key (creating it) and takes each value that exists;
    // the others keep their defaults.
    void Load(TSettingsStore& settings);
    // All seven values, changed or not; false when one could not be written.
    bool Save(TSettingsStore& settings) const;
    // The four correction values when FTabletCorrect is set, else 0, 0, 100, 100.
    TTabletCorrection TabletContext() const;
};

// The quality label: "[80%]".
std::string QualityLabel(int32_t quality);

} // namespace velmora
