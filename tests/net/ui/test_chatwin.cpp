/*
 * Drives the chat window with Qt key events and reads the outcome back from its child widgets and
 * from the bytes its socket writes. The fixture owns one session that the window works on, so a
 * test changes what Enter does by setting Session.Socket and Session.Phase. Welcomed prepares a
 * member socket, and a test then types, presses Enter and calls Flush before it looks at
 * Wire.Sent. Other tests need no socket: they check geometry, the line limit and how messages and
 * names are shown.
 */
#include "net/ChatLayout.h"
#include "net/FakeNetDriver.h"
#include "net/NetSession.h"
#include "net/ui/ChatWin.h"
#include "platform/FakeClock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace velmora;

namespace {

QRect Box(const TChatLayout::TBox& b) {
    return {b.Left, b.Top, b.Width, b.Height};
}

// Walks the text blocks instead of splitting the plain text. An empty document still has one
// block, so an untouched memo gives a list with one empty string, not an empty list.
QStringList Lines(const QPlainTextEdit* memo) {
    QStringList lines;
    for (QTextBlock b = memo->document()->firstBlock(); b.isValid(); b = b.next())
        lines.append(b.text());
    return lines;
}

// Builds a frame as a 16-byte header of four little-endian words, the last being the payload
// length, followed by the payload. The welcome below is thus 16 + 4 = 20 bytes.
std::vector<uint8_t> Frame(int32_t kind, int32_t sender, int32_t destination,
                           const std::string& payload) {
    std::vector<uint8_t> b;
    for (int32_t v : {kind, sender, destination, int32_t(payload.size())}) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    }
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

class Chat : public ::testing::Test {
protected:
    Chat() : Window(Session) {
        Memo = Window.findChild<QPlainTextEdit*>("MemoMsg");
        List = Window.findChild<QPlainTextEdit*>("MemoList");
        Label = Window.findChild<QLabel*>("LabelMessage");
        Edit = Window.findChild<QLineEdit*>("EditText");
    }

    // A member socket whose welcome has arrived.
    void Welcomed(NetPhase phase) {
        Session.Socket = std::make_unique<TMySocket>(std::make_unique<TFakeNetDriver>(), Clock);
        Session.Socket->Connect("10.0.0.1", 9001, "GUEST", "pw");
        Session.Socket->ClientConnect(&Wire);
        // The length 4 is needed because the literal contains NULs; without it the string would
        // end after the first byte.
        const auto welcome = Frame(nfWelcome, 0, 1, std::string("\x01\0\0\0", 4));
        Session.Socket->ClientRead(welcome.data(), int64_t(welcome.size()));
        Session.IsServer = 0;
        Session.Phase = phase;
        // Cleared last, so bytes from the connection setup do not count as chat in the tests.
        Wire.Sent.clear();
    }

    // Sends real key events, so limits on typing apply; setText and insert skip the key handling.
    void Type(const QString& text) {
        Edit->setFocus();
        QTest::keyClicks(Edit, text);
    }

    void Enter() { QTest::keyClick(Edit, Qt::Key_Return); }

    TFakeClock Clock;
    TNetSession Session;
    TFakeConnection Wire{"10.0.0.1"};
    // Takes Session in its constructor, so it must be declared after it; it is also destroyed
    // first.
    TChatWindow Window;
    QPlainTextEdit* Memo;
    QPlainTextEdit* List;
    QLabel* Label;
    QLineEdit* Edit;
};

} // namespace

TEST_F(Chat, DesignedComponentsAndCaptions) {
    ASSERT_TRUE(Memo && List && Label && Edit);
    EXPECT_TRUE(Memo->isReadOnly());
    EXPECT_TRUE(List->isReadOnly());
    EXPECT_EQ(List->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(Window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(Window.SetCaption("Caption", "ChatWindow"));
    EXPECT_TRUE(Window.SetCaption("LabelMessage", "Message"));
    EXPECT_FALSE(Window.SetCaption("Nothing", "x"));
    EXPECT_EQ(Window.windowTitle(), QStringLiteral("ChatWindow"));
    EXPECT_EQ(Label->text(), QStringLiteral("Message"));
}

TEST_F(Chat, LayoutAtTheDesignedSizeAndAtItsMinimum) {
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    struct Row {
        QSize Asked, Client;
    };
    for (const Row& row :
         {Row{{302, 107}, {302, 107}}, Row{{100, 30}, {150, 50}}, Row{{400, 300}, {400, 300}}}) {
        Window.resize(row.Asked);
        QCoreApplication::processEvents();
        ASSERT_EQ(Window.size(), row.Client);
        const TChatLayout l = TChatLayout::For(row.Client.width(), row.Client.height());
        EXPECT_EQ(Memo->geometry(), Box(l.MemoMsg));
        EXPECT_EQ(List->geometry(), Box(l.MemoList));
        EXPECT_EQ(Label->pos(), QPoint(4, l.LabelTop));
        EXPECT_EQ(Edit->pos(), QPoint(64, l.EditTop));
        EXPECT_EQ(Edit->width(), l.EditWidth);
    }
    const TChatLayout design = TChatLayout::For(302, 107);
    EXPECT_EQ(Box(design.MemoMsg), QRect(0, 0, 202, 77));
    EXPECT_EQ(Box(design.MemoList), QRect(202, 2, 100, 77));
    EXPECT_EQ(design.LabelTop, 85);
    EXPECT_EQ(design.EditTop, 82);
    EXPECT_EQ(design.EditWidth, 237);
    // The size is raised to the minimum before it is divided: the memo is 150 - 100 = 50 by 50 -
    // 30 = 20, where a width of 100 would leave nothing.
    const TChatLayout least = TChatLayout::For(100, 30);
    EXPECT_EQ(least.ClientWidth, 150);
    EXPECT_EQ(least.ClientHeight, 50);
    EXPECT_EQ(Box(least.MemoMsg), QRect(0, 0, 50, 20));
}

TEST_F(Chat, WindowPlacesItsBottomAtTheMiddleOfTheWorkArea) {
    // x is (1280 - 302) / 2 = 489 and y is 1000 / 2 - 107 = 393. The second window keeps x and
    // starts at 393 + 140 + 10 = 543.
    EXPECT_EQ(ChatWindowOrigin(1280, 1000, 302, 107), (TWindowOrigin{489, 393}));
    EXPECT_EQ(NetWindowOrigin({489, 393}, 140), (TWindowOrigin{489, 543}));
}

TEST_F(Chat, EnterOnAnEmptyEditSendsNothing) {
    Welcomed(npRunning);
    Enter();
    Session.Socket->Flush();
    EXPECT_TRUE(Lines(Memo) == QStringList{QString()});
    EXPECT_TRUE(Wire.Sent.empty());
}

TEST_F(Chat, EnterWithoutASessionOnlyEmptiesTheEdit) {
    Type(QStringLiteral("hello"));
    Enter();
    EXPECT_TRUE(Edit->text().isEmpty());
    EXPECT_EQ(Memo->toPlainText(), QString());
}

// Two states are tried: a connected socket without a welcome, then a welcomed one whose phase is
// still npJoining. In both the text is dropped, not kept for later.
TEST_F(Chat, EnterBeforeTheWelcomeOrWhileJoiningSendsNothing) {
    Session.Socket = std::make_unique<TMySocket>(std::make_unique<TFakeNetDriver>(), Clock);
    Session.Socket->Connect("10.0.0.1", 9001, "GUEST", "pw");
    Session.Phase = npJoining;
    Type(QStringLiteral("early"));
    Enter();
    EXPECT_TRUE(Edit->text().isEmpty());
    EXPECT_EQ(Memo->toPlainText(), QString());
    Welcomed(npJoining);
    Type(QStringLiteral("still early"));
    Enter();
    Session.Socket->Flush();
    EXPECT_TRUE(Wire.Sent.empty());
    EXPECT_EQ(Memo->toPlainText(), QString());
}

TEST_F(Chat, EnterSendsTheLineAndShowsItWithTheOwnName) {
    Welcomed(npRunning);
    Edit->setFocus();
    Edit->insert(QStringLiteral("やあ")); // as the input method commits it
    Enter();
    EXPECT_TRUE(Edit->text().isEmpty());
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral("[GUEST] やあ"));
    Session.Socket->Flush();
    ASSERT_EQ(Wire.Sent.size(), 16u + 4u); // CP932: two bytes a character
    EXPECT_EQ(Wire.Sent[0], nfChat);
}

// The limit holds for typed keys. QLineEdit's own maximum length would also cut a text given to
// setText, so it cannot stand in for this rule.
TEST_F(Chat, TwoHundredCharactersGoWholeAndNoMoreCanBeTyped) {
    Welcomed(npRunning);
    Type(QString(201, QLatin1Char('a')));
    EXPECT_EQ(Edit->text().size(), 200);
    Enter();
    Session.Socket->Flush();
    ASSERT_EQ(Wire.Sent.size(), 16u + 200u);
    // A text the program sets stays whole.
    Edit->setText(QString(250, QLatin1Char('b')));
    EXPECT_EQ(Edit->text().size(), 250);
}

TEST_F(Chat, MemoKeepsTheNewestTenThousandLines) {
    for (int i = 0; i < TChatWindow::MaxMessageLines + 5; ++i)
        Window.AddMessage("line " + std::to_string(i));
    const QStringList lines = Lines(Memo);
    ASSERT_EQ(lines.size(), TChatWindow::MaxMessageLines);
    EXPECT_EQ(lines.front(), QStringLiteral("line 5"));
    EXPECT_EQ(lines.back(), QStringLiteral("line 10004"));
}

// CR, LF and tab each become one question mark, so a message cannot spread over several lines, and
// markup is shown as typed.
TEST_F(Chat, EveryLineStaysOneLine) {
    Window.AddMessage("<接続完了>");
    Window.AddMessage("");
    Window.AddMessage("a\r\nb\tc");
    Window.AddMessage("<b>bold</b>");
    EXPECT_EQ(Lines(Memo), (QStringList{QStringLiteral("<接続完了>"), QString(),
                                        QStringLiteral("a??b?c"), QStringLiteral("<b>bold</b>")}));
    Window.ClearMessages();
    EXPECT_EQ(Memo->toPlainText(), QString());
}

TEST_F(Chat, MemberListShowsOneNamePerLine) {
    Window.ShowMemberList({"C", "B", "@HOST"});
    EXPECT_EQ(Lines(List), (QStringList{"C", "B", "@HOST"}));
    Window.ShowMemberList({});
    EXPECT_EQ(List->toPlainText(), QString());
}
