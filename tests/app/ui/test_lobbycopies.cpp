// Three copies on loopback, launched by the fake lobby, which hears the host's
// notices.
#include "CopyProcess.h"
#include "LoopbackPort.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace velmora;

namespace {

using test::FreePort;

// Limit in milliseconds for WaitNotices, and also the timeout given to the listening fake lobby,
// so that process does not outlive a stuck test for long.
constexpr int WaitMs = 60000;

using test::TCopyFolders;
using TRunning = test::TChildProcess;

// The notices a process reported, each as "notice $60N".
std::vector<std::string> Notices(TRunning& process) {
    std::vector<std::string> out = process.Starting("notice ");
    // Cuts each line to the 11 characters of "notice $60N", so "notice $603 LobbyFullMessage ..."
    // becomes "notice $603" and the output of different processes can be compared. The min keeps
    // resize from padding a shorter line with null characters.
    for (std::string& line : out)
        line.resize(std::min(line.size(), std::string("notice $60N").size()));
    return out;
}

class LobbyCopies : public test::TempFolder {
protected:
    // Each copy gets folders of its own. A lobby started with the same folders reaches that copy
    // and no other, which is how three copies can run side by side.
    TCopyFolders Folders(const std::string& name) { return TCopyFolders::MadeUnder(Path(name)); }
    std::unique_ptr<TRunning> Copy(const TCopyFolders& f) {
        return std::make_unique<TRunning>(f.Environment(), VELMORA_LOBBY_DRIVER);
    }
    std::unique_ptr<TRunning> Lobby(const TCopyFolders& f, const QStringList& args) {
        // The lobby gets its folders as arguments, so the plain system environment is enough; a
        // copy gets them through its environment.
        return std::make_unique<TRunning>(QProcessEnvironment::systemEnvironment(),
                                          VELMORA_FAKE_LOBBY,
                                          QStringList{"--config", QString::fromStdString(f.Config),
                                                      "--runtime", QString::fromStdString(f.Run)} +
                                              args);
    }
    // Launches a member of the host at the port; true once it joined.
    bool Join(TRunning& copy, const TCopyFolders& f, const QString& user, const QString& password) {
        // A launch sent before the copy is ready would find nobody listening and be lost.
        if (!copy.WaitFor("ready")) return false;
        auto lobby = Lobby(f, {"--member", "--set", "User=" + user, "--set", "Password=" + password,
                               "--set", "Port=" + QString::number(Port)});
        // Phase 1 means joining, not accepted: a member with a wrong password also gets true here
        // and falls back to phase 0 afterwards. Callers wait for phase 2 to know that the member
        // is in.
        return lobby->Finish() == 0 && copy.WaitFor("phase 1");
    }
    static bool WaitNotices(TRunning& lobby, size_t count) {
        QElapsedTimer t;
        t.start();
        while (Notices(lobby).size() < count && t.elapsed() < WaitMs) QTest::qWait(10);
        return Notices(lobby).size() >= count;
    }
    // Picked once per test, so the host and the members launched later use the same port.
    int Port = FreePort();
};

} // namespace

TEST_F(LobbyCopies, TheLobbyHearsJoinsAndDeparturesInOrder) {
    const TCopyFolders hostFolders = Folders("host");
    auto host = Copy(hostFolders);
    ASSERT_TRUE(host->WaitFor("ready"));
    // With --listen this lobby stays alive after its launch and hears the notices. The lobbies
    // that launch members lack it and end once the launch is sent.
    auto lobby = Lobby(hostFolders, {"--host", "--set", "Port=" + QString::number(Port), "--set",
                                     "MaxConnections=3", "--set", "Password=lobby", "--listen",
                                     "--timeout", QString::number(WaitMs)});
    ASSERT_TRUE(lobby->WaitFor("launch delivered"));
    ASSERT_TRUE(host->WaitFor("phase 2"));

    const TCopyFolders firstFolders = Folders("first");
    auto first = Copy(firstFolders);
    ASSERT_TRUE(Join(*first, firstFolders, "first", "lobby"));
    ASSERT_TRUE(first->WaitFor("phase 2"));
    // Waiting for each notice before causing the next event fixes the order that is compared at
    // the end.
    ASSERT_TRUE(WaitNotices(*lobby, 1));

    const TCopyFolders secondFolders = Folders("second");
    auto second = Copy(secondFolders);
    ASSERT_TRUE(Join(*second, secondFolders, "second", "lobby"));
    ASSERT_TRUE(second->WaitFor("phase 2"));

    // One layout in all three copies, each on its own first layer.
    EXPECT_TRUE(host->WaitFor("document 600 600 layers 6 own 0 active 0"));
    // Each of the three participants has two layers, six in all, so participant n starts on layer
    // 2n: 0 for the host, 2 for the first member and 4 for the second.
    EXPECT_TRUE(first->WaitFor("document 600 600 layers 6 own 1 active 2"));
    EXPECT_TRUE(second->WaitFor("document 600 600 layers 6 own 2 active 4"));
    // A chat line of a member reaches the host and the other member.
    first->Send("chat こんにちは");
    EXPECT_TRUE(first->WaitFor("chat [first] こんにちは"));
    EXPECT_TRUE(host->WaitFor("chat [first] こんにちは"));
    EXPECT_TRUE(second->WaitFor("chat [first] こんにちは"));

    ASSERT_TRUE(WaitNotices(*lobby, 2));
    // The process is killed without taking leave, so the host has to find out from the lost
    // connection.
    first->Kill();
    ASSERT_TRUE(WaitNotices(*lobby, 3));
    // Three were present and one is gone, so the chat line says that two remain.
    EXPECT_TRUE(host->WaitFor("chat <first が退室 : 現在2人>"));

    // A joiner with a wrong password is taken up, refused, and leaves.
    const TCopyFolders wrongFolders = Folders("wrong");
    auto wrong = Copy(wrongFolders);
    ASSERT_TRUE(Join(*wrong, wrongFolders, "wrong", "guess"));
    EXPECT_TRUE(wrong->WaitFor("phase 0"));
    // The refused joiner adds two notices to the three before it, one for its arrival and one for
    // its departure.
    ASSERT_TRUE(WaitNotices(*lobby, 5));
    // Nothing more comes.
    QTest::qWait(500);

    EXPECT_EQ(Notices(*lobby),
              (std::vector<std::string>{"notice $603", "notice $603", "notice $604", "notice $603",
                                        "notice $604"}));
    // The host prints its notices too. Equal lists mean that none was lost or reordered on the way
    // to the lobby.
    EXPECT_EQ(Notices(*host), Notices(*lobby));
    // The refusal must not disturb the member already in the session.
    EXPECT_TRUE(second->WaitFor("phase 2"));
    // The host's shared window goes: the lobby hears that the session closed.
    host->Send("close");
    EXPECT_TRUE(host->WaitFor("document closed"));
    ASSERT_TRUE(WaitNotices(*lobby, 6));
    EXPECT_EQ(Notices(*lobby),
              (std::vector<std::string>{"notice $603", "notice $603", "notice $604", "notice $603",
                                        "notice $604", "notice $602"}));
}

TEST_F(LobbyCopies, WithNoLobbyListeningTheSessionRunsAndNoticesAreDropped) {
    const TCopyFolders hostFolders = Folders("host");
    auto host = Copy(hostFolders);
    ASSERT_TRUE(host->WaitFor("ready"));
    // Without --listen this lobby ends after the launch, so nobody hears the notices that follow.
    auto launch = Lobby(hostFolders, {"--host", "--set", "Port=" + QString::number(Port)});
    ASSERT_EQ(launch->Finish(), 0);
    ASSERT_TRUE(host->WaitFor("phase 2"));
    const TCopyFolders memberFolders = Folders("member");
    auto member = Copy(memberFolders);
    ASSERT_TRUE(Join(*member, memberFolders, "member", "lobby"));
    EXPECT_TRUE(member->WaitFor("phase 2"));
    // The host still reports the notice in its own output, although no lobby is there to take it.
    EXPECT_TRUE(host->WaitFor("notice $603"));
    member->Kill();
    EXPECT_TRUE(host->WaitFor("notice $604"));
    // Still answering: a second launch while the document is open is ignored.
    auto again = Lobby(hostFolders, {"--keep"});
    // Exit code 0 means that the launch was delivered, so the host still runs its event loop after
    // the dropped notices.
    EXPECT_EQ(again->Finish(), 0);
}
