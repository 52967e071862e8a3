/*
 * Keeps the state of the pointer tools: the chosen tool, the drags and the shape being drawn. Held
 * keys arm a drag in UpdateKeyModes, a Begin method starts it, the Track methods follow the
 * cursor, and the End method returns it to Armed if its own tool is chosen, otherwise to Idle.
 * Shape points are stored in image coordinates and turned into client pixels only for painting, so
 * they keep their place in the picture when the view scrolls, zooms or turns. Begin, Track and End
 * return false when they did nothing, and a Track method that returns true has changed something
 * to redraw or apply.
 */
#include "app/core/ToolMode.h"

#include "app/core/KeyCodes.h"
#include "engine/Pascal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora {

namespace {

constexpr uint32_t BandBlack = 0x000000;
constexpr uint32_t BandWhite = 0xFFFFFF;

// a * b / c rounded half up, c > 0, |b| <= c; exact for any 64-bit a.
int64_t MulRoundDiv(int64_t a, int64_t b, int64_t c) {
    // The product of two 64-bit values may not fit in 64 bits.
    const __int128 p = static_cast<__int128>(a) * b;
    // Division cuts toward zero and the remainder takes the sign of p, hence the two tests below:
    // 1/2 gives 1, -1/2 gives 0 and -3/4 gives -1.
    const __int128 q = p / c, r = p % c;
    return int64_t((2 * r >= c) ? q + 1 : (2 * r < -c ? q - 1 : q));
}

// A line of one pixel from (x1, y1) to (x2, y2), the end point left out, as the
// platform's line drawing does. Only the part inside the client area is walked,
// in runs of pixels that share a row (or a column for steep lines).
void PaintLine(IPaintTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
               uint32_t colour) {
    const TPaintSize client = target.ClientSize();
    const int64_t dx = x2 - x1, dy = y2 - y1;
    const bool steep = std::llabs(dy) > std::llabs(dx);
    // Walk along the major axis u; the minor axis v follows.
    const int64_t du = steep ? dy : dx, dv = steep ? dx : dy;
    const int64_t u0 = steep ? y1 : x1, v0 = steep ? x1 : y1;
    const int64_t uLimit = steep ? client.Height : client.Width;
    const int64_t vLimit = steep ? client.Width : client.Height;
    const int64_t n = std::llabs(du);
    // Start and end are the same point, which is left out anyway; this also keeps n from being a
    // zero divisor below.
    if (n == 0) return;
    const int64_t su = du > 0 ? 1 : -1;
    // Steps i with 0 <= u0 + su * i < uLimit.
    int64_t first = 0, last = n - 1;
    // Only the range of steps is cut, and v is still worked out from the full line, so clipping
    // does not shift pixels. With u0 = -5, uLimit = 10 and n = 30 the steps run from 5 to 14,
    // which is u from 0 to 9.
    if (su > 0) {
        first = std::max<int64_t>(first, -u0);
        last = std::min<int64_t>(last, uLimit - 1 - u0);
    } else {
        // Walking down, u0 = 12 with uLimit = 10 starts at step 3, where u is 9.
        first = std::max<int64_t>(first, u0 - (uLimit - 1));
        last = std::min<int64_t>(last, u0);
    }
    auto flush = [&](int64_t runStart, int64_t runEnd, int64_t v) {
        // The minor axis is not clipped beforehand, so runs outside it are dropped here. The run's
        // ends come in either order, as the walk may go backwards.
        if (v < 0 || v >= vLimit) return;
        const int32_t a = int32_t(std::min(runStart, runEnd));
        const int32_t len = int32_t(std::llabs(runEnd - runStart) + 1);
        if (steep)
            target.FillRect({int32_t(v), a, 1, len}, colour);
        else
            target.FillRect({a, int32_t(v), len, 1}, colour);
    };
    int64_t runStart = 0, runV = 0;
    for (int64_t i = first; i <= last; ++i) {
        const int64_t u = u0 + su * i;
        // From (0, 0) to (4, 2) the rows are 0, 1, 1, 2, painted as three runs.
        const int64_t v = v0 + MulRoundDiv(i, dv, n);
        if (i == first) {
            runStart = u;
            runV = v;
        } else if (v != runV) {
            // The pixel before this one was the last of the old run.
            flush(runStart, u - su, runV);
            runStart = u;
            runV = v;
        }
        // No change of v follows the last step, so its run is closed here.
        if (i == last) flush(runStart, u, runV);
    }
}

// A black line with a white one beside it, below a flat line and right of a steep one.
void PaintBandLine(IPaintTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    PaintLine(target, x1, y1, x2, y2, BandBlack);
    // An exact diagonal counts as steep and gets its white line on the right.
    const bool flat = std::llabs(x1 - x2) > std::llabs(y1 - y2);
    const int64_t ox = flat ? 0 : 1, oy = flat ? 1 : 0;
    PaintLine(target, x1 + ox, y1 + oy, x2 + ox, y2 + oy, BandWhite);
}

TPoint ToClient(const TDisplay& view, TPaintSize client, TPoint p) {
    view.ImageToScreen(client.Width, client.Height, p.X, p.Y);
    return p;
}

TPoint ToImage(const TDisplay& view, TPaintSize client, TPoint p) {
    view.ScreenToImage(client.Width, client.Height, p.X, p.Y);
    return p;
}

} // namespace

TToolMode::TToolMode(const IKeyState& keys, const ICursorPos& cursor, const TPixelRows& art,
                     int32_t width, int32_t height)
    : FKeys(keys), FCursor(cursor), FPalette(PaletteWidth, PaletteHeight) {
    FPaletteArt.CopyFromDC(art, width, height);
    FPaletteArt.CopyTo(FPalette, 0, 0);
}

void TToolMode::SetActiveWindow(IDocumentWindow* window) {
    if (window == FActiveWindow) return;
    // The points belong to the old window's image and mean nothing in another. Setting the same
    // window again keeps the shape.
    ClearShape();
    FActiveWindow = window;
}

void TToolMode::CancelLayerMove() {
    if (FMoveState != DragState::Dragging) return;
    FMoveState = DragState::Idle;
    const bool shifted = FMoveOffset.X != 0 || FMoveOffset.Y != 0;
    // Cleared before the rebuild, so the preview shift is gone by the time the picture is put
    // together again.
    FMoveOffset = {0, 0};
    if (shifted && FActiveWindow != nullptr) {
        FActiveWindow->Paper().Recomposite();
        FActiveWindow->RefreshView();
    }
}

void TToolMode::ResetDrags() {
    // Has to come before the states are reset, as it acts only while the move is still Dragging.
    CancelLayerMove();
    FEyedropperState = DragState::Idle;
    FMoveState = DragState::Idle;
    FBrushSizeState = DragState::Idle;
    FHandState = DragState::Idle;
    FRotateState = DragState::Idle;
    FTempZoomIn = 0;
    FTempZoomOut = 0;
}

void TToolMode::SelectTool(ToolKind kind) {
    FTool = kind;
    ClearShape();
    // The new tool's own drag is left Idle too; the hand, rotate and move tools can begin without
    // being armed.
    ResetDrags();
}

bool TToolMode::IsSpaceDown() const {
    return KeyDown(KeySpace);
}
bool TToolMode::IsAltDown() const {
    return KeyDown(KeyAlt);
}
bool TToolMode::IsCtrlDown() const {
    return KeyDown(KeyControl);
}
bool TToolMode::IsShiftDown() const {
    return KeyDown(KeyShift);
}
bool TToolMode::IsXDown() const {
    return KeyDown(KeyX);
}
bool TToolMode::IsMDown() const {
    return KeyDown(KeyM);
}

bool TToolMode::NoKeysHeld() const {
    return NoKeysButShift() && !IsShiftDown();
}

// X and M count as well, so while X is held, the key that also selects the rectangle, no shape
// point is taken and no layer move begins.
bool TToolMode::NoKeysButShift() const {
    return !IsSpaceDown() && !IsCtrlDown() && !IsAltDown() && !IsXDown() && !IsMDown();
}

void TToolMode::UpdateKeyModes() {
    // With the keys up, a drag borrowed through them ends, even in mid-drag, while the chosen tool
    // keeps its own. A held Shift puts this off, so an armed state can outlast its key.
    if (NoKeysHeld()) {
        FBrushSizeState = DragState::Idle;
        if (FTool != ToolKind::Hand) FHandState = DragState::Idle;
        if (FTool != ToolKind::Rotate) FRotateState = DragState::Idle;
        if (FTool != ToolKind::Eyedropper) FEyedropperState = DragState::Idle;
        if (FTool != ToolKind::Move) FMoveState = DragState::Idle;
        FTempZoomIn = 0;
        FTempZoomOut = 0;
    }
    const bool ctrl = IsCtrlDown(), alt = IsAltDown(), space = IsSpaceDown();
    // Tested first so that Ctrl+Space does not also arm the hand. With Alt both zoom flags are
    // set, and the cursor shows minus.
    if (ctrl && space) {
        FTempZoomIn = 1;
        if (alt) FTempZoomOut = 1;
    } else if (ctrl && FBrushSizeState == DragState::Idle) {
        if (alt) FBrushSizeState = DragState::Armed;
    } else if (alt && FRotateState == DragState::Idle) {
        // Ctrl+Alt gets here once brush sizing is armed or dragging; the test keeps it from arming
        // rotation too.
        if (!ctrl) FRotateState = DragState::Armed;
    } else if (space && FHandState == DragState::Idle) {
        FHandState = DragState::Armed;
    }
}

void TToolMode::UpdateCursor(IDocumentWindow& window) const {
    TCursorSlot slot = CursorPoint2;
    switch (FTool) {
    case ToolKind::Pen:
        slot = CursorPoint2;
        break;
    case ToolKind::Hand:
    case ToolKind::Rotate:
        slot = CursorHandPoint;
        break;
    case ToolKind::Line:
    case ToolKind::Rect:
    case ToolKind::Polygon:
        slot = CursorCross;
        break;
    case ToolKind::Move:
        slot = CursorSizeAll;
        break;
    case ToolKind::Eyedropper:
        slot = CursorSpoit;
        break;
    }
    // Later tests win over earlier ones. Alt pressed before Ctrl leaves both rotation and brush
    // sizing armed, and the cross is shown.
    if (FEyedropperState != DragState::Idle) slot = CursorSpoit;
    if (FMoveState != DragState::Idle) slot = CursorSizeAll;
    if (FHandState != DragState::Idle) slot = CursorHandPoint;
    if (FRotateState != DragState::Idle) slot = CursorHandPoint;
    if (FBrushSizeState != DragState::Idle) slot = CursorCross;
    if (FTempZoomIn != 0) slot = CursorPlus;
    if (FTempZoomOut != 0) slot = CursorMinus;
    window.SetCursor(slot);
}

bool TToolMode::BeginHandScroll(TScreenPoint p) {
    if (!(FTool == ToolKind::Hand || FHandState == DragState::Armed) || IsAltDown()) return false;
    FHandLast = p;
    FHandState = DragState::Dragging;
    return true;
}

bool TToolMode::BeginRotate(TScreenPoint p) {
    if (!(FTool == ToolKind::Rotate || FRotateState == DragState::Armed)) return false;
    // Rotation may still be armed from Alt when Ctrl is added, and that pair belongs to brush
    // sizing.
    if (IsCtrlDown() || IsSpaceDown()) return false;
    FRotateAnchor = p;
    FRotateState = DragState::Dragging;
    return true;
}

bool TToolMode::BeginBrushSize(TScreenPoint p, float width) {
    // Brush sizing has no tool of its own, so it can start only when armed by keys.
    if (FBrushSizeState != DragState::Armed) return false;
    FSizeStart = p;
    FSizeStartWidth = width;
    FSizeLastWidth = width;
    FBrushSizeState = DragState::Dragging;
    return true;
}

bool TToolMode::BeginLayerMove(TScreenPoint p) {
    if (!NoKeysButShift()) return false;
    if (!(FTool == ToolKind::Move || FMoveState == DragState::Armed)) return false;
    // The key test alone is not enough: with Shift down, a hand or rotation stays armed after its
    // key is let go.
    if (FHandState != DragState::Idle || FRotateState != DragState::Idle) return false;
    FMoveStart = p;
    FMoveOffset = {0, 0};
    FMoveState = DragState::Dragging;
    return true;
}

bool TToolMode::EndHandScroll() {
    if (FHandState != DragState::Dragging) return false;
    // A hand borrowed through Space goes to Idle, and UpdateKeyModes arms it again if Space is
    // still down.
    FHandState = FTool == ToolKind::Hand ? DragState::Armed : DragState::Idle;
    return true;
}

bool TToolMode::EndRotate() {
    if (FRotateState != DragState::Dragging) return false;
    FRotateState = FTool == ToolKind::Rotate ? DragState::Armed : DragState::Idle;
    return true;
}

bool TToolMode::EndBrushSize() {
    if (FBrushSizeState != DragState::Dragging) return false;
    FBrushSizeState = DragState::Idle;
    return true;
}

// Turns the pointer's way since the start of the drag by the view angle and divides it by the
// scale, giving image pixels. At angle 0 and scale 2, a drag of (30, -8) gives (15, -4). Measuring
// from the start each time keeps rounding errors from adding up.
TPoint TToolMode::MoveOffsetAt(const TPaper& paper, TScreenPoint c) const {
    const double dx = double(c.X) - FMoveStart.X, dy = double(c.Y) - FMoveStart.Y;
    // The angle is single precision, and so are its cosine and sine.
    const float a = paper.View.Angle;
    const double cs = std::cos(a), sn = std::sin(a);
    const double s = paper.View.GetScale();
    return {Trunc((cs * dx - sn * dy) / s), Trunc((sn * dx + cs * dy) / s)};
}

bool TToolMode::EndLayerMove(IDocumentWindow& window) {
    if (FMoveState != DragState::Dragging) return false;
    FMoveState = FTool == ToolKind::Move ? DragState::Armed : DragState::Idle;
    // Read at the release, so the last stretch counts even if no Track call saw it.
    const TPoint offset = MoveOffsetAt(window.Paper(), FCursor.CursorPos());
    // The preview shift is dropped before the real move, so the two do not stand together.
    FMoveOffset = {0, 0};
    window.MoveActiveLayer(offset.X, offset.Y);
    return true;
}

bool TToolMode::TrackHandScroll(TPaper& paper, int32_t& hPos, int32_t& vPos) {
    if (FHandState != DragState::Dragging || IsAltDown() || IsCtrlDown()) return false;
    const TScreenPoint c = FCursor.CursorPos();
    if (c == FHandLast) return false;
    const int64_t dx = int64_t(c.X) - FHandLast.X, dy = int64_t(c.Y) - FHandLast.Y;
    TDisplay& view = paper.View;
    // An unturned view scrolls through the bar positions, against the pointer: 10 to the right
    // takes hPos from 50 to 40. A turned view is panned in image units and leaves both positions
    // alone.
    if (!view.IsTurned()) {
        hPos = ClampInt(hPos - dx, INT32_MIN, INT32_MAX);
        vPos = ClampInt(vPos - dy, INT32_MIN, INT32_MAX);
    } else {
        const double s = view.GetScale();
        view.PanRotated(float(double(dx) / s), float(double(dy) / s));
    }
    // Each call handles only the way since the last one, unlike the layer move, which measures
    // from its start.
    FHandLast = c;
    return true;
}

bool TToolMode::TrackRotate(IDocumentWindow& window) {
    if (FRotateState != DragState::Dragging) return false;
    const TScreenPoint c = FCursor.CursorPos();
    if (c == FRotateAnchor) return false;
    TDisplay& view = window.Paper().View;
    // Leaving angle 0, the turn takes the image point now in the middle of the window as its
    // centre.
    if (view.Angle == 0) {
        const TPaintSize client = window.Surface().ClientSize();
        int32_t x = 0, y = 0;
        view.GetViewCenter(client.Width, client.Height, x, y);
        view.SetCenter(float(x), float(y));
    }
    const double dx = double(c.X) - FRotateAnchor.X, dy = double(c.Y) - FRotateAnchor.Y;
    // The length of the step sets the amount and dx alone the direction. Moving 18 right and 24
    // down is 30 pixels, so Rotate gets -30 / 150 = -0.2; a purely vertical step counts as
    // positive.
    int32_t d = Trunc(std::sqrt(dx * dx + dy * dy));
    if (dx > 0) d = -d;
    FRotateAnchor = c;
    view.Rotate(float(d / 150.0));
    return true;
}

bool TToolMode::TrackLayerMove(const TPaper& paper) {
    if (FMoveState != DragState::Dragging) return false;
    const TPoint offset = MoveOffsetAt(paper, FCursor.CursorPos());
    // Pointer moves within one image pixel change nothing: at scale 4, 3 pixels from the start
    // still give 0.
    if (offset.X == FMoveOffset.X && offset.Y == FMoveOffset.Y) return false;
    FMoveOffset = offset;
    return true;
}

bool TToolMode::TrackBrushSize(const TPaper& paper, float& width) {
    if (FBrushSizeState != DragState::Dragging || IsSpaceDown()) return false;
    const TScreenPoint c = FCursor.CursorPos();
    const double s = paper.View.GetScale();
    // Half the sideways way in image pixels is added to the starting width: at scale 2, 40 to the
    // right takes 10 to 20.
    const float w = float((double(c.X) - FSizeStart.X) / s / 2 + FSizeStartWidth);
    // A width outside 0 to 200 is refused, not clamped, so the last good one stays. The negated
    // test also refuses NaN.
    if (!(w >= 0 && w <= 200) || w == FSizeLastWidth) return false;
    FSizeLastWidth = w;
    width = w;
    return true;
}

bool TToolMode::AddPolygonPoint(TPoint p) {
    if (!NoKeysButShift() || FTool != ToolKind::Polygon || FPointCount >= MaxPolygonPoints)
        return false;
    // A further point opens a closed polygon again.
    FShapeReady = 0;
    // The first point also serves as the old pointer position, so the first repaint does not reach
    // back to an earlier shape.
    if (FPointCount == 0) FBandLast = p;
    ShapePoints[std::size_t(FPointCount++)] = p;
    return true;
}

bool TToolMode::StartLine(TPoint p) {
    if (!NoKeysButShift() || FTool != ToolKind::Line) return false;
    FShapeReady = 1;
    // When a line is started over, the old pointer position is kept, so the next repaint can still
    // cover the old band.
    if (FPointCount == 0) FBandLast = p;
    ShapePoints[0] = p;
    FPointCount = 1;
    return true;
}

// Works like StartLine, with p as one corner and the pointer giving the opposite one.
bool TToolMode::StartRect(TPoint p) {
    if (!NoKeysButShift() || FTool != ToolKind::Rect) return false;
    FShapeReady = 1;
    if (FPointCount == 0) FBandLast = p;
    ShapePoints[0] = p;
    FPointCount = 1;
    return true;
}

bool TToolMode::ClosePolygon() {
    if (FTool != ToolKind::Polygon || !NoKeysButShift()) return false;
    if (FPointCount >= 3)
        FShapeReady = 1;
    else
        ClearShape();
    // True means the call was taken, also when fewer than three points were thrown away.
    return true;
}

void TToolMode::RemoveLastPoint() {
    // On an empty shape the count drops to -1, and ClearShape brings it back to 0.
    if (--FPointCount <= 0) ClearShape();
}

void TToolMode::ClearShape() {
    FPointCount = 0;
    FShapeReady = 0;
}

void TToolMode::RepaintOldBand(IDocumentWindow& window, int32_t x, int32_t y) {
    const TPaintSize client = window.Surface().ClientSize();
    const TPoint c = ToImage(window.Paper().View, client, {x, y});
    // Needs at least one point, which DrawRubberBand checks before calling.
    const TPoint last = ShapePoints[std::size_t(FPointCount - 1)];
    // The box spans the last fixed point and the old and new pointer positions; earlier polygon
    // edges do not move. With a margin of 4, x from 10 to 30 is refreshed from 6 with width 28.
    // The sums are 64-bit, so they cannot overflow before clamping.
    const int64_t x0 = std::min({c.X, last.X, FBandLast.X});
    const int64_t y0 = std::min({c.Y, last.Y, FBandLast.Y});
    const int64_t x1 = std::max({c.X, last.X, FBandLast.X});
    const int64_t y1 = std::max({c.Y, last.Y, FBandLast.Y});
    window.RefreshRect(ClampInt(x0 - 4, INT32_MIN, INT32_MAX),
                       ClampInt(y0 - 4, INT32_MIN, INT32_MAX), ClampInt(x1 - x0 + 8, 0, INT32_MAX),
                       ClampInt(y1 - y0 + 8, 0, INT32_MAX));
    FBandLast = c;
}

bool TToolMode::DrawRubberBand(IDocumentWindow& window, int32_t x, int32_t y) {
    if (FPointCount < 1) return false;
    const bool rect = FTool == ToolKind::Rect;
    const bool line = FTool == ToolKind::Line || (FTool == ToolKind::Polygon && FPointCount == 1);
    const bool polygon = FTool == ToolKind::Polygon && FPointCount >= 2;
    if (!rect && !line && !polygon) return false;
    // Comes before any painting, or the refresh could wipe out the new lines.
    RepaintOldBand(window, x, y);
    IPaintTarget& surface = window.Surface();
    const TPaintSize client = surface.ClientSize();
    const TDisplay& view = window.Paper().View;
    if (rect) {
        const TPoint c = ToImage(view, client, {x, y});
        const TPoint p0 = ShapePoints[0];
        // All four corners are converted one by one, so the rectangle follows the image's axes in
        // a turned view. They go round in order, so each joins the next.
        const TPoint corners[4] = {ToClient(view, client, c), ToClient(view, client, {c.X, p0.Y}),
                                   ToClient(view, client, p0), ToClient(view, client, {p0.X, c.Y})};
        for (int i = 0; i < 4; ++i) {
            const TPoint a = corners[i], b = corners[(i + 1) % 4];
            PaintBandLine(surface, a.X, a.Y, b.X, b.Y);
        }
    } else {
        TPoint from = ToClient(view, client, ShapePoints[0]);
        // With a single point the loop does not run, and only the line to the pointer is drawn.
        for (int32_t i = 1; i < FPointCount; ++i) {
            const TPoint to = ToClient(view, client, ShapePoints[std::size_t(i)]);
            PaintBandLine(surface, from.X, from.Y, to.X, to.Y);
            from = to;
        }
        // The pointer is already in client pixels and needs no conversion.
        PaintBandLine(surface, from.X, from.Y, x, y);
    }
    return true;
}

} // namespace velmora
