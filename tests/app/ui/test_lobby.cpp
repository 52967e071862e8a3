// The lobby's side: the notices posted to it, the launch message it sends, and
// the launch on the real network window.
#include "app/core/FakeMessageBoxes.h"
#include "app/core/LobbyNotice.h"
#include "app/ui/LobbyLaunchView.h"
#include "app/ui/LobbyNotices.h"
#include "app/ui/SingleInstance.h"
#include "net/FakeNetDocument.h"
#include "net/FakeNetDriver.h"
#include "net/ui/ChatWin.h"
#include "net/ui/NetControls.h"
#include "net/ui/NetWin.h"
#include "platform/FakeClock.h"
#include "platform/FakeSettings.h"
#include "platform/QtSettings.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <sys/stat.h>

using namespace velmora;

namespace {

// Upper limit in milliseconds for the polling loops below. They stop as soon as their condition
// holds, so a passing test does not wait this long.
constexpr int WaitMs = 30000;

// The lobby as a local server in the test: every notice that came, in order.
class TLobbyServer {
public:
    // A failed listen is only recorded in Listening. Notices arrive while the test runs its event
    // loop, since all the work happens in the two slots connected here.
    explicit TLobbyServer(const std::string& path) {
        // Socket options take effect only if they are set before listen().
        FServer.setSocketOptions(QLocalServer::UserAccessOption);
        // A socket file left at the path would make listen() fail because the address is in use.
        QLocalServer::removeServer(QString::fromStdString(path));
        Listening = FServer.listen(QString::fromStdString(path));
        // One newConnection signal can stand for several waiting connections, so the loop takes
        // them until none is left.
        QObject::connect(&FServer, &QLocalServer::newConnection, &FServer, [this] {
            while (QLocalSocket* socket = FServer.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                    // A local socket is a byte stream, and one readyRead may carry only part of a
                    // notice. The bytes are therefore kept per socket, and decoding is tried again
                    // over all of them after each read.
                    FBytes[socket].append(socket->readAll());
                    const QByteArray& b = FBytes[socket];
                    if (const auto n = DecodeLobbyNotice(
                            reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())))
                        Notices.push_back(*n);
                });
            }
        });
    }
    // Waits with qWait because the slots that fill Notices run in this thread's event loop; a
    // plain sleep would never see a notice. More notices than asked for also count as success, so
    // tests that care compare the whole list.
    bool WaitForNotices(size_t count) {
        QElapsedTimer t;
        t.start();
        while (Notices.size() < count && t.elapsed() < WaitMs) QTest::qWait(5);
        return Notices.size() >= count;
    }

    bool Listening = false;
    std::vector<TLobbyNotice> Notices;

private:
    QLocalServer FServer;
    // The sockets are children of FServer and are deleted with it, so the keys own nothing.
    std::map<QLocalSocket*, QByteArray> FBytes;
};

// Runs the event loop until the poster has settled all its notices, whether delivered or dropped.
// False means that the time ran out with some still pending.
bool WaitIdle(const TLobbyNoticePoster& poster) {
    QElapsedTimer t;
    t.start();
    while (poster.Pending() > 0 && t.elapsed() < WaitMs) QTest::qWait(5);
    return poster.Pending() == 0;
}

// Gives each test its own runtime and config folders under a temporary folder, so the socket and
// settings files cannot meet those of another test or of a real session.
class Lobby : public test::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        std::filesystem::create_directories(Dir / "run");
        std::filesystem::create_directories(Dir / "config");
        // create_directories leaves the mode to the umask. This makes the runtime folder
        // accessible to its owner alone, whatever the umask is.
        chmod(Path("run").c_str(), 0700);
    }
    std::string Runtime() const { return Path("run"); }
    std::string Config() const { return Path("config"); }

    // Runs the fake lobby to its end; its output lines.
    std::vector<std::string> RunLobby(const QStringList& args, int* exitCode = nullptr) {
        QProcess lobby;
        // start() returns at once, and the loop below polls instead of calling waitForFinished(),
        // which would block this thread and leave the launch unanswered.
        lobby.start(VELMORA_FAKE_LOBBY,
                    QStringList{"--config", QString::fromStdString(Config()), "--runtime",
                                QString::fromStdString(Runtime())} +
                        args);
        // The launch is answered by this process's event loop.
        QElapsedTimer t;
        t.start();
        while (lobby.state() != QProcess::NotRunning && t.elapsed() < WaitMs) QTest::qWait(5);
        if (exitCode) *exitCode = lobby.exitCode();
        std::vector<std::string> lines;
        // Output ending in a newline splits into one empty last piece: "a\nb\n" gives "a", "b" and
        // "". Dropping empty pieces makes lines.back() the last line printed.
        for (const QByteArray& l : lobby.readAllStandardOutput().split('\n'))
            if (!l.isEmpty()) lines.push_back(l.toStdString());
        return lines;
    }
};

TEST_F(Lobby, NoLobbyDropsTheNoticesWithoutWaiting) {
    TLobbyNoticePoster poster(LobbySocketPath(Runtime()));
    QSignalSpy settled(&poster, &TLobbyNoticePoster::Settled);
    poster.Post(LobbyFullMessage);
    poster.Post(LobbyLeftMessage);
    // Posting only queues.
    EXPECT_EQ(settled.count(), 0);
    // Both notices are still queued because the event loop has not run since they were posted.
    EXPECT_EQ(poster.Pending(), 2u);
    ASSERT_TRUE(WaitIdle(poster));
    ASSERT_EQ(settled.count(), 2);
    // The second argument of Settled tells whether the notice was delivered. A dropped notice
    // still settles, which is what lets Pending fall to zero.
    EXPECT_FALSE(settled[0][1].toBool());
    EXPECT_FALSE(settled[1][1].toBool());
}

TEST_F(Lobby, ASocketLeftBehindByALobbyIsNoLobby) {
    const std::string path = LobbySocketPath(Runtime());
    { TLobbyServer gone(path); }
    // Puts an ordinary file at the socket's path after the server has gone: the name exists, but
    // nobody listens behind it. The temporary stream closes the file at the end of the statement.
    std::ofstream(path).put('x');
    TLobbyNoticePoster poster(path);
    QSignalSpy settled(&poster, &TLobbyNoticePoster::Settled);
    poster.Post(LobbyClosedMessage);
    ASSERT_TRUE(WaitIdle(poster));
    ASSERT_EQ(settled.count(), 1);
    EXPECT_FALSE(settled[0][1].toBool());
}

TEST_F(Lobby, WithoutARuntimeFolderEveryNoticeIsDropped) {
    TLobbyNoticePoster poster(LobbySocketPath(""));
    QSignalSpy settled(&poster, &TLobbyNoticePoster::Settled);
    poster.Post(LobbyFullMessage);
    // With no path to connect to, the notice settles inside Post itself. The event loop has not
    // run here, unlike in the tests with a runtime folder, where the count is still 0 after
    // posting.
    EXPECT_EQ(settled.count(), 1);
    EXPECT_EQ(poster.Pending(), 0u);
}

TEST_F(Lobby, TheLobbyGetsEachNoticeInOrder) {
    const std::string path = LobbySocketPath(Runtime());
    // The name ends in the effective user id, so for user 1000 the socket is TSVMain-1000 in the
    // runtime folder.
    EXPECT_EQ(path, Runtime() + "/TSVMain-" + std::to_string(geteuid()));
    TLobbyServer lobby(path);
    ASSERT_TRUE(lobby.Listening);
    TLobbyNoticePoster poster(path);
    // The first message is posted twice in a row to show that equal notices are not merged.
    for (uint32_t m : {LobbyFullMessage, LobbyFullMessage, LobbyLeftMessage, LobbyClosedMessage})
        poster.Post(m);
    ASSERT_TRUE(lobby.WaitForNotices(4));
    EXPECT_EQ(lobby.Notices, (std::vector<TLobbyNotice>{
                                 {0x603, 0, 0}, {0x603, 0, 0}, {0x604, 0, 0}, {0x602, 0, 0}}));
    EXPECT_TRUE(WaitIdle(poster));
}

TEST_F(Lobby, TheFakeLobbyPrintsTheNoticesItGets) {
    QProcess lobby;
    lobby.start(VELMORA_FAKE_LOBBY,
                {"--config", QString::fromStdString(Config()), "--runtime",
                 QString::fromStdString(Runtime()), "--keep", "--no-launch", "--listen", "--count",
                 "2", "--timeout", QString::number(WaitMs)});
    // Waits for the "listening" line before posting. A notice posted before the socket exists
    // would be dropped and the count of two never reached.
    ASSERT_TRUE(lobby.waitForReadyRead(WaitMs));
    ASSERT_EQ(lobby.readLine().trimmed().toStdString(), "listening");
    TLobbyNoticePoster poster(LobbySocketPath(Runtime()));
    poster.Post(LobbyFullMessage);
    poster.Post(LobbyLeftMessage);
    // This has to come before waitForFinished, which does not run the event loop the poster needs
    // for sending.
    ASSERT_TRUE(WaitIdle(poster));
    ASSERT_TRUE(lobby.waitForFinished(WaitMs));
    EXPECT_EQ(lobby.exitCode(), 0);
    const QList<QByteArray> lines = lobby.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // Only the start of the line is compared; what follows "at " is left open.
    EXPECT_TRUE(lines[0].startsWith("notice $603 LobbyFullMessage wParam 0 lParam 0 at "))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("notice $604 LobbyLeftMessage wParam 0 lParam 0 at "))
        << lines[1].toStdString();
}

TEST_F(Lobby, TheFakeLobbyWritesTheValuesAndSendsTheLaunch) {
    THandOverServer server;
    QSignalSpy launched(&server, &THandOverServer::LaunchReceived);
    QSignalSpy received(&server, &THandOverServer::Received);
    ASSERT_TRUE(server.Listen(HandOverSocketPath(Runtime())));
    int code = -1;
    // Covers four cases in one launch: a number out of range, a text that must not be printed, a
    // text where a number belongs, and a value left out.
    const auto lines = RunLobby({"--host", "--set", "X=5000", "--set", "Password=hidden", "--set",
                                 "MaxConnections=many", "--omit", "Port"},
                                &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(lines.back(), "launch delivered");
    for (const std::string& line : lines) EXPECT_EQ(line.find("hidden"), std::string::npos);
    EXPECT_EQ(launched.count(), 1);
    // A launch is reported through LaunchReceived alone and must not also count as a handed-over
    // file.
    EXPECT_EQ(received.count(), 0);

    // Read after the fake lobby has ended, so this sees what the other process left on disk.
    TQtSettings settings(Config());
    const TLobbyConfig config(settings);
    EXPECT_EQ(config.Find(setting::IsServer), std::optional<bool>(true));
    // 5000 was written and 3000 comes back, so the limit is applied on reading. An unusable text
    // such as "many" is not clamped but reads as absent, just like the omitted port.
    EXPECT_EQ(config.Find(setting::X), std::optional<int32_t>(3000));
    EXPECT_EQ(config.Find(setting::Port), std::nullopt);
    EXPECT_EQ(config.Find(setting::MaxConnections), std::nullopt);
    EXPECT_EQ(config.Get(setting::Password), "hidden");
    EXPECT_TRUE(std::filesystem::exists(Config() + "/Quistrel/Salonvia.ini"));
}

TEST_F(Lobby, NoCopyListeningTheLaunchIsNotDelivered) {
    int code = -1;
    const auto lines = RunLobby({"--member"}, &code);
    // The exit code tells the two outcomes apart: 0 for a delivered launch, 1 when nobody listens.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(lines.back(), "launch: no copy listens");
}

class TMemoryStore final : public INetWindowStore {
public:
    // Read ignores Stored and returns default values, so what a window writes never comes back to
    // it through this store.
    TNetWindowValues Read() const override { return {}; }
    void Write(const TNetWindowValues& values) override { Stored = values; }
    TNetWindowValues Stored;
};

// The launch on the real network and chat windows over fake sockets.
class LaunchOnWindows : public ::testing::Test {
protected:
    LaunchOnWindows()
        : Chat(Session),
          Net(
              Session, App, Chat, Store, [] { return std::make_unique<TFakeNetDriver>(); }, Clock,
              [] { return std::vector<std::string>{}; }),
          Launcher(Settings, Boxes, Net, Chat,
                   [this] { return App.NetworkDocument() != nullptr; }) {}

    // The order of these members matters. They are constructed from top to bottom and destroyed in
    // reverse, and Net and Launcher are built from the members above them, so those must be
    // declared first.
    TFakeClock Clock;
    TNetSession Session;
    TFakeNetApplication App;
    TChatWindow Chat;
    TMemoryStore Store;
    TNetWindow Net;
    TFakeSettings Settings;
    TFakeMessageBoxes Boxes;
    TLobbyLauncher Launcher;
};

TEST_F(LaunchOnWindows, HostValuesFillTheFieldsClampedAndWhole) {
    Settings.WriteInt(LobbyKey, "IsServer", 1);
    Settings.WriteString(LobbyKey, "User", "a-lobby-name-of-26-letters");
    Settings.WriteString(LobbyKey, "Password", "a-password-past-the-limit");
    // Each number out of range moves to the nearest limit: 5000 becomes 3000 for the width, 0
    // becomes 1 for the height, and 9 becomes 4 for the member count.
    Settings.WriteInt(LobbyKey, "X", 5000);
    Settings.WriteInt(LobbyKey, "Y", 0);
    Settings.WriteInt(LobbyKey, "Port", 9100);
    Settings.WriteInt(LobbyKey, "MaxConnections", 9);
    Settings.WriteInt(LobbyKey, "Layer", 1);
    EXPECT_EQ(Launcher.WMLobbyLaunch(), TLobbyLaunch::TResult::Host);
    // The texts are not clamped: all 26 characters of the name must arrive.
    EXPECT_EQ(Net.EditServerUser->text(), "a-lobby-name-of-26-letters");
    EXPECT_EQ(Net.EditServerPassword->text(), "a-password-past-the-limit");
    EXPECT_EQ(Net.SpinEditNetWidth->value(), 3000);
    EXPECT_EQ(Net.SpinEditNetHeight->value(), 1);
    EXPECT_EQ(Net.SpinEditPort->value(), 9100);
    EXPECT_EQ(Net.SpinEditMaxMember->value(), 4);
    EXPECT_EQ(Net.SpinEditLayer->value(), 1);
    // A successful launch swaps the windows: the network window is hidden and the chat window
    // shown. A stopped launch leaves it the other way round.
    EXPECT_FALSE(Net.isVisible());
    EXPECT_TRUE(Chat.isVisible());
    EXPECT_EQ(Session.Phase, npRunning);
    EXPECT_EQ(Session.MaxMembers, 4);
    // The network window keeps no password.
    EXPECT_EQ(Net.Values().NetServerUser, "a-lobby-name-of-26-letters");
}

TEST_F(LaunchOnWindows, AStoppedLaunchLeavesTheNetworkWindowShown) {
    Settings.WriteInt(LobbyKey, "IsServer", 0);
    Settings.WriteString(LobbyKey, "User", "joiner");
    // A text where a number belongs stops the launch. The user name is in its field by then, while
    // the port field stays at 9001 and no session starts.
    Settings.WriteString(LobbyKey, "Port", "nine");
    EXPECT_EQ(Launcher.WMLobbyLaunch(), TLobbyLaunch::TResult::Stopped);
    EXPECT_TRUE(Net.isVisible());
    EXPECT_FALSE(Chat.isVisible());
    EXPECT_EQ(Net.EditClientUser->text(), "joiner");
    EXPECT_EQ(Net.SpinEditPort->value(), 9001);
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Text, "Invalid data type for 'Port'");
    EXPECT_EQ(Session.Phase, npOff);
}

TEST_F(LaunchOnWindows, AMemberLaunchJoinsFromTheFields) {
    Settings.WriteInt(LobbyKey, "IsServer", 0);
    Settings.WriteString(LobbyKey, "User", "joiner");
    Settings.WriteString(LobbyKey, "Password", "pw");
    Settings.WriteInt(LobbyKey, "Port", 9300);
    Settings.WriteString(LobbyKey, "IPAddress", "10.1.2.3");
    EXPECT_EQ(Launcher.WMLobbyLaunch(), TLobbyLaunch::TResult::Member);
    EXPECT_EQ(Net.EditIP->text(), "10.1.2.3");
    // The session stays in the joining phase, with the timer running, because nothing in this test
    // answers the join.
    EXPECT_EQ(Session.Phase, npJoining);
    EXPECT_TRUE(Net.IsTimerRunning());
    // No size or member count was stored for this launch, so the fields show what the window has
    // without them.
    EXPECT_EQ(Net.SpinEditNetWidth->value(), 600);
    EXPECT_EQ(Net.SpinEditMaxMember->value(), 3);
}

} // namespace
