/*
 * Follows a joining member from the connection to a running session, with a real document session
 * behind the network interface. Frames are fed into the socket by hand, the join controller
 * collects the session's size from them, and its timer then asks the application for a child
 * window. The checks at the end look at the state this leaves in the document: member index,
 * active layer, recorders, log and replay time.
 */
#include "app/core/NetDocument.h"
#include "net/FakeNetDocument.h"
#include "net/FakeNetDriver.h"
#include "platform/FakeClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmora;

namespace {

// Document windows that are document sessions.
class TSessions final : public INetApplication {
public:
    INetDocument* CreateChild() override {
        // Sessions are held by pointer, so the reference handed to the document wrapper stays
        // valid when the vector grows. The two vectors must grow together, because NetworkDocument
        // finds a wrapper by its session's index.
        Sessions.push_back(std::make_unique<TDocSession>());
        Documents.push_back(
            std::make_unique<TNetDocument>(*Sessions.back(), [this] { ++Presented; }));
        return Documents.back().get();
    }
    INetDocument* NetworkDocument() override {
        for (size_t i = 0; i < Sessions.size(); ++i) {
            if (Sessions[i]->FPaper.NetState == nsNetworking) return Documents[i].get();
        }
        return nullptr;
    }
    void SetUpdateMode(bool) override {}
    void PostLobbyNotice(uint32_t) override {}

    std::vector<std::unique_ptr<TDocSession>> Sessions;
    std::vector<std::unique_ptr<TNetDocument>> Documents;
    int Presented = 0;
};

// Builds a frame of four little-endian integers, namely kind, sender 0, destination and payload
// length in bytes, followed by the values.
void Feed(TMySocket& socket, int32_t kind, int32_t destination, std::vector<int32_t> values) {
    std::vector<uint8_t> b;
    auto put = [&b](int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    };
    put(kind);
    put(0);
    put(destination);
    put(int32_t(values.size() * 4));
    for (int32_t v : values) put(v);
    socket.ClientRead(b.data(), int64_t(b.size()));
}

} // namespace

TEST(NetDocument, MemberOpensItsSharedDocumentInADocumentSession) {
    TFakeClock clock(700);
    TNetSession session;
    TSessions app;
    TFakeNetView view;
    TJoinController controller(
        session, app, view, [] { return std::make_unique<TFakeNetDriver>(); }, clock,
        [] { return std::vector<std::string>{}; });
    TClientStart start;
    start.Address = "127.0.0.1";
    controller.StartClient(start);
    TFakeConnection wire;
    session.Socket->ClientConnect(&wire);
    Feed(*session.Socket, nfWelcome, 2, {2});
    // Each value travels in a data frame of its own; the last four are width, height, member count
    // and layers per member.
    for (int32_t v : {10007, 0, 640, 480, 3, 2}) Feed(*session.Socket, nfData, 2, {v});
    for (int i = 0; i < 3; ++i) {
        clock.Advance(250);
        controller.Timer1Timer();
    }
    ASSERT_EQ(session.Phase, npRunning);
    ASSERT_EQ(app.Sessions.size(), 1u);
    TDocSession& doc = *app.Sessions[0];
    EXPECT_EQ(app.Presented, 1);
    EXPECT_EQ(doc.FPaper.MemberIndex, 2);
    EXPECT_EQ(doc.OwnIndex(), 2);
    // With two layers per member, member 2 owns layers 4 and 5 and starts on the first of them.
    EXPECT_EQ(doc.FPaper.Layers->GetActiveIndex(), 4);
    EXPECT_EQ(doc.FPackets[2].Stream.Size, 36);
    // The log opens with a canvas event of 6 bytes and five added layers of 3 bytes each: 3
    // members times 2 layers make 6, and the canvas brings the first.
    EXPECT_EQ(doc.FSessionLog.Stream.Size, 6 + 5 * 3);
    EXPECT_EQ(doc.FLogPos, (std::array<int32_t, RecorderCount>{0, 0, 0, 0}));
    EXPECT_EQ(doc.FLastReplayTime, 700u + 750u);
    EXPECT_TRUE(doc.MayRecordEdit());
}
