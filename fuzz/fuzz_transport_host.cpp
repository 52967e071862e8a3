// The host's transport fed arbitrary bytes and events on its member connections.
#include "FrameCheck.h"
#include "FuzzInput.h"
#include "TransportScript.h"
#include "net/FakeNetDriver.h"
#include "platform/FakeClock.h"

#include <cstdlib>
#include <memory>
#include <vector>

using namespace velmora;

namespace {

// At most this many connections arrive over one input.
constexpr size_t MaxConnections = 12;

// The transport is handed the raw connection pointer, so each connection lives on the heap, where
// its address holds while the peers vector grows. Entries are never erased: Gone only marks them,
// which keeps their sent bytes for the final check.
struct TPeer {
    std::unique_ptr<TFakeConnection> Connection;
    bool Gone = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    TFakeClock clock(1000);
    TMySocket socket(std::make_unique<TFakeNetDriver>(), clock);
    if (!socket.Listen(0, "host", "secret")) std::abort();
    // The callback names no member, so the chat of every id is taken.
    socket.SetOnChat([&socket] {
        for (int32_t id = 0; id < MaxMembers; ++id) socket.TakeMemberChat(id);
    });
    std::vector<TPeer> peers;
    std::vector<uint8_t> buffer;

    // A peer the transport still knows: neither disconnected nor closed by it.
    auto pick = [&]() -> TPeer* {
        // With no peers the peer byte is not consumed. Whenever pick returns null, the operation's
        // remaining arguments stay in the input and are read as the next operations.
        if (peers.empty()) return nullptr;
        TPeer& p = peers[in.Byte() % peers.size()];
        return p.Gone || p.Connection->Closed ? nullptr : &p;
    };

    // Each pass consumes at least its operation byte, so the loop ends with the input.
    while (!in.Empty()) {
        switch (in.Byte() % HostOpCount) {
        case hoConnect:
            if (peers.size() < MaxConnections) {
                peers.push_back({std::make_unique<TFakeConnection>(
                                     "10.0.0." + std::to_string(peers.size() + 2)),
                                 false});
                socket.ServerClientConnect(peers.back().Connection.get());
            }
            break;
        case hoRead:
            if (TPeer* p = pick()) {
                size_t n;
                const uint8_t* bytes = in.Take(in.Word() % 8192, n);
                socket.ServerClientRead(p->Connection.get(), bytes, int64_t(n));
            }
            break;
        case hoDisconnect:
            if (TPeer* p = pick()) {
                // Marked first, so no later operation picks this peer again.
                p->Gone = true;
                socket.ServerClientDisconnect(p->Connection.get());
            }
            break;
        case hoWritable:
            if (TPeer* p = pick()) {
                const uint8_t budget = in.Byte();
                // A budget byte of 2 allows 128 bytes, and 0 allows none.
                p->Connection->Budget = budget == 255 ? -1 : budget * 64;
                socket.ServerClientWritable(p->Connection.get());
            }
            break;
        case hoTimer:
            // The largest step is 65535 * 16 = 1048560 ms, a little over 17 minutes.
            clock.Advance(uint32_t(in.Word()) * 16);
            socket.OnTimer();
            break;
        case hoFlush:
            socket.Flush();
            break;
        case hoDrain:
            DrainMembers(socket, buffer);
            break;
        case hoAdmit: {
            const uint8_t b = in.Byte();
            if (b & 1) {
                // The shift binds tighter than the mask: byte 3 admits member 1, byte 4 refuses
                // member 2.
                socket.AdmitMember(b >> 1 & 7);
                socket.BroadcastMemberList();
            } else {
                socket.RefuseMember(b >> 1 & 7);
            }
            break;
        }
        case hoSend:
            ScriptedSend(socket, in);
            break;
        default: // hoAck
            // An acknowledgement is given only while one is pending; the join busy byte is read
            // either way.
            if (socket.JoinsPending > 0) socket.AckJoin();
            if (socket.LeavesPending > 0) socket.AckLeave();
            socket.SetJoinBusy(in.Byte() & 1);
            break;
        }
    }
    // Peers that went away or were closed are checked too, over all they were sent.
    for (const TPeer& p : peers) CheckSentFrames(p.Connection->Sent);
    return 0;
}
