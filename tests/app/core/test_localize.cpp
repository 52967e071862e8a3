/*
 * Checks the interface texts in Japanese and English, the caption table behind them and the choice
 * between the two languages. ApplyLanguage is the central step: it fills the text variables and
 * then runs the registered hooks section by section, handing each the caption rows of its section.
 * A hook lives as long as the handle returned by AddHook, so the tests keep handles in scope while
 * they apply a language. The upload page address is set before applying, because its host is part
 * of one text. ChooseLanguage stands apart from TLocalize and derives a language value from a
 * setting or, without one, from the locale variables.
 */
#include "app/core/Localize.h"
#include "app/core/SettingsSchema.h"
#include "platform/FakeSettings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

using namespace velmora;

namespace {

// Pairs a printable name with a pointer to member, so that one loop can read the same text from
// several TInterfaceTexts objects and name it when a check fails.
struct TVariable {
    const char* Name;
    std::string TInterfaceTexts::*Member;
};

// The name is made from the member itself, so the two cannot drift apart, and a member that no
// longer exists fails to compile.
#define VAR(n)                                                                                     \
    { #n, &TInterfaceTexts::n }
// The text variables the windows read, as the program names them.
const TVariable PartVariables[] = {
    VAR(MsgProtectedExportConfirm),
    VAR(MsgFileNotFound),
    VAR(MsgUnknownFormat),
    VAR(MsgEventsLostConfirm),
    VAR(MsgClipboardNotBitmap),
    VAR(MsgImported),
    VAR(MsgReplayStopped),
    VAR(MsgReplaying),
    VAR(MsgLayerMemory),
    VAR(MsgQuitConfirm),
    VAR(MsgTooShortToProtect),
    VAR(MsgEventExported),
    VAR(MsgImageSaved),
    VAR(MsgImportAborted),
    VAR(MsgCaptured),
    VAR(MsgResizeTitle),
    VAR(MsgResolutionTitle),
    VAR(MsgCloseConfirm),
    VAR(MsgNoUndoConfirm),
    VAR(MsgSettingSaved),
    VAR(MsgSizeOn),
    VAR(MsgSizeOff),
    VAR(MsgAlphaOn),
    VAR(MsgAlphaOff),
    VAR(MsgEdgeSmoothOn),
    VAR(MsgEdgeSmoothOff),
    VAR(MsgMinimumSize),
    VAR(MsgBrushWidth),
    VAR(MsgEffect),
    VAR(MsgEnvEffect),
    VAR(MsgPenetrate),
    VAR(MsgPressCorrect),
    VAR(MsgKindPen),
    VAR(MsgKindWatercolor),
    VAR(MsgKindBlurFormer),
    VAR(MsgKindEraser),
    VAR(MsgKindBlurNew),
};
#undef VAR

// The main window's menu items, menu by menu.
const char* const MainMenuItems[] = {
    "File1",
    "FileNewItem",
    "FileOpenItem",
    "FileCloseItem",
    "FileSaveItem",
    "FileSaveAsItem",
    "FileSaveCopyItem",
    "EventImportItem",
    "EventExportItem",
    "EventExportLockItem",
    "EnvWinItem",
    "FileExitItem",
    "Edit1",
    "UndoItem",
    "PaperResizeItem",
    "PaperResolutionItem",
    "PaperColorItem",
    "PasteItem",
    "VFlipItem",
    "HFlipItem",
    "Rotate180Item",
    "NegaPosiItem",
    "RotateRightItem",
    "RotateLeftItem",
    "Show1",
    "ZoomInItem",
    "ZoomOutItem",
    "EventWaitItem",
    "EventStopItem",
    "CopyItem",
    "CaptureSaveItem",
    "Window1",
    "WindowCascadeItem",
    "WindowTileItem",
    "WindowArrangeItem",
    "WindowMinimizeItem",
    "ShowAllToolItem",
    "DefaultToolPosItem",
    "ToolWinItem",
    "ColorWinItem",
    "BrushWinItem",
    "PreviewWinItem",
    "LayerWinItem",
    "NetworkItem",
    "NetHomepageItem",
    "NetUploadItem",
    "NetClientItem",
    "NetFinishItem",
    "Help1",
    "N24",
};

// These two items carry the same caption in both languages, so tests that expect a difference, or
// that count the translated menu items, have to leave them out.
bool IsLanguageItem(const TCaptionRow& row) {
    return row.Id == TCaptionId::MainJapaneseItem || row.Id == TCaptionId::MainEnglishItem;
}

// Every caption as the hooks hand them out, by id.
std::map<TCaptionId, std::string> CollectCaptions(TLocalize& texts, uint8_t language) {
    std::map<TCaptionId, std::string> seen;
    // The handles keep the hooks registered until ApplyLanguage below has run. They are released
    // on return, which matters because the hooks write to the local map by reference.
    std::vector<TLanguageHook> hooks;
    for (int s = 0; s < static_cast<int>(TTextSection::Count); ++s)
        hooks.push_back(texts.AddHook(static_cast<TTextSection>(s),
                                      [&](const TLocalize& t, std::span<const TCaptionRow> rows) {
                                          for (const TCaptionRow& r : rows)
                                              seen[r.Id] = t.Caption(r.Id);
                                      }));
    // The hooks run inside this call, so the map is complete when it returns.
    texts.ApplyLanguage(language);
    return seen;
}

} // namespace

// Language already reports Japanese before anything was applied, so it cannot tell whether the
// texts are filled; Applied can.
TEST(InterfaceTexts, EmptyUntilTheFirstApply) {
    TLocalize texts;
    EXPECT_FALSE(texts.Applied());
    EXPECT_EQ(texts.Texts(), TInterfaceTexts{});
    EXPECT_EQ(texts.Language(), LangJapanese);
}

TEST(InterfaceTexts, EveryVariableFilledInBothLanguages) {
    // A text variable added to the list changes this number and the count of distinct texts below.
    ASSERT_EQ(std::size(PartVariables), 37u);
    for (const char* url : {"", "https://up.example.org/"}) {
        for (uint8_t lang : {LangJapanese, LangEnglish}) {
            TLocalize texts;
            texts.SetUploadPageUrl(url);
            texts.ApplyLanguage(lang);
            std::set<std::string> distinct;
            for (const TVariable& v : PartVariables) {
                EXPECT_FALSE((texts.Texts().*v.Member).empty()) << v.Name << " " << int(lang);
                // Collected in a set, so a size of 37 means that no two variables share a text
                // within one language, as they would after a copied row.
                distinct.insert(texts.Texts().*v.Member);
            }
            EXPECT_EQ(distinct.size(), 37u);
            // This text is not in the list above and is checked separately.
            EXPECT_FALSE(texts.Texts().MsgWriteFailed.empty());
        }
    }
}

TEST(InterfaceTexts, FixedVariablesAreTheTablesRows) {
    const auto rows = TextVariableRows();
    ASSERT_EQ(rows.size(), 37u); // 36 fixed texts and the write failure
    std::set<std::string> names;
    for (const TTextVariableRow& r : rows) names.insert(r.Name);
    // The protected export text contains the upload host and is put together when a language is
    // applied, so it has no row in the fixed table. That leaves 36 of the 37 listed variables, and
    // MsgWriteFailed makes the row count 37 again.
    for (const TVariable& v : PartVariables)
        EXPECT_EQ(names.count(v.Name), std::string(v.Name) == "MsgProtectedExportConfirm" ? 0u : 1u)
            << v.Name;
    EXPECT_EQ(names.count("MsgWriteFailed"), 1u);
}

// The comparison is exact, down to trailing blanks: "BrushWidth " ends in one and its Japanese
// counterpart in two. Correcting a wording in the table therefore needs the same change here.
TEST(InterfaceTexts, TextsKeptExactly) {
    struct Case {
        std::string TInterfaceTexts::*Member;
        const char* Japanese;
        const char* English;
    };
    const Case cases[] = {
        {&TInterfaceTexts::MsgBrushWidth, "最大筆幅  ", "BrushWidth "},
        {&TInterfaceTexts::MsgLayerMemory, "レイヤ/ 使用メモリ ", "Layer/ used memory "},
        {&TInterfaceTexts::MsgMinimumSize, "最小サイズ ", "MinimumSize "},
        {&TInterfaceTexts::MsgClipboardNotBitmap,
         "クリップボードのデータはビットマップ形式ではありません。",
         "Clip board's data is not BITAMP format"},
        {&TInterfaceTexts::MsgSettingSaved, "「設定を保存しました」", "\"Saved Setting\""},
        {&TInterfaceTexts::MsgKindBlurFormer, "『旧ぼかし』", "\"Blur (former)\""},
        {&TInterfaceTexts::MsgEdgeSmoothOn, "縁を滑らかにする", "EnableEdgeSmooth"},
        {&TInterfaceTexts::MsgEdgeSmoothOff, "縁を滑らかにしない", "DisableEdgeSmooth"},
        {&TInterfaceTexts::MsgTooShortToProtect, "データ量が少ない為、保護対象になりません！",
         "Data length is lacked, so can't protect!"},
        {&TInterfaceTexts::MsgWriteFailed, "ファイルを書き込めませんでした！",
         "Could not write the file!"},
    };
    // Two localizers, one per language, let each case be compared in both without switching back
    // and forth.
    TLocalize ja;
    ja.ApplyLanguage(LangJapanese);
    TLocalize en;
    en.ApplyLanguage(LangEnglish);
    for (const Case& c : cases) {
        EXPECT_EQ(ja.Texts().*c.Member, c.Japanese);
        EXPECT_EQ(en.Texts().*c.Member, c.English);
    }
}

// Only the host of the address goes into the sentence, without scheme or path. With no address the
// sentence is still built, with nothing where the host would be.
TEST(InterfaceTexts, ProtectedExportNamesTheUploadHost) {
    struct Case {
        const char* url;
        const char* japanese;
        const char* english;
    };
    const Case cases[] = {
        {"https://www.example.jp/upload/index.cgi",
         "www.example.jp にアップロード出来ない形式ですが、宜しいですか？",
         "This format never upload to www.example.jp, OK?"},
        {"", " にアップロード出来ない形式ですが、宜しいですか？",
         "This format never upload to , OK?"},
    };
    for (const Case& c : cases) {
        TLocalize texts;
        texts.SetUploadPageUrl(c.url);
        texts.ApplyLanguage(LangJapanese);
        EXPECT_EQ(texts.Texts().MsgProtectedExportConfirm, c.japanese);
        // The address was set once, before the first language; it is kept for the second.
        texts.ApplyLanguage(LangEnglish);
        EXPECT_EQ(texts.Texts().MsgProtectedExportConfirm, c.english);
    }
    // The same path starting from stored settings. The port 8080 is dropped, while the capitals of
    // the host stay as they were written.
    TFakeSettings raw;
    TSettingsStore store(raw);
    ASSERT_TRUE(store.Write(setting::UploadPageURL, "http://Pics.Example.com:8080/x"));
    TLocalize texts;
    texts.ReadUploadPageUrl(store);
    texts.ApplyLanguage(LangEnglish);
    EXPECT_EQ(texts.Texts().MsgProtectedExportConfirm,
              "This format never upload to Pics.Example.com, OK?");
}

TEST(InterfaceTexts, UrlHosts) {
    // The scheme must be http or https, in either case; ftp or no scheme gives an empty host. User
    // name, password, port, path, query and fragment are cut off. A bracketed IPv6 host keeps its
    // brackets, and the colons inside them are not taken for the start of a port.
    const std::pair<const char*, const char*> cases[] = {
        {"https://a.example/b", "a.example"},
        {"HTTP://a.example", "a.example"},
        {"http://user:pw@a.example:81/?q#f", "a.example"},
        {"https://[2001:db8::1]:8443/up", "[2001:db8::1]"},
        {"https://a.example?x=1", "a.example"},
        {"ftp://a.example/", ""},
        {"a.example/upload", ""},
        {"", ""},
        {"https://", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(UrlHost(url), host) << url;
}

TEST(InterfaceTexts, SwitchingBackGivesAFreshJapaneseStart) {
    // The reference goes straight to Japanese. The second localizer goes through English first, so
    // any difference between them is something the switch left behind.
    TLocalize fresh;
    const auto freshCaptions = CollectCaptions(fresh, LangJapanese);

    TLocalize texts;
    auto english = CollectCaptions(texts, LangEnglish);
    // A copy, because the next ApplyLanguage replaces the contents of the localizer's texts.
    const TInterfaceTexts inEnglish = texts.Texts();
    auto japanese = CollectCaptions(texts, LangJapanese);
    EXPECT_EQ(texts.Texts(), fresh.Texts());
    EXPECT_EQ(japanese, freshCaptions);
    // The map holds one entry per id, so equal sizes show that the hooks together delivered each
    // row's caption.
    EXPECT_EQ(japanese.size(), CaptionRows().size());

    // Nothing of the other language stays behind.
    for (const TVariable& v : PartVariables)
        EXPECT_NE(inEnglish.*v.Member, fresh.Texts().*v.Member) << v.Name;
    for (const TCaptionRow& row : CaptionRows()) {
        // Blank help lines are blank in both languages and, like the two language items, must be
        // equal and not different.
        if (IsLanguageItem(row) || *row.Japanese == 0) {
            EXPECT_EQ(english[row.Id], japanese[row.Id]) << row.Component;
            continue;
        }
        EXPECT_NE(english[row.Id], japanese[row.Id]) << row.Component;
    }
}

TEST(CaptionTable, RowsInIdOrderWithTextsInBothLanguages) {
    const auto rows = CaptionRows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(TCaptionId::Count));
    for (size_t i = 0; i < rows.size(); ++i) {
        // The id doubles as the index into the table, so a row inserted out of step with the enum
        // fails here.
        EXPECT_EQ(static_cast<size_t>(rows[i].Id), i);
        // Comparing addresses shows that the lookup returns the table's own row and not another
        // one with the same text.
        EXPECT_EQ(&CaptionRow(rows[i].Id), &rows[i]);
        // Help lines may be blank as spacing, so they are exempt. This relies on their ids coming
        // after those of the other captions.
        const bool memoLine = rows[i].Id >= TCaptionId::EzHelpLine1;
        if (memoLine) continue;
        EXPECT_STRNE(rows[i].Japanese, "") << rows[i].Component;
        EXPECT_STRNE(rows[i].English, "") << rows[i].Component;
    }
}

// The main menu section has 48 rows and the help menu 4; without the two language items 50 remain.
// The names are compared in order too, so moving an item within the menus also needs a change in
// MainMenuItems.
TEST(CaptionTable, MainMenuHasFiftyCaptions) {
    std::vector<std::string> items;
    for (auto section : {TTextSection::MainMenu, TTextSection::HelpMenu})
        for (const TCaptionRow& row : SectionRows(section))
            if (!IsLanguageItem(row)) items.emplace_back(row.Component);
    ASSERT_EQ(items.size(), 50u);
    EXPECT_EQ(items, std::vector<std::string>(std::begin(MainMenuItems), std::end(MainMenuItems)));

    // Each language is named in the same way whichever one is active, so the item can be found
    // from either side.
    for (uint8_t lang : {LangJapanese, LangEnglish}) {
        EXPECT_STREQ(CaptionRow(TCaptionId::MainJapaneseItem).Text(lang), "Japanese(&J)");
        EXPECT_STREQ(CaptionRow(TCaptionId::MainEnglishItem).Text(lang), "English(&E)");
    }
}

TEST(CaptionTable, CaptionsKeptExactly) {
    struct Case {
        TCaptionId id;
        const char* japanese;
        const char* english;
    };
    // The access keys belong to the texts and may differ by language: undo has Z in Japanese and X
    // in English. The tab before a shortcut text is part of the string as well. EzHelpLine5 stands
    // for the rows that are blank on purpose.
    const Case cases[] = {
        {TCaptionId::MainFile1, "ﾌｧｲﾙ(&F)", "File(&F)"},
        {TCaptionId::MainUndoItem, "取り消し(&Z)", "Undo(&X)"},
        {TCaptionId::MainPaperResolutionItem, "用紙解像度変更...", "Reolution..."},
        {TCaptionId::MainEventExportLockItem, "保護付きイベントファイルのエクスポート(&L)...",
         "Export \"protected\" event file(&L)..."},
        {TCaptionId::MainZoomInItem, "拡大表示\tCtrl+\"+\"", "ZoomIn\tCtrl+\"+\""},
        {TCaptionId::MainZoomOutItem, "縮小表示\tCtrl+\"-\"", "ZoomOut\tCtrl+\"-\""},
        {TCaptionId::MainWindowTileItem, "並べて表示(&C)", "Tile(&C)"},
        {TCaptionId::MainN24, "簡易ヘルプウィンドウ表示(&H)...", "Show help(&H)..."},
        {TCaptionId::NetLabelServerPassword, "パスワード", "Password"},
        {TCaptionId::LayerRot180Item, "アクティブレイヤの180度回転",
         "Rotate 180[deg] (Active layer)"},
        {TCaptionId::SizeRadioButton1, "左上寄せ", "TopLeft"},
        {TCaptionId::SizeRadioButton5, "中央", "Center"},
        {TCaptionId::SizeRadioButton9, "右下寄せ", "BottomRight"},
        {TCaptionId::ResoLabelHeight2, "新規高さ", "NewHeight"},
        {TCaptionId::ResoLabelCaution, "(注) 主に、画像の縮小に使ってください。",
         "(*) Use mainly minimize."},
        {TCaptionId::PenCaptionPrefix, "筆情報 : ", "BrushInfo : "},
        {TCaptionId::EzHelpTabSheet1, "ショートカット", "Short cuts"},
        {TCaptionId::EzHelpLine1, "[Ctrl][+] / [F5] 『ズームイン』",
         "[Ctrl][+] / [F5]  \"ZoomIn\""},
        {TCaptionId::EzHelpLine5, "", ""},
        {TCaptionId::EzHelpLine17, "[Ctrl+スポイト] 『アクティブレイヤの色を取り込む』",
         "[Ctrl+Spoit] \"Pick up ActiveLayer's color"},
        {TCaptionId::EzHelpLine19, "[Tab]  『ツールウィンドウの表示・非表示切り替え』",
         "[Tab] \"Show/Hide, ToolWindow\""},
        {TCaptionId::EzHelpLine28,
         "[Ctrl+レイヤ可視/不可視ボタンのクリック] 可視/不可視状態の全体反転』",
         "[Ctrl+ Layer visible button] \"Set the layer visible inverse\""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(CaptionRow(c.id).Japanese, c.japanese);
        EXPECT_STREQ(CaptionRow(c.id).English, c.english);
    }
}

TEST(CaptionTable, SectionsHoldTheirWindowsRows) {
    // The sizes add up to 140, which must match the whole table, so a row in a section not listed
    // here is noticed by the total.
    const std::pair<TTextSection, size_t> sizes[] = {
        {TTextSection::MainMenu, 48},   {TTextSection::ChatWindow, 2},
        {TTextSection::NetWindow, 15},  {TTextSection::HelpMenu, 4},
        {TTextSection::NewWindow, 3},   {TTextSection::ColorWindow, 2},
        {TTextSection::LayerTitle, 1},  {TTextSection::PreviewTitle, 1},
        {TTextSection::EzHelpTitle, 1}, {TTextSection::PenWindow, 1},
        {TTextSection::LayerMenu, 14},  {TTextSection::EnvWindow, 2},
        {TTextSection::ResoWindow, 6},  {TTextSection::SizeWindow, 11},
        {TTextSection::EzHelpPage, 29},
    };
    size_t total = 0;
    for (const auto& [section, size] : sizes) {
        EXPECT_EQ(SectionRows(section).size(), size) << static_cast<int>(section);
        for (const TCaptionRow& row : SectionRows(section)) EXPECT_EQ(row.Section, section);
        total += size;
    }
    EXPECT_EQ(total, CaptionRows().size());

    TLocalize texts;
    texts.ApplyLanguage(LangEnglish);
    // The lines count from 0 while the ids count from 1: lines[4] is EzHelpLine5, the blank one,
    // and lines[27] is EzHelpLine28.
    const auto lines = texts.EzHelpLines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(EzHelpLineCount));
    EXPECT_EQ(lines[0], "[Ctrl][+] / [F5]  \"ZoomIn\"");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[27], "[Ctrl+ Layer visible button] \"Set the layer visible inverse\"");
}

// Registration runs from the last section to the first, so an implementation that called hooks in
// the order they were added would give the reverse list.
TEST(LanguageHooks, RunInTheOrderOfTheSections) {
    TLocalize texts;
    std::vector<int> calls;
    std::vector<TLanguageHook> hooks;
    // Added last section first, two hooks for the help menu.
    for (int s = static_cast<int>(TTextSection::Count) - 1; s >= 0; --s)
        hooks.push_back(
            texts.AddHook(static_cast<TTextSection>(s), [&calls, s](const TLocalize& t, auto rows) {
                // The text variables are already in the new language when a hook runs, so a window
                // can use them together with its captions.
                EXPECT_EQ(t.Texts().MsgImported, "Imported");
                // A failure here leaves this hook alone, not the test; the section is then missing
                // from the calls, and the final comparison fails too.
                ASSERT_FALSE(rows.empty());
                EXPECT_EQ(static_cast<int>(rows[0].Section), s);
                calls.push_back(s);
            }));
    // 100 marks the second hook of the help menu and is not used as a section number.
    hooks.push_back(texts.AddHook(TTextSection::HelpMenu,
                                  [&](const TLocalize&, auto) { calls.push_back(100); }));
    texts.ApplyLanguage(LangEnglish);
    const int help = static_cast<int>(TTextSection::HelpMenu);
    std::vector<int> expected;
    for (int s = 0; s < static_cast<int>(TTextSection::Count); ++s) {
        expected.push_back(s);
        // Within one section the hooks run in the order they were added, so the marker comes
        // directly after the help menu's own number.
        if (s == help) expected.push_back(100);
    }
    EXPECT_EQ(calls, expected);
}

TEST(LanguageHooks, GoneWithTheirHandles) {
    TLocalize texts;
    int a = 0, b = 0;
    TLanguageHook ha =
        texts.AddHook(TTextSection::ColorWindow, [&](const TLocalize&, auto) { ++a; });
    {
        TLanguageHook hb =
            texts.AddHook(TTextSection::ColorWindow, [&](const TLocalize&, auto) { ++b; });
        texts.ApplyLanguage(LangJapanese);
    }
    // The second handle ended with the block above, so this run reaches the first hook alone: a
    // goes to 2 and b stays at 1.
    texts.ApplyLanguage(LangEnglish);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);

    // Moving takes the registration along. The hook runs once more, making a 3, and from here on
    // it is the new handle that ends it.
    TLanguageHook moved = std::move(ha);
    texts.ApplyLanguage(LangJapanese);
    EXPECT_EQ(a, 3);
    moved.Reset();
    texts.ApplyLanguage(LangJapanese);
    EXPECT_EQ(a, 3);

    // A handle may outlive its localizer.
    TLanguageHook late;
    {
        TLocalize shortLived;
        // The handle leaves the block while its localizer is destroyed, so the Reset below finds
        // nothing to unregister and must not reach into the old object.
        late = shortLived.AddHook(TTextSection::EnvWindow, [](const TLocalize&, auto) {});
    }
    late.Reset();
}

// MainMenu comes before SizeWindow, so the first hook removes the second while the same run is
// under way. The removed hook must not be called any more, even though it was registered when the
// run began.
TEST(LanguageHooks, AHookMayRemoveAnother) {
    TLocalize texts;
    int later = 0;
    // Declared before the hook that captures it by reference and assigned afterwards; the capture
    // sees the later value when the hook runs.
    TLanguageHook second;
    TLanguageHook first =
        texts.AddHook(TTextSection::MainMenu, [&](const TLocalize&, auto) { second.Reset(); });
    second = texts.AddHook(TTextSection::SizeWindow, [&](const TLocalize&, auto) { ++later; });
    texts.ApplyLanguage(LangEnglish);
    EXPECT_EQ(later, 0);
}

TEST(LanguageHooks, OtherLanguageValuesCountAsJapanese) {
    TLocalize texts;
    // The unknown value is not kept: Language returns LangJapanese and not 7, and the captions
    // follow it.
    texts.ApplyLanguage(7);
    EXPECT_EQ(texts.Language(), LangJapanese);
    EXPECT_EQ(texts.Texts().MsgImported, "インポートファイル再生終了");
    EXPECT_STREQ(texts.Caption(TCaptionId::LayerCaption), "レイヤー管理ウィンドウ");
}

// Covers three settings, four locales and three variables, 36 combinations, each through the
// optional value and through the settings store. A setting that is present decides, whatever the
// locale says.
TEST(LanguageChoice, SettingFirstThenLocale) {
    const std::optional<std::string> unset;
    struct Locale {
        const char* name;
        std::optional<std::string> lang;
        uint8_t language;
    };
    const Locale locales[] = {
        {"ja_JP.UTF-8", "ja_JP.UTF-8", LangJapanese},
        {"en_US.UTF-8", "en_US.UTF-8", LangEnglish},
        {"C", "C", LangJapanese},
        {"unset", unset, LangJapanese},
    };
    const std::pair<std::optional<bool>, const char*> settings[] = {
        {true, "true"}, {false, "false"}, {std::nullopt, "absent"}};
    for (const auto& [japanese, label] : settings) {
        for (const Locale& l : locales) {
            SCOPED_TRACE(std::string(label) + " " + l.name);
            const uint8_t expected =
                japanese.has_value() ? (*japanese ? LangJapanese : LangEnglish) : l.language;
            // Puts the locale into one variable at a time and leaves the other two unset, so each
            // of them must be able to decide on its own.
            for (int slot = 0; slot < 3; ++slot) {
                TLocaleEnvironment env;
                (slot == 0 ? env.LcAll : slot == 1 ? env.LcMessages : env.Lang) = l.lang;
                EXPECT_EQ(ChooseLanguage(japanese, env), expected);

                TFakeSettings raw;
                TSettingsStore store(raw);
                // With no setting nothing is written, so the store has to report the value as
                // absent and not as false, which would mean English.
                if (japanese) {
                    ASSERT_TRUE(store.Write(setting::Japanese, *japanese));
                }
                EXPECT_EQ(ChooseLanguage(store, env), expected);
            }
        }
    }
}

TEST(LanguageChoice, LocaleRule) {
    struct Case {
        std::optional<std::string> lcAll, lcMessages, lang;
        uint8_t language;
    };
    const std::optional<std::string> u;
    // Names beginning with the language code ja, as well as C and POSIX, lead to Japanese; other
    // locales lead to English. "Ca_ES" shows that C counts as a whole name and not as a first
    // letter, while "C.UTF-8" still counts with its encoding. "jp" is not the code for Japanese
    // and gives English.
    const Case cases[] = {
        {"en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", LangEnglish}, // LC_ALL goes first
        {u, "de_DE", "ja_JP", LangEnglish},                         // then LC_MESSAGES
        {u, u, "ja", LangJapanese},
        {u, u, "POSIX", LangJapanese},
        {u, u, "C.UTF-8", LangJapanese},
        {u, u, "fr_FR", LangEnglish},
        {"", "", "en_US", LangEnglish}, // empty counts as unset
        {u, u, "jp", LangEnglish},
        {u, u, "Ca_ES", LangEnglish},
    };
    for (const Case& c : cases) {
        TLocaleEnvironment env{c.lcAll, c.lcMessages, c.lang};
        EXPECT_EQ(LocaleLanguage(env), c.language)
            << c.lcAll.value_or("-") << " " << c.lcMessages.value_or("-") << " "
            << c.lang.value_or("-");
    }
}

TEST(LanguageChoice, WrongTypeSettingFallsBackToTheLocale) {
    TFakeSettings raw;
    // A text is stored where the setting should be a boolean. Neither reading it as true nor the
    // Japanese default would give English, so the result proves that the locale was asked.
    raw.Put(ProductKey, "Japanese", std::string("yes"));
    TSettingsStore store(raw);
    TLocaleEnvironment env;
    env.Lang = "en_US.UTF-8";
    EXPECT_EQ(ChooseLanguage(store, env), LangEnglish);
}

TEST(LanguageChoice, ReadsTheProcessEnvironment) {
    const test::TKeptVariable all("LC_ALL"), messages("LC_MESSAGES"), lang("LANG");
    // The last argument replaces an existing value. An empty LC_ALL is reported as unset, so
    // LC_MESSAGES decides, and its English wins over the Japanese LANG.
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "en_US.UTF-8", 1);
    setenv("LANG", "ja_JP.UTF-8", 1);
    const TLocaleEnvironment env = TLocaleEnvironment::FromProcess();
    EXPECT_EQ(env.LcAll, std::nullopt);
    EXPECT_EQ(env.LcMessages, "en_US.UTF-8");
    EXPECT_EQ(LocaleLanguage(env), LangEnglish);
}
