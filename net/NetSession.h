// The one record of the running network session and the join reply the host
// sends to a joiner.
#pragma once

#include "net/MySocket.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

enum NetPhase : uint8_t {
    npOff = 0,      // no network session
    npJoining = 1,  // a join is in progress
    npRunning = 2,  // running; own events are sent
    npHostLost = 3, // member: the host is gone, the document is being closed
};

// Bounds of a network session's values.
constexpr int32_t MinNetCanvasSide = 1;
constexpr int32_t MaxNetCanvasSide = 3000;
constexpr int32_t MinSessionMembers = 2;
constexpr int32_t MaxSessionMembers = 4;
constexpr int32_t MinLayersPerMember = 1;
constexpr int32_t MaxLayersPerMember = 4;

struct TNetSession {
    uint8_t IsServer = 0;
    NetPhase Phase = npOff;
    int32_t JoinStep = 0;
    std::unique_ptr<TMySocket> Socket;
    // bytes of the own recorder already queued for sending
    int32_t SentBytes = 0;
    int32_t CanvasWidth = 0;
    int32_t CanvasHeight = 0;
    int32_t MaxMembers = 0;
    int32_t LayersPerMember = 0;
};

constexpr int32_t ProtocolVersion = 10007;

enum JoinStatus : int32_t {
    jsAdmitted = 0,
    jsFull = -1,
    jsBadPassword = -2,
};

// Six 4-byte data frames from the host to one joiner, in this order.
struct TJoinReply {
    static constexpr int32_t FieldCount = 6;
    static constexpr int32_t Size = 4 * FieldCount;

    int32_t Version = ProtocolVersion;
    int32_t Status = jsAdmitted;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t MaxMembers = 0;
    int32_t LayersPerMember = 0;

    std::array<int32_t, FieldCount> Values() const {
        return {Version, Status, Width, Height, MaxMembers, LayersPerMember};
    }
    // Queues the six frames to the member; false when one could not be queued.
    bool SendTo(TMySocket& socket, int32_t member) const;
    static TJoinReply Decode(const uint8_t* bytes);
    // Every session value in its range and the own id among the members.
    bool HasSessionValues(int32_t ownId) const;
};

// The canonical dotted form of an IPv4 address written as four decimal numbers
// 0..255 separated by dots; false for anything else, a host name included.
bool ParseDottedIPv4(const std::string& text, std::string& canonical);

} // namespace velmora
