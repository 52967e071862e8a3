// The layer list's pictures: the row template, our eye and mode artwork, one row.
#include "app/core/LayerList.h"

#include "engine/Paper.h"
#include "engine/Pascal.h"

#include <cmath>
#include <numbers>

namespace velmora {

namespace {

constexpr uint32_t Black = 0xFF000000;
constexpr uint32_t White = 0xFFFFFFFF;
constexpr uint32_t MarkerRed = 0xFFFF0000;
constexpr uint32_t ActiveBlue = 0xFF0000FF;
constexpr uint8_t ActiveTint = 64;
constexpr uint8_t OtherMemberShade = 96;
// The thumbnail's centre in a row.
constexpr int32_t ThumbCenterX = 81;
// Half of LayerRowHeight, so the thumbnail is centred vertically.
constexpr int32_t ThumbCenterY = 25;
constexpr int32_t MarkerTop = 11;
constexpr int32_t MarkerSide = 3;
// The ramp, row x.
constexpr int32_t RampLeft = 115;
// The 51 columns from 115 to 165 match the drag: OpacityFromX gives 0 at the left end and 255 at
// the right, so the ramp shows what a drag there sets.
constexpr int32_t RampRight = 165;
constexpr int32_t RampTop = 15;
constexpr int32_t RampHeight = 25;

// The common ground of the icons: an opaque face with a black frame, which the callers draw on.
TTC IconCell(uint32_t face) {
    TTC cell(LayerIconWidth, LayerRowHeight);
    cell.Fill(face);
    cell.DrawRectFrame(0, 0, LayerIconWidth, LayerRowHeight, Black);
    return cell;
}

// Half the eye's opening at x, between the corners at x 3 and x 21.
double EyeLid(double x, double opening) {
    // Half a sine wave: 0 at x 3, the full opening at x 12 and 0 again at x 21, so the two lids
    // meet at the corners.
    return opening * std::sin(std::numbers::pi * (x - 3.0) / 18.0);
}

// A lid drawn through 12 smoothed segments, above (sign -1) or below (+1) y 25.
void DrawLid(TTC& cell, uint32_t colour, double opening, double sign) {
    constexpr int Segments = 12;
    for (int i = 0; i < Segments; ++i) {
        // A segment ends where the next one starts, 1.5 pixels further on, so the lid has no
        // breaks.
        const double x0 = 3.0 + 18.0 * i / Segments, x1 = 3.0 + 18.0 * (i + 1) / Segments;
        cell.DrawLine(colour, true, float(x0), float(25.0 + sign * EyeLid(x0, opening)), float(x1),
                      float(25.0 + sign * EyeLid(x1, opening)));
    }
}

TTC EyeShown() {
    TTC cell = IconCell(RowFaceColor);
    constexpr double Opening = 7.0;
    // Fills the white column by column, leaving out the corners at 3 and 21 where the opening is
    // 0. At x 12 the half height is 7, which gives 15 pixels from y 18 to 32.
    for (int32_t x = 4; x <= 20; ++x) {
        const int32_t half = Trunc(EyeLid(x, Opening));
        cell.FillRect(x, 25 - half, 1, 2 * half + 1, White);
    }
    // The lids come after the white so that they cover its stepped edge; iris, pupil and highlight
    // then go on top in that order.
    DrawLid(cell, Black, Opening, -1.0);
    DrawLid(cell, Black, Opening, 1.0);
    cell.DrawDisc(0x3050A0, false, 12.0f, 25.0f, 4.5f, 1.0f);
    cell.DrawDisc(0x000000, false, 12.0f, 25.0f, 2.0f, 1.0f);
    cell.SetPixel(13, 23, White);
    return cell;
}

// A closed eye: just the lower lid, with a flatter opening of 3, and three lashes below it.
TTC EyeHidden() {
    TTC cell = IconCell(RowFaceColor);
    constexpr uint32_t Lid = 0xFF606060;
    DrawLid(cell, Lid, 3.0, 1.0);
    cell.DrawLine(Lid, true, 7.0f, 27.0f, 5.5f, 31.0f);
    cell.DrawLine(Lid, true, 12.0f, 28.0f, 12.0f, 32.0f);
    cell.DrawLine(Lid, true, 17.0f, 27.0f, 18.5f, 31.0f);
    return cell;
}

// Multiply: a cross on the white that multiply layers leave unchanged.
TTC ModeMultiplyIcon() {
    TTC cell = IconCell(0xFFF8F8F8);
    constexpr uint32_t Ink = 0xFF303030;
    // Three strokes one pixel apart make each arm of the cross thicker. The steps -1, 0 and 1 are
    // exact in float, so the loop runs three times.
    for (float d = -1.0f; d <= 1.0f; d += 1.0f) {
        cell.DrawLine(Ink, true, 7.0f + d, 19.0f, 18.0f + d, 30.0f);
        cell.DrawLine(Ink, true, 18.0f + d, 19.0f, 7.0f + d, 30.0f);
    }
    return cell;
}

// Add and subtract: a plus or a minus on the black they leave unchanged.
TTC ModeAddIcon() {
    TTC cell = IconCell(0xFF383838);
    constexpr uint32_t Ink = 0xFFFFD860;
    // Both bars are 13 by 3 pixels and cross at their middle, (12, 25).
    cell.FillRect(6, 24, 13, 3, Ink);
    cell.FillRect(11, 19, 3, 13, Ink);
    return cell;
}

// Uses the same bar as the plus, so the sign keeps its place when the mode is cycled.
TTC ModeSubtractIcon() {
    TTC cell = IconCell(0xFF383838);
    cell.FillRect(6, 24, 13, 3, 0xFF70D8FF);
    return cell;
}

} // namespace

// The order must be that of TLayerIcon, because DrawRow uses its values as indexes.
TLayerIcons MakeLayerIcons() {
    return {EyeShown(), EyeHidden(), ModeMultiplyIcon(), ModeAddIcon(), ModeSubtractIcon()};
}

void MakeRowTemplate(TTC& target) {
    target.SetSize(RowTemplateWidth, LayerRowHeight);
    target.Fill(RowFaceColor);
    target.DrawRectFrame(0, 0, RowTemplateWidth, LayerRowHeight, Black);
    // The ramp darkens to the right while its lower edge rises: step 0 is transparent and 25 high,
    // step 25 has opacity 127 and height 20, step 50 has 255 and 15. Row x is shifted by
    // BodyZoneLeft because the template starts there.
    for (int32_t x = RampLeft; x <= RampRight; ++x) {
        const int32_t step = x - RampLeft;
        const uint8_t opacity = uint8_t(Trunc(step / 50.0 * 255.0));
        target.BlendFillRect(x - BodyZoneLeft, RampTop, 1, RampHeight - Trunc(step / 5.0), Black,
                             opacity);
    }
}

int32_t OpacityMarkerX(uint8_t opacity) {
    // Opacity 0 gives 114 and 255 gives 164. The marker is 3 wide, so its middle runs from 115 to
    // 165, the ends of the ramp.
    return 114 + Trunc(opacity / 255.0 * 50.0);
}

// The order of the layers of paint matters: the active tint goes over the template but under the
// icons, marker and thumbnail, which keep their own colours.
void TLayerList::DrawRow(const TPaper& paper, TTC& canvas, int32_t y, int32_t index) const {
    const TLayerMng& layers = *paper.Layers;
    FRowTemplate.CopyTo(canvas, BodyZoneLeft, y);
    if (index == layers.GetActiveIndex())
        canvas.BlendFillRect(0, y, LayerRowWidth, LayerRowHeight, ActiveBlue, ActiveTint);
    const TLayerIcon eye =
        layers.GetVisible(index) != 0 ? TLayerIcon::EyeShown : TLayerIcon::EyeHidden;
    FIcons[std::size_t(eye)].CopyTo(canvas, 0, y);
    const uint8_t mode = layers.GetMode(index);
    // Modes 0, 1 and 2 follow the enum from Multiply on, so mode 2 picks Subtract; a value that is
    // no layer mode shows the multiply icon instead of indexing past the array.
    FIcons[std::size_t(TLayerIcon::Multiply) + (IsLayerMode(mode) ? mode : 0)].CopyTo(
        canvas, LayerIconWidth, y);
    canvas.FillRect(OpacityMarkerX(layers.GetOpacity(index)), y + MarkerTop, MarkerSide, MarkerSide,
                    MarkerRed);
    if (const TTC* thumb = layers.GetThumbnail(index)) {
        const int32_t tx = ThumbCenterX - thumb->Width / 2;
        const int32_t ty = y + ThumbCenterY - thumb->Height / 2;
        thumb->CopyTo(canvas, tx, ty);
        canvas.DrawRectFrame(tx, ty, thumb->Width, thumb->Height, ThumbnailFrameColor);
    }
    // With 2 layers per member, layers 2 and 3 belong to member 1. Drawn last, the shade darkens
    // the whole row, icons included.
    if (paper.NetState == nsNetworking && index / PerMember() != paper.MemberIndex)
        canvas.BlendFillRect(0, y, LayerRowWidth, LayerRowHeight, Black, OtherMemberShade);
}

} // namespace velmora
