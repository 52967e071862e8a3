/*
 * Runs the network window together with a real chat window and session, while the driver, clock,
 * documents and settings store are fakes. Make builds the window and gives it a factory that
 * supplies a fake driver whenever one is asked for. A test clicks a button or calls StartServer or
 * StartClient, which puts a socket in the session, and may then feed that socket hand-built
 * frames. Results are read from the chat window's memo and member list as well as from the network
 * window's own controls. The store comes into play when a window is built and when it is
 * destroyed.
 */
#include "net/FakeNetDocument.h"
#include "net/FakeNetDriver.h"
#include "net/ui/ChatWin.h"
#include "net/ui/NetWin.h"
#include "platform/Cp932.h"
#include "platform/FakeClock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace velmora;

namespace {

// The length word is taken from the payload, so header and content agree. The cast to unsigned
// makes destination -1 go out as four FF bytes.
std::vector<uint8_t> Frame(int32_t kind, int32_t sender, int32_t destination,
                           const std::string& payload) {
    std::vector<uint8_t> b;
    for (int32_t v : {kind, sender, destination, int32_t(payload.size())}) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    }
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

std::string Int(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(uint8_t(uint32_t(v) >> (8 * i)));
    return s;
}

// Lays out a 32-byte login: name at 0, password at 16, the rest zero. Each replace swaps equal
// lengths, so the size stays 32 as long as both texts fit; a name over 16 bytes would run into the
// password.
std::string Login(const std::string& name, const std::string& password) {
    std::string b(32, '\0');
    b.replace(0, name.size(), name);
    b.replace(16, password.size(), password);
    return b;
}

QStringList Lines(const QPlainTextEdit* memo) {
    QStringList lines;
    for (QTextBlock b = memo->document()->firstBlock(); b.isValid(); b = b.next())
        lines.append(b.text());
    return lines;
}

// Keeps the values in memory and counts the writes, so a test can tell one save from several.
class TMemoryStore final : public INetWindowStore {
public:
    TNetWindowValues Read() const override { return Stored; }
    void Write(const TNetWindowValues& values) override {
        Stored = values;
        ++Writes;
    }
    TNetWindowValues Stored;
    int Writes = 0;
};

class Net : public ::testing::Test {
protected:
    // Make runs in the body, when all members exist, because the window is given references to
    // them.
    Net() : Chat(Session) { Make(); }

    void Make() {
        Window = std::make_unique<TNetWindow>(
            Session, App, Chat, Store,
            [this] {
                // ListenOk is read when the factory runs, not when the window is built, so a test
                // can still change it before a click. Ownership of the driver passes to the
                // caller; Driver is a borrowed pointer to the latest one and dangles once its
                // owner drops it.
                auto driver = std::make_unique<TFakeNetDriver>();
                Driver = driver.get();
                Driver->ListenOk = ListenOk;
                return driver;
            },
            Clock, [] { return std::vector<std::string>{}; });
    }

    // Gives null when no child has both this name and this type.
    template <class T> T* Find(const char* name) const { return Window->findChild<T*>(name); }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QSpinBox* Spin(const char* name) const { return Find<QSpinBox>(name); }
    QPlainTextEdit* Memo() const { return Chat.findChild<QPlainTextEdit*>("MemoMsg"); }
    QPlainTextEdit* List() const { return Chat.findChild<QPlainTextEdit*>("MemoList"); }

    void TypeInto(QWidget* w, const QString& text) {
        w->setFocus();
        QTest::keyClicks(w, text);
    }

    TFakeClock Clock{1000};
    TNetSession Session;
    TFakeNetApplication App;
    TMemoryStore Store;
    TChatWindow Chat;
    TFakeNetDriver* Driver = nullptr;
    bool ListenOk = true;
    // Declared last so that it is destroyed first: its destruction still writes to Store, and it
    // was built on Session and Chat.
    std::unique_ptr<TNetWindow> Window;
};

} // namespace

TEST_F(Net, EveryComponentWithItsTextAndRange) {
    EXPECT_EQ(Window->size(), QSize(299, 99));
    auto* pages = Find<QTabWidget>("PageControlCS");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 3);
    // The page order differs from the numbers in the names: TabSheet2 is at index 0 and TabSheet1
    // at index 1.
    EXPECT_EQ(pages->widget(0)->objectName(), QStringLiteral("TabSheet2"));
    EXPECT_EQ(pages->widget(1)->objectName(), QStringLiteral("TabSheet1"));
    EXPECT_EQ(pages->widget(2)->objectName(), QStringLiteral("TabSheet3"));
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(Edit("EditServerUser")->text(), QStringLiteral("HOST"));
    EXPECT_EQ(Edit("EditClientUser")->text(), QStringLiteral("GUEST"));
    EXPECT_EQ(Edit("EditIP")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Edit("EditServerPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit("EditClientPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QPushButton>("ButtonConnect")->text(), QStringLiteral("接続"));
    struct Row {
        const char* Name;
        int Min, Max, Value;
    };
    for (const Row& r :
         {Row{"SpinEditNetWidth", 1, 3000, 600}, Row{"SpinEditNetHeight", 1, 3000, 600},
          Row{"SpinEditPort", 0, 65535, 9001}, Row{"SpinEditMaxMember", 2, 4, 3},
          Row{"SpinEditLayer", 1, 4, 2}}) {
        QSpinBox* s = Spin(r.Name);
        ASSERT_NE(s, nullptr) << r.Name;
        EXPECT_EQ(s->minimum(), r.Min) << r.Name;
        EXPECT_EQ(s->maximum(), r.Max) << r.Name;
        EXPECT_EQ(s->value(), r.Value) << r.Name;
    }
    for (const char* label : {"LabelServerUser", "LabelServerPassword", "LabelIP",
                              "LabelClientUser", "LabelClientPassword", "LabelNetWidth",
                              "LabelNetHeight", "LabelPort", "LabelMan", "LabelLayer"}) {
        EXPECT_NE(Find<QLabel>(label), nullptr) << label;
    }
    EXPECT_FALSE(Window->IsTimerRunning());
}

TEST_F(Net, CaptionsGoToTheirComponents) {
    const std::pair<const char*, const char*> rows[] = {{"Caption", "NetworkWindow"},
                                                        {"TabSheet2", "Server"},
                                                        {"TabSheet1", "Client"},
                                                        {"TabSheet3", "Network Preference"},
                                                        {"LabelNetWidth", "Width"},
                                                        {"LabelNetHeight", "Height"},
                                                        {"LabelPort", "Port"},
                                                        {"ButtonStandby", "Stand by"},
                                                        {"LabelIP", "Connect IP"},
                                                        {"LabelMan", "MaxMember"},
                                                        {"LabelLayer", "LayerNum"},
                                                        {"LabelClientUser", "UserName"},
                                                        {"LabelServerUser", "UserName"},
                                                        {"LabelClientPassword", "Password"},
                                                        {"LabelServerPassword", "Password"}};
    for (const auto& [component, text] : rows) EXPECT_TRUE(Window->SetCaption(component, text));
    // The connect button takes no caption from outside: the call reports false and the built-in
    // text stays, as checked below.
    EXPECT_FALSE(Window->SetCaption("ButtonConnect", "Connect"));
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("NetworkWindow"));
    EXPECT_EQ(Find<QTabWidget>("PageControlCS")->tabText(2), QStringLiteral("Network Preference"));
    EXPECT_EQ(Find<QPushButton>("ButtonStandby")->text(), QStringLiteral("Stand by"));
    EXPECT_EQ(Find<QLabel>("LabelMan")->text(), QStringLiteral("MaxMember"));
    EXPECT_EQ(Find<QPushButton>("ButtonConnect")->text(), QStringLiteral("接続"));
}

TEST_F(Net, EditIPDropsLettersAndKeepsAnAddressTheProgramSets) {
    QLineEdit* ip = Edit("EditIP");
    ip->clear();
    // Letters, the space and the hyphen are dropped one by one as they are typed; digits and dots
    // pass.
    TypeInto(ip, QStringLiteral("1a9 2.-1x68.0.1"));
    EXPECT_EQ(ip->text(), QStringLiteral("192.168.0.1"));
    QTest::keyClick(ip, Qt::Key_Backspace);
    EXPECT_EQ(ip->text(), QStringLiteral("192.168.0."));
    // Ten characters are already there, so five of the seven digits fit. The filter looks at
    // characters and length, not at whether each number is a valid part of an address.
    TypeInto(ip, QStringLiteral("2345678"));
    EXPECT_EQ(ip->text(), QStringLiteral("192.168.0.23456")); // fifteen characters
    ip->setText(QStringLiteral("host.example"));
    EXPECT_EQ(ip->text(), QStringLiteral("host.example"));
}

TEST_F(Net, NamesAndPasswordsTakeFourteenTypedCharacters) {
    for (const char* name :
         {"EditServerUser", "EditServerPassword", "EditClientUser", "EditClientPassword"}) {
        QLineEdit* e = Edit(name);
        e->clear();
        TypeInto(e, QString(20, QLatin1Char('x')));
        EXPECT_EQ(e->text().size(), 14) << name;
        // The limit of 14 applies to typing; a text set by the program is kept at its full 20
        // characters.
        e->setText(QString(20, QLatin1Char('y')));
        EXPECT_EQ(e->text().size(), 20) << name;
    }
}

TEST_F(Net, SpinEditsClampSetAndTypedValues) {
    struct Row {
        const char* Name;
        int Set, Clamped;
    };
    for (const Row& r : {Row{"SpinEditNetWidth", 5000, 3000}, Row{"SpinEditNetWidth", 0, 1},
                         Row{"SpinEditNetHeight", -4, 1}, Row{"SpinEditPort", 70000, 65535},
                         Row{"SpinEditMaxMember", 1, 2}, Row{"SpinEditMaxMember", 9, 4},
                         Row{"SpinEditLayer", 0, 1}, Row{"SpinEditLayer", 5, 4}}) {
        Spin(r.Name)->setValue(r.Set);
        EXPECT_EQ(Spin(r.Name)->value(), r.Clamped) << r.Name << " " << r.Set;
    }
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    // The spin boxes are on the third page, which must be the current one for them to be visible
    // and take focus.
    Find<QTabWidget>("PageControlCS")->setCurrentIndex(2);
    for (const Row& r : {Row{"SpinEditNetWidth", 5000, 3000}, Row{"SpinEditMaxMember", 0, 2},
                         Row{"SpinEditLayer", 7, 4}, Row{"SpinEditNetHeight", 123, 123}}) {
        QSpinBox* s = Spin(r.Name);
        s->setFocus();
        s->selectAll();
        // A plain QSpinBox refuses a digit that would take the number past its maximum, so 5000
        // would stop at 500. Here the whole number is accepted and clamped to 3000 afterwards.
        QTest::keyClicks(s, QString::number(r.Set));
        // Losing focus is what settles the typed text. The event is sent directly, so the result
        // does not depend on the desktop moving the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(s, &out);
        EXPECT_EQ(s->value(), r.Clamped) << r.Name << " typed " << r.Set;
    }
}

TEST_F(Net, KeptValuesRoundTripWithoutPasswords) {
    // The old window must go before Stored is filled, because its destruction saves its own values
    // and would overwrite them.
    Window.reset();
    // The client name has 15 characters, one more than can be typed, and must still come back
    // whole.
    Store.Stored = {"10.1.2.3", "あいうえおかきくけこさしすせそ", "H", 800, 3000};
    Make();
    EXPECT_EQ(Edit("EditIP")->text(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(Edit("EditClientUser")->text(), QStringLiteral("あいうえおかきくけこさしすせそ"));
    EXPECT_EQ(Edit("EditServerUser")->text(), QStringLiteral("H"));
    EXPECT_EQ(Spin("SpinEditNetWidth")->value(), 800);
    EXPECT_EQ(Spin("SpinEditNetHeight")->value(), 3000);
    Edit("EditServerPassword")->setText(QStringLiteral("secret"));
    Spin("SpinEditNetWidth")->setValue(321);
    // The port and the password are changed too, but neither is among the stored values; of the
    // three edits, the width of 321 is what shows up in the store.
    Spin("SpinEditPort")->setValue(1234);
    const int writes = Store.Writes;
    Window.reset();
    EXPECT_EQ(Store.Writes, writes + 1);
    EXPECT_EQ(Store.Stored,
              (TNetWindowValues{"10.1.2.3", "あいうえおかきくけこさしすせそ", "H", 321, 3000}));
}

// Standing by swaps the windows, locks the names, passwords, address and both buttons, and leaves
// the port box enabled. EndSession stops the timer, unlocks the controls, empties the member list
// and releases the socket.
TEST_F(Net, StandbyLocksTheControlsAndRunsTheTimer) {
    Window->show();
    Find<QPushButton>("ButtonStandby")->click();
    EXPECT_TRUE(Chat.isVisible());
    EXPECT_FALSE(Window->isVisible());
    EXPECT_EQ(Session.Phase, npRunning);
    EXPECT_TRUE(Window->IsTimerRunning());
    for (const char* name :
         {"EditServerUser", "EditServerPassword", "EditIP", "EditClientUser", "EditClientPassword"})
        EXPECT_FALSE(Edit(name)->isEnabled()) << name;
    EXPECT_FALSE(Find<QPushButton>("ButtonStandby")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("ButtonConnect")->isEnabled());
    EXPECT_TRUE(Spin("SpinEditPort")->isEnabled());
    EXPECT_EQ(Lines(Memo()), QStringList{QStringLiteral("<サーバ待機>")});
    EXPECT_EQ(Lines(List()), QStringList{QStringLiteral("@HOST")});
    ASSERT_EQ(App.Documents.size(), 1u);
    Window->EndSession();
    EXPECT_FALSE(Window->IsTimerRunning());
    EXPECT_TRUE(Edit("EditIP")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("ButtonStandby")->isEnabled());
    EXPECT_EQ(List()->toPlainText(), QString());
    EXPECT_EQ(Session.Socket, nullptr);
}

TEST_F(Net, StandbyThatCannotListenLeavesTheWindowOpen) {
    // Must come before the click, which is when the factory copies it into the driver.
    ListenOk = false;
    Window->show();
    Find<QPushButton>("ButtonStandby")->click();
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Lines(Memo()).back(), QStringLiteral("<待機出来ません>"));
    EXPECT_TRUE(Find<QPushButton>("ButtonStandby")->isEnabled());
    EXPECT_TRUE(App.Documents.empty());
}

// Members join one after another, with ids 1 and 2 as the senders of their login frames. The host
// goes last in the list, marked with @.
TEST_F(Net, MemberListShowsTheHighestIdFirstAndTheHostLast) {
    Window->StartServer();
    TFakeConnection b("10.0.0.2"), c("10.0.0.3");
    TMySocket& host = *Session.Socket;
    host.ServerClientConnect(&b);
    const auto loginB = Frame(nfLogin, 1, 0, Login("B", ""));
    host.ServerClientRead(&b, loginB.data(), int64_t(loginB.size()));
    // The busy state is cleared by hand between the two joins, so that B's cannot hold up C's.
    host.SetJoinBusy(false);
    host.ServerClientConnect(&c);
    // A connected member takes its row at once, and the row stays blank until the login brings a
    // name.
    EXPECT_EQ(Lines(List()), (QStringList{QString(), "B", "@HOST"})); // C has not logged in
    const auto loginC = Frame(nfLogin, 2, 0, Login("C", ""));
    host.ServerClientRead(&c, loginC.data(), int64_t(loginC.size()));
    EXPECT_EQ(Lines(List()), (QStringList{"C", "B", "@HOST"}));
}

// Unlike standing by, connecting leaves this window visible and the phase at npJoining. Address
// and port come from the untouched controls.
TEST_F(Net, ConnectShowsTheChatAndKeepsThisWindow) {
    Window->show();
    Find<QPushButton>("ButtonConnect")->click();
    EXPECT_TRUE(Chat.isVisible());
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Session.Phase, npJoining);
    EXPECT_EQ(Driver->ConnectAddress, "127.0.0.1");
    EXPECT_EQ(Driver->ConnectPort, 9001);
    EXPECT_EQ(Lines(Memo()), QStringList{QStringLiteral("<サーバに接続 (127.0.0.1) >")});
    EXPECT_TRUE(Window->IsTimerRunning());
}

TEST_F(Net, ReceivedChatWithLineBreaksIsOneLine) {
    Window->StartClient();
    TFakeConnection wire("10.0.0.1");
    TMySocket& member = *Session.Socket;
    member.ClientConnect(&wire);
    const auto welcome = Frame(nfWelcome, 0, 1, Int(1));
    member.ClientRead(welcome.data(), int64_t(welcome.size()));
    // The name at the start of the list belongs to id 0, the sender of the chat frame below, which
    // is why the line begins with [HOST]. The list has to arrive before the chat for that.
    std::string list(256, '\0');
    list.replace(0, 4, "HOST");
    const auto members = Frame(nfMemberList, 0, -1, list);
    member.ClientRead(members.data(), int64_t(members.size()));
    const auto chat = Frame(nfChat, 0, -1, Utf8ToCp932("x\r\n<サーバ切断>", 1023));
    member.ClientRead(chat.data(), int64_t(chat.size()));
    const QStringList lines = Lines(Memo());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("[HOST] x?") + QStringLiteral("?<サーバ切断>"));
}
