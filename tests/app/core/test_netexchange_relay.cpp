/*
 * These tests run a host and its joining members in one process and check that drawing events
 * reach each copy intact through the host. Connections are fake ones that record what is sent;
 * Pump carries the new bytes across, and Round advances the shared clock and ticks the copies in a
 * fixed order. A test starts the host first, connects members, then runs rounds until the phases
 * or the AllRead condition hold. Only then does it compare streams, layers and replayed logs,
 * since earlier the copies may differ just because bytes are still on the way.
 */
#include "app/core/NetExchange.h"

#include "engine/EventPacket.h"
#include "engine/LittleEndian.h"
#include "engine/Paper.h"
#include "net/FakeNetDriver.h"
#include "platform/FakeClock.h"

#include "ExchangeCopy.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int32_t W = 64;
constexpr int32_t H = 48;

// A host and its members, each a whole copy, on fake connections.
class Session : public ::testing::Test {
protected:
    // Sent keeps everything a side has written, so ToMember and ToHost mark how much of it was
    // already delivered. MemberSocket remembers the socket the link was made with, which lets Pump
    // tell when the member has dropped or replaced it.
    struct Link {
        TCopy* Member = nullptr;
        TMySocket* MemberSocket = nullptr;
        std::unique_ptr<TFakeConnection> HostSide;
        std::unique_ptr<TFakeConnection> MemberSide;
        size_t ToMember = 0;
        size_t ToHost = 0;
    };

    Session() : Clock(10000) { Host = NewCopy(); }

    std::unique_ptr<TCopy> NewCopy() {
        return std::make_unique<TCopy>([] { return std::make_unique<TFakeNetDriver>(); }, Clock);
    }

    void StartHost() {
        TServerStart start;
        start.UserName = "HOST";
        start.Password = "pw";
        start.Width = W;
        start.Height = H;
        start.MaxMembers = 3;
        start.LayersPerMember = 2;
        ASSERT_TRUE(Host->Controller.StartServer(start));
    }

    // The reference stays valid when further members join, because the vector moves only the
    // owning pointers. Both ends are told of the connection before the link is pumped. The member
    // need not be running on return: callers run rounds until the phases say so.
    TCopy& Connect(const std::string& name) {
        Members.push_back(NewCopy());
        TCopy& member = *Members.back();
        TClientStart start;
        start.Address = "127.0.0.1";
        start.UserName = name;
        start.Password = "pw";
        member.Controller.StartClient(start);
        auto link = std::make_unique<Link>();
        link->Member = &member;
        link->MemberSocket = member.Socket();
        // The last number of the address is 2 for the first link and 3 for the second, so the host
        // sees a different peer each time.
        link->HostSide =
            std::make_unique<TFakeConnection>("10.0.0." + std::to_string(Links.size() + 2));
        link->MemberSide = std::make_unique<TFakeConnection>("10.0.0.1");
        Host->Socket()->ServerClientConnect(link->HostSide.get());
        member.Socket()->ClientConnect(link->MemberSide.get());
        Links.push_back(std::move(link));
        Pump();
        return member;
    }

    // Repeats until a whole pass delivers nothing. Bytes that reach the host in one pass can make
    // it send to other members, and the flush at the top of the next pass puts those on their
    // links.
    void Pump() {
        for (bool progress = true; progress;) {
            progress = false;
            Host->Socket()->Flush();
            for (auto& l : Links) {
                TMySocket* member = l->Member->Socket();
                // A link whose socket is gone or replaced carries nothing more in either
                // direction.
                if (member == nullptr || member != l->MemberSocket) continue;
                member->Flush();
                const Bytes& down = l->HostSide->Sent;
                if (l->ToMember < down.size()) {
                    // With 100 bytes in Sent and ToMember at 60, the last 40 are delivered. The
                    // mark moves before the read, so no byte is delivered twice.
                    const Bytes chunk(down.begin() + long(l->ToMember), down.end());
                    l->ToMember = down.size();
                    member->ClientRead(chunk.data(), int64_t(chunk.size()));
                    progress = true;
                }
                const Bytes& up = l->MemberSide->Sent;
                if (l->ToHost < up.size()) {
                    const Bytes chunk(up.begin() + long(l->ToHost), up.end());
                    l->ToHost = up.size();
                    Host->Socket()->ServerClientRead(l->HostSide.get(), chunk.data(),
                                                     int64_t(chunk.size()));
                    progress = true;
                }
            }
        }
    }

    // One round: the update ticks of every copy, with the network windows'
    // timers every few rounds.
    void Round() {
        Clock.Advance(4);
        // True on rounds 8, 16, 24 and so on.
        const bool timers = ++Rounds % 8 == 0;
        if (timers) Host->Controller.Timer1Timer();
        Host->Tick();
        // Pumping after each copy's tick lets the copies ticked later in the same round work on
        // what this one has just sent.
        Pump();
        for (auto& m : Members) {
            if (timers) m->Controller.Timer1Timer();
            m->Tick();
            Pump();
        }
    }

    // The condition is tested before each round, so one that already holds costs no round, and
    // once more after the last.
    bool RunUntil(const std::function<bool()>& done, int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Round();
        }
        return done();
    }

    // Every copy has read every recorder of every other member to its end.
    bool AllRead() {
        std::vector<TCopy*> copies{Host.get()};
        for (auto& m : Members) copies.push_back(m.get());
        for (TCopy* c : copies) {
            TDocSession* doc = c->Doc();
            if (doc == nullptr || c->Session.Phase != npRunning) return false;
            // Three slots cover the host and two members. A slot nobody has joined must also be
            // fully read, which an empty stream is.
            for (int32_t i = 0; i < 3; ++i) {
                if (i == doc->FPaper.MemberIndex) continue;
                const TEventPacket& p = doc->FPackets[size_t(i)];
                // A stroke still open, unread bytes in the recorder or data waiting in the socket
                // each mean that more is to come.
                if (p.StrokeOpen || p.Stream.ReadPos != p.Stream.Size ||
                    c->Socket()->MemberDataSize(i) > 0)
                    return false;
            }
            // The copy's own recorder must have gone out completely too, or the others could seem
            // finished while events are still unsent.
            if (c->Session.SentBytes != doc->OwnPacket().Stream.Size) return false;
        }
        return true;
    }

    TFakeClock Clock;
    std::unique_ptr<TCopy> Host;
    std::vector<std::unique_ptr<TCopy>> Members;
    std::vector<std::unique_ptr<Link>> Links;
    int Rounds = 0;
};

bool LayerIsBlank(const TPaper& paper, int32_t layer) {
    const TBlockImage& image = paper.Layers->GetLayer(layer)->Image;
    // The mask drops the top byte, so a pixel counts as blank when its low 24 bits are white.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if ((image.GetPixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) return false;
    return true;
}

} // namespace

TEST_F(Session, LateMemberStartsTheHostStreamOnAnEventBoundary) {
    StartHost();
    TCopy& a = Connect("A");
    ASSERT_TRUE(
        RunUntil([&] { return a.Session.Phase == npRunning && Host->Session.Phase == npRunning; }));
    ASSERT_TRUE(RunUntil([&] { return AllRead(); }));

    // A long stroke of the host: its first frame goes out, then a member joins.
    TDocSession& host = *Host->Doc();
    const int32_t before = Host->Session.SentBytes; // A's join settings
    TStroke pen = TestBrush(0, 0x3050A0);
    std::vector<TPenPoint> points;
    // The points stay on the paper, with x from 4 to 53 and y from 4 to 40. The second one is (5,
    // 5), which is looked at again below.
    for (int i = 0; i < 1000; ++i) points.push_back({float(4 + i % 50), float(4 + i % 37), 1.0f});
    DrawOwnStroke(host, pen, points);
    const int32_t strokeEnd = host.FPackets[0].Stream.Size;
    ASSERT_GT(strokeEnd, 4080);
    Host->Tick();
    Pump();
    // One tick sent only part of the stroke, so B joins while the rest of it is still waiting in
    // the host's recorder.
    ASSERT_EQ(Host->Session.SentBytes, before + 4080);

    TCopy& b = Connect("B");
    // The host takes the join up before its next tick: nothing of its own goes out.
    Host->Controller.Timer1Timer();
    ASSERT_EQ(Host->Session.Phase, npJoining);
    ASSERT_TRUE(
        RunUntil([&] { return b.Session.Phase == npRunning && Host->Session.Phase == npRunning; }));
    ASSERT_TRUE(host.FillRect(10, 10, 30, 30, 0x40A040)); // on layer 0, after the join
    ASSERT_TRUE(RunUntil([&] { return AllRead(); }));

    // B's copy of the host's stream begins with the event after the stroke: the
    // settings of the layers B does not own, then the fill.
    const TEventPacket& seen = b.Doc()->FPackets[0];
    const TEventPacket& sent = host.FPackets[0];
    // B's stream starts at strokeEnd, not at the byte the host had reached when B joined, which
    // could lie inside the stroke.
    ASSERT_EQ(seen.Stream.Size, sent.Stream.Size - strokeEnd);
    EXPECT_EQ(Content(seen),
              Bytes(sent.Stream.GetData() + strokeEnd, sent.Stream.GetData() + sent.Stream.Size));
    EXPECT_EQ(GetU16(seen.Stream.GetData()), evLayerVisible);
    const TPaper& late = b.Doc()->FPaper;
    EXPECT_FALSE(LayerIsBlank(late, 0));
    // The fill is the one undoable step B knows of on this layer. Pixel (5, 5) lies on the stroke
    // but outside the fill, so white there shows that no part of the stroke arrived.
    EXPECT_EQ(late.Layers->GetLayer(0)->GetUndoCount(), 1);
    EXPECT_EQ(late.Layers->GetLayer(0)->Image.GetPixel(5, 5) & 0xFFFFFFu, 0xFFFFFFu);

    // A, in from the start, has the host's layers as they are.
    for (int32_t layer : {0, 1}) {
        EXPECT_TRUE(SameImage(a.Doc()->FPaper.Layers->GetLayer(layer)->Image,
                              host.FPaper.Layers->GetLayer(layer)->Image));
    }
    // Each copy's log replays to its own picture.
    for (TCopy* c : {Host.get(), &a, &b}) {
        SCOPED_TRACE(c->Doc()->FPaper.MemberIndex);
        ExpectSameLayerContents(*ReplayLogOffline(c->Doc()->FSessionLog), c->Doc()->FPaper);
    }
}

TEST_F(Session, EveryCopyEndsWithTheSamePictureAfterAllDrewAtOnce) {
    StartHost();
    TCopy& a = Connect("A");
    ASSERT_TRUE(
        RunUntil([&] { return a.Session.Phase == npRunning && Host->Session.Phase == npRunning; }));
    // B joins before anything is drawn, so all three copies can be expected to end up equal.
    TCopy& b = Connect("B");
    ASSERT_TRUE(
        RunUntil([&] { return b.Session.Phase == npRunning && Host->Session.Phase == npRunning; }));
    std::vector<TCopy*> copies{Host.get(), &a, &b};
    // Strokes drawn point by point on every copy at once, with fills between.
    for (int s = 0; s < 6; ++s) {
        std::vector<TStroke> pens;
        for (size_t c = 0; c < copies.size(); ++c) {
            TDocSession& doc = *copies[c]->Doc();
            // The colour differs by copy and by round: copy 1 in round 2 gets 0x406080 + 0x20 =
            // 0x4060A0. Rounds 2 and 5 use the watercolor brush.
            pens.push_back(TestBrush(doc.FPaper.Layers->GetActiveIndex(),
                                     0x203040u * uint32_t(c + 1) + uint32_t(s) * 0x10,
                                     uint8_t(s % 3 == 2 ? bkWatercolor : bkPen)));
        }
        // All strokes are begun before any is continued, so three are open at the same time.
        for (size_t c = 0; c < copies.size(); ++c)
            BeginOwnStroke(*copies[c]->Doc(), pens[c], {float(5 + 7 * s), 5, 1});
        for (int p = 1; p < 20; ++p) {
            for (size_t c = 0; c < copies.size(); ++c)
                OwnStrokeTo(
                    *copies[c]->Doc(), pens[c],
                    {float(5 + 7 * s + p), float(5 + 2 * p + int(c) * 3), p % 2 ? 0.5f : 1.0f});
            // A round after each point sends the strokes in pieces, mixed with those of the other
            // copies.
            Round();
        }
        for (size_t c = 0; c < copies.size(); ++c) {
            EndOwnStroke(*copies[c]->Doc(), pens[c]);
            // Each copy fills the same rectangle in its own colour, and it overlaps the one of the
            // round before: columns start at 0, then at 2.
            copies[c]->Doc()->FillRect(2 * s, 30, 2 * s + 5, 40, 0x102030u * uint32_t(c + 1));
        }
        Round();
    }
    ASSERT_TRUE(RunUntil([&] { return AllRead(); }));
    const std::vector<uint32_t> shown = CompositePixels(Host->Doc()->FPaper);
    for (TCopy* c : copies) {
        SCOPED_TRACE(c->Doc()->FPaper.MemberIndex);
        ExpectSameLayerContents(c->Doc()->FPaper, Host->Doc()->FPaper);
        // Equal layers are not enough: the combined picture must match as well. For the host these
        // comparisons are with itself, so its real check is the log replay.
        EXPECT_EQ(CompositePixels(c->Doc()->FPaper), shown);
        ExpectSameLayerContents(*ReplayLogOffline(c->Doc()->FSessionLog), c->Doc()->FPaper);
    }
}
