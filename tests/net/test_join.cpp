/*
 * Runs host and member sessions in one process on fake connections, documents, views and a fake
 * clock, and checks what each side shows, sends and logs as members join, are refused, drop out or
 * leave. What one side sends collects in its fake connection until Pump hands it to the other
 * side's socket. Tick moves the clock by 250 ms and calls the timer handlers, which take a join
 * forward step by step. The Join tests connect real controllers or feed the host single frames;
 * the Member tests play the host against one controller.
 */
#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "engine/Stroke.h"
#include "net/FakeNetDocument.h"
#include "net/FakeNetDriver.h"
#include "net/FrameBuilder.h"
#include "net/JoinController.h"
#include "platform/FakeClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;

namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// Raw is the whole frame with its 16 header bytes, Payload only what follows them.
struct Frame {
    int32_t Kind, Sender, Destination;
    Bytes Payload;
    Bytes Raw;
};

std::vector<Frame> Parse(const Bytes& bytes) {
    std::vector<Frame> frames;
    size_t at = 0;
    // The header is four integers of four bytes: kind, sender, destination and payload length. at
    // never passes the end, so the subtraction cannot wrap.
    while (bytes.size() - at >= 16) {
        const int32_t length = GetFrameInt(&bytes[at + 12]);
        // A negative length or a payload that has not fully arrived ends the parse; the frames
        // before it are still returned.
        if (length < 0 || size_t(length) > bytes.size() - at - 16) break;
        Frame f{GetFrameInt(&bytes[at]),
                GetFrameInt(&bytes[at + 4]),
                GetFrameInt(&bytes[at + 8]),
                {},
                {}};
        f.Payload.assign(bytes.begin() + long(at) + 16, bytes.begin() + long(at) + 16 + length);
        f.Raw.assign(bytes.begin() + long(at), bytes.begin() + long(at) + 16 + length);
        frames.push_back(f);
        at += 16 + size_t(length);
    }
    return frames;
}

std::vector<Frame> DataFrames(const Bytes& bytes) {
    std::vector<Frame> r;
    for (auto& f : Parse(bytes))
        if (f.Kind == nfData) r.push_back(f);
    return r;
}

Bytes Hex(const std::string& text) {
    Bytes b;
    for (size_t i = 0; i + 1 < text.size();) {
        // Blanks may stand between pairs of digits but not inside one: "0002 5802" gives the bytes
        // 00 02 58 02.
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        b.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return b;
}

Bytes Content(const TEventPacket& p) {
    return Bytes(p.Stream.GetData(), p.Stream.GetData() + p.Stream.Size);
}

// Lines of a view from the given one on.
Lines After(const Lines& lines, size_t from) {
    // Clamped to the end, so a view with fewer lines gives an empty list instead of an iterator
    // out of range.
    return Lines(lines.begin() + long(std::min(from, lines.size())), lines.end());
}

Lines Identity() {
    return {"HOST: box", "IP: 10.0.0.1"};
}

// What the drivers of one copy were asked, kept after they are gone.
struct DriverLog {
    std::vector<int> Listens;
    std::vector<std::string> Connects;
};

// Passes each call on to a fake driver and notes the requests in a log owned by the Peer. The
// driver goes with its socket, while tests ask what was opened after a session has ended.
class TLoggingDriver final : public INetDriver {
public:
    TLoggingDriver(DriverLog& log, bool listenOk) : FLog(log) { Inner.ListenOk = listenOk; }
    void Bind(TMySocket* socket) override { Inner.Bind(socket); }
    bool Listen(int port) override {
        // Noted before the call, so a refused attempt is in the log too.
        FLog.Listens.push_back(port);
        return Inner.Listen(port);
    }
    int ListenPort() const override { return Inner.ListenPort(); }
    bool Connect(const std::string& address, int port) override {
        FLog.Connects.push_back(address);
        return Inner.Connect(address, port);
    }
    void CloseAll() override { Inner.CloseAll(); }

    TFakeNetDriver Inner;

private:
    DriverLog& FLog;
};

// One copy of the program: its session, windows and documents on fakes.
struct Peer {
    explicit Peer(const IClock& clock) {
        Controller = std::make_unique<TJoinController>(
            Session, App, View,
            [this] {
                // Runs when the controller asks for a driver, so ListenOk can still be set between
                // building the Peer and starting the server.
                auto driver = std::make_unique<TLoggingDriver>(Drivers, ListenOk);
                // A borrowed pointer; the unique_ptr returned below owns the driver.
                Driver = &driver->Inner;
                return driver;
            },
            clock, Identity);
    }

    TMySocket* Socket() { return Session.Socket.get(); }
    TFakeNetDocument* Document() { return App.Last(); }

    TNetSession Session;
    TFakeNetApplication App;
    TFakeNetView View;
    // the driver of the current socket; gone with it
    TFakeNetDriver* Driver = nullptr;
    DriverLog Drivers;
    bool ListenOk = true;
    // Declared last, so it is destroyed before the session, the fakes and the fields that the
    // driver callback uses.
    std::unique_ptr<TJoinController> Controller;
};

// A connection between the host and one member, both ends fakes.
struct Link {
    Peer* Member = nullptr;
    // The socket at the time of connecting. Pump compares it with the member's current one to
    // notice that the session ended; it is not called through.
    TMySocket* MemberSocket = nullptr;
    std::unique_ptr<TFakeConnection> HostSide;
    std::unique_ptr<TFakeConnection> MemberSide;
    // How many bytes of HostSide->Sent the member has been given; ToHost counts MemberSide->Sent
    // in the same way.
    size_t ToMember = 0;
    size_t ToHost = 0;
    // Each side hears of a close at most once, and these flags also let Pump come to an end.
    bool HostHeardClose = false;
    bool MemberHeardClose = false;
};

// A host and its members on fake connections, the clock moved by the tests.
class Join : public ::testing::Test {
protected:
    Join() : Clock(5000), Host(Clock) {}

    void StartHost(int32_t maxMembers = 3, int32_t layers = 2, const std::string& password = "pw",
                   const std::string& name = "HOST") {
        TServerStart start;
        start.UserName = name;
        start.Password = password;
        start.MaxMembers = maxMembers;
        start.LayersPerMember = layers;
        // In a helper ASSERT_TRUE leaves only the helper, so the calling test runs on after a
        // failure.
        ASSERT_TRUE(Host.Controller->StartServer(start));
    }

    Peer& NewMember() {
        // Held by pointer because a Peer cannot move: its driver callback captures this. The
        // returned reference also stays valid when the vector grows.
        Members.push_back(std::make_unique<Peer>(Clock));
        return *Members.back();
    }

    // Starts a member and opens its connection; the handshake runs on the ticks.
    Link& Connect(Peer& member, const std::string& name, const std::string& password = "pw",
                  const std::string& address = "") {
        TClientStart start;
        start.Address = "127.0.0.1";
        start.UserName = name;
        start.Password = password;
        member.Controller->StartClient(start);
        auto link = std::make_unique<Link>();
        link->Member = &member;
        link->MemberSocket = member.Socket();
        link->HostSide = std::make_unique<TFakeConnection>(
            address.empty() ? "10.0.0." + std::to_string(Links.size() + 2) : address);
        link->MemberSide = std::make_unique<TFakeConnection>("10.0.0.1");
        Host.Socket()->ServerClientConnect(link->HostSide.get());
        // Set here so that Pump does not report a disconnect for a connection the host has already
        // turned down.
        if (link->HostSide->Closed) link->HostHeardClose = true; // refused by the transport
        member.Socket()->ClientConnect(link->MemberSide.get());
        Links.push_back(std::move(link));
        Pump();
        return *Links.back();
    }

    // A joiner that sends only what the test feeds it.
    TFakeConnection* Accept(const std::string& address = "10.0.0.50") {
        // Kept apart from Links, so Pump does not touch it: the host's answers pile up in Sent and
        // a close is seen only in Closed.
        Raw.push_back(std::make_unique<TFakeConnection>(address));
        Host.Socket()->ServerClientConnect(Raw.back().get());
        return Raw.back().get();
    }

    void Feed(TFakeConnection* c, const Bytes& bytes) {
        Host.Socket()->ServerClientRead(c, bytes.data(), int64_t(bytes.size()));
    }

    // Moves bytes and closes until nothing more happens.
    void Pump() {
        // Passes are repeated until one moves nothing, because a delivery to one link can make the
        // host send on another.
        bool progress = true;
        while (progress) {
            progress = false;
            for (auto& l : Links) {
                TMySocket* member = l->Member->Socket();
                const bool alive = member != nullptr && member == l->MemberSocket;
                if (!alive) {
                    // The member's session is gone, so the host is told of the disconnect, unless
                    // it closed the connection itself or has no socket any more.
                    if (!l->HostHeardClose && !l->HostSide->Closed && Host.Socket() != nullptr) {
                        l->HostHeardClose = true;
                        Host.Socket()->ServerClientDisconnect(l->HostSide.get());
                        progress = true;
                    }
                    continue;
                }
                const Bytes& down = l->HostSide->Sent;
                if (l->ToMember < down.size()) {
                    const Bytes chunk(down.begin() + long(l->ToMember), down.end());
                    l->ToMember = down.size();
                    member->ClientRead(chunk.data(), int64_t(chunk.size()));
                    progress = true;
                } else if (l->HostSide->Closed && !l->MemberHeardClose) {
                    // Reached only when all bytes from the host have been delivered, so a refusal
                    // sent just before the close arrives ahead of it.
                    l->MemberHeardClose = true;
                    member->ClientDisconnect();
                    progress = true;
                }
                const Bytes& up = l->MemberSide->Sent;
                // Bytes for a connection the host has closed are left undelivered.
                if (!l->HostSide->Closed && l->ToHost < up.size() && Host.Socket() != nullptr) {
                    const Bytes chunk(up.begin() + long(l->ToHost), up.end());
                    l->ToHost = up.size();
                    Host.Socket()->ServerClientRead(l->HostSide.get(), chunk.data(),
                                                    int64_t(chunk.size()));
                    progress = true;
                }
            }
        }
    }

    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Clock.Advance(250);
            // The host goes first and its bytes are pumped at once, so a member's timer in the
            // same tick already sees them.
            Host.Controller->Timer1Timer();
            Pump();
            for (auto& m : Members) {
                m->Controller->Timer1Timer();
                Pump();
            }
        }
    }

    // Ticks until the member runs or its session ended.
    void Settle(Peer& member) {
        // Gives up after 20 ticks, 5 seconds on the fake clock, so a join that hangs fails the
        // test's checks and not the run.
        for (int i = 0; i < 20 && member.Session.Phase == npJoining; ++i) Tick();
        Tick(2); // the host announces the entry
    }

    Peer& JoinMember(const std::string& name, const std::string& password = "pw") {
        Peer& member = NewMember();
        Connect(member, name, password);
        Settle(member);
        return member;
    }

    // Declared before Host and Members, whose controllers are given this clock.
    TFakeClock Clock;
    Peer Host;
    std::vector<std::unique_ptr<Peer>> Members;
    std::vector<std::unique_ptr<Link>> Links;
    std::vector<std::unique_ptr<TFakeConnection>> Raw;
};

} // namespace

TEST_F(Join, HostStartsWithItsSharedDocument) {
    StartHost(3, 2);
    EXPECT_EQ(Host.View.Messages, (Lines{"<サーバ待機>", "HOST: box", "IP: 10.0.0.1"}));
    EXPECT_EQ(Host.Session.IsServer, 1);
    EXPECT_EQ(Host.Session.Phase, npRunning);
    EXPECT_EQ(Host.Driver->Port, 9001);
    EXPECT_TRUE(Host.View.Locked);
    EXPECT_EQ(Host.View.Members, (Lines{"@HOST"}));
    ASSERT_EQ(Host.App.Documents.size(), 1u);
    TFakeNetDocument& doc = *Host.Document();
    TPaper& paper = doc.Document;
    EXPECT_EQ(paper.GetWidth(), 600);
    // Three members with two layers each.
    EXPECT_EQ(paper.Layers->GetCount(), 6);
    EXPECT_EQ(paper.Layers->GetActiveIndex(), 0);
    EXPECT_EQ(paper.Layers->GetWorkCache().GetSlotCount(), 4);
    EXPECT_EQ(paper.MemberIndex, 0);
    EXPECT_EQ(paper.MemberCount, 3);
    EXPECT_EQ(paper.NetState, nsNetworking);
    EXPECT_EQ(doc.LogPos, (std::array<int32_t, 4>{0, 0, 0, -1}));
    EXPECT_EQ(doc.LastReplayTime, 5000u);
    EXPECT_EQ(doc.Presented, 1);
    EXPECT_EQ(Host.App.UpdateModes, (std::vector<bool>{true}));
    // 600 is 0x0258, so the width and the height are both written 58 02, low byte first.
    EXPECT_EQ(Content(doc.Log), Hex("0002 5802 5802 000100 000100 000100 000100 000100"));
}

TEST_F(Join, MemberJoinsAndBothSidesLogEveryStep) {
    StartHost(3, 2);
    Peer& m = NewMember();
    Link& link = Connect(m, "B");
    EXPECT_EQ(m.Drivers.Connects, Lines{"127.0.0.1"});
    Settle(m);
    EXPECT_EQ(m.View.Messages,
              (Lines{"<サーバに接続 (127.0.0.1) >", "<サーバ認識>", "<キャンバス情報取得>",
                     "<レイヤ枚数: 2[枚/人]>", "<接続完了>", ""}));
    EXPECT_TRUE(m.View.Hidden);
    EXPECT_EQ(m.Session.Phase, npRunning);
    EXPECT_EQ(m.Session.JoinStep, 0);
    // The first three lines are those of the server start.
    EXPECT_EQ(After(Host.View.Messages, 3), (Lines{"B(10.0.0.2) が入場。現在2人。", ""}));
    EXPECT_EQ(Host.Session.Phase, npRunning);
    EXPECT_EQ(Host.Socket()->JoinBusy, 0);
    EXPECT_EQ(Host.View.Members, (Lines{"B", "@HOST"}));
    EXPECT_EQ(m.View.Members, (Lines{"B", "@HOST"}));

    // The first data frame the member gets is the version of the reply.
    const auto data = DataFrames(link.HostSide->Sent);
    ASSERT_GE(data.size(), 6u);
    // Kind 0, sender 0, destination 1, length 4, then 10007, which is 0x2717, low byte first.
    EXPECT_EQ(data[0].Raw, Hex("00000000 00000000 01000000 04000000 17270000"));
    // Version, status, width, height, maximum of members and layers per member, each in a frame of
    // its own.
    const int32_t reply[6] = {10007, 0, 600, 600, 3, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data[size_t(i)].Payload, IntPayload(reply[i])) << i;

    // Its document: the same layout, its own layers first active.
    TPaper& paper = m.Document()->Document;
    EXPECT_EQ(paper.Layers->GetCount(), 6);
    // Member 1 times two layers: its first layer is number 2.
    EXPECT_EQ(paper.Layers->GetActiveIndex(), 2);
    EXPECT_EQ(paper.MemberIndex, 1);
    EXPECT_EQ(paper.NetState, nsNetworking);
    EXPECT_EQ(m.App.UpdateModes.back(), true);
    EXPECT_EQ(Content(m.Document()->Log), Hex("0002 5802 5802 000100 000100 000100 000100 000100"));
}

TEST_F(Join, HostSnapshotOfOtherMembersLayersFollowsTheReply) {
    StartHost(3, 2);
    TLayerMng& layers = *Host.Document()->Document.Layers;
    layers.SetVisible(1, 0);
    // The opacity 100 appears as 64 in the expected bytes. Both changes are made before the join,
    // so they reach the snapshot as the state of the layers.
    layers.SetOpacity(4, 100);
    JoinMember("B");
    // Layers 0, 1, 4 and 5: visible, opacity, mode each; member 1's layers 2 and 3 left out.
    EXPECT_EQ(Content(Host.Document()->Recorder(0)), Hex("1201 00 01 1301 00 FF 1401 00 00"
                                                         "1201 01 00 1301 01 FF 1401 01 00"
                                                         "1201 04 01 1301 04 64 1401 04 00"
                                                         "1201 05 01 1301 05 FF 1401 05 00"));
}

TEST_F(Join, SecondMemberWithTwoLayersOpensOnLayerFourAndRecordsItsLayers) {
    StartHost(3, 2);
    JoinMember("B");
    Peer& c = JoinMember("C");
    ASSERT_EQ(c.Session.Phase, npRunning);
    TPaper& paper = c.Document()->Document;
    EXPECT_EQ(paper.MemberIndex, 2);
    EXPECT_EQ(paper.Layers->GetActiveIndex(), 4);
    const Bytes own = Content(c.Document()->Recorder(2));
    // Two layers of 18 bytes each: two events of three bytes and three of four.
    EXPECT_EQ(own.size(), 36u);
    EXPECT_EQ(own, Hex("2401 04 0702 04 1201 04 01 1401 04 00 1301 04 FF"
                       "2401 05 0702 05 1201 05 01 1401 05 00 1301 05 FF"));
    for (int32_t layer : {4, 5}) {
        EXPECT_EQ(paper.Layers->GetVisible(layer), 1);
        EXPECT_EQ(paper.Layers->GetMode(layer), 0);
        EXPECT_EQ(paper.Layers->GetOpacity(layer), 255);
    }
    // Skips three lines of the server start and two for the entry of B.
    EXPECT_EQ(After(Host.View.Messages, 5), (Lines{"C(10.0.0.3) が入場。現在3人。", ""}));
    EXPECT_EQ(c.View.Members, (Lines{"C", "B", "@HOST"}));
}

TEST_F(Join, MaximumThreeAdmitsTwoAndRefusesTheThirdAsFull) {
    StartHost(3, 2);
    JoinMember("B");
    // The notice already comes with the first entry, while one seat is still free, and again with
    // the second.
    ASSERT_EQ(Host.App.Notices, (std::vector<uint32_t>{LobbyFullMessage}));
    JoinMember("C");
    ASSERT_EQ(Host.App.Notices, (std::vector<uint32_t>{LobbyFullMessage, LobbyFullMessage}));
    Peer& d = NewMember();
    Link& link = Connect(d, "D");
    Settle(d);
    EXPECT_EQ(d.View.Messages,
              (Lines{"<サーバに接続 (127.0.0.1) >", "<サーバ認識>", "<満席の為 切断>"}));
    EXPECT_EQ(d.Session.Phase, npOff);
    EXPECT_EQ(d.Session.Socket, nullptr);
    EXPECT_TRUE(d.App.Documents.empty());
    EXPECT_FALSE(d.View.Locked);
    // Frame 0 is the version and frame 1 the status.
    EXPECT_EQ(DataFrames(link.HostSide->Sent)[1].Payload, IntPayload(jsFull));
    EXPECT_TRUE(link.HostSide->Closed); // closed once its reply went out
    Tick();
    EXPECT_EQ(Host.Session.Phase, npRunning);
    // D never got a document, yet its departure is announced; the three left are the host, B and
    // C.
    EXPECT_EQ(Host.View.Messages.back(), "<D が退室 : 現在3人>");
    EXPECT_EQ(Host.App.Notices.back(), LobbyLeftMessage);
    EXPECT_EQ(Host.View.Members, (Lines{"C", "B", "@HOST"}));
}

TEST_F(Join, WrongPasswordBeatsAFullSession) {
    // The host and B fill both seats, so C meets both reasons for refusal and the reply must name
    // the password.
    StartHost(2, 1);
    JoinMember("B");
    Peer& c = NewMember();
    Link& link = Connect(c, "C", "nope");
    Settle(c);
    EXPECT_EQ(After(c.View.Messages, 1), (Lines{"<サーバ認識>", "<パスワード認証失敗 切断>"}));
    EXPECT_EQ(DataFrames(link.HostSide->Sent)[1].Payload, IntPayload(jsBadPassword));
    EXPECT_TRUE(c.App.Documents.empty());
}

TEST_F(Join, HostStrokesStillReachMembersAfterARefusal) {
    StartHost(3, 2);
    Peer& b = JoinMember("B");
    Peer& c = NewMember();
    Connect(c, "C", "nope");
    Settle(c);
    ASSERT_EQ(Host.Session.Phase, npRunning);
    const size_t before = size_t(b.Socket()->MemberDataSize(0));
    const uint8_t events[3] = {1, 2, 3};
    // Destination -1 sends to all members. The data size B keeps for sender 0 must then grow by
    // exactly these three bytes.
    ASSERT_EQ(Host.Socket()->SendData(-1, events, 3), 3);
    Host.Socket()->Flush();
    Pump();
    EXPECT_EQ(size_t(b.Socket()->MemberDataSize(0)), before + 3);
}

TEST_F(Join, SecondJoinerWaitsForItsOwnLogin) {
    StartHost(4, 1);
    JoinMember("B");
    // B has left this count at 1. The next join must stay at step 0 until the new connection has
    // logged in itself, and not go on because of B.
    ASSERT_EQ(Host.Socket()->LoggedIn, 1);
    TFakeConnection* raw = Accept();
    Tick(3);
    EXPECT_EQ(Host.Session.Phase, npJoining);
    EXPECT_EQ(Host.Session.JoinStep, 0);
    EXPECT_TRUE(DataFrames(raw->Sent).empty());
    // Sender 2, since the host is 0 and B is 1.
    Feed(raw, MakeFrame(nfLogin, 2, 0, LoginPayload("C", "pw")));
    Tick();
    EXPECT_EQ(Host.Session.JoinStep, 1);
    Tick();
    // One step a tick: the login is seen on the first, the six reply values go out on the second
    // and the session runs again on the third.
    EXPECT_EQ(Host.Session.JoinStep, 2);
    EXPECT_EQ(DataFrames(raw->Sent).size(), 6u);
    Tick();
    EXPECT_EQ(Host.Session.Phase, npRunning);
    EXPECT_EQ(After(Host.View.Messages, 5), (Lines{"C(10.0.0.50) が入場。現在3人。", ""}));
}

TEST_F(Join, TwoLeaversInOneTickAreAnnouncedOnTwoTicks) {
    StartHost(4, 1);
    Peer& b = JoinMember("B");
    Peer& c = JoinMember("C");
    const size_t from = Host.View.Messages.size();
    const size_t notices = Host.App.Notices.size();
    b.Controller->EndSession();
    c.Controller->EndSession();
    Pump();
    // The clock and the host's timer are moved by hand to look at the host after a single tick.
    Clock.Advance(250);
    Host.Controller->Timer1Timer();
    // The count is already 1 although C has not been announced, since both connections were gone
    // before the timer ran.
    EXPECT_EQ(After(Host.View.Messages, from), (Lines{"<B が退室 : 現在1人>"}));
    Clock.Advance(250);
    Host.Controller->Timer1Timer();
    EXPECT_EQ(After(Host.View.Messages, from),
              (Lines{"<B が退室 : 現在1人>", "<C が退室 : 現在1人>"}));
    EXPECT_EQ(
        std::vector<uint32_t>(Host.App.Notices.begin() + long(notices), Host.App.Notices.end()),
        (std::vector<uint32_t>{LobbyLeftMessage, LobbyLeftMessage}));
    EXPECT_EQ(Host.View.Members, (Lines{"@HOST"}));
}

TEST_F(Join, DepartureNamesTheLeaverEvenWhenItsSlotIsTakenAgain) {
    StartHost(4, 1);
    Peer& b = JoinMember("B");
    const size_t from = Host.View.Messages.size();
    b.Controller->EndSession();
    Pump();
    TFakeConnection* raw = Accept();
    Feed(raw, MakeFrame(nfLogin, 1, 0, LoginPayload("Z", "pw")));
    ASSERT_EQ(Host.Socket()->GetMemberName(1), "Z");
    Clock.Advance(250);
    Host.Controller->Timer1Timer();
    // Z has taken slot 1 before the host's timer runs. The line must still say B, while the count
    // of 2 is the host and Z.
    EXPECT_EQ(After(Host.View.Messages, from), (Lines{"<B が退室 : 現在2人>"}));
}

TEST_F(Join, SilentJoinerIsGivenUpAfterTenSeconds) {
    StartHost(3, 2);
    TFakeConnection* silent = Accept();
    Tick(39); // 9750 ms
    EXPECT_EQ(Host.Session.Phase, npJoining);
    EXPECT_FALSE(silent->Closed);
    // Brings the wait to 41 ticks, 10250 ms, which is past the limit.
    Tick(2);
    EXPECT_EQ(Host.Session.Phase, npRunning);
    EXPECT_EQ(Host.Session.JoinStep, 0);
    EXPECT_EQ(Host.Socket()->JoinBusy, 0);
    EXPECT_TRUE(silent->Closed);
    EXPECT_TRUE(DataFrames(silent->Sent).empty());
    Tick();
    // The name is empty because this connection never sent a login.
    EXPECT_EQ(Host.View.Messages.back(), "< が退室 : 現在1人>");
    // The next joiner gets in.
    Peer& b = JoinMember("B");
    EXPECT_EQ(b.Session.Phase, npRunning);
}

TEST_F(Join, JoinerThatLeavesBeforeItsLoginEndsTheJoin) {
    StartHost(3, 2);
    TFakeConnection* raw = Accept();
    Tick();
    ASSERT_EQ(Host.Session.Phase, npJoining);
    // Raw connections are not pumped, so the test reports the disconnect itself.
    Host.Socket()->ServerClientDisconnect(raw);
    Tick();
    EXPECT_EQ(Host.Session.Phase, npRunning);
    EXPECT_EQ(Host.Session.JoinStep, 0);
    EXPECT_EQ(Host.Socket()->JoinBusy, 0);
}

TEST_F(Join, ReplyWaitsWhileTheHostHasAStrokeOpen) {
    StartHost(3, 2);
    TEventPacket& own = Host.Document()->Recorder(0);
    TStroke brush;
    ASSERT_TRUE(own.BeginStroke(brush, 10, 10, 0.5f));
    Peer& b = NewMember();
    Link& link = Connect(b, "B");
    Tick(6);
    EXPECT_EQ(Host.Session.JoinStep, 1);
    // Six ticks after the login the reply is still held back, because the snapshot would go into
    // the recorder where the stroke is open.
    EXPECT_TRUE(DataFrames(link.HostSide->Sent).empty());
    ASSERT_TRUE(own.EndStroke());
    // Taken after the stroke is closed and before the join goes on, to mark where the snapshot
    // begins.
    const int32_t strokeBytes = own.Stream.Size;
    Settle(b);
    EXPECT_EQ(b.Session.Phase, npRunning);
    // The snapshot follows the stroke: twelve layer events of four bytes.
    EXPECT_EQ(own.Stream.Size, strokeBytes + 4 * 12);
    // Reads four bytes and keeps the low two, which hold the event code.
    EXPECT_EQ(GetFrameInt(own.Stream.GetData() + strokeBytes) & 0xFFFF, evLayerVisible);
}

TEST_F(Join, ReplyWaitsWhileTheHostReplaysAnImportedFile) {
    StartHost(3, 2);
    // Like an open stroke, this keeps the join at step 1; clearing the flag lets it go on without
    // a new login.
    Host.Document()->Replaying = true;
    Peer& b = NewMember();
    Connect(b, "B");
    Tick(4);
    EXPECT_EQ(Host.Session.JoinStep, 1);
    Host.Document()->Replaying = false;
    Settle(b);
    EXPECT_EQ(b.Session.Phase, npRunning);
}

TEST_F(Join, LongPasswordsMatchInTheirWireForm) {
    const std::string password = "abcdefghijklmnopqrst"; // 20 characters
    StartHost(3, 2, password);
    Peer& b = JoinMember("B", password);
    EXPECT_EQ(b.Session.Phase, npRunning);
    // The wire form keeps 15 of the 20 characters. The host was started with all 20, so the join
    // succeeds only if its own password is cut the same way before comparing.
    EXPECT_EQ(Host.Socket()->GetMemberPassword(1), "abcdefghijklmno");
}

TEST_F(Join, LongJapanesePasswordMatchesOnACharacterBoundary) {
    // Each character takes two bytes on the wire. A cut at 15 would split the eighth, so seven
    // characters, 14 bytes, are kept on both sides.
    const std::string kana = "あいうえおかきくけこ"; // 20 bytes, cut to 14
    StartHost(3, 2, kana);
    Peer& b = JoinMember("B", kana);
    EXPECT_EQ(b.Session.Phase, npRunning);
}

TEST_F(Join, RefusedJoinerThatKeepsSendingIsNeitherRelayedNorApplied) {
    StartHost(3, 2);
    Peer& b = JoinMember("B");
    const size_t bChat = b.View.Messages.size();
    const size_t hostLines = Host.View.Messages.size();
    TFakeConnection* raw = Accept();
    raw->Budget = 0; // its reply cannot go out yet, so it stays open
    Feed(raw, MakeFrame(nfLogin, 2, 0, LoginPayload("X", "bad")));
    Tick(3);
    ASSERT_EQ(Host.Session.Phase, npRunning);
    ASSERT_FALSE(raw->Closed);
    const int32_t before = b.Socket()->MemberDataSize(2);
    // Addressed to all members, so a host that still relayed for this sender would pass it on to
    // B.
    Feed(raw, MakeFrame(nfData, 2, -1, Bytes{1, 2, 3, 4}));
    Feed(raw, MakeFrame(nfChat, 2, -1, Bytes{'h', 'i'}));
    Tick();
    EXPECT_EQ(Host.Socket()->MemberDataSize(2), 0);
    EXPECT_EQ(b.Socket()->MemberDataSize(2), before);
    EXPECT_EQ(After(b.View.Messages, bChat), Lines{});
    EXPECT_EQ(After(Host.View.Messages, hostLines), Lines{});
    // Lifts the limit; the waiting refusal goes out on the next tick and only then is the
    // connection closed.
    raw->Budget = -1;
    Tick();
    EXPECT_TRUE(raw->Closed);
    EXPECT_EQ(DataFrames(raw->Sent)[1].Payload, IntPayload(jsBadPassword));
}

TEST_F(Join, BindFailureEndsTheSessionWithoutADocument) {
    Host.ListenOk = false;
    TServerStart start;
    EXPECT_FALSE(Host.Controller->StartServer(start));
    EXPECT_EQ(Host.View.Messages,
              (Lines{"<サーバ待機>", "HOST: box", "IP: 10.0.0.1", "<待機出来ません>"}));
    EXPECT_EQ(Host.Session.Phase, npOff);
    EXPECT_EQ(Host.Session.Socket, nullptr);
    // Listening comes before the document is made, so a failure leaves nothing to undo in the
    // application.
    EXPECT_TRUE(Host.App.Documents.empty());
    EXPECT_FALSE(Host.View.Locked);
}

TEST_F(Join, PortZeroIsNotListenedOn) {
    TServerStart start;
    start.Port = 0;
    EXPECT_FALSE(Host.Controller->StartServer(start));
    EXPECT_EQ(Host.View.Messages.back(), "<待機出来ません>");
    // The port is refused before the driver is asked, unlike a failed bind, which would leave an
    // entry here.
    EXPECT_TRUE(Host.Drivers.Listens.empty());
    EXPECT_TRUE(Host.App.Documents.empty());
}

TEST_F(Join, EmptyUserNamesBecomeThePageDefaults) {
    StartHost(3, 2, "pw", "");
    EXPECT_EQ(Host.View.Members, (Lines{"@HOST"}));
    Peer& b = JoinMember("");
    EXPECT_EQ(b.Session.Phase, npRunning);
    // The replacement name is the one the host received, not only what the member shows.
    EXPECT_EQ(Host.Socket()->GetMemberName(1), "GUEST");
    EXPECT_EQ(b.View.Members, (Lines{"GUEST", "@HOST"}));
    EXPECT_EQ(b.Socket()->MemberCount, 2);
}

TEST_F(Join, OnlyDottedAddressesAreConnectedTo) {
    struct Row {
        std::string Address;
        std::string Connected; // empty: nothing is opened
    };
    // Four decimal numbers from 0 to 255. Leading zeros are dropped and not read as octal, so 010
    // becomes 10; a blank at the end, a missing part or a fourth digit refuses the address.
    const Row rows[] = {{"127.0.0.1", "127.0.0.1"},
                        {"010.000.000.001", "10.0.0.1"},
                        {"localhost", ""},
                        {"1.2.3", ""},
                        {"1.2.3.4.5", ""},
                        {"256.1.1.1", ""},
                        {"1..2.3", ""},
                        {"", ""},
                        {"1.2.3.4 ", ""},
                        {"1234.1.1.1", ""}};
    for (const Row& row : rows) {
        Peer& m = NewMember();
        TClientStart start;
        start.Address = row.Address;
        m.Controller->StartClient(start);
        if (row.Connected.empty()) {
            EXPECT_EQ(m.View.Messages,
                      (Lines{"<サーバに接続 (" + row.Address + ") >", "<接続出来ません>"}))
                << row.Address;
            EXPECT_EQ(m.Session.Socket, nullptr) << row.Address;
            // Nothing may reach the driver for a refused address, so a host name is not looked up
            // either.
            EXPECT_TRUE(m.Drivers.Connects.empty()) << row.Address;
        } else {
            EXPECT_EQ(m.Drivers.Connects, Lines{row.Connected}) << row.Address;
            EXPECT_EQ(m.Session.Phase, npJoining);
        }
    }
}

TEST_F(Join, FailedConnectionIsReported) {
    Peer& m = NewMember();
    TClientStart start;
    start.Address = "10.1.1.1";
    m.Controller->StartClient(start);
    m.Socket()->SocketError();
    // The error is only noted by the socket; the line and the end of the session come with the
    // next timer call.
    m.Controller->Timer1Timer();
    EXPECT_EQ(m.View.Messages, (Lines{"<サーバに接続 (10.1.1.1) >", "<接続出来ません>"}));
    EXPECT_EQ(m.Session.Phase, npOff);
    EXPECT_FALSE(m.View.Locked);
}

TEST_F(Join, MemberChatsOnlyOnceRunning) {
    StartHost(3, 2);
    Peer& b = NewMember();
    Connect(b, "B");
    Tick(); // welcome in, reply not read yet
    ASSERT_EQ(b.Socket()->LoggedIn, 1);
    ASSERT_EQ(b.Session.Phase, npJoining);
    // Being logged in is not enough: until the phase is running the line is refused and nothing is
    // returned.
    EXPECT_EQ(SendChatLine(b.Session, "early"), std::nullopt);
    Settle(b);
    EXPECT_EQ(SendChatLine(b.Session, ""), std::nullopt);
    // Returns the line with the sender's name in front; the same text must reach the other side.
    EXPECT_EQ(SendChatLine(b.Session, "やあ"), std::optional<std::string>("[B] やあ"));
    b.Socket()->Flush();
    Pump();
    EXPECT_EQ(Host.View.Messages.back(), "[B] やあ");
    EXPECT_EQ(SendChatLine(Host.Session, "hi"), std::optional<std::string>("[HOST] hi"));
    Host.Socket()->Flush();
    Pump();
    EXPECT_EQ(b.View.Messages.back(), "[HOST] hi");
    // A session that was not started has no socket, and the call must cope with that.
    TNetSession none;
    EXPECT_EQ(SendChatLine(none, "x"), std::nullopt);
}

namespace {

// A member against a host played by the test.
struct MemberRig {
    MemberRig() : Clock(1000), Self(Clock) {
        TClientStart start;
        start.Address = "127.0.0.1";
        start.UserName = "B";
        start.Password = "pw";
        Self.Controller->StartClient(start);
        // All members, Wire included, are built before this body runs. No host is connected, so
        // what the member sends stays in Wire.
        Self.Socket()->ClientConnect(&Wire);
    }

    void FromHost(const Bytes& frame) {
        Self.Socket()->ClientRead(frame.data(), int64_t(frame.size()));
    }

    // Gives the member its number and then a list of 256 bytes with HOST at the start, so slot 0
    // has a name and the rest is zero. The login is done after this, but the join still waits for
    // the reply.
    void Welcome(int32_t id) {
        FromHost(MakeFrame(nfWelcome, 0, id, IntPayload(id)));
        Bytes list(256, 0);
        std::memcpy(list.data(), "HOST", 4);
        FromHost(MakeFrame(nfMemberList, 0, -1, list));
    }

    void Reply(const std::vector<int32_t>& values, int32_t id) {
        // One frame for each value, as the host sends them, so a test can leave some out or send
        // them later.
        for (int32_t v : values) FromHost(MakeFrame(nfData, 0, id, IntPayload(v)));
    }

    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Clock.Advance(250);
            Self.Controller->Timer1Timer();
        }
    }

    Lines Messages(size_t from = 0) const { return After(Self.View.Messages, from); }

    TFakeClock Clock;
    Peer Self;
    TFakeConnection Wire{"10.0.0.1"};
};

} // namespace

TEST(Member, OtherVersionShowsOnlyItsLine) {
    MemberRig r;
    r.Welcome(1);
    // 10008 instead of 10007, with all other values valid, so the version alone causes the
    // refusal.
    r.Reply({10008, 0, 600, 600, 3, 2}, 1);
    r.Tick(3);
    EXPECT_EQ(r.Messages(),
              (Lines{"<サーバに接続 (127.0.0.1) >", "<サーバ認識>", "<異バージョンの為 切断>"}));
    EXPECT_EQ(r.Self.Session.Phase, npOff);
    EXPECT_TRUE(r.Self.App.Documents.empty());
}

TEST(Member, OtherVersionAndFullShowBothLines) {
    MemberRig r;
    r.Welcome(1);
    // The status -1 means full. The version and the status are both reported, although the first
    // is enough to refuse.
    r.Reply({10008, -1, 600, 600, 3, 2}, 1);
    r.Tick(3);
    EXPECT_EQ(r.Messages(2), (Lines{"<異バージョンの為 切断>", "<満席の為 切断>"}));
}

TEST(Member, ReplyValuesOutsideTheSessionRangesAreRefused) {
    struct Row {
        std::vector<int32_t> Reply;
        int32_t Id;
    };
    // Each row breaks one limit: status above 0 or below -2, width and height 0 or 3001, members 1
    // or 5, layers 0 or 5. In the last two rows the member's own number does not fit: three
    // members allow only 0 to 2, two only 0 and 1.
    const Row rows[] = {
        {{10007, 1, 600, 600, 3, 2}, 1}, {{10007, -3, 600, 600, 3, 2}, 1},
        {{10007, 0, 0, 600, 3, 2}, 1},   {{10007, 0, 3001, 600, 3, 2}, 1},
        {{10007, 0, 600, 0, 3, 2}, 1},   {{10007, 0, 600, 3001, 3, 2}, 1},
        {{10007, 0, 600, 600, 1, 2}, 1}, {{10007, 0, 600, 600, 5, 2}, 1},
        {{10007, 0, 600, 600, 3, 0}, 1}, {{10007, 0, 600, 600, 3, 5}, 1},
        {{10007, 0, 600, 600, 3, 2}, 3}, {{10007, 0, 600, 600, 2, 4}, 2},
    };
    for (const Row& row : rows) {
        MemberRig r;
        r.Welcome(row.Id);
        r.Reply(row.Reply, row.Id);
        r.Tick(3);
        std::string values;
        for (int32_t v : row.Reply) values += std::to_string(v) + " ";
        // All of these end with the line for another version, whichever value was wrong.
        EXPECT_EQ(r.Messages(1), (Lines{"<サーバ認識>", "<異バージョンの為 切断>"}))
            << values << "id " << row.Id;
        EXPECT_EQ(r.Self.Session.Phase, npOff) << values;
        EXPECT_EQ(r.Self.Session.Socket, nullptr) << values;
        EXPECT_TRUE(r.Self.App.Documents.empty()) << values;
    }
}

TEST(Member, ExtremesOfTheRangesAreAccepted) {
    MemberRig r;
    r.Welcome(3);
    // Largest width, smallest height and the most members and layers: 4 times 4 gives 16 layers,
    // and member 3 starts at 3 times 4 = 12.
    r.Reply({10007, 0, 3000, 1, 4, 4}, 3);
    r.Tick(3);
    EXPECT_EQ(r.Self.Session.Phase, npRunning);
    ASSERT_EQ(r.Self.App.Documents.size(), 1u);
    TPaper& paper = r.Self.Document()->Document;
    EXPECT_EQ(paper.GetWidth(), 3000);
    EXPECT_EQ(paper.GetHeight(), 1);
    EXPECT_EQ(paper.Layers->GetCount(), 16);
    EXPECT_EQ(paper.Layers->GetActiveIndex(), 12);
}

TEST(Member, JoinersLogStartsWithTheCanvasAndItsLayers) {
    MemberRig r;
    r.Welcome(1);
    r.Reply({10007, 0, 600, 600, 3, 2}, 1);
    r.Tick(3);
    ASSERT_NE(r.Self.Document(), nullptr);
    // The same bytes as in the host's log for a session of this size, so both logs start alike.
    EXPECT_EQ(Content(r.Self.Document()->Log),
              Hex("00 02 58 02 58 02 00 01 00 00 01 00 00 01 00 00 01 00 00 01 00"));
}

TEST(Member, DropBeforeTheReplyCannotConnect) {
    MemberRig r;
    r.Welcome(1);
    r.Tick();
    // Logged in but without a reply, the member reports this as a failed connection and gives up
    // its socket and the lock of the view.
    r.Self.Socket()->ClientDisconnect();
    r.Tick();
    EXPECT_EQ(r.Messages(),
              (Lines{"<サーバに接続 (127.0.0.1) >", "<サーバ認識>", "<接続出来ません>"}));
    EXPECT_EQ(r.Self.Session.Phase, npOff);
    EXPECT_EQ(r.Self.Session.Socket, nullptr);
    EXPECT_FALSE(r.Self.View.Locked);
    EXPECT_TRUE(r.Self.App.Documents.empty());
}

TEST(Member, DropBeforeTheWelcomeCannotConnect) {
    MemberRig r;
    // Here not even the welcome has come, so the line for a recognised server must be missing.
    r.Self.Socket()->ClientDisconnect();
    r.Tick();
    EXPECT_EQ(r.Messages(1), (Lines{"<接続出来ません>"}));
    EXPECT_EQ(r.Self.Session.Phase, npOff);
}

TEST(Member, RefusalThatArrivesWithTheCloseStillSaysWhy) {
    MemberRig r;
    r.Welcome(1);
    r.Reply({10007, -2, 600, 600, 3, 2}, 1);
    // The reply and the close both arrive before the timer runs. The status -2 must be read first,
    // or the member would only say that it cannot connect.
    r.Self.Socket()->ClientDisconnect();
    r.Tick();
    EXPECT_EQ(r.Messages(1), (Lines{"<サーバ認識>", "<パスワード認証失敗 切断>"}));
    EXPECT_EQ(r.Self.Session.Phase, npOff);
}

TEST(Member, ReplyComesInPiecesAndIsReadWhole) {
    MemberRig r;
    r.Welcome(2);
    // Only three of the six values; the member waits at step 1 and must not lose them when the
    // rest comes.
    r.Reply({10007, 0, 800}, 2);
    r.Tick(3);
    EXPECT_EQ(r.Self.Session.JoinStep, 1);
    r.Reply({400, 4, 1}, 2);
    r.Tick(2);
    EXPECT_EQ(r.Self.Session.Phase, npRunning);
    EXPECT_EQ(r.Self.Session.CanvasWidth, 800);
    EXPECT_EQ(r.Self.Session.CanvasHeight, 400);
    EXPECT_EQ(r.Self.Session.MaxMembers, 4);
    EXPECT_EQ(r.Self.Session.LayersPerMember, 1);
    // Member 2 with one layer each starts on layer 2.
    EXPECT_EQ(r.Self.Document()->Document.Layers->GetActiveIndex(), 2);
}

TEST(Member, ChatFromTheHostIsOnePlainLine) {
    MemberRig r;
    r.Welcome(1);
    r.FromHost(MakeFrame(nfChat, 0, -1, Bytes{'x', '\r', '\n', '<', 'a', '>'}));
    EXPECT_EQ(r.Self.View.Messages.back(), "[HOST] x?"
                                           "?<a>");
}
