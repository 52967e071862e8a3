/*
 * Checks the table that describes the stored settings and the typed access built on it. The
 * product rows are expanded into single named values, which helpers read, write and compare as
 * text, so one loop can cover integers, booleans and strings. The parameterized tests run against
 * an in-memory store and against INI files, both hidden behind TBackend. They plant raw data
 * through the backend and read it through TSettingsStore or TLobbyConfig, or write through the
 * store and look at the raw result. The rules checked are defaults for absent or mistyped values,
 * bounds on integers, limits on string length and exact floats.
 */
#include "app/core/SettingsSchema.h"
#include "engine/Stroke.h"
#include "platform/FakeSettings.h"
#include "platform/QtSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

using namespace velmora;

namespace {

// The values of the product key and their defaults as text ("" for none).
const std::map<std::string, std::string> PartDefaults = [] {
    std::map<std::string, std::string> m = {
        {"LastExecute", ""},
        {"EventWait", "0"},
        {"Maximized", "1"},
        {"WinLeft", ""},
        {"WinTop", ""},
        {"WinWidth", "467"},
        {"WinHeight", "322"},
        {"Japanese", ""},
        {"Path", ""},
        {"JpegQuality", "80"},
        {"GridWidth", "25"},
        {"TabletCorrect", "0"},
        {"TabletCorrectX", "0"},
        {"TabletCorrectY", "0"},
        {"TabletCorrectWidth", "100"},
        {"TabletCorrectHeight", "100"},
        {"ToolX", ""},
        {"ToolY", ""},
        {"PreviewX", "0"},
        {"PreviewY", "40"},
        {"PreviewWidth", "124"},
        {"PreviewHeight", "135"},
        {"LayerX", ""},
        {"LayerY", ""},
        {"LayerWidth", "210"},
        {"LayerHeight", "169"},
        {"PenX", ""},
        {"PenY", ""},
        {"ColorX", ""},
        {"ColorY", ""},
        {"NetIP", "127.0.0.1"},
        {"NetClientUser", "GUEST"},
        {"NetServerUser", "HOST"},
        {"NetWidth", "600"},
        {"NetHeight", "600"},
        {"HomePageURL", ""},
        {"UploadPageURL", ""},
    };
    // A grey that grows with the index: 5 * 1 + 128 = 133 gives 0x858585 for the first entry and
    // 208 gives 0xD0D0D0 for the last.
    for (int n = 1; n <= 16; ++n)
        m["PaletteRGB" + std::to_string(n)] = std::to_string((5 * n + 128) * 0x010101);
    for (int n = 0; n <= 5; ++n) {
        m["NewWidth" + std::to_string(n)] = "480";
        m["NewHeight" + std::to_string(n)] = "320";
    }
    return m;
}();

// One stored value of the product key: its row, index and name.
struct TValue {
    uint16_t Row;
    // -1 for a value whose row has no index.
    int32_t Index;
    std::string Name;
    // Row is a position in ProductRows, so a TValue has meaning for the product table and not for
    // the preset or lobby rows.
    const TSettingRow& Def() const { return schema::ProductRows[Row]; }
};

std::vector<TValue> ProductValues() {
    std::vector<TValue> out;
    const auto rows = SettingRows(TSettingTable::Product);
    // A plain row yields one value and an indexed row one for each index with both ends included,
    // so the sixteen palette entries come from a single row.
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto row = static_cast<uint16_t>(i);
        if (!rows[i].Indexed()) {
            out.push_back({row, -1, SettingName(rows[i])});
            continue;
        }
        for (int32_t n = rows[i].FirstIndex; n <= rows[i].LastIndex; ++n)
            out.push_back({row, n, SettingName(rows[i], n)});
    }
    return out;
}

// The store's value as text, or nullopt when it finds none; with fallback,
// the value Get gives.
std::optional<std::string> FindText(const TSettingsStore& s, const TValue& v) {
    switch (v.Def().Type) {
    case TSettingType::Integer:
        if (auto x = s.Find(TIntSetting{v.Row, v.Index})) return std::to_string(*x);
        return std::nullopt;
    case TSettingType::Boolean:
        if (auto x = s.Find(TBoolSetting{v.Row, v.Index})) return *x ? "1" : "0";
        return std::nullopt;
    case TSettingType::String:
        return s.Find(TStringSetting{v.Row, v.Index});
    // The product table holds no floats, which HoldsExactlyTheProgramsValues checks, so this
    // branch reports nothing found.
    case TSettingType::Float:
        break;
    }
    return std::nullopt;
}

std::string GetText(const TSettingsStore& s, const TValue& v) {
    // Mirrors FindText, but Get has no way to report absence: it answers with the default, or with
    // the zero that ZeroText describes.
    switch (v.Def().Type) {
    case TSettingType::Integer:
        return std::to_string(s.Get(TIntSetting{v.Row, v.Index}));
    case TSettingType::Boolean:
        return s.Get(TBoolSetting{v.Row, v.Index}) ? "1" : "0";
    case TSettingType::String:
        return s.Get(TStringSetting{v.Row, v.Index});
    case TSettingType::Float:
        break;
    }
    return {};
}

// The default that Get gives for a value without one.
std::string ZeroText(const TSettingRow& row) {
    return row.Type == TSettingType::String ? "" : "0";
}

// A valid value other than the default, as text.
std::string OtherText(const TValue& v) {
    const TSettingRow& row = v.Def();
    switch (row.Type) {
    case TSettingType::Integer: {
        // Picks one above the minimum, or the maximum when the default is the minimum itself.
        // JpegQuality with bounds 1..100 and default 80 gives 2. Staying within the bounds
        // matters, as a value outside them would not read back unchanged.
        const int32_t x = row.Min == row.Default ? row.Max : row.Min + (row.Max > row.Min ? 1 : 0);
        return std::to_string(x);
    }
    case TSettingType::Boolean:
        return row.Default ? "0" : "1";
    default:
        // The slash, the space and the non-ASCII letter make the string pass through whatever
        // escaping and encoding the store applies.
        return "v/" + v.Name + " ä";
    }
}

// Both stores behind the schema: the in-memory fake and INI files in a fresh
// folder under the test-mode configuration folder.
class TBackend {
public:
    virtual ~TBackend() = default;
    virtual ISettings& Settings() = 0;
    virtual bool ProductKeyExists() = 0;
    // Stores a value of the right type from its text.
    void Plant(const std::string& key, const TValue& v, const std::string& text) {
        // Writes to the backend directly, so reading is tested apart from the store's own Write.
        // Booleans are stored as the integers 0 and 1. A failed ASSERT here leaves only this
        // helper, and the calling test goes on.
        switch (v.Def().Type) {
        case TSettingType::Integer:
        case TSettingType::Boolean:
            ASSERT_TRUE(Settings().WriteInt(key, v.Name, std::stoi(text)));
            break;
        default:
            ASSERT_TRUE(Settings().WriteString(key, v.Name, text));
        }
    }
    // Stores a value of another type; false when the store cannot hold one.
    virtual bool PlantWrongType(const std::string& key, const std::string& name,
                                TSettingType type) = 0;
};

class TFakeBackend : public TBackend {
public:
    ISettings& Settings() override { return S; }
    bool ProductKeyExists() override { return S.KeyExists(ProductKey); }
    bool PlantWrongType(const std::string& key, const std::string& name,
                        TSettingType type) override {
        // The fake keeps the type with the value, so an integer is wrong for a string and also for
        // a float; integers and booleans get a double instead.
        if (type == TSettingType::String) return S.Put(key, name, int32_t{7});
        if (type == TSettingType::Float) return S.Put(key, name, int32_t{7});
        return S.Put(key, name, 2.5);
    }
    TFakeSettings S;
};

class TQtBackend : public TBackend {
public:
    TQtBackend() {
        // Must come before the location is asked for, since it redirects that path to a test
        // folder. The check on the name guards the user's real configuration.
        QStandardPaths::setTestModeEnabled(true);
        const QString base =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        EXPECT_TRUE(base.contains(QLatin1String("qttest")));
        // The temporary folder is created inside this one, so the parent has to exist first.
        QDir().mkpath(base);
        Dir = std::make_unique<QTemporaryDir>(base + QLatin1String("/velmora-schema-XXXXXX"));
        S = std::make_unique<TQtSettings>(Dir->path().toStdString());
    }
    ISettings& Settings() override { return *S; }
    std::string File(const char* relative) const {
        return Dir->path().toStdString() + "/" + relative;
    }
    bool ProductKeyExists() override {
        return QFile::exists(QString::fromStdString(File("Quistrel/Velmora.ini")));
    }
    bool PlantWrongType(const std::string& key, const std::string& name,
                        TSettingType type) override {
        // INI values are text: only numbers can fail to parse.
        if (type == TSettingType::String) return false;
        // The digits at the front make this stricter than plain letters: a parser that stops at
        // the first bad character would accept 12.
        return S->WriteString(key, name, "12abc");
    }
    // Declared before S, so the settings object is destroyed first and the folder is removed after
    // it.
    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<TQtSettings> S;
};

class SettingsSchema : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The parameter is true for the INI files and false for the fake. Each test gets a new
        // backend and therefore starts with empty storage.
        if (GetParam())
            Backend = std::make_unique<TQtBackend>();
        else
            Backend = std::make_unique<TFakeBackend>();
        Store = std::make_unique<TSettingsStore>(Backend->Settings());
    }
    // Store works on the settings that Backend owns, so Backend is declared first and destroyed
    // last.
    std::unique_ptr<TBackend> Backend;
    std::unique_ptr<TSettingsStore> Store;
};

INSTANTIATE_TEST_SUITE_P(Stores, SettingsSchema, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "QSettings" : "Fake"; });

} // namespace

TEST(SettingsTable, HoldsExactlyTheProgramsValues) {
    std::set<std::string> names;
    for (const TValue& v : ProductValues()) {
        EXPECT_TRUE(names.insert(v.Name).second) << "twice: " << v.Name;
        // Has to stop the test on failure, because at() on the next line throws for an unknown
        // name.
        ASSERT_TRUE(PartDefaults.count(v.Name)) << "unknown: " << v.Name;
        const std::string& def = PartDefaults.at(v.Name);
        EXPECT_EQ(v.Def().HasDefault, !def.empty()) << v.Name;
        EXPECT_NE(v.Def().Type, TSettingType::Float) << v.Name;
    }
    // No name occurs twice and each one is in the map, so equal sizes prove that the map holds
    // nothing the table lacks.
    EXPECT_EQ(names.size(), PartDefaults.size());
}

TEST(SettingsTable, DefaultsLieWithinBounds) {
    for (const auto table : {TSettingTable::Product, TSettingTable::Preset, TSettingTable::Lobby}) {
        for (const TSettingRow& row : SettingRows(table)) {
            SCOPED_TRACE(std::string(row.Name));
            EXPECT_LE(row.Min, row.Max);
            if (!row.HasDefault || row.Type == TSettingType::String) continue;
            for (int32_t n = row.FirstIndex; n <= row.LastIndex; ++n) {
                // An indexed default rises by a fixed step. The palette is expected to follow
                // 0x808080 + n * 0x050505, and each index is checked because a step could leave
                // the bounds at either end.
                const int32_t d = row.Default + (row.Indexed() ? n * row.DefaultStep : 0);
                EXPECT_GE(d, row.Min);
                EXPECT_LE(d, row.Max);
            }
        }
    }
}

TEST(SettingsTable, NamesOfIndexedValues) {
    const TSettingRow& palette = SettingRow(setting::PaletteRGB(1));
    EXPECT_EQ(SettingName(palette, 1), "PaletteRGB1");
    EXPECT_EQ(SettingName(palette, 16), "PaletteRGB16");
    // An index outside the range, a missing index on an indexed row and an index given to a plain
    // row all produce an empty name instead of a key that nobody reads.
    EXPECT_EQ(SettingName(palette, 0), "");
    EXPECT_EQ(SettingName(palette, 17), "");
    EXPECT_EQ(SettingName(palette), "");
    EXPECT_EQ(SettingName(SettingRow(setting::NewWidth(0)), 5), "NewWidth5");
    EXPECT_EQ(SettingName(SettingRow(setting::JpegQuality)), "JpegQuality");
    EXPECT_EQ(SettingName(SettingRow(setting::JpegQuality), 2), "");
    EXPECT_EQ(SettingRow(setting::IsServer).Name, "IsServer");
    // The stored name may differ from the name of the constant, so renaming one must not change
    // the other.
    EXPECT_EQ(SettingRow(setting::PresetIfEdge).Name, "ifEDGE");
}

TEST_P(SettingsSchema, AbsentValuesGiveTheirDefaults) {
    for (const TValue& v : ProductValues()) {
        SCOPED_TRACE(v.Name);
        // Find tells an absent value from a stored one, while Get hides the difference behind the
        // default.
        EXPECT_EQ(FindText(*Store, v), std::nullopt);
        const std::string& def = PartDefaults.at(v.Name);
        EXPECT_EQ(GetText(*Store, v), def.empty() ? ZeroText(v.Def()) : def);
    }
    EXPECT_FALSE(Backend->ProductKeyExists()); // reading creates nothing
}

TEST_P(SettingsSchema, PresentValuesReadBack) {
    const auto values = ProductValues();
    // All values are planted before the first is read, so two settings that shared a name would
    // overwrite each other and show up here.
    for (const TValue& v : values) Backend->Plant(ProductKey, v, OtherText(v));
    for (const TValue& v : values) {
        SCOPED_TRACE(v.Name);
        EXPECT_EQ(FindText(*Store, v), OtherText(v));
        EXPECT_EQ(GetText(*Store, v), OtherText(v));
    }
}

TEST_P(SettingsSchema, ValuesOfAnotherTypeGiveTheirDefaults) {
    int planted = 0;
    for (const TValue& v : ProductValues()) {
        SCOPED_TRACE(v.Name);
        // A value that the backend cannot store with a wrong type is left out and not counted.
        if (!Backend->PlantWrongType(ProductKey, v.Name, v.Def().Type)) continue;
        ++planted;
        EXPECT_EQ(FindText(*Store, v), std::nullopt);
        const std::string& def = PartDefaults.at(v.Name);
        EXPECT_EQ(GetText(*Store, v), def.empty() ? ZeroText(v.Def()) : def);
    }
    // The product key has 65 values, 7 of them strings, which leaves 58 for the INI files. The
    // count also keeps the loop from passing with nothing planted; adding a setting means changing
    // these numbers.
    EXPECT_EQ(planted, GetParam() ? 58 : 65); // INI text cannot hold a string of another type
}

TEST_P(SettingsSchema, WritesGoThroughTypedKeys) {
    EXPECT_FALSE(Backend->ProductKeyExists());
    ASSERT_TRUE(Store->Write(setting::JpegQuality, 30));
    EXPECT_TRUE(Backend->ProductKeyExists()); // the first write creates the product key
    ASSERT_TRUE(Store->Write(setting::Maximized, false));
    ASSERT_TRUE(Store->Write(setting::NetIP, "10.0.0.2"));
    ASSERT_TRUE(Store->Write(setting::PaletteRGB(16), 0x123456));
    ASSERT_TRUE(Store->Write(setting::NewHeight(5), 77));
    // Palette indexes run from 1 to 16 and size indexes from 0 to 5. An index outside its range
    // makes the write fail, with no neighbouring value used in its place.
    EXPECT_FALSE(Store->Write(setting::PaletteRGB(17), 1));
    EXPECT_FALSE(Store->Write(setting::NewWidth(-1), 1));

    int32_t i = 0;
    // Read past the typed store, to show which names and plain integers the typed keys end up as.
    EXPECT_TRUE(Backend->Settings().ReadInt(ProductKey, "JpegQuality", i));
    EXPECT_EQ(i, 30);
    EXPECT_TRUE(Backend->Settings().ReadInt(ProductKey, "PaletteRGB16", i));
    EXPECT_EQ(i, 0x123456);
    EXPECT_EQ(Store->Get(setting::NewHeight(5)), 77);
    EXPECT_EQ(Store->Find(setting::Maximized), false);
    EXPECT_EQ(Store->Get(setting::NetIP), "10.0.0.2");
    EXPECT_EQ(Store->Find(setting::PaletteRGB(17)), std::nullopt);
}

TEST_P(SettingsSchema, OpenKeyThenTheFirstStartsWriteCreateTheProductKey) {
    ASSERT_TRUE(Store->OpenKey());
    ASSERT_TRUE(Store->Write(setting::LastExecute, "/usr/bin/velmora"));
    EXPECT_TRUE(Backend->ProductKeyExists());
    EXPECT_TRUE(Backend->Settings().KeyExists(ProductKey));
}

TEST_P(SettingsSchema, IntegersAreClampedToTheirWindowsBoundsAndColoursMasked) {
    struct Case {
        TIntSetting key;
        int32_t stored;
        int32_t read;
    };
    // Colours keep their low 24 bits instead of being clamped: 0xFF112233 is negative as an
    // int32_t, so a clamp would lose the colour, while the mask gives 0x112233. Other rows go to
    // the nearest bound, such as 500 to 100 for the quality. The grid width passes even at
    // INT32_MIN, and a window may lie left of zero.
    const Case cases[] = {
        {setting::JpegQuality, 500, 100},
        {setting::JpegQuality, 0, 1},
        {setting::JpegQuality, -7, 1},
        {setting::LayerWidth, 9000, 210},
        {setting::LayerHeight, 5, 120},
        {setting::NetWidth, 5000, 3000},
        {setting::NetHeight, 0, 1},
        {setting::NewWidth(3), 12345, 5000},
        {setting::NewHeight(0), -3, 1},
        {setting::PaletteRGB(1), -1, 0xFFFFFF},
        {setting::PaletteRGB(2), 0x7FFFFFFF, 0xFFFFFF},
        {setting::PaletteRGB(3), int32_t(0xFF112233), 0x112233},
        {setting::WinWidth, 9000, 5000},
        {setting::WinLeft, -20, -20},
        {setting::ToolX, INT32_MIN, -32000},
        {setting::PenY, INT32_MAX, 32000},
        {setting::PreviewWidth, 0, 32},
        {setting::GridWidth, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SettingName(SettingRow(c.key), c.key.Index) + " " + std::to_string(c.stored));
        // Writing a number outside the bounds succeeds; what comes back is the bounded one, from
        // Find and Get alike.
        ASSERT_TRUE(Store->Write(c.key, c.stored));
        EXPECT_EQ(Store->Find(c.key), c.read);
        EXPECT_EQ(Store->Get(c.key), c.read);
    }
}

TEST_P(SettingsSchema, OverlongStringsCountAsAbsent) {
    ASSERT_TRUE(Store->Write(setting::NetClientUser, std::string(255, 'a')));
    EXPECT_EQ(Store->Get(setting::NetClientUser), std::string(255, 'a'));
    // 255 characters are the longest this value may have. One more can still be written, but it
    // reads as absent and is not cut short, so Get falls back to the default.
    ASSERT_TRUE(Store->Write(setting::NetClientUser, std::string(256, 'a')));
    EXPECT_EQ(Store->Find(setting::NetClientUser), std::nullopt);
    EXPECT_EQ(Store->Get(setting::NetClientUser), "GUEST");
    ASSERT_TRUE(Store->Write(setting::Path, std::string(5000, '/')));
    EXPECT_EQ(Store->Find(setting::Path), std::nullopt);
}

TEST_P(SettingsSchema, AnAbsentValueDisturbsNoOther) {
    for (auto key : {setting::LayerX, setting::LayerY, setting::LayerHeight, setting::PreviewX})
        ASSERT_TRUE(Store->Write(key, 50));
    ASSERT_TRUE(Backend->Settings().DeleteValue(ProductKey, "LayerX"));
    EXPECT_EQ(Store->Find(setting::LayerX), std::nullopt);
    EXPECT_EQ(Store->Find(setting::LayerY), 50);
    // The 50 written above lies under the minimum height of 120; the other values read back as
    // they were.
    EXPECT_EQ(Store->Find(setting::LayerHeight), 120);
    EXPECT_EQ(Store->Find(setting::PreviewX), 50);
}

TEST_P(SettingsSchema, PresetFloatsRoundTripExactly) {
    ASSERT_TRUE(Store->Write(bkPen, 1, setting::PresetWidth, 1.5));
    EXPECT_EQ(Store->Find(bkPen, 1, setting::PresetWidth), 1.5);
    // 0.1f widened to double is not the same number as 0.1, so this pair shows that neither is
    // rounded to the other. In an INI file this needs enough digits in the text.
    ASSERT_TRUE(Store->Write(bkPen, 1, setting::PresetMin, double{0.1f}));
    EXPECT_EQ(Store->Find(bkPen, 1, setting::PresetMin), double{0.1f});
    ASSERT_TRUE(Store->Write(bkPen, 1, setting::PresetGamma, 0.1));
    EXPECT_EQ(Store->Find(bkPen, 1, setting::PresetGamma), 0.1);
    ASSERT_TRUE(Store->Write(bkPen, 1, setting::PresetIfEdge, true));
    EXPECT_EQ(Store->Find(bkPen, 1, setting::PresetIfEdge), true);

    TStroke a;
    a.SetKind(bkWatercolor);
    a.SetWidth(1.5f);
    a.SetMin(0.1f);
    a.SetGamma(0.1f);
    a.SetEffect(33.3f);
    a.SetEnv(0.7f);
    a.SetSpeed(99.9f);
    a.SetIfEdge(1);
    // The fields are floats while the stored values are doubles. Widening loses nothing, so each
    // field must come back equal bit for bit and is compared without a tolerance.
    ASSERT_TRUE(Store->SavePreset(a, bkWatercolor, 5));
    TStroke b;
    ASSERT_TRUE(Store->LoadPreset(b, bkWatercolor, 5));
    EXPECT_EQ(b.Width, 1.5f);
    EXPECT_EQ(b.Min, 0.1f);
    EXPECT_EQ(b.Gamma, 0.1f);
    EXPECT_EQ(b.Effect, 33.3f);
    EXPECT_EQ(b.Env, 0.7f);
    EXPECT_EQ(b.Speed, 99.9f);
    EXPECT_EQ(b.IfEdge, 1);
    EXPECT_EQ(Store->Find(bkWatercolor, 5, setting::PresetWidth), double{1.5f});
}

TEST_P(SettingsSchema, FirstPresetOfTheNewBlurIsBlur21) {
    // A key ends in the name of the kind followed by the preset number, so blur2 with 1 reads
    // blur21. It cannot be mistaken for preset 21 of blur, because numbers stop at 5.
    EXPECT_EQ(TSettingsStore::PresetKey(bkBlur2, 1), "Software\\Quistrel\\Velmora\\blur21");
    EXPECT_EQ(TSettingsStore::PresetKey(bkBlur, 1), "Software\\Quistrel\\Velmora\\blur1");
    EXPECT_EQ(TSettingsStore::PresetKey(bkEraser, 5), "Software\\Quistrel\\Velmora\\erase5");
    // A number outside 1..5 or an unknown kind gives an empty key.
    EXPECT_EQ(TSettingsStore::PresetKey(bkPen, 0), "");
    EXPECT_EQ(TSettingsStore::PresetKey(bkPen, 6), "");
    EXPECT_EQ(TSettingsStore::PresetKey(5, 1), "");

    TStroke a;
    a.SetKind(bkBlur2);
    a.SetWidth(44.0f);
    ASSERT_TRUE(Store->SavePreset(a, bkBlur2, 1));
    EXPECT_EQ(Store->Find(bkBlur2, 1, setting::PresetWidth), 44.0);
    // Neither neighbouring key of the older blur may pick up the width just saved.
    EXPECT_EQ(Store->Find(bkBlur, 1, setting::PresetWidth), std::nullopt);
    EXPECT_EQ(Store->Find(bkBlur, 2, setting::PresetWidth), std::nullopt);
    TStroke former;
    // Loading succeeds although nothing is stored for this preset; the stroke then holds the
    // kind's default width.
    ASSERT_TRUE(Store->LoadPreset(former, bkBlur, 1));
    EXPECT_EQ(former.Width, 12.0f);
    TStroke fresh;
    ASSERT_TRUE(Store->LoadPreset(fresh, bkBlur2, 1));
    EXPECT_EQ(fresh.Width, 44.0f);

    if (auto* qt = dynamic_cast<TQtBackend*>(Backend.get())) {
        QSettings ini(QString::fromStdString(qt->File("Quistrel/Velmora.ini")),
                      QSettings::IniFormat);
        // The failed lookups and the load of the other blur must not have left groups of their own
        // in the file.
        EXPECT_EQ(ini.childGroups(), QStringList{QStringLiteral("blur21")});
        EXPECT_EQ(ini.value(QStringLiteral("blur21/WIDTH")).toString(), QStringLiteral("44"));
    }
}

TEST_P(SettingsSchema, PresetValuesOfAnotherTypeAreSkipped) {
    // Good and bad values alternate in this preset, so a load that stopped at the first bad one
    // would miss those after it.
    const std::string key = TSettingsStore::PresetKey(bkWatercolor, 2);
    ASSERT_TRUE(Store->Write(bkWatercolor, 2, setting::PresetMin, 5.0));
    ASSERT_TRUE(Backend->PlantWrongType(key, "EFFECT", TSettingType::Float));
    ASSERT_TRUE(Store->Write(bkWatercolor, 2, setting::PresetEnv, 1.0));
    ASSERT_TRUE(Backend->PlantWrongType(key, "ifSIZE", TSettingType::Boolean));
    ASSERT_TRUE(Store->Write(bkWatercolor, 2, setting::PresetIfEdge, true));
    EXPECT_EQ(Store->Find(bkWatercolor, 2, setting::PresetEffect), std::nullopt);
    EXPECT_EQ(Store->Find(bkWatercolor, 2, setting::PresetIfSize), std::nullopt);

    TStroke s;
    EXPECT_TRUE(Store->LoadPreset(s, bkWatercolor, 2));
    EXPECT_EQ(s.Min, 5.0f);
    EXPECT_EQ(s.Effect, 65.0f); // the watercolour's default
    EXPECT_EQ(s.Env, 1.0f);     // read past the bad value
    // The mistyped flag is skipped like the mistyped float, which leaves the default of 1.
    EXPECT_EQ(s.IfSize, 1);
    EXPECT_EQ(s.IfEdge, 1);
    // The slot number is checked before anything else counts: 6 is past the last preset, so the
    // load reports failure.
    EXPECT_FALSE(Store->LoadPreset(s, bkWatercolor, 6));
}

TEST_P(SettingsSchema, LobbyValuesAreReadOnlyAndBounded) {
    ISettings& raw = Backend->Settings();
    // Created before the lobby values are written, yet it finds them later: each lookup goes to
    // the settings again and no copy is kept from the start.
    const TLobbyConfig lobby(raw);
    EXPECT_EQ(lobby.Find(setting::IsServer), std::nullopt);
    EXPECT_EQ(lobby.Find(setting::X), std::nullopt);
    EXPECT_EQ(lobby.Get(setting::User), "");
    // Asking for lobby values must not create their key.
    EXPECT_FALSE(raw.KeyExists(LobbyKey));

    struct Case {
        TLobbyInt key;
        const char* name;
        int32_t stored;
        int32_t read;
    };
    // The numbers are written raw, so the bounds are applied on reading: a port of 70000 becomes
    // 65535 and nine connections become 4. The rows for one key overwrite each other in turn.
    const Case cases[] = {
        {setting::X, "X", 5000, 3000},
        {setting::X, "X", 0, 1},
        {setting::Y, "Y", 480, 480},
        {setting::Port, "Port", 70000, 65535},
        {setting::Port, "Port", -1, 0},
        {setting::MaxConnections, "MaxConnections", 1, 2},
        {setting::MaxConnections, "MaxConnections", 9, 4},
        {setting::Layer, "Layer", 0, 1},
        {setting::Layer, "Layer", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
        ASSERT_TRUE(raw.WriteInt(LobbyKey, c.name, c.stored));
        EXPECT_EQ(lobby.Find(c.key), c.read);
    }
    // Any number other than zero counts as true, not just 1.
    ASSERT_TRUE(raw.WriteInt(LobbyKey, "IsServer", 5));
    EXPECT_EQ(lobby.Find(setting::IsServer), true);
    ASSERT_TRUE(raw.WriteString(LobbyKey, "User", "みか"));
    ASSERT_TRUE(raw.WriteString(LobbyKey, "IPAddress", "192.168.0.9"));
    EXPECT_EQ(lobby.Get(setting::User), "みか");
    EXPECT_EQ(lobby.Get(setting::IPAddress), "192.168.0.9");
    EXPECT_EQ(lobby.Get(setting::Password), "");
    // Replaces the port stored by the cases above, so the result must be absent and not the
    // earlier number.
    ASSERT_TRUE(Backend->PlantWrongType(LobbyKey, "Port", TSettingType::Integer));
    EXPECT_EQ(lobby.Find(setting::Port), std::nullopt);
    // The lobby's values are apart from the program's own.
    EXPECT_EQ(Store->Find(setting::NetWidth), std::nullopt);
    if (auto* qt = dynamic_cast<TQtBackend*>(Backend.get())) {
        // The lobby has an INI file of its own. The product file must still be missing, since this
        // test wrote nothing through the store.
        EXPECT_TRUE(QFile::exists(QString::fromStdString(qt->File("Quistrel/Salonvia.ini"))));
        EXPECT_FALSE(qt->ProductKeyExists());
    }
}
