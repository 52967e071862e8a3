/*
 * Tests the rules behind the canvas dialogs without any window. Number fields turn typed text into
 * a value in range, the new-canvas choice loads and stores one size per tab, and the resolution
 * choice links its pixel and percent fields. In use, SelectTab or Activate fills the fields first,
 * edits follow, and Store or Result takes the outcome. For resolution, KeepAspect must run after
 * an edit, since it updates the partner field and lowers percentages that would go too far.
 */
#include "app/core/CanvasDialogs.h"

#include "app/core/SettingsSchema.h"
#include "platform/FakeSettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace velmora;

namespace {

// Max is the field's upper limit and Value the number the text must give; the lower limit is 1
// throughout.
struct TFieldCase {
    std::string Text;
    int32_t Max;
    int32_t Value;
};

void PrintTo(const TFieldCase& c, std::ostream* os) {
    *os << '"' << c.Text << "\" max " << c.Max;
}

class NumberField : public testing::TestWithParam<TFieldCase> {};

TEST_P(NumberField, ShowsTheRuleValue) {
    EXPECT_EQ(NumberFieldValue(GetParam().Text, GetParam().Max), GetParam().Value);
}

// Characters other than digits are dropped before the number is bounded, so "1a2" gives 12 and
// "-300" gives 300. Text without digits counts as 1, the same as "0".
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberField,
    testing::Values(TFieldCase{"", 5000, 1}, TFieldCase{"0", 5000, 1}, TFieldCase{"0042", 5000, 42},
                    TFieldCase{"12345", 5000, 5000}, TFieldCase{"99999", 5000, 5000},
                    TFieldCase{"5001", 5000, 5000}, TFieldCase{"9999", 5000, 5000},
                    TFieldCase{"4999", 5000, 4999}, TFieldCase{"16000", 1600, 1600},
                    TFieldCase{"1601", 1600, 1600}, TFieldCase{"0000", 1600, 1},
                    TFieldCase{"7", 1600, 7},
                    // pasted text: the filter's digits
                    TFieldCase{"1a2", 5000, 12}, TFieldCase{"abc", 5000, 1},
                    TFieldCase{"-300", 5000, 300}));

TEST(NumberFieldKeys, DigitsAndBackspaceOnly) {
    for (char32_t c = U'0'; c <= U'9'; ++c) EXPECT_TRUE(NumberFieldKeepsChar(c));
    EXPECT_TRUE(NumberFieldKeepsChar(U'\b'));
    // The full-width five is a digit in Unicode but is refused too: only ASCII digits pass.
    for (char32_t c : {U' ', U'-', U'+', U'a', U'.', U'\x16', U'５'})
        EXPECT_FALSE(NumberFieldKeepsChar(c)) << uint32_t(c);
}

TEST(CanvasDialogCaption, NameWithoutFolder) {
    EXPECT_EQ(CanvasDialogCaption("Resize", "NONAME", 480, 320), "Resize - NONAME 480*320");
    EXPECT_EQ(CanvasDialogCaption("解像度変更", "/home/u/pics/cat.vmi", 3, 5000),
              "解像度変更 - cat.vmi 3*5000");
}

// ChangeCanvasSize refuses anchors outside 0 to 8, so an index outside that range turns into the
// centre, 4.
TEST(Anchor, ButtonIndexOrCentre) {
    for (int32_t i = 0; i <= 8; ++i) EXPECT_EQ(AnchorOfButton(i), i);
    EXPECT_EQ(AnchorOfButton(-1), 4);
    EXPECT_EQ(AnchorOfButton(9), 4);
}

class NewCanvasChoice : public testing::Test {
protected:
    TFakeSettings Fake;
    // Built on Fake, which must therefore be declared first. GoogleTest makes a new fixture for
    // each test, so stored sizes do not carry over.
    TSettingsStore Settings{Fake};
    TNewCanvasChoice Choice;

    TCanvasSize Shown() const { return {Choice.Width(), Choice.Height()}; }
};

TEST_F(NewCanvasChoice, PresetTabsDefaultTo480By320) {
    for (int32_t tab = 0; tab < NewCanvasPresetTabs; ++tab) {
        Choice.SelectTab(tab, Settings, std::nullopt);
        EXPECT_EQ(Choice.Tab(), tab);
        EXPECT_EQ(Shown(), (TCanvasSize{480, 320}));
    }
}

TEST_F(NewCanvasChoice, OkStoresTheSizeOfItsTabOnly) {
    Choice.SelectTab(3, Settings, std::nullopt);
    Choice.SetWidth(800);
    Choice.SetHeight(600);
    Choice.Store(Settings);
    EXPECT_EQ(Settings.Find(setting::NewWidth(3)), 800);
    EXPECT_EQ(Settings.Find(setting::NewHeight(3)), 600);
    // Each tab has its own pair of settings, so storing tab 3 must leave the others unset, the
    // clipboard's included.
    for (int32_t tab : {0, 1, 2, 4, 5}) {
        EXPECT_FALSE(Settings.Find(setting::NewWidth(tab)).has_value()) << tab;
        EXPECT_FALSE(Settings.Find(setting::NewHeight(tab)).has_value()) << tab;
    }
    Choice.SelectTab(1, Settings, std::nullopt);
    EXPECT_EQ(Shown(), (TCanvasSize{480, 320}));
    // Coming back to the tab loads the stored size again, in place of the default shown by tab 1.
    Choice.SelectTab(3, Settings, std::nullopt);
    EXPECT_EQ(Shown(), (TCanvasSize{800, 600}));
}

TEST_F(NewCanvasChoice, StoredSizesOutsideTheRangeAreBounded) {
    // Written straight to the fake under the setting's raw name, as if the file had been edited by
    // hand. Loading bounds each side: 0 becomes 1 and 70000 becomes 5000.
    Fake.WriteInt(ProductKey, "NewWidth2", 0);
    Fake.WriteInt(ProductKey, "NewHeight2", 70000);
    Choice.SelectTab(2, Settings, std::nullopt);
    EXPECT_EQ(Shown(), (TCanvasSize{1, 5000}));
}

TEST_F(NewCanvasChoice, ClipboardTabTakesThePictureOrFallsBack) {
    Choice.SelectTab(ClipboardTab, Settings, TCanvasSize{640, 480});
    EXPECT_EQ(Choice.Tab(), ClipboardTab);
    EXPECT_EQ(Shown(), (TCanvasSize{640, 480}));
    Choice.Store(Settings);
    EXPECT_EQ(Settings.Find(setting::NewWidth(5)), 640);
    EXPECT_EQ(Settings.Find(setting::NewHeight(5)), 480);

    // Only the width of tab 0 is stored. Without a picture the choice falls back to that tab, and
    // the height takes its own default, giving 200 by 320.
    Fake.WriteInt(ProductKey, "NewWidth0", 200);
    Choice.SelectTab(ClipboardTab, Settings, std::nullopt);
    EXPECT_EQ(Choice.Tab(), 0);
    EXPECT_EQ(Shown(), (TCanvasSize{200, 320}));
    // The stored clipboard size is never read back.
    EXPECT_EQ(Choice.Tab(), 0);
}

TEST_F(NewCanvasChoice, ClipboardPictureBeyondTheLimitIsBounded) {
    // A picture's size gets the same bounds as a stored one: 7000 becomes 5000 and 0 becomes 1.
    Choice.SelectTab(ClipboardTab, Settings, TCanvasSize{7000, 0});
    EXPECT_EQ(Shown(), (TCanvasSize{5000, 1}));
}

TEST(ResolutionChoice, ActivationShowsTheCanvasAndHundredPercent) {
    TResolutionChoice r;
    // A percentage left from earlier use, which Activate must put back to 100.
    r.PerX = 40;
    r.Activate(300, 200);
    EXPECT_EQ(r.PixelX, 300);
    EXPECT_EQ(r.PixelY, 200);
    EXPECT_EQ(r.PerX, 100);
    EXPECT_EQ(r.PerY, 100);
    // Result(false) answers for the pixel page and Result(true) for the percent page.
    EXPECT_EQ(r.Result(false), (TCanvasSize{300, 200}));
    EXPECT_EQ(r.Result(true), (TCanvasSize{300, 200}));
}

TEST(ResolutionChoice, PercentLoweredWhereTheSideWouldPassTheLimit) {
    TResolutionChoice r;
    // The limit holds even with the aspect lock off: 200% of 4000 would be 8000, so the percentage
    // drops to 5000 * 100 / 4000 = 125. PerY is not touched.
    r.Fixed = false;
    r.Activate(4000, 100);
    r.PerX = 200;
    r.KeepAspect();
    EXPECT_EQ(r.PerX, 125);
    EXPECT_EQ(r.PerY, 100);
    EXPECT_EQ(r.Result(true), (TCanvasSize{5000, 100}));
}

TEST(ResolutionChoice, AspectKeptWithinEachPage) {
    TResolutionChoice r;
    r.Activate(300, 200);
    // FEditingX tells KeepAspect which field leads: 1 for the horizontal one, 0 for the vertical.
    // Here the height follows as 150 * 200 / 300 = 100.
    r.FEditingX = 1;
    r.PixelX = 150;
    r.KeepAspect();
    EXPECT_EQ(r.PixelY, 100);

    r.FEditingX = 0;
    r.PixelY = 50;
    r.KeepAspect();
    // Now the height leads: 50 * 300 / 200 = 75.
    EXPECT_EQ(r.PixelX, 75);

    r.FEditingX = 0;
    r.PerY = 50;
    r.KeepAspect();
    EXPECT_EQ(r.PerX, 50);
    // Editing a percentage leaves the pixel fields at 75 by 50, so the two pages keep separate
    // results. The percent page works from the activated size: 50% of 300 by 200 is 150 by 100.
    EXPECT_EQ(r.PixelX, 75);
    EXPECT_EQ(r.PixelY, 50);
    EXPECT_EQ(r.Result(true), (TCanvasSize{150, 100}));
    EXPECT_EQ(r.Result(false), (TCanvasSize{75, 50}));
}

TEST(ResolutionChoice, WithoutTheAspectTheFieldsStayApart) {
    TResolutionChoice r;
    r.Fixed = false;
    r.Activate(300, 200);
    r.PixelX = 150;
    r.PerX = 30;
    r.KeepAspect();
    EXPECT_EQ(r.PixelY, 200);
    EXPECT_EQ(r.PerY, 100);
}

// W and H are the canvas at activation. EditingX and Percent together pick which of the four
// fields receives Field.
struct TSideCase {
    const char* Name;
    int32_t W, H;
    uint8_t EditingX;
    bool Percent;
    int32_t Field; // the edited field's value
};

void PrintTo(const TSideCase& c, std::ostream* os) {
    *os << c.Name;
}

class ResolutionSides : public testing::TestWithParam<TSideCase> {};

// Every result a KeepAspect and OK can give is a canvas size.
TEST_P(ResolutionSides, StayInTheCanvasRange) {
    const TSideCase& c = GetParam();
    TResolutionChoice r;
    r.Activate(c.W, c.H);
    r.FEditingX = c.EditingX;
    // A reference, so the assignment below edits the field inside r before KeepAspect reads it.
    int32_t& field =
        c.Percent ? (c.EditingX ? r.PerX : r.PerY) : (c.EditingX ? r.PixelX : r.PixelY);
    field = c.Field;
    r.KeepAspect();
    for (int32_t v : {r.PixelX, r.PixelY}) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 5000);
    }
    // Both pages are checked, as the one not edited must give a valid size too.
    for (bool page : {false, true}) {
        const TCanvasSize s = r.Result(page);
        EXPECT_TRUE(IsCanvasSize(s.Width, s.Height)) << page << ": " << s.Width << "*" << s.Height;
    }
}

// The cases push the derived side past either end. For WideThinPixel the height is 1 * 1 / 4000,
// truncated to 0 and raised to 1; for NarrowTallPixel it is 2 * 5000 / 1 = 10000, cut to 5000.
INSTANTIATE_TEST_SUITE_P(Cases, ResolutionSides,
                         testing::Values(TSideCase{"TallDoubled", 100, 4000, 1, true, 200},
                                         TSideCase{"TinyTenth", 3, 3, 1, true, 10},
                                         TSideCase{"WideThinPixel", 4000, 1, 1, false, 1},
                                         TSideCase{"NarrowTallPixel", 1, 5000, 1, false, 2},
                                         TSideCase{"TallWideningHeight", 5000, 1, 0, false, 3},
                                         TSideCase{"PercentMax", 5000, 5000, 0, true, 1600},
                                         TSideCase{"PercentMin", 5000, 2, 1, true, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ResolutionChoice, TallCanvasDoubledKeepsTheCopiedPercentInRange) {
    TResolutionChoice r;
    r.Activate(100, 4000);
    r.PerX = 200;
    r.KeepAspect();
    EXPECT_EQ(r.PerX, 200);
    // PerX is copied to PerY and then each is limited by its own side: 200% of 4000 passes 5000,
    // so PerY drops to 125, while 200% of 100 is fine. The aspect gives way to the limit here.
    EXPECT_EQ(r.PerY, 125);
    EXPECT_EQ(r.Result(true), (TCanvasSize{200, 5000}));
}

TEST(ResolutionChoice, TruncatedZeroRaisedToOne) {
    TResolutionChoice r;
    r.Activate(3, 3);
    r.PerX = 10;
    r.KeepAspect();
    EXPECT_EQ(r.PerY, 10);
    // 10% of 3 is 0.3, which truncates to 0, and a canvas side must be at least 1.
    EXPECT_EQ(r.Result(true), (TCanvasSize{1, 1}));
}

} // namespace
