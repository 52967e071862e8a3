/*
 * Runs lobby launches from stored settings to a started network session and checks each stage on
 * the way. A launch test writes values under LobbyKey, calls WMLobbyLaunch, then looks at the
 * returned result, the recorded window calls, the error boxes and the session. TLobbyLaunch talks
 * to the view interface, and the fake view hands its field contents to a real TJoinController, so
 * limits and defaults of the fields affect the session as well. The settings must be in place
 * before the launch, since the values are read during that call. A last group repeats launches on
 * file-backed settings, where values are stored as text.
 */
#include "app/core/LobbyLaunch.h"

#include "app/core/FakeMessageBoxes.h"
#include "net/FakeNetDocument.h"
#include "net/FakeNetDriver.h"
#include "net/JoinController.h"
#include "net/LobbyClosed.h"
#include "platform/FakeClock.h"
#include "platform/FakeSettings.h"
#include "platform/QtSettings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;

namespace {

using Lines = std::vector<std::string>;

// A driver that counts the transports alive.
class TCountedDriver final : public INetDriver {
public:
    // The counter belongs to the creator and is held by reference, so it must outlive the driver.
    // Construction adds one and destruction takes it away, which lets a test tell a replaced
    // transport (still 1) from a leaked one (2).
    explicit TCountedDriver(int& alive) : FAlive(alive) { ++FAlive; }
    ~TCountedDriver() override { --FAlive; }
    // Bind and the calls after it pass straight to Inner, so counting does not change how the fake
    // transport behaves.
    void Bind(TMySocket* socket) override { Inner.Bind(socket); }
    bool Listen(int port) override { return Inner.Listen(port); }
    int ListenPort() const override { return Inner.ListenPort(); }
    bool Connect(const std::string& address, int port) override {
        return Inner.Connect(address, port);
    }
    void CloseAll() override { Inner.CloseAll(); }

    TFakeNetDriver Inner;

private:
    int& FAlive;
};

// The network window's fields and starts, the starts run by a real join
// controller on fakes.
class TFakeLaunchView final : public ILobbyLaunchView {
public:
    // The controller works on this view's own session, application and clock, which is why
    // Controller is declared after them and built last. The lambda makes a new counted driver
    // whenever the controller asks for one and captures this, so the view has to stay at one
    // address.
    TFakeLaunchView()
        : Controller(Session, App, NetView,
                     [this] { return std::make_unique<TCountedDriver>(AliveDrivers); }, Clock, {}) {
    }

    // Each window call leaves a short text in Calls; the tests compare that list to check order,
    // not just the final state.
    void ShowNetWindow() override {
        Calls.push_back("show net");
        NetShown = true;
    }
    void HideNetWindow() override {
        Calls.push_back("hide net");
        NetShown = false;
    }
    void ShowChatWindow() override { Calls.push_back("show chat"); }
    // The log holds the enum's number and not the text, so "edit 0" is EditServerUser and "edit 4"
    // is EditIP. Reordering TLobbyEdit would change the expected lists.
    void SetEdit(TLobbyEdit edit, const std::string& text) override {
        Calls.push_back("edit " + std::to_string(int(edit)));
        Edits[edit] = text;
    }
    // The two tables are indexed by the enum's value and must follow its order: width, height,
    // port, maximum members, layers. A port of 70000 is therefore stored as 65535, and a member
    // maximum of 1 as 2. The log entry is made before clamping and does not show the value.
    void SetSpin(TLobbySpin spin, int32_t value) override {
        Calls.push_back("spin " + std::to_string(int(spin)));
        static constexpr int32_t Min[] = {1, 1, 0, 2, 1};
        static constexpr int32_t Max[] = {3000, 3000, 65535, 4, 4};
        Spins[spin] = std::clamp(value, Min[int(spin)], Max[int(spin)]);
    }
    // The start values come from the fields, not from the settings, so the controller gets clamped
    // numbers, and fields that were never set supply their starting contents.
    void StartServer() override {
        Calls.push_back("start server");
        TServerStart start;
        start.UserName = Edits[TLobbyEdit::EditServerUser];
        start.Password = Edits[TLobbyEdit::EditServerPassword];
        start.Port = Spins[TLobbySpin::SpinEditPort];
        start.Width = Spins[TLobbySpin::SpinEditNetWidth];
        start.Height = Spins[TLobbySpin::SpinEditNetHeight];
        start.MaxMembers = Spins[TLobbySpin::SpinEditMaxMember];
        start.LayersPerMember = Spins[TLobbySpin::SpinEditLayer];
        Controller.StartServer(start);
    }
    // The client shares SpinEditPort with the server. Canvas size, member maximum and layers are
    // not part of a client start.
    void StartClient() override {
        Calls.push_back("start client");
        TClientStart start;
        start.Address = Edits[TLobbyEdit::EditIP];
        start.UserName = Edits[TLobbyEdit::EditClientUser];
        start.Password = Edits[TLobbyEdit::EditClientPassword];
        start.Port = Spins[TLobbySpin::SpinEditPort];
        Controller.StartClient(start);
    }

    // The fields as the network window starts them.
    std::map<TLobbyEdit, std::string> Edits{
        {TLobbyEdit::EditServerUser, "HOST"},  {TLobbyEdit::EditServerPassword, ""},
        {TLobbyEdit::EditClientUser, "GUEST"}, {TLobbyEdit::EditClientPassword, ""},
        {TLobbyEdit::EditIP, "127.0.0.1"},
    };
    // These numbers also serve as evidence: a test that finds 9001 in the port field knows that no
    // launch value was placed there.
    std::map<TLobbySpin, int32_t> Spins{
        {TLobbySpin::SpinEditNetWidth, 600}, {TLobbySpin::SpinEditNetHeight, 600},
        {TLobbySpin::SpinEditPort, 9001},    {TLobbySpin::SpinEditMaxMember, 3},
        {TLobbySpin::SpinEditLayer, 2},
    };
    Lines Calls;
    bool NetShown = false;
    // Declared ahead of Session and Controller, so it is destroyed after them and a driver they
    // release can still count itself down.
    int AliveDrivers = 0;
    TFakeClock Clock;
    TNetSession Session;
    TFakeNetApplication App;
    TFakeNetView NetView;
    TJoinController Controller;
};

struct Launch : ::testing::Test {
    // The check is evaluated when the rules call it, not once at construction, so a document
    // opened by one launch is seen by the next.
    Launch()
        : Rules(Settings, Boxes, View, [this] { return App().NetworkDocument() != nullptr; }) {}

    TFakeNetApplication& App() { return View.App; }

    // Writes a full host launch with values inside the field limits, so nothing is clamped.
    // MaxConnections 3 equals the field's starting value; the other numbers differ from theirs, so
    // a value that was not copied shows up.
    void Host() {
        Settings.WriteBool(LobbyKey, "IsServer", true);
        Settings.WriteString(LobbyKey, "User", "lobbyhost");
        Settings.WriteString(LobbyKey, "Password", "secret");
        Settings.WriteInt(LobbyKey, "X", 800);
        Settings.WriteInt(LobbyKey, "Y", 500);
        Settings.WriteInt(LobbyKey, "Port", 9100);
        Settings.WriteInt(LobbyKey, "MaxConnections", 3);
        Settings.WriteInt(LobbyKey, "Layer", 1);
    }
    // User, Password and Port use the same names as in Host, so calling this after Host overwrites
    // them, while X, Y, MaxConnections and Layer stay in the key.
    void Member(const std::string& address = "192.168.0.7") {
        Settings.WriteBool(LobbyKey, "IsServer", false);
        Settings.WriteString(LobbyKey, "User", "joiner");
        Settings.WriteString(LobbyKey, "Password", "pw");
        Settings.WriteInt(LobbyKey, "Port", 9200);
        Settings.WriteString(LobbyKey, "IPAddress", address);
    }
    // Collects the box texts in the order shown and also fails the test when a box is not an
    // error. The check does not stop the loop, so the list is complete either way.
    std::vector<std::string> Errors() const {
        std::vector<std::string> texts;
        for (const TMessageBox& box : Boxes.Shown) {
            EXPECT_EQ(box.Kind, TBoxKind::Error);
            texts.push_back(box.Text);
        }
        return texts;
    }
    // With a start position of 0, rfind can match at the beginning of the line and nowhere else,
    // which makes it a prefix test. The address that follows the prefix does not matter.
    int ConnectLines() const {
        return int(
            std::count_if(View.NetView.Messages.begin(), View.NetView.Messages.end(),
                          [](const std::string& l) { return l.rfind("<サーバに接続", 0) == 0; }));
    }

    TFakeSettings Settings;
    TFakeMessageBoxes Boxes;
    TFakeLaunchView View;
    // Declared last because its constructor takes the settings, boxes and view above it.
    TLobbyLaunch Rules;
};

// The window opens before the first value is placed and closes after the start. A host is running
// as soon as the launch returns, with its document already networking, unlike a member, who is
// still joining at that point.
TEST_F(Launch, HostCopiesItsSevenValuesInOrderThenStarts) {
    Host();
    EXPECT_EQ(Rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Host);
    EXPECT_EQ(View.Calls, (Lines{"show net", "edit 0", "edit 1", "spin 0", "spin 1", "spin 2",
                                 "spin 3", "spin 4", "start server", "hide net", "show chat"}));
    EXPECT_TRUE(Boxes.Shown.empty());
    EXPECT_EQ(View.Session.Phase, npRunning);
    EXPECT_EQ(View.Session.IsServer, 1);
    EXPECT_EQ(View.Session.CanvasWidth, 800);
    EXPECT_EQ(View.Session.CanvasHeight, 500);
    EXPECT_EQ(View.Session.MaxMembers, 3);
    EXPECT_EQ(View.Session.LayersPerMember, 1);
    // ASSERT and not EXPECT, because the next line dereferences the pointer; the socket check
    // below stops the test for the same reason.
    ASSERT_NE(App().Last(), nullptr);
    EXPECT_EQ(App().Last()->Document.NetState, nsNetworking);
    ASSERT_TRUE(View.Session.Socket);
    EXPECT_EQ(View.Session.Socket->UserName, "lobbyhost");
    EXPECT_EQ(View.Session.Socket->Password, "secret");
}

TEST_F(Launch, IntegersAreClampedAsTheSpinEditsClampThem) {
    struct Row {
        const char* Name;
        int32_t Stored;
        TLobbySpin Spin;
        int32_t Field;
    };
    const Row rows[] = {
        {"MaxConnections", 1, TLobbySpin::SpinEditMaxMember, 2},
        {"MaxConnections", 9, TLobbySpin::SpinEditMaxMember, 4},
        {"X", 5000, TLobbySpin::SpinEditNetWidth, 3000},
        {"X", 0, TLobbySpin::SpinEditNetWidth, 1},
        {"Y", -7, TLobbySpin::SpinEditNetHeight, 1},
        {"Port", 70000, TLobbySpin::SpinEditPort, 65535},
        {"Layer", 0, TLobbySpin::SpinEditLayer, 1},
        {"Layer", 5, TLobbySpin::SpinEditLayer, 4},
    };
    for (const Row& row : rows) {
        TFakeSettings settings;
        TFakeMessageBoxes boxes;
        TFakeLaunchView view;
        // The document check is left empty here, and the launch goes ahead without it.
        TLobbyLaunch rules(settings, boxes, view, {});
        settings.WriteBool(LobbyKey, "IsServer", true);
        // Fills the integers with 2, which lies inside the limits of each field, then sets a usual
        // port. The row's value is written last and replaces one of them, so a single field is out
        // of range per pass. User and Password stay missing, which does not stop a launch.
        for (const char* name : {"X", "Y", "Port", "MaxConnections", "Layer"})
            settings.WriteInt(LobbyKey, name, 2);
        settings.WriteInt(LobbyKey, "Port", 9100);
        settings.WriteInt(LobbyKey, row.Name, row.Stored);
        rules.WMLobbyLaunch();
        EXPECT_EQ(view.Spins[row.Spin], row.Field) << row.Name << " " << row.Stored;
        // An integer outside the limits is adjusted silently; a box appears for a missing value or
        // a wrong type, not for a wrong size.
        EXPECT_TRUE(boxes.Shown.empty()) << row.Name;
    }
}

// The stored 1 is raised to 2 by the field's lower limit, and the server start reads the field, so
// the session gets 2.
TEST_F(Launch, HostWithMaximumOneHasTwoMembers) {
    Host();
    Settings.WriteInt(LobbyKey, "MaxConnections", 1);
    Rules.WMLobbyLaunch();
    EXPECT_EQ(View.Session.MaxMembers, 2);
}

TEST_F(Launch, MemberCopiesItsFourValuesAndLeavesCanvasAndMemberSettings) {
    Member();
    // Host values left in the key are not the member's to read.
    Settings.WriteInt(LobbyKey, "X", 1234);
    // 4 differs from the field's starting 3, as 1234 does from 600, so a wrongly copied host value
    // would be noticed below.
    Settings.WriteInt(LobbyKey, "MaxConnections", 4);
    EXPECT_EQ(Rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Member);
    // The port is placed between the password and the address. That order decides what a failed
    // port read leaves untouched.
    EXPECT_EQ(View.Calls, (Lines{"show net", "edit 2", "edit 3", "spin 2", "edit 4", "start client",
                                 "hide net", "show chat"}));
    EXPECT_EQ(View.Spins[TLobbySpin::SpinEditNetWidth], 600);
    EXPECT_EQ(View.Spins[TLobbySpin::SpinEditNetHeight], 600);
    EXPECT_EQ(View.Spins[TLobbySpin::SpinEditMaxMember], 3);
    EXPECT_EQ(View.Spins[TLobbySpin::SpinEditLayer], 2);
    EXPECT_EQ(View.Edits[TLobbyEdit::EditServerUser], "HOST");
    EXPECT_EQ(View.Edits[TLobbyEdit::EditClientUser], "joiner");
    EXPECT_EQ(View.Edits[TLobbyEdit::EditClientPassword], "pw");
    EXPECT_EQ(View.Edits[TLobbyEdit::EditIP], "192.168.0.7");
    // The connection is begun but not answered in this test, so the session stays in the joining
    // phase.
    EXPECT_EQ(View.Session.Phase, npJoining);
    EXPECT_EQ(View.NetView.Messages, Lines{"<サーバに接続 (192.168.0.7) >"});
}

TEST_F(Launch, MissingOrMistypedHostValueStopsTheLaunchThere) {
    struct Row {
        const char* Name;
        bool Missing; // else stored as text
    };
    // Both rows fail on Port, once by absence and once by type, and must give the same box and the
    // same partly filled window.
    for (const Row row : {Row{"Port", true}, Row{"Port", false}}) {
        TFakeSettings settings;
        TFakeMessageBoxes boxes;
        TFakeLaunchView view;
        TLobbyLaunch rules(settings, boxes, view, {});
        settings.WriteBool(LobbyKey, "IsServer", true);
        settings.WriteString(LobbyKey, "User", "lobbyhost");
        settings.WriteString(LobbyKey, "Password", "secret");
        settings.WriteInt(LobbyKey, "X", 800);
        settings.WriteInt(LobbyKey, "Y", 500);
        // 4 is valid for both fields but differs from their starting 3 and 2. Since they come
        // after Port in the reading order, finding 3 and 2 later proves that the launch went no
        // further.
        settings.WriteInt(LobbyKey, "MaxConnections", 4);
        settings.WriteInt(LobbyKey, "Layer", 4);
        // The fake settings keep the type they were given, so the text "9100" is refused as an
        // integer. Settings read from a file accept the same text.
        if (!row.Missing) settings.WriteString(LobbyKey, row.Name, "9100");
        EXPECT_EQ(rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Stopped);
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Kind, TBoxKind::Error);
        EXPECT_EQ(boxes.Shown[0].Text, "Invalid data type for 'Port'");
        // Values placed before the failure are not rolled back: user, password, width and height
        // keep the lobby's values, and the window stays open with them.
        EXPECT_EQ(view.Edits[TLobbyEdit::EditServerUser], "lobbyhost");
        EXPECT_EQ(view.Edits[TLobbyEdit::EditServerPassword], "secret");
        EXPECT_EQ(view.Spins[TLobbySpin::SpinEditNetWidth], 800);
        EXPECT_EQ(view.Spins[TLobbySpin::SpinEditNetHeight], 500);
        EXPECT_EQ(view.Spins[TLobbySpin::SpinEditPort], 9001);
        EXPECT_EQ(view.Spins[TLobbySpin::SpinEditMaxMember], 3);
        EXPECT_EQ(view.Spins[TLobbySpin::SpinEditLayer], 2);
        EXPECT_TRUE(view.NetShown);
        EXPECT_EQ(view.Session.Phase, npOff);
        EXPECT_FALSE(view.Session.Socket);
        // No transport was made at all, as StartServer is not reached.
        EXPECT_EQ(view.AliveDrivers, 0);
        EXPECT_TRUE(view.App.Documents.empty());
    }
}

// The window is shown before IsServer is read, hence one "show net" per launch and nothing more.
// Absence and wrong type give the same text, and the boxes of both launches add up in one list.
TEST_F(Launch, IsServerMissingOrMistypedStopsBeforeAnyValue) {
    EXPECT_EQ(Rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Stopped);
    Settings.WriteString(LobbyKey, "IsServer", "yes");
    EXPECT_EQ(Rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Stopped);
    EXPECT_EQ(Errors(),
              (Lines{"Invalid data type for 'IsServer'", "Invalid data type for 'IsServer'"}));
    EXPECT_EQ(View.Calls, (Lines{"show net", "show net"}));
}

TEST_F(Launch, MemberWithoutPortStopsAfterUserAndPassword) {
    Member();
    Settings.DeleteValue(LobbyKey, "Port");
    EXPECT_EQ(Rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Stopped);
    EXPECT_EQ(Errors(), Lines{"Invalid data type for 'Port'"});
    EXPECT_EQ(View.Calls, (Lines{"show net", "edit 2", "edit 3"}));
    // The address is stored in the key, but it is read after the port, so the field keeps its
    // starting value.
    EXPECT_EQ(View.Edits[TLobbyEdit::EditIP], "127.0.0.1");
}

// Strings are treated more leniently than integers: an absent one, or the integer 12 stored as
// Password, reads as empty text and the launch goes on.
TEST_F(Launch, MissingStringsReadAsEmptyAndNonIntegerStringsToo) {
    Member();
    Settings.DeleteValue(LobbyKey, "User");
    Settings.DeleteValue(LobbyKey, "IPAddress");
    Settings.WriteInt(LobbyKey, "Password", 12);
    // The result says which kind of start was made, not whether it worked: it is Member even
    // though the connection fails and the phase ends at npOff.
    EXPECT_EQ(Rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Member);
    EXPECT_EQ(View.Edits[TLobbyEdit::EditClientUser], "");
    EXPECT_EQ(View.Edits[TLobbyEdit::EditClientPassword], "");
    EXPECT_EQ(View.Edits[TLobbyEdit::EditIP], "");
    // An empty address connects nowhere.
    EXPECT_EQ(View.NetView.Messages, (Lines{"<サーバに接続 () >", "<接続出来ません>"}));
    EXPECT_EQ(View.Session.Phase, npOff);
}

TEST_F(Launch, StringsArePlacedWholeWithControlCharactersReplacedInShownOnes) {
    Member("10.0.0.1\r\n");
    const std::string longName = "a-very-long-lobby-user-name";
    const std::string password = "pass\tword-longer-than-fifteen";
    Settings.WriteString(LobbyKey, "User", longName + "\x1b");
    Settings.WriteString(LobbyKey, "Password", password);
    Rules.WMLobbyLaunch();
    EXPECT_EQ(View.Edits[TLobbyEdit::EditClientUser], longName + "?");
    EXPECT_EQ(View.Edits[TLobbyEdit::EditClientPassword], password);
    EXPECT_EQ(View.Edits[TLobbyEdit::EditIP], "10.0.0.1??");
    // Not a dotted address: nothing is connected.
    EXPECT_EQ(View.Session.Phase, npOff);
}

// Both texts have 20 characters, and the socket holds the first 15, so the name ends at "o" and
// the password at "e".
TEST_F(Launch, HostNamesAndPasswordsReachTheTransportCutAsItCutsThem) {
    Host();
    Settings.WriteString(LobbyKey, "User", "abcdefghijklmnopqrst");
    Settings.WriteString(LobbyKey, "Password", "0123456789abcdefghij");
    Rules.WMLobbyLaunch();
    ASSERT_TRUE(View.Session.Socket);
    EXPECT_EQ(View.Session.Socket->UserName, "abcdefghijklmno");
    EXPECT_EQ(View.Session.Socket->Password, "0123456789abcde");
}

TEST_F(Launch, IgnoredWhileANetworkDocumentIsOpen) {
    Host();
    ASSERT_EQ(Rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Host);
    // The log is emptied so that the check below sees the second launch alone. The member settings
    // written next would turn the session into a client if that launch were taken.
    View.Calls.clear();
    Member();
    EXPECT_EQ(Rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Ignored);
    EXPECT_TRUE(View.Calls.empty());
    EXPECT_EQ(View.Session.IsServer, 1);
    EXPECT_EQ(App().Documents.size(), 1u);
    EXPECT_EQ(View.AliveDrivers, 1);
}

// A joining member has no network document yet, so the document check lets the second launch
// through. The first driver must be gone by then, leaving the count at 1.
TEST_F(Launch, SecondLaunchDuringAMemberJoinReplacesTheTransport) {
    Member();
    ASSERT_EQ(Rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Member);
    ASSERT_EQ(View.Session.Phase, npJoining);
    Member("192.168.0.8");
    ASSERT_EQ(Rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Member);
    EXPECT_EQ(View.AliveDrivers, 1);
    EXPECT_NE(View.Session.Socket.get(), nullptr);
    EXPECT_EQ(View.Session.Phase, npJoining);
    // One connect line remains after two launches: the message list was cleared for the new join,
    // and the line left names the second address.
    EXPECT_EQ(ConnectLines(), 1);
    EXPECT_EQ(View.NetView.Messages, Lines{"<サーバに接続 (192.168.0.8) >"});
}

// Both calls use the same application, so the single notice at the end also shows that the first
// call, with IsServer 0, added none.
TEST(LobbyClosed, OnlyTheHostsWindowTellsTheLobby) {
    TNetSession session;
    TFakeNetApplication app;
    session.IsServer = 0;
    PostLobbyClosed(session, app);
    EXPECT_TRUE(app.Notices.empty());
    session.IsServer = 1;
    PostLobbyClosed(session, app);
    EXPECT_EQ(app.Notices, std::vector<uint32_t>{LobbyClosedMessage});
}

TEST_F(Launch, HostNoticesGoToTheApplicationFromTheTimer) {
    Host();
    ASSERT_EQ(Rules.WMLobbyLaunch(), TLobbyLaunch::TResult::Host);
    TMySocket& socket = *View.Session.Socket;
    // Local to the test and so destroyed before the fixture's socket, which is why it is
    // disconnected before the end.
    TFakeConnection joiner;
    socket.ServerClientConnect(&joiner);
    // The notices are checked after a timer step, once per socket event. One connection is enough
    // for LobbyFullMessage, although MaxConnections is 3.
    View.Controller.Timer1Timer();
    EXPECT_EQ(App().Notices, std::vector<uint32_t>{LobbyFullMessage});
    socket.ServerClientDisconnect(&joiner);
    View.Controller.Timer1Timer();
    EXPECT_EQ(App().Notices, (std::vector<uint32_t>{LobbyFullMessage, LobbyLeftMessage}));
}

struct LaunchFile : test::TempFolder {};

// The lobby's own file, whose values are texts: what reads as which type.
TEST_F(LaunchFile, TextsReadAsTheirTypeOrStopTheLaunch) {
    struct Row {
        const char* IsServer;
        const char* Port;
        TLobbyLaunch::TResult Result;
        const char* Box; // empty: none
    };
    // IsServer takes true and false in either case as well as whole numbers, where 7 counts as
    // true. Port may have blanks around it, and -5 is a valid integer that the field then clamps.
    // 4294967296 is 2 to the power 32 and is refused instead of wrapping to 0. Trailing letters or
    // a fraction make the whole text invalid.
    const Row rows[] = {
        {"true", "9100", TLobbyLaunch::TResult::Host, ""},
        {"FALSE", " 9100 ", TLobbyLaunch::TResult::Member, ""},
        {"7", "9100", TLobbyLaunch::TResult::Host, ""},
        {"0", "-5", TLobbyLaunch::TResult::Member, ""},
        {"yes", "9100", TLobbyLaunch::TResult::Stopped, "Invalid data type for 'IsServer'"},
        {"", "9100", TLobbyLaunch::TResult::Stopped, "Invalid data type for 'IsServer'"},
        {"1", "9100x", TLobbyLaunch::TResult::Stopped, "Invalid data type for 'Port'"},
        {"0", "4294967296", TLobbyLaunch::TResult::Stopped, "Invalid data type for 'Port'"},
        {"1", "1.5", TLobbyLaunch::TResult::Stopped, "Invalid data type for 'Port'"},
    };
    // A new file name per row keeps one row's values from being read by the next.
    int n = 0;
    for (const Row& row : rows) {
        TQtSettings settings(Path("config" + std::to_string(n++)));
        settings.WriteString(LobbyKey, "IsServer", row.IsServer);
        settings.WriteString(LobbyKey, "Port", row.Port);
        // Host rows need these integers to get to the start; member rows do not read them.
        for (const char* name : {"X", "Y", "MaxConnections", "Layer"})
            settings.WriteString(LobbyKey, name, "2");
        TFakeMessageBoxes boxes;
        TFakeLaunchView view;
        TLobbyLaunch rules(settings, boxes, view, {});
        EXPECT_EQ(rules.WMLobbyLaunch(), row.Result) << row.IsServer << " " << row.Port;
        // No box becomes an empty text, so rows with and without an error go through the same
        // comparison.
        const std::string box = boxes.Shown.empty() ? "" : boxes.Shown[0].Text;
        EXPECT_EQ(box, row.Box) << row.IsServer << " " << row.Port;
    }
}

} // namespace
