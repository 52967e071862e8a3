/*
 * Turns clicks, drags and menu commands on the layer list into TLayerEdits calls on the active
 * document's session, and composes the list picture off screen before copying it to the window.
 * The list runs top down from the highest layer index, so drawing and hit testing both count rows
 * from the end. A drag lives from ButtonDown through MouseMove to ButtonUp or CancelDrags, sharing
 * the drag fields and a watch on the document window it began in. An opacity drag changes the
 * layer live and is recorded only at its end; a row drag changes nothing until the drop.
 */
#include "app/core/LayerList.h"

#include "app/core/Localize.h"
#include "app/core/MessageBoxes.h"
#include "app/core/SettingsSchema.h"
#include "app/core/ToolWindowPlace.h"
#include "engine/Paper.h"
#include "engine/Pascal.h"
#include "platform/Clock.h"

#include <algorithm>

namespace velmora {

namespace {

// The ghost is blended at 200 of 255, then tinted red at 64 of 255, about a quarter.
constexpr uint32_t GhostTint = 0xFFFF0000;
constexpr uint8_t GhostOpacity = 200;
constexpr uint8_t GhostTintOpacity = 64;
// The ghost row's top left lies this far from the cursor.
constexpr int32_t GhostOffsetX = 87;
// 87 and 25 are half of the 175 by 50 row, rounded down, which centres the ghost on the cursor: at
// cursor (100, 60) it starts at (13, 35).
constexpr int32_t GhostOffsetY = 25;
// The gap that opens where a dragged row will land.
constexpr int32_t DropGap = 20;

} // namespace

// With 3 layers and no scroll the total is 150: y 0 gives (150 - 0 - 1) / 50 = 2, the top layer,
// and y 149 gives 0. The 64-bit sums keep large scrolls and counts from overflowing. A point above
// the list or below the last row gives Row -1.
TLayerHit LayerHitTest(int32_t count, int32_t scroll, int32_t x, int32_t y) {
    if (y < 0 || count < 1) return {};
    const int64_t listY = int64_t(y) + scroll;
    const int64_t total = int64_t(count) * LayerRowHeight;
    if (listY < 0 || listY >= total) return {};
    return {int32_t((total - listY - 1) / LayerRowHeight), x, int32_t(listY % LayerRowHeight)};
}

// x 116 gives 0, x 141 gives 127 and x 164 gives 244. From x 165 on (49 / 50 = 0.98) the value
// jumps to 255, so full opacity is reached at the ramp's last column.
uint8_t OpacityFromX(int32_t x) {
    double t = (x - 116) / 50.0;
    if (t < 0) t = 0;
    if (t >= 0.98) t = 1;
    return uint8_t(Trunc(t * 255.0));
}

// Available depends on this split: a command that falls to the default counts as a filter and is
// then allowed in a network document too.
TLayerMenu MenuOf(TLayerCommand command) {
    switch (command) {
    case TLayerCommand::NewMultiply:
    case TLayerCommand::NewAdd:
    case TLayerCommand::NewSubtract:
    case TLayerCommand::Delete:
        return TLayerMenu::Layer;
    case TLayerCommand::Combine:
    case TLayerCommand::Copy:
    case TLayerCommand::CombineLower:
        return TLayerMenu::Edit;
    default:
        return TLayerMenu::Filter;
    }
}

// The five collaborators are held by reference and must outlive the list. Icons and row template
// are drawn once here and only copied by DrawRow.
TLayerList::TLayerList(ILayerListFace& face, IPanelHost& host, IMessageBoxes& boxes,
                       const TLocalize& texts, const IClock& clock)
    : FFace(face), FHost(host), FBoxes(boxes), FTexts(texts), FClock(clock),
      FIcons(MakeLayerIcons()) {
    MakeRowTemplate(FRowTemplate);
}

// DrawRow divides by this number, so a host answer of 0 must not get through.
int32_t TLayerList::PerMember() const {
    return std::max(FHost.LayersPerMember(), 1);
}

// The list height may be 0 but the canvas keeps at least one pixel each way. Nothing is redrawn
// here, and the scroll position is fitted to the new height by the next DrawLayerList.
void TLayerList::Resize(int32_t width, int32_t height) {
    FListHeight = std::max(height, 0);
    FListCanvas.SetSize(std::max(width, 1), std::max(FListHeight, 1));
}

TLayerHit TLayerList::HitTest(const TPaper& paper, int32_t x, int32_t y) const {
    return paper.HasCanvas() ? LayerHitTest(paper.Layers->GetCount(), FScroll, x, y) : TLayerHit{};
}

// Five layers in a list 100 high give a limit of 250 - 100 = 150. When all rows fit, the limit is
// 0 rather than negative, since clamp needs its bounds in order.
void TLayerList::SetScroll(int32_t position, int32_t count) {
    const int32_t limit = std::max<int32_t>(count * LayerRowHeight - FListHeight, 0);
    FScroll = std::clamp(position, 0, limit);
}

void TLayerList::ClearList() {
    FScroll = 0;
    FBar.Enabled = false;
    FBar.Position = 0;
    FFace.ShowScrollBar(FBar);
    FListCanvas.Fill(LayerListGrey);
    BlitList();
}

void TLayerList::BlitList() {
    FListCanvas.DrawToWindow(FFace.ListSurface(), 0, 0, false);
}

void TLayerList::Redraw() {
    IPanelDocument* doc = FHost.ActiveDocument();
    DrawLayerList(doc != nullptr ? &doc->Session().FPaper : nullptr);
}

// Also runs during drags, taking the gap and the ghost from the drag fields, so each mouse move
// repaints the whole list.
void TLayerList::DrawLayerList(const TPaper* paper) {
    if (paper == nullptr || !paper->HasCanvas()) {
        ClearList();
        return;
    }
    const int32_t n = paper->Layers->GetCount();
    FBar.Max = n * LayerRowHeight;
    FBar.PageSize = FListHeight;
    FBar.Enabled = FListHeight < n * LayerRowHeight;
    // The scroll position is settled before the hit test and the row positions below, which both
    // use it; layers may have gone since the last draw.
    if (FBar.Enabled)
        SetScroll(FScroll, n);
    else
        FScroll = 0;
    FBar.Position = FScroll;
    FFace.ShowScrollBar(FBar);

    int32_t target = -1;
    if (FRowDrag != 0) target = HitTest(*paper, FDragX, FDragY).Row;
    // Over its own row the dragged layer would not move, so neither gap nor ghost appears there.
    const bool dragShown = target >= 0 && target != FDragLayer;

    FListCanvas.Fill(LayerListGrey);
    for (int32_t i = 0; i < n; ++i) {
        // The inverse of LayerHitTest: with 3 layers scrolled by 10, layer 2 lies at y -10 and
        // layer 0 at y 90.
        int32_t y = (n - 1 - i) * LayerRowHeight - FScroll;
        // The gap opens on the side where the row will land. Dragging layer 3 onto 1 lifts rows 1
        // and up, leaving the gap below row 1; dragging 0 onto 2 lowers rows 2 and down, leaving
        // it above row 2.
        if (dragShown && FDragLayer > target && i >= target) y -= DropGap;
        if (dragShown && FDragLayer < target && i <= target) y += DropGap;
        DrawRow(*paper, FListCanvas, y, i);
    }
    if (dragShown) {
        // The row is drawn complete on its own canvas first, so that it can be blended over the
        // list as one picture.
        DrawRow(*paper, FDragRowCanvas, 0, FDragLayer);
        const int32_t gx = FDragX - GhostOffsetX, gy = FDragY - GhostOffsetY;
        FDragRowCanvas.DrawTo(FListCanvas, gx, gy, GhostOpacity);
        FListCanvas.BlendFillRect(gx, gy, LayerRowWidth, LayerRowHeight, GhostTint,
                                  GhostTintOpacity);
    }
    BlitList();
}

// The x zones are tested from left to right, each test relying on the earlier ones having
// returned. Eye and mode clicks act at once on any row, while the opacity zone works on the active
// row alone.
void TLayerList::ButtonDown(int32_t x, int32_t y, bool ctrl) {
    IPanelDocument* doc = FHost.ActiveDocument();
    if (doc == nullptr || FOpacityDrag != 0 || FRowDrag != 0) return;
    TDocSession& session = doc->Session();
    if (session.FReplaying || !session.MayRecordEdit() || x < 0) return;
    TPaper& paper = session.FPaper;
    const int32_t i = HitTest(paper, x, y).Row;
    if (i < 0) return;
    TLayerEdits edits = Edits(session);
    if (x <= EyeZoneRight) {
        if (ctrl ? edits.SoloVisible(i) : edits.ToggleVisible(i)) FHost.RefreshDocument();
        return;
    }
    if (x <= ModeZoneRight) {
        if (edits.CycleMode(i)) FHost.RefreshDocument();
        return;
    }
    if (x > BodyZoneRight) return;
    const int32_t active = paper.Layers->GetActiveIndex();
    // On a row that is not active, a press in the opacity zone falls through and only selects the
    // layer.
    if (i == active && x >= OpacityZoneLeft && x <= OpacityZoneRight) {
        FOpacityDrag = 1;
        FDragLayer = i;
        FDragStartOpacity = paper.Layers->GetOpacity(i);
        FDragDocument = doc;
        // The document pointer is kept together with a watch on its window, which is asked before
        // the pointer is used again at the end of the drag.
        FDragWindow.Set(&doc->Identity());
        return;
    }
    if (i != active) {
        // The press that activates a row starts no drag; moving it takes a second press. Networked
        // documents start none, because a move is a structural edit and those are offline only.
        edits.Select(i);
    } else if (!edits.Networked()) {
        FRowDrag = 1;
        FDragX = x;
        FDragY = y;
        FDragLayer = i;
        FDragDocument = doc;
        FDragWindow.Set(&doc->Identity());
        // Starting the clock here delays the first auto-scroll step by at least AutoScrollMs.
        FLastAutoScroll = FClock.NowMs();
    }
    DrawLayerList(&paper);
}

void TLayerList::MouseMove(int32_t x, int32_t y) {
    IPanelDocument* doc = FHost.ActiveDocument();
    if (doc == nullptr || doc->Session().FReplaying) return;
    // A drag does not follow the list into another document.
    if ((FOpacityDrag != 0 || FRowDrag != 0) && !FDragWindow.Is(&doc->Identity())) CancelDrags();
    TPaper& paper = doc->Session().FPaper;
    // Changes the layer without recording an event; EndOpacityDrag records the final value or puts
    // the old one back.
    if (FOpacityDrag != 0) paper.Layers->DragOpacity(FDragLayer, OpacityFromX(x));
    if (FRowDrag != 0) {
        FDragX = x;
        FDragY = y;
    }
    DrawLayerList(&paper);
}

// Works on the document the drag began in, even when another one is active by now. The drag state
// is cleared first, and a closed window ends the drag without touching its document.
void TLayerList::EndOpacityDrag() {
    FOpacityDrag = 0;
    IPanelDocument* doc = FDragWindow.Alive() ? FDragDocument : nullptr;
    FDragDocument = nullptr;
    FDragWindow.Clear();
    if (doc == nullptr) return;
    TDocSession& session = doc->Session();
    // An opacity that cannot be recorded is not kept.
    if (!Edits(session).CommitOpacity(FDragLayer))
        session.FPaper.Layers->DragOpacity(FDragLayer, FDragStartOpacity);
    doc->RecompositeAll();
}

// The drop counts only while the drag's document is still the active one, since the hit test uses
// the scroll position of the list now shown.
void TLayerList::EndRowDrag(int32_t x, int32_t y) {
    FRowDrag = 0;
    IPanelDocument* doc = FDragWindow.Alive() ? FDragDocument : nullptr;
    FDragDocument = nullptr;
    FDragWindow.Clear();
    if (doc == nullptr || doc != FHost.ActiveDocument()) return;
    TDocSession& session = doc->Session();
    const int32_t target = HitTest(session.FPaper, x, y).Row;
    if (target < 0 || target == FDragLayer) return;
    if (Edits(session).Move(FDragLayer, target)) FHost.RefreshDocument();
}

// At most one drag runs, as ButtonDown refuses to start a second. The list is drawn after the
// flags are cleared, which removes the gap and the ghost.
void TLayerList::ButtonUp(int32_t x, int32_t y) {
    if (FRowDrag != 0) EndRowDrag(x, y);
    if (FOpacityDrag != 0) EndOpacityDrag();
    IPanelDocument* doc = FHost.ActiveDocument();
    if (doc != nullptr && !doc->Session().FReplaying) DrawLayerList(&doc->Session().FPaper);
}

void TLayerList::CancelDrags() {
    if (FOpacityDrag == 0 && FRowDrag == 0) return;
    if (FOpacityDrag != 0) EndOpacityDrag();
    FRowDrag = 0;
    FDragDocument = nullptr;
    FDragWindow.Clear();
    Redraw();
}

void TLayerList::AutoScrollTick() {
    if (FRowDrag == 0) return;
    const uint32_t now = FClock.NowMs();
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x60
    // is 112 ms.
    if (uint32_t(now - FLastAutoScroll) < AutoScrollMs) return;
    FLastAutoScroll = now;
    IPanelDocument* doc = FHost.ActiveDocument();
    if (doc == nullptr || doc->Session().FReplaying) return;
    const TPaper& paper = doc->Session().FPaper;
    if (!paper.HasCanvas()) return;
    // At either end SetScroll clamps to the same position, and the redraw is skipped.
    const int32_t before = FScroll;
    if (FDragY < 0) SetScroll(FScroll - AutoScrollStep, paper.Layers->GetCount());
    if (FDragY > FListHeight) SetScroll(FScroll + AutoScrollStep, paper.Layers->GetCount());
    if (FScroll != before) DrawLayerList(&paper);
}

void TLayerList::ScrollTo(int32_t position) {
    IPanelDocument* doc = FHost.ActiveDocument();
    if (doc == nullptr || !doc->Session().FPaper.HasCanvas()) return;
    const TPaper& paper = doc->Session().FPaper;
    SetScroll(position, paper.Layers->GetCount());
    DrawLayerList(&paper);
}

bool TLayerList::Available(TLayerCommand command) const {
    IPanelDocument* doc = FHost.ActiveDocument();
    if (doc == nullptr) return false;
    TDocSession& session = doc->Session();
    if (session.FReplaying || !session.MayRecordEdit()) return false;
    return MenuOf(command) == TLayerMenu::Filter || Edits(session).MayRecordStructural();
}

bool TLayerList::Enabled(TLayerCommand command) const {
    if (!Available(command)) return false;
    // Available has already made sure that there is an active document.
    const TLayerMng& layers = *FHost.ActiveDocument()->Session().FPaper.Layers;
    switch (command) {
    case TLayerCommand::NewMultiply:
    case TLayerCommand::NewAdd:
    case TLayerCommand::NewSubtract:
    case TLayerCommand::Copy:
        return layers.CanAdd();
    case TLayerCommand::Delete:
        return layers.CanDelete();
    case TLayerCommand::Combine:
        return layers.CanMergeVisible();
    case TLayerCommand::CombineLower:
        return layers.CanMergeDown(layers.GetActiveIndex());
    default:
        return true;
    }
}

void TLayerList::Run(TLayerCommand command) {
    if (!Available(command)) return;
    // The session is looked up at each use, not kept, because another document may be active once
    // a modal box closes.
    const auto session = [this]() -> TDocSession& { return FHost.ActiveDocument()->Session(); };
    // A question shows a modal box: the state is asked again after it.
    const auto confirmed = [&](const std::string& question) {
        return FBoxes.Question(question) && Available(command);
    };
    switch (command) {
    case TLayerCommand::NewMultiply:
    case TLayerCommand::NewAdd:
    case TLayerCommand::NewSubtract: {
        // Relies on the three New commands standing in mode order: NewSubtract gives 2 - 0 = 2.
        const uint8_t mode = uint8_t(uint8_t(command) - uint8_t(TLayerCommand::NewMultiply));
        Edits(session()).Add(mode);
        Redraw();
        FHost.ActivateMainWindow();
        return;
    }
    case TLayerCommand::Delete: {
        // This busy scope spans the question as well; the two merges open theirs only after the
        // answer.
        const TBusyScope busy(FHost);
        if (!confirmed(FTexts.Texts().MsgNoUndoConfirm)) return;
        if (Edits(session()).DeleteActive()) FHost.RefreshDocument();
        FHost.ActivateMainWindow();
        return;
    }
    case TLayerCommand::Combine: {
        if (!confirmed(MsgCombineConfirm)) return;
        const TBusyScope busy(FHost);
        const TMergeResult result = Edits(session()).MergeVisible();
        if (result == TMergeResult::ModesDiffer)
            FBoxes.Warning(MsgCombineModesDiffer, CaptionWarning);
        // ModesDiffer refreshes too: the layers are unchanged, but the event was recorded and the
        // undo rings were cleared.
        if (result != TMergeResult::Refused) FHost.RefreshDocument();
        FHost.ActivateMainWindow();
        return;
    }
    case TLayerCommand::Copy: {
        const TBusyScope busy(FHost);
        if (Edits(session()).DuplicateActive()) FHost.RefreshDocument();
        FHost.ActivateMainWindow();
        return;
    }
    case TLayerCommand::CombineLower: {
        if (!confirmed(MsgCombineConfirm)) return;
        const TBusyScope busy(FHost);
        if (Edits(session()).MergeActiveDown()) FHost.RefreshDocument();
        FHost.ActivateMainWindow();
        return;
    }
    case TLayerCommand::FlipVertical:
    case TLayerCommand::FlipHorizontal:
    case TLayerCommand::Negate:
    case TLayerCommand::Rotate180: {
        // Both enums list the filters in the same order, so Negate gives 9 - 7 = 2. Reordering one
        // without the other would run the wrong filter.
        const auto filter = TLayerFilter(uint8_t(command) - uint8_t(TLayerCommand::FlipVertical));
        {
            // The inner block ends the busy scope before the main window is activated.
            const TBusyScope busy(FHost);
            if (Edits(session()).Filter(filter)) FHost.RefreshDocument();
        }
        // After the vertical flip the layer window stays the active window.
        if (command != TLayerCommand::FlipVertical) FHost.ActivateMainWindow();
        return;
    }
    case TLayerCommand::Count:
        return;
    }
}

// Whole KB, rounded down: 1536 bytes show as 1KB, 1023 as 0KB.
std::string LayerMemoryCaption(const TLocalize& texts, int64_t memoryBytes) {
    return texts.Texts().MsgLayerMemory + std::to_string(memoryBytes / 1024) + "KB";
}

std::string LayerStatusText(int64_t usedBytes, int64_t undoBytes) {
    return "Layer: " + std::to_string(usedBytes / 1024) +
           "[KB] / Undo: " + std::to_string(undoBytes / 1024) + "[KB]";
}

int32_t LayerDefaultTop(int32_t screenHeight, int32_t windowHeight) {
    return screenHeight - windowHeight;
}

// Without a stored position the window goes to the bottom left: a screen height of 1040 gives top
// 1040 - 169 = 871. The default height is used for this, not the stored one.
TWindowPlace ReadLayerPlace(const TSettingsStore& settings, int32_t screenHeight) {
    const TPoint at = StoredPosition(settings, setting::LayerX, setting::LayerY,
                                     {0, LayerDefaultTop(screenHeight, LayerWindowHeight)});
    return {at.X, at.Y, settings.Get(setting::LayerWidth), settings.Get(setting::LayerHeight)};
}

void WriteLayerPlace(TSettingsStore& settings, const TWindowPlace& place) {
    StorePosition(settings, setting::LayerX, setting::LayerY, {place.Left, place.Top});
    settings.Write(setting::LayerWidth, place.Width);
    settings.Write(setting::LayerHeight, place.Height);
}

} // namespace velmora
