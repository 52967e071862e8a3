// A member's transport fed arbitrary bytes from its host connection.
#include "FrameCheck.h"
#include "FuzzInput.h"
#include "TransportScript.h"
#include "net/FakeNetDriver.h"
#include "platform/FakeClock.h"

#include <memory>
#include <vector>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    TFakeClock clock(1000);
    TMySocket socket(std::make_unique<TFakeNetDriver>(), clock);
    socket.SetOnChat([&socket] {
        for (int32_t id = 0; id < MaxMembers; ++id) socket.TakeMemberChat(id);
    });
    socket.Connect("10.0.0.1", 10000, "member", "secret");
    TFakeConnection host;
    // The driver is a fake, so the script itself reports the connection as made; host stands on
    // the stack and records what the member sends.
    socket.ClientConnect(&host);
    bool open = true;
    std::vector<uint8_t> buffer;

    while (!in.Empty() && open) {
        switch (in.Byte() % MemberOpCount) {
        case moRead: {
            size_t n;
            // At most 8191 bytes arrive at once, fewer when the input runs out, so a frame may be
            // split over several reads.
            const uint8_t* bytes = in.Take(in.Word() % 8192, n);
            socket.ClientRead(bytes, int64_t(n));
            break;
        }
        case moWritable: {
            const uint8_t budget = in.Byte();
            host.Budget = budget == 255 ? -1 : budget * 64;
            socket.ClientWritable();
            break;
        }
        case moTimer:
            clock.Advance(uint32_t(in.Word()) * 16);
            socket.OnTimer();
            break;
        case moSend:
            ScriptedSend(socket, in);
            break;
        case moDrain:
            DrainMembers(socket, buffer);
            break;
        case moFlush:
            socket.Flush();
            break;
        default: // moClose
            if (in.Byte() & 1)
                socket.ClientDisconnect();
            else
                socket.SocketError();
            // Whatever input is left after the close is ignored.
            open = false;
            break;
        }
        // Any operation may make the transport close the connection, so this is looked at after
        // each one, and nothing more is fed to a closed connection.
        if (host.Closed) open = false;
    }
    // Frames sent before a close are checked as well.
    CheckSentFrames(host.Sent);
    return 0;
}
