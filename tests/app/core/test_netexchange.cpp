/*
 * Checks how one copy of the program shares drawing events in a network session: it sends its own,
 * replays those of the others at a set pace, logs what is complete and closes down in order. The
 * test plays the far side by feeding frames into fake sockets and moves a fake clock before each
 * tick. Received bytes collect in a recorder per member id, where the read position marks what is
 * replayed and the log position what is logged. Member m owns layers 2m and 2m + 1. Many tests end
 * by replaying the log offline and comparing it with the live document.
 */
#include "app/core/NetExchange.h"

#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "net/FakeNetDriver.h"
#include "net/FrameBuilder.h"
#include "platform/FakeClock.h"

#include "ExchangeCopy.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int32_t W = 64;
constexpr int32_t H = 48;
constexpr int32_t L = 2;

// Payloads of the data frames among the bytes.
std::vector<Bytes> DataPayloads(const Bytes& bytes, size_t from = 0) {
    // Walks from header to header: 16 bytes, with the kind at offset 0 and the payload length at
    // offset 12. The start must lie on a frame boundary and the bytes must hold whole frames, so
    // callers flush the socket first and pass an earlier size of the sent bytes.
    std::vector<Bytes> r;
    size_t at = from;
    while (bytes.size() - at >= 16) {
        const int32_t length = GetFrameInt(&bytes[at + 12]);
        if (GetFrameInt(&bytes[at]) == nfData)
            r.emplace_back(bytes.begin() + long(at) + 16, bytes.begin() + long(at) + 16 + length);
        at += 16 + size_t(length);
    }
    return r;
}

Bytes MemberList(const std::vector<std::string>& names) {
    // The list has 8 entries of 32 bytes, indexed by member id, so the name of member 2 starts at
    // byte 64. At most 15 characters are copied, which leaves a zero behind each name, and an
    // empty name marks a free id.
    Bytes list(256, 0);
    for (size_t i = 0; i < names.size() && i < 8; ++i) {
        for (size_t c = 0; c < names[i].size() && c < 15; ++c)
            list[32 * i + c] = uint8_t(names[i][c]);
    }
    return list;
}

Bytes Record(const std::function<void(TEventPacket&)>& record) {
    TEventPacket p;
    record(p);
    return Content(p);
}

// The first point is part of the stroke's start, so points counts it and the loop adds one less. A
// stroke takes 27 bytes for the start and 6 for each further point: 6 points give 27 + 5 * 6 = 57.
Bytes StrokeBytes(const TStroke& brush, int points, int32_t x0 = 4, int32_t y0 = 4) {
    return Record([&](TEventPacket& p) {
        p.BeginStroke(brush, float(x0), float(y0), 1.0f);
        // The remainder binds tighter than the sum, so the offset wraps and not the coordinate.
        // From the default start, x stays within 4 to 59 and y within 4 to 43, inside the 64 by 48
        // canvas.
        for (int i = 1; i < points; ++i)
            p.AddStrokePoint(float(x0 + 3 * i % (W - 8)), float(y0 + 2 * i % (H - 8)),
                             i % 2 ? 0.5f : 1.0f);
        p.EndStroke();
    });
}

Bytes FillRectBytes(int32_t layer, int32_t x, uint8_t shade) {
    return Record([&](TEventPacket& p) { p.RecordFillRect(layer, x, 2, 6, 6, shade, 0x40, 0x20); });
}

// The new canvas already has one layer, so a session of 3 members with 2 layers each needs 5 added
// ones. This is what a session log holds before any drawing.
Bytes LogHead(int32_t members) {
    return Record([&](TEventPacket& p) {
        p.RecordNewCanvas(W, H);
        for (int32_t i = 1; i < members * L; ++i) p.RecordAddLayer(0);
    });
}

// One copy on fake sockets: a member whose host the test plays, or a host whose
// members the test plays.
class Exchange : public ::testing::Test {
protected:
    Exchange() : Clock(5000) {}

    std::unique_ptr<TCopy> NewCopy() {
        return std::make_unique<TCopy>([] { return std::make_unique<TFakeNetDriver>(); }, Clock);
    }

    // A new copy joined as member id to a session of the given size; the
    // member list names the host, the own copy and the others given.
    void JoinAsMember(int32_t id, int32_t members, std::vector<int32_t> others = {}) {
        Copy = NewCopy();
        Join(id, members, std::move(others));
    }

    // The copy joins a network session again.
    void Join(int32_t id, int32_t members, std::vector<int32_t> others = {}) {
        TClientStart start;
        start.Address = "127.0.0.1";
        start.UserName = "ME";
        Copy->Controller.StartClient(start);
        Copy->Socket()->ClientConnect(&Wire);
        // The welcome frame tells the copy its id, and the session's parameters follow one value
        // per data frame.
        FromHost(MakeFrame(nfWelcome, 0, id, {uint8_t(id), 0, 0, 0}));
        for (int32_t v : {10007, 0, W, H, members, L}) {
            Bytes b;
            PutFrameInt(b, v);
            FromHost(MakeFrame(nfData, 0, id, b));
        }
        // The controller's timer has to run before the session counts as running. This moves the
        // clock on by 750 ms, which tests with an exact start time must allow for.
        for (int i = 0; i < 3; ++i) {
            Clock.Advance(250);
            Copy->Controller.Timer1Timer();
        }
        ASSERT_EQ(Copy->Session.Phase, npRunning);
        ASSERT_NE(Copy->Doc(), nullptr);
        Names = {"HOST"};
        // Eight entries match the fixed size of the member list; ids that are not named stay empty
        // and count as absent.
        Names.resize(8);
        Names[size_t(id)] = "ME";
        for (int32_t o : others) Names[size_t(o)] = "M" + std::to_string(o);
        List();
    }

    // A host of a session of the given size whose admitted members are given.
    void StartAsHost(int32_t members, std::vector<int32_t> admitted) {
        Copy = NewCopy();
        TServerStart start;
        start.UserName = "HOST";
        start.Password = "pw";
        start.Width = W;
        start.Height = H;
        start.MaxMembers = members;
        start.LayersPerMember = L;
        ASSERT_TRUE(Copy->Controller.StartServer(start));
        TMySocket& socket = *Copy->Socket();
        // Ids are handed out in order of connection, so everybody up to the highest admitted id
        // has to connect, and those not wanted leave again below. The list of admitted ids must
        // not be empty, because its largest element is read.
        for (int32_t id = 1; id <= 7; ++id) {
            Peers.push_back(std::make_unique<TFakeConnection>("10.0.0." + std::to_string(id)));
            socket.SetJoinBusy(false);
            socket.ServerClientConnect(Peers.back().get());
            ASSERT_EQ(socket.LastJoinerSlot, id);
            Bytes login(32, 0);
            login[0] = 'M';
            // The temporary frame lives until the end of this call, so passing its data pointer is
            // fine. The length is 16 bytes of header and 32 of login.
            socket.ServerClientRead(Peers.back().get(), MakeFrame(nfLogin, id, 0, login).data(),
                                    16 + 32);
            if (id == *std::max_element(admitted.begin(), admitted.end())) break;
        }
        for (int32_t id = 1; id <= int32_t(Peers.size()); ++id) {
            const bool in = std::find(admitted.begin(), admitted.end(), id) != admitted.end();
            if (in) {
                ASSERT_TRUE(socket.AdmitMember(id));
            } else {
                // Leaving only now, after the others have connected, keeps the gap: with only
                // member 2 admitted, id 1 stays unused and member 2 keeps its id.
                socket.ServerClientDisconnect(Peers[size_t(id - 1)].get());
            }
        }
        socket.SetJoinBusy(false);
    }

    void FromHost(const Bytes& frame) {
        Copy->Socket()->ClientRead(frame.data(), int64_t(frame.size()));
    }
    void Data(int32_t sender, const Bytes& payload) {
        FromHost(MakeFrame(nfData, sender, -1, payload));
    }
    void FromMember(int32_t id, const Bytes& payload) {
        const Bytes frame = MakeFrame(nfData, id, -1, payload);
        // Peers starts at index 0 with member 1, hence the shift by one.
        Copy->Socket()->ServerClientRead(Peers[size_t(id - 1)].get(), frame.data(),
                                         int64_t(frame.size()));
    }
    void List() { FromHost(MakeFrame(nfMemberList, 0, -1, MemberList(Names))); }

    TDocSession& Doc() { return *Copy->Doc(); }
    TEventPacket& Recorder(int32_t id) { return Doc().FPackets[size_t(id)]; }

    // Ticks with the clock moved by ms before each.
    void Ticks(int n, uint32_t ms = 10) {
        for (int i = 0; i < n; ++i) {
            // The clock moves first, so with a step equal to the replay interval each tick is due
            // for one replay step.
            Clock.Advance(ms);
            Copy->Tick();
        }
    }

    TFakeClock Clock;
    std::unique_ptr<TCopy> Copy;
    TFakeConnection Wire{"127.0.0.1"};
    std::vector<std::string> Names;
    std::vector<std::unique_ptr<TFakeConnection>> Peers;
};

} // namespace

TEST(NetExchangeRules, PaceIsEightFourAndTwoMilliseconds) {
    EXPECT_EQ(ReplayIntervalMs(2), 8);
    EXPECT_EQ(ReplayIntervalMs(3), 4);
    EXPECT_EQ(ReplayIntervalMs(4), 2);
    // out-of-range sizes never divide by zero
    EXPECT_EQ(ReplayIntervalMs(1), 8);
    EXPECT_EQ(ReplayIntervalMs(9), 2);
}

TEST(NetExchangeRules, PreviewWaitsThreeSecondsInANetworkDocument) {
    struct Row {
        bool networked, replaying;
        uint32_t lastInput, now;
        bool due;
    };
    // Offline the preview waits for more than 500 ms, or not at all during a replay. In a network
    // document the limit is more than 3000 ms and the replay flag makes no difference. The last
    // row crosses the clock's wrap: from 0xFFFFFF00 to 3000 are 256 + 3000 = 3256 ms.
    const Row rows[] = {
        {false, false, 1000, 1500, false}, {false, false, 1000, 1501, true},
        {false, true, 1000, 1000, true},   {true, false, 1000, 1501, false},
        {true, true, 1000, 1501, false},   {true, false, 1000, 4000, false},
        {true, false, 1000, 4001, true},   {true, false, 0xFFFFFF00u, 3000, true},
    };
    for (const Row& r : rows) {
        TDocSession doc;
        doc.FPaper.SetNetState(r.networked ? nsNetworking : nsOffline);
        doc.FReplaying = r.replaying;
        doc.FLastInputTime = r.lastInput;
        EXPECT_EQ(PreviewRefreshDue(doc, r.now), r.due) << r.networked << r.replaying << r.now;
    }
}

TEST_F(Exchange, ReplayIsPacedByTheMemberCountAcrossTheClockWrap) {
    struct Row {
        int32_t members;
        uint32_t start;
    };
    // The later rows start just below the end of the 32-bit clock. With two members and a start of
    // 0xFFFFFFFC, the interval of 8 ms ends at clock value 4, so the time must be compared by
    // unsigned difference and not by size.
    for (const Row r : {Row{2, 50000}, Row{3, 50000}, Row{4, 50000}, Row{2, 0xFFFFFFFCu},
                        Row{3, 0xFFFFFFFEu}, Row{4, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(std::to_string(r.members) + " members from " + std::to_string(r.start));
        // the clock only moves on: a member hears its host in time
        Clock.Now = r.start - 1000;
        // No other member is named, so each turn falls to the host even in the larger sessions and
        // the read positions depend on the pace alone.
        JoinAsMember(1, r.members);
        Data(0, Record([](TEventPacket& p) {
                 for (int i = 0; i < 4; ++i) p.RecordSelectLayer(i % 2);
             }));
        const uint32_t interval = uint32_t(ReplayIntervalMs(r.members));
        Clock.Now = r.start;
        Doc().FLastReplayTime = r.start;
        // No time has passed since the last replay, so this tick may receive but not replay: 4
        // events of 3 bytes arrive and none is read.
        Copy->Tick();
        // the bytes are moved at the member's turn even when the pace stops the replay
        EXPECT_EQ(Recorder(0).Stream.Size, 12);
        EXPECT_EQ(Recorder(0).Stream.ReadPos, 0);
        Clock.Now = r.start + interval - 1;
        Copy->Tick();
        EXPECT_EQ(Recorder(0).Stream.ReadPos, 0);
        Clock.Now = r.start + interval;
        Copy->Tick();
        EXPECT_EQ(Recorder(0).Stream.ReadPos, 3);
        EXPECT_EQ(Doc().FLastReplayTime, r.start + interval);
        // A second tick at the same clock value finds the interval used up and replays nothing.
        Copy->Tick();
        EXPECT_EQ(Recorder(0).Stream.ReadPos, 3);
        Clock.Now = r.start + 2 * interval;
        Copy->Tick();
        EXPECT_EQ(Recorder(0).Stream.ReadPos, 6);
    }
}

TEST_F(Exchange, BacklogGoesOutAsOneFrameOfAtMost4080BytesATick) {
    JoinAsMember(1, 3);
    Copy->Tick(); // the member's own layer settings of its join
    Copy->Socket()->Flush();
    // The 36 bytes of join settings are sent first, so the backlog below can be counted from a
    // known position.
    ASSERT_EQ(Copy->Session.SentBytes, 36);
    const size_t before = Wire.Sent.size();

    // 27 + 6 * 1600 + 26 * 14 + 3 * 3 bytes: one stroke, 26 fills, three selects
    TStroke brush = TestBrush(2, 0x804020);
    std::vector<TPenPoint> points;
    for (int i = 0; i < 1601; ++i) points.push_back({float(4 + i % 50), float(4 + i % 40), 1.0f});
    DrawOwnStroke(Doc(), brush, points);
    for (int i = 0; i < 26; ++i) ASSERT_TRUE(Doc().FillRect(i, 1, i + 3, 5, 0x102030));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Recorder(1).RecordSelectLayer(2));
    ASSERT_EQ(Recorder(1).Stream.Size, 36 + 10000);

    std::vector<int32_t> sent;
    for (int i = 0; i < 4; ++i) {
        Ticks(1);
        sent.push_back(Copy->Session.SentBytes);
    }
    // 10000 bytes leave as 4080, 4080 and 1840, and the fourth tick has nothing left to send.
    EXPECT_EQ(sent, (std::vector<int32_t>{36 + 4080, 36 + 8160, 36 + 10000, 36 + 10000}));
    Copy->Socket()->Flush();
    std::vector<size_t> sizes;
    Bytes all;
    for (const Bytes& p : DataPayloads(Wire.Sent, before)) {
        sizes.push_back(p.size());
        all.insert(all.end(), p.begin(), p.end());
    }
    // Frames are cut by size and not at events: 27 + 6 * 675 = 4077, so the first cut falls 3
    // bytes into a point. A receiver must therefore join payloads before it reads events.
    EXPECT_EQ(sizes, (std::vector<size_t>{4080, 4080, 1840}));
    EXPECT_EQ(all, Bytes(Recorder(1).Stream.GetData() + 36, Recorder(1).Stream.GetData() + 10036));
}

TEST_F(Exchange, OwnOpenStrokeIsNeitherSentNorLoggedWhileRemoteReplayGoesOn) {
    JoinAsMember(1, 2);
    Ticks(2);
    Copy->Socket()->Flush();
    const size_t wire = Wire.Sent.size();
    const int32_t logged = Doc().FSessionLog.Stream.Size;
    const size_t captions = Copy->View.Captions.size();
    TStroke brush = TestBrush(2, 0x802000);
    // From here to the pen-up the own recorder ends in an unfinished event, which must not leave
    // the copy in parts.
    BeginOwnStroke(Doc(), brush, {5, 5, 1});
    OwnStrokeTo(Doc(), brush, {20, 9, 1});
    const Bytes fill = FillRectBytes(0, 10, 0x30);
    Data(0, Cat({fill, fill}));
    Ticks(4, 8);
    OwnStrokeTo(Doc(), brush, {30, 30, 0.5f});

    EXPECT_EQ(Recorder(0).Stream.ReadPos, 28); // both fills replayed
    // The fill covers x from 10 and y from 2 at a size of 6 by 6, so pixel 12, 4 lies inside it
    // and can no longer be white.
    EXPECT_NE(Doc().FPaper.Layers->GetLayer(0)->Image.GetPixel(12, 4) & 0xFFFFFF, 0xFFFFFFu);
    Copy->Socket()->Flush();
    EXPECT_EQ(Wire.Sent.size(), wire);
    // The host's fills are already on the canvas, yet the log waits for the own stroke too. Both
    // are caught up after the pen-up.
    EXPECT_EQ(Doc().FSessionLog.Stream.Size, logged);
    EXPECT_EQ(Copy->View.Captions.size(), captions);
    EXPECT_EQ(Copy->Session.SentBytes, 36);

    // The first tick after the pen-up sends the stroke whole and logs it.
    EndOwnStroke(Doc(), brush);
    Ticks(1);
    Copy->Socket()->Flush();
    const std::vector<Bytes> out = DataPayloads(Wire.Sent, wire);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], Bytes(Recorder(1).Stream.GetData() + 36,
                            Recorder(1).Stream.GetData() + Recorder(1).Stream.Size));
    // 28 bytes are the two host fills of 14 bytes each that were held back; the rest is the own
    // stroke.
    EXPECT_EQ(Doc().FSessionLog.Stream.Size, logged + 28 + int32_t(out[0].size()));
}

TEST_F(Exchange, StrokesOfTwoMembersGrowPointByPointInTurn) {
    // The copy is member 2 of 3, so the host and member 1 are the ones to replay, and their turns
    // alternate.
    JoinAsMember(2, 3, {1});
    const TStroke hostPen = TestBrush(0, 0x800000);
    const TStroke memberPen = TestBrush(3, 0x008080, bkWatercolor, 6.0f);
    const Bytes a = StrokeBytes(hostPen, 6);
    const Bytes b = StrokeBytes(memberPen, 6, 30, 10);
    Data(0, a);
    Data(1, b);
    std::vector<std::pair<int32_t, int32_t>> reads;
    for (int i = 0; i < 12; ++i) {
        Ticks(1, 4);
        reads.push_back({Recorder(0).Stream.ReadPos, Recorder(1).Stream.ReadPos});
        // After three turns each, 27 + 2 * 6 = 39 of 57 bytes are read, so both strokes are open
        // at the same time and need separate working state.
        if (i == 5) {
            EXPECT_TRUE(Recorder(0).StrokeOpen);
            EXPECT_TRUE(Recorder(1).StrokeOpen);
        }
    }
    // the round-robin turns 1, 0, 1, 0, ...; a stroke start takes the fixed part,
    // each further call one point
    std::vector<std::pair<int32_t, int32_t>> expected;
    int32_t ra = 0, rb = 0;
    for (int i = 0; i < 12; ++i) {
        int32_t& r = i % 2 == 0 ? rb : ra;
        // A position of 0 means that the stroke has not begun. Six turns per member give 27 + 5 *
        // 6 = 57, exactly the whole stroke.
        r += r == 0 ? 27 : 6;
        expected.push_back({ra, rb});
    }
    EXPECT_EQ(reads, expected);
    EXPECT_FALSE(Doc().FPaper.AnyStrokeOpen());

    // the same as both strokes replayed one after the other
    TPaper apart;
    // The reference paper gets the same six layers as the session. Equal images then prove that
    // interleaving the strokes does not let one disturb the other.
    apart.NewCanvas("NONAME", W, H);
    for (int i = 1; i < 6; ++i) apart.Layers->AddLayer(0);
    apart.Layers->GetWorkCache().SetSlotCount(4);
    apart.SetNetState(nsNetworking);
    for (const auto& [bytes, range] :
         {std::pair{a, TLayerRange{0, 1, true}}, std::pair{b, TLayerRange{2, 3, false}}}) {
        TEventPacket p;
        p.Stream.WriteBuf(bytes.data(), int32_t(bytes.size()));
        TStroke brush;
        bool refresh;
        uint16_t code;
        // All bytes may be read while the stroke is still open, so both conditions are needed to
        // reach its end.
        while (p.Stream.ReadPos < p.Stream.Size || p.StrokeOpen)
            apart.ReplayStep(p, brush, nullptr, refresh, code, range);
    }
    for (int32_t layer = 0; layer < 6; ++layer) {
        SCOPED_TRACE(layer);
        EXPECT_TRUE(SameImage(apart.Layers->GetLayer(layer)->Image,
                              Doc().FPaper.Layers->GetLayer(layer)->Image));
    }
}

TEST_F(Exchange, SessionLogTakesEventsInRecorderOrderAsTheyAreCompleted) {
    JoinAsMember(1, 3, {2});
    const Bytes join = Bytes(Recorder(1).Stream.GetData(), Recorder(1).Stream.GetData() + 36);
    const Bytes hostFill = FillRectBytes(1, 3, 0x11);
    Data(0, hostFill);
    Ticks(1, 4); // member 2's turn, nothing from it; the own join events are logged
    EXPECT_EQ(Content(Doc().FSessionLog), Cat({LogHead(3), join}));
    Ticks(1, 4); // the host's turn: its fill is replayed and logged
    EXPECT_EQ(Content(Doc().FSessionLog), Cat({LogHead(3), join, hostFill}));
    // The fill of 14 bytes and the join's 36 are logged, each position counting bytes of its own
    // recorder.
    EXPECT_EQ(Doc().FLogPos, (std::array<int32_t, 4>{14, 36, 0, 0}));

    // member 2's stroke is not in the log while it is being replayed
    const Bytes stroke = StrokeBytes(TestBrush(4, 0x00FF00), 5);
    Data(2, stroke);
    Ticks(2, 4);
    EXPECT_TRUE(Recorder(2).StrokeOpen);
    EXPECT_EQ(Doc().FLogPos[2], 0);
    const Bytes own = FillRectBytes(2, 30, 0x22);
    // The document call takes two corners, 30, 2 and 36, 8, and draws on the own active layer 2.
    // That gives the same event as the 6 by 6 rectangle built above.
    ASSERT_TRUE(Doc().FillRect(30, 2, 36, 8, 0x224020));
    Ticks(12, 4);
    EXPECT_FALSE(Recorder(2).StrokeOpen);
    // The own fill was made after member 2's stroke had begun but stands before it, because a
    // stroke enters the log only when it is complete.
    EXPECT_EQ(Content(Doc().FSessionLog), Cat({LogHead(3), join, hostFill, own, stroke}));
    EXPECT_EQ(Doc().FLogPos, (std::array<int32_t, 4>{14, 50, int32_t(stroke.size()), 0}));

    // the log replays offline to what the copy shows
    ExpectSameLayerContents(*ReplayLogOffline(Doc().FSessionLog), Doc().FPaper);
}

TEST_F(Exchange, CaptionShowsTrafficAndTheShareAlreadyReplayed) {
    JoinAsMember(1, 3, {2});
    Ticks(1);
    const TMySocket& socket = *Copy->Socket();
    // The counters are read when the lambda is called, so each expected text uses the traffic up
    // to that moment.
    auto caption = [&](const std::string& sync) {
        return "<Client> SEND:" + std::to_string(socket.BytesSent) +
               " RECV:" + std::to_string(socket.BytesReceived) + " SYNC:" + sync + "[%]";
    };
    // empty recorders count as read
    EXPECT_EQ(Copy->View.Captions.back(), caption("100"));
    // recorder 0 three quarters read, recorder 2 empty: 87.5 shown as 87
    Data(0, Record([](TEventPacket& p) {
             for (int i = 0; i < 4; ++i) p.RecordSelectLayer(0);
         }));
    Ticks(1, 4); // moves and replays one
    Ticks(1, 4); // member 2's turn
    Ticks(1, 4);
    Ticks(1, 4);
    Ticks(1, 4);
    // The turns alternate between member 2 and the host, so three of the six ticks so far went to
    // the host: 3 * 3 = 9 of 12 bytes.
    ASSERT_EQ(Recorder(0).Stream.ReadPos, 9);
    // The own recorder 1 is left out: (75 + 100) / 2 = 87.5. The caption cuts the fraction off and
    // does not round.
    EXPECT_DOUBLE_EQ(Copy->Exchange.SyncPercent(1), 87.5);
    EXPECT_EQ(Copy->View.Captions.back(), caption("87"));
    // the counters are 64-bit
    Copy->Socket()->BytesSent = 5000000000;
    Copy->Socket()->BytesReceived = 6000000001;
    EXPECT_EQ(Copy->Exchange.Caption(1), "<Client> SEND:5000000000 RECV:6000000001 SYNC:87[%]");
}

TEST_F(Exchange, HostOfFourWithOnlyMemberTwoReplaysOnlyItAndAveragesThreeRecorders) {
    StartAsHost(4, {2});
    TMySocket& socket = *Copy->Socket();
    ASSERT_FALSE(socket.IsMemberAdmitted(1));
    ASSERT_TRUE(socket.IsMemberAdmitted(2));
    ASSERT_FALSE(socket.IsMemberAdmitted(3));
    FromMember(2, Record([](TEventPacket& p) {
                   for (int i = 0; i < 4; ++i) p.RecordSelectLayer(4);
               }));
    // Ids 1 and 3 are not admitted and 0 is the copy itself, so each turn comes back to member 2
    // without losing a tick.
    for (int i = 1; i <= 3; ++i) {
        Ticks(1, 2);
        EXPECT_EQ(Copy->Exchange.FNetSlot, 2);
        EXPECT_EQ(Recorder(2).Stream.ReadPos, 3 * i);
    }
    EXPECT_EQ(Recorder(1).Stream.Size, 0);
    EXPECT_EQ(Recorder(3).Stream.Size, 0);
    // Ids that are not admitted still count, with empty recorders as fully read: 275 / 3 = 91.67,
    // shown as 91.
    EXPECT_DOUBLE_EQ(Copy->Exchange.SyncPercent(0), (100.0 + 75.0 + 100.0) / 3);
    EXPECT_EQ(Copy->View.Captions.back(), "<Server> SEND:" + std::to_string(socket.BytesSent) +
                                              " RECV:" + std::to_string(socket.BytesReceived) +
                                              " SYNC:91[%]");
}

TEST_F(Exchange, NobodyToReplayEndsAfterOneRound) {
    // A joiner that is connected but not admitted counts, yet is no member.
    StartAsHost(2, {1});
    TMySocket& socket = *Copy->Socket();
    Peers.push_back(std::make_unique<TFakeConnection>("10.0.0.9"));
    socket.ServerClientDisconnect(Peers[0].get());
    socket.ServerClientConnect(Peers.back().get());
    ASSERT_EQ(socket.MemberCount, 2);
    ASSERT_FALSE(socket.IsMemberAdmitted(1));
    // The member count of 2 makes the exchange look for someone to replay. The search has to stop
    // after one round and end at 0 again, otherwise a tick would never return.
    Ticks(3, 8);
    EXPECT_EQ(Copy->Exchange.FNetSlot, 0);
    EXPECT_EQ(Recorder(1).Stream.Size, 0);
    // alone in the session nothing is looked at
    socket.ServerClientDisconnect(Peers.back().get());
    // An odd start value makes it visible that the tick leaves the position alone.
    Copy->Exchange.FNetSlot = 1;
    Ticks(1, 8);
    EXPECT_EQ(Copy->Exchange.FNetSlot, 1);
}

TEST_F(Exchange, RoundRobinStartsAtZeroEachSessionAndWrapsAtTheMemberCount) {
    JoinAsMember(1, 3, {2});
    // A position beyond the member count must lead back into range and not to a recorder outside
    // the session.
    Copy->Exchange.FNetSlot = 7; // left from a larger session
    Ticks(1, 4);
    EXPECT_EQ(Copy->Exchange.FNetSlot, 2);
    Ticks(1, 4);
    EXPECT_EQ(Copy->Exchange.FNetSlot, 0);
    // a second session of the same copy starts the round-robin at 0
    Doc().FPaper.SetNetState(nsOffline);
    Copy->Controller.EndSession();
    Join(2, 4, {1, 3});
    EXPECT_EQ(Copy->App.Sessions.size(), 2u);
    EXPECT_EQ(Copy->Exchange.FNetSlot, 0);
    Ticks(1, 4);
    EXPECT_EQ(Copy->Exchange.FNetSlot, 1);
    Ticks(1, 4);
    // From 1 the next id would be 2, but that is the copy itself in this session, so the turn goes
    // on to 3.
    EXPECT_EQ(Copy->Exchange.FNetSlot, 3);
}

TEST_F(Exchange, ForeignLayerAndStructuralEventsAreNeitherAppliedNorLogged) {
    JoinAsMember(1, 3, {2});
    const uint64_t layers = Doc().FPaper.Layers->GetCount();
    const Bytes ownFill = FillRectBytes(0, 4, 0x50);
    const Bytes hostOpacity = Record([](TEventPacket& p) { p.RecordLayerOpacity(4, 200); });
    // Layers 2 and 3 belong to member 1, so the host's fill and stroke on them are refused, as are
    // the events that would change the layer stack or rotate the canvas. The fill on its own layer
    // 0 is accepted, and so is the opacity of member 2's layer 4.
    Data(0, Cat({FillRectBytes(2, 4, 0x60), StrokeBytes(TestBrush(3, 0xFF), 4),
                 Record([](TEventPacket& p) {
                     p.RecordAddLayer(0);
                     p.RecordRotateCanvasRight();
                     p.RecordUndo(2);
                 }),
                 ownFill, hostOpacity, Bytes{0xFF, 0xFF},
                 Record([](TEventPacket& p) { p.RecordSelectLayer(2); })}));
    // Member 2 may not set the opacity of the host's layer 0, but its change of that layer's
    // visibility is applied.
    const Bytes memberOpacity = Record([](TEventPacket& p) { p.RecordLayerOpacity(0, 9); });
    const Bytes memberEye = Record([](TEventPacket& p) { p.RecordLayerVisible(0, false); });
    Data(2, Cat({memberOpacity, memberEye, Bytes{0x00, 0x03}, FillRectBytes(5, 4, 0x70)}));
    // Thirty ticks give 15 turns to each of the two senders, enough to read both recorders to the
    // end.
    Ticks(30, 4);
    ASSERT_EQ(Recorder(0).Stream.ReadPos, Recorder(0).Stream.Size);
    ASSERT_EQ(Recorder(2).Stream.ReadPos, Recorder(2).Stream.Size);
    const TLayerMng& stack = *Doc().FPaper.Layers;
    EXPECT_EQ(uint64_t(stack.GetCount()), layers);
    EXPECT_EQ(stack.GetLayer(2)->GetUndoCount(), 0); // member 1's layers untouched
    EXPECT_EQ(stack.GetLayer(3)->GetUndoCount(), 0);
    EXPECT_EQ(stack.GetLayer(0)->GetUndoCount(), 1);
    EXPECT_EQ(stack.GetOpacity(4), 200);
    EXPECT_EQ(stack.GetOpacity(0), 255);
    EXPECT_EQ(stack.GetVisible(0), 0);
    EXPECT_EQ(stack.GetLayer(5)->GetUndoCount(), 1);
    // the log holds only what was applied, the marker before member 2's fill left out
    const Bytes join = Bytes(Recorder(1).Stream.GetData(), Recorder(1).Stream.GetData() + 36);
    // Member 2's events stand first because the host's refused events use up turns before its
    // valid fill is reached.
    EXPECT_EQ(Content(Doc().FSessionLog),
              Cat({LogHead(3), join, memberEye, FillRectBytes(5, 4, 0x70), ownFill, hostOpacity}));
    ExpectSameLayerContents(*ReplayLogOffline(Doc().FSessionLog), Doc().FPaper);
}

TEST_F(Exchange, DepartureMidStrokeReplaysToTheEndThenTheIdStartsAfresh) {
    JoinAsMember(1, 3, {2});
    const Bytes stroke = StrokeBytes(TestBrush(4, 0x2030FF), 12);
    const Bytes fill = FillRectBytes(5, 20, 0x44);
    const Bytes opacity = Record([](TEventPacket& p) { p.RecordLayerOpacity(5, 100); });
    const Bytes cut = FillRectBytes(4, 40, 0x55);
    // The last event is cut after 9 of its 14 bytes, as when a connection breaks in the middle of
    // it.
    Data(2, Cat({stroke, fill, opacity, Bytes(cut.begin(), cut.begin() + 9)}));
    Ticks(8, 4);
    ASSERT_TRUE(Recorder(2).StrokeOpen);
    // Four of the eight ticks went to member 2, which is 27 + 3 * 6 = 45 bytes of the stroke's 93.
    ASSERT_GT(Recorder(2).Stream.ReadPos, 27);
    const int refreshes = Copy->View.Refreshes;

    // An empty name in the next member list is how a member learns that somebody has left.
    Names[2] = "";
    List();
    // at once: the stroke finished, the fill applied, the cut event dropped
    EXPECT_FALSE(Doc().FPaper.AnyStrokeOpen());
    // The recorder and both of its positions go back to 0 together; a position kept from the old
    // stream would skip the start of the next one.
    EXPECT_EQ(Recorder(2).Stream.Size, 0);
    EXPECT_EQ(Recorder(2).Stream.ReadPos, 0);
    EXPECT_EQ(Doc().FLogPos[2], 0);
    EXPECT_GT(Copy->View.Refreshes, refreshes);
    EXPECT_EQ(Doc().FPaper.Layers->GetLayer(5)->GetUndoCount(), 1);
    EXPECT_EQ(Doc().FPaper.Layers->GetOpacity(5), 100);
    const Bytes log = Content(Doc().FSessionLog);
    ASSERT_GE(log.size(), stroke.size() + fill.size() + opacity.size());
    const Bytes tail(log.end() - long(stroke.size() + fill.size() + opacity.size()), log.end());
    EXPECT_EQ(tail, Cat({stroke, fill, opacity}));

    // a new member with the id: its stream from its own start, on the same layers
    Names[2] = "NEW";
    List();
    const Bytes again = StrokeBytes(TestBrush(4, 0xFF0000), 3, 30, 30);
    Data(2, again);
    Ticks(12, 4);
    EXPECT_EQ(Recorder(2).Stream.ReadPos, int32_t(again.size()));
    // One undo step comes from the first member's stroke and one from the new member's, since both
    // drew on layer 4.
    EXPECT_EQ(Doc().FPaper.Layers->GetLayer(4)->GetUndoCount(), 2);
    EXPECT_EQ(Doc().FLogPos[2], int32_t(again.size()));
    ExpectSameLayerContents(*ReplayLogOffline(Doc().FSessionLog), Doc().FPaper);
}

TEST_F(Exchange, DepartureBeforeAStrokeArrivedWholeLeavesNoStrokeOpen) {
    JoinAsMember(1, 3, {2});
    const Bytes stroke = StrokeBytes(TestBrush(4, 0x2030FF), 12);
    // The stroke lacks its last 5 bytes and can never be completed, so it has to be dropped
    // instead of being replayed to its end.
    Data(2, Bytes(stroke.begin(), stroke.end() - 5));
    Ticks(6, 4);
    Names[2] = "";
    List();
    EXPECT_FALSE(Doc().FPaper.AnyStrokeOpen());
    // No undo step means that the partial stroke left no finished change on the layer.
    EXPECT_EQ(Doc().FPaper.Layers->GetLayer(4)->GetUndoCount(), 0);
    // the layer's working-image slot is free for the next member of the id
    Names[2] = "NEW";
    List();
    Data(2, StrokeBytes(TestBrush(4, 0x00FF00), 2));
    Ticks(8, 4);
    EXPECT_EQ(Doc().FPaper.Layers->GetLayer(4)->GetUndoCount(), 1);
    ExpectSameLayerContents(*ReplayLogOffline(Doc().FSessionLog), Doc().FPaper);
}

TEST_F(Exchange, HostReplaysALeaverToItsEndWhenItsConnectionCloses) {
    StartAsHost(3, {1, 2});
    const Bytes stroke = StrokeBytes(TestBrush(2, 0x2030FF), 10);
    FromMember(1, stroke);
    // Two of the four turns fall to member 1, so 33 of 81 bytes are read when the connection
    // closes. The host acts on the closed connection itself and needs no member list.
    Ticks(4, 4);
    ASSERT_TRUE(Recorder(1).StrokeOpen);
    Copy->Socket()->ServerClientDisconnect(Peers[0].get());
    EXPECT_FALSE(Doc().FPaper.AnyStrokeOpen());
    EXPECT_EQ(Recorder(1).Stream.Size, 0);
    EXPECT_EQ(Doc().FPaper.Layers->GetLayer(2)->GetUndoCount(), 1);
    ExpectSameLayerContents(*ReplayLogOffline(Doc().FSessionLog), Doc().FPaper);
}

TEST_F(Exchange, LostHostEndsTheDocumentAndOffersTheLog) {
    JoinAsMember(1, 2);
    Data(0, FillRectBytes(0, 3, 0x10));
    Ticks(3, 8);
    const size_t captions = Copy->View.Captions.size();
    Copy->Socket()->ClientDisconnect();
    ASSERT_EQ(Copy->Socket()->State, ssDisconnected);
    // A false result tells the caller that the session is over. The tick has set the document
    // offline and asked for the window's destruction, but has written no further caption.
    EXPECT_FALSE(Copy->Tick());
    EXPECT_EQ(Copy->Session.Phase, npHostLost);
    EXPECT_EQ(Doc().FPaper.NetState, nsOffline);
    EXPECT_EQ(Copy->View.Calls, (std::vector<std::string>{"destroy", "connect", "timer"}));
    EXPECT_EQ(Copy->View.Captions.size(), captions);

    // the window's destruction
    TCloseView close;
    const std::string path =
        ::testing::TempDir() + "velmora-netlog-" + std::to_string(::getpid()) + ".vmk";
    close.Path = path;
    EXPECT_TRUE(Copy->Close(close));
    EXPECT_EQ(close.Texts(), (std::vector<std::string>{MsgHostLost, MsgSessionLogSaved}));
    EXPECT_EQ(close.Boxes.Count(TBoxKind::Information), 2);
    EXPECT_EQ(Copy->Session.Phase, npOff);
    EXPECT_EQ(Copy->Socket(), nullptr);
    // The message about the host closing belongs to a host that leaves by itself, so a member that
    // lost its host must not add it to the chat.
    EXPECT_EQ(std::count(Copy->Chat.Messages.begin(), Copy->Chat.Messages.end(),
                         std::string(MsgHostClosed)),
              0);
    TEventPacket saved;
    // Starts as true, so the check below shows that the import itself has cleared it.
    bool locked = true;
    ASSERT_TRUE(saved.ImportFile(path, locked));
    std::remove(path.c_str());
    EXPECT_FALSE(locked);
    EXPECT_FALSE(Doc().FSessionLog.EndMarkHeld());
    ExpectSameLayerContents(*ReplayLogOffline(Doc().FSessionLog), Doc().FPaper);
}

TEST_F(Exchange, HostClosingTellsChatAndLobbyAndSavesNothingWhenCancelled) {
    StartAsHost(3, {1});
    // No path is set, which stands for a cancelled save dialog: the log is offered once and no box
    // appears.
    TCloseView close;
    EXPECT_TRUE(Copy->Close(close));
    EXPECT_EQ(close.Offers, 1);
    EXPECT_TRUE(close.Boxes.Shown.empty());
    EXPECT_EQ(Copy->Chat.Messages.back(), MsgHostClosed);
    EXPECT_EQ(Copy->App.Notices.back(), LobbyClosedMessage);
    EXPECT_EQ(Copy->Session.Phase, npOff);
    EXPECT_EQ(Copy->Socket(), nullptr);
    EXPECT_FALSE(Copy->Exchange.IsAttached(Doc()));
    // a second destruction hook finds nothing more to do
    EXPECT_EQ(Doc().FPaper.NetState, nsOffline);
    // The first call has taken the document offline, so the second returns false and must not
    // offer the log again.
    EXPECT_FALSE(Copy->Close(close));
    EXPECT_EQ(close.Offers, 1);
}

TEST_F(Exchange, FailedSaveIsReportedAndTheSessionEndsAllTheSame) {
    JoinAsMember(1, 2);
    TCloseView close;
    // The folder does not exist, so writing fails. The error is shown, but it must not keep the
    // session from ending.
    close.Path = ::testing::TempDir() + "no-such-folder-velmora/x.vmk";
    EXPECT_TRUE(Copy->Close(close));
    EXPECT_EQ(close.Texts(), (std::vector<std::string>{"write failed"}));
    EXPECT_EQ(close.Boxes.Count(TBoxKind::Error), 1);
    EXPECT_EQ(Copy->Session.Phase, npOff);
}

TEST_F(Exchange, AnOfflineWindowClosesWithoutTheNetworkBranch) {
    JoinAsMember(1, 2);
    TDocSession offline;
    offline.FPaper.NewCanvas("NONAME", 8, 8);
    TCloseView close;
    // False means that the caller goes on with the ordinary closing, and the session of the other
    // window keeps running.
    EXPECT_FALSE(CloseNetworkDocument(offline, Copy->Session, Copy->Exchange, Copy->Controller,
                                      Copy->Chat, Copy->App, close.Ui()));
    EXPECT_EQ(close.Offers, 0);
    EXPECT_EQ(Copy->Session.Phase, npRunning);
    // nor while the session's own window is being destroyed after a lost host
    Copy->Socket()->ClientDisconnect();
    Copy->Tick();
    EXPECT_FALSE(CloseNetworkDocument(offline, Copy->Session, Copy->Exchange, Copy->Controller,
                                      Copy->Chat, Copy->App, close.Ui()));
    // The phase must stay as it is, because the session's own window still needs it to report the
    // lost host when it is destroyed.
    EXPECT_EQ(Copy->Session.Phase, npHostLost);
}
