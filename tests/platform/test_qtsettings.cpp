/*
 * Checks how TQtSettings turns registry-like key paths into ini files and groups, and how typed
 * values and brush presets survive being written, read back or damaged. The fixture turns on Qt's
 * test mode for the suite and then gives a test its own temporary folder, which Root() hands to
 * the store. Bad content is planted either as raw file bytes before the store is built or through
 * WriteString. Reads are checked for their result and for what they leave in the target variable,
 * since a failed read must not change it.
 */
#include "engine/Stroke.h"
#include "platform/QtSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Every test writes into a fresh folder inside the test-mode config folder.
class QtSettings : public ::testing::Test {
protected:
    // Test mode has to be on before SetUp asks for the config location, because it changes the
    // path that writableLocation returns.
    static void SetUpTestSuite() { QStandardPaths::setTestModeEnabled(true); }
    void SetUp() override {
        const QString base =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Stops before anything is created if the path is not the test-mode one, so the user's
        // real config folder is not written to.
        ASSERT_TRUE(base.contains(QLatin1String("qttest")));
        ASSERT_TRUE(QDir().mkpath(base));
        Dir = std::make_unique<QTemporaryDir>(base + QLatin1String("/velmora-XXXXXX"));
        ASSERT_TRUE(Dir->isValid());
    }
    std::string Root() const { return Dir->path().toStdString(); }
    // Deletes the folder with its content when the fixture object goes, which is after each test.
    std::unique_ptr<QTemporaryDir> Dir;
};

// A failed ASSERT here returns from this helper only, and the calling test goes on. The file is
// closed when f goes out of scope, so the text is on disk before a store opens it.
void WriteText(const std::string& file, const char* text) {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST_F(QtSettings, DefaultRootIsTestModeConfigFolder) {
    TQtSettings s;
    std::string file, group;
    ASSERT_TRUE(s.Locate("Software\\Quistrel\\Velmora\\pen1", file, group));
    EXPECT_NE(file.find("qttest"), std::string::npos);
    // 21 is the length of "/Quistrel/Velmora.ini", so this compares the end of the path whatever
    // the root is.
    EXPECT_EQ(file.substr(file.size() - 21), "/Quistrel/Velmora.ini");
    EXPECT_EQ(group, "pen1");
}

TEST_F(QtSettings, KeyPathsToFiles) {
    TQtSettings s(Root());
    struct Case {
        const char* key;
        const char* file; // relative to the root, "" when refused
        const char* group;
    };
    // A leading "Software" is dropped in either case and with either slash. The next two parts
    // give folder and file, the rest the group: software\A\B\C\D becomes A/B.ini with group C/D. A
    // single part such as Solo becomes the file itself, while nothing after "Software", an empty
    // key or a ".." part is refused.
    const Case cases[] = {
        {"Software\\Quistrel\\Velmora", "Quistrel/Velmora.ini", ""},
        {"Software/Quistrel/Salonvia/vLConfig", "Quistrel/Salonvia.ini", "vLConfig"},
        {"software\\A\\B\\C\\D", "A/B.ini", "C/D"},
        {"Control Panel\\International", "Control Panel/International.ini", ""},
        {"Solo", "Solo.ini", ""},
        {"Software", "", ""},
        {"", "", ""},
        {"Software\\..\\x", "", ""},
    };
    for (const auto& c : cases) {
        std::string file, group;
        const bool ok = s.Locate(c.key, file, group);
        EXPECT_EQ(ok, *c.file != 0) << c.key;
        if (!ok) continue;
        EXPECT_EQ(file, Root() + "/" + c.file) << c.key;
        EXPECT_EQ(group, c.group) << c.key;
    }
}

TEST_F(QtSettings, TypedValuesRoundTrip) {
    TQtSettings s(Root());
    const std::string key = "Software\\Quistrel\\Velmora";
    EXPECT_FALSE(s.KeyExists(key));
    ASSERT_TRUE(s.WriteInt(key, "WinLeft", -12));
    ASSERT_TRUE(s.WriteBool(key, "Maximized", true));
    // 0.1 has no exact binary form and is compared with EXPECT_EQ below, so the stored text must
    // carry enough digits to give back the same double.
    ASSERT_TRUE(s.WriteFloat(key, "F", 0.1));
    ASSERT_TRUE(s.WriteFloat(key, "Tiny", 1e-300));
    // Comma, semicolon, equals sign, @ and non-ASCII letters can all have a special meaning or
    // encoding in an ini file, so they test the escaping.
    ASSERT_TRUE(s.WriteString(key, "Path", "/home/ユーザー/a, b=c;@d"));
    EXPECT_TRUE(s.KeyExists(key));

    TQtSettings again(Root());
    int32_t i = 0;
    bool b = false;
    double f = 0;
    std::string text;
    EXPECT_TRUE(again.ReadInt(key, "WinLeft", i));
    EXPECT_EQ(i, -12);
    EXPECT_TRUE(again.ReadBool(key, "Maximized", b));
    EXPECT_TRUE(b);
    // A stored true also reads as the integer 1.
    EXPECT_TRUE(again.ReadInt(key, "Maximized", i));
    EXPECT_EQ(i, 1);
    EXPECT_TRUE(again.ReadFloat(key, "F", f));
    EXPECT_EQ(f, 0.1);
    EXPECT_TRUE(again.ReadFloat(key, "Tiny", f));
    EXPECT_EQ(f, 1e-300);
    EXPECT_TRUE(again.ReadString(key, "Path", text));
    EXPECT_EQ(text, "/home/ユーザー/a, b=c;@d");

    EXPECT_TRUE(again.ValueExists(key, "Path"));
    EXPECT_FALSE(again.ValueExists(key, "Nothing"));
    EXPECT_FALSE(again.ReadInt(key, "Nothing", i));
    EXPECT_TRUE(again.DeleteValue(key, "Path"));
    EXPECT_FALSE(again.ValueExists(key, "Path"));
    // Deleting a value that is already gone reports false.
    EXPECT_FALSE(again.DeleteValue(key, "Path"));
}

TEST_F(QtSettings, BadTextIsAFailedReadAndLeavesTheTarget) {
    const std::string file = Root() + "/Q/V.ini";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Root() + "/Q")));
    WriteText(file, "[k]\nInt=12x\nBig=99999999999\nFloat=abc\nBool=yes\nTrue=TRUE\n"
                    "Nan=nan\nList=a, b\nSpace= 7 \n");
    TQtSettings s(Root());
    const std::string key = "Software/Q/V/k";
    int32_t i = 5;
    double f = 2.5;
    bool b = false;
    std::string text;
    EXPECT_FALSE(s.ReadInt(key, "Int", i));
    // 99999999999 is above the int32_t maximum of 2147483647, so it must fail rather than wrap or
    // clamp.
    EXPECT_FALSE(s.ReadInt(key, "Big", i));
    EXPECT_EQ(i, 5);
    EXPECT_FALSE(s.ReadFloat(key, "Float", f));
    EXPECT_EQ(f, 2.5);
    EXPECT_FALSE(s.ReadBool(key, "Bool", b));
    EXPECT_TRUE(s.ReadBool(key, "True", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(s.ReadInt(key, "Space", i));
    EXPECT_EQ(i, 7);
    // QSettings splits an unquoted comma text into a list; the store must still return it as one
    // string.
    EXPECT_TRUE(s.ReadString(key, "List", text));
    EXPECT_EQ(text, "a, b");
    // Either outcome is accepted for nan, but a read that succeeds must deliver a NaN.
    if (s.ReadFloat(key, "Nan", f)) {
        EXPECT_TRUE(std::isnan(f));
    }
}

TEST_F(QtSettings, UnwritableTargetFails) {
    // A plain file where the folder should be: nothing can be created below it.
    const std::string blocked = Root() + "/blocked";
    WriteText(blocked, "x");
    TQtSettings s(blocked);
    EXPECT_FALSE(s.OpenKey("Software\\Quistrel\\Velmora\\pen1"));
    EXPECT_FALSE(s.WriteInt("Software\\Quistrel\\Velmora", "X", 1));
    TStroke brush;
    EXPECT_FALSE(brush.SavePreset(s, bkPen, 1));
    EXPECT_FALSE(brush.LoadPreset(s, bkPen, 1));
    EXPECT_EQ(brush.Width, 1.5f); // the kind's defaults
    EXPECT_EQ(brush.Min, 75);
}

TEST_F(QtSettings, DamagedFileReadsNothing) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Root() + "/Q")));
    const char junk[] = "[k\x01\xff\n\x00=\n=\n[[]]\nX";
    QFile f(QString::fromStdString(Root() + "/Q/V.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // sizeof passes the zero byte in the middle too, where a string length would stop.
    f.write(junk, sizeof junk);
    f.close();
    TQtSettings s(Root());
    int32_t i = 3;
    EXPECT_FALSE(s.ReadInt("Software/Q/V/k", "X", i));
    EXPECT_EQ(i, 3);
    TStroke brush;
    brush.LoadPreset(s, bkEraser, 1);
    EXPECT_EQ(brush.Width, 12);
}

TEST_F(QtSettings, PresetRoundTripAndBadValues) {
    TQtSettings s(Root());
    TStroke a;
    a.SetKind(bkWatercolor);
    a.SetMin(3.3f);
    a.SetWidth(77.7f);
    a.SetGamma(0.123f);
    a.SetEffect(65.1f);
    a.SetEnv(40.2f);
    a.SetSpeed(0.3f);
    a.SetIfTransparency(1);
    for (int n = 1; n <= PresetCount; ++n) ASSERT_TRUE(a.SavePreset(s, bkWatercolor, n));
    ASSERT_TRUE(QFile::exists(QString::fromStdString(Root() + "/Quistrel/Velmora.ini")));

    TStroke b;
    ASSERT_TRUE(b.LoadPreset(s, bkWatercolor, 4));
    // Compared with the fields of a, not with the numbers given to the setters, so any adjustment
    // made by a setter does not matter.
    EXPECT_EQ(b.Min, a.Min);
    EXPECT_EQ(b.Width, a.Width);
    EXPECT_EQ(b.Gamma, a.Gamma);
    EXPECT_EQ(b.Effect, a.Effect);
    EXPECT_EQ(b.Env, a.Env);
    EXPECT_EQ(b.Speed, a.Speed);
    EXPECT_EQ(b.IfSize, 0);
    EXPECT_EQ(b.IfTransparency, 1);
    EXPECT_EQ(b.IfEdge, 0);

    // A hand-edited preset: out of range, not finite, then unreadable.
    const std::string key = TStroke::PresetKey(bkWatercolor, 2);
    ASSERT_TRUE(s.WriteString(key, "WIDTH", "500"));
    ASSERT_TRUE(s.WriteString(key, "GAMMA", "inf"));
    ASSERT_TRUE(s.WriteString(key, "EFFECT", "lots"));
    TStroke c;
    // The load fails but keeps what it had read: Min as saved, 500 limited to 200 and inf replaced
    // by 1. Only the unreadable EFFECT ends it, so Env is not taken from the file.
    EXPECT_FALSE(c.LoadPreset(s, bkWatercolor, 2));
    EXPECT_EQ(c.Min, a.Min);
    EXPECT_EQ(c.Width, 200);
    EXPECT_EQ(c.Gamma, 1.0f);
    EXPECT_EQ(c.Effect, 65); // the load stopped here
    EXPECT_EQ(c.Env, 40);
}
