/*
 * Checks the preferences window on its own, over settings held in memory. The window reads its
 * values when it is made, shows the JPEG quality on a slider, takes the slider's value on OK and
 * forgets it on Cancel. Storing is a separate step: the values are written when the window is
 * destroyed, so the tests reset the pointer before they look at the settings. Two callbacks, one
 * to repaint and one to reopen the tablet, are set by the tests that watch for them.
 */
#include "app/core/Preferences.h"
#include "app/core/SettingsSchema.h"
#include "app/ui/EnvWin.h"
#include "platform/FakeSettings.h"

#include "WidgetTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// The members are declared in the order they depend on each other, with the store built on Fake. A
// window writes its settings as it is destroyed, so it must go before the fixture does, which
// holds for the local pointers used here.
class EnvWin : public testing::Test {
protected:
    TFakeSettings Fake;
    TSettingsStore Settings{Fake};
    TLocalize Texts;

    std::unique_ptr<TEnvWindow> Make() { return std::make_unique<TEnvWindow>(Texts, Settings); }
    static void Open(TEnvWindow& w) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    // Fails the test if the value is missing. The result is then still -1, which matches no
    // expected value.
    int32_t Stored(const char* name) const {
        int32_t v = -1;
        EXPECT_TRUE(Fake.ReadInt(ProductKey, name, v)) << name;
        return v;
    }
};

TEST_F(EnvWin, FormAsDesigned) {
    auto w = Make();
    EXPECT_EQ(w->size(), QSize(311, 69));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w->TrackBarJpeg->minimum(), 1);
    EXPECT_EQ(w->TrackBarJpeg->maximum(), 100);
    EXPECT_EQ(w->TrackBarJpeg->tickInterval(), 10);
}

TEST_F(EnvWin, FirstStartShowsEightyAndWritesAllSevenAtTheEnd) {
    auto w = Make();
    EXPECT_EQ(w->Label2->text(), QStringLiteral("[80%]"));
    EXPECT_EQ(w->JpegQuality(), 80);
    Open(*w);
    EXPECT_EQ(w->TrackBarJpeg->value(), 80);
    // Merely opening the window must not store anything; the defaults reach the settings when the
    // window ends on the next line.
    EXPECT_FALSE(Fake.ValueExists(ProductKey, "JpegQuality"));
    w.reset();
    EXPECT_EQ(Stored("GridWidth"), 25);
    EXPECT_EQ(Stored("JpegQuality"), 80);
    EXPECT_EQ(Stored("TabletCorrect"), 0);
    EXPECT_EQ(Stored("TabletCorrectX"), 0);
    EXPECT_EQ(Stored("TabletCorrectY"), 0);
    EXPECT_EQ(Stored("TabletCorrectWidth"), 100);
    EXPECT_EQ(Stored("TabletCorrectHeight"), 100);
}

// The label follows the slider at once, but JpegQuality keeps the accepted value. Opening again
// must load 80 back into the slider, or the abandoned 55 would be taken by a later OK.
TEST_F(EnvWin, CancelKeepsTheOldQuality) {
    auto w = Make();
    int repaints = 0;
    w->RepaintActiveDocument = [&] { ++repaints; };
    Open(*w);
    w->TrackBarJpeg->setValue(55);
    EXPECT_EQ(w->Label2->text(), QStringLiteral("[55%]"));
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->JpegQuality(), 80);
    EXPECT_EQ(repaints, 0);
    Open(*w);
    EXPECT_EQ(w->TrackBarJpeg->value(), 80);
    EXPECT_EQ(w->Label2->text(), QStringLiteral("[80%]"));
    w.reset();
    EXPECT_EQ(Stored("JpegQuality"), 80);
}

// OK hides the window, takes over the slider's value and calls each callback once. The tablet
// callback receives the correction rectangle, here the default of 0, 0, 100, 100.
TEST_F(EnvWin, OkTakesTheQualityRepaintsAndReopensTheTablet) {
    auto w = Make();
    int repaints = 0;
    std::vector<TTabletCorrection> reopened;
    w->RepaintActiveDocument = [&] { ++repaints; };
    w->ReopenTablet = [&](const TTabletCorrection& r) { reopened.push_back(r); };
    Open(*w);
    w->TrackBarJpeg->setValue(55);
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->JpegQuality(), 55);
    EXPECT_EQ(repaints, 1);
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened[0], (TTabletCorrection{0, 0, 100, 100}));
    w.reset();
    EXPECT_EQ(Stored("JpegQuality"), 55);
}

// Neither callback is set, so OK has to check for them before it calls. The quality must be taken
// all the same.
TEST_F(EnvWin, OkWithoutDocumentOrTabletOnlyStoresTheQuality) {
    auto w = Make();
    Open(*w);
    w->TrackBarJpeg->setValue(12);
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(w->JpegQuality(), 12);
}

TEST_F(EnvWin, StoredQualityIsShownAndUsed) {
    Fake.WriteInt(ProductKey, "JpegQuality", 30);
    auto w = Make();
    EXPECT_EQ(w->Label2->text(), QStringLiteral("[30%]"));
    EXPECT_EQ(w->JpegQuality(), 30);
    Open(*w);
    EXPECT_EQ(w->TrackBarJpeg->value(), 30);
}

TEST_F(EnvWin, TabletCorrectionSurvivesARunAndIsPassedWhenSet) {
    Fake.WriteInt(ProductKey, "TabletCorrectX", 7);
    {
        // The inner block ends this window before the flag below is written. Were it still alive,
        // its closing write would put its own TabletCorrect value over the flag.
        auto w = Make();
        EXPECT_EQ(w->Values().FTabletCorrectX, 7);
    }
    EXPECT_EQ(Stored("TabletCorrectX"), 7);
    Fake.WriteBool(ProductKey, "TabletCorrect", true);
    auto w = Make();
    std::vector<TTabletCorrection> reopened;
    w->ReopenTablet = [&](const TTabletCorrection& r) { reopened.push_back(r); };
    Open(*w);
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened[0], (TTabletCorrection{7, 0, 100, 100}));
}

// Goes from Japanese to English and back, then compares with a window newly made in Japanese. A
// caption that the switch misses would stay English and differ from both.
TEST_F(EnvWin, LanguageSwitchBackEqualsAFreshJapaneseStart) {
    Texts.ApplyLanguage(LangJapanese);
    auto w = Make();
    const auto japanese = WidgetTexts(*w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("環境設定"));
    EXPECT_EQ(w->LabelJpeg->text(), QStringLiteral("JPEG保存品質"));
    Texts.ApplyLanguage(LangEnglish);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Preference"));
    EXPECT_EQ(w->LabelJpeg->text(), QStringLiteral("JPEG Save Quality"));
    Texts.ApplyLanguage(LangJapanese);
    TLocalize fresh;
    fresh.ApplyLanguage(LangJapanese);
    TEnvWindow freshWindow(fresh, Settings);
    EXPECT_EQ(WidgetTexts(*w), japanese);
    EXPECT_EQ(WidgetTexts(*w), WidgetTexts(freshWindow));
}

} // namespace
