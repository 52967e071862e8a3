// Connects to a session host and misbehaves, one scenario per fresh
// connection, and tells for each whether the host closed the connection.
//
//   hostile_client ADDRESS PORT PASSWORD LAYERS SCENARIO...
//
// Scenarios: length-1, length4081, length7fffffff (bad frame lengths after the
// welcome), spoof (a frame under another sender), early (data and chat before
// the login, then a proper login), nologin (silence), badpassword (a wrong
// password, then data and chat), admitted (a proper login, then strokes,
// fills, clears, undos, opacity and selects on the other members' layers),
// flood (a proper login, then small data frames as fast as the host takes
// them for 20 s: past the frame limit however slowly the host reads).
#include "engine/EventPacket.h"
#include "engine/LittleEndian.h"
#include "engine/Stroke.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace velmora;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Runs the named scenarios one after another against a host, each on its own TConnection. Open
// retries until a welcome gives the connection its id; the scenario then sends hand-built frames,
// and Report prints whether the host closed. A frame is a 16-byte header followed by its payload,
// and Header and Frame build it without checking anything, so that wrong lengths and senders can
// be sent. TConnection carries the state of a run: the id, the unparsed bytes and the closed flag,
// which both sending and reading can set.
constexpr int32_t FrameData = 0, FrameWelcome = 1, FrameLogin = 2, FrameChat = 5;

struct TOptions {
    std::string Address;
    int Port = 0;
    std::string Password;
    // The command line's value serves scenarios that send edits without using the join reply;
    // Admitted and Flood replace it with the host's own number.
    int32_t Layers = 2;
};

// Four 32-bit values at offsets 0, 4, 8 and 12. The length is a separate argument so that
// BadLength can announce a payload that never follows.
Bytes Header(int32_t kind, int32_t sender, int32_t destination, int32_t length) {
    Bytes b(16);
    PutI32(b.data(), kind);
    PutI32(b.data() + 4, sender);
    PutI32(b.data() + 8, destination);
    PutI32(b.data() + 12, length);
    return b;
}

Bytes Frame(int32_t kind, int32_t sender, int32_t destination, const Bytes& payload) {
    Bytes b = Header(kind, sender, destination, int32_t(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// Two 16-byte fields, name then password. At most 15 bytes are copied into each, so the zero fill
// always leaves an end zero; longer text is cut.
Bytes Login(const std::string& name, const std::string& password) {
    Bytes b(32, 0);
    std::memcpy(b.data(), name.data(), std::min<size_t>(name.size(), 15));
    std::memcpy(b.data() + 16, password.data(), std::min<size_t>(password.size(), 15));
    return b;
}

// Owns one socket and closes it on destruction, hence no copying: two owners would close the same
// descriptor twice. Closed is never reset, so a scenario that needs a new start needs a new
// object.
class TConnection {
public:
    explicit TConnection(const TOptions& o) {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(o.Port));
        if (FSocket < 0 || ::inet_pton(AF_INET, o.Address.c_str(), &to.sin_addr) != 1 ||
            ::connect(FSocket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            // A failed connect is treated like a close by the host. Welcome then returns false at
            // once, Id stays -1, and Open can try again.
            Closed = true;
        }
    }
    ~TConnection() {
        if (FSocket >= 0) ::close(FSocket);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    bool Closed = false;
    int32_t Id = -1;
    Bytes In;

    // Sends what the host takes within the time; false once it is closed.
    bool Send(const Bytes& bytes, int waitMs = 2000) {
        size_t done = 0;
        while (!Closed && done < bytes.size()) {
            pollfd p{FSocket, POLLOUT, 0};
            // The wait applies to each piece, not to the whole buffer. Running out of time returns
            // false but leaves Closed unset, and part of a frame may already have gone out.
            if (::poll(&p, 1, waitMs) <= 0) return false;
            const ssize_t n =
                ::send(FSocket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            // MSG_NOSIGNAL turns a write to a closed connection into an error here; without it
            // SIGPIPE would end the whole tool before the remaining scenarios ran.
            if (n <= 0) {
                Closed = true;
                return false;
            }
            done += size_t(n);
        }
        return !Closed;
    }

    // Reads for up to ms; notices a close.
    void Read(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!Closed) {
            // Recomputed on each turn, so data that keeps arriving can't stretch the total time.
            // The call uses its full time even after data came, unless the host closes.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return;
            pollfd p{FSocket, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0) return;
            uint8_t buffer[65536];
            const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, 0);
            // Zero is an orderly close and a negative result an error such as a reset; both count
            // as the host having closed.
            if (n <= 0) {
                Closed = true;
                return;
            }
            In.insert(In.end(), buffer, buffer + n);
        }
    }

    // The next whole frame from the host, waiting up to ms for it.
    bool NextFrame(int32_t& kind, int32_t& sender, Bytes& payload, int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (true) {
            // Looks at the buffer before the clock and the closed flag, so frames that arrived
            // before a close are still handed out. With 40 bytes in the buffer and a length of 4,
            // it takes 20 and leaves 20 for the next call.
            if (In.size() >= 16) {
                const int32_t length = GetI32(In.data() + 12);
                // A negative length is never taken as complete; the call then waits until its time
                // is up. The size test above keeps the subtraction from wrapping below zero.
                if (length >= 0 && In.size() - 16 >= size_t(length)) {
                    kind = GetI32(In.data());
                    sender = GetI32(In.data() + 4);
                    payload.assign(In.begin() + 16, In.begin() + 16 + length);
                    In.erase(In.begin(), In.begin() + 16 + length);
                    return true;
                }
            }
            if (Closed || Clock::now() >= end) return false;
            // Read doesn't return early when data comes, so short slices keep a complete frame
            // from waiting for the whole of ms.
            Read(50);
        }
    }

    bool Welcome() {
        int32_t kind = 0, sender = 0;
        Bytes payload;
        // The 3 seconds start again for each frame. Frames that come before the welcome are
        // dropped.
        while (NextFrame(kind, sender, payload, 3000)) {
            if (kind == FrameWelcome && payload.size() == 4) {
                Id = GetI32(payload.data());
                return true;
            }
        }
        return false;
    }

    // The six values of the join reply; empty when they did not come.
    std::vector<int32_t> JoinReply(int ms) {
        std::vector<int32_t> values;
        int32_t kind = 0, sender = 0;
        Bytes payload;
        // Here too ms is the wait per frame. A list shorter than six comes back if the host closes
        // or falls silent, so callers check the size before using an index: [1] is the status,
        // with 0 for admitted, and [5] the layers per member.
        while (values.size() < 6 && NextFrame(kind, sender, payload, ms)) {
            if (kind == FrameData && sender == 0 && payload.size() == 4)
                values.push_back(GetI32(payload.data()));
        }
        return values;
    }

    // Waits up to ms for the host to close; the milliseconds it took, or -1.
    long WaitClose(int ms) {
        const auto start = Clock::now();
        while (!Closed && Clock::now() - start < std::chrono::milliseconds(ms)) Read(100);
        if (!Closed) return -1;
        return long(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }

private:
    int FSocket = -1;
};

// A fresh connection that got its welcome. The host takes one joiner at a
// time and refuses others meanwhile, so the attempt is repeated for a while.
std::unique_ptr<TConnection> Open(const TOptions& o) {
    const auto start = Clock::now();
    while (true) {
        auto c = std::make_unique<TConnection>(o);
        if (c->Welcome()) return c;
        // Once 45 seconds have passed the failed connection is returned rather than null, so
        // callers may dereference the result but must test for an Id below 0. Failed attempts
        // before that close their sockets on leaving the loop body.
        if (Clock::now() - start > std::chrono::seconds(45)) return c;
        ::usleep(300 * 1000);
    }
}

Bytes Content(const TEventPacket& p) {
    return Bytes(p.Stream.GetData(), p.Stream.GetData() + p.Stream.Size);
}

// Edits of every kind on every layer of the session but the own ones.
Bytes ForeignEdits(int32_t own, int32_t layersPerMember) {
    TEventPacket p;
    for (int32_t layer = 0; layer < 4 * layersPerMember; ++layer) {
        // Layers belong to members in blocks. With 2 layers per member and own id 1, layers 2 and
        // 3 are skipped, and 0, 1 and 4 to 7 are edited.
        if (layer / layersPerMember == own) continue;
        TStroke brush;
        brush.SetKind(uint8_t(layer % BrushKindCount));
        brush.SetLayer(layer);
        brush.SetColor(0xFF00FF);
        brush.SetWidth(9.0f);
        brush.SetGamma(1.0f);
        // The stroke runs from (5, 5) in steps of (3, 2) to its last point at (92, 63).
        p.BeginStroke(brush, 5, 5, 1);
        for (int i = 1; i < 30; ++i) p.AddStrokePoint(float(5 + 3 * i), float(5 + 2 * i), 1);
        p.EndStroke();
        p.RecordFillRect(layer, 0, 0, 50, 50, 255, 0, 255);
        p.RecordFillLayer(layer, 0, 255, 0);
        p.RecordClearLayer(layer);
        p.RecordUndo(layer);
        p.RecordLayerOpacity(layer, 0);
        p.RecordSelectLayer(layer);
        p.RecordNegateLayer(layer);
        p.RecordLayerUndoReset(layer);
        p.RecordLine(brush, 0, 0, 100, 100);
    }
    // These don't depend on the layer in the loop, so they are recorded once, whatever the own id
    // is.
    p.RecordAddLayer(0);
    p.RecordDeleteLayer(0);
    p.RecordRotateCanvasRight();
    p.RecordNewCanvas(10, 10);
    p.RecordNegateVisible();
    return Content(p);
}

// Sends the bytes as data frames to everyone.
bool SendData(TConnection& c, const Bytes& events) {
    // Cuts purely by size: 9000 bytes go out as 4080, 4080 and 840, and one event may be split
    // across two frames. 4080 is one less than the length that the length4081 scenario announces.
    for (size_t at = 0; at < events.size(); at += 4080) {
        const Bytes part(events.begin() + long(at),
                         events.begin() + long(std::min(events.size(), at + 4080)));
        if (!c.Send(Frame(FrameData, c.Id, -1, part))) return false;
    }
    return true;
}

void Report(const char* scenario, const TConnection& c, long closedAfter, const std::string& more) {
    // A caller that doesn't measure the time passes -1 and leaves the verdict to c.Closed; a close
    // is then printed as 0 ms. Scenarios that never got going pass 0, so they print as closed with
    // the reason after it.
    if (closedAfter >= 0 || c.Closed) {
        std::printf("%s: closed after %ld ms%s\n", scenario, closedAfter < 0 ? 0 : closedAfter,
                    more.c_str());
    } else {
        std::printf("%s: open%s\n", scenario, more.c_str());
    }
    std::fflush(stdout);
}

void BadLength(const TOptions& o, const char* scenario, int32_t length) {
    const auto connection = Open(o);
    TConnection& c = *connection;
    if (c.Id < 0) return Report(scenario, c, 0, " (no welcome)");
    // Only the header is sent, so the host has nothing but the announced length to react to.
    c.Send(Header(FrameData, c.Id, -1, length));
    Report(scenario, c, c.WaitClose(3000), "");
}

void Spoof(const TOptions& o) {
    const auto connection = Open(o);
    TConnection& c = *connection;
    if (c.Id < 0) return Report("spoof", c, 0, " (no welcome)");
    c.Send(Frame(FrameLogin, c.Id, 0, Login("SPOOF", o.Password)));
    // Waits for the reply so that the login is answered before the false frame goes out. The
    // values are not used.
    c.JoinReply(3000);
    // Id 1 claims to be 2 and any other id claims to be 1, so the sender is never the own id. The
    // edits still leave out the own layers.
    c.Send(Frame(FrameData, c.Id == 1 ? 2 : 1, -1, ForeignEdits(c.Id, o.Layers)));
    Report("spoof", c, c.WaitClose(3000), "");
}

void Early(const TOptions& o) {
    const auto connection = Open(o);
    TConnection& c = *connection;
    if (c.Id < 0) return Report("early", c, 0, " (no welcome)");
    // Edits and chat go ahead of the login on the same connection, and TCP keeps that order, so
    // the host reads them first.
    c.Send(Frame(FrameData, c.Id, -1, ForeignEdits(c.Id, o.Layers)));
    c.Send(Frame(FrameChat, c.Id, -1, Bytes{'e', 'a', 'r', 'l', 'y'}));
    c.Send(Frame(FrameLogin, c.Id, 0, Login("EARLY", o.Password)));
    const std::vector<int32_t> reply = c.JoinReply(15000);
    // The reply is read before the wait for a close, so the line tells both how the login was
    // answered and whether the connection then stayed open.
    Report("early", c, c.WaitClose(1000),
           " (reply status " + (reply.size() == 6 ? std::to_string(reply[1]) : "none") + ")");
}

void NoLogin(const TOptions& o) {
    const auto connection = Open(o);
    TConnection& c = *connection;
    if (c.Id < 0) return Report("nologin", c, 0, " (no welcome)");
    // Sends nothing after the welcome and allows up to 40 seconds, so a host that closes later
    // than that is reported as open.
    Report("nologin", c, c.WaitClose(40000), "");
}

void BadPassword(const TOptions& o) {
    const auto connection = Open(o);
    TConnection& c = *connection;
    if (c.Id < 0) return Report("badpassword", c, 0, " (no welcome)");
    c.Send(Frame(FrameLogin, c.Id, 0, Login("BAD", o.Password + "x")));
    // Sent right behind the login without waiting for its reply, so these frames can already be
    // queued at the host when it answers.
    c.Send(Frame(FrameData, c.Id, -1, ForeignEdits(c.Id, o.Layers)));
    c.Send(Frame(FrameChat, c.Id, -1, Bytes{'b', 'a', 'd'}));
    const std::vector<int32_t> reply = c.JoinReply(15000);
    Report("badpassword", c, c.WaitClose(5000),
           " (reply status " + (reply.size() == 6 ? std::to_string(reply[1]) : "none") + ")");
}

// A proper login; the own id and the layers per member from the reply.
bool Admit(TConnection& c, const TOptions& o, const char* name, int32_t& layers) {
    if (c.Id < 0) return false;
    c.Send(Frame(FrameLogin, c.Id, 0, Login(name, o.Password)));
    const std::vector<int32_t> reply = c.JoinReply(15000);
    // The id came with the welcome, so only the status and layers are needed here. On failure
    // layers keeps the caller's value.
    if (reply.size() != 6 || reply[1] != 0) return false;
    layers = reply[5];
    return true;
}

void Admitted(const TOptions& o) {
    const auto connection = Open(o);
    TConnection& c = *connection;
    int32_t layers = o.Layers;
    if (!Admit(c, o, "INTRUDER", layers)) return Report("admitted", c, 0, " (not admitted)");
    for (int round = 0; round < 5 && !c.Closed; ++round) {
        SendData(c, ForeignEdits(c.Id, layers));
        // Reading between rounds takes in what the host sends and notices a close, which ends the
        // loop early.
        c.Read(200);
    }
    c.In.clear();
    Report("admitted", c, -1, " (id " + std::to_string(c.Id) + ")");
}

void Flood(const TOptions& o) {
    const auto connection = Open(o);
    TConnection& c = *connection;
    int32_t layers = o.Layers;
    if (!Admit(c, o, "FLOOD", layers)) return Report("flood", c, 0, " (not admitted)");
    TEventPacket p;
    // Selects the first layer of the own block: id 1 with 2 layers per member gives layer 2. The
    // edit is legitimate in itself, so what is tested is the number of frames.
    p.RecordSelectLayer(c.Id * layers);
    const Bytes events = Content(p);
    const auto start = Clock::now();
    int64_t sent = 0;
    while (!c.Closed && Clock::now() - start < std::chrono::seconds(20)) {
        // Fails when the host has closed, or when it accepts nothing for 2 seconds. The second
        // case leaves Closed unset and is reported as open.
        if (!SendData(c, events)) break;
        // Counts event bytes only; the 16-byte headers come on top.
        sent += int64_t(events.size());
        c.In.clear();
        c.Read(0);
    }
    const long ms =
        long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    Report("flood", c, c.Closed ? ms : -1, " (" + std::to_string(sent) + " bytes)");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s ADDRESS PORT PASSWORD LAYERS SCENARIO...\n", argv[0]);
        return 2;
    }
    TOptions o;
    o.Address = argv[1];
    o.Port = std::atoi(argv[2]);
    o.Password = argv[3];
    o.Layers = std::atoi(argv[4]);
    // Scenarios run in the order given, and a name may be repeated. An unknown name stops with 2
    // after the earlier ones have run. Otherwise the exit code is 0 whatever the host did, so the
    // results must be read from the printed lines.
    for (int i = 5; i < argc; ++i) {
        const std::string s = argv[i];
        if (s == "length-1") {
            BadLength(o, "length-1", -1);
        } else if (s == "length4081") {
            BadLength(o, "length4081", 4081);
        } else if (s == "length7fffffff") {
            BadLength(o, "length7fffffff", 0x7FFFFFFF);
        } else if (s == "spoof") {
            Spoof(o);
        } else if (s == "early") {
            Early(o);
        } else if (s == "nologin") {
            NoLogin(o);
        } else if (s == "badpassword") {
            BadPassword(o);
        } else if (s == "admitted") {
            Admitted(o);
        } else if (s == "flood") {
            Flood(o);
        } else {
            std::fprintf(stderr, "unknown scenario %s\n", s.c_str());
            return 2;
        }
    }
    return 0;
}
