/*
 * Turns pen, mouse and tablet input into strokes that are painted and recorded together. PenMove
 * begins a stroke and adds points to it, PenUp and EndOpenStroke close it through EndStrokeAt, and
 * TabletMessage feeds the first two from decoded packets. FStrokeWindow ties them together: it is
 * set only once the recorder has accepted a stroke, and the stroke is finished in that window even
 * if another has become active.
 */
#include "app/core/PenInput.h"

#include "app/core/MainLogic.h"
#include "app/core/PenWin2.h"
#include "app/core/Shortcuts.h"
#include "app/core/WinTab32.h"
#include "engine/Pascal.h"
#include "engine/Stroke.h"

#include <cmath>

namespace velmora {

float StrokeSpacing(int32_t zoomLevel, const TStroke& brush) {
    float threshold = 2.0f;
    if (zoomLevel == -2)
        threshold = 4.0f;
    else if (zoomLevel == -1)
        threshold = 3.0f;
    // The width rule comes last and so replaces the zoom rule: a dab size of 8 gives 8 / 4 + 2 = 4
    // at any zoom level.
    if (brush.Width > 5.0f) threshold = brush.GetSizeAt(brush.GetPressure(0)) / 4.0f + 2.0f;
    return threshold;
}

bool KeepsStrokePoint(int32_t zoomLevel, const TStroke& brush, int32_t pointCount, float x,
                      float y) {
    if (pointCount < 2) return true;
    const float dx = x - brush.GetX(0), dy = y - brush.GetY(0);
    return std::sqrt(dx * dx + dy * dy) > StrokeSpacing(zoomLevel, brush);
}

TPenInput::TPenInput(TVLMainLogic& main, TStroke& stroke, const IClock& clock,
                     const IKeyState& keys, IDrawWindows& frame, IToolWindows& tools,
                     const TToolMode& toolMode)
    : FMain(main), FStroke(stroke), FClock(clock), FKeys(keys), FFrame(frame), FTools(tools),
      FToolMode(toolMode) {}

void TPenInput::MapPoint(IDrawWindow& window, int32_t x, int32_t y, bool fromScreen, float& ix,
                         float& iy) const {
    TScreenPoint c{x, y};
    if (fromScreen) c = window.ScreenToClient(c);
    const TPaintSize client = window.Surface().ClientSize();
    window.Paper().View.ScreenToImage(client.Width, client.Height, c.X, c.Y);
    ix = float(ClampInt(c.X, INT16_MIN, INT16_MAX));
    iy = float(ClampInt(c.Y, INT16_MIN, INT16_MAX));
}

void TPenInput::PenMove(int32_t x, int32_t y, float pressure, float, bool fromScreen) {
    IDrawWindow* window = FFrame.ActiveDrawWindow();
    if (window == nullptr || FFrame.ActiveTopLevel() != TActiveTop::Main || IsToolKeyDown(FKeys) ||
        window->Session().FReplaying || FToolMode.Tool() != ToolKind::Pen)
        return;
    // A stroke belongs to the window it began in.
    if (FStrokeWindow != nullptr && FStrokeWindow != window) EndOpenStroke();
    TDocSession& session = window->Session();
    TPaper& paper = session.FPaper;
    TEventPacket& own = session.OwnPacket();
    float ix = 0, iy = 0;
    MapPoint(*window, x, y, fromScreen, ix, iy);
    // The value painted is the value recorded.
    const float p = QuantizePressure(pressure);
    // The time is stamped before the PenArmed test, so moves that draw nothing also put off the
    // preview refresh.
    session.FLastInputTime = FClock.NowMs();
    if (!window->PenArmed()) return;

    if (FStrokeWindow == nullptr) {
        if (!session.MayRecordEdit()) return;
        FStroke.SetLayer(paper.Layers->GetActiveIndex());
        // The recorder goes first: if it refuses, nothing is painted and FStrokeWindow stays null,
        // so the next move tries again.
        if (!own.BeginStroke(FStroke, ix, iy, p)) return;
        paper.BeginStroke(FStroke, ix, iy, p);
        FStrokeWindow = window;
        return;
    }
    if (own.PointCount > MaxStrokePoints) {
        own.EndStroke();
        paper.EndStroke(FStroke, &window->Surface());
        FStrokeWindow = nullptr;
        return;
    }
    if (!KeepsStrokePoint(paper.View.ZoomLevel, FStroke, own.PointCount, ix, iy)) return;
    // A point is painted only if it was recorded, which keeps the picture and the recording in
    // step.
    if (own.AddStrokePoint(ix, iy, p)) paper.StrokeTo(FStroke, &window->Surface(), ix, iy, p);
}

// FStrokeWindow is cleared before the StrokeOpen test, so it is also dropped when the recorder has
// already closed the stroke. The closing point has pressure 0 and skips the spacing rule.
void TPenInput::EndStrokeAt(IDrawWindow& window, float x, float y) {
    FStrokeWindow = nullptr;
    TDocSession& session = window.Session();
    TEventPacket& own = session.OwnPacket();
    if (!own.StrokeOpen) return;
    own.AddStrokePoint(x, y, 0);
    session.FPaper.StrokeTo(FStroke, &window.Surface(), x, y, 0);
    own.EndStroke();
    session.FPaper.EndStroke(FStroke, &window.Surface());
    session.FLastInputTime = FClock.NowMs();
    ++session.FStrokeCount;
}

void TPenInput::PenUp(int32_t x, int32_t y, float altitude, bool fromScreen) {
    IDrawWindow* window = FStrokeWindow != nullptr ? FStrokeWindow : FFrame.ActiveDrawWindow();
    if (window == nullptr || window->Session().FReplaying) return;
    // The stroke ends with the brush it was drawn with, before any switch.
    if (FStrokeWindow != nullptr) {
        float ix = 0, iy = 0;
        MapPoint(*window, x, y, fromScreen, ix, iy);
        EndStrokeAt(*window, ix, iy);
    }
    // A negative altitude means the pen is upside down. The FEraserSwitched test keeps a second
    // pen-up from overwriting FPrevPenKind, which TabletMessage needs to restore the tool.
    if (altitude < 0 && FStroke.Kind != bkEraser && FMain.FEraserSwitched == 0) {
        FMain.FEraserSwitched = 1;
        FMain.FPrevPenKind = FStroke.Kind;
        FTools.BrushSelectTool(ColumnEraser);
        FTools.BrushRedraw(FStroke, true);
    }
}

void TPenInput::EndOpenStroke() {
    if (FStrokeWindow == nullptr) return;
    EndStrokeAt(*FStrokeWindow, FStroke.GetX(0), FStroke.GetY(0));
}

void TPenInput::WindowClosing(IDrawWindow& window) {
    if (FStrokeWindow == &window) FStrokeWindow = nullptr;
}

// When InContext is 0 the stroke is closed before the tool goes back, so it ends with the brush
// that drew it.
void TPenInput::TabletMessage(const TWinTab32& tablet, bool packetRead) {
    if (tablet.InContext == 0) {
        EndOpenStroke();
        if (FMain.FEraserSwitched != 0) {
            FTools.BrushSelectTool(ColumnOfKind(FMain.FPrevPenKind));
            FTools.BrushRedraw(FStroke, true);
            FMain.FEraserSwitched = 0;
        }
    }
    if (!packetRead) return;
    const int32_t x = Trunc(tablet.PacketX), y = Trunc(tablet.PacketY);
    const float pressure = tablet.GetPressure();
    // Packets are passed on as screen coordinates. Zero pressure counts as a pen-up, so hovering
    // without a stroke lands in PenUp too.
    if (pressure == 0.0f)
        PenUp(x, y, tablet.GetAltitude(), true);
    else
        PenMove(x, y, pressure, tablet.GetAltitude(), true);
}

} // namespace velmora
