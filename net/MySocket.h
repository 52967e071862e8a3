// The network transport: a host with up to seven members in a star, framed
// messages, relaying, login, member list, keep-alive and chat.
#pragma once

#include "engine/MyStream.h"
#include "net/EventBoundary.h"
#include "net/NetConnection.h"
#include "platform/Clock.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

enum SocketState : uint8_t {
    ssIdle = 0,         // created, nothing opened
    ssReady = 1,        // host: listening; member: welcome received and login sent
    ssConnected = 2,    // member: connection opened or being opened, no welcome yet
    ssDisconnected = 3, // member: the host is gone
    ssConnectFailed = 4 // member: the connection attempt failed
};

enum TNetFrameKind : int32_t {
    nfData = 0,
    nfWelcome = 1,
    nfLogin = 2,
    nfKeepAlive = 3,
    nfMemberList = 4,
    nfChat = 5
};

// Frame: four little-endian int32 (kind, sender, destination, length), then
// the payload. Destination -1 means every member but the sender.
constexpr int32_t FrameHeaderSize = 16;
constexpr int32_t MaxFramePayload = 4080;
constexpr int32_t MaxChatBytes = 1023;
constexpr int32_t TextFieldSize = 16; // holds at most 15 bytes of text
constexpr int32_t LoginSize = 32;
constexpr int32_t MaxMembers = 8; // ids 0..7, the host is 0
// The member list: one entry per member id, its name field then its address field.
constexpr int32_t MemberListEntrySize = 2 * TextFieldSize;
constexpr int32_t MemberListSize = MaxMembers * MemberListEntrySize;

constexpr uint32_t KeepAliveMs = 30000;
constexpr uint32_t JoinTimeoutMs = 30000;
constexpr uint32_t HostSilenceMs = 90000; // three keep-alive periods
// host: a connection whose login has not come this long after its accept is closed
constexpr uint32_t LoginDeadlineMs = 10000;
constexpr int32_t NetBufferSize = 65536;
// host: a member sending more than this in any SendWindowMs is closed
constexpr uint32_t SendWindowMs = 10000;
constexpr int64_t MaxSentBytes = 16 << 20;
constexpr int32_t MaxSentFrames = 20000;
// host: a member that takes nothing of what waits for it this long is closed
constexpr uint32_t StalledMs = 30000;
// A peer that leaves more than this unsent is disconnected; on the host only while
// every other member keeps within it. Twice what one sender may send in a window.
constexpr int64_t MaxBacklog = 2 * MaxSentBytes;
// Data of one member waiting to be read; past it the sender is disconnected.
constexpr int32_t MaxReceived = 64 << 20;
// The send queue never grows past this; a frame that does not fit is not queued.
constexpr int32_t MaxQueueBytes = 256 << 20;

struct TMemberSlot {
    // host: stream offset of the next byte to give this member
    int64_t SendPos = 0;
    TMyMemory Received{NetBufferSize};
    bool Present = false;
    // host: position of the member's connection among the open connections
    int32_t Connection = -1;
    std::string Address;
    std::string UserName;
    std::string Password;
    std::string Chat;

    // host: this connection's login has arrived
    bool LoginReceived = false;
    // host: the join handshake let the member in; only then does it get frames
    // addressed to everyone, appear in the member list and have its frames used
    bool Admitted = false;
    // host: frames for everyone are due from this stream offset on
    int64_t AdmitPos = 0;
    // host: refused; closed once everything up to CloseAt has gone out
    bool CloseWhenSent = false;
    int64_t CloseAt = 0;
    // host: end of the frame being handed out (SendPos < FrameEnd while one is)
    int64_t FrameEnd = 0;
    // host: bytes of this connection not yet parsed
    TMyMemory Incoming{NetBufferSize};
    // host: changes whenever the slot is taken or freed
    uint32_t Generation = 0;
    // host: clock time of the accept
    uint32_t AcceptedAt = 0;
    // host: since when frames due to this member have waited without it taking a byte
    uint32_t WaitingSince = 0;
    // host: arrival time and size of each frame from this connection in the last
    // SendWindowMs, and their sum
    std::deque<std::pair<uint32_t, int32_t>> Recent;
    int64_t RecentBytes = 0;
    // host: where this member's data to everyone stands among its events (the
    // host's own data in slot 0)
    TEventBoundary Stream;
    // host: one bit per sender whose data this member, admitted while that
    // stream was inside an event, has not picked up yet; it gets each stream
    // from the first event that begins after its admission
    uint8_t StreamsPending = 0;
};

class TMySocket final {
public:
    // The socket owns its driver; the clock must outlive it.
    TMySocket(std::unique_ptr<INetDriver> driver, const IClock& clock);
    ~TMySocket();
    TMySocket(const TMySocket&) = delete;
    TMySocket& operator=(const TMySocket&) = delete;

    int32_t OwnId = 0;
    SocketState State = ssIdle;
    uint8_t ServerMode = 0;
    // member: welcome received and login sent; host: a login arrived this session
    uint8_t LoggedIn = 0;
    uint32_t LastKeepAlive = 0;
    uint8_t JoinBusy = 0;
    uint32_t JoinStart = 0;
    // Own texts as they travel: cut to 15 CP932 bytes and read back.
    std::string Password;
    std::string UserName;
    int32_t MemberCount = 0;
    int32_t JoinsPending = 0;
    int32_t LeavesPending = 0;
    std::string LastLeaverAddress;
    int32_t LastJoinerSlot = 0;
    int32_t LastLeaverSlot = 0;
    std::array<TMemberSlot, MaxMembers> Members;
    int64_t BytesSent = 0;
    int64_t BytesReceived = 0;
    // Frames waiting to be sent. On the host byte 0 of it is stream offset
    // QueueBase; on a member its read position is the next byte to send.
    TMyMemory SendQueue{NetBufferSize};
    int64_t QueueBase = 0;
    // member: bytes from the host not yet parsed
    TMyMemory ReceiveBuffer{NetBufferSize};
    // member: clock time of the last bytes from the host
    uint32_t LastHeard = 0;
    std::function<void()> OnChat;
    std::function<void()> OnStateChange;
    // A member that was in the session has left (host: an admitted member's
    // connection closed; member: the member list no longer names it). Its data
    // still waiting can be read inside the call; the slot is emptied after it.
    std::function<void(int32_t)> OnMemberLeave;

    // Starts as host; false (and nothing open) when the port cannot be bound.
    bool Listen(int port, const std::string& userName, const std::string& password);
    int GetListenPort() const;
    // Starts as member; the connection is made in the background.
    void Connect(const std::string& address, int port, const std::string& userName,
                 const std::string& password);
    void CloseSocket();

    // Appends one frame; returns the payload length queued (at most 4080, 0
    // when nothing could be queued).
    int32_t QueueMessage(int32_t kind, int32_t destination, const void* payload, int32_t length);
    int32_t SendData(int32_t destination, const void* data, int32_t length);
    // Hands due frames to the connections until they would block, sends the
    // keep-alive when due and notices a silent host.
    void Flush();

    int32_t MemberDataSize(int32_t id) const;
    // Copies and consumes n bytes of the member's data, only when n are there.
    bool ReadMemberData(int32_t id, void* buffer, int32_t n);
    bool IsMemberPresent(int32_t id) const;
    std::string GetMemberAddress(int32_t id) const;
    std::string GetMemberName(int32_t id) const;
    std::string GetMemberPassword(int32_t id) const;
    std::string TakeMemberChat(int32_t id);
    void AckJoin() { --JoinsPending; }
    void AckLeave() { --LeavesPending; }
    void SetJoinBusy(bool busy) { JoinBusy = busy ? 1 : 0; }
    void BroadcastMemberList();
    void SendChat(const std::string& text);
    void SetOnChat(std::function<void()> callback) { OnChat = std::move(callback); }
    void SetOnStateChange(std::function<void()> callback) { OnStateChange = std::move(callback); }
    void SetOnMemberLeave(std::function<void(int32_t)> callback) {
        OnMemberLeave = std::move(callback);
    }

    // Host side of the join handshake. A member is admitted only after its
    // login; call AdmitMember before the member list that announces it.
    bool IsMemberLoggedIn(int32_t id) const;
    bool IsMemberAdmitted(int32_t id) const;
    bool AdmitMember(int32_t id);
    // Closes a member that was not admitted once what was queued to it so far
    // (its join reply) has gone out, at a later Flush.
    bool RefuseMember(int32_t id);

    // Notifications from the driver. Callbacks run inside them and must not
    // destroy this object.
    void ServerClientConnect(INetConnection* connection);
    void ServerClientRead(INetConnection* connection, const uint8_t* data, int64_t count);
    void ServerClientDisconnect(INetConnection* connection);
    void ServerClientWritable(INetConnection* connection);
    void ClientConnect(INetConnection* connection);
    void ClientRead(const uint8_t* data, int64_t count);
    void ClientDisconnect();
    void ClientWritable();
    void SocketError();
    void OnTimer();

private:
    std::unique_ptr<INetDriver> FDriver;
    const IClock& FClock;
    // host: the open member connections, in the order they were accepted
    std::vector<INetConnection*> FConnections;
    // member: the connection to the host, once it is open
    INetConnection* FClient = nullptr;

    // host: a data frame for everyone that the slots of the mask (one bit per
    // id) do not get, at its stream offset; ordered by offset
    struct TFrameSkip {
        int64_t At = 0;
        uint8_t Slots = 0;
    };
    std::deque<TFrameSkip> FSkips;

    void ResetSession();
    // Closes what is open and starts a session of this user, neither serving nor connected.
    void BeginSession(const std::string& userName, const std::string& password);
    void ResetSlot(TMemberSlot& slot);
    int64_t QueueEnd() const { return QueueBase + SendQueue.Size; }
    bool AppendFrame(int32_t kind, int32_t sender, int32_t destination, const void* payload,
                     int32_t length);
    int32_t SlotOf(const INetConnection* connection) const;
    bool ProcessHostFrames(int32_t slot, uint32_t now);
    // Counts a frame from the slot's connection; false when it is past the sender's budget.
    bool ChargeSender(TMemberSlot& slot, uint32_t now, int32_t bytes);
    void CloseLateLogins(uint32_t now);
    // No member but the one in slot has more than MaxBacklog waiting.
    bool OthersKeepUp(int32_t slot) const;
    bool ProcessMemberFrames();
    bool AppendReceived(TMemberSlot& slot, const uint8_t* data, int32_t length);
    // host: a data frame of the sender's stream to everyone; members still
    // waiting for an event of that stream to begin get its part from there
    bool AppendStreamFrame(int32_t sender, const uint8_t* payload, int32_t length);
    bool SkipsFrame(int64_t at, int32_t slot) const;
    void MemberLeft(int32_t slot);
    void HandleLogin(int32_t slot, const uint8_t* payload);
    void HandleWelcome(const uint8_t* payload);
    void HandleMemberList(const uint8_t* payload);
    void StoreChat(int32_t slot, const uint8_t* payload, int32_t length);
    void FlushHost();
    void FlushSlot(int32_t slot, uint32_t now);
    void FlushMember();
    void CompactQueue(bool force);
    void Depart(int32_t slot);
    void DropSlot(int32_t slot);
    void HostLost();
    void Notify(const std::function<void()>& callback);
};

// "HOST: " and "IP: " lines naming this machine (host name and its first
// non-loopback IPv4 address); none when either cannot be found.
std::vector<std::string> HostIdentityLines();

} // namespace velmora
