/*
 * Drives the main window's rules for start, hand-over, activation and closing against fakes, so no
 * real window is needed. The fixture creates the logic over a temporary folder. A test then
 * prepares settings, an autosave file or box answers, calls a rule and compares the recorded shell
 * calls, message boxes or stored settings with what it expects. The fakes are shared with the
 * logic, so a test can change them between two calls. Sequence counts in the recorded list: the
 * right calls in another order fail the comparison.
 */
#include "app/core/MainLogic.h"

#include "TestSupport.h"
#include "app/core/FakeMessageBoxes.h"
#include "app/core/Folders.h"
#include "app/core/SettingsSchema.h"
#include "engine/Stroke.h"
#include "platform/FakeClock.h"
#include "platform/FakeSettings.h"

#include <string>
#include <vector>

using namespace velmora;

namespace {

// Records what the rules ask of the window, in order.
class TFakeShell final : public IMainShell {
public:
    // A mere query leaves no entry in Calls, because the tests compare that list as a whole.
    int DocumentWindowCount() const override { return Documents; }
    // Only notes the number and leaves the fixture's Texts as they are, so a test that wants
    // English texts has to switch Texts itself.
    void ApplyLanguage(uint8_t language) override {
        Calls.push_back("language " + std::to_string(language));
    }
    void LanguageChecksChanged() override {}
    void SelectBrushTool(uint8_t kind) override {
        Calls.push_back("brush tool " + std::to_string(kind));
    }
    bool OpenFileByExt(const std::string& path) override {
        Calls.push_back("open " + path);
        return OpenSucceeds;
    }
    void NameOpenedDocumentNoname() override { Calls.push_back("noname"); }
    void ActivateMainWindow() override { Calls.push_back("activate"); }
    void ClearPreview() override { Calls.push_back("clear preview"); }
    void SetUpdateMode(bool on) override { Calls.push_back(on ? "update on" : "update off"); }
    void RaiseAndRestore() override { Calls.push_back("raise"); }
    void SetCaption(const std::string& caption) override { Calls.push_back("caption " + caption); }

    int Documents = 0;
    bool OpenSucceeds = true;
    std::vector<std::string> Calls;
};

class MainLogic : public test::TempFolder {
protected:
    void SetUp() override {
        // The base class goes first, because Dir is used in the next call.
        TempFolder::SetUp();
        Logic.Create("/opt/velmora/velmora", Dir.string());
    }

    TLocaleEnvironment Locale(const char* lang) const {
        // A null lang leaves Lang at its default, which stands for an environment that names no
        // language.
        TLocaleEnvironment env;
        if (lang) env.Lang = lang;
        return env;
    }

    // Declaration order matters here: Settings is built over Raw, and Logic at the end over the
    // members above it, so they have to be constructed before it and destroyed after it.
    TFakeSettings Raw;
    TSettingsStore Settings{Raw};
    TLocalize Texts;
    TStroke Stroke;
    TFakeMessageBoxes Boxes;
    TFakeClock Clock{1234};
    TFakeShell Shell;
    TVLMainLogic Logic{Settings, Texts, Stroke, Boxes, Clock, Shell};
};

} // namespace

TEST_F(MainLogic, CreationSetsTheFieldsAndWritesLastExecute) {
    EXPECT_EQ(Logic.FFirstActivate, 1);
    // 1234 is the start value of the fake clock, which shows that the field is taken from the
    // clock and is no fixed default.
    EXPECT_EQ(Logic.FLastTabTime, 1234u);
    EXPECT_EQ(Logic.FLastStatusTime, 0u);
    EXPECT_FALSE(Logic.FEventWait);
    EXPECT_EQ(Settings.Find(setting::LastExecute), "/opt/velmora/velmora");
    EXPECT_TRUE(Logic.JapaneseChecked());
    // Create reads the settings each time, so the second call picks up a flag that was written
    // after the first.
    Settings.Write(setting::EventWait, true);
    Logic.Create("/p", Dir.string());
    EXPECT_TRUE(Logic.FEventWait);
}

TEST_F(MainLogic, FirstActivationInOrder) {
    Write(AutosaveFileName, {1, 2, 3});
    Logic.FirstActivation("pic.vmi", Locale("en_US.UTF-8"));
    // The recovered file is opened before the file named by the argument, and noname stands
    // between the two opens because only the recovered one loses its name.
    const std::vector<std::string> expected = {
        "language 1", "brush tool 0",  "open " + Path(AutosaveFileName), "noname", "open pic.vmi",
        "activate",   "clear preview",
    };
    EXPECT_EQ(Shell.Calls, expected);
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Kind, TBoxKind::Information);
    EXPECT_EQ(Boxes.Shown[0].Text, "前回異常終了しましたので、ファイルを復帰します。");
    EXPECT_FALSE(Logic.JapaneseChecked());
    EXPECT_EQ(Logic.FToolsVisible, 1);
    EXPECT_TRUE(Logic.FirstActivationDone());
    // Only once.
    Shell.Calls.clear();
    Logic.FirstActivation("pic.vmi", Locale("en_US.UTF-8"));
    EXPECT_TRUE(Shell.Calls.empty());
    EXPECT_EQ(Boxes.Shown.size(), 1u);
}

TEST_F(MainLogic, RecoveryThatOpensNothingIsNotRenamed) {
    // The file is present but empty, and the open is still attempted: presence alone starts the
    // recovery.
    Write(AutosaveFileName, {});
    Shell.OpenSucceeds = false;
    Logic.FirstActivation("", Locale(nullptr));
    const std::vector<std::string> expected = {"language 0", "brush tool 0",
                                               "open " + Path(AutosaveFileName), "activate",
                                               "clear preview"};
    EXPECT_EQ(Shell.Calls, expected);
    EXPECT_TRUE(Logic.JapaneseChecked());
}

TEST_F(MainLogic, NoAutosaveNoNotice) {
    Logic.FirstActivation("", Locale("ja_JP.UTF-8"));
    EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(MainLogic, PenPresetOneIsLoaded) {
    // Only the width of preset 1 for kind 0 is stored; the first activation has to carry it into
    // the shared stroke.
    Settings.Write(0, 1, setting::PresetWidth, 33.0);
    Logic.FirstActivation("", Locale(nullptr));
    EXPECT_EQ(Stroke.Kind, 0);
    EXPECT_FLOAT_EQ(Stroke.Width, 33.0f);
}

TEST_F(MainLogic, TheStoredLanguageGoesFirst) {
    // The environment asks for English, so only the stored flag can lead to language 0.
    Settings.Write(setting::Japanese, true);
    Logic.FirstActivation("", Locale("en_US.UTF-8"));
    EXPECT_TRUE(Logic.JapaneseChecked());
    EXPECT_EQ(Shell.Calls.front(), "language 0");
}

TEST_F(MainLogic, HandOversWaitForTheFirstActivation) {
    // Both hand-overs are held back until the start is done. The one with a path then gives
    // caption, open and raise, the empty one just a raise, which makes the four calls at the end
    // of the list.
    Logic.ReceiveHandOver("/a/one.vmi");
    Logic.ReceiveHandOver("");
    EXPECT_TRUE(Shell.Calls.empty());
    Logic.FirstActivation("", Locale(nullptr));
    const std::vector<std::string> tail(Shell.Calls.end() - 4, Shell.Calls.end());
    const std::vector<std::string> expected = {"caption OK", "open /a/one.vmi", "raise", "raise"};
    EXPECT_EQ(tail, expected);
    // Afterwards at once.
    Shell.Calls.clear();
    Logic.ReceiveHandOver("/b.vmk");
    EXPECT_EQ(Shell.Calls, (std::vector<std::string>{"caption OK", "open /b.vmk", "raise"}));
}

TEST_F(MainLogic, ActivationDrivesTheUpdateMode) {
    Logic.AppActivate();
    Logic.AppDeactivate();
    EXPECT_EQ(Shell.Calls, (std::vector<std::string>{"update on", "update off"}));
}

TEST_F(MainLogic, CloseAsksOnlyWithDocumentWindows) {
    EXPECT_TRUE(Logic.ConfirmClose());
    EXPECT_TRUE(Boxes.Shown.empty());
    Texts.ApplyLanguage(LangEnglish);
    Shell.Documents = 1;
    // The answers are used up in turn: the first question is refused, the second accepted.
    Boxes.Answers = {false, true};
    EXPECT_FALSE(Logic.ConfirmClose());
    EXPECT_TRUE(Logic.ConfirmClose());
    ASSERT_EQ(Boxes.Shown.size(), 2u);
    EXPECT_EQ(Boxes.Shown[0].Kind, TBoxKind::Question);
    EXPECT_EQ(Boxes.Shown[0].Text, "Are you ready to close application?");
}

TEST_F(MainLogic, ClosingSettings) {
    Logic.SelectLanguage(LangEnglish);
    Logic.ToggleEventWait();
    Logic.WriteClosingSettings({false, 10, 20, 300, 200});
    EXPECT_EQ(Settings.Find(setting::EventWait), true);
    EXPECT_EQ(Settings.Find(setting::Japanese), false);
    EXPECT_EQ(Settings.Find(setting::Maximized), false);
    EXPECT_EQ(Settings.Find(setting::WinLeft), 10);
    EXPECT_EQ(Settings.Find(setting::WinTop), 20);
    EXPECT_EQ(Settings.Find(setting::WinWidth), 300);
    EXPECT_EQ(Settings.Find(setting::WinHeight), 200);
    // Maximised: the placement stays as it was.
    Logic.WriteClosingSettings({true, 1, 2, 3, 4});
    EXPECT_EQ(Settings.Find(setting::Maximized), true);
    // Still 10 from the first call, not the 1 just passed in.
    EXPECT_EQ(Settings.Find(setting::WinLeft), 10);
}

TEST_F(MainLogic, PlacementFromTheSettings) {
    Settings.Write(setting::Maximized, false);
    // Both positions lie outside the 1024 by 738 area and come back as 0, so a top of 5000 is not
    // moved to the nearest edge. The width of 9000 is cut to 5000. No height is stored, so
    // Placement has to supply one itself.
    Settings.Write(setting::WinLeft, -20);
    Settings.Write(setting::WinTop, 5000);
    Settings.Write(setting::WinWidth, 9000);
    const TPlacement p = Logic.Placement(1024, 738);
    EXPECT_FALSE(p.Maximized);
    EXPECT_EQ(p.Left, 0);
    EXPECT_EQ(p.Top, 0);
    EXPECT_EQ(p.Width, 5000);
    EXPECT_EQ(p.Height, 322);
}
