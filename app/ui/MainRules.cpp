#include "app/ui/MainRules.h"

#include "app/ui/ColorWin.h"
#include "app/ui/Main.h"
#include "app/ui/PenWin2.h"
#include "app/ui/ToolsWin.h"
#include "app/ui/VelmoraApp.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace velmora {

TMainRules::TMainRules(TVelmoraApp& app, TVLMain& main)
    : FApp(app), FMain(main), FToolWindows(app), FDriver([this] { FLoop.UpdateTick(); }, this),
      FShortcuts(main.Logic(), app.Stroke(), app.Settings(), app.Clock(), app.Keys(),
                 app.CursorPos(), *this, FToolWindows, app.ToolsWindow().ToolMode()),
      FPen(main.Logic(), app.Stroke(), app.Clock(), app.Keys(), *this, FToolWindows,
           app.ToolsWindow().ToolMode()),
      FLoop(main.Logic(), app.Stroke(), app.Texts(), app.Clock(), app.Keys(), *this, FToolWindows,
            app.ToolsWindow().ToolMode(), FShortcuts, FNoNetwork, FDriver),
      FTablet(FWinTab, &main,
              [this](bool packetRead) { FPen.TabletMessage(FWinTab, packetRead); }) {
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &TMainRules::ApplicationStateChanged);
    connect(&main, &TVLMain::Closed, this, [this] { FWinTab.CloseContext(); });
    // Made while the application is already active: no activation will come.
    if (AppActive()) {
        FWinTab.OpenContext(&FMain);
        FLoop.SetUpdateMode(true);
    }
}

TMainRules::~TMainRules() {
    FDriver.SetDrive(TTickDrive::Off);
    FWinTab.CloseContext();
}

void TMainRules::ApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        FWinTab.OpenContext(&FMain);
        return;
    }
    // An open stroke would block every edit of its window.
    FPen.EndOpenStroke();
    FWinTab.CloseContext();
}

void TMainRules::KeyDown(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    FShortcuts.HandleShortcutKey(KeyPressOf(event.key(), mods.testFlag(Qt::KeypadModifier),
                                            mods.testFlag(Qt::ControlModifier),
                                            mods.testFlag(Qt::AltModifier), event.isAutoRepeat()));
}

void TMainRules::WindowOpened(IDrawWindow& window) {
    FWindows.push_back(&window);
}

void TMainRules::WindowActivated(IDrawWindow* window) {
    FActive = window;
}

void TMainRules::WindowClosing(IDrawWindow& window) {
    FPen.WindowClosing(window);
    FLoop.WindowClosing(window);
    std::erase(FWindows, &window);
    if (FActive == &window) FActive = nullptr;
    FLoop.WindowClosed();
}

TActiveTop TMainRules::ActiveTopLevel() const {
    const QWidget* active = QApplication::activeWindow();
    if (active == nullptr) return TActiveTop::Other;
    if (active == &FMain) return TActiveTop::Main;
    if (active == &FApp.ToolsWindow() || active == &FApp.PenWindow() ||
        active == &FApp.ColorWindow())
        return TActiveTop::ToolWindow;
    return TActiveTop::Other;
}

bool TMainRules::AppActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace velmora
