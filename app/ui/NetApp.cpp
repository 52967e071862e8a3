/*
 * Joins the network session with its network and chat windows, the lobby launcher and the main
 * window's menu. Documents for the session are made as ordinary document windows, each paired with
 * a network document in a map keyed by the window's address. An entry lives until its window
 * signals that it is being destroyed. Whether anything is networked is asked of the update loop,
 * not stored here.
 */
#include "app/ui/NetApp.h"

#include "app/core/NetWindowSettings.h"
#include "app/core/SharedDocumentPlace.h"
#include "app/ui/DrawWin.h"
#include "app/ui/LobbyLaunchView.h"
#include "app/ui/LobbyNotices.h"
#include "app/ui/Main.h"
#include "app/ui/MainRules.h"
#include "app/ui/NetTexts.h"
#include "app/ui/VelmoraApp.h"
#include "net/ui/ChatWin.h"
#include "net/ui/NetWin.h"

#include <QMenu>

namespace velmora {

// The network window is given the chat window and the settings store, and the launcher both
// windows, so those have to be built before their users.
TNetApp::TNetApp(TVelmoraApp& app, TVLMain& main, TJoinController::TDriverFactory drivers)
    : FApp(app), FMain(main), FStore(std::make_unique<TNetWindowSettings>(app.Settings())),
      FChat(std::make_unique<TChatWindow>(FSession)),
      FNet(std::make_unique<TNetWindow>(FSession, *this, *FChat, *FStore, std::move(drivers),
                                        app.Clock())),
      FTexts(std::make_unique<TNetTexts>(app.Texts(), *FNet, *FChat)),
      FLauncher(std::make_unique<TLobbyLauncher>(app.Services().Settings, app.Boxes(), *FNet,
                                                 *FChat, [this] { return IsAnyNetworked(); })) {
    FMain.SetLobbyLauncher(FLauncher.get());
    DefineCommands();
    // Runs after the commands are defined, so that the new items get their enabled state at once.
    FMain.UpdateMenuItems();
}

TNetApp::~TNetApp() {
    FMain.SetLobbyLauncher(nullptr);
    // The command handlers capture this object, so they leave the menu before anything they use is
    // destroyed.
    for (const char* id : {"NetClientItem", "NetFinishItem"}) FMain.Commands().Remove(id);
    FDocuments.clear();
    // The transport calls back into the network window's controller.
    FSession.Socket.reset();
    // The launcher and the texts were given both windows and go before them; the chat window goes
    // last because the network window was given it.
    FLauncher.reset();
    FTexts.reset();
    FNet.reset();
    FChat.reset();
}

TJoinController& TNetApp::Controller() {
    return FNet->Controller();
}

INetView& TNetApp::View() {
    return *FNet;
}

void TNetApp::DefineCommands() {
    TCommands& commands = FMain.Commands();
    commands.Define("NetClientItem", [this] { NetClientItemClick(); });
    commands.Define(
        "NetFinishItem", [this] { NetFinishItemClick(); }, [this] { return IsAnyNetworked(); });
    // NetworkItemClick: End network follows the documents whenever the menu opens.
    if (QMenu* menu = FMain.Menu("NetworkItem"))
        QObject::connect(menu, &QMenu::aboutToShow, &FContext, [this] { FMain.UpdateMenuItems(); });
}

bool TNetApp::IsAnyNetworked() const {
    // Without rules there is no loop to ask, and the answer is false.
    TMainRules* rules = FApp.Rules();
    return rules != nullptr && rules->Loop().IsAnyNetworked();
}

void TNetApp::NetClientItemClick() {
    FNet->ShowWindows();
}

void TNetApp::NetFinishItemClick() {
    if (!IsAnyNetworked()) return;
    // DocumentWindows returns a list by value, so a window leaving the main window's own list
    // while closing does not disturb this loop.
    for (TDrawWindow* window : FMain.DocumentWindows()) {
        if (window->Session().FPaper.NetState == nsNetworking) window->close();
    }
}

INetDocument* TNetApp::CreateChild() {
    TDrawWindow* window = FMain.CreateChild(std::string());
    if (window == nullptr) return nullptr;
    // Both callbacks keep the bare window pointer. The map owns the document and drops it on
    // Destroying, so the returned pointer is valid only as long as the window.
    auto document = std::make_unique<TNetDocument>(
        window->Session(), [this, window] { PlaceSharedDocument(*window, FMain); },
        [this, window] {
            if (OnSharedDocument) OnSharedDocument(*window);
        });
    INetDocument* made = document.get();
    FDocuments[window] = std::move(document);
    QObject::connect(window, &TDrawWindow::Destroying, &FContext,
                     [this](TDrawWindow* gone) { WindowGone(gone); });
    return made;
}

void TNetApp::WindowGone(TDrawWindow* window) {
    FDocuments.erase(window);
}

// Gives the first networking window that was made by CreateChild. With three windows, the first
// not networking, the second networking without a map entry and the third networking with one, the
// third one's document is returned.
INetDocument* TNetApp::NetworkDocument() {
    for (TDrawWindow* window : FMain.DocumentWindows()) {
        if (window->Session().FPaper.NetState != nsNetworking) continue;
        const auto it = FDocuments.find(window);
        if (it != FDocuments.end()) return it->second.get();
    }
    return nullptr;
}

void TNetApp::SetUpdateMode(bool on) {
    FMain.SetUpdateMode(on);
}

void TNetApp::PostLobbyNotice(uint32_t message) {
    FApp.LobbyNotices().Post(message);
}

} // namespace velmora
