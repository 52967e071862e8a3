// The exchange of events in a network session: the network steps of the update
// tick for the shared document window. Own events go out as data frames; each
// other member's bytes are moved into its recorder and replayed one step at a
// time with its replay brush on its own layers; every member's events enter
// the session log in the order they were handled.
//
// The update tick runs, for the active document window, in this order (the
// other steps of the tick in between are the tick's own):
//   4. own := OwnIndex(document)
//   5. when networked: if (!Receive(document, own)) the tick ends here (host lost)
//   6. if OwnStrokeGate(document, own): the tick ends here
//  10. when networked: MergeAndShow(document, own) (session log, caption, Flush)
//  12. status refresh: preview and layer windows when PreviewRefreshDue(document, now)
//  13. when networked and running: Send(document)
// The steps act only on the attached document; called for another one they do
// nothing.
#pragma once

#include "app/core/DocSession.h"
#include "net/NetSession.h"
#include "platform/Clock.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

class IPaintTarget;

// What the exchange needs of the windows around the shared document. It
// outlives the document window.
class INetExchangeView {
public:
    virtual ~INetExchangeView() = default;
    // The document window's paint target; may be null.
    virtual IPaintTarget* DocumentWindow() = 0;
    // RefreshDocument without refitting the window: the whole document
    // recomposited and repainted, its layers listed again.
    virtual void RefreshDocument() = 0;
    // The network window's caption.
    virtual void SetNetCaption(const std::string& caption) = 0;
    // The host is lost. The document window is to go; its destruction runs
    // CloseNetworkDocument, from a queued call, never inside this one.
    virtual void DestroyDocumentWindow() = 0;
    // The network window's ButtonConnect enabled, its Timer1 stopped.
    virtual void EnableConnectButton() = 0;
    virtual void StopNetTimer() = 0;
};

// Preview and layer windows wait this long after the last pen input in a
// network document, instead of OfflinePreviewQuietMs.
inline constexpr uint32_t NetPreviewQuietMs = 3000;
inline constexpr uint32_t OfflinePreviewQuietMs = 500;

// The time rule of the status refresh: offline while replaying or after
// 500 ms without pen input; networked after 3000 ms without pen input.
bool PreviewRefreshDue(const TDocSession& document, uint32_t now);

// Milliseconds between two remote replay steps: 1000 div ((members - 1) * 120),
// members taken as 2..4: 8, 4 and 2 ms.
int32_t ReplayIntervalMs(int32_t members);

class TNetExchange {
public:
    TNetExchange(TNetSession& session, const IClock& clock);
    ~TNetExchange();
    TNetExchange(const TNetExchange&) = delete;
    TNetExchange& operator=(const TNetExchange&) = delete;

    // The member whose turn it is in the round-robin of remote replay.
    int32_t FNetSlot = 0;

    // The shared document of a new network session exists, with its recorders
    // and log positions reset: the round-robin starts at 0 and the transport
    // reports leavers here. Call after the session's socket exists.
    void Attach(TDocSession& document, INetExchangeView& view);
    // The document goes: nothing is done with it any more.
    void Detach();
    bool IsAttached(const TDocSession& document) const { return FDocument == &document; }

    // The own member index of a tick: the document's member index when it is
    // networked and the session runs (Phase 2), otherwise 0.
    int32_t OwnIndex(const TDocSession& document) const;
    // The open-stroke gate: the own recorder has a stroke open and the window
    // replays no event file. Nothing of the own stroke is sent or logged then.
    static bool OwnStrokeGate(const TDocSession& document, int32_t own);

    // Step 5. A member whose transport left the ready state has lost its host:
    // Phase 3, the document out of the network, its window destroyed, the
    // connect button on and the timer off; false, and the tick ends. Otherwise
    // ReplayRemoteEvents(own) and true.
    bool Receive(TDocSession& document, int32_t own);
    // The next present member after FNetSlot (one round at most) that is not
    // own: its waiting bytes move into its recorder; then, when the pace
    // allows, one replay step of it on its layers.
    void ReplayRemoteEvents(int32_t own);

    // Step 10, unless the gate is closed: MergeSessionLog, the caption, Flush.
    void MergeAndShow(TDocSession& document, int32_t own);
    // Each recorder without an open stroke adds its new events to the session
    // log: the own one up to its size, the others up to their read position,
    // leaving out what their replay consumed without effect.
    void MergeSessionLog(int32_t own);
    // "<Server> " or "<Client> ", "SEND:", "RECV:" and "SYNC:" with "[%]".
    std::string Caption(int32_t own) const;
    // The mean share of the other members' recorders already read, 100 for an
    // empty one, over the ids 0..members-1 but own.
    double SyncPercent(int32_t own) const;

    // Step 13, in Phase 2 and unless the gate is closed: at most one frame of
    // the own recorder's bytes after SentBytes.
    void Send(TDocSession& document);

private:
    TNetSession& FSession;
    const IClock& FClock;
    TDocSession* FDocument = nullptr;
    INetExchangeView* FView = nullptr;
    // the socket whose leavers are reported here
    TMySocket* FHooked = nullptr;
    // per recorder: byte ranges its replay consumed without effect, not yet
    // passed by its log position; ascending, apart
    std::array<std::vector<std::pair<int32_t, int32_t>>, RecorderCount> FSkips;

    int32_t Members() const;
    TLayerRange SenderRange(int32_t member) const;
    void MoveWaitingBytes(int32_t member);
    // One replay step of the member; true when the document is to be refreshed.
    bool ReplayOne(int32_t member);
    void Skip(int32_t member, int32_t from, int32_t to);
    void AppendToLog(int32_t member, int32_t end);
    // A member left: the rest of its stream replayed at once, an unfinished
    // stroke dropped, its events logged, its recorder started afresh.
    void MemberLeft(int32_t member);
    void Unhook();
};

} // namespace velmora
