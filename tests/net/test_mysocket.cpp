/*
 * Tests TMySocket's framing, member slots, relaying, timeouts and limits with no network. The Host
 * and Member fixtures put the socket on a TFakeNetDriver, push received bytes in through its
 * callbacks and read what it sent from TFakeConnection, whose Budget limits how many more bytes it
 * accepts (-1 for no limit). Time moves when a test changes the TFakeClock, so limits can be
 * checked to the millisecond. A host connection has to be accepted, logged in and admitted in that
 * order before its data and chat count, and Join does all of this at once.
 */
#include "net/FakeNetDriver.h"
#include "net/FrameBuilder.h"
#include "net/MySocket.h"
#include "platform/FakeClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;

namespace {

using Bytes = std::vector<uint8_t>;

// One decoded frame. On the wire it is a 16-byte header of four 32-bit integers in this order,
// followed by Length bytes of payload.
struct Frame {
    int32_t Kind, Sender, Destination, Length;
    Bytes Payload;
};

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Makes test data in which a lost or shifted byte shows: byte i is seed + 7 * i modulo 256, so
// Pattern(3, 1) is 1, 8, 15. As 7 is odd, the values repeat only after 256 bytes.
Bytes Pattern(int n, uint8_t seed) {
    Bytes b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[size_t(i)] = uint8_t(seed + i * 7);
    return b;
}

Bytes Concat(const Bytes& a, const Bytes& b) {
    Bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

// Splits a sent byte stream into its frames, in order. The stream must end exactly on a frame
// boundary: a cut frame or leftover bytes fail the calling test, so partly sent output is compared
// by size until the rest has gone out. Empty input gives no frames.
std::vector<Frame> Parse(const Bytes& bytes) {
    std::vector<Frame> frames;
    size_t at = 0;
    while (bytes.size() - at >= 16) {
        Frame f{GetFrameInt(&bytes[at]),
                GetFrameInt(&bytes[at + 4]),
                GetFrameInt(&bytes[at + 8]),
                GetFrameInt(&bytes[at + 12]),
                {}};
        EXPECT_GE(f.Length, 0);
        EXPECT_LE(size_t(f.Length), bytes.size() - at - 16) << "cut frame";
        // EXPECT lets the function go on, so the loop has to stop here itself; otherwise assign
        // would read beyond the buffer.
        if (f.Length < 0 || size_t(f.Length) > bytes.size() - at - 16) break;
        f.Payload.assign(bytes.begin() + long(at) + 16, bytes.begin() + long(at) + 16 + f.Length);
        frames.push_back(f);
        at += 16 + size_t(f.Length);
    }
    EXPECT_EQ(at, bytes.size()) << "trailing bytes";
    return frames;
}

std::vector<Frame> OfKind(const std::vector<Frame>& frames, int32_t kind) {
    std::vector<Frame> r;
    for (const auto& f : frames)
        if (f.Kind == kind) r.push_back(f);
    return r;
}

// Empties a slot by asking for exactly what is waiting. The size must be read first, since
// ReadMemberData gives either the full amount asked for or nothing.
Bytes TakeData(TMySocket& socket, int32_t id) {
    Bytes b(size_t(socket.MemberDataSize(id)));
    EXPECT_TRUE(socket.ReadMemberData(id, b.data(), int32_t(b.size())));
    return b;
}

// A host on fake connections.
class Host : public ::testing::Test {
protected:
    // The start time is a parameter so that a derived fixture can place the clock just before the
    // 32-bit wrap.
    explicit Host(uint32_t start = 1000) : Clock(start) {}

    // Builds a listening host. Callbacks are set after Listen, so the counters leave out whatever
    // starting up reports. Tests that loop over cases call this again to get a fresh socket; the
    // counters and Connections are not reset by it.
    void SetUp() override {
        auto driver = std::make_unique<TFakeNetDriver>();
        Driver = driver.get();
        Socket = std::make_unique<TMySocket>(std::move(driver), Clock);
        ASSERT_TRUE(Socket->Listen(9001, "HOST", "pw"));
        Socket->SetOnChat([this] { ++Chats; });
        Socket->SetOnStateChange([this] { ++StateChanges; });
    }

    // The fixture owns each fake connection, so the returned pointer can still be inspected after
    // the socket has closed it, and growth of the vector does not move the object.
    TFakeConnection* Accept(const std::string& address = "10.0.0.9") {
        Connections.push_back(std::make_unique<TFakeConnection>(address));
        Socket->ServerClientConnect(Connections.back().get());
        return Connections.back().get();
    }

    void Feed(TFakeConnection* c, const Bytes& bytes) {
        Socket->ServerClientRead(c, bytes.data(), int64_t(bytes.size()));
    }

    // Accepts, logs in and admits a member the way the join handshake does.
    TFakeConnection* Join(const std::string& name, int32_t* id = nullptr,
                          const std::string& address = "10.0.0.9") {
        TFakeConnection* c = Accept(address);
        // The slot has to be known before the login is built, because a frame whose sender is not
        // the connection's own slot closes the connection.
        const int32_t slot = Socket->LastJoinerSlot;
        Feed(c, MakeFrame(nfLogin, slot, 0, LoginPayload(name, "pw")));
        // Admission comes before the list so that the list names the new member. Clearing the busy
        // flag lets the next Accept succeed, and the flush leaves the welcome and list in Sent,
        // which is why many tests clear Sent after joining.
        EXPECT_TRUE(Socket->AdmitMember(slot));
        Socket->BroadcastMemberList();
        Socket->SetJoinBusy(false);
        Socket->AckJoin();
        Socket->Flush();
        if (id != nullptr) *id = slot;
        return c;
    }

    // The socket keeps using this object, as later Advance calls affect it. Declared before
    // Socket, it is destroyed after it.
    TFakeClock Clock;
    // Points into the driver that Socket owns, so it is valid until Socket is replaced or
    // destroyed.
    TFakeNetDriver* Driver = nullptr;
    std::unique_ptr<TMySocket> Socket;
    std::vector<std::unique_ptr<TFakeConnection>> Connections;
    int Chats = 0;
    int StateChanges = 0;
};

} // namespace

TEST_F(Host, FrameBytesAndPayloadLimit) {
    EXPECT_EQ(Socket->QueueMessage(nfChat, -1, "ab", 2), 2);
    // The four header integers are little-endian: kind 5, sender 0 for the host, destination -1
    // (all bits set) for everybody, length 2. With the two text bytes that makes 18 bytes.
    const Bytes expected = {5, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'a', 'b'};
    ASSERT_EQ(Socket->SendQueue.Size, int32_t(expected.size()));
    EXPECT_EQ(Bytes(Socket->SendQueue.GetData(), Socket->SendQueue.GetData() + expected.size()),
              expected);

    Socket->SendQueue.Clear();
    const Bytes big = Pattern(5000, 1);
    // One call queues at most one frame. Its 4080 payload bytes and 16 header bytes make 4096; a
    // caller with more must send the rest itself, going by the return value.
    EXPECT_EQ(Socket->SendData(-1, big.data(), 5000), 4080);
    const auto frames = Parse(
        Bytes(Socket->SendQueue.GetData(), Socket->SendQueue.GetData() + Socket->SendQueue.Size));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Length, 4080);
    EXPECT_EQ(frames[0].Payload, Bytes(big.begin(), big.begin() + 4080));
    EXPECT_EQ(Socket->SendData(-1, big.data(), 0), 0);
}

TEST_F(Host, ListenFailsWhenThePortCannotBeBound) {
    Driver->ListenOk = false;
    EXPECT_FALSE(Socket->Listen(9001, "HOST", "pw"));
    // SetUp had this socket listening already. A failed Listen does not keep that state: the
    // socket ends up idle and is no longer a server.
    EXPECT_EQ(Socket->ServerMode, 0);
    EXPECT_EQ(Socket->State, ssIdle);
    EXPECT_FALSE(Socket->Listen(70000, "HOST", "pw"));
}

TEST_F(Host, LateMemberGetsOnlyItsWelcomeUntilAdmitted) {
    // Bytes queued before the connection and during its join must both stay away from it, since it
    // has not been admitted yet.
    const Bytes early = Pattern(50, 3);
    Socket->SendData(-1, early.data(), 50);
    Socket->Flush();
    TFakeConnection* c = Accept();
    Socket->SendData(-1, early.data(), 50); // own data during the join
    Socket->Flush();
    auto frames = Parse(c->Sent);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Kind, nfWelcome);
    EXPECT_EQ(frames[0].Destination, 1);
    // The welcome carries the assigned id twice, as the destination and as the payload.
    EXPECT_EQ(frames[0].Payload, IntPayload(1));
    EXPECT_EQ(Socket->MemberCount, 2);
    EXPECT_EQ(Socket->JoinsPending, 1);
    EXPECT_EQ(Socket->GetMemberAddress(1), "10.0.0.9");

    // Its own frames except the login are dropped while it waits.
    Feed(c, MakeFrame(nfData, 1, -1, Text("early")));
    Feed(c, MakeFrame(nfChat, 1, -1, Text("hi")));
    EXPECT_EQ(Socket->MemberDataSize(1), 0);
    EXPECT_EQ(Chats, 0);
    EXPECT_FALSE(Socket->IsMemberLoggedIn(1));
    Feed(c, MakeFrame(nfLogin, 1, 0, LoginPayload("GUEST", "pw")));
    EXPECT_TRUE(Socket->IsMemberLoggedIn(1));
    EXPECT_EQ(Socket->GetMemberName(1), "GUEST");
    EXPECT_EQ(Socket->GetMemberPassword(1), "pw");

    // The join reply goes to it alone; the member list does not name it yet.
    c->Sent.clear();
    const int32_t reply[6] = {10007, 0, 600, 600, 3, 2};
    // Each value travels as its own 4-byte data frame. Data addressed to a single member reaches
    // it before admission, while broadcasts do not, so the list sent afterwards adds no seventh
    // frame.
    for (int32_t v : reply) Socket->SendData(1, &v, 4);
    Socket->BroadcastMemberList();
    Socket->Flush();
    frames = Parse(c->Sent);
    ASSERT_EQ(frames.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(frames[size_t(i)].Payload, IntPayload(reply[i]));

    ASSERT_TRUE(Socket->AdmitMember(1));
    Socket->BroadcastMemberList();
    Socket->Flush();
    frames = Parse(c->Sent);
    // Sent was not cleared, so the six reply frames are still in front and the list is frame index
    // 6.
    ASSERT_EQ(frames.size(), 7u);
    ASSERT_EQ(frames[6].Kind, nfMemberList);
    // A list entry is 32 bytes, a 16-byte name and then a 16-byte address. Entry 0 is the host, so
    // member 1's name starts at byte 32 and its address at byte 48.
    EXPECT_EQ(Bytes(frames[6].Payload.begin(), frames[6].Payload.begin() + 16), TextField("HOST"));
    EXPECT_EQ(Bytes(frames[6].Payload.begin() + 32, frames[6].Payload.begin() + 48),
              TextField("GUEST"));
    EXPECT_EQ(Bytes(frames[6].Payload.begin() + 48, frames[6].Payload.begin() + 64),
              TextField("10.0.0.9"));
}

TEST_F(Host, EighthConnectionIsRefusedAndItsCloseFreesNothing) {
    // Slots 1 to 7 fill up; together with the host in slot 0 that is the maximum of 8.
    for (int i = 1; i <= 7; ++i) Join("M" + std::to_string(i));
    EXPECT_EQ(Socket->MemberCount, 8);
    const int32_t queued = Socket->SendQueue.Size;
    const int64_t base = Socket->QueueBase;
    TFakeConnection* eighth = Accept();
    EXPECT_TRUE(eighth->Closed);
    EXPECT_TRUE(eighth->Sent.empty());
    EXPECT_EQ(Socket->MemberCount, 8);
    // Compacting moves bytes from the queue's size into QueueBase, so their sum counts what was
    // ever queued. An unchanged sum shows that nothing was queued for the refused connection,
    // whether or not a compaction took place.
    EXPECT_EQ(Socket->SendQueue.Size + Socket->QueueBase, queued + base);
    // Events can still arrive for a connection that was turned away. It belongs to no slot, so its
    // close must not free one and its chat must not be credited to member 1.
    Socket->ServerClientDisconnect(eighth);
    Socket->ServerClientRead(eighth, MakeFrame(nfChat, 1, -1, Text("x")).data(), 17);
    EXPECT_EQ(Socket->MemberCount, 8);
    EXPECT_EQ(Socket->LeavesPending, 0);
    EXPECT_EQ(Chats, 0);
    for (int i = 1; i <= 7; ++i) EXPECT_TRUE(Socket->IsMemberPresent(i));
}

class HostAtWrap : public Host {
protected:
    // Leaves 0x3000 = 12288 ms until the 32-bit clock wraps, so both tests on this fixture cross
    // the wrap and elapsed time has to be computed as an unsigned difference.
    HostAtWrap() : Host(0xFFFFD000u) {}
};

TEST_F(HostAtWrap, JoinBusyRefusesForThirtySeconds) {
    const uint32_t t0 = Clock.Now;
    // Logged in, so only the join step can end its join.
    Feed(Accept(), MakeFrame(nfLogin, 1, 0, LoginPayload("A", "pw")));
    EXPECT_EQ(Socket->JoinBusy, 1);
    Clock.Advance(10000);
    TFakeConnection* second = Accept();
    EXPECT_TRUE(second->Closed);
    // A refused attempt must not restart the busy period, or repeated attempts could keep it
    // going. At 10 s the second connection is turned away; at 31 s, counted from the first join,
    // the third gets in.
    EXPECT_EQ(Socket->JoinStart, t0);
    Clock.Advance(21000);
    TFakeConnection* third = Accept();
    EXPECT_FALSE(third->Closed);
    EXPECT_EQ(Socket->LastJoinerSlot, 2);
    EXPECT_EQ(Socket->JoinBusy, 1);
    EXPECT_EQ(Socket->JoinStart, t0 + 31000u);
    // The overdue join loses its exclusive hold but not its slot: the host, the first member and
    // the third connection make 3.
    EXPECT_EQ(Socket->MemberCount, 3);
}

TEST_F(HostAtWrap, KeepAliveOnlyAfterTheFirstLogin) {
    TFakeConnection* silent = Accept();
    Clock.Advance(40000);
    Socket->Flush();
    EXPECT_EQ(Parse(silent->Sent).size(), 1u); // the welcome alone
    EXPECT_EQ(Socket->LoggedIn, 0);

    Clock.Now = 0xFFFFA000u; // the next 30 s cross the wrap
    TFakeConnection* a = Accept();
    // The clock was just set by hand, so the keep-alive reference is moved along with it.
    // Otherwise the interval would be measured from a time unrelated to the new one.
    Socket->LastKeepAlive = Clock.Now;
    Feed(a, MakeFrame(nfLogin, 1, 0, LoginPayload("A", "pw")));
    Socket->AdmitMember(1);
    a->Sent.clear();
    // Each pair is milliseconds to advance and keep-alives seen so far. At 30000 none has gone
    // out, at 30001 the first; at 60000 it is 29999 old, so the second waits until 60002. The
    // interval must be exceeded, not just reached. The wrap comes after 24576 ms, within the
    // second step.
    const int32_t steps[][2] = {{10000, 0}, {20000, 0}, {1, 1}, {29999, 1}, {2, 2}};
    for (const auto& step : steps) {
        Clock.Advance(uint32_t(step[0]));
        Socket->Flush();
        const auto alive = OfKind(Parse(a->Sent), nfKeepAlive);
        EXPECT_EQ(int(alive.size()), step[1]) << "after " << step[0];
        for (const auto& f : alive) {
            EXPECT_EQ(f.Destination, -1);
            EXPECT_EQ(f.Payload, IntPayload(0));
        }
    }
}

TEST_F(Host, LowestFreeSlotStartsClean) {
    TFakeConnection* a = Join("A");
    TFakeConnection* b = Join("B");
    Join("C");
    // Leaves chat and data unread in slot 2 so that the reuse below has something to inherit. The
    // departure keeps the name; it is the next Accept into the slot that wipes name, password and
    // login state.
    Feed(b, MakeFrame(nfChat, 2, -1, Text("left over")));
    Feed(b, MakeFrame(nfData, 2, -1, Text("unread")));
    Socket->ServerClientDisconnect(b);
    EXPECT_EQ(Socket->LastLeaverSlot, 2);
    EXPECT_EQ(Socket->GetMemberName(2), "B"); // kept for the departure notice
    Accept();
    EXPECT_EQ(Socket->LastJoinerSlot, 2);
    EXPECT_EQ(Socket->GetMemberName(2), "");
    EXPECT_EQ(Socket->GetMemberPassword(2), "");
    EXPECT_EQ(Socket->TakeMemberChat(2), "");
    EXPECT_EQ(Socket->MemberDataSize(2), 0);
    EXPECT_FALSE(Socket->IsMemberLoggedIn(2));
    EXPECT_FALSE(a->Closed);
}

TEST_F(Host, DeparturesShiftConnections) {
    int32_t ids[3];
    TFakeConnection* c[3];
    // All three share a name and an address, so a departure can be matched to its slot by the
    // connection alone.
    for (int i = 0; i < 3; ++i) c[i] = Join("M", &ids[i], "10.0.0.5");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Socket->Members[size_t(ids[i])].Connection, i);
    Socket->ServerClientDisconnect(c[0]);
    EXPECT_FALSE(Socket->IsMemberPresent(ids[0]));
    // Connection is an index into the list of open connections, not the slot id. Removing the
    // first one shifts the others from 1 and 2 to 0 and 1, while their slot ids stay; a stale
    // index would make the next close free the wrong member.
    EXPECT_EQ(Socket->Members[size_t(ids[1])].Connection, 0);
    EXPECT_EQ(Socket->Members[size_t(ids[2])].Connection, 1);
    EXPECT_EQ(Socket->MemberCount, 3);
    EXPECT_EQ(Socket->LeavesPending, 1);
    EXPECT_EQ(Socket->LastLeaverAddress, "10.0.0.5");
    Socket->ServerClientDisconnect(c[2]);
    EXPECT_TRUE(Socket->IsMemberPresent(ids[1]));
    EXPECT_FALSE(Socket->IsMemberPresent(ids[2]));
    EXPECT_EQ(Socket->LastLeaverSlot, ids[2]);
    EXPECT_EQ(Socket->LeavesPending, 2);
    Socket->ServerClientDisconnect(c[2]); // a second close matches no slot
    EXPECT_EQ(Socket->LeavesPending, 2);
    EXPECT_EQ(Socket->MemberCount, 2);
}

TEST_F(Host, RelaysToAllButTheSender) {
    TFakeConnection* c[3];
    for (auto& x : c) x = Join("M");
    for (auto& x : c) x->Sent.clear();
    const Bytes events = Pattern(300, 9);
    // c[1] holds slot 2. Feeding the frame both stores it for the host and passes it on at once,
    // with the original sender and destination kept, so receivers can tell whose stream it is.
    Feed(c[1], MakeFrame(nfData, 2, -1, events));
    EXPECT_EQ(TakeData(*Socket, 2), events);
    for (int i : {0, 2}) {
        const auto frames = Parse(c[i]->Sent);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].Sender, 2);
        EXPECT_EQ(frames[0].Destination, -1);
        EXPECT_EQ(frames[0].Payload, events);
    }
    EXPECT_TRUE(c[1]->Sent.empty());

    const int32_t status = 0;
    // A frame addressed to slot 3 goes to c[2] alone, which then has two frames, while c[0] still
    // has one.
    Socket->SendData(3, &status, 4);
    Socket->Flush();
    EXPECT_EQ(Parse(c[0]->Sent).size(), 1u);
    EXPECT_TRUE(c[1]->Sent.empty());
    EXPECT_EQ(Parse(c[2]->Sent).size(), 2u);
}

TEST_F(Host, ChatIsCutAndRelayed) {
    TFakeConnection* a = Join("A");
    TFakeConnection* b = Join("B");
    b->Sent.clear();
    const Bytes longChat(2000, 'x');
    // The limit of 1023 bytes applies to the text kept for reading, not to the frame: the relayed
    // copy stays 2000 bytes long. The data frame behind it shows that the parser moved on by the
    // full payload length.
    Feed(a, Concat(MakeFrame(nfChat, 1, -1, longChat), MakeFrame(nfData, 1, -1, Text("next"))));
    EXPECT_EQ(Chats, 1);
    EXPECT_EQ(Socket->TakeMemberChat(1), std::string(1023, 'x'));
    EXPECT_EQ(Socket->TakeMemberChat(1), "");
    EXPECT_EQ(TakeData(*Socket, 1), Text("next"));
    const auto frames = Parse(b->Sent);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Payload, longChat);
}

// A raw header to be written as it stands, including values MakeFrame's callers would not use.
// Name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct BadHeader {
    const char* Name;
    int32_t Kind, Sender, Destination, Length;
};

class HostBadHeader : public Host, public ::testing::WithParamInterface<BadHeader> {};

TEST_P(HostBadHeader, ClosesTheConnection) {
    TFakeConnection* a = Join("A");
    TFakeConnection* b = Join("B");
    b->Sent.clear();
    const BadHeader& h = GetParam();
    Bytes bytes;
    for (int32_t v : {h.Kind, h.Sender, h.Destination, h.Length}) PutFrameInt(bytes, v);
    // a payload that would be a good frame if the bad header were skipped
    bytes.resize(bytes.size() + 40, 0);
    // The header and 40 zero bytes arrive in one piece. After the bad header the host must drop
    // the connection and read no further, since a wrong length leaves no way to find the next
    // frame.
    Feed(a, bytes);
    EXPECT_TRUE(a->Closed);
    EXPECT_FALSE(Socket->IsMemberPresent(1));
    EXPECT_EQ(Socket->LeavesPending, 1);
    EXPECT_EQ(Socket->MemberCount, 2);
    EXPECT_EQ(Socket->MemberDataSize(1), 0);
    EXPECT_EQ(Chats, 0);
    // B may still receive the new member list after the departure, so just data and chat are ruled
    // out here.
    EXPECT_TRUE(OfKind(Parse(b->Sent), nfData).empty());
    EXPECT_TRUE(OfKind(Parse(b->Sent), nfChat).empty());
    Feed(a, MakeFrame(nfData, 1, -1, Text("after")));
    EXPECT_EQ(Socket->MemberDataSize(1), 0);
    EXPECT_FALSE(b->Closed);
}

// Lengths -1 and 4081 sit just outside the allowed 0 to 4080. The sender must be the connection's
// own slot, here 1. Data and chat must be addressed to -1 and a login to 0. The huge length on a
// keep-alive shows that the length is checked even for a kind whose payload is not stored.
INSTANTIATE_TEST_SUITE_P(Hostile, HostBadHeader,
                         ::testing::Values(BadHeader{"LengthMinusOne", nfData, 1, -1, -1},
                                           BadHeader{"Length4081", nfData, 1, -1, 4081},
                                           BadHeader{"LengthHuge", nfKeepAlive, 1, 0, 0x7FFFFFFF},
                                           BadHeader{"SpoofedSender", nfData, 2, -1, 4},
                                           BadHeader{"SpoofedHost", nfChat, 0, -1, 4},
                                           BadHeader{"DataToHost", nfData, 1, 0, 4},
                                           BadHeader{"ChatToOne", nfChat, 1, 2, 4},
                                           BadHeader{"LoginToAll", nfLogin, 1, -1, 32}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Host, InterleavedPartialFramesFromTwoConnections) {
    TFakeConnection* a = Join("A");
    TFakeConnection* b = Join("B");
    TFakeConnection* c = Join("C");
    c->Sent.clear();
    const Bytes fa = MakeFrame(nfData, 1, -1, Pattern(1000, 1));
    const Bytes fb = MakeFrame(nfData, 2, -1, Pattern(700, 2));
    // Each connection needs its own buffer for incomplete frames. A's 1016 bytes arrive as 10 (not
    // even a full header), 590 and 416, B's 716 bytes as 500 and 216, alternating between the two.
    Feed(a, Bytes(fa.begin(), fa.begin() + 10));
    Feed(b, Bytes(fb.begin(), fb.begin() + 500));
    Feed(a, Bytes(fa.begin() + 10, fa.begin() + 600));
    EXPECT_EQ(Socket->MemberDataSize(1), 0);
    EXPECT_EQ(Socket->MemberDataSize(2), 0);
    Feed(b, Bytes(fb.begin() + 500, fb.end()));
    Feed(a, Bytes(fa.begin() + 600, fa.end()));
    EXPECT_EQ(TakeData(*Socket, 1), Pattern(1000, 1));
    EXPECT_EQ(TakeData(*Socket, 2), Pattern(700, 2));
    EXPECT_FALSE(a->Closed);
    EXPECT_FALSE(b->Closed);
    const auto frames = Parse(c->Sent);
    ASSERT_EQ(frames.size(), 2u);
    // Frames are relayed when they are complete: B's ended first, although A's began first.
    EXPECT_EQ(frames[0].Sender, 2);
    EXPECT_EQ(frames[1].Sender, 1);
}

TEST_F(Host, UnknownKindsAndOddLengthsAreSkipped) {
    TFakeConnection* a = Join("A");
    // These frames are well formed but unusable: an unknown kind, a keep-alive of 8 bytes instead
    // of 4 and a login of 31 instead of 32. Their length still tells where the next frame starts,
    // so they are passed over rather than closing the connection.
    Feed(a, Concat(Concat(MakeFrame(9, 1, -1, Pattern(20, 0)),
                          MakeFrame(nfKeepAlive, 1, 0, Pattern(8, 0))),
                   Concat(MakeFrame(nfLogin, 1, 0, Pattern(31, 0)),
                          MakeFrame(nfData, 1, -1, Text("ok")))));
    EXPECT_FALSE(a->Closed);
    EXPECT_EQ(TakeData(*Socket, 1), Text("ok"));
    EXPECT_EQ(Socket->GetMemberName(1), "A");
}

TEST_F(Host, RefusedMemberIsHeardNotAndClosedAfterItsReply) {
    TFakeConnection* admitted = Join("A");
    admitted->Sent.clear();
    TFakeConnection* c = Accept();
    Feed(c, MakeFrame(nfLogin, 2, 0, LoginPayload("X", "wrong")));
    EXPECT_EQ(Socket->GetMemberPassword(2), "wrong");
    c->Sent.clear();
    // Each reply frame is 20 bytes, so a budget of 30 stops the sending in the middle of the
    // second frame and leaves the refusal pending.
    c->Budget = 30;
    const int32_t reply[6] = {10007, -2, 600, 600, 3, 2};
    for (int32_t v : reply) Socket->SendData(2, &v, 4);
    EXPECT_TRUE(Socket->RefuseMember(2));
    // A refusal is final. Neither admission nor a second login, this time with the accepted
    // password, can undo it.
    EXPECT_FALSE(Socket->AdmitMember(2));
    Socket->BroadcastMemberList();
    for (int i = 0; i < 3; ++i) {
        Feed(c, MakeFrame(nfData, 2, -1, Pattern(100, 5)));
        Feed(c, MakeFrame(nfChat, 2, -1, Text("let me in")));
        Feed(c, MakeFrame(nfLogin, 2, 0, LoginPayload("X", "pw")));
    }
    Socket->Flush();
    // The connection has to stay open until its reply is out; closing at once would leave the
    // member without the answer. Once the budget is lifted, the flush sends the remaining frames
    // and then closes.
    EXPECT_FALSE(c->Closed);
    EXPECT_EQ(Socket->MemberDataSize(2), 0);
    EXPECT_EQ(Socket->TakeMemberChat(2), "");
    EXPECT_EQ(Socket->GetMemberPassword(2), "wrong");
    EXPECT_EQ(Chats, 0);
    EXPECT_TRUE(OfKind(Parse(admitted->Sent), nfData).empty());
    EXPECT_TRUE(OfKind(Parse(admitted->Sent), nfChat).empty());

    c->Budget = -1;
    Socket->Flush();
    EXPECT_TRUE(c->Closed);
    const auto frames = Parse(c->Sent);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[1].Payload, IntPayload(-2));
    EXPECT_FALSE(Socket->IsMemberPresent(2));
    EXPECT_EQ(Socket->LeavesPending, 1);
    EXPECT_EQ(Socket->MemberCount, 2);
}

TEST_F(Host, PartialSendsResumePerSlotAndSkipFramesNotDue) {
    TFakeConnection* a = Join("A");
    TFakeConnection* b = Join("B");
    a->Sent.clear();
    b->Sent.clear();
    a->Budget = 10;
    const Bytes p1 = Pattern(100, 1), p2 = Pattern(100, 2), p3 = Pattern(100, 3);
    Socket->SendData(-1, p1.data(), 100);
    Socket->SendData(2, p2.data(), 100);
    Socket->SendData(-1, p3.data(), 100);
    Socket->Flush();
    EXPECT_EQ(a->Sent.size(), 10u);
    EXPECT_EQ(Parse(b->Sent).size(), 3u); // every due frame in one call
    // A Flush must resume inside a frame. Each frame is 116 bytes, and 10 + 1 + 0 + 50 + 100 = 161
    // bytes take A past the first frame, over the one addressed to slot 2, and 45 bytes into the
    // third.
    for (const int64_t budget : {1, 0, 50, 100}) {
        a->Budget = budget;
        Socket->Flush();
    }
    const Bytes expected = Concat(MakeFrame(nfData, 0, -1, p1), MakeFrame(nfData, 0, -1, p3));
    EXPECT_EQ(a->Sent.size(), 10u + 1 + 50 + 100);
    a->Budget = -1;
    Socket->Flush();
    EXPECT_EQ(a->Sent, expected);
    EXPECT_EQ(Socket->SendQueue.Size, 0); // everything out: compacted away
    // Send positions count from the start of the whole stream. With everything delivered, the
    // queue's base has caught up with the member's position.
    EXPECT_EQ(Socket->QueueBase, Socket->Members[1].SendPos);
}

TEST_F(Host, QueueKeepsOnlyWhatAPresentMemberStillNeeds) {
    TFakeConnection* a = Join("A");
    Join("B");
    a->Budget = 0;
    const Bytes p = Pattern(4000, 1);
    for (int i = 0; i < 40; ++i) Socket->SendData(-1, p.data(), 4000);
    Socket->Flush();
    const int64_t held = Socket->SendQueue.Size;
    // B has taken everything, so it is A alone that holds the 40 frames of 4016 bytes in the
    // queue. Other frames may be queued as well, hence the lower bound. When A leaves, nobody
    // needs them and the next flush drops them.
    EXPECT_GE(held, 40 * 4016);
    Socket->ServerClientDisconnect(a);
    Socket->Flush();
    EXPECT_EQ(Socket->SendQueue.Size, 0);
}

TEST_F(Host, SilentConnectionsAreClosedTenSecondsAfterTheirAccept) {
    // Whatever the join step does: here it lets every connection in at once.
    std::vector<TFakeConnection*> silent;
    for (int i = 0; i < 7; ++i) {
        silent.push_back(Accept());
        // Lets the next connection in without a login, so seven silent connections pile up,
        // accepted at 0 s to 6 s.
        Socket->SetJoinBusy(false);
        Clock.Advance(1000);
    }
    EXPECT_EQ(Socket->MemberCount, 8);
    EXPECT_TRUE(Accept()->Closed); // every slot is taken
    // The first came 7 s ago; 3 s later it has had its 10 s.
    Clock.Advance(3000);
    Socket->OnTimer();
    EXPECT_FALSE(silent[0]->Closed);
    // At exactly 10 s the first connection still stands; one more millisecond closes it and no
    // other, since the second was accepted a second later.
    Clock.Advance(1);
    Socket->OnTimer();
    EXPECT_TRUE(silent[0]->Closed);
    EXPECT_FALSE(silent[1]->Closed);
    EXPECT_FALSE(Socket->IsMemberPresent(1));
    EXPECT_EQ(Socket->LeavesPending, 1);
    EXPECT_EQ(Socket->LastLeaverSlot, 1);
    // The time is now 16.001 s. The last silent connection came at 6 s and has had 10.001 s, so
    // all of them are due.
    Clock.Advance(6000);
    Socket->OnTimer();
    for (TFakeConnection* c : silent) EXPECT_TRUE(c->Closed);
    EXPECT_EQ(Socket->MemberCount, 1);
    // The slot is free for the next one, which a login keeps.
    TFakeConnection* next = Accept();
    EXPECT_FALSE(next->Closed);
    EXPECT_EQ(Socket->LastJoinerSlot, 1);
    EXPECT_EQ(OfKind(Parse(next->Sent), nfWelcome).size(), 1u);
    Feed(next, MakeFrame(nfLogin, 1, 0, LoginPayload("LATE", "pw")));
    // Far beyond the login limit, but that limit no longer applies to a connection that has logged
    // in.
    Clock.Advance(60000);
    Socket->OnTimer();
    EXPECT_FALSE(next->Closed);
    EXPECT_TRUE(Socket->IsMemberLoggedIn(1));
}

TEST_F(Host, JoinerLeavingBeforeItsLoginLetsTheNextJoinIn) {
    TFakeConnection* gone = Accept();
    EXPECT_EQ(Socket->JoinBusy, 1);
    Clock.Advance(100);
    Socket->ServerClientDisconnect(gone);
    // The one who left was the current joiner, so the join ends with it. Otherwise the next
    // connection would be refused until the busy period ran out.
    EXPECT_EQ(Socket->JoinBusy, 0);
    EXPECT_EQ(Socket->LeavesPending, 1);
    TFakeConnection* next = Accept();
    EXPECT_FALSE(next->Closed);
    EXPECT_EQ(Socket->LastJoinerSlot, 1);
    EXPECT_EQ(Socket->JoinBusy, 1);
    // A member that leaves while another joins leaves the join as it is.
    Socket->SetJoinBusy(false);
    TFakeConnection* third = Accept();
    // The leaver had slot 1, while the join in progress belongs to the third connection, so the
    // busy flag must survive.
    Socket->ServerClientDisconnect(next);
    EXPECT_EQ(Socket->JoinBusy, 1);
    EXPECT_FALSE(third->Closed);
}

namespace {

// The data frames a connection received from one sender, their payloads joined.
Bytes DataFrom(const TFakeConnection& c, int32_t sender) {
    Bytes all;
    for (const Frame& f : OfKind(Parse(c.Sent), nfData))
        if (f.Sender == sender) all.insert(all.end(), f.Payload.begin(), f.Payload.end());
    return all;
}

} // namespace

TEST_F(Host, FloodingMemberIsClosedAndTheOthersKeepEachOthersFrames) {
    struct Case {
        const char* Name;
        int32_t Payload; // of each flood frame
        int32_t PerStep; // flood frames every 10 ms
    };
    // The two cases press on different limits. With "bytes", 200 frames of 4096 bytes make 819200
    // bytes per step. With "frames", 400 frames of 17 bytes make just 6800, so there the number of
    // frames has to count.
    for (const Case c : {Case{"bytes", 4080, 200}, Case{"frames", 1, 400}}) {
        SCOPED_TRACE(c.Name);
        // The old socket is replaced before its fake connections are destroyed, so it never holds
        // pointers to freed ones.
        SetUp();
        Connections.clear();
        int32_t ida = 0, idb = 0, idf = 0;
        TFakeConnection* a = Join("A", &ida);
        TFakeConnection* b = Join("B", &idb);
        TFakeConnection* flooder = Join("F", &idf);
        a->Sent.clear();
        b->Sent.clear();
        const Bytes flood = MakeFrame(nfData, idf, -1, Pattern(c.Payload, 9));
        Bytes burst;
        for (int32_t i = 0; i < c.PerStep; ++i)
            burst.insert(burst.end(), flood.begin(), flood.end());
        Bytes fromA, fromB;
        // Two seconds of flood; the honest ones read 64 KiB each step.
        for (int32_t step = 0; step < 200; ++step) {
            // A fresh allowance for each step. The "bytes" flood brings far more than 65536 bytes
            // per step, so the honest members fall behind for a while and their frames have to
            // wait in the queue.
            a->Budget = b->Budget = 65536;
            if (!flooder->Closed) Feed(flooder, burst);
            const Bytes pa = Pattern(40, uint8_t(step)), pb = Pattern(30, uint8_t(step + 100));
            Feed(a, MakeFrame(nfData, ida, -1, pa));
            Feed(b, MakeFrame(nfData, idb, -1, pb));
            fromA.insert(fromA.end(), pa.begin(), pa.end());
            fromB.insert(fromB.end(), pb.begin(), pb.end());
            Clock.Advance(10);
            Socket->OnTimer();
        }
        EXPECT_TRUE(flooder->Closed);
        EXPECT_FALSE(Socket->IsMemberPresent(idf));
        EXPECT_LE(Socket->Members[size_t(idf)].Received.Size, MaxSentBytes);
        // The honest ones stayed and, once they read freely, have every frame.
        a->Budget = b->Budget = -1;
        Socket->OnTimer();
        EXPECT_FALSE(a->Closed);
        EXPECT_FALSE(b->Closed);
        EXPECT_EQ(DataFrom(*a, idb), fromB);
        EXPECT_EQ(DataFrom(*b, ida), fromA);
        EXPECT_EQ(TakeData(*Socket, ida), fromA);
        EXPECT_EQ(TakeData(*Socket, idb), fromB);
    }
}

TEST_F(Host, MemberThatNeverReadsIsDroppedAndTheOthersKept) {
    struct Case {
        const char* Name;
        int32_t Frames;     // data frames the host sends each second
        uint32_t DroppedBy; // ms after the first frame
    };
    // Light traffic: after 30 s of waiting; heavy: once past the backlog cap.
    for (const Case c : {Case{"light", 1, StalledMs + 1000},
                         Case{"heavy", int32_t(MaxBacklog / 4096) + 2, 1000}}) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Connections.clear();
        TFakeConnection* deaf = Join("D");
        TFakeConnection* b = Join("B");
        TFakeConnection* others = Join("C");
        deaf->Budget = 0;
        b->Sent.clear();
        others->Sent.clear();
        const Bytes p = Pattern(4080, 1);
        uint32_t elapsed = 0;
        int32_t sent = 0;
        // Runs until the drop or the deadline. The light case has to be caught by time, since it
        // queues little; the heavy case queues more than MaxBacklog before the clock moves at all.
        while (!deaf->Closed && elapsed <= c.DroppedBy) {
            for (int32_t i = 0; i < c.Frames; ++i) {
                Socket->SendData(-1, p.data(), int32_t(p.size()));
                ++sent;
                // Regular flushes let the two reading members drain, so that the backlog belongs
                // to the deaf one.
                if (i % 64 == 0) Socket->Flush();
            }
            Socket->Flush();
            // The drop must not come early either: more than a second before the deadline the
            // member has to be still there. In the heavy case this never applies, because its
            // deadline is the first second.
            if (elapsed + 1000 < c.DroppedBy) {
                EXPECT_FALSE(deaf->Closed) << elapsed;
            }
            Clock.Advance(1000);
            elapsed += 1000;
            Socket->OnTimer();
        }
        EXPECT_TRUE(deaf->Closed);
        EXPECT_FALSE(Socket->IsMemberPresent(1));
        EXPECT_FALSE(b->Closed);
        EXPECT_FALSE(others->Closed);
        // Both reading members got each frame sent, including those sent in the round in which the
        // deaf one was dropped.
        EXPECT_EQ(int32_t(OfKind(Parse(b->Sent), nfData).size()), sent);
        EXPECT_EQ(int32_t(OfKind(Parse(others->Sent), nfData).size()), sent);
    }
}

TEST_F(Host, MembersBehindTogetherStayUntilTheyStopReading) {
    TFakeConnection* slow[2] = {Join("S1"), Join("S2")};
    TFakeConnection* fine = Join("C");
    const Bytes p = Pattern(4080, 1);
    for (int64_t i = 0; i < MaxBacklog / 4096 + 2; ++i) {
        // Each round queues 4096 bytes and lets both slow members take 1000, so they fall 3096
        // further behind each time but keep making progress.
        for (TFakeConnection* c : slow) c->Budget = 1000;
        Socket->SendData(-1, p.data(), 4080);
        Socket->Flush();
    }
    for (TFakeConnection* c : slow) EXPECT_FALSE(c->Closed);
    // Still reading, a little: they stay.
    Clock.Advance(StalledMs);
    // Ten bytes are enough to count as reading and to start the waiting time anew. They are used
    // up by this timer call, so nothing is read in the next period.
    for (TFakeConnection* c : slow) c->Budget = 10;
    Socket->OnTimer();
    for (TFakeConnection* c : slow) EXPECT_FALSE(c->Closed);
    // Reading nothing for longer than that: they go.
    Clock.Advance(StalledMs + 1);
    Socket->OnTimer();
    for (TFakeConnection* c : slow) EXPECT_TRUE(c->Closed);
    EXPECT_FALSE(fine->Closed);
}

TEST_F(Host, PeerPastTheBacklogCapIsDisconnected) {
    TFakeConnection* stuck = Join("A");
    TFakeConnection* fine = Join("B");
    stuck->Budget = 0;
    const Bytes p = Pattern(4080, 1);
    // The division rounds down, so two extra frames of 4096 bytes make sure the total exceeds
    // MaxBacklog. The clock stands still throughout, which leaves the size of the backlog as the
    // cause of the drop.
    const int frames = int(MaxBacklog / 4096) + 2;
    for (int i = 0; i < frames; ++i) {
        Socket->SendData(-1, p.data(), 4080);
        if (i % 64 == 0) Socket->Flush();
    }
    Socket->Flush();
    EXPECT_TRUE(stuck->Closed);
    EXPECT_FALSE(Socket->IsMemberPresent(1));
    EXPECT_FALSE(fine->Closed);
    EXPECT_LT(Socket->SendQueue.Size, 64 * 1024);
}

TEST_F(Host, StaleConnectionsAfterCloseSocketAreIgnored) {
    TFakeConnection* a = Join("A");
    Socket->CloseSocket();
    EXPECT_GE(Driver->CloseAllCount, 1);
    // Late events can still name a connection from before the close. They match no slot any more
    // and must change nothing.
    Feed(a, MakeFrame(nfData, 1, -1, Text("late")));
    Socket->ServerClientDisconnect(a);
    EXPECT_EQ(Socket->MemberDataSize(1), 0);
    EXPECT_EQ(Socket->LeavesPending, 0);
}

// A member on a fake connection to the host.
class Member : public ::testing::Test {
protected:
    // Builds a member that has its link but no id yet. State is ssConnected as soon as Connect
    // returns, before ClientConnect hands over the link, so the state alone does not tell whether
    // the connection stands.
    void SetUp() override {
        auto driver = std::make_unique<TFakeNetDriver>();
        Driver = driver.get();
        Socket = std::make_unique<TMySocket>(std::move(driver), Clock);
        Socket->Connect("127.0.0.1", 9001, Name, "secret");
        EXPECT_EQ(Driver->ConnectAddress, "127.0.0.1");
        EXPECT_EQ(Driver->ConnectPort, 9001);
        Socket->SetOnChat([this] { ++Chats; });
        Socket->SetOnStateChange([this] { ++StateChanges; });
        EXPECT_EQ(Socket->State, ssConnected);
        Socket->ClientConnect(&Link);
    }

    void Feed(const Bytes& bytes) { Socket->ClientRead(bytes.data(), int64_t(bytes.size())); }
    // Plays the host's first frame, which gives the member its id; until then it cannot send.
    void Welcome(int32_t id) { Feed(MakeFrame(nfWelcome, 0, id, IntPayload(id))); }

    std::string Name = "GUEST";
    TFakeClock Clock{5000};
    TFakeNetDriver* Driver = nullptr;
    std::unique_ptr<TMySocket> Socket;
    TFakeConnection Link{"127.0.0.1"};
    int Chats = 0;
    int StateChanges = 0;
};

TEST_F(Member, WelcomeAnswersWithLogin) {
    // Without an id there is no sender to put into a header. Data and chat are dropped rather than
    // kept for later, so the first frame on the link is the login.
    EXPECT_EQ(Socket->SendData(-1, "x", 1), 0); // no id yet
    Socket->SendChat("too early");
    Socket->Flush();
    EXPECT_TRUE(Link.Sent.empty());
    Welcome(3);
    EXPECT_EQ(Socket->OwnId, 3);
    EXPECT_EQ(Socket->State, ssReady);
    EXPECT_EQ(Socket->LoggedIn, 1);
    const auto frames = Parse(Link.Sent);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Kind, nfLogin);
    EXPECT_EQ(frames[0].Sender, 3);
    EXPECT_EQ(frames[0].Destination, 0);
    EXPECT_EQ(frames[0].Payload, LoginPayload("GUEST", "secret"));
    Welcome(5); // a second welcome changes nothing
    EXPECT_EQ(Socket->OwnId, 3);
    EXPECT_EQ(Parse(Link.Sent).size(), 1u);
}

TEST_F(Member, WelcomeIdOutsideOneToSevenIsIgnored) {
    // 0 is the host's own slot and 8 lies just past the last one. Such a welcome is ignored and
    // the link stays open, so a valid one could still follow.
    for (int32_t id : {0, 8, -1, 0x7FFFFFFF}) {
        Welcome(id);
        EXPECT_EQ(Socket->State, ssConnected) << id;
        EXPECT_EQ(Socket->LoggedIn, 0) << id;
    }
    Feed(MakeFrame(nfWelcome, 1, 2, IntPayload(2))); // not from the host
    Feed(MakeFrame(nfWelcome, 0, 2, Pattern(8, 0))); // wrong length
    EXPECT_EQ(Socket->LoggedIn, 0);
    EXPECT_TRUE(Link.Sent.empty());
}

TEST_F(Member, FramesSplitAnywhereAreJoinedInOrder) {
    Welcome(1);
    const Bytes stream =
        Concat(MakeFrame(nfData, 2, -1, Pattern(40, 1)), MakeFrame(nfData, 2, -1, Pattern(25, 2)));
    const Bytes expected = Concat(Pattern(40, 1), Pattern(25, 2));
    // Tries each possible cut, including an empty first or last piece. The frames are 16 + 40 = 56
    // and 16 + 25 = 41 bytes, so the first part yields 0 bytes below a cut of 56, 40 from there
    // on, and 65 at the full 97. TakeData empties the slot so that each round starts clean.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        Feed(Bytes(stream.begin(), stream.begin() + long(cut)));
        const int32_t early = Socket->MemberDataSize(2);
        EXPECT_EQ(early, cut < 56 ? 0 : (cut < stream.size() ? 40 : 65)) << cut;
        Feed(Bytes(stream.begin() + long(cut), stream.end()));
        EXPECT_EQ(TakeData(*Socket, 2), expected) << cut;
    }
    EXPECT_EQ(Socket->State, ssReady);
}

TEST_F(Member, ReadMemberDataIsAllOrNothing) {
    Welcome(1);
    Feed(MakeFrame(nfData, 0, -1, Pattern(9, 4)));
    uint8_t buffer[16] = {};
    // Asking for 10 bytes when 9 are waiting fails and uses up nothing. A smaller request takes
    // from the front, 4 of 9, and leaves 5.
    EXPECT_FALSE(Socket->ReadMemberData(0, buffer, 10));
    EXPECT_EQ(Socket->MemberDataSize(0), 9);
    EXPECT_TRUE(Socket->ReadMemberData(0, buffer, 4));
    EXPECT_EQ(Socket->MemberDataSize(0), 5);
    EXPECT_FALSE(Socket->ReadMemberData(8, buffer, 1));
    EXPECT_FALSE(Socket->ReadMemberData(-1, buffer, 1));
}

TEST_F(Member, MemberListCountsOnlyNamedEntries) {
    Welcome(2);
    Bytes list;
    const char* names[8] = {"HOST", "A", "GUEST", "", "B", "", "", ""};
    for (int i = 0; i < 8; ++i) {
        const Bytes n = TextField(names[i]);
        // Entry 3 gets an address but no name, to show that the name alone decides whether a
        // member is present. HOST, A, GUEST and B make the count of 4.
        const Bytes a = TextField(i == 3 ? "10.0.0.3" : (i == 0 ? "" : "10.0.0.1"));
        list.insert(list.end(), n.begin(), n.end());
        list.insert(list.end(), a.begin(), a.end());
    }
    Feed(MakeFrame(nfMemberList, 0, -1, list));
    EXPECT_EQ(Socket->MemberCount, 4);
    EXPECT_EQ(StateChanges, 1);
    EXPECT_FALSE(Socket->IsMemberPresent(3));
    EXPECT_TRUE(Socket->IsMemberPresent(4));
    EXPECT_EQ(Socket->GetMemberName(4), "B");
    EXPECT_EQ(Socket->GetMemberAddress(4), "10.0.0.1");
    EXPECT_EQ(Socket->GetMemberAddress(0), "");

    // A 16-byte name with no zero is read whole.
    std::memcpy(list.data() + MemberListEntrySize, "ABCDEFGHIJKLMNOP", 16);
    // With no terminator in the field, reading has to stop at its 16 bytes instead of running on
    // into the address behind it.
    Feed(MakeFrame(nfMemberList, 0, -1, list));
    EXPECT_EQ(Socket->GetMemberName(1), "ABCDEFGHIJKLMNOP");
    // A full list is 8 entries of 32 bytes, 256 in all. One byte less and it is ignored, leaving
    // the previous members in place.
    Feed(MakeFrame(nfMemberList, 0, -1, Bytes(255, 'x'))); // wrong length
    EXPECT_EQ(Socket->MemberCount, 4);
}

TEST_F(Member, ChatOfTwoThousandBytesKeepsItsFirst1023) {
    Welcome(1);
    Feed(Concat(MakeFrame(nfChat, 2, -1, Bytes(2000, 'y')), MakeFrame(nfChat, 0, -1, Text("ok"))));
    EXPECT_EQ(Chats, 2);
    EXPECT_EQ(Socket->TakeMemberChat(2), std::string(1023, 'y'));
    EXPECT_EQ(Socket->TakeMemberChat(0), "ok");
    // A double-byte character cut by the 1023-byte limit is dropped whole.
    Bytes sjis(1022, 'a');
    // These two bytes form one character in CP932. With 1022 letters before it, the limit of 1023
    // would keep just its first half, so the text ends at 1022.
    sjis.push_back(0x82);
    sjis.push_back(0xA0);
    Feed(MakeFrame(nfChat, 0, -1, sjis));
    EXPECT_EQ(Socket->TakeMemberChat(0), std::string(1022, 'a'));
    // Sender 9 has no slot, so the callback is not run; the count of 3 comes from the three
    // earlier chats.
    Feed(MakeFrame(nfChat, 9, -1, Text("nobody")));
    EXPECT_EQ(Chats, 3);
}

TEST_F(Member, UnknownKindsAndOddLengthsAreSkipped) {
    Welcome(1);
    Feed(Concat(
        Concat(MakeFrame(9, 0, -1, Pattern(12, 0)), MakeFrame(nfKeepAlive, 0, -1, Pattern(8, 0))),
        MakeFrame(nfData, 0, -1, Text("after"))));
    EXPECT_EQ(Socket->State, ssReady);
    EXPECT_EQ(TakeData(*Socket, 0), Text("after"));
}

TEST_F(Member, BadLengthMeansTheHostIsLost) {
    for (int32_t length : {-1, 4081, 0x7FFFFFFF}) {
        // A new socket for each length, as the previous one ended disconnected. Link is replaced
        // at the end of the round so that its closed state does not carry over.
        SetUp();
        Welcome(1);
        Bytes header;
        for (int32_t v : {int32_t(nfData), 0, -1, length}) PutFrameInt(header, v);
        // The good frame after the header must stay unread: with a bad length the member cannot
        // know where it begins, so it gives up the link instead of searching.
        Feed(Concat(header, MakeFrame(nfData, 0, -1, Text("hidden"))));
        EXPECT_EQ(Socket->State, ssDisconnected) << length;
        EXPECT_TRUE(Link.Closed);
        EXPECT_EQ(Socket->MemberDataSize(0), 0);
        Link = TFakeConnection("127.0.0.1");
    }
}

TEST_F(Member, SilentHostIsLostAfterNinetySeconds) {
    // The wrap is 65536 ms away, so the 90 s after the keep-alive cross it. Connecting again makes
    // the socket take its times from the moved clock.
    Clock.Now = 0xFFFF0000u;
    Socket->Connect("127.0.0.1", 9001, "GUEST", "pw");
    Socket->ClientConnect(&Link);
    Welcome(1);
    Clock.Advance(60000);
    Feed(MakeFrame(nfKeepAlive, 0, -1, IntPayload(0)));
    // The keep-alive at 60 s started the count anew. Exactly 90000 ms of silence are tolerated,
    // 90001 are not.
    Clock.Advance(90000);
    Socket->Flush();
    EXPECT_EQ(Socket->State, ssReady);
    Clock.Advance(1);
    Socket->OnTimer();
    EXPECT_EQ(Socket->State, ssDisconnected);
    EXPECT_TRUE(Link.Closed);
}

TEST_F(Member, ErrorsAndCloses) {
    Socket->SocketError(); // established: the host is gone
    EXPECT_EQ(Socket->State, ssDisconnected);

    Socket->Connect("127.0.0.1", 9001, "GUEST", "pw");
    Socket->SocketError(); // still connecting
    EXPECT_EQ(Socket->State, ssConnectFailed);

    Socket->Connect("127.0.0.1", 9001, "GUEST", "pw");
    Socket->ClientConnect(&Link);
    Welcome(1);
    Socket->ClientDisconnect();
    EXPECT_EQ(Socket->State, ssDisconnected);

    // If the driver refuses to start connecting, the failure is known when Connect returns,
    // without any callback.
    Driver->ConnectOk = false;
    Socket->Connect("127.0.0.1", 9001, "GUEST", "pw");
    EXPECT_EQ(Socket->State, ssConnectFailed);
}

TEST_F(Member, PartialSendResumesWhereItStopped) {
    Welcome(1);
    Link.Sent.clear();
    // Stops inside the 16-byte header. ClientWritable and Flush must both carry on from the exact
    // byte reached, or the host would lose the frame boundaries.
    Link.Budget = 7;
    const Bytes p = Pattern(3000, 6);
    EXPECT_EQ(Socket->SendData(-1, p.data(), 3000), 3000);
    Socket->SendChat("hello");
    Socket->Flush();
    EXPECT_EQ(Link.Sent.size(), 7u);
    for (const int64_t budget : {0, 1000, 3}) {
        Link.Budget = budget;
        Socket->ClientWritable();
    }
    Link.Budget = -1;
    Socket->Flush();
    EXPECT_EQ(Link.Sent,
              Concat(MakeFrame(nfData, 1, -1, p), MakeFrame(nfChat, 1, -1, Text("hello"))));
    // BytesSent runs for the whole connection. The 48 bytes are the login, a 16-byte header and 32
    // bytes of payload, which was cleared from Sent above.
    EXPECT_EQ(Socket->BytesSent, int64_t(Link.Sent.size()) + 48);
    EXPECT_EQ(Socket->SendQueue.GetRemaining(), 0);
}

TEST_F(Member, TextsTravelAsCp932CutOnCharacterBoundaries) {
    struct Case {
        std::string Name;
        Bytes Wire;
    };
    // The text may fill 15 of the field's 16 bytes, which leaves a zero at the end. Twenty letters
    // are cut to 15. Eight two-byte characters would need 16 bytes, so seven remain, 14 bytes;
    // with a letter in front, the seven fit exactly.
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", Text("ABCDEFGHIJKLMNO")},
        {"あいうえおかきく",
         {0x82, 0xA0, 0x82, 0xA2, 0x82, 0xA4, 0x82, 0xA6, 0x82, 0xA8, 0x82, 0xA9, 0x82, 0xAB}},
        {"aあいうえおかきく",
         {'a', 0x82, 0xA0, 0x82, 0xA2, 0x82, 0xA4, 0x82, 0xA6, 0x82, 0xA8, 0x82, 0xA9, 0x82, 0xAB}},
    };
    for (const Case& c : cases) {
        Link = TFakeConnection("127.0.0.1");
        Socket->Connect("127.0.0.1", 9001, c.Name, c.Name);
        Socket->ClientConnect(&Link);
        Welcome(1);
        const auto frames = Parse(Link.Sent);
        ASSERT_EQ(frames.size(), 1u);
        Bytes field = c.Wire;
        field.resize(16, 0);
        EXPECT_EQ(Bytes(frames[0].Payload.begin(), frames[0].Payload.begin() + 16), field)
            << c.Name;
        EXPECT_EQ(Bytes(frames[0].Payload.begin() + 16, frames[0].Payload.end()), field);
        EXPECT_EQ(Socket->UserName, Socket->Password);
    }
    // The socket keeps the shortened name, so what it holds is what went into the login.
    EXPECT_EQ(Socket->UserName, "aあいうえおかき");

    Link.Sent.clear();
    std::string longChat;
    // 600 characters are 1200 bytes in CP932. The 1023-byte limit would split a character, so 511
    // of them go out, 1022 bytes.
    for (int i = 0; i < 600; ++i) longChat += "あ";
    Socket->SendChat(longChat);
    Socket->Flush();
    const auto frames = Parse(Link.Sent);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Length, 1022);
}

TEST_F(Host, UnreadDataPastItsCapDisconnectsTheSender) {
    TFakeConnection* a = Join("A");
    TFakeConnection* b = Join("B");
    b->Sent.clear();
    Bytes batch;
    const Bytes frame = MakeFrame(nfData, 1, -1, Pattern(4080, 1));
    for (int i = 0; i < 256; ++i) batch.insert(batch.end(), frame.begin(), frame.end());
    // A batch carries 256 * 4080 payload bytes. The division rounds down, so one more batch is
    // needed to pass MaxReceived.
    const int batches = MaxReceived / (256 * 4080) + 1;
    // A mebibyte a second keeps within what a sender may send.
    for (int i = 0; i < batches && !a->Closed; ++i) {
        Feed(a, batch);
        Socket->Flush();
        Clock.Advance(1000);
    }
    EXPECT_TRUE(a->Closed);
    EXPECT_FALSE(Socket->IsMemberPresent(1));
    EXPECT_LE(Socket->MemberDataSize(1), MaxReceived);
    // What was not kept was not relayed either.
    int64_t relayed = 0;
    for (const Frame& f : OfKind(Parse(b->Sent), nfData)) relayed += f.Length;
    // Frames are kept or rejected whole. What B received is the largest number of full 4080-byte
    // payloads that fits into MaxReceived; the frame that went past it closed the sender instead.
    EXPECT_EQ(relayed, MaxReceived / 4080 * 4080);
}

TEST(HostIdentity, NamesTheHostAndAnAddressOrNothing) {
    const auto lines = HostIdentityLines();
    // The result depends on the machine, so both outcomes are accepted: no lines at all, or a name
    // and an address together.
    ASSERT_TRUE(lines.empty() || lines.size() == 2u);
    if (lines.empty()) return;
    EXPECT_EQ(lines[0].rfind("HOST: ", 0), 0u);
    EXPECT_GT(lines[0].size(), 6u);
    EXPECT_EQ(lines[1].rfind("IP: ", 0), 0u);
    EXPECT_NE(lines[1], "IP: 127.0.0.1");
}

namespace {

// A select event (3 bytes) and a fill rectangle (14 bytes) as recorders write them.
Bytes SelectEvent(uint8_t layer) {
    return {0x11, 0x01, layer};
}

// The host has to find where one event ends and the next begins, so the late-joiner tests need
// real events here instead of Pattern bytes.
Bytes FillRectEvent(uint8_t layer) {
    return {0x28, 0x01, layer, 1, 0, 2, 0, 3, 0, 4, 0, 9, 9, 9};
}

// Takes the bytes from "from" up to but not including "to".
Bytes Slice(const Bytes& b, size_t from, size_t to) {
    return Bytes(b.begin() + long(from), b.begin() + long(to));
}

} // namespace

TEST_F(Host, LateMemberGetsEachStreamFromAnEventThatBeginsAfterItsAdmission) {
    TFakeConnection* a = Join("A");
    // The host's own stream and member 1's stream both stop inside an event.
    const Bytes own = Concat(FillRectEvent(0), SelectEvent(1));
    // Ten of the rectangle's 14 bytes are out on the host's stream, and 5 of 14 on member 1's,
    // when B is admitted. Sending B the next bytes as they come would start it in the middle of an
    // event.
    ASSERT_EQ(Socket->SendData(-1, own.data(), 10), 10);
    const Bytes theirs = Concat(FillRectEvent(2), FillRectEvent(3));
    Feed(a, MakeFrame(nfData, 1, -1, Slice(theirs, 0, 5)));
    int32_t bId = 0;
    TFakeConnection* b = Join("B", &bId);
    ASSERT_EQ(bId, 2);
    a->Sent.clear();
    b->Sent.clear();

    // A frame wholly inside the event: the late member gets none of it.
    Feed(a, MakeFrame(nfData, 1, -1, Slice(theirs, 5, 12)));
    EXPECT_TRUE(OfKind(Parse(b->Sent), nfData).empty());
    // The host's next frame ends its event and begins the next: the late member
    // gets the part from there, addressed to it alone; the others the whole frame.
    ASSERT_EQ(Socket->SendData(-1, own.data() + 10, int32_t(own.size()) - 10), 7);
    Feed(a, MakeFrame(nfData, 1, -1, Slice(theirs, 12, 28)));
    Socket->Flush();
    auto late = OfKind(Parse(b->Sent), nfData);
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(late[0].Sender, 0);
    EXPECT_EQ(late[0].Destination, 2);
    EXPECT_EQ(late[0].Payload, SelectEvent(1));
    EXPECT_EQ(late[1].Sender, 1);
    EXPECT_EQ(late[1].Destination, 2);
    EXPECT_EQ(late[1].Payload, FillRectEvent(3));
    const auto early = OfKind(Parse(a->Sent), nfData);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].Payload, Slice(own, 10, own.size()));
    // The host's own copy of member 1's stream is complete; the trimming applies to what the late
    // member is sent.
    EXPECT_EQ(TakeData(*Socket, 1), theirs);

    // From then on every frame of both streams reaches it as it is.
    b->Sent.clear();
    const Bytes cut = FillRectEvent(1);
    Socket->SendData(-1, cut.data(), 6);
    Socket->SendData(-1, cut.data() + 6, 8);
    // Feeding a frame also sends what the host has queued, so the two halves above reach B without
    // a Flush. Halves may now pass as they are, because B has had both streams from the start of
    // an event.
    Feed(a, MakeFrame(nfData, 1, -1, SelectEvent(2)));
    late = OfKind(Parse(b->Sent), nfData);
    ASSERT_EQ(late.size(), 3u);
    EXPECT_EQ(Concat(late[0].Payload, late[1].Payload), cut);
    EXPECT_EQ(late[2].Payload, SelectEvent(2));
    for (const Frame& f : late) EXPECT_EQ(f.Destination, -1);
}

TEST_F(Host, LateMemberAdmittedOnEventBoundariesGetsEveryFrame) {
    TFakeConnection* a = Join("A");
    // 14 and 3 bytes are complete events, so at B's admission both streams stand on a boundary and
    // the very next frame can go to it unchanged, even if that frame itself ends inside an event.
    Socket->SendData(-1, FillRectEvent(0).data(), 14);
    Feed(a, MakeFrame(nfData, 1, -1, SelectEvent(2)));
    TFakeConnection* b = Join("B");
    b->Sent.clear();
    const Bytes cut = FillRectEvent(1);
    Socket->SendData(-1, cut.data(), 6);
    Feed(a, MakeFrame(nfData, 1, -1, Slice(cut, 0, 9)));
    const auto frames = OfKind(Parse(b->Sent), nfData);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].Payload, Slice(cut, 0, 6));
    EXPECT_EQ(frames[1].Payload, Slice(cut, 0, 9));
}

TEST_F(Host, LeaverDataIsReadableWhenItLeavesThenTheSlotIsEmpty) {
    std::vector<std::pair<int32_t, Bytes>> left;
    // TakeData inside the callback proves the order: the callback has to run before the slot's
    // unread data is thrown away.
    Socket->SetOnMemberLeave([&](int32_t id) { left.push_back({id, TakeData(*Socket, id)}); });
    TFakeConnection* a = Join("A");
    Feed(a, MakeFrame(nfData, 1, -1, Pattern(50, 3)));
    // A joiner that never got in leaves unnoticed.
    TFakeConnection* late = Accept();
    Socket->SetJoinBusy(false);
    Socket->ServerClientDisconnect(late);
    EXPECT_TRUE(left.empty());
    Socket->ServerClientDisconnect(a);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].first, 1);
    EXPECT_EQ(left[0].second, Pattern(50, 3));

    // Unread data is emptied with the slot whether read or not.
    Socket->SetOnMemberLeave(nullptr);
    TFakeConnection* again = Join("C");
    Feed(again, MakeFrame(nfData, 1, -1, Pattern(20, 5)));
    Socket->ServerClientDisconnect(again);
    EXPECT_EQ(Socket->MemberDataSize(1), 0);
    TFakeConnection* next = Join("D");
    Feed(next, MakeFrame(nfData, 1, -1, Pattern(7, 1)));
    EXPECT_EQ(TakeData(*Socket, 1), Pattern(7, 1));
}

namespace {

// Builds the payload of a full list of 8 entries. Missing names become empty, yet each entry gets
// an address, so an empty name is what marks a slot as free.
Bytes MemberList(const std::vector<std::string>& names) {
    Bytes list;
    for (size_t i = 0; i < 8; ++i) {
        const Bytes n = TextField(i < names.size() ? names[i] : "");
        const Bytes a = TextField("10.0.0.1");
        list.insert(list.end(), n.begin(), n.end());
        list.insert(list.end(), a.begin(), a.end());
    }
    return list;
}

} // namespace

TEST_F(Member, LeaverInTheMemberListIsReportedWithItsDataThenEmptied) {
    std::vector<std::pair<int32_t, Bytes>> left;
    Socket->SetOnMemberLeave([&](int32_t id) { left.push_back({id, TakeData(*Socket, id)}); });
    Welcome(2);
    Feed(MakeFrame(nfMemberList, 0, -1, MemberList({"HOST", "A", "GUEST"})));
    Feed(MakeFrame(nfData, 1, -1, Pattern(30, 2)));
    Feed(MakeFrame(nfData, 0, -1, Pattern(9, 4)));
    EXPECT_TRUE(left.empty());
    // The member has no connection to A. It learns of the departure because slot 1 had a name in
    // the last list and has none in this one.
    Feed(MakeFrame(nfMemberList, 0, -1, MemberList({"HOST", "", "GUEST"})));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].first, 1);
    EXPECT_EQ(left[0].second, Pattern(30, 2));
    // A member that takes the id again starts on an empty slot.
    Feed(MakeFrame(nfMemberList, 0, -1, MemberList({"HOST", "B", "GUEST"})));
    Feed(MakeFrame(nfData, 1, -1, Pattern(5, 8)));
    EXPECT_EQ(TakeData(*Socket, 1), Pattern(5, 8));
    // The host's bytes came before the lists that changed slot 1 and are still there, so a
    // departure empties the leaver's slot alone.
    EXPECT_EQ(TakeData(*Socket, 0), Pattern(9, 4));
    EXPECT_EQ(left.size(), 1u);

    Socket->SetOnMemberLeave(nullptr);
    Feed(MakeFrame(nfData, 1, -1, Pattern(5, 8)));
    // The slot is emptied on departure even when no callback is there to read it.
    Feed(MakeFrame(nfMemberList, 0, -1, MemberList({"HOST", "", "GUEST"})));
    EXPECT_EQ(Socket->MemberDataSize(1), 0);
}
