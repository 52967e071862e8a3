/*
 * Routes key-downs, pen input and application activation to the shortcut, pen and update-loop
 * objects, which share the same tool windows and tool mode. A document window is represented by a
 * link owned here: opening adds it, activation looks it up, closing destroys it. WindowOpened
 * therefore has to come before WindowActivated for the same window, or no window counts as active.
 * The constructor installs callbacks in the main window and other parts of the application, and
 * the destructor takes them out again.
 */
#include "app/ui/MainRules.h"

#include "app/ui/ColorWin.h"
#include "app/ui/EnvWin.h"
#include "app/ui/LayerWin.h"
#include "app/ui/Main.h"
#include "app/ui/PenWin2.h"
#include "app/ui/PreviewWin.h"
#include "app/ui/ToolsWin.h"
#include "app/ui/VelmoraApp.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace velmora {

// Members are built in the order of their declaration. The driver's callback reaches into FLoop,
// which is built after it, so no tick may arrive before the constructor's body. FLoop in turn is
// given the shortcuts, the empty network tick and the driver, which exist by then.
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
    TDrawWinServices& services = main.DrawServices();
    services.PenInput = this;
    services.BrushColorChanged = [this] { FToolWindows.ColorShow(FApp.Stroke().Color); };
    services.RedrawBrushWindow = [this] { FToolWindows.BrushRedraw(FApp.Stroke(), true); };
    main.ShortcutKeyDown = [this](const QKeyEvent& key) { KeyDown(key); };
    // The rectangle goes to a context that does not use it.
    app.EnvWindow().ReopenTablet = [this](const TTabletCorrection&) {
        // With Available at 0 the context is neither closed nor opened.
        if (FWinTab.Available == 0) return;
        FWinTab.CloseContext();
        FWinTab.OpenContext(&FMain);
    };
    // Made while the application is already active: no activation will come.
    if (AppActive()) {
        FWinTab.OpenContext(&FMain);
        FLoop.SetUpdateMode(true);
    }
}

TMainRules::~TMainRules() {
    // The callbacks capture this object, while the windows that hold them are only referenced here
    // and may live longer, so each one is emptied.
    TDrawWinServices& services = FMain.DrawServices();
    services.PenInput = nullptr;
    services.BrushColorChanged = nullptr;
    services.RedrawBrushWindow = nullptr;
    FMain.ShortcutKeyDown = nullptr;
    FApp.EnvWindow().ReopenTablet = nullptr;
    // FLoop is destroyed before FDriver, whose callback calls it, so the ticks are switched off
    // while both still exist.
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

// Compares addresses, so null or a window that was never opened here gives null.
TDrawWindowLink* TMainRules::LinkOf(const TDrawWindow* window) const {
    for (const auto& link : FWindows)
        if (&link->Window() == window) return link.get();
    return nullptr;
}

void TMainRules::WindowOpened(TDrawWindow& window) {
    FWindows.push_back(std::make_unique<TDrawWindowLink>(window));
}

void TMainRules::WindowActivated(TDrawWindow* window) {
    // A window without a link also leaves FActive null, but the redraw below depends on the
    // argument and runs only when that is null.
    FActive = LinkOf(window);
    // No tick follows without a window: the brush and colour windows show
    // no document (scale 1, white paper) at once.
    if (window == nullptr) {
        FToolWindows.BrushRedraw(FApp.Stroke(), false);
        FToolWindows.ColorRedraw(FApp.Stroke().Color);
    }
}

// The pen and the loop are told first, while the link is still alive; FActive is cleared before
// the link is destroyed so that it never dangles. A second call for the same window finds no link
// and does nothing.
void TMainRules::WindowClosing(TDrawWindow& window) {
    TDrawWindowLink* link = LinkOf(&window);
    if (link == nullptr) return;
    FPen.WindowClosing(*link);
    FLoop.WindowClosing(*link);
    if (FActive == link) FActive = nullptr;
    std::erase_if(FWindows, [link](const auto& l) { return l.get() == link; });
}

// The pointers are borrowed from FWindows, in the order of opening; each one is valid only until
// WindowClosing for its window.
std::vector<IDrawWindow*> TMainRules::DrawWindows() const {
    std::vector<IDrawWindow*> windows;
    for (const auto& link : FWindows) windows.push_back(link.get());
    return windows;
}

bool TMainRules::TabletInContext() const {
    return FWinTab.Available != 0 && FWinTab.InContext != 0;
}

// The window argument is dropped here and in PenUp: the pen object finds its window through the
// IDrawWindows interface it was given.
void TMainRules::PenMove(TDrawWinLogic&, int32_t x, int32_t y, float pressure, float altitude,
                         bool fromScreen) {
    FPen.PenMove(x, y, pressure, altitude, fromScreen);
}

void TMainRules::PenUp(TDrawWinLogic&, int32_t x, int32_t y, float altitude, bool fromScreen) {
    FPen.PenUp(x, y, altitude, fromScreen);
}

// A document window sits inside the main window and is not a top-level window itself, so editing
// one gives Main. No active window, or one outside this list such as a dialog, gives Other.
TActiveTop TMainRules::ActiveTopLevel() const {
    const QWidget* active = QApplication::activeWindow();
    if (active == nullptr) return TActiveTop::Other;
    if (active == &FMain) return TActiveTop::Main;
    if (active == &FApp.ToolsWindow() || active == &FApp.PenWindow() ||
        active == &FApp.ColorWindow() || active == &FApp.LayerWindow() ||
        active == &FApp.PreviewWindow())
        return TActiveTop::ToolWindow;
    return TActiveTop::Other;
}

bool TMainRules::AppActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace velmora
