/*
 * Checks how the network window's values pass through a TSettingsStore laid over a fake settings
 * backend: an empty store yields the defaults, written values return unchanged under the product
 * key, and unusable stored values are replaced one by one.
 */
#include "app/core/NetWindowSettings.h"
#include "platform/FakeSettings.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(NetWindowSettings, AbsentValuesGiveTheDefaults) {
    TFakeSettings fake;
    TSettingsStore store(fake);
    EXPECT_EQ(TNetWindowSettings(store).Read(), TNetWindowValues{});
    EXPECT_EQ(TNetWindowValues{}, (TNetWindowValues{"127.0.0.1", "GUEST", "HOST", 600, 600}));
}

TEST(NetWindowSettings, WrittenValuesReadBackAndNothingElseIsStored) {
    TFakeSettings fake;
    TSettingsStore store(fake);
    TNetWindowSettings settings(store);
    // The empty NetServerUser must come back empty, so a stored empty string counts as a value and
    // does not turn into HOST.
    const TNetWindowValues values{"192.168.1.20", "あいう", "", 1, 3000};
    settings.Write(values);
    EXPECT_EQ(settings.Read(), values);
    std::set<std::string> names;
    for (const auto& [key, value] : fake.Values) {
        EXPECT_EQ(key.first, NormalizeKeyPath(ProductKey));
        names.insert(key.second);
    }
    EXPECT_EQ(names, (std::set<std::string>{"NetIP", "NetClientUser", "NetServerUser", "NetWidth",
                                            "NetHeight"}));
}

TEST(NetWindowSettings, StoredValuesOfTheWrongTypeOrOutOfRange) {
    TFakeSettings fake;
    fake.Put(ProductKey, "NetIP", int32_t{5});
    fake.Put(ProductKey, "NetWidth", std::string("wide"));
    // A number above the range is cut to the limit, 99999 to 3000, whereas a value of the wrong
    // type gives way to the default.
    fake.Put(ProductKey, "NetHeight", int32_t{99999});
    fake.Put(ProductKey, "NetServerUser", std::string("S"));
    TSettingsStore store(fake);
    const TNetWindowValues read = TNetWindowSettings(store).Read();
    EXPECT_EQ(read.NetIP, "127.0.0.1");
    EXPECT_EQ(read.NetWidth, 600);
    EXPECT_EQ(read.NetHeight, 3000);
    EXPECT_EQ(read.NetServerUser, "S");
}
