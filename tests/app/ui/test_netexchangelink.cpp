// The event exchange over the application's windows: the update tick's network
// steps for the shared document window and that window's network branch, run
// from a queued call with the tick held.
#include "AppRig.h"
#include "LoopbackPort.h"
#include "app/core/NetClose.h"
#include "app/ui/DrawWin.h"
#include "app/ui/MainRules.h"
#include "app/ui/NetApp.h"
#include "app/ui/NetExchangeLink.h"
#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "net/ui/ChatWin.h"
#include "net/ui/NetControls.h"
#include "net/ui/NetWin.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>

using namespace velmora;

namespace {

using test::FreePort;

// Makes the application host a 120 by 90 document with no members joined, so a tick has only the
// host's own events to handle.
class NetExchangeLink : public test::AppRig {
protected:
    void SetUp() override {
        AppRig::SetUp();
        UseOwnRuntimeFolder();
        Start();
        ShowMain();
        TNetWindow& net = App->Net()->NetWindow();
        net.SpinEditPort->setValue(FreePort());
        net.SpinEditNetWidth->setValue(120);
        net.SpinEditNetHeight->setValue(90);
        net.EditServerPassword->setText(QStringLiteral("pw"));
        QTest::mouseClick(net.ButtonStandby, Qt::LeftButton);
        // Null when hosting failed, so each test asserts it before use. It also dangles once the
        // window is deleted, which is why the closing test watches it through a QPointer.
        Window = App->NetExchange()->NetworkWindow();
    }
    TUpdateLoop& Loop() { return App->Rules()->Loop(); }

    TDrawWindow* Window = nullptr;

private:
};

} // namespace

TEST_F(NetExchangeLink, TheTickRunsTheExchangeOfTheSharedWindow) {
    ASSERT_NE(Window, nullptr);
    ASSERT_TRUE(App->NetExchange()->Exchange().IsAttached(Window->Session()));
    TDocSession& doc = Window->Session();
    // Puts a drawing event into the own packet, so the tick has something to send.
    ASSERT_TRUE(doc.FillRect(2, 2, 20, 20, 0x204060));
    Loop().UpdateTick();
    const TNetSession& session = App->Net()->Session();
    // One tick takes the whole stream: the bytes sent and the log position both reach its size,
    // leaving nothing pending.
    EXPECT_EQ(session.SentBytes, doc.OwnPacket().Stream.Size);
    EXPECT_EQ(doc.FLogPos[0], doc.OwnPacket().Stream.Size);
    EXPECT_TRUE(App->Net()->NetWindow().windowTitle().startsWith("<Server> SEND:"))
        << App->Net()->NetWindow().windowTitle().toStdString();
}

TEST_F(NetExchangeLink, ClosingTheSharedWindowOffersTheLogFromAQueuedCallWithTheTickHeld) {
    ASSERT_NE(Window, nullptr);
    ASSERT_TRUE(Window->Session().FillRect(2, 2, 20, 20, 0x204060));
    Loop().UpdateTick();
    const std::string path = Path("session.vmk");
    Chooser.Answer(path);
    QPointer<TDrawWindow> window(Window);
    // Starts false, so the check below also fails when the save offer is never made.
    bool heldDuringOffer = false;
    Chooser.OnChoose = [&](const TFileDialogRequest& request) {
        EXPECT_EQ(request.Dialog, TFileDialog::SaveEvent);
        heldDuringOffer = Loop().Held() && !window.isNull();
    };
    Boxes.Answers = {true};
    Window->close();
    // Only the question so far; the window is whole and no tick runs.
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_TRUE(Chooser.Requests.empty());
    EXPECT_FALSE(window.isNull());
    // The hold lasts from the close until the queued call has finished, which keeps a tick from
    // using the session in between.
    EXPECT_TRUE(Loop().Held());

    // Runs the queued call: the log is offered and saved, the session ends and the window is
    // deleted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(heldDuringOffer);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(Loop().Held());
    EXPECT_EQ(Boxes.Shown.back().Text, MsgSessionLogSaved);
    EXPECT_EQ(App->Net()->Session().Phase, npOff);
    EXPECT_TRUE(App->Net()->ChatWindow().MemoMsg->toPlainText().contains(MsgHostClosed));
    TEventPacket saved;
    // Starts true, so the import must clear it to show that the saved log is not locked.
    bool locked = true;
    ASSERT_TRUE(saved.ImportFile(path, locked));
    EXPECT_FALSE(locked);
    EXPECT_EQ(Chooser.Requests.size(), 1u);
}

TEST_F(NetExchangeLink, TheConfirmedQuitRunsTheBranchBeforeTheWindowsGo) {
    ASSERT_NE(Window, nullptr);
    Boxes.Answers = {true};
    Main().close();
    // No events are processed after the close, so on quitting the offer is made within it and not
    // from a queued call.
    EXPECT_EQ(Chooser.Requests.size(), 1u);
    EXPECT_EQ(App->Net()->Session().Phase, npOff);
    // The window can still be read here, because it outlives the network branch.
    EXPECT_EQ(Window->Session().FPaper.NetState, nsOffline);
    App.reset();
    // Destroying the application must not offer the log a second time.
    EXPECT_EQ(Chooser.Requests.size(), 1u);
}
