// The rules of the canvas dialogs without widgets: the number fields, the
// captions, the new-canvas tabs with their stored sizes, the anchors, and the
// resolution dialog's aspect rule; and what the dialogs need of the main window.
#pragma once

#include "engine/Paper.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class TDocSession;
class TSettingsStore;

// Field ranges: a size field holds 1..MaxCanvasSide, a percent field 1..1600.
inline constexpr int32_t MaxPercentField = 1600;

// The characters the number fields take from the keyboard: digits and Backspace.
bool NumberFieldKeepsChar(char32_t c);

// What a number field shows after a key release: the number of a text of one
// to four characters, 1 for an empty text, max for five or more characters;
// then kept in 1..max. Characters other than digits are dropped first, as the
// keyboard filter would have dropped them.
int32_t NumberFieldValue(std::string_view text, int32_t max);

// The size and resolution dialogs' caption: "Resize - NONAME 480*320", the
// document name without its folder.
std::string CanvasDialogCaption(const std::string& title, const std::string& documentName,
                                int32_t width, int32_t height);

struct TCanvasSize {
    int32_t Width = 0;
    int32_t Height = 0;

    bool operator==(const TCanvasSize&) const = default;
};

// New canvas: tabs 0..4 are presets with a stored size, tab 5 takes the
// clipboard picture's size.
inline constexpr int32_t NewCanvasPresetTabs = 5;
inline constexpr int32_t ClipboardTab = 5;

class TNewCanvasChoice {
public:
    int32_t Tab() const { return FTab; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // Kept in 1..MaxCanvasSide, as the fields' up-downs keep them.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);

    // Activation and every change of tab: the clipboard tab takes the
    // picture's size, or goes back to tab 0 without a picture; a preset tab n
    // takes NewWidth n and NewHeight n (480 and 320 when absent).
    void SelectTab(int32_t tab, const TSettingsStore& settings,
                   std::optional<TCanvasSize> clipboardPicture);
    // OK: the size of the current tab n (0..5) into NewWidth n and NewHeight n.
    void Store(TSettingsStore& settings) const;

private:
    int32_t FTab = 0;
    int32_t FWidth = 480;
    int32_t FHeight = 320;
};

// Canvas size: the anchor of the radio button with index 0..8 (top-left to
// bottom-right, row by row); 4, the centre, when none is selected (-1).
int32_t AnchorOfButton(int32_t checkedIndex);

// Resolution: the two pages' fields, as the dialog shows them.
class TResolutionChoice {
public:
    int32_t PixelX = 0;
    int32_t PixelY = 0;
    int32_t PerX = 100;
    int32_t PerY = 100;
    // 1 when a width field was entered or changed last, 0 for a height field.
    uint8_t FEditingX = 1;
    // Keep the aspect ratio.
    bool Fixed = true;

    // Activation on a canvas of width x height: the pixel fields take its size,
    // both percent fields 100. The canvas size is kept for KeepAspect and OK.
    void Activate(int32_t canvasWidth, int32_t canvasHeight);
    // Lowers a percent whose side would pass MaxCanvasSide; with Fixed, the
    // edited width or height sets the other on each page (pixels in proportion,
    // the percent copied). Afterwards every side is in 1..MaxCanvasSide: pixel
    // fields clamped, and a copied percent lowered again.
    void KeepAspect();
    // OK: the new size from the pixel page or from the percent page (the
    // canvas size times the percent, truncated), each side in 1..MaxCanvasSide.
    TCanvasSize Result(bool percentPage) const;

private:
    void LimitPercents();
    int32_t FCanvasWidth = 1;
    int32_t FCanvasHeight = 1;
};

// What the canvas dialogs need of the main window and its document windows.
class ICanvasDialogHost {
public:
    virtual ~ICanvasDialogHost() = default;
    // The active document window's session, or null.
    virtual TDocSession* ActiveSession() = 0;
    // A new document window, the active one from now on, whose session has no
    // canvas yet (an active window that was maximised is made normal first);
    // null when none could be made.
    virtual TDocSession* CreateDocument() = 0;
    // The new document got its canvas: placed like every new document window,
    // fitted, scroll bars centred, the picture painted there, preview rebuilt,
    // caption.
    virtual void ShowNewDocument(TDocSession& session) = 0;
    // The canvas of the active document changed size: caption; a window in
    // the normal state fitted to the image and moved to (0, 0); recomposite,
    // layer list and preview rebuilt.
    virtual void ShowChangedCanvas(TDocSession& session) = 0;
};

} // namespace velmora
