// The colour window's rules and pictures: the hue strip, the square of white,
// pure hue and black for the chosen hue, the swatch of the current colour on
// the paper colour, and sixteen stock colours kept in the settings. Every pick
// goes into the current brush; every colour leaving the window is $RRGGBB.
#pragma once

#include "app/core/ActiveDocument.h"
#include "app/core/Artwork.h"
#include "engine/Stroke.h"
#include "engine/TrueCnvsDC.h"
#include "platform/PaintTarget.h"

#include <array>
#include <cstdint>
#include <span>

namespace velmora {

class TSettingsStore;

inline constexpr int32_t HueRows = 128;
inline constexpr int32_t HueStripWidth = 20;
inline constexpr int32_t SquareSide = 128;
inline constexpr int32_t StockCount = 16;
inline constexpr int32_t StockBoxWidth = 40;
inline constexpr int32_t StockBoxHeight = 96;
inline constexpr int32_t SwatchWidth = 40;
inline constexpr int32_t SwatchHeight = 25;
inline constexpr uint32_t ColorMask = 0xFFFFFF;

// The swatch's hint, in Japanese only.
inline constexpr char HintSwatch[] = "現在選択されている色です。";

// The two markers: the hue arrow (6 x 11) and the square's ring (11 x 11).
struct TColorWindowArt {
    TTCDC Image2;
    TTCDC Image3;
};

std::span<const TArtPiece<TColorWindowArt>> ColorWindowArtPieces();

// The hue strip's colour at a row and column (clamped to the strip): fully
// saturated and bright, the hue falling row by row from red through magenta,
// blue, cyan, green and yellow to nearly red; column 19 is the row's colour.
uint32_t HueStripColor(int32_t row, int32_t column);
// The 20 x 128 strip, opaque.
void BuildHueStrip(TTC& strip);

// The square for hue colour at 1/step of its side (step 1 or 8): pixel (i, 0)
// is white blended toward the hue at opacity 2 * step * i, pixel (i, j) black
// blended toward pixel (i, 0) at opacity 255 - 2 * step * j; all opaque.
void BuildColorSquare(TTC& square, uint32_t hue, int32_t step = 1);

// Buttons of a press on the stock colours.
enum class TStockButton : uint8_t { Left, Right, Other };

// The stock cell (0..15) of a point of the stock box: rows of 12 from the top,
// clamped to 0..7, x below 20 the left column (cells 0..7), else the right (8..15).
int32_t StockCellAt(int32_t x, int32_t y);

class TColorWindowCore {
public:
    // current is the brush whose colour the window sets. The boxes show the
    // stock colours, the swatch, the square and the strip. Reads the stock
    // colours from settings and paints the window once.
    TColorWindowCore(TStroke& current, TSettingsStore& settings, const IActiveDocument& active,
                     const TColorWindowArt& art, IPaintTarget& stockBox, IPaintTarget& swatchBox,
                     IPaintTarget& squareBox, IPaintTarget& stripBox);
    TColorWindowCore(const TColorWindowCore&) = delete;
    TColorWindowCore& operator=(const TColorWindowCore&) = delete;

    // Repaints the four boxes. With useSquare the swatch shows the colour under
    // the square's cursor and that colour is returned; otherwise it shows colour.
    uint32_t Redraw(bool useSquare, uint32_t colour);
    // Moves the hue and the square's cursor to the colour nearest to colour.
    // Callers follow it with Redraw(false, colour).
    void SetFromColor(uint32_t colour);
    // The window's paint: the swatch shows the current brush's colour.
    void FormPaint() { Redraw(false, FCurrent.Color); }
    // Hue and square back at the current brush's colour (after a replay showed
    // its own colours).
    void ShowCurrentColor();

    // The square (any button).
    void PaintBox1MouseDown(int32_t x, int32_t y);
    void PaintBox1MouseMove(int32_t x, int32_t y);
    void PaintBox1MouseUp() { SquareDragging = false; }
    // The strip (any button).
    void PaintBox2MouseDown(int32_t y);
    void PaintBox2MouseMove(int32_t y);
    void PaintBox2MouseUp() { HueDragging = false; }
    // The stock colours: left takes one, right stores the brush colour.
    void PaintBox3MouseDown(TStockButton button, int32_t x, int32_t y);

    // Writes the sixteen stock colours; false when one could not be stored.
    bool SaveStock() const;

    int32_t Hue() const { return FHue; }
    int32_t SquareX() const { return FSquareX; }
    int32_t SquareY() const { return FSquareY; }
    uint32_t Stock(int32_t cell) const { return FStock[size_t(cell)]; }
    const TTCDC& StripCanvas() const { return FStripCanvas; }
    const TTCDC& SquareCanvas() const { return FSquareCanvas; }
    const TTCDC& StockCanvas() const { return FStockCanvas; }
    const TTCDC& SwatchCanvas() const { return FSwatchCanvas; }

private:
    // The square colour under the cursor, in a freshly built square.
    uint32_t SquareColor();
    void PickSquare(int32_t x, int32_t y);
    void PickHue(int32_t y);

    TStroke& FCurrent;
    TSettingsStore& FSettings;
    const IActiveDocument& FActive;
    IPaintTarget& FStockBox;
    IPaintTarget& FSwatchBox;
    IPaintTarget& FSquareBox;
    IPaintTarget& FStripBox;

    TTCDC FStripPicture{HueStripWidth, HueRows};
    TTCDC FStripCanvas{HueStripWidth, HueRows};
    TTCDC FSquareCanvas{SquareSide, SquareSide};
    TTCDC FHueMarker;
    TTCDC FSquareMarker;
    bool SquareDragging = false;
    bool HueDragging = false;
    int32_t FSquareX = 0;
    int32_t FSquareY = SquareSide - 1;
    int32_t FHue = 0;
    std::array<uint32_t, StockCount> FStock{};
    TTCDC FStockCanvas{StockBoxWidth, StockBoxHeight};
    TTCDC FSwatchCanvas{SwatchWidth, SwatchHeight};
};

} // namespace velmora
