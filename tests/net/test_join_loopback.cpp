/*
 * Plays one complete session over the loopback interface in a single process: a host and two
 * members start, join, check the shared layout, chat, part and shut down. Each Copy carries its
 * own controller, session, view and documents, so what one peer shows of another has to have
 * travelled through the sockets. The waitFor lambda turns the Qt event loop and ticks each
 * controller by hand, and the steps must run in this order because ids, head counts and lists
 * build on the earlier ones.
 */
#include "LoopbackPort.h"
#include "NetPeer.h"
#include "engine/Paper.h"
#include "net/FakeNetDocument.h"
#include "net/JoinController.h"
#include "net/QtNetDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;

namespace {

using Lines = std::vector<std::string>;

using Copy = test::TNetPeer;
using test::FreePort;

} // namespace

TEST(JoinLoopback, HostAndTwoMembersShareOneLayoutChatAndSeeALeaver) {
    int argc = 1;
    char name[] = "test_join_loopback";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    Copy host;
    std::vector<std::unique_ptr<Copy>> members;
    // The network windows' timers, run faster than 250 ms.
    auto waitFor = [&](const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 8000) return false;
            QTest::qWait(5);
            host.Controller.Timer1Timer();
            for (auto& m : members) m->Controller.Timer1Timer();
        }
        return true;
    };

    TServerStart server;
    server.UserName = "HOST";
    server.Password = "secret";
    server.Port = FreePort();
    server.Width = 320;
    server.Height = 240;
    server.MaxMembers = 3;
    server.LayersPerMember = 2;
    ASSERT_GT(server.Port, 0);
    ASSERT_TRUE(host.Controller.StartServer(server));

    const char* names[2] = {"あい", "B"};
    for (int i = 0; i < 2; ++i) {
        members.push_back(std::make_unique<Copy>());
        Copy& m = *members.back();
        TClientStart client;
        client.Address = "127.0.0.1";
        client.Port = server.Port;
        client.UserName = names[i];
        client.Password = "secret";
        m.Controller.StartClient(client);
        // The head count includes the host: the first member (i = 0) is announced as 2 people, the
        // second as 3.
        const std::string entered =
            std::string(names[i]) + "(127.0.0.1) が入場。現在" + std::to_string(i + 2) + "人。";
        // Waits for both ends, because the host's announcement and the member's npRunning need not
        // come in the same turn. Finishing one join before starting the next also fixes the ids as
        // 1 and 2.
        ASSERT_TRUE(waitFor([&] { return host.Said(entered) && m.Session.Phase == npRunning; }))
            << names[i];
        EXPECT_TRUE(m.Said("<接続完了>"));
    }
    EXPECT_EQ(host.Session.Phase, npRunning);

    for (int i = 0; i < 2; ++i) {
        Copy& m = *members[size_t(i)];
        ASSERT_EQ(m.App.Documents.size(), 1u);
        const TPaper& paper = m.App.Last()->Document;
        EXPECT_EQ(paper.GetWidth(), 320);
        EXPECT_EQ(paper.GetHeight(), 240);
        // Three members at two layers each make 6. Slot 0 is the host's, so member 1 starts on
        // layer 2 and member 2 on layer 4.
        EXPECT_EQ(paper.Layers->GetCount(), 6);
        EXPECT_EQ(paper.MemberIndex, i + 1);
        EXPECT_EQ(paper.Layers->GetActiveIndex(), 2 * (i + 1));
        EXPECT_EQ(m.App.Last()->Recorder(i + 1).Stream.Size, 36);
    }
    EXPECT_EQ(host.App.Last()->Document.Layers->GetCount(), 6);
    // The first member learns of the second from a list that arrives later, hence the wait before
    // comparing.
    ASSERT_TRUE(waitFor([&] { return members[0]->View.Members.size() == 3; }));
    EXPECT_EQ(members[0]->View.Members, (Lines{"B", "あい", "@HOST"}));
    EXPECT_EQ(host.View.Members, (Lines{"B", "あい", "@HOST"}));

    // A chat line of one member reaches the host and the other member.
    const auto line = SendChatLine(members[0]->Session, "こんにちは");
    ASSERT_EQ(line, std::optional<std::string>("[あい] こんにちは"));
    ASSERT_TRUE(waitFor([&] { return host.Said(*line) && members[1]->Said(*line); }));
    EXPECT_FALSE(members[0]->Said(*line)); // the sender's window adds its own line

    // The second member leaves; the host announces it and the list follows.
    members[1]->Controller.EndSession();
    ASSERT_TRUE(waitFor([&] { return host.Said("<B が退室 : 現在2人>"); }));
    EXPECT_EQ(host.App.Notices.back(), LobbyLeftMessage);
    ASSERT_TRUE(waitFor([&] { return members[0]->View.Members.size() == 2; }));
    EXPECT_EQ(members[0]->View.Members, (Lines{"あい", "@HOST"}));

    // The members go first, while the host still runs, and the last events are handled before app
    // is destroyed.
    members.clear();
    host.Controller.EndSession();
    QCoreApplication::processEvents();
}
