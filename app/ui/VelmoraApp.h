// The application object: every object the whole run shares (the main window,
// the current brush, the settings, the interface texts, the tool windows and
// the platform services) lives here and is handed out by reference.
#pragma once

#include "app/core/ActiveDocument.h"
#include "app/core/Localize.h"
#include "app/core/SettingsSchema.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora {

class IClock;
class ICursorPos;
class IFileChooser;
class IKeyState;
class IMessageBoxes;
class IScreenMetrics;
class ISettings;
class TColorWindow;
class TCursors;
class TEnvWindow;
class TEzHelpWindow;
class TFramePlacer;
class TLobbyNoticePoster;
class TLayerWindow;
class TMainRules;
class TNetApp;
class TNetExchangeLink;
class TPenWindow2;
class TPreviewWindow;
class TQtCursorPos;
class TQtKeyState;
class TStroke;
class TToolsWindow;
class TVLMain;

inline constexpr char ApplicationTitle[] = "Velmora1.1";

// What the program start hands the application object.
struct TAppServices {
    ISettings& Settings;
    IMessageBoxes& Boxes;
    const IClock& Clock;
    const IScreenMetrics& Screen;
    // The per-user data folder (autosave file, cursor file); empty when none.
    std::string DataFolder;
    // The program file and its folder.
    std::string ProgramPath;
    std::string ProgramFolder;
    // The command line's first argument, or empty.
    std::string FirstArgument;
    TLocaleEnvironment Locale;
    // The file dialogs; none: the program's own on QFileDialog.
    IFileChooser* Chooser = nullptr;
};

class TVelmoraApp {
public:
    // Needs the QApplication.
    explicit TVelmoraApp(const TAppServices& services);
    // The event exchange, the document windows, then the network session and
    // its windows, the main window's rules, the tool windows
    // (which write their settings), the main window, the brush; after a
    // normal close the autosave file goes last.
    ~TVelmoraApp();
    TVelmoraApp(const TVelmoraApp&) = delete;
    TVelmoraApp& operator=(const TVelmoraApp&) = delete;

    // Every window of the run, in order, the main window first; none is shown.
    // Then the main window's rules over them.
    void CreateWindows();

    TVLMain& MainWindow() { return *FMain; }
    bool HasMainWindow() const { return FMain != nullptr; }
    // The brush, colour, layer, preview and palette windows exist.
    bool HasToolWindows() const { return FTools != nullptr; }
    TPenWindow2& PenWindow() { return *FPen; }
    TColorWindow& ColorWindow() { return *FColor; }
    TLayerWindow& LayerWindow() { return *FLayer; }
    TPreviewWindow& PreviewWindow() { return *FPreview; }
    TEnvWindow& EnvWindow() { return *FEnv; }
    bool HasEnvWindow() const { return FEnv != nullptr; }
    TEzHelpWindow& EzHelpWindow() { return *FEzHelp; }
    TToolsWindow& ToolsWindow() { return *FTools; }
    // The network session with the chat and network windows; none before
    // every window exists.
    TNetApp* Net() { return FNet.get(); }
    // The event exchange of the network session over the windows; none
    // before every window exists.
    TNetExchangeLink* NetExchange() { return FNetExchange.get(); }
    // The update loop, the pen input, the shortcuts and the tablet; none
    // before every window exists.
    TMainRules* Rules() { return FRules.get(); }
    // What the tool windows ask of the active document window.
    TActiveSession& ActiveDocument() { return FActiveDocument; }
    // The tool windows that show from the start.
    void ShowToolWindows();

    const TAppServices& Services() const { return FServices; }
    TSettingsStore& Settings() { return FSettings; }
    TLocalize& Texts() { return FTexts; }
    TStroke& Stroke() { return *FStroke; }
    IMessageBoxes& Boxes() { return FServices.Boxes; }
    const IClock& Clock() const { return FServices.Clock; }
    const IScreenMetrics& Screen() const { return FServices.Screen; }
    IKeyState& Keys();
    const ICursorPos& CursorPos() const;
    TCursors& Cursors() { return *FCursors; }
    // The host's notices to the lobby (what PostLobbyNotice sends through),
    // made at the first notice.
    TLobbyNoticePoster& LobbyNotices();

    // Opens a file by its extension; true when a document window resulted.
    // Unless set before CreateWindows, the main window's file commands.
    std::function<bool(const std::string& path)> FileOpener;

    // Set when the main window closed normally.
    void SetClosedNormally() { FClosedNormally = true; }
    bool ClosedNormally() const { return FClosedNormally; }

private:
    // The tool windows without stored places follow their rules again once
    // they have frames.
    void PlaceAgainOnFrames();

    TAppServices FServices;
    TSettingsStore FSettings;
    TLocalize FTexts;
    std::unique_ptr<TStroke> FStroke;
    std::unique_ptr<TQtKeyState> FKeys;
    std::unique_ptr<TQtCursorPos> FCursorPos;
    std::unique_ptr<TCursors> FCursors;
    std::unique_ptr<TLobbyNoticePoster> FLobbyNotices;
    TActiveSession FActiveDocument;
    std::unique_ptr<TVLMain> FMain;
    std::unique_ptr<TPenWindow2> FPen;
    std::unique_ptr<TColorWindow> FColor;
    std::unique_ptr<TLayerWindow> FLayer;
    std::unique_ptr<TPreviewWindow> FPreview;
    std::unique_ptr<TEnvWindow> FEnv;
    std::unique_ptr<TEzHelpWindow> FEzHelp;
    std::unique_ptr<TFramePlacer> FFramePlacer;
    std::unique_ptr<TToolsWindow> FTools;
    std::unique_ptr<TNetApp> FNet;
    std::unique_ptr<TMainRules> FRules;
    std::unique_ptr<TNetExchangeLink> FNetExchange;
    bool FClosedNormally = false;
};

} // namespace velmora
