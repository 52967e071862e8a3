/*
 * Runs the application's main window: its menus, document windows, file drops, placement and
 * closing. The constructor wires the services first, then builds the menus from a table and binds
 * item ids to functions in FCommands; a triggered item runs its id there, and UpdateMenuItems then
 * refreshes the enabled and checked states. FDocuments lists the open document windows and
 * FActiveChild points to the active one; AddChild, SetActiveChild and DocumentGone keep the two in
 * step. Questions of settings, language and closing go to FLogic.
 */
#include "app/ui/Main.h"

#include "app/core/Folders.h"
#include "app/core/MainMenu.h"
#include "app/core/ToolMode.h"
#include "app/core/WebPages.h"
#include "app/ui/ColorWin.h"
#include "app/ui/Cursors.h"
#include "app/ui/DrawWin.h"
#include "app/ui/EnvWin.h"
#include "app/ui/EzHelpWin.h"
#include "app/ui/FileChooser.h"
#include "app/ui/Hourglass.h"
#include "app/ui/LayerWin.h"
#include "app/ui/LobbyLaunchView.h"
#include "app/ui/MainRules.h"
#include "app/ui/NetApp.h"
#include "app/ui/NewWin.h"
#include "app/ui/PenWin2.h"
#include "app/ui/PreviewWin.h"
#include "app/ui/QtPictureClipboard.h"
#include "app/ui/ResoWin.h"
#include "app/ui/SizeWin.h"
#include "app/ui/ToolsWin.h"
#include "app/ui/VelmoraApp.h"
#include "engine/Stroke.h"
#include "platform/Clock.h"
#include "platform/Screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QUrl>
#include <algorithm>

namespace velmora {

namespace {

QString Qs(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

TVLMain::TVLMain(TVelmoraApp& app)
    : FApp(app), FLogic(app.Settings(), app.Texts(), app.Stroke(), app.Boxes(), app.Clock(), *this),
      FDrawServices(app.Stroke(), app.Clock(), app.CursorPos(), app.Screen(), app.Boxes(),
                    app.Texts()) {
    setObjectName(QStringLiteral("VLMain"));
    setWindowTitle(Qs(MainWindowCaption));
    setAttribute(Qt::WA_InputMethodEnabled, false);
    resize(MainWindowWidth, MainWindowHeight);

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setAttribute(Qt::WA_InputMethodEnabled, false);
    setCentralWidget(MdiArea);
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(true);

    // The drawing cursor may come from the user's own cursor file.
    FApp.Cursors().LoadCursorFile({FApp.Services().ProgramFolder, FApp.Services().DataFolder});

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    // FShown holds FirstActivation back until the window has been shown. showEvent
                    // queues the same call as well, so FLogic may receive it more than once.
                    if (FShown) FirstActivation();
                    FLogic.AppActivate();
                } else {
                    FLogic.AppDeactivate();
                }
            });
    // Set on the application, not on this window, so eventFilter sees the events of other widgets
    // too. MdiArea and StatusBar, which it uses, exist by now.
    qApp->installEventFilter(this);
    // Qt also sends this signal with a null window, when no subwindow is active any more. The
    // active child is then left as it is and only the menus are refreshed; DocumentGone picks the
    // successor of a closed document.
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (auto* child = qobject_cast<TDrawWindow*>(window)) SetActiveChild(child);
        UpdateMenuItems();
    });
    FDrawServices.SetUpdateMode = [this](bool on) { SetUpdateMode(on); };
    // The preview and layer callbacks test for the tool windows at each call and not here, since
    // those windows need not exist yet.
    FDrawServices.ClearPreview = [this] { ClearPreview(); };
    FDrawServices.UpdatePreview = [this] {
        if (FApp.HasToolWindows()) FApp.PreviewWindow().UpdatePreview();
    };
    FDrawServices.ClearLayerList = [this] {
        if (FApp.HasToolWindows()) FApp.LayerWindow().ClearList();
    };

    setAcceptDrops(true);
    FChooser = std::make_unique<TQtFileChooser>(this);
    IFileChooser& chooser = app.Services().Chooser ? *app.Services().Chooser : *FChooser;
    FFiles = std::make_unique<TFileCommands>(TFileServices{
        app.Settings(), app.Texts(), app.Boxes(), chooser, *this, app.Clock(), app.Stroke(),
        QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
            .toStdString(),
        [] {
            const QDate today = QDate::currentDate();
            return TDate{today.year(), today.month(), today.day()};
        }});
    FLogic.Create(FApp.Services().ProgramPath, FApp.Services().DataFolder);
    FClipboard = std::make_unique<TQtPictureClipboard>();
    FEdits = std::make_unique<TEditCommands>(TEditServices{
        app.Texts(), app.Boxes(), *FClipboard, *this, app.Stroke(),
        [this](IFileDocWindow& window, bool refit) { FFiles->RefreshDocument(window, refit); },
        [this](uint32_t colour) {
            if (FApp.HasToolWindows()) FApp.ColorWindow().Core().Redraw(false, colour);
        }});
    FNewWindow = std::make_unique<TNewWindow>(app.Texts(), app.Settings(), FCanvasHost, this);
    FSizeWindow = std::make_unique<TSizeWindow>(app.Texts(), FCanvasHost, this);
    FResoWindow = std::make_unique<TResoWindow>(app.Texts(), FCanvasHost, this);
    OpenWebPage = [](const std::string& address) {
        // An address that does not parse strictly, or whose scheme is neither http nor https, is
        // dropped without a message; a file URL, though valid, opens nothing.
        const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
        if (url.isValid() &&
            (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            QDesktopServices::openUrl(url);
    };

    // The order matters: DefineCommands connects to menus by id, so BuildMenus must have filled
    // FMenus, and UpdateMenuItems at the end asks the commands for their states.
    BuildMenus();
    DefineCommands();
    FMenuHook = FApp.Texts().AddHook(TTextSection::MainMenu,
                                     [this](const TLocalize&, auto rows) { ApplyCaptions(rows); });
    FHelpMenuHook = FApp.Texts().AddHook(
        TTextSection::HelpMenu, [this](const TLocalize&, auto rows) { ApplyCaptions(rows); });
    ApplyPlacement();
    UpdateMenuItems();
}

TVLMain::~TVLMain() {
    // Removed first, so that no event reaches eventFilter during the teardown. The documents are
    // then deleted here and not left to Qt's child cleanup, because their Destroying signal runs
    // DocumentGone, which needs FDocuments and FActiveChild still alive.
    qApp->removeEventFilter(this);
    DestroyDocumentWindows();
}

void TVLMain::BuildMenus() {
    const TLocalize& texts = FApp.Texts();
    // Menus and items are stored under their table ids in FMenus and FItems; commands, captions
    // and check marks find them by these ids later. Separators get no entry.
    for (const TMenuDef& def : MainMenuTable()) {
        QMenu* menu = MainMenu1->addMenu(Qs(texts.Caption(def.Caption)));
        menu->setObjectName(QString::fromUtf8(def.Id.data(), qsizetype(def.Id.size())));
        FMenus.emplace(std::string(def.Id), menu);
        for (const TMenuItemDef& item : def.Items) {
            if (item.Separator()) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(Qs(texts.Caption(item.Caption)));
            const std::string id(item.Id);
            action->setObjectName(QString::fromStdString(id));
            action->setCheckable(item.Checkable);
            if (!item.Shortcut.empty())
                action->setShortcut(QKeySequence(
                    QString::fromUtf8(item.Shortcut.data(), qsizetype(item.Shortcut.size()))));
            // The command is looked up by id when the item is triggered, so items can be built
            // before DefineCommands has run. The refresh afterwards also corrects the check mark
            // that Qt flips by itself on a checkable item.
            connect(action, &QAction::triggered, this, [this, id] {
                FCommands.Run(id);
                UpdateMenuItems();
            });
            FItems.emplace(id, action);
        }
    }
}

void TVLMain::DefineCommands() {
    FCommands.Define("FileExitItem", [this] { close(); });
    FCommands.Define("EnvWinItem", [this] { FApp.EnvWindow().Execute(); });
    TFileCommands& files = *FFiles;
    FCommands.Define("FileOpenItem", [&files] { files.FileOpenItemClick(); });
    // The first function runs the command, the second tells whether it may run. The first uses
    // FActiveChild untested, so it depends on the second being true.
    FCommands.Define(
        "FileCloseItem", [this] { FActiveChild->close(); },
        [this] { return FActiveChild != nullptr; });
    // Turns one flag of the file menu state into a condition: may(&TFileMenuState::Save) yields a
    // function that returns files.FileMenuState().Save. The state is asked for anew each time, so
    // the answer is no snapshot from start-up.
    const auto may = [&files](bool TFileMenuState::*item) {
        return [&files, item] { return files.FileMenuState().*item; };
    };
    FCommands.Define(
        "FileSaveItem", [&files] { files.FileSaveItemClick(); }, may(&TFileMenuState::Save));
    FCommands.Define(
        "FileSaveAsItem", [&files] { files.FileSaveAsItemClick(); }, may(&TFileMenuState::Save));
    FCommands.Define(
        "FileSaveCopyItem", [&files] { files.FileSaveCopyItemClick(); },
        may(&TFileMenuState::Save));
    FCommands.Define("EventImportItem", [&files] { files.EventImportItemClick(); });
    FCommands.Define(
        "EventExportItem", [&files] { files.EventExportItemClick(); },
        may(&TFileMenuState::EventExport));
    FCommands.Define(
        "EventExportLockItem", [&files] { files.EventExportLockItemClick(); },
        may(&TFileMenuState::ProtectedExport));
    FCommands.Define("CaptureSaveItem", [&files] { files.CaptureSaveItemClick(); });
    // File1Click: the items follow the active document whenever the menu opens.
    connect(Menu("File1"), &QMenu::aboutToShow, this, [this] { UpdateMenuItems(); });
    FCommands.Define("EventWaitItem", [this] { FLogic.ToggleEventWait(); });
    FCommands.Define("JapaneseItem", [this] { FLogic.SelectLanguage(LangJapanese); });
    FCommands.Define("EnglishItem", [this] { FLogic.SelectLanguage(LangEnglish); });
    FCommands.Define("N24", [this] { FApp.EzHelpWindow().show(); });
    FCommands.Define("FileNewItem", [this] { FNewWindow->Execute(); });
    DefineEditCommands();
    DefineWindowCommands();
    const auto page = [this](TWebPage which) {
        FCommands.Define(
            which == TWebPage::Home ? "NetHomepageItem" : "NetUploadItem",
            [this, which] {
                if (const auto address = WebPageAddress(FApp.Settings(), which))
                    OpenWebPage(*address);
            },
            [this, which] { return WebPageAddress(FApp.Settings(), which).has_value(); });
    };
    page(TWebPage::Home);
    page(TWebPage::Upload);
}

void TVLMain::DefineEditCommands() {
    TEditCommands& edits = *FEdits;
    const auto state = [&edits](bool TEditMenuState::*item) {
        return [&edits, item] { return edits.MenuState().*item; };
    };
    FCommands.Define(
        "UndoItem", [this] { FActiveChild->UndoActiveLayer(); }, state(&TEditMenuState::Undo));
    FCommands.Define(
        "CopyItem", [&edits] { edits.CopyItemClick(); }, state(&TEditMenuState::Copy));
    FCommands.Define(
        "PasteItem", [&edits] { edits.PasteItemClick(); }, state(&TEditMenuState::Canvas));
    FCommands.Define(
        "PaperResizeItem", [this] { FSizeWindow->Execute(); }, state(&TEditMenuState::Canvas));
    FCommands.Define(
        "PaperResolutionItem", [this] { FResoWindow->Execute(); }, state(&TEditMenuState::Canvas));
    FCommands.Define(
        "PaperColorItem", [&edits] { edits.PaperColorItemClick(); },
        state(&TEditMenuState::Canvas));
    constexpr std::pair<const char*, TPictureOp> ops[] = {
        {"VFlipItem", TPictureOp::FlipVertical},      {"HFlipItem", TPictureOp::FlipHorizontal},
        {"Rotate180Item", TPictureOp::Rotate180},     {"NegaPosiItem", TPictureOp::Negate},
        {"RotateRightItem", TPictureOp::RotateRight}, {"RotateLeftItem", TPictureOp::RotateLeft},
    };
    // The capture op = op gives each command its own copy, so VFlipItem keeps FlipVertical after
    // the loop has moved on.
    for (const auto& [id, op] : ops)
        FCommands.Define(
            id, [&edits, op = op] { edits.PictureOpItemClick(op); },
            state(&TEditMenuState::Canvas));
    const auto active = [this] { return FActiveChild != nullptr; };
    FCommands.Define(
        "ZoomInItem", [this] { ZoomAtViewCenter(FActiveChild->Logic(), true); }, active);
    FCommands.Define(
        "ZoomOutItem", [this] { ZoomAtViewCenter(FActiveChild->Logic(), false); }, active);
    FCommands.Define(
        "EventStopItem", [&edits] { edits.EventStopItemClick(); },
        state(&TEditMenuState::StopReplay));
    // Edit1Click and Show1Click: the items follow the active document.
    connect(Menu("Edit1"), &QMenu::aboutToShow, this, [this] { UpdateMenuItems(); });
    connect(Menu("Show1"), &QMenu::aboutToShow, this, [this] { UpdateMenuItems(); });
}

void TVLMain::DefineWindowCommands() {
    FCommands.Define("WindowCascadeItem", [this] { MdiArea->cascadeSubWindows(); });
    FCommands.Define("WindowTileItem", [this] { MdiArea->tileSubWindows(); });
    FCommands.Define("WindowArrangeItem", [this] { ArrangeIcons(); });
    FCommands.Define("WindowMinimizeItem", [this] {
        const std::vector<TDrawWindow*> windows = DocumentWindows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->showMinimized();
    });
    const auto tools = [this] { return FApp.HasToolWindows(); };
    FCommands.Define(
        "ShowAllToolItem",
        [this] {
            FApp.ColorWindow().show();
            FApp.PenWindow().show();
            FApp.PreviewWindow().show();
            FApp.LayerWindow().show();
        },
        tools);
    FCommands.Define(
        "DefaultToolPosItem",
        [this] {
            FApp.PenWindow().SetDefaultPosition();
            FApp.ColorWindow().SetDefaultPosition();
            FApp.LayerWindow().SetDefaultPosition();
            FApp.PreviewWindow().SetDefaultPosition();
            FApp.ToolsWindow().SetDefaultPosition();
        },
        tools);
    // The window is passed as a function and not as a reference, because it is fetched only when
    // the command runs; the tool windows need not exist while the commands are being defined.
    const auto toggle = [this, tools](const char* id, QWidget& (*window)(TVelmoraApp&)) {
        FCommands.Define(
            id,
            [this, window] {
                QWidget& w = window(FApp);
                w.setVisible(!w.isVisible());
            },
            tools);
    };
    toggle("ToolWinItem", [](TVelmoraApp& a) -> QWidget& { return a.ToolsWindow(); });
    toggle("ColorWinItem", [](TVelmoraApp& a) -> QWidget& { return a.ColorWindow(); });
    toggle("BrushWinItem", [](TVelmoraApp& a) -> QWidget& { return a.PenWindow(); });
    toggle("PreviewWinItem", [](TVelmoraApp& a) -> QWidget& { return a.PreviewWindow(); });
    toggle("LayerWinItem", [](TVelmoraApp& a) -> QWidget& { return a.LayerWindow(); });
    connect(Menu("Window1"), &QMenu::aboutToShow, this, [this] { Window1Click(); });
}

void TVLMain::ShowToolChecks() {
    // The marks are read from the windows each time and not kept here, so a tool window hidden by
    // other means also shows correctly at the next refresh. Without tool windows the marks stay as
    // they were.
    if (!FApp.HasToolWindows()) return;
    MenuItem("ToolWinItem")->setChecked(FApp.ToolsWindow().isVisible());
    MenuItem("ColorWinItem")->setChecked(FApp.ColorWindow().isVisible());
    MenuItem("BrushWinItem")->setChecked(FApp.PenWindow().isVisible());
    MenuItem("PreviewWinItem")->setChecked(FApp.PreviewWindow().isVisible());
    MenuItem("LayerWinItem")->setChecked(FApp.LayerWindow().isVisible());
}

void TVLMain::Window1Click() {
    UpdateMenuItems();
    QMenu* menu = Menu("Window1");
    // The entries of the last opening, the separator among them, are taken out and deleted before
    // the list is built anew; clearing FWindowList then leaves no pointer to a deleted action.
    for (QAction* action : FWindowList) {
        menu->removeAction(action);
        delete action;
    }
    FWindowList.clear();
    if (FDocuments.empty()) return;
    FWindowList.push_back(menu->addSeparator());
    int n = 0;
    for (TDrawWindow* window : FDocuments) {
        // The first nine entries get their digit as the access key: the third window reads "&3
        // title", the tenth "10 title" without one.
        ++n;
        QAction* action = menu->addAction(
            (n < 10 ? QStringLiteral("&%1 ").arg(n) : QStringLiteral("%1 ").arg(n)) +
            window->windowTitle());
        action->setCheckable(true);
        action->setChecked(window == FActiveChild);
        // A document can be destroyed after the menu was built, while its action lives on until
        // the next opening. The QPointer turns null then and the action does nothing.
        const QPointer<TDrawWindow> target(window);
        connect(action, &QAction::triggered, this, [this, target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            MdiArea->setActiveSubWindow(target);
        });
        FWindowList.push_back(action);
    }
}

void TVLMain::ArrangeIcons() {
    // Places the minimized windows in rows from the bottom left, going upwards. In an area 500 by
    // 300 with icons of 200 by 30, the first two land at (0, 270) and (200, 270); the third would
    // reach 600, so x returns to 0, bottom becomes 270 and it lands at (0, 240).
    const QSize area = MdiArea->viewport()->size();
    int x = 0, bottom = area.height();
    int rowHeight = 0;
    for (TDrawWindow* window : FDocuments) {
        if (!window->isMinimized()) continue;
        const QSize icon = window->size();
        if (x > 0 && x + icon.width() > area.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        window->move(x, bottom - icon.height());
        x += icon.width();
        rowHeight = std::max(rowHeight, icon.height());
    }
}

void TVLMain::ApplyCaptions(std::span<const TCaptionRow> rows) {
    const uint8_t language = FApp.Texts().Language();
    // Both text hooks come here with the rows of their section. A row's component name is sought
    // among the menus first, then among the items; a name found in neither is passed over.
    for (const TCaptionRow& row : rows) {
        const QString text = Qs(row.Text(language));
        if (const auto menu = FMenus.find(std::string_view(row.Component)); menu != FMenus.end())
            menu->second->setTitle(text);
        else if (const auto item = FItems.find(std::string_view(row.Component));
                 item != FItems.end())
            item->second->setText(text);
    }
}

void TVLMain::ApplyPlacement() {
    const IScreenMetrics& screen = FApp.Screen();
    const TPlacement p = FLogic.Placement(screen.FullScreenWidth(), screen.FullScreenHeight());
    if (p.Maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    setWindowState(windowState() & ~Qt::WindowMaximized);
    // Left and Top are optional separately: with only Left given, the window moves sideways and
    // keeps its present y.
    if (p.Left || p.Top) move(p.Left.value_or(x()), p.Top.value_or(y()));
    resize(p.Width, p.Height);
}

TClosingPlacement TVLMain::ClosingPlacement() const {
    TClosingPlacement p;
    p.Maximized = isMaximized();
    // A minimized window gives its normal geometry, so that the icon's place is not saved.
    // Otherwise pos() and size() are taken, the same pair that move and resize set in
    // ApplyPlacement; a maximized window thus gives its maximized rectangle along with the flag.
    const QRect r = isMinimized() ? normalGeometry() : QRect(pos(), size());
    p.Left = r.x();
    p.Top = r.y();
    p.Width = r.width();
    p.Height = r.height();
    return p;
}

TDrawWindow* TVLMain::ActiveChild() const {
    return FActiveChild;
}

std::vector<TDrawWindow*> TVLMain::DocumentWindows() const {
    return FDocuments;
}

int TVLMain::DocumentWindowCount() const {
    return int(FDocuments.size());
}

TDrawWindow* TVLMain::CreateChild(const std::string& name) {
    return AddChild(std::make_unique<TDocSession>(), name);
}

IFileDocWindow& TVLMain::CreateChild(std::unique_ptr<TDocSession> session,
                                     const std::string& caption) {
    return *AddChild(std::move(session), caption);
}

TDrawWindow* TVLMain::AddChild(std::unique_ptr<TDocSession> session, const std::string& caption) {
    auto* window = new TDrawWindow(FDrawServices, FApp.Cursors(), [this](const QKeyEvent& key) {
        if (ShortcutKeyDown) ShortcutKeyDown(key);
    });
    // The window takes over the session before it is shown or made active, because SetActiveChild
    // hands a pointer to that session to the rest of the program.
    window->Logic().AdoptSession(std::move(session));
    MdiArea->addSubWindow(window);
    window->setWindowTitle(QString::fromStdString(caption));
    FDocuments.push_back(window);
    if (TMainRules* rules = FApp.Rules()) rules->WindowOpened(*window);
    connect(window, &TDrawWindow::Destroying, this, &TVLMain::DocumentGone);
    window->show();
    // Qt may answer with subWindowActivated at once, later or not at all, so SetActiveChild is
    // also called directly. It may therefore run twice for one new window.
    MdiArea->setActiveSubWindow(window);
    SetActiveChild(window);
    UpdateMenuItems();
    return window;
}

void TVLMain::SetActiveChild(TDrawWindow* child) {
    // The session pointer, the rules and the tools are switched together here. The pointers are
    // borrowed from the window, so DocumentGone has to come here before the active window is gone;
    // null means no document.
    FActiveChild = child;
    FApp.ActiveDocument().SetSession(child != nullptr ? &child->Session() : nullptr);
    if (TMainRules* rules = FApp.Rules()) rules->WindowActivated(child);
    if (FDrawServices.Tools != nullptr)
        FDrawServices.Tools->SetActiveWindow(child != nullptr ? &child->Logic() : nullptr);
}

void TVLMain::DocumentGone(TDrawWindow* window) {
    const auto gone = std::find(FDocuments.begin(), FDocuments.end(), window);
    // A window no longer listed has been dealt with, so a repeated signal changes nothing.
    if (gone == FDocuments.end()) return;
    if (TMainRules* rules = FApp.Rules()) rules->WindowClosing(*window);
    const bool wasActive = window == FActiveChild;
    // Taken off the list before the successor is sought, so the dying window cannot be chosen even
    // where Qt still lists it.
    FDocuments.erase(gone);
    if (wasActive) {
        TDrawWindow* next = nullptr;
        // Qt gives this order with the latest activated window last, so the search runs backwards.
        // If A, B and C were activated in turn and C is closing, B comes next. The inner loop
        // passes over subwindows that are not in FDocuments.
        const auto history = MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = history.rbegin(); it != history.rend() && !next; ++it)
            for (TDrawWindow* d : FDocuments)
                if (d == *it) next = d;
        if (!next && !FDocuments.empty()) next = FDocuments.back();
        SetActiveChild(next);
    }
    UpdateMenuItems();
}

void TVLMain::DestroyDocumentWindows() {
    // The loop runs over the copy that DocumentWindows returns, since each deletion makes
    // DocumentGone erase from FDocuments.
    for (TDrawWindow* window : DocumentWindows()) delete window;
}

void TVLMain::UpdateMenuItems() {
    const int documents = DocumentWindowCount();
    for (const auto& [id, action] : FItems)
        action->setEnabled(IsMenuItemEnabled(id, documents, FCommands));
    MenuItem("EventWaitItem")->setChecked(FLogic.FEventWait);
    ShowToolChecks();
    LanguageChecksChanged();
}

QAction* TVLMain::MenuItem(std::string_view id) const {
    // Gives null for an id that is not in the menu table. The code that sets check marks uses the
    // result untested, so the ids it names must stay in the table.
    const auto it = FItems.find(id);
    return it != FItems.end() ? it->second : nullptr;
}

QMenu* TVLMain::Menu(std::string_view id) const {
    const auto it = FMenus.find(id);
    return it != FMenus.end() ? it->second : nullptr;
}

void TVLMain::AppHint(const QString& hint) {
    StatusBar->showMessage(hint);
}

void TVLMain::WMLobbyLaunch() {
    if (FLobbyLauncher) FLobbyLauncher->WMLobbyLaunch();
}

void TVLMain::ApplyLanguage(uint8_t language) {
    FApp.Texts().ApplyLanguage(language);
}

void TVLMain::LanguageChecksChanged() {
    MenuItem("JapaneseItem")->setChecked(FLogic.JapaneseChecked());
    MenuItem("EnglishItem")->setChecked(!FLogic.JapaneseChecked());
}

void TVLMain::SelectBrushTool(uint8_t kind) {
    TPenWindowCore& brush = FApp.PenWindow().Core();
    brush.SelectTool(ColumnOfKind(kind));
    brush.RedrawCurrent(true);
}

bool TVLMain::OpenFileByExt(const std::string& path) {
    return FApp.FileOpener && FApp.FileOpener(path);
}

void TVLMain::NameOpenedDocumentNoname() {
    if (FActiveChild == nullptr) return;
    IFileDocWindow& window = *FActiveChild;
    TPaper& paper = window.Session().FPaper;
    paper.Name = "NONAME";
    window.SetCaption(paper.GetTitle());
}

void TVLMain::ActivateMainWindow() {
    raise();
    activateWindow();
}

void TVLMain::ClearPreview() {
    if (FApp.HasToolWindows()) FApp.PreviewWindow().ClearBackground();
}

void TVLMain::SetUpdateMode(bool on) {
    if (TMainRules* rules = FApp.Rules()) rules->Loop().SetUpdateMode(on);
}

void TVLMain::RaiseAndRestore() {
    // Only the minimized flag is cleared, so a window that was maximized before comes back
    // maximized.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TVLMain::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

IFileDocWindow* TVLMain::ActiveDocument() {
    // Only a window still listed: one being destroyed is listed no more.
    const bool listed =
        std::find(FDocuments.begin(), FDocuments.end(), FActiveChild) != FDocuments.end();
    return listed ? FActiveChild : nullptr;
}

void TVLMain::UpdatePreview() {
    if (!FApp.HasToolWindows()) return;
    TPreviewWindow& preview = FApp.PreviewWindow();
    // The rebuild mark sets this apart from the callback given to the drawing services, which
    // calls the preview's UpdatePreview alone.
    preview.SetNeedRebuild();
    preview.UpdatePreview();
}

void TVLMain::DrawLayerList() {
    if (!FApp.HasToolWindows()) return;
    FApp.LayerWindow().DrawLayerList(FActiveChild != nullptr ? &FActiveChild->Session().FPaper
                                                             : nullptr);
}

void TVLMain::SetBusy(bool busy) {
    // Qt keeps override cursors on a stack, so each SetBusy(true) needs its own SetBusy(false); a
    // missing one leaves the wait cursor on.
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TVLMain::ReplayStarted() {
    FLogic.FReplayColor = int32_t(FApp.Stroke().Color);
    FLogic.FReplayStart = FApp.Clock().NowMs();
    SetUpdateMode(true);
}

int32_t TVLMain::LayersPerMember() const {
    const TNetApp* net = FApp.Net();
    // Without a network, or with its phase off, the minimum applies. A session value outside the
    // limits is pulled to the nearer one.
    if (net == nullptr || net->Session().Phase == npOff) return MinLayersPerMember;
    return std::clamp(net->Session().LayersPerMember, MinLayersPerMember, MaxLayersPerMember);
}

int32_t TVLMain::JpegQuality() const {
    return FApp.HasEnvWindow() ? FApp.EnvWindow().JpegQuality()
                               : FApp.Settings().Get(setting::JpegQuality);
}

void TVLMain::FirstActivation() {
    FLogic.FirstActivation(FApp.Services().FirstArgument, FApp.Services().Locale);
    UpdateMenuItems();
}

void TVLMain::closeEvent(QCloseEvent* event) {
    // A refused close ends here, before any signal or write. After consent, CloseConfirmed goes
    // out first, then the settings are written with the window's last placement, and only then is
    // the normal end marked. Closed comes last, after the event is accepted.
    if (!FLogic.ConfirmClose()) {
        event->ignore();
        return;
    }
    emit CloseConfirmed();
    FLogic.WriteClosingSettings(ClosingPlacement());
    FApp.SetClosedNormally();
    event->accept();
    emit Closed();
}

void TVLMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Later shows, such as after a hide, stop here. The first one queues its call, so
    // FirstActivation runs from the event loop and not inside the show itself.
    if (FShown) return;
    FShown = true;
    // After the window is up, whether or not the window manager activates it.
    QMetaObject::invokeMethod(
        this, [this] { FirstActivation(); }, Qt::QueuedConnection);
}

void TVLMain::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TVLMain::dropEvent(QDropEvent* event) {
    // Links that are not local files are left out; the rest become paths in the file system's own
    // encoding. The files are opened through OpenFileByExt, which returns false while no
    // FileOpener is set.
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    FFiles->DropFiles(paths, [this](const std::string& path) { return OpenFileByExt(path); });
    event->acceptProposedAction();
}

bool TVLMain::eventFilter(QObject* watched, QEvent* event) {
    // Status tips of the other windows pass through this filter too and end in this status bar.
    // Returning true stops Qt's own handling of the tip.
    if (event->type() == QEvent::StatusTip) {
        AppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    // FormDblClick: a double click on the main window's own area opens a file.
    if (event->type() == QEvent::MouseButtonDblClick && watched == MdiArea->viewport()) {
        // Only the bare viewport counts: a double click inside a document has another watched
        // object and passes on.
        FCommands.Run("FileOpenItem");
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace velmora
