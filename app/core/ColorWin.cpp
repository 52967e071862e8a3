/*
 * Turns presses on the hue strip, the colour square and the stock cells into the brush's colour,
 * and paints the four boxes. The strip picture is built once; the last column at row FHue gives
 * the hue from which the square is rebuilt. A pick by position moves the hue or the square's
 * cursor, and Redraw returns the colour found there for the brush. A given colour goes the other
 * way: SetFromColor searches for the nearest position, then Redraw shows the exact colour in the
 * swatch.
 */
#include "app/core/ColorWin.h"

#include "app/core/SettingsSchema.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr TArtPiece<TColorWindowArt> ArtPieces[] = {
    {"Image2", &TColorWindowArt::Image2, 6, 11},
    {"Image3", &TColorWindowArt::Image3, 11, 11},
};

constexpr uint32_t Opaque = 0xFF000000u;
constexpr uint8_t MarkerOpacity = 180;
constexpr uint32_t LineColour = Opaque | 0x202020;

// The hue wheel walked backwards in 6 x 255 steps: 0 red, 255 magenta, 510
// blue, 765 cyan, 1020 green, 1275 yellow, 1530 red again.
constexpr int32_t WheelSteps = 6 * 255;

// Column 19 at the telling rows of the strip; rows between them are spread evenly.
struct TWheelMark {
    int32_t Row;
    int32_t Step;
};
constexpr TWheelMark WheelMarks[] = {
    {0, 0},      // $FF0000
    {20, 263},   // $F700FF
    {42, 506},   // $0400FF
    {63, 767},   // $00FFFD
    {86, 1022},  // $02FF00
    {108, 1280}, // $FFFA00
    {127, 1516}, // $FF0E00
};

uint32_t WheelColour(int32_t step) {
    // The second addition wraps negative steps: row 0, column 0 asks for step -4, which becomes
    // 1526 and gives $FF0400.
    step = ((step % WheelSteps) + WheelSteps) % WheelSteps;
    const uint32_t f = uint32_t(step % 255);
    uint32_t r = 0, g = 0, b = 0;
    switch (step / 255) {
    case 0:
        r = 255, b = f;
        break;
    case 1:
        r = 255 - f, b = 255;
        break;
    case 2:
        g = f, b = 255;
        break;
    case 3:
        g = 255, b = 255 - f;
        break;
    case 4:
        r = f, g = 255;
        break;
    default:
        r = 255, g = 255 - f;
        break;
    }
    return Opaque | r << 16 | g << 8 | b;
}

// Interpolates between the two marks around the row: row 10 lies between rows 0 and 20, so its
// step is 263 * 10 / 20 = 131, the colour $FF0083. Rows after the last mark keep its step.
int32_t WheelStepOfRow(int32_t row) {
    for (size_t i = 1; i < std::size(WheelMarks); ++i) {
        const TWheelMark a = WheelMarks[i - 1], b = WheelMarks[i];
        if (row <= b.Row) return a.Step + (b.Step - a.Step) * (row - a.Row) / (b.Row - a.Row);
    }
    return WheelMarks[std::size(WheelMarks) - 1].Step;
}

// Ignores the top byte, so opaque pixels compare directly with $RRGGBB. The largest result, 3 *
// 255 * 255 = 195075, fits easily.
int32_t SquaredDistance(uint32_t a, uint32_t b) {
    const int32_t dr = int32_t((a >> 16) & 0xFF) - int32_t((b >> 16) & 0xFF);
    const int32_t dg = int32_t((a >> 8) & 0xFF) - int32_t((b >> 8) & 0xFF);
    const int32_t db = int32_t(a & 0xFF) - int32_t(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

TTCDC OpaqueCopy(const TTCDC& art) {
    TTCDC copy;
    copy.CopyFromDC(art.GetDC(), art.Width, art.Height);
    return copy;
}

} // namespace

std::span<const TArtPiece<TColorWindowArt>> ColorWindowArtPieces() {
    return ArtPieces;
}

uint32_t HueStripColor(int32_t row, int32_t column) {
    row = std::clamp(row, 0, HueRows - 1);
    column = std::clamp(column, 0, HueStripWidth - 1);
    // The columns left of 19 lag a few steps behind the row's colour.
    return WheelColour(WheelStepOfRow(row) - (HueStripWidth - 1 - column) / 4);
}

void BuildHueStrip(TTC& strip) {
    strip.SetSize(HueStripWidth, HueRows);
    for (int32_t y = 0; y < HueRows; ++y)
        for (int32_t x = 0; x < HueStripWidth; ++x) strip.SetPixel(x, y, HueStripColor(y, x));
}

// A step of 8 samples the full square: its pixel (3, 0) has opacity 2 * 8 * 3 = 48, the same as
// pixel (24, 0) at step 1. With steps 1 and 8 the opacities stay within a byte.
void BuildColorSquare(TTC& square, uint32_t hue, int32_t step) {
    const int32_t side = SquareSide / step;
    square.SetSize(side, side);
    square.Fill(Opaque);
    for (int32_t i = 0; i < side; ++i) {
        square.SetPixel(i, 0, Opaque | 0xFFFFFF);
        square.DrawPixel(i, 0, hue, uint8_t(2 * step * i));
    }
    // Row 0 must be complete by now, as every lower pixel takes its colour from the top of its
    // column.
    for (int32_t j = 1; j < side; ++j)
        for (int32_t i = 0; i < side; ++i)
            square.DrawPixel(i, j, square.GetPixel(i, 0), uint8_t(255 - 2 * step * j));
}

// For example (25, 30) is row 30 / 12 = 2 in the right column, cell 10. Only y is clamped; any x
// from 20 up counts as the right column.
int32_t StockCellAt(int32_t x, int32_t y) {
    const int32_t row = std::clamp(y, 0, StockBoxHeight - 1) / 12;
    return x < 20 ? row : row + 8;
}

TColorWindowCore::TColorWindowCore(TStroke& current, TSettingsStore& settings,
                                   const IActiveDocument& active, const TColorWindowArt& art,
                                   IPaintTarget& stockBox, IPaintTarget& swatchBox,
                                   IPaintTarget& squareBox, IPaintTarget& stripBox)
    : FCurrent(current), FSettings(settings), FActive(active), FStockBox(stockBox),
      FSwatchBox(swatchBox), FSquareBox(squareBox), FStripBox(stripBox),
      FHueMarker(OpaqueCopy(art.Image2)), FSquareMarker(OpaqueCopy(art.Image3)) {
    // The strip picture has to exist before Redraw, which reads the hue from it. The colour that
    // Redraw returns is dropped, so opening the window leaves the brush as it was.
    BuildHueStrip(FStripPicture);
    for (int32_t n = 1; n <= StockCount; ++n)
        FStock[size_t(n - 1)] = uint32_t(FSettings.Get(setting::PaletteRGB(n))) & ColorMask;
    Redraw(true, 0);
}

uint32_t TColorWindowCore::SquareColor() {
    if (FSquareX == 0 && FSquareY == 0) return 0xFFFFFF;
    // The bottom row still has opacity 255 - 2 * 127 = 1, so black is returned outright for this
    // corner.
    if (FSquareX == 0 && FSquareY == SquareSide - 1) return 0;
    return FSquareCanvas.GetPixel(FSquareX, FSquareY) & ColorMask;
}

uint32_t TColorWindowCore::Redraw(bool useSquare, uint32_t colour) {
    const uint32_t hue = FStripPicture.GetPixel(HueStripWidth - 1, FHue);

    // Starting from the unmarked picture removes the old arrow and keeps FStripPicture usable as
    // the source of hues.
    FStripPicture.CopyTo(FStripCanvas, 0, 0);
    FHueMarker.DrawOverTo(FStripCanvas, 0, FHue - 5, ArtKeyColor, MarkerOpacity);
    FStripCanvas.DrawToPaintBox(FStripBox, 0, 0, false);

    BuildColorSquare(FSquareCanvas, hue);
    // Read before the ring is drawn over the square; afterwards the pixel under the cursor could
    // be the ring's.
    const uint32_t squareColour = SquareColor();
    FSquareMarker.DrawOverTo(FSquareCanvas, FSquareX - 5, FSquareY - 5, ArtKeyColor, MarkerOpacity);
    FSquareCanvas.DrawToPaintBox(FSquareBox, 0, 0, false);

    if (useSquare) colour = squareColour;

    FSwatchCanvas.Fill(Opaque | FActive.PaperColor().value_or(0xFFFFFF));
    FSwatchCanvas.DrawDisc(colour, false, 20, 12, 10, 1.0f);
    FSwatchCanvas.DrawRectFrame(0, 0, SwatchWidth, SwatchHeight, Opaque | 0x606060);
    FSwatchCanvas.DrawToPaintBox(FSwatchBox, 0, 0, false);

    for (int32_t i = 0; i < StockCount; ++i) {
        // Cells run down the left column first: cell 10 is column 1, row 2, at (20, 24).
        const int32_t c = i / 8, r = i % 8;
        FStockCanvas.FillRect(20 * c, 12 * r, 20, 12, Opaque | FStock[size_t(i)]);
        FStockCanvas.DrawLine(LineColour, false, float(20 * c), float(12 * r), float(20 * c + 19),
                              float(12 * r));
    }
    // The cells fill their whole 20 x 12 area, so the vertical lines and the bottom line come
    // after them to stay visible.
    FStockCanvas.DrawLine(LineColour, false, 0, 0, 0, 95);
    FStockCanvas.DrawLine(LineColour, false, 39, 0, 39, 95);
    FStockCanvas.DrawLine(LineColour, false, 0, 95, 39, 95);
    FStockCanvas.DrawLine(LineColour, false, 19, 0, 19, 95);
    FStockCanvas.DrawToPaintBox(FStockBox, 0, 0, false);

    return squareColour;
}

// Searches in two passes: a 16 x 16 grid for each of the 128 hues settles the hue, then the full
// square of that hue settles the cursor. The strict comparison keeps the first of equal matches,
// so white, found at the top left for every hue, moves the hue to row 0.
void TColorWindowCore::SetFromColor(uint32_t colour) {
    colour &= ColorMask;
    TTC grid(SquareSide / 8, SquareSide / 8);
    int32_t best = INT32_MAX;
    for (int32_t h = 0; h < HueRows; ++h) {
        BuildColorSquare(grid, FStripPicture.GetPixel(HueStripWidth - 1, h), 8);
        for (int32_t a = 0; a < grid.Width; ++a)
            for (int32_t b = 0; b < grid.Height; ++b) {
                const int32_t d = SquaredDistance(grid.GetPixel(a, b), colour);
                if (d < best) {
                    best = d;
                    FHue = h;
                }
            }
    }
    BuildColorSquare(FSquareCanvas, FStripPicture.GetPixel(HueStripWidth - 1, FHue));
    best = INT32_MAX;
    for (int32_t i = 0; i < SquareSide; ++i)
        for (int32_t j = 0; j < SquareSide; ++j) {
            const int32_t d = SquaredDistance(FSquareCanvas.GetPixel(i, j), colour);
            if (d < best) {
                best = d;
                FSquareX = i;
                FSquareY = j;
            }
        }
}

void TColorWindowCore::ShowCurrentColor() {
    SetFromColor(FCurrent.Color);
    // The square may hold only a near match, so the swatch gets the brush's own colour. The brush
    // is not written.
    Redraw(false, FCurrent.Color & ColorMask);
}

// Clamping lets a drag that leaves the box go on along its edge.
void TColorWindowCore::PickSquare(int32_t x, int32_t y) {
    FSquareX = std::clamp(x, 0, SquareSide - 1);
    FSquareY = std::clamp(y, 0, SquareSide - 1);
    FCurrent.SetColor(Redraw(true, 0));
}

// The square's cursor stays where it is, so the brush takes the colour at the same spot under the
// new hue.
void TColorWindowCore::PickHue(int32_t y) {
    FHue = std::clamp(y, 0, HueRows - 1);
    FCurrent.SetColor(Redraw(true, 0));
}

void TColorWindowCore::PaintBox1MouseDown(int32_t x, int32_t y) {
    SquareDragging = true;
    PickSquare(x, y);
}

void TColorWindowCore::PaintBox1MouseMove(int32_t x, int32_t y) {
    if (SquareDragging) PickSquare(x, y);
}

void TColorWindowCore::PaintBox2MouseDown(int32_t y) {
    HueDragging = true;
    PickHue(y);
}

void TColorWindowCore::PaintBox2MouseMove(int32_t y) {
    if (HueDragging) PickHue(y);
}

void TColorWindowCore::PaintBox3MouseDown(TStockButton button, int32_t x, int32_t y) {
    const size_t cell = size_t(StockCellAt(x, y));
    if (button == TStockButton::Left) {
        const uint32_t colour = FStock[cell];
        // The brush keeps the exact stock colour, while the hue and cursor move to the nearest
        // one.
        FCurrent.SetColor(colour);
        SetFromColor(colour);
        Redraw(false, colour);
    } else if (button == TStockButton::Right) {
        // Storing changes neither the brush nor the hue and cursor; the redraw shows the new cell.
        // The settings get it only in SaveStock.
        FStock[cell] = FCurrent.Color & ColorMask;
        Redraw(false, FCurrent.Color & ColorMask);
    }
}

bool TColorWindowCore::SaveStock() const {
    bool ok = true;
    // Write stands before ok in the condition, so a failed colour does not stop the later ones
    // from being written.
    for (int32_t n = 1; n <= StockCount; ++n)
        ok = FSettings.Write(setting::PaletteRGB(n), int32_t(FStock[size_t(n - 1)] & ColorMask)) &&
             ok;
    return ok;
}

} // namespace velmora
