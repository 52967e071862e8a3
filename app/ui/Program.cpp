/*
 * Takes the one-copy lock or hands the first argument to the copy that holds it; only a copy that
 * goes on builds the QApplication, the listening server, the services and the windows, and then
 * runs the event loop. The locals depend on their order. They are destroyed in reverse, so the
 * application object goes before the server and the settings, boxes and screen it was given, and
 * the lock is let go only after the QApplication is gone.
 */
#include "app/ui/Program.h"

#include "app/core/Folders.h"
#include "app/core/HandOver.h"
#include "app/ui/Main.h"
#include "app/ui/QtMessageBoxes.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/VelmoraApp.h"
#include "platform/Clock.h"
#include "platform/QtScreen.h"
#include "platform/QtSettings.h"

#include <QApplication>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace velmora {

namespace {

// The path to hand over: absolute, or empty when there is none to give.
std::string HandOverArgument(const std::string& argument) {
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    // With an error code, current_path gives an empty folder on failure instead of throwing.
    const std::string path = HandOverPathOf(argument, ec ? std::string() : cwd);
    return IsAcceptableHandOverPath(path) ? path : std::string();
}

} // namespace

int RunVelmora(int argc, char** argv, const std::function<void(TVelmoraApp&)>& setUp) {
    // A write past a file-size limit then fails and is reported; it does not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string firstArgument = argc > 1 && argv[1] ? argv[1] : "";

    const std::string runtime = RuntimeFolder();
    std::optional<TInstanceLock> lock;
    // Stays false without a runtime folder, or when the lock fails for another reason than being
    // held; the program then runs but does not listen.
    bool guarded = false;
    if (!runtime.empty()) {
        lock.emplace(runtime);
        switch (
            ClaimOrHandOver(*lock, HandOverSocketPath(runtime), HandOverArgument(firstArgument))) {
        case TStartRole::First:
            guarded = true;
            break;
        case TStartRole::Unguarded:
            break;
        case TStartRole::HandedOver:
        case TStartRole::NoAnswer:
            return 0;
        }
    }
    if (!guarded) std::fprintf(stderr, "velmora: runs without the one-copy lock\n");

    QApplication qapp(argc, argv);
    // Closing the last window does not end the loop; the main window's Closed signal does, through
    // the queued quit below.
    qapp.setQuitOnLastWindowClosed(false);
    // Listening before any window exists: a copy started meanwhile keeps its file.
    THandOverServer server;
    // Listen removes whatever socket lies at the path, so only the holder of the lock may get that
    // far.
    if (guarded && !server.Listen(HandOverSocketPath(runtime)))
        std::fprintf(stderr, "velmora: cannot listen for a second copy\n");

    TQtSettings settings;
    TQtMessageBoxes boxes(ApplicationTitle);
    TQtScreenMetrics screen;
    const TAppServices services{
        settings,
        boxes,
        SystemClock(),
        screen,
        DataFolderUnder(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()),
        QCoreApplication::applicationFilePath().toStdString(),
        QCoreApplication::applicationDirPath().toStdString(),
        firstArgument,
        TLocaleEnvironment::FromProcess(),
    };
    TVelmoraApp app(services);
    app.CreateWindows();
    TVLMain& main = app.MainWindow();
    QObject::connect(
        &server, &THandOverServer::Received, &main,
        [&main](const std::string& path) { main.Logic().ReceiveHandOver(path); },
        Qt::QueuedConnection);
    // Queued: a transport the launch replaces is never freed inside its own signal.
    QObject::connect(&server, &THandOverServer::LaunchReceived, &main, &TVLMain::WMLobbyLaunch,
                     Qt::QueuedConnection);
    QObject::connect(&main, &TVLMain::Closed, &qapp, &QCoreApplication::quit, Qt::QueuedConnection);
    if (setUp) setUp(app);
    main.show();
    app.ShowToolWindows();
    return qapp.exec();
}

} // namespace velmora
