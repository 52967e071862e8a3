/*
 * Builds the network and chat windows on fakes and checks two things: how their captions follow
 * the language, and which of the typed values outlast the windows. In the first test a TNetTexts
 * object ties a TLocalize to both windows, and each ApplyLanguage call is followed by reading
 * captions back from the widgets by object name. In the second, one set of windows is filled in
 * and destroyed, the raw fake settings are inspected, and a new set built on the same store shows
 * what was kept.
 */
#include "app/core/NetWindowSettings.h"
#include "app/ui/NetTexts.h"
#include "net/FakeNetDocument.h"
#include "net/FakeNetDriver.h"
#include "net/ui/ChatWin.h"
#include "net/ui/NetWin.h"
#include "platform/FakeClock.h"
#include "platform/FakeSettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// Members are built in the order they are declared and destroyed in reverse. Chat takes the
// Session above it, and Net takes references to all the others, so Net must stay last: it is then
// built when everything it refers to exists, and goes first at the end.
struct Windows {
    explicit Windows(TSettingsStore& store)
        : Settings(store), Chat(Session),
          Net(std::make_unique<TNetWindow>(
              Session, App, Chat, Settings, [] { return std::make_unique<TFakeNetDriver>(); },
              Clock, [] { return std::vector<std::string>{}; })) {}

    TFakeClock Clock;
    TNetSession Session;
    TFakeNetApplication App;
    TNetWindowSettings Settings;
    TChatWindow Chat;
    std::unique_ptr<TNetWindow> Net;
};

} // namespace

TEST(NetTexts, CaptionsFollowTheLanguage) {
    TFakeSettings fake;
    TSettingsStore store(fake);
    Windows w(store);
    TLocalize texts;
    // Constructing this already writes the captions, before any ApplyLanguage call. It is declared
    // after the windows and the texts it refers to, so it is also destroyed before them.
    TNetTexts hooks(texts, *w.Net, w.Chat);
    auto* pages = w.Net->findChild<QTabWidget*>("PageControlCS");
    // At once, in the language of the moment.
    EXPECT_EQ(w.Chat.windowTitle(), QStringLiteral("チャットウィンドウ"));
    EXPECT_EQ(w.Net->windowTitle(), QStringLiteral("ネットワークウィンドウ"));
    // The pages are addressed by index: 0 is the server page, 1 the client page and 2 the network
    // settings, so reordering the tabs breaks these checks.
    EXPECT_EQ(pages->tabText(1), QStringLiteral("クライアント接続"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("ネットワーク設定"));
    EXPECT_EQ(w.Net->findChild<QPushButton*>("ButtonStandby")->text(), QStringLiteral("待機"));
    EXPECT_EQ(w.Net->findChild<QLabel*>("LabelServerUser")->text(), QStringLiteral("ユーザ名"));
    EXPECT_EQ(w.Net->findChild<QLabel*>("LabelPort")->text(), QStringLiteral("ポート番号"));
    texts.ApplyLanguage(LangEnglish);
    EXPECT_EQ(w.Chat.windowTitle(), QStringLiteral("ChatWindow"));
    EXPECT_EQ(w.Chat.findChild<QLabel*>("LabelMessage")->text(), QStringLiteral("Message"));
    EXPECT_EQ(w.Net->windowTitle(), QStringLiteral("NetworkWindow"));
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Server"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Client"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("Network Preference"));
    EXPECT_EQ(w.Net->findChild<QPushButton*>("ButtonStandby")->text(), QStringLiteral("Stand by"));
    // The connect button keeps its Japanese text after the switch to English, unlike the stand-by
    // button beside it.
    EXPECT_EQ(w.Net->findChild<QPushButton*>("ButtonConnect")->text(), QStringLiteral("接続"));
    EXPECT_EQ(w.Net->findChild<QLabel*>("LabelIP")->text(), QStringLiteral("Connect IP"));
    EXPECT_EQ(w.Net->findChild<QLabel*>("LabelServerPassword")->text(), QStringLiteral("Password"));
    EXPECT_EQ(w.Net->findChild<QLabel*>("LabelLayer")->text(), QStringLiteral("LayerNum"));
    // Every row of both sections names a component the windows have.
    for (const TCaptionRow& row : SectionRows(TTextSection::NetWindow))
        EXPECT_TRUE(w.Net->SetCaption(row.Component, row.English)) << row.Component;
    // SetCaption's result is checked and the component name is printed on failure, so renaming a
    // widget without changing its row shows up here by name.
    for (const TCaptionRow& row : SectionRows(TTextSection::ChatWindow))
        EXPECT_TRUE(w.Chat.SetCaption(row.Component, row.English)) << row.Component;
    texts.ApplyLanguage(LangJapanese);
    EXPECT_EQ(w.Net->windowTitle(), QStringLiteral("ネットワークウィンドウ"));
    EXPECT_EQ(pages->tabText(0), QStringLiteral("サーバ待機"));
    EXPECT_EQ(w.Net->findChild<QLabel*>("LabelMan")->text(), QStringLiteral("最大人数"));
    EXPECT_EQ(w.Chat.findChild<QLabel*>("LabelMessage")->text(), QStringLiteral("メッセージ"));
}

TEST(NetTexts, KeptValuesRoundTripThroughTheSettingsWithoutPasswords) {
    TFakeSettings fake;
    TSettingsStore store(fake);
    {
        // The inner scope matters: the windows must be gone before the fake's values are inspected
        // and before a second set is built on the same store.
        Windows w(store);
        w.Net->findChild<QLineEdit*>("EditIP")->setText(QStringLiteral("10.0.0.7"));
        w.Net->findChild<QLineEdit*>("EditServerUser")->setText(QStringLiteral("ホスト"));
        w.Net->findChild<QLineEdit*>("EditServerPassword")->setText(QStringLiteral("hunter2"));
        w.Net->findChild<QLineEdit*>("EditClientPassword")->setText(QStringLiteral("hunter3"));
        w.Net->findChild<QSpinBox*>("SpinEditNetHeight")->setValue(480);
        w.Net->findChild<QSpinBox*>("SpinEditPort")->setValue(1234);
    }
    // A key is a pair whose second part is the value's name, and rfind with position 0 tests for
    // the prefix alone. Both passwords contain "hunter", so one search over each stored string
    // covers them both.
    for (const auto& [key, value] : fake.Values) {
        EXPECT_TRUE(key.second.rfind("Net", 0) == 0) << key.second;
        if (const auto* text = std::get_if<std::string>(&value)) {
            EXPECT_EQ(text->find("hunter"), std::string::npos) << key.second;
        }
    }
    // The exact count makes the test fail when a further value starts to be stored, even one with
    // a proper prefix.
    EXPECT_EQ(fake.Values.size(), 5u);
    Windows again(store);
    EXPECT_EQ(again.Net->findChild<QLineEdit*>("EditIP")->text(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(again.Net->findChild<QLineEdit*>("EditServerUser")->text(), QStringLiteral("ホスト"));
    EXPECT_TRUE(again.Net->findChild<QLineEdit*>("EditServerPassword")->text().isEmpty());
    EXPECT_EQ(again.Net->findChild<QSpinBox*>("SpinEditNetHeight")->value(), 480);
    // The port was set to 1234 above but comes back as 9001, so it is not among the values kept,
    // while the height of 480 is.
    EXPECT_EQ(again.Net->findChild<QSpinBox*>("SpinEditPort")->value(), 9001);
}
