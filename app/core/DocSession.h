// The state of one document window that is no widget: the document, the event
// recorders of the document and of the network members, their replay brushes,
// the session log, and the edits the window makes, each recorded into the own
// recorder before it is applied.
#pragma once

#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "engine/Stroke.h"

#include <array>
#include <cstdint>
#include <optional>

namespace velmora {

class IPaintTarget;
class TTC;

// The six whole-picture operations of the Edit menu.
enum class TPictureOp : uint8_t {
    FlipVertical,   // 528, every visible layer
    FlipHorizontal, // 529
    Rotate180,      // 530
    Negate,         // 531
    RotateRight,    // 516, every layer and the canvas
    RotateLeft,     // 517
};

// Recorders and replay brushes per window: one per network member id 0..3.
inline constexpr int32_t RecorderCount = 4;

// Rectangle corners are limited to this distance from the origin, so the
// normalised x, y, width and height all fit the signed 16-bit fields of the
// rectangle events. Any canvas lies well inside.
inline constexpr int32_t MaxRectCorner = 16383;

// A colour taken from a pixel as the brush stores it: $RRGGBB. Composite
// pixels carry alpha $FF, a brush colour none.
constexpr uint32_t PixelToColor(uint32_t pixel) {
    return pixel & 0xFFFFFFu;
}

class TDocSession {
public:
    TDocSession() = default;
    TDocSession(const TDocSession&) = delete;
    TDocSession& operator=(const TDocSession&) = delete;

    // The document; it gets its canvas from the window's creator.
    TPaper FPaper;
    // Recorder i belongs to member id i; recorder 0 is the document's own
    // record when it is not networked.
    std::array<TEventPacket, RecorderCount> FPackets;
    // Replay brush i replays member i's strokes.
    std::array<TStroke, RecorderCount> FReplayStrokes;
    // Every member's events of a network session, in the order handled.
    TEventPacket FSessionLog;
    // Bytes of each recorder already copied into the session log.
    std::array<int32_t, RecorderCount> FLogPos{};
    // An imported event file is being replayed in this window.
    bool FReplaying = false;
    // The replay stop command was given.
    bool FStopRequested = false;
    uint32_t FLastReplayTime = 0;     // clock ms of the last replay step
    int32_t FStrokeCount = 0;         // strokes finished in this window
    int32_t FAutosaveStrokeCount = 0; // FStrokeCount at the last autosave
    uint32_t FLastInputTime = 0;      // clock ms of the last pen move or pen up

    // The own member index when it names a recorder, else -1.
    int32_t OwnIndex() const;
    // FPackets[MemberIndex]: where every edit of this window is recorded
    // (recorder 0 when the member index names none; MayRecordEdit is false then).
    TEventPacket& OwnPacket();
    const TEventPacket& OwnPacket() const;

    // The one answer to "may this window record an edit now": not while it
    // replays an imported file, not while the own recorder has a stroke open
    // or holds an end mark, not without a canvas. Every edit below asks it;
    // so must every other recorded edit of this document.
    bool MayRecordEdit() const;

    // The edits. Each is refused (nullopt, or false, with nothing recorded or
    // changed) when MayRecordEdit is false; otherwise it records its event in
    // the own recorder and then applies exactly the recorded values to the
    // active layer. The returned box (image pixels, may reach off the canvas)
    // is what the caller recomposites, thumbnails and paints (RecompositeRect).

    // The rectangle from corner (x0, y0) to corner (x1, y1), dragged either
    // way: normalised, corners limited to +-MaxRectCorner, then 296 and
    // TPaper::FillRect with the colour $RRGGBB. Box: the rectangle grown by 2.
    std::optional<TRect> FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
    // The same with 295 and TPaper::EraseRect.
    std::optional<TRect> EraseRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    // The polygon of n >= 3 points (each clamped to the 16-bit range, at most
    // MaxEventPoints of them): undo entry of its bounds, 304 with the colour,
    // then the fill through the selection. Box: the bounds, 2 pixels around
    // the points. Fewer than 3 points: nullopt, nothing recorded.
    std::optional<TRect> FillPolygon(const TPoint* points, int32_t n, uint32_t colour);
    // The same with 297 and the erase to the layer's neutral colour.
    std::optional<TRect> ErasePolygon(const TPoint* points, int32_t n);

    // The straight line as one stroke of the brush: the brush's layer becomes
    // the active layer, the endpoints are clamped to the 16-bit range, 305 is
    // recorded and TPaper::DrawLine paints it with its own undo, showing it in
    // window (may be null). The caller then repaints the view.
    bool DrawLine(TStroke& brush, IPaintTarget* window, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1);

    // The end of a layer move: the offset clamped to the 16-bit range, 294,
    // then the whole active layer onto its undo ring and the layer moved.
    // Box: the whole canvas.
    std::optional<TRect> OffsetLayer(int32_t dx, int32_t dy);

    // The whole active layer onto its undo ring, then cleared to its neutral
    // colour: 292. Box: the whole canvas.
    std::optional<TRect> ClearActiveLayer();
    // The same with 293 and a fill with the colour $RRGGBB through the current
    // selection slot.
    std::optional<TRect> FillActiveLayer(uint32_t colour);

    // Undo of the active layer: 272, then the newest undo entry restored. Box:
    // the restored rectangle, all zero when the ring was empty (the event is
    // recorded all the same).
    std::optional<TRect> UndoActiveLayer();

    // The eyedropper at image point (x, y): the pixel of the active layer's
    // own picture when fromActiveLayer (Ctrl held), else of the composite,
    // masked to $RRGGBB. Refused while the own recorder has a stroke open
    // (it works during a replay: nothing is recorded). True when the brush
    // colour changed, so the colour window is to show it.
    bool PickColor(TStroke& brush, int32_t x, int32_t y, bool fromActiveLayer);

    // ---- Canvas commands (new canvas, canvas size, resolution) ----

    // A first canvas for a session that has none yet: 512 with both sides kept
    // in 1..MaxCanvasSide, then the white "NONAME" canvas. Refused (false,
    // nothing recorded) when the session has a canvas already, replays, or its
    // own recorder may not record.
    bool NewCanvas(int32_t width, int32_t height);

    // The size and resolution commands may run: MayRecordEdit, an offline
    // document (a network replay skips canvas operations) and no stroke open.
    bool MayChangeCanvas() const;
    // 514 with the sides kept in 1..MaxCanvasSide and anchor 0..8 (any other
    // anchor is refused), the canvas re-placed, then 518 and every undo ring
    // cleared. false, with nothing recorded or changed, when MayChangeCanvas
    // is false.
    bool ChangeCanvasSize(int32_t width, int32_t height, int32_t anchor);
    // The same with 515 and the layers resampled to the new size.
    bool ChangeResolution(int32_t width, int32_t height);

    // ---- Whole-picture commands; each asks MayChangeCanvas ----

    // The operation's event, the operation, then 518 and every undo ring
    // cleared: none of them can be undone.
    bool ApplyPictureOp(TPictureOp op);
    // 513 with the colour $RRGGBB, then the paper takes it.
    bool SetPaperColor(uint32_t colour);
    // The active layer's pixels replaced by the picture placed at (0, 0),
    // cut at the canvas edge, the rest neutral; the layer's undo entry comes
    // from the paste itself. No event describes the pixels: the document is
    // marked events-incomplete.
    bool PastePicture(const TTC& picture);

private:
    int32_t ActiveLayer() const { return FPaper.Layers->GetActiveIndex(); }
    std::optional<TRect> CommitRect(bool fill, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                    uint32_t colour);
    std::optional<TRect> CommitPolygon(bool fill, const TPoint* points, int32_t n, uint32_t colour);
};

} // namespace velmora
