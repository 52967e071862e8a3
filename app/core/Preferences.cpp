/*
 * Carries the preference values between the settings store and plain fields. Load fills the
 * fields, a caller may change them, and nothing is stored until Save writes them back;
 * TabletContext works from the fields alone, so it also sees unsaved edits.
 */
#include "app/core/Preferences.h"

#include "app/core/SettingsSchema.h"

namespace velmora {

void TPreferences::Load(TSettingsStore& settings) {
    settings.OpenKey();
    // Get clamps to the table's bounds, so a stored JpegQuality of 150 loads as 100.
    FGridWidth = settings.Get(setting::GridWidth);
    FJpegQuality = settings.Get(setting::JpegQuality);
    FTabletCorrect = settings.Get(setting::TabletCorrect);
    FTabletCorrectX = settings.Get(setting::TabletCorrectX);
    FTabletCorrectY = settings.Get(setting::TabletCorrectY);
    FTabletCorrectWidth = settings.Get(setting::TabletCorrectWidth);
    FTabletCorrectHeight = settings.Get(setting::TabletCorrectHeight);
}

bool TPreferences::Save(TSettingsStore& settings) const {
    bool ok = settings.Write(setting::GridWidth, FGridWidth);
    // &= rather than && keeps the later writes running after one has failed.
    ok &= settings.Write(setting::JpegQuality, FJpegQuality);
    ok &= settings.Write(setting::TabletCorrect, FTabletCorrect);
    ok &= settings.Write(setting::TabletCorrectX, FTabletCorrectX);
    ok &= settings.Write(setting::TabletCorrectY, FTabletCorrectY);
    ok &= settings.Write(setting::TabletCorrectWidth, FTabletCorrectWidth);
    ok &= settings.Write(setting::TabletCorrectHeight, FTabletCorrectHeight);
    return ok;
}

TTabletCorrection TPreferences::TabletContext() const {
    if (!FTabletCorrect) return {};
    return {FTabletCorrectX, FTabletCorrectY, FTabletCorrectWidth, FTabletCorrectHeight};
}

std::string QualityLabel(int32_t quality) {
    return "[" + std::to_string(quality) + "%]";
}

} // namespace velmora
