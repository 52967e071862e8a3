/*
 * Runs TMySocket over real TCP connections on the loopback interface through TQtNetDriver, with no
 * session or controller above it. One test follows a host and two members from listening through
 * login, data, chat and departures to a refused late connection; the other opens and aborts a
 * thousand raw connections and checks that the driver keeps none. Sockets make progress while
 * WaitFor turns the event loop, and an inner block destroys them while the QCoreApplication still
 * exists.
 */
#include "net/MySocket.h"
#include "net/QtNetDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// Runs the event loop until the condition holds or five seconds pass.
bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000) return false;
        QTest::qWait(5);
    }
    return true;
}

std::unique_ptr<TMySocket> MakeSocket() {
    return std::make_unique<TMySocket>(std::make_unique<TQtNetDriver>(2000), SystemClock());
}

// Drains what has arrived from one member. The buffer is sized from MemberDataSize first, because
// ReadMemberData refuses a request for more than is waiting; with nothing waiting the result is
// empty and can simply be appended.
std::string Take(TMySocket& socket, int32_t id) {
    std::string s(size_t(socket.MemberDataSize(id)), '\0');
    socket.ReadMemberData(id, s.data(), int32_t(s.size()));
    return s;
}

} // namespace

TEST(Loopback, HostAndTwoMembersExchangeDataChatAndDepartures) {
    int argc = 1;
    char name[] = "test_loopback";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    {
        auto host = MakeSocket();
        // Port 0 lets the system pick a free port, so the number to connect to must be read back
        // from the socket.
        ASSERT_TRUE(host->Listen(0, "HOST", "pw"));
        const int port = host->GetListenPort();
        ASSERT_GT(port, 0);
        auto second = MakeSocket();
        EXPECT_FALSE(second->Listen(port, "HOST", "pw")); // the port is taken

        std::unique_ptr<TMySocket> members[2] = {MakeSocket(), MakeSocket()};
        const char* names[2] = {"あい", "B"};
        for (int i = 0; i < 2; ++i) {
            members[i]->Connect("127.0.0.1", port, names[i], "pw");
            const int32_t id = i + 1;
            ASSERT_TRUE(WaitFor([&] { return host->IsMemberLoggedIn(id); })) << i;
            EXPECT_EQ(members[i]->State, ssReady);
            EXPECT_EQ(members[i]->OwnId, id);
            EXPECT_EQ(host->GetMemberName(id), names[i]);
            EXPECT_EQ(host->GetMemberAddress(id), "127.0.0.1");
            // Does the part of the join that the layer above normally does. The member must be
            // admitted before the list goes out, or the list would not name it, and a join left
            // busy would make the host close the next member's connection.
            ASSERT_TRUE(host->AdmitMember(id));
            host->BroadcastMemberList();
            host->SetJoinBusy(false);
        }
        ASSERT_TRUE(WaitFor([&] { return members[0]->MemberCount == 3; }));
        EXPECT_EQ(members[0]->GetMemberName(2), "B");

        // Data and chat from one member reach the host and the other member.
        const std::string events(9000, 'e');
        int32_t sent = 0;
        // SendData takes at most one frame's payload of 4080 bytes per call and returns what it
        // took, so 9000 bytes go out as 4080, 4080 and 840.
        while (sent < int32_t(events.size())) {
            sent += members[0]->SendData(-1, events.data() + sent, int32_t(events.size()) - sent);
        }
        members[0]->SendChat("こんにちは");
        std::string atHost, atOther, chat;
        // The condition collects as it polls, since the data can arrive over several turns. Chat
        // is taken until it is first non-empty, because taking it empties the slot and a further
        // call would overwrite the text with nothing.
        ASSERT_TRUE(WaitFor([&] {
            atHost += Take(*host, 1);
            atOther += Take(*members[1], 1);
            if (chat.empty()) chat = members[1]->TakeMemberChat(1);
            return atHost.size() >= events.size() && atOther.size() >= events.size() &&
                   !chat.empty();
        }));
        EXPECT_EQ(atHost, events);
        EXPECT_EQ(atOther, events);
        EXPECT_EQ(chat, "こんにちは");
        EXPECT_EQ(host->TakeMemberChat(1), "こんにちは");
        // The host relays to the others, never back to the sender.
        EXPECT_EQ(members[0]->MemberDataSize(1), 0);

        host->SendData(-1, "host", 4);
        ASSERT_TRUE(WaitFor([&] {
            return members[0]->MemberDataSize(0) == 4 && members[1]->MemberDataSize(0) == 4;
        }));

        // The first member leaves; the host and the other member see it.
        members[0].reset();
        // The other member hears of the departure through the host, so once this holds the host
        // has already handled it and can be checked without a wait.
        ASSERT_TRUE(WaitFor([&] { return !members[1]->IsMemberPresent(1); }));
        EXPECT_FALSE(host->IsMemberPresent(1));
        EXPECT_EQ(host->LeavesPending, 1);
        EXPECT_EQ(host->LastLeaverSlot, 1);
        EXPECT_EQ(members[1]->MemberCount, 2);

        // The host goes away; the remaining member notices.
        host.reset();
        ASSERT_TRUE(WaitFor([&] { return members[1]->State == ssDisconnected; }));

        // Nobody listens any more: the attempt fails.
        auto late = MakeSocket();
        late->Connect("127.0.0.1", port, "C", "pw");
        ASSERT_TRUE(WaitFor([&] { return late->State == ssConnectFailed; }));
    }
    QTest::qWait(50); // let closed sockets delete themselves
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Loopback, DriverForgetsEveryReleasedConnection) {
    int argc = 1;
    char name[] = "test_loopback";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    {
        auto owned = std::make_unique<TQtNetDriver>(2000);
        // Ownership moves into the socket on the next line; this plain pointer stays valid as long
        // as host lives.
        TQtNetDriver* driver = owned.get();
        TMySocket host(std::move(owned), SystemClock());
        ASSERT_TRUE(host.Listen(0, "HOST", "pw"));
        const quint16 port = quint16(host.GetListenPort());
        // Connections that come and go at once, some before the host has even seen them.
        for (int i = 0; i < 1000; ++i) {
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, port);
            ASSERT_TRUE(client.waitForConnected(5000)) << i;
            if (i % 2 == 0) QCoreApplication::processEvents();
            client.abort();
            if (i % 10 == 0) QCoreApplication::processEvents();
        }
        ASSERT_TRUE(WaitFor([&] { return driver->AcceptedCount() == 0 && host.MemberCount == 1; }));
        // The exact number depends on timing: a connection refused while another join was busy
        // never took a slot and counts as no departure.
        EXPECT_GT(host.LeavesPending, 0);
        EXPECT_EQ(host.JoinBusy, 0); // every joiner left before its login
    }
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
