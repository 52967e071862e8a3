/*
 * Moves framed messages between one host and its members over connections that a driver supplies.
 * On the host a frame is appended once to the shared SendQueue, and FlushSlot takes each present
 * member through it from that member's own SendPos, sending the frames due to it and stepping over
 * the rest. A member queues its frames in the same kind of buffer and sends them to the host.
 * Driver notifications bring bytes to ProcessHostFrames or ProcessMemberFrames, which parse
 * complete frames and act on them. A join runs from accept through welcome, login and AdmitMember
 * to the member list.
 */
#include "net/MySocket.h"

#include "engine/LittleEndian.h"
#include "platform/Cp932.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

// A text field of the wire: the bytes up to the first zero, or all 16.
std::string FieldText(const uint8_t* p) {
    size_t n = 0;
    while (n < size_t(TextFieldSize) && p[n] != 0) ++n;
    return Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
}

// The caller must hand in a zeroed 16-byte field: only the text is copied, at most 15 bytes, so
// the zeros left behind it are what ends the text for FieldText.
void PutField(uint8_t* p, const std::string& text) {
    const std::string wire = Utf8ToCp932(text, TextFieldSize - 1);
    std::memcpy(p, wire.data(), wire.size());
}

// A text as it reads back after travelling in a 16-byte field.
std::string FieldRoundTrip(const std::string& text) {
    return Cp932ToUtf8(Utf8ToCp932(text, TextFieldSize - 1));
}

// Members send data and chat to everyone and their login to the host.
bool MemberMaySend(int32_t kind, int32_t destination) {
    if (kind == nfData || kind == nfChat) return destination == -1;
    if (kind == nfLogin) return destination == 0;
    // Other kinds pass here and ProcessHostFrames consumes them without acting on them, so they
    // cost their sender budget but do not end its connection.
    return true;
}

bool ValidId(int32_t id) {
    return id >= 0 && id < MaxMembers;
}

} // namespace

TMySocket::TMySocket(std::unique_ptr<INetDriver> driver, const IClock& clock)
    : FDriver(std::move(driver)), FClock(clock) {
    LastKeepAlive = FClock.NowMs();
    // The driver reports to this object by pointer from here on, so the clock time above is set
    // first.
    FDriver->Bind(this);
}

TMySocket::~TMySocket() {
    CloseSocket();
    State = ssIdle;
}

void TMySocket::ResetSlot(TMemberSlot& slot) {
    slot.SendPos = 0;
    slot.Received.Clear();
    slot.Present = false;
    slot.Connection = -1;
    slot.Address.clear();
    slot.UserName.clear();
    slot.Password.clear();
    slot.Chat.clear();
    slot.LoginReceived = false;
    slot.Admitted = false;
    slot.AdmitPos = 0;
    slot.CloseWhenSent = false;
    slot.CloseAt = 0;
    slot.FrameEnd = 0;
    slot.Incoming.Clear();
    // Counted up rather than set to zero: a method further up the stack that remembers the old
    // value can then tell that the slot has changed hands during a callback.
    ++slot.Generation;
    slot.AcceptedAt = 0;
    slot.WaitingSince = 0;
    slot.Recent.clear();
    slot.RecentBytes = 0;
    slot.Stream.Reset();
    slot.StreamsPending = 0;
}

void TMySocket::ResetSession() {
    OwnId = 0;
    BytesSent = 0;
    BytesReceived = 0;
    LoggedIn = 0;
    JoinBusy = 0;
    MemberCount = 0;
    JoinsPending = 0;
    LeavesPending = 0;
    LastLeaverAddress.clear();
    LastJoinerSlot = 0;
    LastLeaverSlot = 0;
    SendQueue.Clear();
    QueueBase = 0;
    FSkips.clear();
    ReceiveBuffer.Clear();
    for (auto& slot : Members) ResetSlot(slot);
    LastKeepAlive = FClock.NowMs();
    // Starting the silence timer here gives a member's connection attempt the same 90 seconds as
    // an open connection, since FlushMember tests LastHeard before it looks at FClient.
    LastHeard = LastKeepAlive;
}

void TMySocket::BeginSession(const std::string& userName, const std::string& password) {
    // Closed while ServerMode still tells the old role, because CloseSocket marks the members
    // absent only for a host.
    CloseSocket();
    // The callbacks of the last session are dropped, so a caller has to set its own after Listen
    // or Connect, not before.
    OnChat = nullptr;
    OnStateChange = nullptr;
    OnMemberLeave = nullptr;
    UserName = FieldRoundTrip(userName);
    Password = FieldRoundTrip(password);
    ResetSession();
    ServerMode = 0;
}

bool TMySocket::Listen(int port, const std::string& userName, const std::string& password) {
    BeginSession(userName, password);
    State = ssIdle;
    // Port 0 is accepted here, unlike in Connect; GetListenPort then asks the driver for the port.
    if (port < 0 || port > 65535 || !FDriver->Listen(port)) {
        FDriver->CloseAll();
        return false;
    }
    State = ssReady;
    ServerMode = 1;
    // The host counts as a member in slot 0, so the limit of 8 leaves room for seven connections.
    // It is marked logged in and admitted at once, because the member list names only admitted
    // slots.
    MemberCount = 1;
    TMemberSlot& self = Members[0];
    self.Present = true;
    self.UserName = UserName;
    self.Password = Password;
    self.LoginReceived = true;
    self.Admitted = true;
    return true;
}

int TMySocket::GetListenPort() const {
    return ServerMode ? FDriver->ListenPort() : -1;
}

void TMySocket::Connect(const std::string& address, int port, const std::string& userName,
                        const std::string& password) {
    BeginSession(userName, password);
    // Set before the driver is asked, because ClientConnect closes a connection that arrives in
    // any other state.
    State = ssConnected;
    if (port < 1 || port > 65535 || !FDriver->Connect(address, port)) {
        FDriver->CloseAll();
        State = ssConnectFailed;
    }
}

// Leaves State, the queues and the received data as they are and calls no callback; callers set
// the state they want afterwards. The connection pointers are forgotten because CloseAll has ended
// what they point to.
void TMySocket::CloseSocket() {
    FDriver->CloseAll();
    FConnections.clear();
    FClient = nullptr;
    if (ServerMode) {
        for (int32_t s = 1; s < MaxMembers; ++s) {
            Members[s].Present = false;
            Members[s].Connection = -1;
        }
    }
}

// Queues a frame whole or not at all. When it would push the queue past MaxQueueBytes, bytes
// already sent are forced out first, and false comes back if that does not make enough room.
bool TMySocket::AppendFrame(int32_t kind, int32_t sender, int32_t destination, const void* payload,
                            int32_t length) {
    const int32_t need = FrameHeaderSize + length;
    if (int64_t(SendQueue.Size) + need > MaxQueueBytes) {
        CompactQueue(true);
        if (int64_t(SendQueue.Size) + need > MaxQueueBytes) return false;
    }
    uint8_t header[FrameHeaderSize];
    PutI32(header, kind);
    PutI32(header + 4, sender);
    PutI32(header + 8, destination);
    PutI32(header + 12, length);
    SendQueue.Reserve(need);
    SendQueue.WriteBuf(header, FrameHeaderSize);
    SendQueue.WriteBuf(payload, length);
    return true;
}

// Cuts a long payload instead of refusing it: of 10000 bytes 4080 are queued and 4080 is returned,
// so the caller must send the rest in further calls. The host's own data for everyone takes the
// AppendStreamFrame path, which keeps track of event boundaries for members that were admitted in
// the middle of an event.
int32_t TMySocket::QueueMessage(int32_t kind, int32_t destination, const void* payload,
                                int32_t length) {
    // A member has no id before its welcome; nothing of its own may go out yet.
    if (!ServerMode && !LoggedIn) return 0;
    if (payload == nullptr || length < 0) length = 0;
    if (length > MaxFramePayload) length = MaxFramePayload;
    const bool stream = ServerMode && kind == nfData && destination == -1 && length > 0;
    const bool queued = stream
                            ? AppendStreamFrame(OwnId, static_cast<const uint8_t*>(payload), length)
                            : AppendFrame(kind, OwnId, destination, payload, length);
    return queued ? length : 0;
}

int32_t TMySocket::SendData(int32_t destination, const void* data, int32_t length) {
    // Without this test QueueMessage would queue an empty frame and still return 0, which reads as
    // nothing queued.
    if (length <= 0) return 0;
    return QueueMessage(nfData, destination, data, length);
}

void TMySocket::BroadcastMemberList() {
    if (!ServerMode) return;
    // Entries of absent or unadmitted slots stay zero, and HandleMemberList takes a zero first
    // name byte as absence. The id is the position: slot 3 has its name at byte 96 and its address
    // at byte 112 of the 256.
    uint8_t list[MemberListSize] = {};
    for (int32_t i = 0; i < MaxMembers; ++i) {
        const TMemberSlot& slot = Members[i];
        if (!slot.Present || !slot.Admitted) continue;
        PutField(list + MemberListEntrySize * i, slot.UserName);
        PutField(list + MemberListEntrySize * i + TextFieldSize, slot.Address);
    }
    AppendFrame(nfMemberList, OwnId, -1, list, MemberListSize);
}

void TMySocket::SendChat(const std::string& text) {
    const std::string wire = Utf8ToCp932(text, MaxChatBytes);
    QueueMessage(nfChat, -1, wire.data(), int32_t(wire.size()));
}

int32_t TMySocket::MemberDataSize(int32_t id) const {
    return ValidId(id) ? Members[id].Received.GetRemaining() : 0;
}

bool TMySocket::ReadMemberData(int32_t id, void* buffer, int32_t n) {
    if (!ValidId(id) || n < 0 || (n > 0 && buffer == nullptr)) return false;
    TMyMemory& data = Members[id].Received;
    if (!data.ReadBuf(buffer, n)) return false;
    // A fully read buffer is emptied, while a partly read one is moved down only after 64 KiB have
    // been consumed, so that small reads do not each shift the remaining data.
    if (data.ReadPos == data.Size) {
        data.Clear();
    } else if (data.ReadPos >= NetBufferSize) {
        data.Compact();
    }
    return true;
}

bool TMySocket::IsMemberPresent(int32_t id) const {
    return ValidId(id) && Members[id].Present;
}

std::string TMySocket::GetMemberAddress(int32_t id) const {
    return ValidId(id) ? Members[id].Address : std::string();
}

std::string TMySocket::GetMemberName(int32_t id) const {
    return ValidId(id) ? Members[id].UserName : std::string();
}

std::string TMySocket::GetMemberPassword(int32_t id) const {
    return ValidId(id) ? Members[id].Password : std::string();
}

std::string TMySocket::TakeMemberChat(int32_t id) {
    if (!ValidId(id)) return {};
    std::string text;
    text.swap(Members[id].Chat);
    return text;
}

bool TMySocket::IsMemberLoggedIn(int32_t id) const {
    // LoginReceived is kept only by the host; on a member, being named in the member list is
    // enough.
    return ValidId(id) && Members[id].Present && (!ServerMode || Members[id].LoginReceived);
}

bool TMySocket::IsMemberAdmitted(int32_t id) const {
    return ValidId(id) && Members[id].Present && (!ServerMode || Members[id].Admitted);
}

bool TMySocket::AdmitMember(int32_t id) {
    if (!ServerMode || id < 1 || id >= MaxMembers) return false;
    TMemberSlot& slot = Members[id];
    if (!slot.Present || !slot.LoginReceived || slot.Admitted || slot.CloseWhenSent) return false;
    slot.Admitted = true;
    // Frames for everyone queued before this offset are passed over by FlushSlot, so the new
    // member gets none of the earlier traffic.
    slot.AdmitPos = QueueEnd();
    slot.StreamsPending = 0;
    for (int32_t x = 0; x < MaxMembers; ++x) {
        // Marks the streams that are inside an event now. If slots 0 and 2 are, the mask becomes 1
        // + 4 = 5, and AppendStreamFrame holds their data back until an event begins. The member's
        // own stream is left out because it is not sent back to it.
        if (x != id && !Members[x].Stream.AtBoundary()) slot.StreamsPending |= uint8_t(1u << x);
    }
    return true;
}

bool TMySocket::RefuseMember(int32_t id) {
    if (!ServerMode || id < 1 || id >= MaxMembers) return false;
    TMemberSlot& slot = Members[id];
    if (!slot.Present || slot.Admitted) return false;
    slot.CloseWhenSent = true;
    // Fixes the end at what is queued now; frames appended later do not delay the close, which
    // FlushSlot carries out.
    slot.CloseAt = QueueEnd();
    return true;
}

void TMySocket::Notify(const std::function<void()>& callback) {
    if (!callback) return;
    // Runs a copy, because the callback may replace or clear the very member it was called from,
    // as BeginSession does, and that would destroy a function while it is running.
    const std::function<void()> call = callback;
    call();
}

// Host side.

void TMySocket::ServerClientConnect(INetConnection* connection) {
    if (connection == nullptr) return;
    const uint32_t now = FClock.NowMs();
    // One join is handled at a time. A join that has held JoinBusy for more than 30 seconds gives
    // way here, so a joiner that stopped halfway does not shut out the next one.
    if (JoinBusy && ElapsedMoreThan(now, JoinStart, JoinTimeoutMs)) JoinBusy = 0;
    if (!ServerMode || MemberCount >= MaxMembers || JoinBusy) {
        connection->Close();
        return;
    }
    JoinStart = now;
    JoinBusy = 1;
    int32_t s = 1;
    while (s < MaxMembers && Members[s].Present) ++s;
    if (s >= MaxMembers) {
        connection->Close();
        return;
    }
    TMemberSlot& slot = Members[s];
    ResetSlot(slot);
    slot.Present = true;
    slot.Address = connection->RemoteAddress();
    slot.Connection = int32_t(FConnections.size());
    FConnections.push_back(connection);
    // The new member starts at the end of the queue, which must be noted before the welcome is
    // appended or it would be stepped past. Equal SendPos and FrameEnd mean that no frame is being
    // handed out.
    slot.SendPos = QueueEnd();
    slot.FrameEnd = slot.SendPos;
    slot.AcceptedAt = now;
    slot.WaitingSince = now;
    ++MemberCount;
    ++JoinsPending;
    LastJoinerSlot = s;
    uint8_t id[4];
    PutI32(id, s);
    AppendFrame(nfWelcome, OwnId, s, id, 4);
    Flush();
    BroadcastMemberList();
    Notify(OnStateChange);
}

int32_t TMySocket::SlotOf(const INetConnection* connection) const {
    // Connections are found by their index in FConnections, which the slots store; slot 0 is left
    // out because the host has no connection to itself.
    const auto it = std::find(FConnections.begin(), FConnections.end(), connection);
    if (it == FConnections.end()) return -1;
    const auto index = int32_t(it - FConnections.begin());
    for (int32_t s = 1; s < MaxMembers; ++s) {
        if (Members[s].Present && Members[s].Connection == index) return s;
    }
    return -1;
}

void TMySocket::ServerClientRead(INetConnection* connection, const uint8_t* data, int64_t count) {
    const int32_t s = SlotOf(connection);
    if (s < 1 || data == nullptr || count <= 0) return;
    BytesReceived += count;
    const uint32_t now = FClock.NowMs();
    const uint32_t generation = Members[s].Generation;
    int64_t done = 0;
    while (done < count) {
        // Large reads are parsed in pieces of 64 KiB. At most 4095 bytes of an incomplete frame
        // are left over from the piece before, which keeps Incoming below 70000 bytes however much
        // arrives at once.
        const auto chunk = int32_t(std::min<int64_t>(count - done, NetBufferSize));
        Members[s].Incoming.WriteBuf(data + done, chunk);
        done += chunk;
        // Handling a frame can empty the slot, and a new connection may even take it; the
        // remaining bytes belong to the old connection and must not reach the new one.
        if (!ProcessHostFrames(s, now) || Members[s].Generation != generation) break;
        Members[s].Incoming.Compact();
    }
    Flush();
}

bool TMySocket::ChargeSender(TMemberSlot& slot, uint32_t now, int32_t bytes) {
    auto& recent = slot.Recent;
    // Entries of exactly 10000 ms are already out, as the test is for more than 9999.
    while (!recent.empty() && ElapsedMoreThan(now, recent.front().first, SendWindowMs - 1)) {
        slot.RecentBytes -= recent.front().second;
        recent.pop_front();
    }
    recent.emplace_back(now, bytes);
    slot.RecentBytes += bytes;
    // Both limits are needed. Full frames of 4096 bytes reach the 16 MiB limit at 4096 frames and
    // the next one exceeds it, while 20000 empty frames come to just 320000 bytes and are stopped
    // by their count.
    return slot.RecentBytes <= MaxSentBytes && int64_t(recent.size()) <= MaxSentFrames;
}

bool TMySocket::ProcessHostFrames(int32_t s, uint32_t now) {
    TMemberSlot& slot = Members[s];
    const uint32_t generation = slot.Generation;
    TMyMemory& in = slot.Incoming;
    while (in.GetRemaining() >= FrameHeaderSize) {
        const uint8_t* header = in.GetReadPtr();
        const int32_t kind = GetI32(header);
        const int32_t sender = GetI32(header + 4);
        const int32_t destination = GetI32(header + 8);
        const int32_t length = GetI32(header + 12);
        // A stream that cannot be followed or that lies about its sender ends here.
        if (length < 0 || length > MaxFramePayload || sender != s ||
            !MemberMaySend(kind, destination)) {
            DropSlot(s);
            return false;
        }
        // An incomplete frame stays unread until more bytes arrive. Its header has been checked by
        // then, but it is charged only once it is complete, so it is not counted twice.
        if (in.GetRemaining() - FrameHeaderSize < length) break;
        // A flood is its sender's cost: past the budget the sender goes, and the
        // frame with it.
        if (!ChargeSender(slot, now, FrameHeaderSize + length)) {
            DropSlot(s);
            return false;
        }
        const uint8_t* payload = header + FrameHeaderSize;
        // The payload pointer stays usable after the skip, because the bytes are not moved until
        // ServerClientRead compacts the buffer.
        in.SkipRead(FrameHeaderSize + length);
        if (!slot.Admitted) {
            if (kind == nfLogin && length == LoginSize && !slot.LoginReceived) {
                HandleLogin(s, payload);
            }
        } else if (kind == nfData) {
            // Relayed only when kept here as well, so that every copy holds the same bytes.
            if (length > 0 && (int64_t(slot.Received.GetRemaining()) + length > MaxReceived ||
                               !AppendStreamFrame(sender, payload, length) ||
                               !AppendReceived(slot, payload, length))) {
                // The room in Received is tested before AppendStreamFrame because a frame once
                // queued is not taken back: a copy must not go out to the others that the host
                // then fails to keep. A full send queue ends the sender as well, since a gap would
                // break its stream.
                DropSlot(s);
                return false;
            }
        } else if (kind == nfChat) {
            AppendFrame(nfChat, sender, destination, payload, length);
            StoreChat(s, payload, length);
            Notify(OnChat);
        }
        // The callbacks run above may have closed this member or the whole session, so the slot is
        // checked again before its buffer is read further.
        if (!slot.Present || slot.Generation != generation) return false;
    }
    return true;
}

void TMySocket::HandleLogin(int32_t s, const uint8_t* payload) {
    TMemberSlot& slot = Members[s];
    slot.UserName = FieldText(payload);
    slot.Password = FieldText(payload + TextFieldSize);
    // Login alone does not admit: the list sent below still leaves this slot out until AdmitMember
    // is called.
    slot.LoginReceived = true;
    LoggedIn = 1;
    State = ssReady;
    BroadcastMemberList();
    Notify(OnStateChange);
}

bool TMySocket::AppendReceived(TMemberSlot& slot, const uint8_t* data, int32_t length) {
    TMyMemory& received = slot.Received;
    if (int64_t(received.GetRemaining()) + length > MaxReceived) return false;
    // Moves the unread bytes down only when the new ones would not fit behind them. With Capacity
    // 65536, Size 65000 and ReadPos 60000, a frame of 1000 bytes would need 66000, so the 5000
    // unread bytes go to the front first.
    if (received.ReadPos > 0 && int64_t(received.Size) + length > received.Capacity) {
        received.Compact();
    }
    received.WriteBuf(data, length);
    return true;
}

// Example: member 3 was admitted while sender 2 was inside an event, so it has bit 2 (value 4)
// pending. If sender 2's next frame of 100 bytes ends that event and Feed returns 40, the frame is
// queued for everyone with member 3 in its skip mask (value 8), and bytes 40 to 99 follow as a
// frame of 60 bytes for member 3 alone. Its bit is then cleared and later frames reach it
// normally.
bool TMySocket::AppendStreamFrame(int32_t sender, const uint8_t* payload, int32_t length) {
    TMemberSlot& from = Members[sender];
    // Taken before the append, this is the offset of the frame's header. It holds even if
    // AppendFrame compacts the queue, since QueueBase grows by what the buffer loses.
    const int64_t at = QueueEnd();
    // The boundary state is advanced in a copy and stored only once the frame is queued, so it
    // describes exactly the bytes the members will get.
    TEventBoundary after = from.Stream;
    const bool aligned = after.AtBoundary();
    const int32_t next = after.Feed(payload, length);
    if (!AppendFrame(nfData, sender, -1, payload, length)) return false;
    from.Stream = after;
    const auto bit = uint8_t(1u << sender);
    uint8_t skip = 0;
    for (int32_t j = 1; j < MaxMembers; ++j) {
        TMemberSlot& member = Members[j];
        if (j == sender || (member.StreamsPending & bit) == 0) continue;
        if (aligned) {
            member.StreamsPending &= uint8_t(~bit);
        } else {
            skip |= uint8_t(1u << j);
        }
    }
    if (skip == 0) return true;
    FSkips.push_back({at, skip});
    if (next <= 0) return true;
    // The frame's part from the event that begins in it, to each waiting member alone.
    for (int32_t j = 1; j < MaxMembers; ++j) {
        if ((skip & (1u << j)) == 0) continue;
        // If this part does not fit in the queue the bit stays set, and the member goes on waiting
        // for a later event instead of joining in the middle of one.
        if (AppendFrame(nfData, sender, j, payload + next, length - next)) {
            Members[j].StreamsPending &= uint8_t(~bit);
        }
    }
    return true;
}

bool TMySocket::SkipsFrame(int64_t at, int32_t slot) const {
    // The binary search relies on FSkips being sorted, which it is because entries are added at
    // the growing end of the queue and removed from the front.
    const auto it = std::lower_bound(FSkips.begin(), FSkips.end(), at,
                                     [](const TFrameSkip& k, int64_t v) { return k.At < v; });
    return it != FSkips.end() && it->At == at && (it->Slots & (1u << slot)) != 0;
}

void TMySocket::MemberLeft(int32_t s) {
    if (OnMemberLeave) {
        // Copied for the same reason as in Notify. The waiting data is cleared after the call, so
        // the callback has its last chance to read it.
        const std::function<void(int32_t)> call = OnMemberLeave;
        call(s);
    }
    Members[s].Received.Clear();
}

void TMySocket::StoreChat(int32_t s, const uint8_t* payload, int32_t length) {
    const std::string_view text(reinterpret_cast<const char*>(payload),
                                size_t(std::min(length, MaxChatBytes)));
    // Only the newest text is kept; one not yet fetched by TakeMemberChat is overwritten. The cut
    // at 1023 bytes can fall inside a two-byte CP932 character, which is why the length goes
    // through Cp932CutLength.
    Members[s].Chat = Cp932ToUtf8(text.substr(0, Cp932CutLength(text, text.size())));
}

void TMySocket::ServerClientDisconnect(INetConnection* connection) {
    const int32_t s = SlotOf(connection);
    if (s >= 1) Depart(s);
}

void TMySocket::ServerClientWritable(INetConnection*) {
    Flush();
}

void TMySocket::Depart(int32_t s) {
    TMemberSlot& slot = Members[s];
    // A joiner gone before its login ends its join.
    if (!slot.LoginReceived && s == LastJoinerSlot) JoinBusy = 0;
    const bool wasMember = slot.Admitted;
    const int32_t index = slot.Connection;
    if (index >= 0 && index < int32_t(FConnections.size())) {
        // Erasing shifts the later connections down, so the stored indices must follow: with 0, 1
        // and 2 in use and 1 leaving, the slot that held 2 now holds 1.
        FConnections.erase(FConnections.begin() + index);
        for (int32_t i = 1; i < MaxMembers; ++i) {
            if (Members[i].Present && Members[i].Connection > index) --Members[i].Connection;
        }
    }
    // The name stays until the slot is taken again, for the departure notice.
    slot.Present = false;
    slot.Connection = -1;
    slot.LoginReceived = false;
    slot.Admitted = false;
    slot.CloseWhenSent = false;
    slot.FrameEnd = 0;
    slot.Incoming.Clear();
    slot.Recent.clear();
    slot.RecentBytes = 0;
    slot.StreamsPending = 0;
    // Tells ProcessHostFrames and ServerClientRead, which may be running for this slot, to stop.
    // The slot is freed before the callbacks below, so they see the member as gone.
    ++slot.Generation;
    --MemberCount;
    ++LeavesPending;
    LastLeaverAddress = slot.Address;
    LastLeaverSlot = s;
    // Its data came before the member list that tells the others it left.
    if (wasMember) MemberLeft(s);
    BroadcastMemberList();
    Notify(OnStateChange);
}

// The connection is closed first, because Depart removes its pointer from FConnections. A
// disconnect reported for it afterwards finds no slot and is ignored.
void TMySocket::DropSlot(int32_t s) {
    const int32_t index = Members[s].Connection;
    if (index >= 0 && index < int32_t(FConnections.size())) FConnections[index]->Close();
    Depart(s);
}

// Member side.

void TMySocket::ClientConnect(INetConnection* connection) {
    if (connection == nullptr) return;
    if (ServerMode || State != ssConnected || FClient != nullptr) {
        connection->Close();
        return;
    }
    FClient = connection;
    LastHeard = FClock.NowMs();
    Flush();
}

void TMySocket::ClientRead(const uint8_t* data, int64_t count) {
    if (ServerMode || FClient == nullptr || data == nullptr || count <= 0) return;
    BytesReceived += count;
    LastHeard = FClock.NowMs();
    int64_t done = 0;
    while (done < count) {
        const auto chunk = int32_t(std::min<int64_t>(count - done, NetBufferSize));
        ReceiveBuffer.WriteBuf(data + done, chunk);
        done += chunk;
        // Stops without flushing, as the session has been lost or closed while the frames were
        // handled.
        if (!ProcessMemberFrames()) return;
        ReceiveBuffer.Compact();
    }
    Flush();
}

bool TMySocket::ProcessMemberFrames() {
    TMyMemory& in = ReceiveBuffer;
    while (in.GetRemaining() >= FrameHeaderSize) {
        const uint8_t* header = in.GetReadPtr();
        const int32_t kind = GetI32(header);
        const int32_t sender = GetI32(header + 4);
        const int32_t length = GetI32(header + 12);
        // With a length out of range the start of the next frame cannot be found, so the session
        // ends.
        if (length < 0 || length > MaxFramePayload) {
            HostLost();
            return false;
        }
        if (in.GetRemaining() - FrameHeaderSize < length) break;
        const uint8_t* payload = header + FrameHeaderSize;
        in.SkipRead(FrameHeaderSize + length);
        // The frame has been consumed already, so one with an unknown sender is passed over and
        // parsing stays in step. The check also protects the Members index used below.
        if (!ValidId(sender)) continue;
        switch (kind) {
        case nfData:
            if (length > 0 && !AppendReceived(Members[sender], payload, length)) {
                HostLost();
                return false;
            }
            break;
        case nfWelcome:
            if (sender == 0 && length == 4 && !LoggedIn) HandleWelcome(payload);
            break;
        case nfMemberList:
            if (sender == 0 && length == MemberListSize) HandleMemberList(payload);
            break;
        case nfChat:
            StoreChat(sender, payload, length);
            Notify(OnChat);
            break;
        default:
            break;
        }
        // A callback may have closed the socket, and the frames still in the buffer then no longer
        // count.
        if (FClient == nullptr || (State != ssConnected && State != ssReady)) return false;
    }
    return true;
}

void TMySocket::HandleWelcome(const uint8_t* payload) {
    const int32_t id = GetI32(payload);
    if (id < 1 || id >= MaxMembers) return;
    OwnId = id;
    uint8_t login[LoginSize] = {};
    PutField(login, UserName);
    PutField(login + TextFieldSize, Password);
    // Appended directly, because QueueMessage refuses everything until LoggedIn is set two steps
    // below. That order also puts the login ahead of anything else this member sends.
    AppendFrame(nfLogin, OwnId, 0, login, LoginSize);
    LoggedIn = 1;
    State = ssReady;
}

void TMySocket::HandleMemberList(const uint8_t* payload) {
    MemberCount = 0;
    // Departures are noted first and reported after the whole list has been taken over, so that
    // OnMemberLeave sees the new names and MemberCount rather than a half-updated table.
    std::array<bool, MaxMembers> left{};
    for (int32_t i = 0; i < MaxMembers; ++i) {
        TMemberSlot& slot = Members[i];
        const uint8_t* entry = payload + MemberListEntrySize * i;
        left[size_t(i)] = slot.Present && entry[0] == 0 && i != OwnId;
        slot.Present = false;
        slot.UserName = FieldText(entry);
        slot.Address = FieldText(entry + TextFieldSize);
        if (entry[0] != 0) {
            slot.Present = true;
            ++MemberCount;
        }
    }
    for (int32_t i = 0; i < MaxMembers; ++i) {
        if (left[size_t(i)]) MemberLeft(i);
    }
    Notify(OnStateChange);
}

void TMySocket::ClientDisconnect() {
    if (ServerMode) return;
    const bool opened = FClient != nullptr;
    FClient = nullptr;
    // A connection that had been open counts as a lost host, one that had not as a failed attempt.
    // States set earlier, such as by HostLost, are kept.
    if (State == ssConnected || State == ssReady) State = opened ? ssDisconnected : ssConnectFailed;
}

void TMySocket::ClientWritable() {
    Flush();
}

void TMySocket::SocketError() {
    if (ServerMode || (State != ssConnected && State != ssReady)) return;
    if (FClient == nullptr) {
        CloseSocket();
        State = ssConnectFailed;
    } else {
        HostLost();
    }
}

// Calls no callback; State is the sign to look for. It is set before Close so that a
// ClientDisconnect arriving from within Close leaves it alone.
void TMySocket::HostLost() {
    State = ssDisconnected;
    if (FClient != nullptr) FClient->Close();
    FClient = nullptr;
}

void TMySocket::OnTimer() {
    Flush();
}

// Sending.

void TMySocket::Flush() {
    if (ServerMode) {
        FlushHost();
    } else if (State == ssConnected || State == ssReady) {
        FlushMember();
    }
}

void TMySocket::FlushHost() {
    const uint32_t now = FClock.NowMs();
    // Keep-alives begin once a login has arrived in this session. They feed the members' silence
    // timer, which allows 90 seconds against a period of 30.
    if (LoggedIn && ElapsedMoreThan(now, LastKeepAlive, KeepAliveMs)) {
        const uint8_t zero[4] = {};
        AppendFrame(nfKeepAlive, OwnId, -1, zero, 4);
        LastKeepAlive = now;
    }
    CloseLateLogins(now);
    for (int32_t s = 1; s < MaxMembers; ++s) {
        if (Members[s].Present) FlushSlot(s, now);
    }
    CompactQueue(false);
}

void TMySocket::CloseLateLogins(uint32_t now) {
    for (int32_t s = 1; s < MaxMembers; ++s) {
        const TMemberSlot& slot = Members[s];
        if (slot.Present && !slot.LoginReceived &&
            ElapsedMoreThan(now, slot.AcceptedAt, LoginDeadlineMs))
            DropSlot(s);
    }
}

// When another member is also too far behind, this one is not singled out for its backlog; the
// stall test in FlushSlot still applies to it.
bool TMySocket::OthersKeepUp(int32_t s) const {
    for (int32_t t = 1; t < MaxMembers; ++t) {
        if (t != s && Members[t].Present && QueueEnd() - Members[t].SendPos > MaxBacklog)
            return false;
    }
    return true;
}

// Works in two steps: a frame header at SendPos decides whether the frame is due, then its bytes
// are sent up to FrameEnd. At SendPos 1000 with a length of 84 the end is 1000 + 16 + 84 = 1100; a
// due frame sets FrameEnd to 1100, any other moves SendPos there. FrameEnd outlasts the call, so a
// frame cut short by a full connection is resumed in the middle and its bytes are not taken for a
// header.
void TMySocket::FlushSlot(int32_t s, uint32_t now) {
    TMemberSlot& slot = Members[s];
    if (slot.Connection < 0 || slot.Connection >= int32_t(FConnections.size())) return;
    INetConnection* connection = FConnections[slot.Connection];
    while (true) {
        if (slot.SendPos < slot.FrameEnd) {
            const int64_t n = slot.FrameEnd - slot.SendPos;
            const uint8_t* from = SendQueue.GetData() + (slot.SendPos - QueueBase);
            const int64_t taken = connection->Send(from, n);
            if (taken <= 0) break;
            // Limits the step to what was offered, so SendPos cannot run past the frame end and
            // lose the header position.
            const int64_t step = std::min(taken, n);
            slot.SendPos += step;
            BytesSent += step;
            slot.WaitingSince = now;
            continue;
        }
        if (slot.SendPos >= QueueEnd()) break;
        const uint8_t* header = SendQueue.GetData() + (slot.SendPos - QueueBase);
        const int32_t kind = GetI32(header);
        const int32_t sender = GetI32(header + 4);
        const int32_t destination = GetI32(header + 8);
        const int64_t end = slot.SendPos + FrameHeaderSize + GetI32(header + 12);
        const bool toAll = destination == -1 && slot.Admitted && slot.SendPos >= slot.AdmitPos &&
                           !(kind == nfData && SkipsFrame(slot.SendPos, s));
        const bool due = sender != s && (destination == s || toAll);
        if (due) {
            slot.FrameEnd = end;
        } else {
            slot.SendPos = end;
        }
    }
    const bool inFrame = slot.SendPos < slot.FrameEnd;
    // With no frame under way the member owes nothing, so an idle time does not count towards the
    // stall limit.
    if (!inFrame) slot.WaitingSince = now;
    // A member is dropped for its backlog only when it is the one not reading.
    const bool stalled = inFrame && ElapsedMoreThan(now, slot.WaitingSince, StalledMs);
    const bool behind = QueueEnd() - slot.SendPos > MaxBacklog && OthersKeepUp(s);
    if ((slot.CloseWhenSent && slot.SendPos >= slot.CloseAt && !inFrame) || stalled || behind)
        DropSlot(s);
}

void TMySocket::FlushMember() {
    // Tested before FClient, so it also ends an attempt whose connection has not opened in time.
    if (ElapsedMoreThan(FClock.NowMs(), LastHeard, HostSilenceMs)) {
        HostLost();
        return;
    }
    if (FClient == nullptr) return;
    while (SendQueue.GetRemaining() > 0) {
        const int64_t n = SendQueue.GetRemaining();
        const int64_t taken = FClient->Send(SendQueue.GetReadPtr(), n);
        if (taken <= 0) break;
        const int64_t step = std::min(taken, n);
        SendQueue.SkipRead(int32_t(step));
        BytesSent += step;
    }
    CompactQueue(false);
    // Up to 32 MiB may wait for the host; beyond that the host is treated as lost.
    if (SendQueue.GetRemaining() > MaxBacklog) HostLost();
}

void TMySocket::CompactQueue(bool force) {
    if (!ServerMode) {
        if (SendQueue.ReadPos == SendQueue.Size) {
            SendQueue.Clear();
        } else if (force || SendQueue.ReadPos >= NetBufferSize) {
            SendQueue.Compact();
        }
        return;
    }
    // On the host a byte can go once each present member has passed it, so the lowest SendPos sets
    // the limit; with no member present the whole queue goes.
    int64_t low = QueueEnd();
    for (int32_t s = 1; s < MaxMembers; ++s) {
        if (Members[s].Present) low = std::min(low, Members[s].SendPos);
    }
    const int64_t drop = low - QueueBase;
    if (drop <= 0) return;
    // Small gains are left until 64 KiB have gathered or the queue is used up, to spare moving the
    // rest each time. With QueueBase 1000, Size 500 and a lowest SendPos of 1200, nothing happens
    // unless forced; then 200 bytes go.
    if (!force && drop < SendQueue.Size && drop < NetBufferSize) return;
    SendQueue.Rewind();
    SendQueue.SkipRead(int32_t(drop));
    SendQueue.Compact();
    // Moves the base by exactly the bytes dropped, so the stored offsets SendPos, FrameEnd,
    // AdmitPos and CloseAt stay valid: in that example the base becomes 1200, Size 300, and the
    // end is still 1500.
    QueueBase += drop;
    while (!FSkips.empty() && FSkips.front().At < QueueBase) FSkips.pop_front();
}

} // namespace velmora
