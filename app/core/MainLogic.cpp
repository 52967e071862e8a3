/*
 * Carries out the main window's rules at start, activation, hand-over and close, while the
 * settings store, message boxes and shell do the visible work. Create sets the data folder and the
 * first-activation flag, so it has to run before FirstActivation, which reads both. That flag also
 * steers hand-overs: while it is set, paths are queued, and FirstActivation delivers them last,
 * after the language, brush, autosave and command-line file.
 */
#include "app/core/MainLogic.h"

#include "app/core/Folders.h"
#include "app/core/MessageBoxes.h"
#include "app/core/SettingsSchema.h"
#include "engine/Stroke.h"
#include "platform/Clock.h"

#include <filesystem>

namespace velmora {

TVLMainLogic::TVLMainLogic(TSettingsStore& settings, TLocalize& texts, TStroke& stroke,
                           IMessageBoxes& boxes, const IClock& clock, IMainShell& shell)
    : FSettings(settings), FTexts(texts), FStroke(stroke), FBoxes(boxes), FClock(clock),
      FShell(shell) {}

void TVLMainLogic::Create(const std::string& programPath, const std::string& dataFolder) {
    FDataFolder = dataFolder;
    FEraserSwitched = 0;
    FFirstActivate = 1;
    FNetSlot = 0;
    FLastStatusTime = 0;
    FLastTabTime = FClock.NowMs();
    FSettings.OpenKey();
    FSettings.Write(setting::LastExecute, programPath);
    // A setting that was never stored counts as off.
    FEventWait = FSettings.Find(setting::EventWait).value_or(false);
}

TPlacement TVLMainLogic::Placement(int32_t availableWidth, int32_t availableHeight) const {
    TStoredPlacement stored;
    stored.Maximized = FSettings.Find(setting::Maximized);
    stored.Left = FSettings.Find(setting::WinLeft);
    stored.Top = FSettings.Find(setting::WinTop);
    stored.Width = FSettings.Find(setting::WinWidth);
    stored.Height = FSettings.Find(setting::WinHeight);
    return PlaceMainWindow(stored, availableWidth, availableHeight);
}

void TVLMainLogic::FirstActivation(const std::string& firstArgument,
                                   const TLocaleEnvironment& locale) {
    if (FFirstActivate == 0) return;
    // Cleared first: a box below runs a modal loop, and activations during it
    // must not start this work again.
    FFirstActivate = 0;
    SelectLanguage(ChooseLanguage(FSettings, locale));
    FSettings.LoadPreset(FStroke, 0, 1);
    FShell.SelectBrushTool(FStroke.Kind);
    FToolsVisible = 1;
    const std::string autosave = AutosavePath();
    std::error_code ec;
    // This overload of exists reports a failure through ec instead of throwing, so a path that
    // cannot be examined counts as no autosave.
    if (!autosave.empty() && std::filesystem::exists(autosave, ec)) {
        FBoxes.Information(RecoveryNotice);
        // Renaming depends on a successful open, since otherwise there is no newly opened document
        // to call untitled.
        if (FShell.OpenFileByExt(autosave)) FShell.NameOpenedDocumentNoname();
    }
    if (!firstArgument.empty()) FShell.OpenFileByExt(firstArgument);
    FShell.ActivateMainWindow();
    FShell.ClearPreview();
    std::vector<std::string> held;
    // Swapping empties the member before the deliveries start, so each held path is delivered once
    // and the loop runs over a list nothing else can change.
    held.swap(FHeldHandOvers);
    for (const std::string& path : held) Deliver(path);
}

void TVLMainLogic::AppActivate() {
    FShell.SetUpdateMode(true);
}

void TVLMainLogic::AppDeactivate() {
    FShell.SetUpdateMode(false);
}

void TVLMainLogic::ReceiveHandOver(const std::string& path) {
    if (FFirstActivate != 0)
        FHeldHandOvers.push_back(path);
    else
        Deliver(path);
}

void TVLMainLogic::Deliver(const std::string& path) {
    // An empty path opens nothing but still brings the window to the front.
    if (!path.empty()) WMCopyData(path);
    FShell.RaiseAndRestore();
}

void TVLMainLogic::WMCopyData(const std::string& path) {
    FShell.SetCaption(HandOverCaption);
    FShell.OpenFileByExt(path);
}

void TVLMainLogic::SelectLanguage(uint8_t language) {
    // Any value other than LangEnglish selects Japanese, so an unknown language code still gives
    // one of the two.
    FJapaneseChecked = language != LangEnglish;
    FShell.LanguageChecksChanged();
    FShell.ApplyLanguage(FJapaneseChecked ? LangJapanese : LangEnglish);
}

bool TVLMainLogic::ConfirmClose() {
    if (FShell.DocumentWindowCount() == 0) return true;
    return FBoxes.Question(FTexts.Texts().MsgQuitConfirm);
}

void TVLMainLogic::WriteClosingSettings(const TClosingPlacement& placement) {
    FSettings.Write(setting::EventWait, FEventWait);
    FSettings.Write(setting::Japanese, FJapaneseChecked);
    FSettings.Write(setting::Maximized, placement.Maximized);
    // A maximized close leaves the four stored bounds untouched, so those of the last close that
    // was not maximized stay available.
    if (placement.Maximized) return;
    FSettings.Write(setting::WinLeft, placement.Left);
    FSettings.Write(setting::WinTop, placement.Top);
    FSettings.Write(setting::WinWidth, placement.Width);
    FSettings.Write(setting::WinHeight, placement.Height);
}

std::string TVLMainLogic::AutosavePath() const {
    return AutosavePathIn(FDataFolder);
}

} // namespace velmora
