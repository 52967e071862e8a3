// The rules of the main window: its fields, the work of its creation, of the
// first and every activation, of a hand-over from a second copy, and of its
// close. The window itself (IMainShell) carries them out.
#pragma once

#include "app/core/Localize.h"
#include "app/core/Placement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class IClock;
class IMessageBoxes;
class TSettingsStore;
class TStroke;

inline constexpr char RecoveryNotice[] = "前回異常終了しましたので、ファイルを復帰します。";
inline constexpr char HandOverCaption[] = "OK";

// What the rules ask of the main window and the windows around it.
class IMainShell {
public:
    virtual ~IMainShell() = default;

    virtual int DocumentWindowCount() const = 0;
    // Puts the language's texts everywhere (ApplyLanguage).
    virtual void ApplyLanguage(uint8_t language) = 0;
    // The language items' check marks changed.
    virtual void LanguageChecksChanged() = 0;
    // The brush window shows the tool column of a brush kind.
    virtual void SelectBrushTool(uint8_t kind) = 0;
    // Opens a file by its extension; true when a document window resulted.
    virtual bool OpenFileByExt(const std::string& path) = 0;
    // The document just opened becomes the untitled "NONAME".
    virtual void NameOpenedDocumentNoname() = 0;
    virtual void ActivateMainWindow() = 0;
    virtual void ClearPreview() = 0;
    virtual void SetUpdateMode(bool on) = 0;
    // Brings the main window to the front, restoring it when minimised.
    virtual void RaiseAndRestore() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
};

// Where the window is when it closes.
struct TClosingPlacement {
    bool Maximized = false;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

class TVLMainLogic {
public:
    TVLMainLogic(TSettingsStore& settings, TLocalize& texts, TStroke& stroke, IMessageBoxes& boxes,
                 const IClock& clock, IMainShell& shell);

    // The parts of the creation that are not the window's own: the fields,
    // "LastExecute", "EventWait". dataFolder keeps the autosave file.
    void Create(const std::string& programPath, const std::string& dataFolder);
    // The placement to give the window for a screen of that available size.
    TPlacement Placement(int32_t availableWidth, int32_t availableHeight) const;

    // The first activation's work; it runs once, whichever call comes first.
    // firstArgument: the command line's first argument, or empty.
    void FirstActivation(const std::string& firstArgument, const TLocaleEnvironment& locale);
    bool FirstActivationDone() const { return FFirstActivate == 0; }
    void AppActivate();
    void AppDeactivate();

    // A message from a second copy; held until the first activation ran.
    void ReceiveHandOver(const std::string& path);
    // The hand-over itself: caption "OK" and the file opened by its extension.
    void WMCopyData(const std::string& path);

    // The language items: check marks and texts.
    void SelectLanguage(uint8_t language);
    bool JapaneseChecked() const { return FJapaneseChecked; }

    void ToggleEventWait() { FEventWait = !FEventWait; }

    // Asks MsgQuitConfirm when a document window is open; true to close.
    bool ConfirmClose();
    // "EventWait", "Japanese" and the placement.
    void WriteClosingSettings(const TClosingPlacement& placement);
    std::string AutosavePath() const;

    // The fields of the main window.
    uint8_t FEraserSwitched = 0;
    uint8_t FPrevPenKind = 0;
    int32_t FReplayColor = 0;
    uint32_t FLastStatusTime = 0;
    uint8_t FToolsVisible = 0;
    uint8_t FFirstActivate = 1;
    uint32_t FLastTabTime = 0;
    uint32_t FReplayStart = 0;
    int32_t FNetSlot = 0;
    bool FEventWait = false;

private:
    void Deliver(const std::string& path);

    TSettingsStore& FSettings;
    TLocalize& FTexts;
    TStroke& FStroke;
    IMessageBoxes& FBoxes;
    const IClock& FClock;
    IMainShell& FShell;
    std::string FDataFolder;
    bool FJapaneseChecked = true;
    std::vector<std::string> FHeldHandOvers;
};

} // namespace velmora
