/*
 * Ties the network exchange to the application's windows, with every end of the shared document
 * window coming together in CloseBranch. A close asked for by the window or by the exchange goes
 * through QueueClose to RunClose in a later pass of the event loop, while the destroyed notice and
 * the confirmed close of the main window run the branch at once. FClosing is what these paths
 * share: Hold sets it together with the update loop's hold, so that no second close is queued and
 * the branch is not run again from a notice.
 */
#include "app/ui/NetExchangeLink.h"

#include "app/core/NetClose.h"
#include "app/ui/CanvasWidget.h"
#include "app/ui/DrawWin.h"
#include "app/ui/Main.h"
#include "app/ui/MainRules.h"
#include "app/ui/VelmoraApp.h"
#include "net/ui/NetWin.h"

#include <QPushButton>

namespace velmora {

TNetExchangeLink::TNetExchangeLink(TVelmoraApp& app, TNetSession& session, TNetWindow& net,
                                   INetApplication& application)
    : FApp(app), FSession(session), FNet(net), FApplication(application),
      FExchange(session, app.Clock()), FTick(session, FExchange) {
    TVLMain& main = app.MainWindow();
    if (TMainRules* rules = app.Rules()) rules->SetNetworkTick(&FTick);
    TDrawWinServices& services = main.DrawServices();
    services.TakeNetworkClose = [this](TDrawWinLogic& logic) {
        TDrawWindow* window = WindowOf(logic);
        // A window that is not in the main window's list, or is not the shared one, is declined
        // with false and nothing is queued.
        if (window == nullptr || window != NetworkWindow()) return false;
        QueueClose(*window);
        return true;
    };
    // A window that goes some other way (the program's end) runs the branch
    // as it goes.
    services.NetworkWindowDestroyed = [this](TDrawWinLogic& logic) {
        // RunClose still has FClosing set when it deletes the window, so a notice raised by that
        // delete does not run the branch a second time.
        if (!FClosing && logic.HasSession()) CloseBranch(logic.Session());
    };
    // The main window's close was confirmed: the branch runs while every
    // window is whole and before the quit is on its way.
    connect(&main, &TVLMain::CloseConfirmed, this, [this] {
        if (TDrawWindow* window = NetworkWindow()) CloseBranch(window->Session());
    });
}

TNetExchangeLink::~TNetExchangeLink() {
    TDrawWinServices& services = FApp.MainWindow().DrawServices();
    // Both callbacks capture this object, and the services belong to the main window, which
    // outlives it.
    services.TakeNetworkClose = nullptr;
    services.NetworkWindowDestroyed = nullptr;
    if (TMainRules* rules = FApp.Rules()) {
        rules->SetNetworkTick(nullptr);
        // A queued RunClose is dropped when its context object goes, so the hold it would have
        // lifted is lifted here.
        if (FClosing) rules->Loop().SetHeld(false);
    }
}

void TNetExchangeLink::Attach(TDocSession& document) {
    FExchange.Attach(document, *this);
}

TDrawWindow* TNetExchangeLink::NetworkWindow() const {
    // The attached document wins over the whole list before the paper's state is looked at, so a
    // window merely marked as networking cannot hide it by standing earlier.
    for (TDrawWindow* window : FApp.MainWindow().DocumentWindows())
        if (FExchange.IsAttached(window->Session())) return window;
    for (TDrawWindow* window : FApp.MainWindow().DocumentWindows())
        if (window->Session().FPaper.NetState == nsNetworking) return window;
    return nullptr;
}

TDrawWindow* TNetExchangeLink::WindowOf(const TDrawWinLogic& logic) const {
    for (TDrawWindow* window : FApp.MainWindow().DocumentWindows())
        if (&window->Logic() == &logic) return window;
    return nullptr;
}

IPaintTarget* TNetExchangeLink::DocumentWindow() {
    TDrawWindow* window = NetworkWindow();
    return window != nullptr ? window->FormCanvas : nullptr;
}

void TNetExchangeLink::RefreshDocument() {
    // A leaver may be replayed while another window is the active one.
    if (TDrawWindow* window = NetworkWindow())
        FApp.MainWindow().Files().RefreshDocument(*window, false);
}

void TNetExchangeLink::SetNetCaption(const std::string& caption) {
    FNet.setWindowTitle(QString::fromStdString(caption));
}

void TNetExchangeLink::DestroyDocumentWindow() {
    if (TDrawWindow* window = NetworkWindow()) QueueClose(*window);
}

void TNetExchangeLink::EnableConnectButton() {
    FNet.ButtonConnect->setEnabled(true);
}

void TNetExchangeLink::StopNetTimer() {
    FNet.StopTimer1();
}

void TNetExchangeLink::Hold(bool held) {
    FClosing = held;
    if (TMainRules* rules = FApp.Rules()) rules->Loop().SetHeld(held);
}

void TNetExchangeLink::QueueClose(TDrawWindow& window) {
    if (FClosing) return;
    // From the tick or a close event: no tick runs until the window is gone.
    Hold(true);
    // The window may be destroyed before the call runs; the QPointer is null then, and RunClose
    // skips both the branch and the delete.
    QMetaObject::invokeMethod(
        this, [this, guarded = QPointer<TDrawWindow>(&window)] { RunClose(guarded); },
        Qt::QueuedConnection);
}

void TNetExchangeLink::RunClose(const QPointer<TDrawWindow>& window) {
    if (window) {
        // The branch works on the window's session, so it has to come before the delete.
        CloseBranch(window->Session());
        delete window.data();
    }
    // Reached for a vanished window too, otherwise the loop would stay held for good.
    Hold(false);
    FApp.MainWindow().SetUpdateMode(true);
}

bool TNetExchangeLink::CloseBranch(TDocSession& document) {
    // Called from RunClose this is true, and the hold lasts until the window is deleted; called
    // directly outside a close it is false, and the loop is released on return.
    const bool wasHeld = FClosing;
    Hold(true);
    TVLMain& main = FApp.MainWindow();
    const TNetCloseUi ui{FApp.Boxes(), [&main] { return main.Files().ChooseEventFile(); },
                         FApp.Texts().Texts().MsgWriteFailed};
    const bool ran = CloseNetworkDocument(document, FSession, FExchange, FNet.Controller(), FNet,
                                          FApplication, ui);
    Hold(wasHeld);
    return ran;
}

} // namespace velmora
