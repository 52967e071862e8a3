// The interface texts in Japanese and English: the text variables the
// windows read when they show a message, and the caption rows of every
// window, which each window receives through the language hook it registers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora {

class TSettingsStore;

inline constexpr uint8_t LangJapanese = 0;
inline constexpr uint8_t LangEnglish = 1;

// The text variables; empty until the first ApplyLanguage.
struct TInterfaceTexts {
    std::string MsgProtectedExportConfirm;
    std::string MsgFileNotFound;
    std::string MsgUnknownFormat;
    std::string MsgEventsLostConfirm;
    std::string MsgClipboardNotBitmap;
    std::string MsgImported;
    std::string MsgReplayStopped;
    std::string MsgReplaying;
    std::string MsgLayerMemory;
    std::string MsgQuitConfirm;
    std::string MsgTooShortToProtect;
    std::string MsgEventExported;
    std::string MsgImageSaved;
    std::string MsgImportAborted;
    std::string MsgCaptured;
    std::string MsgResizeTitle;
    std::string MsgResolutionTitle;
    std::string MsgCloseConfirm;
    std::string MsgNoUndoConfirm;
    std::string MsgSettingSaved;
    std::string MsgSizeOn;
    std::string MsgSizeOff;
    std::string MsgAlphaOn;
    std::string MsgAlphaOff;
    std::string MsgEdgeSmoothOn;
    std::string MsgEdgeSmoothOff;
    std::string MsgMinimumSize;
    std::string MsgBrushWidth;
    std::string MsgEffect;
    std::string MsgEnvEffect;
    std::string MsgPenetrate;
    std::string MsgPressCorrect;
    std::string MsgKindPen;
    std::string MsgKindWatercolor;
    std::string MsgKindBlurFormer;
    std::string MsgKindEraser;
    std::string MsgKindBlurNew;
    // A failed file write, shown by every command that writes a file.
    std::string MsgWriteFailed;

    bool operator==(const TInterfaceTexts&) const = default;
};

// One fixed text variable with its two texts.
struct TTextVariableRow {
    std::string TInterfaceTexts::*Variable;
    const char* Name;
    const char* Japanese;
    const char* English;
};

// Every fixed text variable; MsgProtectedExportConfirm, which names the upload
// site, is built by ApplyLanguage and is not among them.
std::span<const TTextVariableRow> TextVariableRows();

// The groups of caption rows, in the order ApplyLanguage hands them out.
enum class TTextSection : uint8_t {
    MainMenu, // the main window's menus but Help
    ChatWindow,
    NetWindow,
    HelpMenu, // the Help menu, its language items included
    NewWindow,
    ColorWindow,
    LayerTitle,
    PreviewTitle,
    EzHelpTitle,
    PenWindow, // the brush window's caption prefix
    LayerMenu,
    EnvWindow,
    ResoWindow,
    SizeWindow,
    EzHelpPage, // the quick help tab and its memo lines
    Count
};

// Caption row ids: the window, then the component ("Caption" is the window's title).
enum class TCaptionId : uint16_t {
    // Main window menu.
    MainFile1,
    MainFileNewItem,
    MainFileOpenItem,
    MainFileCloseItem,
    MainFileSaveItem,
    MainFileSaveAsItem,
    MainFileSaveCopyItem,
    MainEventImportItem,
    MainEventExportItem,
    MainEventExportLockItem,
    MainEnvWinItem,
    MainFileExitItem,
    MainEdit1,
    MainUndoItem,
    MainPaperResizeItem,
    MainPaperResolutionItem,
    MainPaperColorItem,
    MainPasteItem,
    MainVFlipItem,
    MainHFlipItem,
    MainRotate180Item,
    MainNegaPosiItem,
    MainRotateRightItem,
    MainRotateLeftItem,
    MainShow1,
    MainZoomInItem,
    MainZoomOutItem,
    MainEventWaitItem,
    MainEventStopItem,
    MainCopyItem,
    MainCaptureSaveItem,
    MainWindow1,
    MainWindowCascadeItem,
    MainWindowTileItem,
    MainWindowArrangeItem,
    MainWindowMinimizeItem,
    MainShowAllToolItem,
    MainDefaultToolPosItem,
    MainToolWinItem,
    MainColorWinItem,
    MainBrushWinItem,
    MainPreviewWinItem,
    MainLayerWinItem,
    MainNetworkItem,
    MainNetHomepageItem,
    MainNetUploadItem,
    MainNetClientItem,
    MainNetFinishItem,
    // Chat and network windows.
    ChatCaption,
    ChatLabelMessage,
    NetCaption,
    NetTabSheet2,
    NetTabSheet1,
    NetTabSheet3,
    NetLabelNetWidth,
    NetLabelNetHeight,
    NetLabelPort,
    NetButtonStandby,
    NetLabelIP,
    NetLabelMan,
    NetLabelLayer,
    NetLabelClientUser,
    NetLabelServerUser,
    NetLabelClientPassword,
    NetLabelServerPassword,
    // Help menu.
    MainHelp1,
    MainN24,
    MainJapaneseItem,
    MainEnglishItem,
    // New-canvas dialog.
    NewCaption,
    NewLabel3,
    NewLabel4,
    // Colour window.
    ColorCaption,
    ColorPaintBox3Hint,
    // Window titles.
    LayerCaption,
    PreviewCaption,
    EzHelpCaption,
    // Brush window.
    PenCaptionPrefix,
    // Layer window menu.
    LayerLayerItem,
    LayerMultiItem,
    LayerAddItem,
    LayerSubItem,
    LayerDeleteItem,
    LayerEditItem,
    LayerCombineItem,
    LayerCopyItem,
    LayerCombLowerItem,
    LayerFilterItem,
    LayerUpsideDownItem,
    LayerMirrorItem,
    LayerNegaposiItem,
    LayerRot180Item,
    // Preferences dialog.
    EnvCaption,
    EnvLabelJpeg,
    // Resolution dialog.
    ResoLabelWidth,
    ResoLabelWidth2,
    ResoLabelHeight,
    ResoLabelHeight2,
    ResoCheckFixed,
    ResoLabelCaution,
    // Canvas size dialog: the anchors top-left to bottom-right, row by row.
    SizeLabelWidth,
    SizeLabelHeight,
    SizeRadioButton1,
    SizeRadioButton2,
    SizeRadioButton3,
    SizeRadioButton4,
    SizeRadioButton5,
    SizeRadioButton6,
    SizeRadioButton7,
    SizeRadioButton8,
    SizeRadioButton9,
    // Quick help: the tab, then the 28 memo lines in order.
    EzHelpTabSheet1,
    EzHelpLine1,
    EzHelpLine2,
    EzHelpLine3,
    EzHelpLine4,
    EzHelpLine5,
    EzHelpLine6,
    EzHelpLine7,
    EzHelpLine8,
    EzHelpLine9,
    EzHelpLine10,
    EzHelpLine11,
    EzHelpLine12,
    EzHelpLine13,
    EzHelpLine14,
    EzHelpLine15,
    EzHelpLine16,
    EzHelpLine17,
    EzHelpLine18,
    EzHelpLine19,
    EzHelpLine20,
    EzHelpLine21,
    EzHelpLine22,
    EzHelpLine23,
    EzHelpLine24,
    EzHelpLine25,
    EzHelpLine26,
    EzHelpLine27,
    EzHelpLine28,
    Count
};

inline constexpr int32_t EzHelpLineCount = 28;

// One caption: the component it goes to ("Caption" for a window title,
// "Memo1" for the quick help lines) and its two texts.
struct TCaptionRow {
    TCaptionId Id;
    TTextSection Section;
    const char* Component;
    const char* Japanese;
    const char* English;

    const char* Text(uint8_t language) const {
        return language == LangEnglish ? English : Japanese;
    }
};

// The one caption table, ordered by id (section by section).
std::span<const TCaptionRow> CaptionRows();
const TCaptionRow& CaptionRow(TCaptionId id);
// The rows of one section, in table order.
std::span<const TCaptionRow> SectionRows(TTextSection section);

class TLocalize;

// A registered language hook; it is removed when this handle goes away.
class TLanguageHook {
public:
    TLanguageHook() = default;
    ~TLanguageHook();
    TLanguageHook(TLanguageHook&& other) noexcept;
    TLanguageHook& operator=(TLanguageHook&& other) noexcept;
    TLanguageHook(const TLanguageHook&) = delete;
    TLanguageHook& operator=(const TLanguageHook&) = delete;

    void Reset();

private:
    friend class TLocalize;
    struct THooks;
    TLanguageHook(std::weak_ptr<THooks> hooks, uint64_t id) : FHooks(std::move(hooks)), FId(id) {}
    std::weak_ptr<THooks> FHooks;
    uint64_t FId = 0;
};

// The interface language: the text variables of the current language and the
// hooks through which the windows take their captions.
class TLocalize {
public:
    // Gets the localizer and the rows of its section, in the current language.
    using THook = std::function<void(const TLocalize& texts, std::span<const TCaptionRow> rows)>;

    TLocalize();
    ~TLocalize();
    TLocalize(const TLocalize&) = delete;
    TLocalize& operator=(const TLocalize&) = delete;

    // The hook runs at every ApplyLanguage when its section's turn comes;
    // hooks of one section run in the order they were added.
    [[nodiscard]] TLanguageHook AddHook(TTextSection section, THook hook);

    // The upload page whose host MsgProtectedExportConfirm names (the setting
    // UploadPageURL); read at the next ApplyLanguage.
    void SetUploadPageUrl(std::string url);
    // Takes UploadPageURL from the settings.
    void ReadUploadPageUrl(const TSettingsStore& settings);

    // Fills the text variables for language 0 (Japanese) or 1 (English; any
    // other value counts as Japanese), then runs the hooks section by section.
    void ApplyLanguage(uint8_t language);

    // The language of the last ApplyLanguage; Japanese before the first.
    uint8_t Language() const { return FLanguage; }
    bool Applied() const { return FApplied; }
    const TInterfaceTexts& Texts() const { return FTexts; }
    // A caption in the current language.
    const char* Caption(TCaptionId id) const { return CaptionRow(id).Text(FLanguage); }
    // The quick help lines in the current language.
    std::vector<std::string> EzHelpLines() const;

private:
    TInterfaceTexts FTexts;
    uint8_t FLanguage = LangJapanese;
    bool FApplied = false;
    std::string FUploadPageUrl;
    std::shared_ptr<TLanguageHook::THooks> FHooks;
};

// The host of an http or https address ("www.example.jp" of
// "https://user@www.example.jp:8080/up"); empty when there is none.
std::string UrlHost(const std::string& url);

// The locale variables of the environment; an unset or empty one is absent.
struct TLocaleEnvironment {
    std::optional<std::string> LcAll;
    std::optional<std::string> LcMessages;
    std::optional<std::string> Lang;

    static TLocaleEnvironment FromProcess();
};

// The language of the locale: the first of LC_ALL, LC_MESSAGES and LANG that
// is set decides; "ja...", "C", "C.<codeset>", "POSIX" or none give Japanese,
// anything else English.
uint8_t LocaleLanguage(const TLocaleEnvironment& env);
// The language at the first activation: the setting Japanese when it exists
// (true Japanese, false English), else the locale's.
uint8_t ChooseLanguage(std::optional<bool> japanese, const TLocaleEnvironment& env);
uint8_t ChooseLanguage(const TSettingsStore& settings, const TLocaleEnvironment& env);

} // namespace velmora
