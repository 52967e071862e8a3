/*
 * Does the arithmetic behind the canvas dialogs, with every side passing through one clamp to
 * MinCanvasSide..MaxCanvasSide. A new-canvas choice loads its size when a tab is selected and
 * stores it back under the tab number it ended on. A resolution choice has to be activated first,
 * because its aspect and percent rules work from the canvas size kept there.
 */
#include "app/core/CanvasDialogs.h"

#include "app/core/SettingsSchema.h"
#include "engine/Pascal.h"

#include <filesystem>

namespace velmora {

namespace {

// The 64-bit parameter lets Result pass the product of a side and a percent before it is narrowed.
int32_t ClampSide(int64_t side) {
    return ClampInt(side, MinCanvasSide, MaxCanvasSide);
}

} // namespace

bool NumberFieldKeepsChar(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'\b';
}

int32_t NumberFieldValue(std::string_view text, int32_t max) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    // Length decides before value, which also keeps std::stoi in range: with max 1600, "0012"
    // gives 12 but "00012" has five digits and gives 1600. "0" is raised to 1 by the final clamp.
    int32_t value = 1;
    if (digits.size() >= 5)
        value = max;
    else if (!digits.empty())
        value = std::stoi(digits);
    return ClampInt(value, 1, max);
}

std::string CanvasDialogCaption(const std::string& title, const std::string& documentName,
                                int32_t width, int32_t height) {
    const std::string name = std::filesystem::path(documentName).filename().string();
    return title + " - " + name + " " + std::to_string(width) + "*" + std::to_string(height);
}

void TNewCanvasChoice::SetWidth(int32_t width) {
    FWidth = ClampSide(width);
}

void TNewCanvasChoice::SetHeight(int32_t height) {
    FHeight = ClampSide(height);
}

void TNewCanvasChoice::SelectTab(int32_t tab, const TSettingsStore& settings,
                                 std::optional<TCanvasSize> clipboardPicture) {
    FTab = tab >= 0 && tab <= ClipboardTab ? tab : 0;
    if (FTab == ClipboardTab) {
        if (clipboardPicture) {
            SetWidth(clipboardPicture->Width);
            SetHeight(clipboardPicture->Height);
            return;
        }
        FTab = 0;
    }
    SetWidth(settings.Get(setting::NewWidth(FTab)));
    SetHeight(settings.Get(setting::NewHeight(FTab)));
}

// After a fallback from the clipboard tab FTab is 0, so the size goes to tab 0's settings, not tab
// 5's.
void TNewCanvasChoice::Store(TSettingsStore& settings) const {
    settings.Write(setting::NewWidth(FTab), FWidth);
    settings.Write(setting::NewHeight(FTab), FHeight);
}

int32_t AnchorOfButton(int32_t checkedIndex) {
    return checkedIndex >= 0 && checkedIndex <= 8 ? checkedIndex : 4;
}

void TResolutionChoice::Activate(int32_t canvasWidth, int32_t canvasHeight) {
    FCanvasWidth = ClampSide(canvasWidth);
    FCanvasHeight = ClampSide(canvasHeight);
    PixelX = FCanvasWidth;
    PixelY = FCanvasHeight;
    PerX = 100;
    PerY = 100;
}

void TResolutionChoice::LimitPercents() {
    const double w = FCanvasWidth, h = FCanvasHeight;
    if (Trunc(w * PerX / 100) > MaxCanvasSide) PerX = Trunc(MaxCanvasSide / w * 100);
    if (Trunc(h * PerY / 100) > MaxCanvasSide) PerY = Trunc(MaxCanvasSide / h * 100);
}

void TResolutionChoice::KeepAspect() {
    const double w = FCanvasWidth, h = FCanvasHeight;
    LimitPercents();
    if (Fixed) {
        if (FEditingX == 1) {
            // On a 480 x 320 canvas a width of 240 gives 240 / 480 * 320 = 160.
            PixelY = ClampSide(Trunc(PixelX / w * h));
            PerY = PerX;
        } else {
            PixelX = ClampSide(Trunc(PixelY / h * w));
            PerX = PerY;
        }
        // The copied percent may fit one side and pass the limit on the other, so the two percents
        // can differ after this call.
        LimitPercents();
    }
    PixelX = ClampSide(PixelX);
    PixelY = ClampSide(PixelY);
}

TCanvasSize TResolutionChoice::Result(bool percentPage) const {
    if (!percentPage) return {ClampSide(PixelX), ClampSide(PixelY)};
    // Multiplied in 64 bits before dividing: 333 at 50 percent is 16650 / 100 = 166.
    return {ClampSide(int64_t(FCanvasWidth) * PerX / 100),
            ClampSide(int64_t(FCanvasHeight) * PerY / 100)};
}

} // namespace velmora
