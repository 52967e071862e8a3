/*
 * Runs the periodic work on the active document window. SetUpdateMode picks how the ticks are
 * driven, and UpdateTick guards Tick against nesting. A tick autosaves, takes in network events,
 * advances drags, makes a replay step and refreshes the status texts, in that order. A replay that
 * ends goes through EndReplay back to SetUpdateMode, so the continuous drive is given up once
 * nothing needs it.
 */
#include "app/core/UpdateLoop.h"

#include "app/core/LayerList.h"
#include "app/core/Localize.h"
#include "app/core/MainLogic.h"
#include "app/core/NetExchange.h"
#include "app/core/Shortcuts.h"
#include "engine/Pascal.h"
#include "engine/Stroke.h"

namespace velmora {

// Keeps references, so the objects passed in must outlive the loop. The network step is held as a
// pointer because SetNetworkTick replaces it.
TUpdateLoop::TUpdateLoop(TVLMainLogic& main, TStroke& stroke, const TLocalize& texts,
                         const IClock& clock, const IKeyState& keys, IDrawWindows& frame,
                         IToolWindows& tools, TToolMode& toolMode, TShortcutKeys& shortcuts,
                         INetworkTick& network, ITickDriver& driver)
    : FMain(main), FStroke(stroke), FTexts(texts), FClock(clock), FKeys(keys), FFrame(frame),
      FTools(tools), FToolMode(toolMode), FShortcuts(shortcuts), FNetwork(&network),
      FDriver(driver) {}

bool TUpdateLoop::IsAnyReplaying() const {
    if (FFrame.ActiveDrawWindow() == nullptr) return false;
    for (IDrawWindow* window : FFrame.DrawWindows())
        if (window->Session().FReplaying) return true;
    return false;
}

bool TUpdateLoop::IsAnyNetworked() const {
    if (FFrame.ActiveDrawWindow() == nullptr) return false;
    for (IDrawWindow* window : FFrame.DrawWindows())
        if (window->Paper().NetState == nsNetworking) return true;
    return false;
}

void TUpdateLoop::SetDrive(TTickDrive drive) {
    // An unchanged drive is left alone: restarting the timer at every
    // repaint would keep it from ever firing.
    if (drive == FDrive) return;
    FDrive = drive;
    FDriver.SetDrive(drive);
}

void TUpdateLoop::SetUpdateMode(bool on) {
    const bool networked = IsAnyNetworked();
    // A replay does not count here: with the application inactive and no network document the
    // drive goes off, and the replay stands still until a later call turns it on again.
    if (!networked && (!on || !FFrame.AppActive())) {
        SetDrive(TTickDrive::Off);
        return;
    }
    SetDrive(networked || IsAnyReplaying() ? TTickDrive::Idle : TTickDrive::Timer);
}

void TUpdateLoop::WindowClosing(IDrawWindow& window) {
    // Otherwise a later window at the same address could be taken for the failed one.
    if (FFailedWindow == &window) FFailedWindow = nullptr;
}

void TUpdateLoop::UpdateTick() {
    if (FInTick || FHeld) return;
    FInTick = true;
    Tick();
    FInTick = false;
}

void TUpdateLoop::Tick() {
    const uint32_t now = FClock.NowMs();
    FShortcuts.PollTab();
    IDrawWindow* window = FFrame.ActiveDrawWindow();
    if (window == nullptr) return;
    TDocSession& session = window->Session();
    TPaper& paper = session.FPaper;
    Autosave(*window, now);

    const bool networked = paper.NetState == nsNetworking;
    const bool running = networked && FNetwork->SessionRunning();
    // Falls back to packet 0 without a running session or while OwnIndex is negative; an index of
    // 3 in a running session selects packet 3.
    const int32_t own = running && session.OwnIndex() >= 0 ? session.OwnIndex() : 0;
    if (networked && !FNetwork->ReceiveRemoteEvents(*window, own)) return;
    // An open stroke of the user holds back the rest of the tick. A replay is exempt because it
    // opens strokes in the same packet and would otherwise stall inside one.
    if (session.FPackets[size_t(own)].StrokeOpen && !session.FReplaying) return;

    if (FTools.ShowDocument(*window)) {
        FTools.BrushRedraw(FStroke, false);
        FTools.ColorRedraw(FStroke.Color);
    }
    TrackDrags(*window);
    if (FTools.PreviewTrackDrag()) window->UpdatePreview();
    if (networked) FNetwork->MergeSessionLog(*window, own);
    if (session.FReplaying) ReplayPump(*window, own, now);
    RefreshStatus(*window, own, now);
    if (running) FNetwork->SendOwnEvents(*window, own);
}

// Saves only in a pause, outside strokes, replays and network documents. With 120 strokes at the
// last save, the next needs at least 171. Packet 0 is the user's own here, since network documents
// are ruled out.
void TUpdateLoop::Autosave(IDrawWindow& window, uint32_t now) {
    TDocSession& session = window.Session();
    if (!ElapsedMoreThan(now, session.FLastInputTime, AutosavePauseMs) || IsToolKeyDown(FKeys) ||
        session.FPackets[0].StrokeOpen || session.FPaper.NetState == nsNetworking ||
        session.FReplaying ||
        session.FStrokeCount <= session.FAutosaveStrokeCount + AutosaveStrokes ||
        !session.FPaper.HasCanvas())
        return;
    // A failed write is tried again in the next pause, not in every tick.
    if (FFailedWindow == &window && FFailedInputTime == session.FLastInputTime) return;
    const std::string path = FMain.AutosavePath();
    if (!path.empty() &&
        session.FPaper.SaveToFile(path, session.FPackets[0]) == TDocSaveStatus::Saved) {
        session.FAutosaveStrokeCount = session.FStrokeCount;
        FFailedWindow = nullptr;
    } else {
        // An empty path lands here as well. The next try needs a changed input time, that is, new
        // input and another pause.
        FFailedWindow = &window;
        FFailedInputTime = session.FLastInputTime;
    }
}

void TUpdateLoop::TrackDrags(IDrawWindow& window) {
    TPaper& paper = window.Paper();
    int32_t h = 0, v = 0;
    // Read first, because TrackHandScroll changes the positions it is given.
    window.GetScrollPositions(h, v);
    if (FToolMode.TrackHandScroll(paper, h, v)) {
        window.SetScrollPositions(h, v);
        window.RefreshView();
        window.UpdatePreview();
    }
    if (FToolMode.TrackRotate(window)) {
        window.HideScrollBars();
        window.RefreshView();
    }
    // Only the composite is shifted while dragging; the move is recorded and applied through
    // EndLayerMove at the button-up.
    if (FToolMode.TrackLayerMove(paper)) {
        const TPoint offset = FToolMode.MoveOffset();
        paper.RecompositeShifted(paper.Layers->GetActiveIndex(), offset.X, offset.Y);
        paper.PaintWindow(&window.Surface());
    }
    float width = 0;
    if (FToolMode.TrackBrushSize(paper, width)) {
        FStroke.SetWidth(width);
        FTools.BrushRedraw(FStroke, false);
    }
}

void TUpdateLoop::ReplayPump(IDrawWindow& window, int32_t own, uint32_t now) {
    TDocSession& session = window.Session();
    if (FMain.FEventWait) {
        // More than 7 ms, so with whole milliseconds a step is due from 8 ms on. Without
        // FEventWait each call makes a step.
        if (!ElapsedMoreThan(now, session.FLastReplayTime, ReplayStepMs - 1)) return;
        session.FLastReplayTime = now;
    }
    TEventPacket& packet = session.FPackets[size_t(own)];
    TStroke& brush = session.FReplayStrokes[size_t(own)];
    bool refresh = false;
    uint16_t code = 0;
    session.FReplaying = session.FPaper.ReplayStep(packet, brush, &window.Surface(), refresh, code);
    if (refresh) FTools.RefreshDocument(window);
    if (code == evSelectLayer) FTools.DrawLayerList(window);
    if (IsStrokeCode(code)) {
        if (brush.Modified != 0) {
            FTools.BrushRedraw(brush, true);
            brush.SetModified(0);
        }
        // FReplayColor holds the colour shown last, so strokes in an unchanged colour cause no
        // redraw.
        if (int32_t(brush.Color) != FMain.FReplayColor) {
            FTools.ColorShow(brush.Color);
            FMain.FReplayColor = int32_t(brush.Color);
        }
    }
    const std::string title = session.FPaper.GetTitle();
    if (!session.FReplaying) {
        packet.DropEndMark();
        EndReplay(window, title + " : <" + FTexts.Texts().MsgImported + " : " +
                              std::to_string(uint32_t(now - FMain.FReplayStart)) + "[ms]>");
    } else if (session.FStopRequested && !packet.StrokeOpen) {
        // A stop waits for the end of the stroke being replayed. FReplaying is cleared before
        // EndReplay, whose SetUpdateMode call would otherwise still find a replay and keep the
        // continuous drive.
        packet.CutAtReadPos();
        session.FReplaying = false;
        EndReplay(window, title + " <" + FTexts.Texts().MsgReplayStopped + ">");
    }
}

void TUpdateLoop::EndReplay(IDrawWindow& window, const std::string& caption) {
    window.SetCaption(caption);
    // The brush and colour windows show the user's brush again.
    FTools.BrushRedraw(FStroke, true);
    FTools.ColorShow(FStroke.Color);
    // Records the colour now on show, so the next replay compares its first colour with the right
    // one.
    FMain.FReplayColor = int32_t(FStroke.Color);
    SetUpdateMode(true);
}

void TUpdateLoop::RefreshStatus(IDrawWindow& window, int32_t own, uint32_t now) {
    // FLastStatusTime belongs to FMain, so the windows share one interval.
    if (!ElapsedMoreThan(now, FMain.FLastStatusTime, StatusIntervalMs)) return;
    TDocSession& session = window.Session();
    TPaper& paper = session.FPaper;
    if (FToolMode.MoveState() != DragState::Dragging) {
        if (PreviewRefreshDue(session, now)) {
            window.UpdatePreview();
            FTools.DrawLayerList(window);
        }
    }
    if (session.FReplaying) {
        // Cuts the fraction off: 99.9 shows as 99.
        const int32_t percent = Trunc(session.FPackets[size_t(own)].ReplayProgress());
        window.SetCaption(paper.GetTitle() + " : <" + FTexts.Texts().MsgReplaying + " : " +
                          std::to_string(percent) +
                          "[%] : " + std::to_string(uint32_t(now - FMain.FReplayStart)) + "[ms]>");
    }
    FTools.SetLayerCaption(LayerMemoryCaption(FTexts, paper.GetMemoryUsage()));
    if (paper.HasCanvas())
        FTools.SetLayerStatus(
            LayerStatusText(paper.Layers->GetUsedBytes(), paper.Layers->GetUndoBytes()));
    FMain.FLastStatusTime = now;
}

} // namespace velmora
