/*
 * Creates the objects that the whole run shares, wires them together and takes them down in a
 * fixed order. CreateWindows builds the main window first, then the tool windows, the network
 * session, the rules and the event exchange, since later ones take references to earlier ones. The
 * destructor runs nearly the reverse, so nothing outlives what it points to.
 */
#include "app/ui/VelmoraApp.h"

#include "app/core/Folders.h"
#include "app/ui/ColorWin.h"
#include "app/ui/Cursors.h"
#include "app/ui/DrawWin.h"
#include "app/ui/EnvWin.h"
#include "app/ui/EzHelpWin.h"
#include "app/ui/FramePlacement.h"
#include "app/ui/LayerWin.h"
#include "app/ui/LobbyNotices.h"
#include "app/ui/Main.h"
#include "app/ui/MainRules.h"
#include "app/ui/NetApp.h"
#include "app/ui/NetExchangeLink.h"
#include "app/ui/PenWin2.h"
#include "app/ui/PreviewWin.h"
#include "app/ui/QtCursorPos.h"
#include "app/ui/QtKeyState.h"
#include "app/ui/ToolsWin.h"
#include "engine/Stroke.h"
#include "net/QtNetDriver.h"

#include <filesystem>

namespace velmora {

TVelmoraApp::TVelmoraApp(const TAppServices& services)
    : FServices(services), FSettings(services.Settings), FStroke(std::make_unique<TStroke>()),
      FKeys(std::make_unique<TQtKeyState>()), FCursorPos(std::make_unique<TQtCursorPos>()),
      FCursors(std::make_unique<TCursors>()) {
    FTexts.ReadUploadPageUrl(FSettings);
}

TVelmoraApp::~TVelmoraApp() {
    // Before the windows: a network document left open goes without its
    // network branch, which the main window's confirmed close has run.
    FNetExchange.reset();
    if (FMain) {
        FMain->DestroyDocumentWindows();
        // The tool state belongs to FTools, which goes before the main window, so the borrowed
        // pointer is cleared here.
        FMain->DrawServices().Tools = nullptr;
    }
    // The placer's callbacks use the tool windows, so it goes before them.
    FFramePlacer.reset();
    FNet.reset();
    FRules.reset();
    FTools.reset();
    FEzHelp.reset();
    FEnv.reset();
    FPreview.reset();
    FLayer.reset();
    // The colour window was given a pointer to the pen window and therefore goes first.
    FColor.reset();
    FPen.reset();
    FMain.reset();
    FStroke.reset();
    // After any other ending the autosave file stays on disk. The error code keeps a failed
    // removal, such as a missing file, from throwing inside the destructor.
    if (FClosedNormally) {
        std::error_code ec;
        const std::string autosave = AutosavePathIn(FServices.DataFolder);
        if (!autosave.empty()) std::filesystem::remove(autosave, ec);
    }
}

TLobbyNoticePoster& TVelmoraApp::LobbyNotices() {
    if (!FLobbyNotices)
        FLobbyNotices = std::make_unique<TLobbyNoticePoster>(LobbySocketPath(RuntimeFolder()));
    return *FLobbyNotices;
}

void TVelmoraApp::CreateWindows() {
    // The windows receive this callback before FRules exists and may outlive it in the destructor;
    // key-downs in those spans are dropped.
    const auto keyDown = [this](const QKeyEvent& key) {
        if (FRules) FRules->KeyDown(key);
    };
    FMain = std::make_unique<TVLMain>(*this);
    // An opener set by the caller beforehand is kept.
    if (!FileOpener)
        FileOpener = [this](const std::string& path) { return FMain->Files().OpenFileByExt(path); };
    FPen = std::make_unique<TPenWindow2>(*FStroke, FSettings, FTexts, FActiveDocument, Clock());
    FColor =
        std::make_unique<TColorWindow>(*FStroke, FSettings, FTexts, FActiveDocument, FPen.get());
    FLayer = std::make_unique<TLayerWindow>(FMain->PanelHost(), Boxes(), FTexts, Clock(), FSettings,
                                            Screen(), keyDown);
    FPreview =
        std::make_unique<TPreviewWindow>(FMain->PanelHost(), Screen(), FSettings, FTexts, keyDown);
    FEnv = std::make_unique<TEnvWindow>(FTexts, FSettings);
    FEnv->RepaintActiveDocument = [this] {
        if (IFileDocWindow* active = FMain->ActiveDocument()) active->RecompositeAll();
    };
    FEzHelp = std::make_unique<TEzHelpWindow>(FTexts);
    // Just below the preview window where it stands now.
    const auto previewFrame = [this] { return FPreview->frameGeometry(); };
    // The palette's constructor already asks for the preview's frame, so FPreview must exist by
    // now.
    FTools = std::make_unique<TToolsWindow>(*FKeys, *FCursorPos, FSettings, previewFrame, keyDown);
    PlaceAgainOnFrames();
    FNet =
        std::make_unique<TNetApp>(*this, *FMain, [] { return std::make_unique<TQtNetDriver>(); });
    FPen->OnShortcutKey = keyDown;
    FColor->OnShortcutKey = keyDown;
    FMain->DrawServices().Tools = &FTools->ToolMode();
    FRules = std::make_unique<TMainRules>(*this, *FMain);
    // The exchange borrows the session and window of FNet, so it is made after FNet and destroyed
    // before it.
    FNetExchange =
        std::make_unique<TNetExchangeLink>(*this, FNet->Session(), FNet->NetWindow(), *FNet);
    FNet->OnSharedDocument = [this](TDrawWindow& window) {
        FNetExchange->Attach(window.Session());
    };
}

void TVelmoraApp::PlaceAgainOnFrames() {
    // One stored coordinate is enough to exempt a window: with PenX stored and PenY missing, the
    // pen window stays where it is.
    const auto byRule = [this](TIntSetting left, TIntSetting top) {
        return !FSettings.Find(left) && !FSettings.Find(top);
    };
    FFramePlacer = std::make_unique<TFramePlacer>();
    FFramePlacer->Add(*FPen, byRule(setting::PenX, setting::PenY),
                      [this] { FPen->SetDefaultPosition(); });
    FFramePlacer->Add(*FColor, byRule(setting::ColorX, setting::ColorY),
                      [this] { FColor->SetDefaultPosition(); }, {FPen.get()});
    FFramePlacer->Add(*FLayer, byRule(setting::LayerX, setting::LayerY),
                      [this] { FLayer->SetDefaultPosition(); });
    FFramePlacer->Add(*FPreview, byRule(setting::PreviewX, setting::PreviewY),
                      [this] { FPreview->SetDefaultPosition(); });
    // The palette's place is computed from the preview window's frame, so that window is passed
    // along.
    FFramePlacer->Add(*FTools, byRule(setting::ToolX, setting::ToolY),
                      [this] { FTools->SetDefaultPosition(); }, {FPreview.get()});
}

void TVelmoraApp::ShowToolWindows() {
    FTools->show();
    FPen->show();
    FColor->show();
    FLayer->show();
    FPreview->show();
}

IKeyState& TVelmoraApp::Keys() {
    return *FKeys;
}

const ICursorPos& TVelmoraApp::CursorPos() const {
    return *FCursorPos;
}

} // namespace velmora
