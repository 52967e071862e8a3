/*
 * Checks the way of the preferences between a settings store and TPreferences. Load fills the
 * fields from the store, Save writes them back, and TabletContext derives its correction from the
 * fields alone. The storage tests plant values in a fresh in-memory TFakeSettings before Load, so
 * nothing carries over from one test to the next.
 */
#include "app/core/Preferences.h"

#include "app/core/SettingsSchema.h"
#include "platform/FakeSettings.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(Preferences, FirstStartHasTheDefaultsAndWritesThemAll) {
    TFakeSettings fake;
    TSettingsStore settings(fake);
    TPreferences p;
    p.Load(settings);
    // Load alone already makes the product key exist; the single values are checked after Save.
    EXPECT_TRUE(fake.KeyExists(ProductKey));
    EXPECT_EQ(p.FJpegQuality, 80);
    EXPECT_EQ(QualityLabel(p.FJpegQuality), "[80%]");
    ASSERT_TRUE(p.Save(settings));
    const std::pair<const char*, int32_t> stored[] = {
        {"GridWidth", 25},           {"JpegQuality", 80},   {"TabletCorrect", 0},
        {"TabletCorrectX", 0},       {"TabletCorrectY", 0}, {"TabletCorrectWidth", 100},
        {"TabletCorrectHeight", 100}};
    for (const auto& [name, value] : stored) {
        // Starts at a number that no row expects, so a read that leaves it untouched cannot pass.
        int32_t v = -1;
        EXPECT_TRUE(fake.ReadInt(ProductKey, name, v)) << name;
        EXPECT_EQ(v, value) << name;
    }
}

TEST(Preferences, StoredValuesTravelUnchanged) {
    TFakeSettings fake;
    fake.WriteInt(ProductKey, "JpegQuality", 30);
    fake.WriteInt(ProductKey, "GridWidth", -4);
    fake.WriteInt(ProductKey, "TabletCorrectX", 7);
    fake.WriteInt(ProductKey, "TabletCorrectHeight", 123456);
    TSettingsStore settings(fake);
    TPreferences p;
    p.Load(settings);
    EXPECT_EQ(p.FJpegQuality, 30);
    EXPECT_EQ(p.FGridWidth, -4);
    EXPECT_EQ(p.FTabletCorrectX, 7);
    p.Save(settings);
    // A second object is needed here: the first would still hold the values even if Save had
    // stored nothing.
    TPreferences again;
    again.Load(settings);
    EXPECT_EQ(again.FTabletCorrectX, 7);
    EXPECT_EQ(again.FTabletCorrectHeight, 123456);
    EXPECT_EQ(again.FGridWidth, -4);
}

TEST(Preferences, QualityOutsideTheSliderIsBounded) {
    // The bounds are 1 and 100, unlike the grid width, whose -4 passes unchanged above.
    for (const auto& [stored, shown] : {std::pair{0, 1}, std::pair{101, 100}, std::pair{-5, 1}}) {
        TFakeSettings fake;
        fake.WriteInt(ProductKey, "JpegQuality", stored);
        TSettingsStore settings(fake);
        TPreferences p;
        p.Load(settings);
        EXPECT_EQ(p.FJpegQuality, shown) << stored;
    }
}

TEST(Preferences, TabletContextFromTheCorrectionOnlyWhenSet) {
    TPreferences p;
    p.FTabletCorrectX = 7;
    p.FTabletCorrectY = 8;
    p.FTabletCorrectWidth = 90;
    p.FTabletCorrectHeight = 95;
    // The four fields are already filled, yet the neutral correction is returned until the flag is
    // set.
    EXPECT_EQ(p.TabletContext(), (TTabletCorrection{0, 0, 100, 100}));
    p.FTabletCorrect = true;
    EXPECT_EQ(p.TabletContext(), (TTabletCorrection{7, 8, 90, 95}));
}

} // namespace
