// The layer list window's rules without a widget: the rows and their zones,
// the composed list with the drag gap and the ghost row, the clicks and drags
// on the rows with the events they record, the auto-scroll, the three menus
// with their enabling, the texts the update loop shows, and the window's place.
#pragma once

#include "app/core/LayerEdits.h"
#include "app/core/PanelHost.h"
#include "app/core/WindowIdentity.h"
#include "app/core/WindowPlace.h"
#include "engine/TrueCnvsDC.h"

#include <array>
#include <cstdint>
#include <string>

namespace velmora {

class IClock;
class IMessageBoxes;
class TLocalize;
class TPaper;
class TSettingsStore;

// Row geometry and zones, client x.
inline constexpr int32_t LayerRowWidth = 175;
inline constexpr int32_t LayerRowHeight = 50;
inline constexpr int32_t LayerIconWidth = 25;
inline constexpr int32_t EyeZoneRight = 24;
inline constexpr int32_t ModeZoneRight = 49;
inline constexpr int32_t BodyZoneLeft = 50;
inline constexpr int32_t BodyZoneRight = 174;
inline constexpr int32_t OpacityZoneLeft = 108;
inline constexpr int32_t OpacityZoneRight = 172;
// The row template covers the row from x BodyZoneLeft on.
inline constexpr int32_t RowTemplateWidth = LayerRowWidth - BodyZoneLeft;

inline constexpr uint32_t LayerListGrey = 0xFF808080;
inline constexpr uint32_t RowFaceColor = 0xFFD8D8D8;
inline constexpr uint32_t ThumbnailFrameColor = 0xFF606060;

// Auto-scroll while a row is dragged outside the list.
inline constexpr uint32_t AutoScrollMs = 100;
inline constexpr int32_t AutoScrollStep = 10;

// The window's sizes: width fixed, height from MinLayerWindowHeight on.
inline constexpr int32_t LayerWindowWidth = 210;
inline constexpr int32_t LayerWindowHeight = 169;
inline constexpr int32_t MinLayerWindowHeight = 120;

// Japanese-only texts of the merge commands.
inline constexpr char MsgCombineConfirm[] = "取り消し出来ませんが、統合しますか？";
inline constexpr char MsgCombineModesDiffer[] = "別種レイヤの統合は出来ません！";
inline constexpr char CaptionWarning[] = "警告";

// A row under a client point: the layer, and the point within the row.
struct TLayerHit {
    int32_t Row = -1; // -1: no row
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TLayerHit&) const = default;
};

// The row under client point (x, y) of a list of count layers scrolled by scroll.
TLayerHit LayerHitTest(int32_t count, int32_t scroll, int32_t x, int32_t y);
// The opacity an opacity drag to client x gives.
uint8_t OpacityFromX(int32_t x);
// The left edge of the opacity marker of an opacity.
int32_t OpacityMarkerX(uint8_t opacity);

// The pictures of a row: the eye shown and hidden, and the three modes.
enum class TLayerIcon : uint8_t { EyeShown, EyeHidden, Multiply, Add, Subtract, Count };
using TLayerIcons = std::array<TTC, std::size_t(TLayerIcon::Count)>;
// Our own artwork, LayerIconWidth x LayerRowHeight each, alpha $FF.
TLayerIcons MakeLayerIcons();
// The row background from x BodyZoneLeft on: face, border and opacity ramp.
void MakeRowTemplate(TTC& target);

// The scroll bar as the list wants it shown: range 0..Max with a thumb of
// PageSize; positions 0..Max - PageSize.
struct TLayerListBar {
    bool Enabled = false;
    int32_t Max = 0;
    int32_t PageSize = 0;
    int32_t Position = 0;
    bool operator==(const TLayerListBar&) const = default;
};

// The layer list window's client as the rules see it.
class ILayerListFace {
public:
    virtual ~ILayerListFace() = default;
    // The list area: client width x (client height - status bar height).
    virtual IPaintTarget& ListSurface() = 0;
    virtual void ShowScrollBar(const TLayerListBar& bar) = 0;
};

// The commands of the three menus.
enum class TLayerCommand : uint8_t {
    NewMultiply,
    NewAdd,
    NewSubtract,
    Delete,
    Combine,
    Copy,
    CombineLower,
    FlipVertical,
    FlipHorizontal,
    Negate,
    Rotate180,
    Count
};

enum class TLayerMenu : uint8_t { Layer, Edit, Filter };
TLayerMenu MenuOf(TLayerCommand command);

class TLayerList {
public:
    TLayerList(ILayerListFace& face, IPanelHost& host, IMessageBoxes& boxes, const TLocalize& texts,
               const IClock& clock);

    // The list area got a new size.
    void Resize(int32_t width, int32_t height);
    // Composes and shows the list of the document; none: ClearList.
    void DrawLayerList(const TPaper* paper);
    // DrawLayerList of the active document window's document.
    void Redraw();
    void ClearList();
    void BlitList();
    // Draws the row of layer index at y into canvas.
    void DrawRow(const TPaper& paper, TTC& canvas, int32_t y, int32_t index) const;
    TLayerHit HitTest(const TPaper& paper, int32_t x, int32_t y) const;

    // Handlers, client points of the list area.
    void ButtonDown(int32_t x, int32_t y, bool ctrl);
    void MouseMove(int32_t x, int32_t y);
    void ButtonUp(int32_t x, int32_t y);
    // The button-up will not come (focus lost, window hidden, a popup took the
    // mouse): an opacity drag ends as at a button-up, a row drag without a move.
    void CancelDrags();
    // Called often while a row drag runs; scrolls every AutoScrollMs.
    void AutoScrollTick();
    // The user moved the scroll bar.
    void ScrollTo(int32_t position);

    // Menus: whether an item is enabled when its menu opens, and its handler.
    // The handler acts only while its command is available: a document window
    // is active and may record now (for the layer and edit menus: offline, in
    // recorder 0 too); the layer stack refuses what it cannot do.
    bool Available(TLayerCommand command) const;
    bool Enabled(TLayerCommand command) const;
    void Run(TLayerCommand command);

    bool RowDragging() const { return FRowDrag != 0; }
    bool OpacityDragging() const { return FOpacityDrag != 0; }
    int32_t ScrollPosition() const { return FScroll; }
    const TTCDC& ListCanvas() const { return FListCanvas; }

private:
    // The network session's layers per member, at least 1.
    int32_t PerMember() const;
    TLayerEdits Edits(TDocSession& session) const { return TLayerEdits(session, PerMember()); }
    void SetScroll(int32_t position, int32_t count);
    void EndOpacityDrag();
    void EndRowDrag(int32_t x, int32_t y);

    ILayerListFace& FFace;
    IPanelHost& FHost;
    IMessageBoxes& FBoxes;
    const TLocalize& FTexts;
    const IClock& FClock;

    int32_t FListHeight = LayerRowHeight;
    TTCDC FListCanvas{LayerRowWidth, LayerRowHeight};
    TTCDC FRowTemplate{RowTemplateWidth, LayerRowHeight};
    TTCDC FDragRowCanvas{LayerRowWidth, LayerRowHeight};
    TLayerIcons FIcons;
    uint8_t FOpacityDrag = 0;
    uint8_t FRowDrag = 0;
    int32_t FDragX = 0;
    int32_t FDragY = 0;
    int32_t FDragLayer = 0;
    // The drag's document window, and the opacity its layer had at the start.
    IPanelDocument* FDragDocument = nullptr;
    TWindowWatch FDragWindow;
    uint8_t FDragStartOpacity = 0;
    uint32_t FLastAutoScroll = 0;
    int32_t FScroll = 0;
    TLayerListBar FBar;
};

// The caption the update loop gives the window: MsgLayerMemory and the
// document's memory in KB.
std::string LayerMemoryCaption(const TLocalize& texts, int64_t memoryBytes);
// The status text: "Layer: u[KB] / Undo: v[KB]".
std::string LayerStatusText(int64_t usedBytes, int64_t undoBytes);

// The default top: the screen's available height less the window's height.
int32_t LayerDefaultTop(int32_t screenHeight, int32_t windowHeight);
// The default place, then LayerX, LayerY, LayerWidth and LayerHeight where present.
TWindowPlace ReadLayerPlace(const TSettingsStore& settings, int32_t screenHeight);
void WriteLayerPlace(TSettingsStore& settings, const TWindowPlace& place);

} // namespace velmora
