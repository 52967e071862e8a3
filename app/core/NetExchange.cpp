/*
 * Carries drawing events between the members of a session and gathers them in one log. Receive
 * moves a remote member's bytes from the socket into its recorder and replays a step, MergeAndShow
 * copies handled events to the session log, and Send passes on the own recorder's new bytes.
 * FSkips links replay to logging: ReplayOne notes byte ranges that had no effect and AppendToLog
 * leaves them out. A stream, its log position and its skips must be reset together, since the last
 * two are offsets into the first.
 */
#include "app/core/NetExchange.h"

#include "engine/EventPacket.h"
#include "engine/LittleEndian.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// A recorder or the session log stops taking bytes here, well before its
// 32-bit size could overflow.
constexpr int64_t MaxStreamBytes = int64_t(1) << 30;

} // namespace

bool PreviewRefreshDue(const TDocSession& document, uint32_t now) {
    if (document.FPaper.NetState == nsNetworking)
        return ElapsedMoreThan(now, document.FLastInputTime, NetPreviewQuietMs);
    return document.FReplaying ||
           ElapsedMoreThan(now, document.FLastInputTime, OfflinePreviewQuietMs);
}

// The clamp keeps n - 1 at 1 or more, so the divisor cannot be zero; three members give 1000 / 240
// = 4 in whole milliseconds.
int32_t ReplayIntervalMs(int32_t members) {
    const int32_t n = std::clamp(members, MinSessionMembers, MaxSessionMembers);
    return 1000 / ((n - 1) * 120);
}

TNetExchange::TNetExchange(TNetSession& session, const IClock& clock)
    : FSession(session), FClock(clock) {}

TNetExchange::~TNetExchange() {
    Unhook();
}

// Unhook runs before the new socket is taken, so a second Attach leaves no callback on the earlier
// one.
void TNetExchange::Attach(TDocSession& document, INetExchangeView& view) {
    Unhook();
    FDocument = &document;
    FView = &view;
    FNetSlot = 0;
    for (auto& skips : FSkips) skips.clear();
    if (FSession.Socket) {
        FHooked = FSession.Socket.get();
        FHooked->SetOnMemberLeave([this](int32_t member) { MemberLeft(member); });
    }
}

void TNetExchange::Detach() {
    Unhook();
    FDocument = nullptr;
    FView = nullptr;
    for (auto& skips : FSkips) skips.clear();
}

// FHooked does not own the socket, so it is dereferenced only while the session still holds that
// same one.
void TNetExchange::Unhook() {
    // A socket freed meanwhile took its callback with it.
    if (FHooked != nullptr && FSession.Socket.get() == FHooked) FHooked->SetOnMemberLeave(nullptr);
    FHooked = nullptr;
}

int32_t TNetExchange::OwnIndex(const TDocSession& document) const {
    if (document.FPaper.NetState != nsNetworking || FSession.Phase != npRunning) return 0;
    return std::max(document.OwnIndex(), 0);
}

bool TNetExchange::OwnStrokeGate(const TDocSession& document, int32_t own) {
    if (own < 0 || own >= RecorderCount) return false;
    return document.FPackets[size_t(own)].StrokeOpen && !document.FReplaying;
}

int32_t TNetExchange::Members() const {
    return std::clamp(FDocument->FPaper.MemberCount, MinSessionMembers, MaxSessionMembers);
}

// Layers are dealt out in blocks: with 2 per member, member 1 gets layers 2 to 3. A count outside
// the limits yields 0 to -1, a range that holds no layer.
TLayerRange TNetExchange::SenderRange(int32_t member) const {
    const int32_t perMember = FSession.LayersPerMember;
    if (perMember < MinLayersPerMember || perMember > MaxLayersPerMember) return {0, -1, false};
    // The host's snapshot at a join sets the opacity of every layer.
    return {member * perMember, member * perMember + perMember - 1, member == 0};
}

// True means the tick may go on, also when there was nothing to do. The socket test applies to
// clients only.
bool TNetExchange::Receive(TDocSession& document, int32_t own) {
    if (!IsAttached(document) || document.FPaper.NetState != nsNetworking) return true;
    const TMySocket* socket = FSession.Socket.get();
    if (!FSession.IsServer && (socket == nullptr || socket->State != ssReady)) {
        INetExchangeView& view = *FView;
        FSession.Phase = npHostLost;
        document.FPaper.SetNetState(nsOffline);
        view.DestroyDocumentWindow();
        view.EnableConnectButton();
        view.StopNetTimer();
        return false;
    }
    ReplayRemoteEvents(own);
    return true;
}

// Bytes are moved before the pace is checked, so a recorder fills even in a tick that replays
// nothing.
void TNetExchange::ReplayRemoteEvents(int32_t own) {
    TMySocket* socket = FSession.Socket.get();
    if (FDocument == nullptr || socket == nullptr || socket->MemberCount < 2) return;
    const int32_t members = Members();
    if (FNetSlot < 0 || FNetSlot >= members) FNetSlot = 0;
    int32_t member = -1;
    // With 3 members, FNetSlot 2 and own 0, the slot goes to 0, is refused, and 1 is taken if
    // admitted. FNetSlot keeps its place for the next tick.
    for (int32_t turn = 0; turn < members && member < 0; ++turn) {
        FNetSlot = FNetSlot + 1 >= members ? 0 : FNetSlot + 1;
        if (FNetSlot != own && socket->IsMemberAdmitted(FNetSlot)) member = FNetSlot;
    }
    if (member < 0) return;
    MoveWaitingBytes(member);
    const uint32_t now = FClock.NowMs();
    // Unsigned subtraction gives the right interval even when the millisecond counter has wrapped
    // past zero.
    if (uint32_t(now - FDocument->FLastReplayTime) < uint32_t(ReplayIntervalMs(members))) return;
    FDocument->FLastReplayTime = now;
    if (ReplayOne(member)) FView->RefreshDocument();
}

// The size grows only after a successful read, so a failed one adds nothing to the stream. The
// limit is tested in 64 bits because the 32-bit sum could overflow.
void TNetExchange::MoveWaitingBytes(int32_t member) {
    TMySocket& socket = *FSession.Socket;
    const int32_t n = socket.MemberDataSize(member);
    TMyMemory& stream = FDocument->FPackets[size_t(member)].Stream;
    if (n <= 0 || stream.Size + int64_t(n) > MaxStreamBytes) return;
    stream.Reserve(n);
    if (socket.ReadMemberData(member, stream.GetWritePtr(), n)) stream.SetSize(stream.Size + n);
}

// start and size are taken before ReplayStep because it moves the read position. With a stroke
// open or an event incomplete there is no measured size, so no skip is noted.
bool TNetExchange::ReplayOne(int32_t member) {
    TEventPacket& packet = FDocument->FPackets[size_t(member)];
    const int32_t start = packet.Stream.ReadPos;
    int32_t size = 0;
    const bool event = !packet.StrokeOpen && packet.MeasureNext(size) != TEventFit::Incomplete;
    bool refresh = false, skipped = false;
    uint16_t code = 0;
    FDocument->FPaper.ReplayStep(packet, FDocument->FReplayStrokes[size_t(member)],
                                 FView->DocumentWindow(), refresh, code, SenderRange(member),
                                 &skipped);
    if (!event) return refresh;
    if (skipped) {
        Skip(member, start, start + size);
        return false;
    }
    // A stored stream holds no protection marker.
    if (IsLockMarker(GetU16(packet.Stream.GetData() + start))) Skip(member, start, start + 2);
    return refresh;
}

// Touching ranges are joined: 10 to 20 followed by 20 to 26 becomes 10 to 26.
void TNetExchange::Skip(int32_t member, int32_t from, int32_t to) {
    auto& skips = FSkips[size_t(member)];
    if (!skips.empty() && skips.back().second == from) {
        skips.back().second = to;
    } else {
        skips.emplace_back(from, to);
    }
}

// Copies the stream from the log position to end, jumping over skipped ranges. With pos 0, end 30
// and a skip of 10 to 20, bytes 0 to 9 and 20 to 29 are written and pos ends at 30.
void TNetExchange::AppendToLog(int32_t member, int32_t end) {
    const TMyMemory& stream = FDocument->FPackets[size_t(member)].Stream;
    TMyMemory& log = FDocument->FSessionLog.Stream;
    int32_t& pos = FDocument->FLogPos[size_t(member)];
    end = std::clamp(end, 0, stream.Size);
    pos = std::clamp(pos, 0, end);
    auto& skips = FSkips[size_t(member)];
    size_t passed = 0;
    auto copy = [&](int32_t until) {
        if (until > pos && log.Size + int64_t(until - pos) <= MaxStreamBytes)
            log.WriteBuf(stream.GetData() + pos, until - pos);
        pos = std::max(pos, until);
    };
    while (pos < end) {
        if (passed == skips.size() || skips[passed].first >= end) {
            copy(end);
            break;
        }
        const auto [from, to] = skips[passed];
        copy(from);
        // A skipped stroke whose points are still being consumed stays ahead.
        if (to > end) break;
        pos = std::max(pos, to);
        ++passed;
    }
    // Ranges the position has passed are dropped; one still ahead is kept for a later call.
    skips.erase(skips.begin(), skips.begin() + std::ptrdiff_t(passed));
}

// The own stream is logged to its end because own strokes are painted as they are recorded, while
// a remote one counts only as far as it was replayed.
void TNetExchange::MergeSessionLog(int32_t own) {
    if (FDocument == nullptr) return;
    for (int32_t i = 0; i < RecorderCount; ++i) {
        const TEventPacket& packet = FDocument->FPackets[size_t(i)];
        if (packet.StrokeOpen) continue;
        AppendToLog(i, i == own ? packet.Stream.Size : packet.Stream.ReadPos);
    }
}

// own has to lie within 0..members-1 for the divisor to fit. Of three members, others at 100 and
// 50 give 75.
double TNetExchange::SyncPercent(int32_t own) const {
    if (FDocument == nullptr) return 100.0;
    const int32_t members = Members();
    double sum = 0.0;
    for (int32_t i = 0; i < members; ++i) {
        if (i != own) sum += FDocument->FPackets[size_t(i)].Stream.GetReadPercent();
    }
    return sum / double(members - 1);
}

std::string TNetExchange::Caption(int32_t own) const {
    const TMySocket* socket = FSession.Socket.get();
    const int64_t sent = socket != nullptr ? socket->BytesSent : 0;
    const int64_t received = socket != nullptr ? socket->BytesReceived : 0;
    const auto sync = int64_t(std::trunc(SyncPercent(own)));
    return std::string(FSession.IsServer ? "<Server> " : "<Client> ") +
           "SEND:" + std::to_string(sent) + " RECV:" + std::to_string(received) +
           " SYNC:" + std::to_string(sync) + "[%]";
}

void TNetExchange::MergeAndShow(TDocSession& document, int32_t own) {
    if (!IsAttached(document) || OwnStrokeGate(document, own)) return;
    MergeSessionLog(own);
    FView->SetNetCaption(Caption(own));
    if (FSession.Socket) FSession.Socket->Flush();
}

// SentBytes is an offset into the own stream and moves by what SendData returns, so bytes it did
// not count are offered again in a later tick.
void TNetExchange::Send(TDocSession& document) {
    TMySocket* socket = FSession.Socket.get();
    if (!IsAttached(document) || socket == nullptr || FSession.Phase != npRunning ||
        document.FPaper.NetState != nsNetworking)
        return;
    const int32_t own = OwnIndex(document);
    if (OwnStrokeGate(document, own)) return;
    const TMyMemory& stream = document.FPackets[size_t(own)].Stream;
    const int32_t n = stream.Size - FSession.SentBytes;
    if (n <= 0 || FSession.SentBytes < 0) return;
    FSession.SentBytes += socket->SendData(-1, stream.GetData() + FSession.SentBytes, n);
}

// The remaining stream is replayed without the pace check, so the loop empties it of complete
// events within this one call.
void TNetExchange::MemberLeft(int32_t member) {
    if (FDocument == nullptr || member < 0 || member >= RecorderCount ||
        member == FDocument->FPaper.MemberIndex)
        return;
    TEventPacket& packet = FDocument->FPackets[size_t(member)];
    TStroke& brush = FDocument->FReplayStrokes[size_t(member)];
    TPaper& paper = FDocument->FPaper;
    IPaintTarget* window = FView->DocumentWindow();
    MoveWaitingBytes(member);
    // Every copy holds the same bytes of it: the host relays them before the
    // member list that tells of the leave.
    bool refresh = false;
    int32_t size = 0;
    while (packet.StrokeOpen || packet.MeasureNext(size) != TEventFit::Incomplete) {
        // ReplayOne stands first so that || cannot skip the step once refresh is true.
        refresh = ReplayOne(member) || refresh;
    }
    // Its stroke whose tail never came was not begun; one left open is dropped.
    if (paper.IsStrokeOpen(brush)) paper.AbortStroke(brush, window);
    packet.FinishStrokeRead();
    // The log has to take the events before Clear empties the stream; only then may the offsets
    // into it go back to the start.
    AppendToLog(member, packet.Stream.ReadPos);
    packet.Clear();
    FDocument->FLogPos[size_t(member)] = 0;
    FSkips[size_t(member)].clear();
    brush = TStroke();
    if (refresh) FView->RefreshDocument();
}

} // namespace velmora
