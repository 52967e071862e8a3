// The one tool state of the program: the current tool, the drags of the hand,
// rotation, layer move and brush size, the modes held keys switch on, the shape
// being drawn with its rubber band, the cursor, and the tool palette's face.
#pragma once

#include "app/core/DocumentWindow.h"
#include "engine/Channel.h"
#include "engine/TrueCnvsDC.h"
#include "platform/CursorPos.h"
#include "platform/KeyState.h"
#include "platform/PaintTarget.h"

#include <array>
#include <cstdint>

namespace velmora {

enum class ToolKind : uint8_t {
    Pen = 2,
    Rotate = 3,
    Hand = 4,
    Rect = 5, // fill or erase by the fill variant
    Line = 7,
    Polygon = 8, // fill or erase by the fill variant
    Move = 11,
    Eyedropper = 12,
};

enum class DragState : uint8_t {
    Idle = 0,
    Armed = 1,    // the next left button-down starts the drag
    Dragging = 2, // the button is down
};

// The palette's size and its cells.
inline constexpr int32_t PaletteWidth = 63;
inline constexpr int32_t PaletteHeight = 151;

enum class TPaletteCell : uint8_t {
    None,
    Pen,
    Move,
    Eyedropper,
    Line,
    RectFill,
    RectErase,
    PolygonFill,
    PolygonErase,
    Hand,
    Rotate,
    ZoomIn,
    ZoomOut,
};

// The cell a client point of the palette selects.
TPaletteCell PaletteCellAt(int32_t x, int32_t y);

// The polygon's last accepted point is number MaxPolygonPoints.
inline constexpr int32_t MaxPolygonPoints = 10001;
inline constexpr int32_t ShapeCapacity = 65536;

class TToolMode {
public:
    // The artwork is width x height pixels, copied with alpha $FF.
    TToolMode(const IKeyState& keys, const ICursorPos& cursor, const TPixelRows& art, int32_t width,
              int32_t height);
    TToolMode(const TToolMode&) = delete;
    TToolMode& operator=(const TToolMode&) = delete;

    // The document window that feeds the tool state, or none. A change of window
    // drops the shape, so no point is ever committed in another window. Call with
    // none before a window goes.
    void SetActiveWindow(IDocumentWindow* window);
    IDocumentWindow* ActiveWindow() const { return FActiveWindow; }

    // Selects the tool: the shape is dropped and every drag and held-key mode ends;
    // a layer move in progress ends unapplied and the active window shows the
    // unshifted picture.
    void SelectTool(ToolKind kind);
    void SetFillVariant(uint8_t variant) { FFillVariant = variant; }

    ToolKind Tool() const { return FTool; }
    uint8_t FillVariant() const { return FFillVariant; }
    DragState EyedropperState() const { return FEyedropperState; }
    DragState MoveState() const { return FMoveState; }
    DragState BrushSizeState() const { return FBrushSizeState; }
    DragState HandState() const { return FHandState; }
    DragState RotateState() const { return FRotateState; }
    uint8_t TempZoomIn() const { return FTempZoomIn; }
    uint8_t TempZoomOut() const { return FTempZoomOut; }
    // The offset of the layer move in progress, image pixels.
    TPoint MoveOffset() const { return FMoveOffset; }
    TPoint BandLast() const { return FBandLast; }

    // The palette.
    void DrawPalette(IPaintTarget& target);
    void DrawCellFrame(int32_t x, int32_t y);
    void SelectToolAt(int32_t x, int32_t y);
    static bool HitLineCell(int32_t x, int32_t y);
    static bool HitZoomInCell(int32_t x, int32_t y);
    static bool HitZoomOutCell(int32_t x, int32_t y);
    const TTCDC& Palette() const { return FPalette; }

    // Held keys.
    bool IsSpaceDown() const;
    bool IsAltDown() const;
    bool IsCtrlDown() const;
    bool IsShiftDown() const;
    bool IsXDown() const;
    bool IsMDown() const;
    // None of Space, Ctrl, Shift, Alt, X and M.
    bool NoKeysHeld() const;
    // None of Space, Ctrl, Alt, X and M.
    bool NoKeysButShift() const;

    // Arms and clears the held-key modes; after every key-down, key-up and button-up.
    void UpdateKeyModes();
    void UpdateCursor(IDocumentWindow& window) const;

    // Drags: begun by the left button-down at screen point p, advanced by the update
    // loop from the cursor's position, ended by the button-up. Each Track reports
    // true only when its result differs from the previous step's.
    bool BeginHandScroll(TScreenPoint p);
    bool BeginRotate(TScreenPoint p);
    bool BeginBrushSize(TScreenPoint p, float width);
    bool BeginLayerMove(TScreenPoint p);
    bool EndHandScroll();
    bool EndRotate();
    bool EndBrushSize();
    // Hands the move by the offset of the cursor's position to the window, which
    // records and applies it; the caller repaints the view.
    bool EndLayerMove(IDocumentWindow& window);
    // Scroll positions in and out; a turned view moves its centre instead.
    bool TrackHandScroll(TPaper& paper, int32_t& hPos, int32_t& vPos);
    bool TrackRotate(IDocumentWindow& window);
    bool TrackLayerMove(const TPaper& paper);
    bool TrackBrushSize(const TPaper& paper, float& width);

    // The shape, in image points.
    bool AddPolygonPoint(TPoint p);
    bool StartLine(TPoint p);
    bool StartRect(TPoint p);
    bool ClosePolygon();
    void RemoveLastPoint();
    void ClearShape();
    const TPoint* GetPoints() const { return ShapePoints.data(); }
    int32_t PointCount() const { return FPointCount; }
    bool ShapeReady() const { return FShapeReady != 0; }
    bool IsLineTool() const { return FTool == ToolKind::Line; }
    bool IsRectTool() const { return FTool == ToolKind::Rect; }

    // Draws the shape in progress to the client point (x, y) straight onto the
    // window, after repainting the previous band's area.
    bool DrawRubberBand(IDocumentWindow& window, int32_t x, int32_t y);

private:
    bool KeyDown(int key) const { return FKeys.IsKeyDown(key); }
    // The layer offset of the cursor at c over the paper's view.
    TPoint MoveOffsetAt(const TPaper& paper, TScreenPoint c) const;
    void ResetDrags();
    void CancelLayerMove();
    void RepaintOldBand(IDocumentWindow& window, int32_t x, int32_t y);

    const IKeyState& FKeys;
    const ICursorPos& FCursor;
    IDocumentWindow* FActiveWindow = nullptr;

    TTCDC FPalette;
    TTCDC FPaletteArt;
    ToolKind FTool = ToolKind::Pen;
    TPoint FBandLast{0, 0};
    uint8_t FFillVariant = 1;
    DragState FEyedropperState = DragState::Idle;
    DragState FMoveState = DragState::Idle;
    DragState FBrushSizeState = DragState::Idle;
    DragState FHandState = DragState::Idle;
    DragState FRotateState = DragState::Idle;
    uint8_t FTempZoomIn = 0;
    uint8_t FTempZoomOut = 0;
    TScreenPoint FHandLast;
    TScreenPoint FRotateAnchor;
    TScreenPoint FMoveStart;
    TPoint FMoveOffset{0, 0};
    float FSizeStartWidth = 0;
    float FSizeLastWidth = 0; // the width the last step gave
    TScreenPoint FSizeStart;
    std::array<TPoint, ShapeCapacity> ShapePoints{};
    int32_t FPointCount = 0;
    uint8_t FShapeReady = 0;
};

} // namespace velmora
