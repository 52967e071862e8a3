// The program as a copy the lobby launches: the network and chat windows on
// real sockets, with documents that only hold what the session does to them.
// It tells on its output "ready" once its first activation ran, "phase N" when
// the session's phase changes and "notice $60N" for each notice it posts.
#include "app/core/NetWindowSettings.h"
#include "app/ui/LobbyLaunchView.h"
#include "app/ui/LobbyNotices.h"
#include "app/ui/Main.h"
#include "app/ui/Program.h"
#include "app/ui/VelmoraApp.h"
#include "net/FakeNetDocument.h"
#include "net/QtNetDriver.h"
#include "net/ui/ChatWin.h"
#include "net/ui/NetWin.h"
#include "platform/Clock.h"

#include <QTimer>
#include <cstdio>
#include <memory>

using namespace velmora;

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class TDriverNetApp final : public INetApplication {
public:
    explicit TDriverNetApp(TVelmoraApp& app) : FApp(app) {}
    INetDocument* CreateChild() override { return FDocuments.CreateChild(); }
    INetDocument* NetworkDocument() override { return FDocuments.NetworkDocument(); }
    void SetUpdateMode(bool) override {}
    void PostLobbyNotice(uint32_t message) override {
        char text[16];
        std::snprintf(text, sizeof text, "$%03X", message);
        Say(std::string("notice ") + text);
        FApp.LobbyNotices().Post(message);
    }

private:
    TVelmoraApp& FApp;
    TFakeNetApplication FDocuments;
};

// The windows of a session, gone with the main window.
class TNetRig final : public QObject {
public:
    TNetRig(TVelmoraApp& app, TVLMain& main)
        : QObject(&main), FNetApp(app), FChat(FSession), FStore(app.Settings()),
          FNet(
              FSession, FNetApp, FChat, FStore, [] { return std::make_unique<TQtNetDriver>(); },
              SystemClock()),
          FLauncher(app.Services().Settings, app.Boxes(), FNet, FChat,
                    [this] { return FNetApp.NetworkDocument() != nullptr; }) {
        main.SetLobbyLauncher(&FLauncher);
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] {
            if (FSession.Phase == FPhase) return;
            FPhase = FSession.Phase;
            Say("phase " + std::to_string(FPhase));
        });
        poll->start(10);
    }

private:
    TNetSession FSession;
    TDriverNetApp FNetApp;
    TChatWindow FChat;
    TNetWindowSettings FStore;
    TNetWindow FNet;
    TLobbyLauncher FLauncher;
    int32_t FPhase = npOff;
};

} // namespace

int main(int argc, char** argv) {
    return RunVelmora(argc, argv, [](TVelmoraApp& app) {
        TVLMain& main = app.MainWindow();
        new TNetRig(app, main);
        auto* poll = new QTimer(&main);
        QObject::connect(poll, &QTimer::timeout, &main, [poll, &main] {
            if (!main.Logic().FirstActivationDone()) return;
            poll->stop();
            Say("ready");
        });
        poll->start(10);
    });
}
