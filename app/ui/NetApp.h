// The network session of the run and the application side of it: the session
// record, the chat and network windows, the lobby's launch, the Network menu's
// client and end items, and what the network windows ask of the application
// (the shared document window, the update loop, the lobby's notices).
//
// The close of a networked document window reaches the session through
// Session(), Controller() and View(), and this object as the application
// whose PostLobbyNotice tells the lobby; the event exchange takes the shared
// window up in OnSharedDocument.
#pragma once

#include "app/core/NetDocument.h"
#include "net/JoinController.h"
#include "net/NetSession.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace velmora {

class TChatWindow;
class TDrawWindow;
class TLobbyLauncher;
class TNetTexts;
class TNetWindow;
class TNetWindowSettings;
class TVelmoraApp;
class TVLMain;

class TNetApp final : public INetApplication {
public:
    // The chat window, then the network window, both hidden; the main
    // window's launcher and Network menu commands. drivers makes each
    // session's sockets.
    TNetApp(TVelmoraApp& app, TVLMain& main, TJoinController::TDriverFactory drivers);
    // The transport first, then the windows (the network window writes its
    // kept values).
    ~TNetApp() override;
    TNetApp(const TNetApp&) = delete;
    TNetApp& operator=(const TNetApp&) = delete;

    TNetSession& Session() { return FSession; }
    const TNetSession& Session() const { return FSession; }
    TChatWindow& ChatWindow() { return *FChat; }
    TNetWindow& NetWindow() { return *FNet; }
    TJoinController& Controller();
    // The chat window's lines and the network window's controls, as the
    // session drives them.
    INetView& View();

    // Runs for the shared document window whenever its exchange is reset
    // (once its recorders are cleared, the session's socket existing): where
    // the event exchange takes the window up.
    std::function<void(TDrawWindow& window)> OnSharedDocument;

    // TVLMain.IsAnyNetworked: an active document window exists and some
    // document window's document is in the network session.
    bool IsAnyNetworked() const;
    // The Network menu's commands.
    void NetClientItemClick();
    void NetFinishItemClick();

    // INetApplication
    INetDocument* CreateChild() override;
    INetDocument* NetworkDocument() override;
    void SetUpdateMode(bool on) override;
    void PostLobbyNotice(uint32_t message) override;

private:
    void DefineCommands();
    void WindowGone(TDrawWindow* window);

    TVelmoraApp& FApp;
    TVLMain& FMain;
    TNetSession FSession;
    std::unique_ptr<TNetWindowSettings> FStore;
    std::unique_ptr<TChatWindow> FChat;
    std::unique_ptr<TNetWindow> FNet;
    std::unique_ptr<TNetTexts> FTexts;
    std::unique_ptr<TLobbyLauncher> FLauncher;
    // The windows CreateChild made, with the network windows' view of them.
    std::map<TDrawWindow*, std::unique_ptr<INetDocument>> FDocuments;
    // What the windows' and menus' notices reach here through; gone first.
    QObject FContext;
};

} // namespace velmora
