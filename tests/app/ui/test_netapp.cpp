// The network session in the application: the chat and network windows the
// application makes, the Network menu, the shared document window on real
// sockets, the lobby's launch and the notices the host posts.
#include "AppRig.h"
#include "LoopbackPort.h"
#include "NetPeer.h"
#include "app/core/Localize.h"
#include "app/ui/CanvasWidget.h"
#include "app/ui/DrawWin.h"
#include "app/ui/LobbyNotices.h"
#include "app/ui/MainRules.h"
#include "app/ui/NetApp.h"
#include "engine/Paper.h"
#include "net/FakeNetDocument.h"
#include "net/QtNetDriver.h"
#include "net/ui/ChatWin.h"
#include "net/ui/NetControls.h"
#include "net/ui/NetWin.h"
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

using namespace velmora;

namespace {

// Upper limit of one WaitFor, in milliseconds. A wait that succeeds ends at once, so only a
// failing one costs the full 15 seconds.
constexpr int WaitMs = 15000;

using test::FreePort;

// Splitting lets ChatSaid match whole lines and not fragments. An empty memo still gives one empty
// line, so front() is valid on the result.
QStringList MemoLines(const QPlainTextEdit& memo) {
    return memo.toPlainText().split(QLatin1Char('\n'));
}

// The other end of a session with the application under test.
using TPeer = test::TNetPeer;

// Puts the application at one end of a session and test peers at the other, both on the loopback
// address and the same Port. The peers' join timers do not run by themselves here: WaitFor fires
// them, so a test that expects progress from a peer has to wait through it.
class NetApp : public test::AppRig {
protected:
    void SetUp() override {
        AppRig::SetUp();
        // Set before Start, so the application comes up with the folder already in place.
        UseOwnRuntimeFolder();
        Start();
        ShowMain();
    }
    void TearDown() override {
        // The peers go first, while the rig is still whole. Some tests have reset App by now, so
        // nothing here may use it.
        Peers.clear();
        AppRig::TearDown();
    }

    TNetApp& Net() { return *App->Net(); }
    TNetWindow& NetWindow() { return Net().NetWindow(); }
    TChatWindow& Chat() { return Net().ChatWindow(); }
    bool ChatSaid(const QString& line) { return MemoLines(*Chat().MemoMsg).contains(line); }

    // Runs the event loop and the peers' join timers until the condition holds.
    bool WaitFor(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        // The condition is tested before any waiting, so one that already holds returns true
        // without running the event loop. The time limit is looked at only after it has failed.
        while (!condition()) {
            if (timer.elapsed() > WaitMs) return false;
            QTest::qWait(5);
            for (auto& peer : Peers) peer->Controller.Timer1Timer();
        }
        return true;
    }

    // The application hosts from its network window's Stand by button.
    void Host(int maxMembers = 3, int layers = 2) {
        NetWindow().SpinEditPort->setValue(Port);
        NetWindow().SpinEditNetWidth->setValue(320);
        NetWindow().SpinEditNetHeight->setValue(240);
        NetWindow().SpinEditMaxMember->setValue(maxMembers);
        NetWindow().SpinEditLayer->setValue(layers);
        NetWindow().EditServerPassword->setText(QStringLiteral("secret"));
        QTest::mouseClick(NetWindow().ButtonStandby, Qt::LeftButton);
    }

    // Only starts the connection; the caller must use WaitFor before it relies on the result. The
    // default password matches the one Host enters. The returned reference survives later joins,
    // because the vector holds pointers and growing it does not move the peers.
    TPeer& Join(const std::string& name, const std::string& password = "secret") {
        Peers.push_back(std::make_unique<TPeer>());
        TClientStart client;
        client.Address = "127.0.0.1";
        client.Port = Port;
        client.UserName = name;
        client.Password = password;
        Peers.back()->Controller.StartClient(client);
        return *Peers.back();
    }

    // Finds the window by its paper's network state, so an ordinary document never matches.
    // Returns null before a session has its document and again after that window has closed.
    TDrawWindow* Shared() {
        for (TDrawWindow* w : Main().DocumentWindows())
            if (w->Session().FPaper.NetState == nsNetworking) return w;
        return nullptr;
    }

    // Writes one launch value where WMLobbyLaunch picks it up, so the calls must come before the
    // launch. The argument's type chooses between an integer and a string entry.
    void SetLobbyValue(const std::string& name, int32_t value) {
        Raw.WriteInt(LobbyKey, name, value);
    }
    void SetLobbyValue(const std::string& name, const std::string& value) {
        Raw.WriteString(LobbyKey, name, value);
    }

    int Port = FreePort();
    std::vector<std::unique_ptr<TPeer>> Peers;

private:
};

// The window where step 7 of the shared document's creation puts it.
void ExpectPlacedShared(TDrawWindow& window, int documentWindows) {
    const TPaper& paper = window.Session().FPaper;
    EXPECT_EQ(window.pos(), QPoint(16 * documentWindows, 16 * documentWindows));
    int32_t width = 0, height = 0;
    // Worked on as a copy, so that computing the expected fit leaves the window's own view alone.
    TDisplay view = paper.View;
    ASSERT_TRUE(view.FitWindowToImage(paper.GetWidth(), paper.GetHeight(), width, height));
    EXPECT_EQ(window.FormCanvas->size(), QSize(width, height));
    EXPECT_EQ(window.ScrollBar1->value(),
              CentredBarPosition(window.HBarMaximum(), paper.GetWidth()));
    EXPECT_EQ(window.ScrollBar2->value(),
              CentredBarPosition(window.VBarMaximum(), paper.GetHeight()));
    EXPECT_EQ(window.windowTitle().toStdString(), paper.GetTitle());
}

} // namespace

TEST_F(NetApp, WindowsAreMadeHiddenAndTheNetworkMenuShowsThem) {
    EXPECT_FALSE(Chat().isVisible());
    EXPECT_FALSE(NetWindow().isVisible());
    EXPECT_EQ(Chat().windowTitle(), QStringLiteral("チャットウィンドウ"));
    EXPECT_EQ(NetWindow().windowTitle(), QStringLiteral("ネットワークウィンドウ"));
    // Below the chat window, as the network window's creation puts it.
    EXPECT_EQ(NetWindow().pos().y(), Chat().pos().y() + Chat().height() + 10);

    QAction* client = Main().MenuItem("NetClientItem");
    QAction* finish = Main().MenuItem("NetFinishItem");
    ASSERT_NE(client, nullptr);
    ASSERT_NE(finish, nullptr);
    EXPECT_TRUE(client->isEnabled());
    // Stays disabled until the Network menu is opened during a session.
    EXPECT_FALSE(finish->isEnabled());
    client->trigger();
    EXPECT_TRUE(Chat().isVisible());
    EXPECT_TRUE(NetWindow().isVisible());
    // The command only shows the two windows; a document comes with a connection.
    EXPECT_EQ(Main().DocumentWindowCount(), 0);
}

TEST_F(NetApp, CaptionsFollowTheLanguageMenu) {
    // The captions must change on windows that already exist, without a restart.
    Main().MenuItem("EnglishItem")->trigger();
    EXPECT_EQ(Chat().windowTitle(), QStringLiteral("ChatWindow"));
    EXPECT_EQ(NetWindow().windowTitle(), QStringLiteral("NetworkWindow"));
    Main().MenuItem("JapaneseItem")->trigger();
    EXPECT_EQ(Chat().windowTitle(), QStringLiteral("チャットウィンドウ"));
}

TEST_F(NetApp, HostOpensItsSharedDocumentPlacedAndKeepsTheLoopRunning) {
    std::vector<TDrawWindow*> taken;
    // Collects each call, so the comparison below proves that the callback ran exactly once and
    // with the shared window.
    Net().OnSharedDocument = [&](TDrawWindow& window) { taken.push_back(&window); };
    // One document window is open already.
    Main().CreateChild("other");
    Host();
    TDrawWindow* shared = Shared();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(Main().ActiveChild(), shared);
    EXPECT_EQ(taken, std::vector<TDrawWindow*>{shared});
    const TPaper& paper = shared->Session().FPaper;
    EXPECT_EQ(paper.GetWidth(), 320);
    EXPECT_EQ(paper.GetHeight(), 240);
    // Three members with two layers each. The host is member 0, so its block starts at layer 0,
    // which is the active one.
    EXPECT_EQ(paper.Layers->GetCount(), 6);
    EXPECT_EQ(paper.MemberIndex, 0);
    EXPECT_EQ(paper.Layers->GetActiveIndex(), 0);
    ExpectPlacedShared(*shared, 2);
    EXPECT_EQ(Net().Session().Phase, npRunning);
    EXPECT_EQ(Net().NetworkDocument()->Paper().NetState, nsNetworking);
    EXPECT_EQ(MemoLines(*Chat().MemoMsg).front(), QStringLiteral("<サーバ待機>"));
    EXPECT_TRUE(Chat().isVisible());
    EXPECT_FALSE(NetWindow().isVisible());
    EXPECT_FALSE(NetWindow().ButtonStandby->isEnabled());
    // Hiding the network window must not stop its timer, since the session goes on behind it.
    EXPECT_TRUE(NetWindow().IsTimerRunning());
    // A networked document moves the loop from the 20 ms timer to the idle drive.
    EXPECT_EQ(App->Rules()->Loop().Drive(), TTickDrive::Idle);
    EXPECT_TRUE(Net().IsAnyNetworked());

    // NetworkItemClick: the menu opening enables End network.
    emit Main().Menu("NetworkItem")->aboutToShow();
    EXPECT_TRUE(Main().MenuItem("NetFinishItem")->isEnabled());
}

TEST_F(NetApp, FinishClosesTheNetworkedWindowAfterItsQuestion) {
    Main().CreateChild("other");
    Host();
    ASSERT_NE(Shared(), nullptr);
    // Opening the menu is what enables the finish item, and triggering a disabled action does
    // nothing, so this has to come first.
    emit Main().Menu("NetworkItem")->aboutToShow();
    // The first answer refuses, which must leave the session and its window as they were.
    Boxes.Answers = {false};
    Main().MenuItem("NetFinishItem")->trigger();
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown.back().Text, App->Texts().Texts().MsgCloseConfirm);
    EXPECT_NE(Shared(), nullptr);
    Boxes.Answers = {true};
    Main().MenuItem("NetFinishItem")->trigger();
    // The network branch runs from a queued call, the save offer cancelled.
    QCoreApplication::processEvents();
    // processEvents can leave deferred deletions pending, so they are delivered here before the
    // windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Chooser.Requests.size(), 1u);
    EXPECT_EQ(Chooser.Requests[0].Dialog, TFileDialog::SaveEvent);
    EXPECT_EQ(Shared(), nullptr);
    EXPECT_EQ(Net().NetworkDocument(), nullptr);
    // The window that is not networked stays.
    EXPECT_EQ(Main().DocumentWindowCount(), 1);
}

TEST_F(NetApp, HostAndTwoMembersOnLoopbackShareOneLayoutChatAndSeeALeaver) {
    // Connected before the first join, so that no notice is missed.
    QSignalSpy notices(&App->LobbyNotices(), &TLobbyNoticePoster::Settled);
    Host();
    ASSERT_NE(Shared(), nullptr);
    const char* names[] = {"あい", "B"};
    for (int i = 0; i < 2; ++i) {
        TPeer& peer = Join(names[i]);
        // The count includes the host: the first member to enter makes 2 and the second makes 3.
        const QString entered = QString::fromUtf8(names[i]) +
                                QStringLiteral("(127.0.0.1) が入場。現在%1人。").arg(i + 2);
        // Both ends must be ready before the next peer starts: the host has announced the member
        // and the member is running. This fixed order gives the first peer member index 1 and the
        // second index 2.
        ASSERT_TRUE(WaitFor([&] { return ChatSaid(entered) && peer.Session.Phase == npRunning; }))
            << names[i];
        EXPECT_EQ(Net().Session().Phase, npRunning);
    }
    const TPaper& hostPaper = Shared()->Session().FPaper;
    for (int i = 0; i < 2; ++i) {
        const TPaper& paper = Peers[size_t(i)]->App.Last()->Document;
        EXPECT_EQ(paper.GetWidth(), hostPaper.GetWidth());
        EXPECT_EQ(paper.GetHeight(), hostPaper.GetHeight());
        EXPECT_EQ(paper.Layers->GetCount(), hostPaper.Layers->GetCount());
        EXPECT_EQ(paper.MemberIndex, i + 1);
    }
    // Two line breaks mean three rows. The latest member is listed first and the host last, marked
    // with @.
    ASSERT_TRUE(WaitFor([&] { return Chat().MemoList->toPlainText().count('\n') == 2; }));
    EXPECT_EQ(Chat().MemoList->toPlainText(), QStringLiteral("B\nあい\n@HOST"));

    // A member's chat reaches the host's chat window; the host's reaches the members.
    ASSERT_TRUE(SendChatLine(Peers[0]->Session, "こんにちは"));
    ASSERT_TRUE(WaitFor([&] { return ChatSaid(QStringLiteral("[あい] こんにちは")); }));
    Chat().EditText->setText(QStringLiteral("やあ"));
    QTest::keyClick(Chat().EditText, Qt::Key_Return);
    // Checked without waiting, because the host's own line is added while the Return key is
    // handled. The members get it over the socket, so theirs needs WaitFor.
    EXPECT_TRUE(ChatSaid(QStringLiteral("[HOST] やあ")));
    ASSERT_TRUE(
        WaitFor([&] { return Peers[0]->Said("[HOST] やあ") && Peers[1]->Said("[HOST] やあ"); }));

    // The first member leaves.
    Peers[0]->Controller.EndSession();
    ASSERT_TRUE(WaitFor([&] { return ChatSaid(QStringLiteral("<あい が退室 : 現在2人>")); }));
    // The chat line does not prove that the notice has settled, so the notices get their own wait.
    // The exact comparison below still catches a fourth one that has arrived by then.
    ASSERT_TRUE(WaitFor([&] { return notices.size() >= 3; }));
    std::vector<uint32_t> posted;
    for (const QList<QVariant>& n : notices) posted.push_back(n.at(0).toUInt());
    // Maximum 3: both joins are at least 3 - 1 members; then the departure.
    EXPECT_EQ(posted,
              (std::vector<uint32_t>{LobbyFullMessage, LobbyFullMessage, LobbyLeftMessage}));
    EXPECT_EQ(Chat().MemoList->toPlainText(), QStringLiteral("B\n@HOST"));
}

// The roles are swapped: the peer hosts and the application joins from its Connect button.
TEST_F(NetApp, MemberOpensItsDocumentPlacedAndHidesTheNetworkWindow) {
    Peers.push_back(std::make_unique<TPeer>());
    TPeer& host = *Peers.back();
    TServerStart server;
    server.UserName = "HOST";
    server.Port = Port;
    server.Width = 200;
    server.Height = 150;
    server.MaxMembers = 4;
    server.LayersPerMember = 2;
    ASSERT_TRUE(host.Controller.StartServer(server));

    Main().MenuItem("NetClientItem")->trigger();
    NetWindow().SpinEditPort->setValue(Port);
    // Differs from the host's 200, so the checks below can tell the host's paper size from the
    // local setting.
    NetWindow().SpinEditNetWidth->setValue(999);
    QTest::mouseClick(NetWindow().ButtonConnect, Qt::LeftButton);
    // Right after the click nothing has been agreed yet, so the network window stays up and there
    // is no document.
    EXPECT_TRUE(NetWindow().isVisible());
    EXPECT_EQ(Main().DocumentWindowCount(), 0);
    ASSERT_TRUE(WaitFor([&] { return Net().Session().Phase == npRunning && Shared() != nullptr; }));
    TDrawWindow& shared = *Shared();
    const TPaper& paper = shared.Session().FPaper;
    EXPECT_EQ(paper.GetWidth(), 200);
    EXPECT_EQ(paper.GetHeight(), 150);
    // Four members with two layers each make 8. Member 1 owns rows 2 and 3, so its active layer
    // starts at 2.
    EXPECT_EQ(paper.Layers->GetCount(), 8);
    EXPECT_EQ(paper.MemberIndex, 1);
    EXPECT_EQ(paper.Layers->GetActiveIndex(), 2);
    // The layer list selects among the member's own two rows.
    EXPECT_EQ(Main().PanelHost().LayersPerMember(), 2);
    EXPECT_EQ(shared.Session().FPackets[1].Stream.Size, 36);
    ExpectPlacedShared(shared, 1);
    EXPECT_FALSE(NetWindow().isVisible());
    EXPECT_TRUE(ChatSaid(QStringLiteral("<接続完了>")));
    // The canvas settings of the window are the member's own, untouched.
    EXPECT_EQ(NetWindow().SpinEditNetWidth->value(), 999);
    EXPECT_EQ(App->Rules()->Loop().Drive(), TTickDrive::Idle);
}

TEST_F(NetApp, LobbyLaunchHostsWithItsValuesAndASecondIsIgnoredWhileNetworked) {
    SetLobbyValue("IsServer", 1);
    SetLobbyValue("User", "ロビー");
    SetLobbyValue("Password", "pw");
    SetLobbyValue("X", 5000);
    SetLobbyValue("Y", 0);
    SetLobbyValue("Port", Port);
    SetLobbyValue("MaxConnections", 9);
    SetLobbyValue("Layer", 1);
    Main().WMLobbyLaunch();
    TDrawWindow* shared = Shared();
    ASSERT_NE(shared, nullptr);
    // Launch values are brought into range: a width of 5000 becomes 3000 and a height of 0 becomes
    // 1. The 4 layers at one per member show that the 9 connections were cut to 4.
    EXPECT_EQ(shared->Session().FPaper.GetWidth(), 3000);
    EXPECT_EQ(shared->Session().FPaper.GetHeight(), 1);
    EXPECT_EQ(shared->Session().FPaper.Layers->GetCount(), 4);
    EXPECT_EQ(NetWindow().EditServerUser->text(), QStringLiteral("ロビー"));
    EXPECT_FALSE(NetWindow().isVisible());
    EXPECT_TRUE(Chat().isVisible());
    ASSERT_NE(Net().Session().Socket, nullptr);
    // Kept only to compare identity: the same pointer after the second launch means the running
    // session was not replaced.
    const TMySocket* socket = Net().Session().Socket.get();

    // A different port makes an accepted second launch visible in the port control.
    SetLobbyValue("Port", Port + 1);
    Main().WMLobbyLaunch();
    EXPECT_EQ(Net().Session().Socket.get(), socket);
    EXPECT_EQ(Main().DocumentWindowCount(), 1);
    EXPECT_EQ(NetWindow().SpinEditPort->value(), Port);

    // The launched values are kept as the buttons' are; never the password.
    App.reset();
    EXPECT_EQ(Settings.Get(setting::NetServerUser), "ロビー");
    // The width is stored after limiting, not as the 5000 the lobby gave.
    EXPECT_EQ(Settings.Get(setting::NetWidth), 3000);
    EXPECT_FALSE(Raw.ValueExists(ProductKey, "Password"));
}

TEST_F(NetApp, LobbyLaunchThatStopsLeavesTheNetworkWindowShown) {
    SetLobbyValue("IsServer", 1);
    SetLobbyValue("User", "u");
    SetLobbyValue("Password", "p");
    SetLobbyValue("X", 700);
    SetLobbyValue("Y", 500);
    Main().WMLobbyLaunch();
    EXPECT_TRUE(NetWindow().isVisible());
    // The values had reached the controls before the launch stopped, so the user sees 700 there,
    // although no socket or document was made.
    EXPECT_EQ(NetWindow().SpinEditNetWidth->value(), 700);
    EXPECT_EQ(Net().Session().Socket, nullptr);
    EXPECT_EQ(Main().DocumentWindowCount(), 0);
    ASSERT_EQ(Boxes.Count(TBoxKind::Error), 1);
}

TEST_F(NetApp, LobbyLaunchJoinsAsAMemberAndKeepsItsNameAndAddress) {
    Peers.push_back(std::make_unique<TPeer>());
    TServerStart server;
    server.Port = Port;
    server.Password = "pw";
    ASSERT_TRUE(Peers.back()->Controller.StartServer(server));
    // The lobby gives no size or member count in this test, so these two values must survive the
    // launch.
    NetWindow().SpinEditNetWidth->setValue(700);
    NetWindow().SpinEditMaxMember->setValue(4);
    SetLobbyValue("IsServer", 0);
    SetLobbyValue("User", "ゲスト");
    SetLobbyValue("Password", "pw");
    SetLobbyValue("Port", Port);
    SetLobbyValue("IPAddress", "127.0.0.1");
    Main().WMLobbyLaunch();
    EXPECT_FALSE(NetWindow().isVisible());
    EXPECT_TRUE(Chat().isVisible());
    ASSERT_TRUE(WaitFor([&] { return Net().Session().Phase == npRunning && Shared() != nullptr; }));
    // The peer's server start leaves the width at its default, and the member takes the host's 600
    // instead of its own 700.
    EXPECT_EQ(Shared()->Session().FPaper.GetWidth(), 600);
    EXPECT_EQ(NetWindow().SpinEditNetWidth->value(), 700);
    EXPECT_EQ(NetWindow().SpinEditMaxMember->value(), 4);
    EXPECT_TRUE(Peers.back()->Said("ゲスト(127.0.0.1) が入場。現在2人。"));

    // The settings are read after the application is destroyed, so they include what it stores on
    // its way out.
    App.reset();
    EXPECT_EQ(Settings.Get(setting::NetClientUser), "ゲスト");
    EXPECT_EQ(Settings.Get(setting::NetIP), "127.0.0.1");
    EXPECT_EQ(Settings.Get(setting::NetWidth), 700);
}
