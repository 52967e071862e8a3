/*
 * Runs both ends of the join handshake as a state machine in FSession.Phase and JoinStep, advanced
 * by timer ticks; a step that cannot go on yet returns and is tried again at the next tick. The
 * host builds the shared document at once, then takes a joiner through login, reply and
 * announcement. A member waits for login, reads the reply and builds its document from it. The
 * canvas and layer numbers in FSession shape both documents, so they are stored before
 * BuildSharedDocument runs. EndSession drops the socket, after which ticks do nothing.
 */
#include "net/JoinController.h"

#include "engine/EventPacket.h"
#include "engine/Paper.h"

#include <algorithm>

namespace velmora {

TJoinController::TJoinController(TNetSession& session, INetApplication& application, INetView& view,
                                 TDriverFactory drivers, const IClock& clock,
                                 TIdentitySource identity)
    : FSession(session), FApplication(application), FView(view), FDrivers(std::move(drivers)),
      FClock(clock), FIdentity(std::move(identity)) {}

// The old socket is destroyed before FDrivers makes the next driver. The joiner and leaver records
// refer to the old socket's slots, so they are cleared with it.
void TJoinController::NewSocket() {
    FSession.Socket.reset();
    FJoiner = 0;
    FJoinerGeneration = 0;
    FLeavers.clear();
    FSession.Socket = std::make_unique<TMySocket>(FDrivers(), FClock);
}

// Both start methods call this after Listen or Connect, so a state change raised inside those
// calls reaches no callback. StateChanged relies on FSession.Socket being set.
void TJoinController::HookSocket() {
    FSession.Socket->SetOnChat([this] { ShowChat(); });
    FSession.Socket->SetOnStateChange([this] { StateChanged(); });
}

bool TJoinController::StartServer(const TServerStart& start) {
    FView.ClearMessages();
    FView.AddMessage("<サーバ待機>");
    if (FIdentity) {
        for (const std::string& line : FIdentity()) FView.AddMessage(line);
    }
    FSession.SentBytes = 0;
    FSession.JoinStep = 0;
    FSession.Phase = npRunning;
    FSession.IsServer = 1;
    NewSocket();
    const std::string name = start.UserName.empty() ? DefaultServerUser : start.UserName;
    // The range test comes first, so a port such as 0 or 70000 ends the session without reaching
    // Listen.
    if (start.Port < 1 || start.Port > 65535 ||
        !FSession.Socket->Listen(start.Port, name, start.Password)) {
        FView.AddMessage("<待機出来ません>");
        EndSession();
        return false;
    }
    HookSocket();
    // Clamped before BuildSharedDocument reads them. SendJoinReply later sends these stored
    // values, not the requested ones, so that both sides build the same canvas and layers.
    FSession.CanvasWidth = std::clamp(start.Width, MinNetCanvasSide, MaxNetCanvasSide);
    FSession.CanvasHeight = std::clamp(start.Height, MinNetCanvasSide, MaxNetCanvasSide);
    FSession.MaxMembers = std::clamp(start.MaxMembers, MinSessionMembers, MaxSessionMembers);
    FSession.LayersPerMember =
        std::clamp(start.LayersPerMember, MinLayersPerMember, MaxLayersPerMember);
    INetDocument* document = BuildSharedDocument(0);
    if (document == nullptr) {
        EndSession();
        return false;
    }
    document->Present();
    FApplication.SetUpdateMode(true);
    FView.LockControls(true);
    ShowMembers();
    return true;
}

void TJoinController::StartClient(const TClientStart& start) {
    FSession.SentBytes = 0;
    FSession.JoinStep = 0;
    FSession.Phase = npJoining;
    FSession.IsServer = 0;
    NewSocket();
    // Only a dotted address is used, so no name is ever looked up.
    std::string address;
    const bool valid = ParseDottedIPv4(start.Address, address);
    const std::string name = start.UserName.empty() ? DefaultClientUser : start.UserName;
    if (valid) FSession.Socket->Connect(address, start.Port, name, start.Password);
    HookSocket();
    FView.LockControls(true);
    FView.ClearMessages();
    FView.AddMessage("<サーバに接続 (" + start.Address + ") >");
    // Reported this late because ClearMessages above would have wiped the line.
    if (!valid) {
        FView.AddMessage("<接続出来ません>");
        EndSession();
    }
}

// Destroys the socket, so a caller that holds a reference to it must return without using it
// again. It also works after a start that failed halfway.
void TJoinController::EndSession() {
    FView.ShowMemberList({});
    FSession.Socket.reset();
    FSession.Phase = npOff;
    FSession.JoinStep = 0;
    FJoiner = 0;
    FJoinerGeneration = 0;
    FLeavers.clear();
    FView.LockControls(false);
}

void TJoinController::Timer1Timer() {
    if (!FSession.Socket) return;
    if (FSession.IsServer) {
        HostTick();
    } else {
        MemberTick();
    }
}

void TJoinController::ShowChat() {
    if (!FSession.Socket) return;
    TMySocket& socket = *FSession.Socket;
    for (int32_t id = 0; id < int32_t(socket.Members.size()); ++id) {
        if (!socket.IsMemberPresent(id)) continue;
        const std::string text = socket.TakeMemberChat(id);
        if (!text.empty()) FView.AddMessage("[" + socket.GetMemberName(id) + "] " + text);
    }
}

void TJoinController::ShowMembers() {
    if (!FSession.Socket) return;
    const TMySocket& socket = *FSession.Socket;
    std::vector<std::string> names;
    // Runs from the highest slot down, which puts the host last: with slots 0 and 2 present the
    // list is slot 2's name, then slot 0's with "@" before it.
    for (int32_t id = int32_t(socket.Members.size()) - 1; id >= 0; --id) {
        if (!socket.IsMemberPresent(id)) continue;
        names.push_back((id == 0 ? "@" : "") + socket.GetMemberName(id));
    }
    FView.ShowMemberList(names);
}

void TJoinController::StateChanged() {
    const TMySocket& socket = *FSession.Socket;
    // A slot keeps its leaver's name only until it is taken again.
    if (FSession.IsServer) {
        // Brings the queue up to the number of pending leaves: with 2 pending and 1 name queued,
        // one more is added. AnnounceLeave takes one name for each leave it acknowledges, which
        // keeps the two in step.
        while (int64_t(FLeavers.size()) < socket.LeavesPending) {
            FLeavers.push_back(socket.GetMemberName(socket.LastLeaverSlot));
        }
    }
    ShowMembers();
}

// Host side.

void TJoinController::HostTick() {
    TMySocket& socket = *FSession.Socket;
    // A joiner taken up here gets its first HostJoinStep in the same tick. At most one join and
    // one leave are handled per tick, and Flush comes last to push out what the steps have queued.
    if (socket.JoinsPending > 0) TakeUpJoin();
    if (socket.LeavesPending > 0) AnnounceLeave();
    if (FSession.Phase == npJoining) HostJoinStep();
    socket.Flush();
}

void TJoinController::TakeUpJoin() {
    TMySocket& socket = *FSession.Socket;
    socket.AckJoin();
    const int32_t joiner = socket.LastJoinerSlot;
    const bool valid = joiner >= 1 && joiner < int32_t(socket.Members.size());
    // The join in progress is not started again.
    const bool same = valid && FSession.Phase == npJoining && joiner == FJoiner &&
                      socket.Members[size_t(joiner)].Generation == FJoinerGeneration;
    // Another slot, or the same slot with a new generation, replaces the join in progress and
    // starts again from step 0.
    if (valid && !same) {
        FSession.Phase = npJoining;
        FSession.JoinStep = 0;
        FJoiner = joiner;
        FJoinerGeneration = socket.Members[size_t(joiner)].Generation;
    }
    // With MaxMembers 3 the notice is posted from a MemberCount of 2 upwards.
    if (socket.MemberCount >= FSession.MaxMembers - 1) {
        FApplication.PostLobbyNotice(LobbyFullMessage);
    }
}

void TJoinController::AnnounceLeave() {
    TMySocket& socket = *FSession.Socket;
    std::string name;
    if (FLeavers.empty()) {
        name = socket.GetMemberName(socket.LastLeaverSlot);
    } else {
        name = FLeavers.front();
        FLeavers.pop_front();
    }
    FView.AddMessage("<" + name + " が退室 : 現在" + std::to_string(socket.MemberCount) + "人>");
    socket.AckLeave();
    FApplication.PostLobbyNotice(LobbyLeftMessage);
}

// The generation tells a reused slot from the joiner it held before; Present alone would let a
// newcomer inherit a half-finished join.
bool TJoinController::JoinerGone() const {
    const TMySocket& socket = *FSession.Socket;
    if (FJoiner < 1 || FJoiner >= int32_t(socket.Members.size())) return true;
    const TMemberSlot& slot = socket.Members[size_t(FJoiner)];
    return !slot.Present || slot.Generation != FJoinerGeneration;
}

// Does not disconnect anyone. A caller whose joiner is still connected calls RefuseMember first,
// since FJoiner is 0 afterwards.
void TJoinController::AbandonJoin() {
    FSession.Socket->SetJoinBusy(false);
    FSession.Phase = npRunning;
    FSession.JoinStep = 0;
    FJoiner = 0;
}

void TJoinController::HostJoinStep() {
    TMySocket& socket = *FSession.Socket;
    // Checked at each tick, before any step uses the slot, because the joiner may have left since
    // the last one.
    if (JoinerGone()) {
        AbandonJoin();
        return;
    }
    switch (FSession.JoinStep) {
    case 0:
        if (socket.IsMemberLoggedIn(FJoiner)) {
            FSession.JoinStep = 1;
        } else if (ElapsedMoreThan(FClock.NowMs(), socket.JoinStart, LoginDeadlineMs)) {
            socket.RefuseMember(FJoiner);
            AbandonJoin();
        }
        break;
    case 1:
        SendJoinReply();
        break;
    case 2:
        FView.AddMessage(socket.GetMemberName(FJoiner) + "(" + socket.GetMemberAddress(FJoiner) +
                         ")" + " が入場。現在" + std::to_string(socket.MemberCount) + "人。");
        FView.AddMessage("");
        socket.SetJoinBusy(false);
        FSession.JoinStep = 0;
        FSession.Phase = npRunning;
        FJoiner = 0;
        break;
    default:
        AbandonJoin();
        break;
    }
}

void TJoinController::SendJoinReply() {
    TMySocket& socket = *FSession.Socket;
    INetDocument* document = FApplication.NetworkDocument();
    // The snapshot goes into the own recorder, which takes nothing while a stroke is open.
    if (document == nullptr || !document->MayRecordEdit()) return;
    TJoinReply reply;
    reply.Width = FSession.CanvasWidth;
    reply.Height = FSession.CanvasHeight;
    reply.MaxMembers = FSession.MaxMembers;
    reply.LayersPerMember = FSession.LayersPerMember;
    if (socket.MemberCount > FSession.MaxMembers) reply.Status = jsFull;
    // Both passwords as they travel: cut to 15 bytes and read back.
    if (socket.GetMemberPassword(FJoiner) != socket.Password) reply.Status = jsBadPassword;
    if (!reply.SendTo(socket, FJoiner)) {
        socket.RefuseMember(FJoiner);
        AbandonJoin();
        return;
    }
    // AdmitMember runs only for an admitting reply and can itself fail; either way a joiner not
    // admitted is refused below, after its reply was handed to the socket.
    const bool admitted = reply.Status == jsAdmitted && socket.AdmitMember(FJoiner);
    socket.BroadcastMemberList();
    if (admitted) {
        RecordSnapshot(*document);
        FSession.JoinStep = 2;
        return;
    }
    socket.RefuseMember(FJoiner);
    FSession.JoinStep = 0;
    FSession.Phase = npRunning;
    FJoiner = 0;
}

void TJoinController::RecordSnapshot(INetDocument& document) {
    TPaper& paper = document.Paper();
    if (!paper.HasCanvas()) return;
    const TLayerMng& layers = *paper.Layers;
    TEventPacket& own = document.Recorder(0);
    const int32_t perMember = FSession.LayersPerMember;
    const int32_t count = FSession.MaxMembers * perMember;
    for (int32_t i = 0; i < count; ++i) {
        // The joiner's own layers are left out, since OpenMemberDocument records their starting
        // state itself. With 2 layers per member and joiner 1, layers 2 and 3 are skipped.
        if (i / perMember == FJoiner) continue;
        own.RecordLayerVisible(i, layers.GetVisible(i) != 0);
        own.RecordLayerOpacity(i, layers.GetOpacity(i));
        own.RecordLayerMode(i, layers.GetMode(i));
    }
}

// Member side.

void TJoinController::MemberTick() {
    TMySocket& socket = *FSession.Socket;
    if (socket.State == ssConnectFailed) {
        FView.AddMessage("<接続出来ません>");
        EndSession();
        return;
    }
    // Once the member's document is open the phase is npRunning, and this tick then only watches
    // for a failed connection.
    if (FSession.Phase != npJoining) return;
    socket.Flush();
    if (socket.State != ssConnected && socket.State != ssReady) {
        // A reply that came before the close still tells why.
        if (FSession.JoinStep == 0 && socket.LoggedIn) {
            FView.AddMessage("<サーバ認識>");
            FSession.JoinStep = 1;
        }
        // A refusal has already shown its reason and destroyed the socket, hence the return. An
        // admitting reply cannot help once the connection is gone, so it falls through to the
        // failure message.
        if (FSession.JoinStep == 1 && socket.MemberDataSize(0) >= TJoinReply::Size &&
            !ReadJoinReply()) {
            return;
        }
        FView.AddMessage("<接続出来ません>");
        EndSession();
        return;
    }
    switch (FSession.JoinStep) {
    case 0:
        if (socket.LoggedIn) {
            FView.AddMessage("<サーバ認識>");
            FSession.JoinStep = 1;
        }
        break;
    case 1:
        if (socket.MemberDataSize(0) >= TJoinReply::Size) ReadJoinReply();
        break;
    case 2:
        OpenMemberDocument();
        break;
    default:
        break;
    }
}

bool TJoinController::ReadJoinReply() {
    TMySocket& socket = *FSession.Socket;
    uint8_t bytes[TJoinReply::Size];
    // True here means only that no refusal was read; JoinStep stays at 1, so the next tick tries
    // again.
    if (!socket.ReadMemberData(0, bytes, TJoinReply::Size)) return true;
    const TJoinReply reply = TJoinReply::Decode(bytes);
    bool refused = false;
    if (reply.Version != ProtocolVersion) {
        FView.AddMessage("<異バージョンの為 切断>");
        refused = true;
    }
    if (reply.Status == jsFull) {
        FView.AddMessage("<満席の為 切断>");
        refused = true;
    }
    if (reply.Status == jsBadPassword) {
        FView.AddMessage("<パスワード認証失敗 切断>");
        refused = true;
    }
    // Values no host of this version sends.
    if (!refused && (reply.Status != jsAdmitted || !reply.HasSessionValues(socket.OwnId))) {
        FView.AddMessage("<異バージョンの為 切断>");
        refused = true;
    }
    if (refused) {
        EndSession();
        return false;
    }
    FSession.CanvasWidth = reply.Width;
    FSession.CanvasHeight = reply.Height;
    FSession.MaxMembers = reply.MaxMembers;
    FSession.LayersPerMember = reply.LayersPerMember;
    FView.AddMessage("<キャンバス情報取得>");
    FView.AddMessage("<レイヤ枚数: " + std::to_string(reply.LayersPerMember) + "[枚/人]>");
    FSession.JoinStep = 2;
    return true;
}

void TJoinController::OpenMemberDocument() {
    const int32_t own = FSession.Socket->OwnId;
    INetDocument* document = BuildSharedDocument(own);
    if (document == nullptr) {
        FView.AddMessage("<接続出来ません>");
        EndSession();
        return;
    }
    TLayerMng& layers = *document->Paper().Layers;
    TEventPacket& recorder = document->Recorder(own);
    const int32_t perMember = FSession.LayersPerMember;
    // Each change is recorded for the others and applied here as well, so both sides start from
    // the same layer state. With own 1 and 2 layers per member this covers layers 2 and 3. It must
    // follow BuildSharedDocument, which clears the recorders.
    for (int32_t c = 0; c < perMember; ++c) {
        const int32_t layer = own * perMember + c;
        recorder.RecordClearLayer(layer);
        layers.ClearLayer(layer);
        recorder.RecordLayerUndoReset(layer);
        layers.ClearUndo(layer);
        recorder.RecordLayerVisible(layer, true);
        layers.SetVisible(layer, 1);
        recorder.RecordLayerMode(layer, 0);
        layers.SetMode(layer, 0);
        recorder.RecordLayerOpacity(layer, 255);
        layers.SetOpacity(layer, 255);
    }
    document->Present();
    FView.HideNetWindow();
    FView.AddMessage("<接続完了>");
    FView.AddMessage("");
    FApplication.SetUpdateMode(true);
}

// Null comes back for a refused window and for a canvas that could not be made; both callers then
// end the session.
INetDocument* TJoinController::BuildSharedDocument(int32_t ownId) {
    INetDocument* document = FApplication.CreateChild();
    if (document == nullptr) return nullptr;
    const int32_t width = FSession.CanvasWidth;
    const int32_t height = FSession.CanvasHeight;
    const int32_t members = FSession.MaxMembers;
    const int32_t perMember = FSession.LayersPerMember;
    TPaper& paper = document->Paper();
    if (!paper.NewCanvas("NONAME", width, height)) return nullptr;
    TLayerMng& layers = *paper.Layers;
    layers.GetWorkCache().SetSlotCount(NetFlowSlots);
    TEventPacket& log = document->SessionLog();
    log.RecordNewCanvas(width, height);
    // Starts at 1, counting on the new canvas to bring the first layer: 3 members with 2 layers
    // each need 5 more. Each addition is logged too, so the session log describes the same stack.
    for (int32_t i = 1; i < members * perMember; ++i) {
        log.RecordAddLayer(0);
        layers.AddLayer(0);
    }
    paper.SetMemberIndex(ownId);
    paper.SetMemberCount(members);
    // Each member owns a consecutive block of layers; with 2 per member, member 2 starts on layer
    // 4.
    layers.SetActive(ownId * perMember);
    for (int32_t m = 0; m < members; ++m) document->Recorder(m).Clear();
    document->ResetExchange(members, FClock.NowMs());
    // The host is already npRunning from StartServer. For a member this is the point where the
    // handshake ends, and SendChatLine begins to accept its lines.
    if (!FSession.IsServer) {
        FSession.JoinStep = 0;
        FSession.SentBytes = 0;
        FSession.Phase = npRunning;
    }
    // Set last, so a lookup by network state finds the document only after its layers and
    // recorders are ready.
    paper.SetNetState(nsNetworking);
    return document;
}

std::optional<std::string> SendChatLine(TNetSession& session, const std::string& text) {
    if (text.empty() || !session.Socket || !session.Socket->LoggedIn) return std::nullopt;
    // A member joins the conversation once its document exists.
    if (!session.IsServer && session.Phase != npRunning) return std::nullopt;
    session.Socket->SendChat(text);
    // Built in the same form ShowChat gives to lines from others, so the sender's own line looks
    // alike in the memo.
    return "[" + session.Socket->UserName + "] " + text;
}

} // namespace velmora
