/*
 * Checks the colour palette window from the outside: its artwork, layout, mouse input, texts,
 * forwarded keys and stored settings. Clicks go to its four paint boxes, and the result is read
 * from the shared stroke's colour or from a box's image. The settings store belongs to the fixture
 * and outlives the window, so destroying the window and calling Create again plays a restart of
 * the program. Values that the window keeps are therefore checked after it is destroyed, and again
 * on its successor.
 */
#include "app/ui/ColorWin.h"

#include "FakeActiveDocument.h"
#include "app/core/SettingsSchema.h"
#include "app/ui/Artwork.h"
#include "platform/FakeSettings.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

class ColorWindowUi : public ::testing::Test {
protected:
    void SetUp() override { Create(); }

    void Create() {
        // The old window has to be gone before the new one is built, because the new one reads
        // what the old one left in the store. Assigning make_unique alone would build the new
        // window first.
        Window.reset();
        Window = std::make_unique<TColorWindow>(Current, Store, Texts, Active, nullptr);
    }

    static QRgb Pixel(const TPaintBox* box, int x, int y) { return box->Image().pixel(x, y); }

    // Members are destroyed in reverse order, so Window goes first, while the stroke, store, texts
    // and document it was given still exist. Settings must also come before Store, which is built
    // on it.
    TStroke Current;
    TFakeSettings Settings;
    TSettingsStore Store{Settings};
    TLocalize Texts;
    TFakeActiveDocument Active;
    std::unique_ptr<TColorWindow> Window;
};

TEST(ColorWindowArtwork, MarkersAreInTheResourcesWithBlueAroundThem) {
    TColorWindowArt art;
    EXPECT_TRUE(LoadArtwork(QStringLiteral(":/color"), ColorWindowArtPieces(), art));
    EXPECT_EQ(art.Image2.Width, 6);
    EXPECT_EQ(art.Image2.Height, 11);
    EXPECT_EQ(art.Image3.Width, 11);
    EXPECT_EQ(art.Image3.Height, 11);
    EXPECT_EQ(art.Image2.GetPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(art.Image2.GetPixel(0, 5), 0xFF000000u);
    // This marker is blue both at its centre and in its corner, with black in the middle of its
    // left edge.
    EXPECT_EQ(art.Image3.GetPixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(art.Image3.GetPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(art.Image3.GetPixel(0, 5), 0xFF000000u);
}

TEST_F(ColorWindowUi, ToolWindowWithFourPaintBoxes) {
    EXPECT_EQ(Window->size(), QSize(202, 129));
    EXPECT_EQ(Window->windowType(), Qt::Tool);
    EXPECT_TRUE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(Window->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(Window->PaintBox3->geometry(), QRect(4, 2, 40, 96));
    EXPECT_EQ(Window->PaintBox4->geometry(), QRect(4, 100, 40, 25));
    EXPECT_EQ(Window->PaintBox1->geometry(), QRect(49, 0, 128, 128));
    EXPECT_EQ(Window->PaintBox2->geometry(), QRect(181, 0, 20, 128));
    // No language has been applied yet, so the texts start out in Japanese.
    EXPECT_EQ(Window->PaintBox4->toolTip(), QString::fromUtf8("現在選択されている色です。"));
    EXPECT_EQ(Window->windowTitle(), QString::fromUtf8("カラーパレット"));
}

TEST_F(ColorWindowUi, ClicksSetTheBrushColour) {
    QTest::mouseClick(Window->PaintBox1, Qt::LeftButton, {}, QPoint(127, 0));
    EXPECT_EQ(Current.Color, 0xFF0202u);
    // Row 42 of this box gives hue 42. The brush changes along with it, from red to blue, without
    // another click in PaintBox1.
    QTest::mouseClick(Window->PaintBox2, Qt::LeftButton, {}, QPoint(10, 42));
    EXPECT_EQ(Window->Core().Hue(), 42);
    EXPECT_EQ(Current.Color, 0x0602FFu);
    EXPECT_EQ(Pixel(Window->PaintBox4, 20, 12), 0xFF0602FFu);
    // The right button picks colours here too. The drag ends outside the box at (-40, -40), and
    // such coordinates must still give a valid colour, here white.
    QTest::mousePress(Window->PaintBox1, Qt::RightButton, {}, QPoint(0, 5));
    QTest::mouseMove(Window->PaintBox1, QPoint(-40, -40));
    QTest::mouseRelease(Window->PaintBox1, Qt::RightButton, {}, QPoint(-40, -40));
    EXPECT_EQ(Current.Color, 0xFFFFFFu);
    QTest::mouseClick(Window->PaintBox3, Qt::LeftButton, {}, QPoint(25, 94));
    EXPECT_EQ(Current.Color, 0xD0D0D0u);
}

TEST_F(ColorWindowUi, RightClickedStockIsThereAtTheNextStart) {
    Current.SetColor(0x123456);
    QTest::mouseClick(Window->PaintBox3, Qt::RightButton, {}, QPoint(5, 30));
    EXPECT_EQ(Pixel(Window->PaintBox3, 5, 30), 0xFF123456u);
    Window.reset();
    EXPECT_EQ(Store.Get(setting::PaletteRGB(3)), 0x123456);
    // The brush is changed first, so that the colour found after the last click can only have come
    // from the stock.
    Current.SetColor(0);
    Create();
    EXPECT_EQ(Pixel(Window->PaintBox3, 5, 30), 0xFF123456u);
    QTest::mouseClick(Window->PaintBox3, Qt::LeftButton, {}, QPoint(5, 30));
    EXPECT_EQ(Current.Color, 0x123456u);
}

TEST_F(ColorWindowUi, TextsFollowALanguageSwitch) {
    // Nothing is called on the window itself, so it has to pick up the new language on its own.
    Texts.ApplyLanguage(LangEnglish);
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Color Palette"));
    EXPECT_EQ(
        Window->PaintBox3->toolTip(),
        QStringLiteral("You can stock colors. Click to get, RightClick to stock brush color."));
    Texts.ApplyLanguage(LangJapanese);
    EXPECT_EQ(Window->windowTitle(), QString::fromUtf8("カラーパレット"));
}

TEST_F(ColorWindowUi, KeysGoToTheShortcutHandler) {
    std::vector<int> keys;
    Window->OnShortcutKey = [&](const QKeyEvent& key) { keys.push_back(key.key()); };
    QTest::keyClick(Window.get(), Qt::Key_E);
    // keyClick sends a press and a release. The single entry shows that only the press reaches the
    // handler.
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_E}));
}

TEST_F(ColorWindowUi, PlaceIsKeptInTheSettings) {
    Window->move(40, 50);
    Window.reset();
    EXPECT_EQ(Store.Find(setting::ColorX), 40);
    EXPECT_EQ(Store.Find(setting::ColorY), 50);
    Create();
    EXPECT_EQ(Window->pos(), QPoint(40, 50));
    Window->SetDefaultPosition();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // The default place is flush with the right edge of the work area and 128 pixels above its
    // bottom. QRect's right and bottom are inclusive on both sides, so no correction by 1 is
    // needed.
    EXPECT_EQ(Window->frameGeometry().right(), work.right());
    EXPECT_EQ(Window->frameGeometry().bottom(), work.bottom() - 128);
}

} // namespace
