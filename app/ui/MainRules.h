// The main window's update loop, pen input, keyboard shortcuts and tablet,
// over the application's windows: the tick's timers, the activation hooks
// (update mode, tablet context) and the key-downs of every window.
#pragma once

#include "app/core/DrawWinLogic.h"
#include "app/core/MainHooks.h"
#include "app/core/PenInput.h"
#include "app/core/Shortcuts.h"
#include "app/core/UpdateLoop.h"
#include "app/core/WinTab32.h"
#include "app/ui/DrawWindowLink.h"
#include "app/ui/MainToolWindows.h"
#include "app/ui/QtTablet.h"
#include "app/ui/TickDriver.h"

#include <QObject>

#include <memory>
#include <vector>

class QKeyEvent;

namespace velmora {

class TDrawWindow;
class TVelmoraApp;
class TVLMain;

class TMainRules final : public QObject, public IDrawWindows, public IPenInput {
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
    // The tick's network steps; none: no network session.
    void SetNetworkTick(INetworkTick* network) {
        FLoop.SetNetworkTick(network != nullptr ? *network : FNoNetwork);
    }

    // A key-down of any of the program's windows.
    void KeyDown(const QKeyEvent& event);

    // The document windows: a new one, the one being edited (or none), and
    // one that is about to go (still whole).
    void WindowOpened(TDrawWindow& window);
    void WindowActivated(TDrawWindow* window);
    void WindowClosing(TDrawWindow& window);

    // IDrawWindows
    IDrawWindow* ActiveDrawWindow() const override { return FActive; }
    std::vector<IDrawWindow*> DrawWindows() const override;
    TActiveTop ActiveTopLevel() const override;
    bool AppActive() const override;

    // IPenInput: the document windows' mouse road, for the active window.
    bool TabletInContext() const override;
    void PenMove(TDrawWinLogic& window, int32_t x, int32_t y, float pressure, float altitude,
                 bool fromScreen) override;
    void PenUp(TDrawWinLogic& window, int32_t x, int32_t y, float altitude,
               bool fromScreen) override;

private:
    void ApplicationStateChanged(Qt::ApplicationState state);
    TDrawWindowLink* LinkOf(const TDrawWindow* window) const;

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
    std::vector<std::unique_ptr<TDrawWindowLink>> FWindows;
    IDrawWindow* FActive = nullptr;
};

} // namespace velmora
