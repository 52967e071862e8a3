// The main window TVLMain: the MDI frame of the document windows with the menu
// bar and the status bar.
#pragma once

#include "app/core/CanvasHost.h"
#include "app/core/Commands.h"
#include "app/core/DrawWinLogic.h"
#include "app/core/EditCommands.h"
#include "app/core/FileCommands.h"
#include "app/core/Localize.h"
#include "app/core/MainLogic.h"
#include "app/core/PanelHost.h"
#include "app/ui/MainPanelHost.h"

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;
class QMdiArea;

namespace velmora {

class IPictureClipboard;
class TDrawWindow;
class TLobbyLauncher;
class TNewWindow;
class TResoWindow;
class TSizeWindow;
class TQtFileChooser;
class TVelmoraApp;

inline constexpr char MainWindowCaption[] = "Velmora1.1 - b68";

class TVLMain : public QMainWindow, public IMainShell, public IDocumentHost {
    Q_OBJECT
public:
    // Creation: placement, cursors, hooks, the settings through the schema.
    explicit TVLMain(TVelmoraApp& app);
    ~TVLMain() override;

    TVLMainLogic& Logic() { return FLogic; }
    // The commands of the menu items (and, through them, of the shortcuts).
    TCommands& Commands() { return FCommands; }
    // The file commands of the File menu, the capture and the openers.
    TFileCommands& Files() { return *FFiles; }
    // The Edit and View menus' document commands.
    TEditCommands& Edits() { return *FEdits; }
    // The canvas dialogs, made once with the window.
    TNewWindow& NewWindow() { return *FNewWindow; }
    TSizeWindow& SizeWindow() { return *FSizeWindow; }
    TResoWindow& ResoWindow() { return *FResoWindow; }
    // Opens a web page address in the system's browser.
    std::function<void(const std::string& address)> OpenWebPage;

    // The document window being edited, or none. It stays while a tool window
    // has the focus; when it closes, the most recently active other one follows.
    TDrawWindow* ActiveChild() const;
    std::vector<TDrawWindow*> DocumentWindows() const;
    // A new document window with the caption; it becomes the active child.
    // Without a session it holds a document without a canvas.
    TDrawWindow* CreateChild(const std::string& name);
    IFileDocWindow& CreateChild(std::unique_ptr<TDocSession> session,
                                const std::string& caption) override;
    // Destroys every document window without its own close question.
    void DestroyDocumentWindows();

    // The network session's layers per member; 1 without a session.
    int32_t LayersPerMember() const;
    // The main window as the preview and layer list windows see it.
    IPanelHost& PanelHost() { return FPanelHost; }

    // What the document windows share; the pen input connects here.
    TDrawWinServices& DrawServices() { return FDrawServices; }
    // Where the document windows send their key-downs: the shortcut
    // dispatcher. Empty: nowhere.
    std::function<void(const QKeyEvent&)> ShortcutKeyDown;

    // Recomputes every menu item's enabled state and check mark.
    void UpdateMenuItems();
    QAction* MenuItem(std::string_view id) const;
    QMenu* Menu(std::string_view id) const;
    // Window1Click: the tool windows' check marks and the list of the
    // document windows at the end of the Window menu.
    void Window1Click();
    // The minimised document windows in a row along the bottom of the area.
    void ArrangeIcons();
    // The status bar shows the application's current hint.
    void AppHint(const QString& hint);

    // The lobby's launch message; nothing happens before the network windows
    // gave their launcher.
    void WMLobbyLaunch();
    void SetLobbyLauncher(TLobbyLauncher* launcher) { FLobbyLauncher = launcher; }

    QMdiArea* MdiArea = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QStatusBar* StatusBar = nullptr;

    // IMainShell
    int DocumentWindowCount() const override;
    void ApplyLanguage(uint8_t language) override;
    void LanguageChecksChanged() override;
    void SelectBrushTool(uint8_t kind) override;
    bool OpenFileByExt(const std::string& path) override;
    void NameOpenedDocumentNoname() override;
    void ActivateMainWindow() override;
    void ClearPreview() override;
    void SetUpdateMode(bool on) override;
    void RaiseAndRestore() override;
    void SetCaption(const std::string& caption) override;

    // IDocumentHost
    IFileDocWindow* ActiveDocument() override;
    void UpdatePreview() override;
    void DrawLayerList() override;
    void SetBusy(bool busy) override;
    void ReplayStarted() override;
    int32_t JpegQuality() const override;

signals:
    // The close was confirmed; nothing of it has happened yet.
    void CloseConfirmed();
    // The close was confirmed and the main window's settings are written.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void DefineCommands();
    void DefineEditCommands();
    void DefineWindowCommands();
    void ShowToolChecks();
    void ApplyCaptions(std::span<const TCaptionRow> rows);
    void ApplyPlacement();
    TClosingPlacement ClosingPlacement() const;
    void FirstActivation();
    void DocumentGone(TDrawWindow* window);
    // The active document window changed: the tool state follows it.
    void SetActiveChild(TDrawWindow* child);
    TDrawWindow* AddChild(std::unique_ptr<TDocSession> session, const std::string& caption);

    TVelmoraApp& FApp;
    TVLMainLogic FLogic;
    TDrawWinServices FDrawServices;
    TCommands FCommands;
    std::unique_ptr<TQtFileChooser> FChooser;
    std::unique_ptr<TFileCommands> FFiles;
    TMainPanelHost FPanelHost{*this};
    std::unique_ptr<IPictureClipboard> FClipboard;
    std::unique_ptr<TEditCommands> FEdits;
    TDocumentCanvasHost FCanvasHost{*this};
    std::unique_ptr<TNewWindow> FNewWindow;
    std::unique_ptr<TSizeWindow> FSizeWindow;
    std::unique_ptr<TResoWindow> FResoWindow;
    // The Window menu's entries for the document windows, its separator first.
    std::vector<QAction*> FWindowList;
    std::map<std::string, QAction*, std::less<>> FItems;
    std::map<std::string, QMenu*, std::less<>> FMenus;
    // The document windows in creation order; each leaves the list as its
    // destruction begins.
    std::vector<TDrawWindow*> FDocuments;
    TDrawWindow* FActiveChild = nullptr;
    TLobbyLauncher* FLobbyLauncher = nullptr;
    bool FShown = false;
    TLanguageHook FMenuHook;
    TLanguageHook FHelpMenuHook;
};

} // namespace velmora
