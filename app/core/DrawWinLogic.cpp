/*
 * Turns the window's mouse, wheel, key and lifetime events into tool state calls, session edits
 * and repaints. Tool input is ignored without a canvas, while the wheel and Alt counters still
 * run. Edits go to the session, and most return the box to rebuild and paint, or nothing when
 * refused. View changes read the bar positions from the widget, compute a layout and write it back
 * before painting. The session lives from FormCreate to FormDestroy, and helpers such as Frame,
 * Layout and ClientToImage rely on it being there.
 */
#include "app/core/DrawWinLogic.h"

#include "app/core/KeyCodes.h"
#include "app/core/Localize.h"
#include "app/core/MessageBoxes.h"
#include "app/core/ToolMode.h"
#include "engine/SelectMng.h"
#include "engine/TrueCnvs.h"
#include "platform/Clock.h"
#include "platform/CursorPos.h"

namespace velmora {

namespace {

// The hourglass for one scope.
class TBusy {
public:
    explicit TBusy(IDrawWinWidget& widget) : FWidget(widget) { FWidget.SetBusy(true); }
    // Runs on every way out of the scope, early returns included, so the hourglass cannot stay on.
    ~TBusy() { FWidget.SetBusy(false); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    IDrawWinWidget& FWidget;
};

} // namespace

TDrawWinLogic::TDrawWinLogic(IDrawWinWidget& widget, TDrawWinServices& services)
    : FWidget(widget), FServices(services) {}

// The tool state holds a plain pointer to its active window, so it must be dropped here too in
// case FormDestroy did not run.
TDrawWinLogic::~TDrawWinLogic() {
    if (FServices.Tools != nullptr && FServices.Tools->ActiveWindow() == this)
        FServices.Tools->SetActiveWindow(nullptr);
}

// The new session has no canvas yet, so InputTools returns null until the window's creator gives
// it one.
void TDrawWinLogic::FormCreate() {
    FSession = std::make_unique<TDocSession>();
    FDownX = 0;
    FDownY = 0;
    FSkipMouseDown = false;
    FPenArmed = false;
    FAlt = TAltTap();
    FWheel.Reset();
    FWidget.SetCursor(CursorPoint2);
}

void TDrawWinLogic::FormDestroy() {
    if (FServices.Tools != nullptr && FServices.Tools->ActiveWindow() == this)
        FServices.Tools->SetActiveWindow(nullptr);
    FWidget.ShowNormal();
    if (FSession) {
        // Called while the session still exists, so the handler can still reach the document
        // through the window; after the reset below Paper() would have nothing to refer to.
        if (FServices.NetworkWindowDestroyed) FServices.NetworkWindowDestroyed(*this);
        FSession.reset();
        // The drive of the tick is decided anew from the windows that stay.
        if (FServices.SetUpdateMode) FServices.SetUpdateMode(true);
    }
    if (FServices.ClearLayerList) FServices.ClearLayerList();
    if (FServices.ClearPreview) FServices.ClearPreview();
}

// True lets the window close. A network handler that returns true has taken the close over, so the
// answer is then false; it is not asked when the user declines the question.
bool TDrawWinLogic::FormClose() {
    if (!FServices.Boxes.Question(FServices.Texts.Texts().MsgCloseConfirm)) return false;
    return !(FServices.TakeNetworkClose && FServices.TakeNetworkClose(*this));
}

void TDrawWinLogic::FormActivate() {
    if (FServices.SetUpdateMode) FServices.SetUpdateMode(true);
}

void TDrawWinLogic::ScrollBarScroll() {
    // Laid out at the new positions first, so the preview's frame shows them.
    RefreshView();
    UpdatePreview();
}

// The gate of the tool input: null without a session, without a canvas or without a tool state,
// and the handlers then stop.
TToolMode* TDrawWinLogic::InputTools() {
    if (!FSession || !FSession->FPaper.HasCanvas()) return nullptr;
    return FServices.Tools;
}

TPaintSize TDrawWinLogic::ClientSize() const {
    return FWidget.Client().ClientSize();
}

// Built anew for each use, since the client size, the picture size and the window state can change
// between calls. The caller must have checked FSession.
TViewFrame TDrawWinLogic::Frame() const {
    const TPaintSize client = ClientSize();
    const TPaper& paper = FSession->FPaper;
    return {FServices.Screen, client.Width,      client.Height,
            paper.GetWidth(), paper.GetHeight(), FWidget.IsNormalState()};
}

// The widget's bars hold the scroll state between calls: their positions go in, and the ranges and
// positions worked out by LayoutView go back. The margin bands are filled here because the paint
// calls that follow draw the picture.
void TDrawWinLogic::Layout() {
    TViewLayout layout;
    layout.HBar.Position = FWidget.HBarPosition();
    layout.VBar.Position = FWidget.VBarPosition();
    LayoutView(Paper().View, Frame(), layout);
    FWidget.ApplyBars(layout);
    IPaintTarget& client = FWidget.Client();
    for (int32_t i = 0; i < layout.Bands.Count; ++i) {
        const auto& r = layout.Bands.Rects[std::size_t(i)];
        client.FillRect({r.X, r.Y, r.W, r.H}, MarginColor);
    }
}

TPoint TDrawWinLogic::ClientToImage(int32_t x, int32_t y) const {
    const TPaintSize client = ClientSize();
    // ScreenToImage rewrites x and y in place, taking the turn of the view into account, unlike
    // ZoomPoint.
    FSession->FPaper.View.ScreenToImage(client.Width, client.Height, x, y);
    return {x, y};
}

// Layout comes first because painting uses the margins and scroll position it sets. The composite
// is shown as it stands; after a change to the layers use RecompositeAll or RecompositeRect.
void TDrawWinLogic::RefreshView() {
    if (!FSession) return;
    Layout();
    Paper().PaintWindow(&FWidget.Client());
}

void TDrawWinLogic::RefreshRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!FSession) return;
    Layout();
    Paper().PaintRect(&FWidget.Client(), x, y, w, h);
}

void TDrawWinLogic::RecompositeAll() {
    if (!FSession) return;
    Paper().Recomposite();
    Layout();
    Paper().PaintWindow(&FWidget.Client());
    Paper().UpdateThumbnail();
}

// The box is in image pixels. The composite must be rebuilt before the paint, which reads from it.
void TDrawWinLogic::RecompositeRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!FSession) return;
    Paper().RecompositeRect(x, y, w, h);
    Paper().UpdateThumbnailRect(x, y, w, h);
    Layout();
    Paper().PaintRect(&FWidget.Client(), x, y, w, h);
}

void TDrawWinLogic::ResetRotation() {
    if (!FSession) return;
    TViewLayout layout;
    layout.HBar.Position = FWidget.HBarPosition();
    layout.VBar.Position = FWidget.VBarPosition();
    // The qualified name reaches the free function, which this member hides. The bars are written
    // only when the view was turned, and nothing is painted here.
    if (velmora::ResetRotation(Paper().View, Frame(), layout)) FWidget.ApplyBars(layout);
}

void TDrawWinLogic::UndoActiveLayer() {
    if (!FSession) return;
    const std::optional<TRect> box = FSession->UndoActiveLayer();
    // Only a refused undo stops here. An empty undo ring still gives a box, all zero, which passes
    // through the calls below.
    if (!box) return;
    TPaper& paper = Paper();
    paper.RecompositeRect(box->X, box->Y, box->W, box->H);
    paper.UpdateThumbnailRect(box->X, box->Y, box->W, box->H);
    paper.PaintRect(&FWidget.Client(), box->X, box->Y, box->W, box->H);
}

void TDrawWinLogic::CenterOn(bool refit, int32_t x, int32_t y) {
    if (!FSession) return;
    // A local copy: with refit the free CenterOn puts the fitted client size into it, and the
    // widget is sized from it below.
    TViewFrame frame = Frame();
    TViewLayout layout;
    layout.HBar.Position = FWidget.HBarPosition();
    layout.VBar.Position = FWidget.VBarPosition();
    velmora::CenterOn(Paper().View, frame, refit, x, y, layout);
    if (refit && frame.Normal) FWidget.SetClientSize(frame.ClientWidth, frame.ClientHeight);
    FWidget.ApplyBars(layout);
    FWidget.SetCaption(Paper().GetTitle());
    if (FServices.RedrawBrushWindow) FServices.RedrawBrushWindow();
    // Lays out once more from the bars just applied and the client size the widget really has,
    // then paints.
    RefreshView();
}

void TDrawWinLogic::ZoomInAt(bool refit, int32_t x, int32_t y) {
    // The level changes here, before CenterOn, because centring works with the new scale. At the
    // last level nothing is moved or painted.
    if (!FSession || !Paper().View.ZoomIn()) return;
    CenterOn(refit, x, y);
}

void TDrawWinLogic::ZoomOutAt(bool refit, int32_t x, int32_t y) {
    if (!FSession || !Paper().View.ZoomOut()) return;
    CenterOn(refit, x, y);
}

void TDrawWinLogic::ResetZoomAt(bool refit, int32_t x, int32_t y) {
    if (!FSession) return;
    Paper().View.ResetZoom();
    CenterOn(refit, x, y);
}

TPoint TDrawWinLogic::ZoomPoint(int32_t x, int32_t y) const {
    return velmora::ZoomPoint(FSession->FPaper.View, x, y);
}

TPoint TDrawWinLogic::ScrollPositions() const {
    return {FWidget.HBarPosition(), FWidget.VBarPosition()};
}

void TDrawWinLogic::SetScrollPositions(int32_t horizontal, int32_t vertical) {
    FWidget.SetBarPositions(horizontal, vertical);
}

void TDrawWinLogic::UpdatePreview() {
    if (FServices.UpdatePreview) FServices.UpdatePreview();
}

void TDrawWinLogic::MoveActiveLayer(int32_t dx, int32_t dy) {
    if (!FSession) return;
    TBusy busy(FWidget);
    // The returned box is not needed, as the whole composite and thumbnail are rebuilt whether or
    // not the move was refused. Painting is left to EndLayerMove.
    FSession->OffsetLayer(dx, dy);
    Paper().Recomposite();
    Paper().UpdateThumbnail();
}

void TDrawWinLogic::MouseDown(TMouseButton button, int32_t x, int32_t y) {
    TToolMode* tools = InputTools();
    if (tools == nullptr) return;
    // Set by DoubleClick: one press is swallowed, so it does not start a new shape right after a
    // polygon was closed.
    if (FSkipMouseDown) {
        FSkipMouseDown = false;
        return;
    }
    // Kept in client pixels for MouseUp, which compares them to tell a click from a drag.
    FDownX = x;
    FDownY = y;
    const TScreenPoint p = FServices.Cursor.CursorPos();
    // The shape being drawn belongs to the tool state's active window.
    const bool ownShape = tools->ActiveWindow() == this;
    if (button == TMouseButton::Left) {
        FPenArmed = true;
        tools->BeginHandScroll(p);
        tools->BeginRotate(p);
        tools->BeginBrushSize(p, FServices.Brush.Width);
        // During a replay the view can still be scrolled and turned and the brush sized, but no
        // layer move or shape is started.
        if (!FSession->FReplaying) {
            tools->BeginLayerMove(p);
            if (ownShape) {
                // Shape points are kept in image pixels, so they stay on the picture when the view
                // scrolls or zooms.
                const TPoint q = ClientToImage(x, y);
                tools->AddPolygonPoint(q);
                tools->StartLine(q);
                tools->StartRect(q);
            }
        }
    } else if (button == TMouseButton::Right && ownShape) {
        tools->RemoveLastPoint();
        // The repaint wipes the old rubber band before the shortened shape is drawn to the
        // pointer.
        RefreshView();
        tools->DrawRubberBand(*this, x, y);
    }
    const bool pick = (button == TMouseButton::Right && tools->Tool() == ToolKind::Pen) ||
                      (button == TMouseButton::Left && tools->Tool() == ToolKind::Eyedropper);
    if (pick) {
        const TPoint q = ClientToImage(x, y);
        // PickColor stands first so that the colour is taken even when no callback is set.
        if (FSession->PickColor(FServices.Brush, q.X, q.Y, tools->IsCtrlDown()) &&
            FServices.BrushColorChanged)
            FServices.BrushColorChanged();
    }
    if (tools->IsCtrlDown() && tools->IsSpaceDown()) {
        // The unturned mapping, because CenterOn takes its point in the same terms.
        const TPoint q = ZoomPoint(x, y);
        if (tools->IsAltDown())
            ZoomOutAt(false, q.X, q.Y);
        else
            ZoomInAt(false, q.X, q.Y);
    }
}

void TDrawWinLogic::MouseMove(int32_t x, int32_t y) {
    TToolMode* tools = InputTools();
    if (tools == nullptr) return;
    tools->UpdateCursor(*this);
    if (tools->ActiveWindow() == this) tools->DrawRubberBand(*this, x, y);
    IPenInput* pen = FServices.PenInput;
    // With the tablet in context the mouse messages are not passed on to the pen input.
    if (pen == nullptr || pen->TabletInContext()) return;
    if (FPenArmed)
        pen->PenMove(*this, x, y, 1.0f, 1.0f, false);
    else
        pen->PenUp(*this, x, y, 1.0f, false);
}

void TDrawWinLogic::EndLayerMove(TToolMode& tools) {
    // MoveActiveLayer rebuilds the composite without painting it, so a finished move needs this
    // repaint. Both MouseUp and KeyUp can end a move.
    if (tools.EndLayerMove(*this)) RefreshView();
}

void TDrawWinLogic::CommitLine(TToolMode& tools, int32_t x, int32_t y) {
    TBusy busy(FWidget);
    // The first point was stored at the press, already in image pixels; the second comes from the
    // release. A refused line needs no case of its own, since the repaint below removes the band
    // either way.
    const TPoint a = tools.GetPoints()[0];
    const TPoint b = ClientToImage(x, y);
    FSession->DrawLine(FServices.Brush, &FWidget.Client(), a.X, a.Y, b.X, b.Y);
    RefreshView();
    tools.ClearShape();
}

void TDrawWinLogic::CommitRect(TToolMode& tools, int32_t x, int32_t y) {
    TBusy busy(FWidget);
    const TPoint a = tools.GetPoints()[0];
    const TPoint b = ClientToImage(x, y);
    const std::optional<TRect> box =
        tools.FillVariant() != 0 ? FSession->FillRect(a.X, a.Y, b.X, b.Y, FServices.Brush.Color)
                                 : FSession->EraseRect(a.X, a.Y, b.X, b.Y);
    // Safe to clear by now because the first corner was copied by value. A fill variant of 0
    // erases, any other fills.
    tools.ClearShape();
    if (box)
        RecompositeRect(box->X, box->Y, box->W, box->H);
    else
        RefreshView(); // nothing recorded: the band goes
}

void TDrawWinLogic::MouseUp(TMouseButton, int32_t x, int32_t y) {
    TToolMode* tools = InputTools();
    if (tools == nullptr) return;
    // Comes before the click test below, whose early return would otherwise leave the pen without
    // its PenUp.
    if (FPenArmed && FServices.PenInput != nullptr)
        FServices.PenInput->PenUp(*this, x, y, 0.0f, false);
    const bool ownShape = tools->ActiveWindow() == this;
    // A rectangle or line released exactly where it was pressed is a plain click: it clears the
    // current selection slot and drops the single point instead of recording an empty shape.
    if (ownShape && x == FDownX && y == FDownY && (tools->IsRectTool() || tools->IsLineTool()) &&
        tools->PointCount() == 1) {
        TSelectMng& selection = *Paper().Selection;
        selection.Clear(selection.GetCurrentIndex());
        tools->ClearShape();
        RefreshView();
        FPenArmed = false;
        return;
    }
    tools->EndHandScroll();
    tools->EndRotate();
    EndLayerMove(*tools);
    tools->EndBrushSize();
    if (ownShape && tools->IsLineTool() && tools->ShapeReady()) CommitLine(*tools, x, y);
    if (ownShape && tools->IsRectTool() && tools->ShapeReady()) CommitRect(*tools, x, y);
    // Runs after the drags have ended and the shape is committed, so the modes and the cursor
    // follow the final state.
    tools->UpdateKeyModes();
    tools->UpdateCursor(*this);
    FPenArmed = false;
}

void TDrawWinLogic::DoubleClick(int32_t, int32_t) {
    TToolMode* tools = InputTools();
    // ClosePolygon is tested last because it acts on the shape, which must belong to this window.
    if (tools == nullptr || tools->ActiveWindow() != this || !tools->ClosePolygon()) return;
    TBusy busy(FWidget);
    FSkipMouseDown = true;
    if (tools->ShapeReady()) {
        // The points stay in the tool state's own storage, so ClearShape must wait until the
        // session has used them.
        const TPoint* points = tools->GetPoints();
        const int32_t n = tools->PointCount();
        const std::optional<TRect> box =
            tools->FillVariant() != 0 ? FSession->FillPolygon(points, n, FServices.Brush.Color)
                                      : FSession->ErasePolygon(points, n);
        tools->ClearShape();
        if (box)
            RecompositeRect(box->X, box->Y, box->W, box->H);
        else
            RefreshView(); // nothing recorded: the band goes
    } else {
        tools->ClearShape();
        RefreshView();
    }
}

void TDrawWinLogic::Wheel(int32_t delta, int32_t x, int32_t y) {
    // Counted before the canvas test, so the rest stays in step with the wheel even when nothing
    // can be zoomed.
    const int32_t steps = FWheel.Add(delta);
    if (steps == 0 || !FSession || !FSession->FPaper.HasCanvas()) return;
    // Taken once, before the loops: each step moves the view, and a point worked out again would
    // drift. A delta of -240 with no rest gives steps -2 and two levels in, both centred on this
    // point.
    const TPoint q = ZoomPoint(x, y);
    for (int32_t i = steps; i < 0 && Paper().View.CanZoomIn(); ++i) ZoomInAt(false, q.X, q.Y);
    for (int32_t i = steps; i > 0 && Paper().View.CanZoomOut(); --i) ZoomOutAt(false, q.X, q.Y);
}

void TDrawWinLogic::KeyDown(int key, const std::function<void()>& forward) {
    // Noted before forward and the canvas test, so every Alt key-down counts, whatever the
    // forwarded key does.
    if (key == KeyAlt) FAlt.KeyDown(FServices.Clock.NowMs());
    if (forward) forward();
    // Asked after forward, so a canvas that the forwarded key added or removed is taken into
    // account.
    if (TToolMode* tools = InputTools()) {
        tools->UpdateKeyModes();
        tools->UpdateCursor(*this);
    }
}

void TDrawWinLogic::KeyUp(int key) {
    // Also done without a canvas, because KeyUp sets the count back to 0; a skipped call would
    // spoil the next tap.
    const bool tap = key == KeyAlt && FAlt.KeyUp(FServices.Clock.NowMs());
    TToolMode* tools = InputTools();
    if (tools == nullptr) return;
    tools->EndHandScroll();
    if (tap) {
        // ResetRotation only sets the view and the bars, so the repaint follows, and the preview
        // comes last to show the final view.
        ResetRotation();
        RefreshView();
        UpdatePreview();
    }
    EndLayerMove(*tools);
    tools->UpdateKeyModes();
    tools->UpdateCursor(*this);
}

} // namespace velmora
