// The main window's update loop, pen input, keyboard shortcuts and tablet,
// over the application's windows: the tick's timers, the activation hooks
// (update mode, tablet context) and the key-downs of every window.
#pragma once

#include "app/core/MainHooks.h"
#include "app/core/PenInput.h"
#include "app/core/Shortcuts.h"
#include "app/core/UpdateLoop.h"
#include "app/core/WinTab32.h"
#include "app/ui/MainToolWindows.h"
#include "app/ui/QtTablet.h"
#include "app/ui/TickDriver.h"

#include <QObject>

#include <vector>

class QKeyEvent;

namespace velmora {

class TVelmoraApp;
class TVLMain;

class TMainRules final : public QObject, public IDrawWindows {
    Q_OBJECT
public:
    // Every window of the application must exist.
    TMainRules(TVelmoraApp& app, TVLMain& main);
    ~TMainRules() override;

    TUpdateLoop& Loop() { return FLoop; }
    TPenInput& Pen() { return FPen; }
    TShortcutKeys& Shortcuts() { return FShortcuts; }
    TWinTab32& WinTab() { return FWinTab; }
    TQtTickDriver& Driver() { return FDriver; }

    // A key-down of any of the program's windows.
    void KeyDown(const QKeyEvent& event);

    // The document windows: a new one, the one being edited (or none), and
    // one that is about to go (still whole).
    void WindowOpened(IDrawWindow& window);
    void WindowActivated(IDrawWindow* window);
    void WindowClosing(IDrawWindow& window);

    // IDrawWindows
    IDrawWindow* ActiveDrawWindow() const override { return FActive; }
    std::vector<IDrawWindow*> DrawWindows() const override { return FWindows; }
    TActiveTop ActiveTopLevel() const override;
    bool AppActive() const override;

private:
    void ApplicationStateChanged(Qt::ApplicationState state);

    TVelmoraApp& FApp;
    TVLMain& FMain;
    TWinTab32 FWinTab;
    TMainToolWindows FToolWindows;
    TNoNetworkTick FNoNetwork;
    TQtTickDriver FDriver;
    TShortcutKeys FShortcuts;
    TPenInput FPen;
    TUpdateLoop FLoop;
    TQtTablet FTablet;
    std::vector<IDrawWindow*> FWindows;
    IDrawWindow* FActive = nullptr;
};

} // namespace velmora
