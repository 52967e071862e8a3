/*
 * Drives the brush window through its single paint box with simulated clicks, drags and keys, and
 * checks the brush, the window title and the timers. The fixture owns the TStroke that the window
 * edits, so a click at a fixed place on the face can be judged by the field it changes. A fake
 * clock stands beside the real Qt timers, which lets the key-repeat delay be tested without
 * waiting it out. One test without the fixture checks that the face's pictures load at their
 * listed sizes.
 */
#include "app/ui/PenWin2.h"

#include "FakeActiveDocument.h"
#include "app/core/SettingsSchema.h"
#include "app/ui/Artwork.h"
#include "platform/FakeClock.h"
#include "platform/FakeSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

class PenWindowUi : public ::testing::Test {
protected:
    void SetUp() override {
        Texts.ApplyLanguage(LangEnglish);
        Create();
        // The first activation: the pen with its first preset.
        Window->Core().SelectTool(ColumnPen);
        Window->Core().RedrawCurrent(true);
    }

    void Create() {
        // The old window is destroyed before the new one is built. It saves its place on
        // destruction, and a plain assignment would construct the new window first, too early to
        // read that place.
        Window.reset();
        Window = std::make_unique<TPenWindow2>(Current, Store, Texts, Active, Clock);
    }

    // Coordinates are pixels on the 200 by 128 face. The controls are painted and not widgets, so
    // a position is the only way to reach them.
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Window->PaintBox1, button, {}, QPoint(x, y));
    }

    QString Title() const { return Window->windowTitle(); }

    TStroke Current;
    TFakeSettings Settings;
    TSettingsStore Store{Settings};
    TLocalize Texts;
    TFakeActiveDocument Active;
    TFakeClock Clock{10000};
    // Declared last, so it is destroyed first, while the store it writes its place to and the
    // other objects it refers to still exist.
    std::unique_ptr<TPenWindow2> Window;
};

TEST(PenWindowArtwork, EveryPictureIsInTheResourcesAtItsSize) {
    TPenWindowArt art;
    EXPECT_TRUE(LoadArtwork(QStringLiteral(":/brush"), PenWindowArtPieces(), art));
    // The table gives each picture's name, its size and a pointer to the member of the art
    // structure that receives it, so a new row is covered here without further code.
    for (const auto& piece : PenWindowArtPieces()) {
        SCOPED_TRACE(piece.Name);
        EXPECT_EQ((art.*piece.Image).Width, piece.Width);
        EXPECT_EQ((art.*piece.Image).Height, piece.Height);
    }
    // The knob and the bars leave out their blue pixels; the knob's tip is keyed.
    EXPECT_EQ(art.BarPosImage.GetPixel(0, 7), 0xFF0000FFu);
    EXPECT_EQ(art.SizeBarImage.GetPixel(50, 6), 0xFF0000FFu);
    // The bar is checked at two points of the same row: x 50 carries the blue that is left out
    // when drawing and x 5 does not, so a picture filled with blue would fail.
    EXPECT_NE(art.SizeBarImage.GetPixel(5, 6), 0xFF0000FFu);
    TTCDC missing;
    // A missing picture is reported as false, yet the target still gets the requested 4 by 3 size
    // and opaque black pixels, so later drawing has something valid to read.
    EXPECT_FALSE(LoadArtPicture(QStringLiteral(":/brush/None.png"), missing, 4, 3));
    EXPECT_EQ(missing.Width, 4);
    EXPECT_EQ(missing.GetPixel(1, 1), 0xFF000000u);
}

TEST_F(PenWindowUi, ToolWindowOnTopOfTheFacesSize) {
    EXPECT_EQ(Window->size(), QSize(200, 128));
    EXPECT_EQ(Window->PaintBox1->geometry(), QRect(0, 0, 200, 128));
    EXPECT_TRUE(Window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Window->windowType(), Qt::Tool);
    EXPECT_FALSE(Window->testAttribute(Qt::WA_InputMethodEnabled));
    // Both intervals are real milliseconds: 150 for stepping a value while an arrow is held, 50
    // for the alpha timer.
    EXPECT_EQ(Window->IncTimer->interval(), 150);
    EXPECT_EQ(Window->AlphaTimer->interval(), 50);
    EXPECT_EQ(Title(), QStringLiteral("BrushInfo : \"Pencil/Pen\""));
}

TEST_F(PenWindowUi, PaintBoxShowsTheComposedFace) {
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Clock.Advance(1000);
    Window->Core().RedrawCurrent(false);
    const QImage& image = Window->PaintBox1->Image();
    // The size is asserted before any pixel is read. The face's own alpha is overlaid with FF for
    // the comparison, because the shown image is opaque.
    ASSERT_EQ(image.size(), QSize(200, 128));
    for (auto [x, y] : {std::pair{5, 5}, {100, 60}, {150, 100}, {190, 120}})
        EXPECT_EQ(image.pixel(x, y), Window->Core().Face().GetPixel(x, y) | 0xFF000000u);
}

TEST_F(PenWindowUi, ClicksEditTheCurrentBrush) {
    Click(84, 105);
    EXPECT_EQ(Current.Min, 50.0f);
    EXPECT_EQ(Title(), QStringLiteral("BrushInfo : MinimumSize 50[%]"));
    // The width bar is not linear. The drag test gives 0.1 at x 44 and 200 at x 124; x 64 is a
    // quarter of the way and gives 20, where a straight scale would give about 50.
    Click(64, 120);
    EXPECT_EQ(Current.Width, 20.0f);
    Click(148, 100);
    EXPECT_EQ(Current.Gamma, 0.5f);
    EXPECT_EQ(Title(), QStringLiteral("BrushInfo : PressCorrect 0.5"));
    Click(120, 25);
    EXPECT_EQ(Current.IfSize, 0);
    Click(10, 40);
    EXPECT_EQ(Current.Kind, bkWatercolor);
    EXPECT_EQ(Title(), QStringLiteral("BrushInfo : \"Watercolor\""));
    // Choosing the watercolour leaves the alpha timer running.
    EXPECT_TRUE(Window->AlphaTimer->isActive());
    // Env and Speed both end at 30, so the second check shows only that the click left Speed at
    // its default. A mix-up of the two fields would be caught by Env.
    Click(150, 62);
    EXPECT_EQ(Current.Env, 30.0f);
    EXPECT_EQ(Current.Speed, 30.0f); // the watercolour's default, untouched
    Click(83, 5);
    EXPECT_EQ(Window->Core().PresetIndexOf(ColumnWatercolor), 2);
}

TEST_F(PenWindowUi, DragAlongTheWidthBar) {
    QTest::mousePress(Window->PaintBox1, Qt::LeftButton, {}, QPoint(44, 120));
    EXPECT_EQ(Current.Width, 0.1f);
    // No release comes between the press and this move, so the value follows the cursor along the
    // bar to its far end.
    QTest::mouseMove(Window->PaintBox1, QPoint(124, 120));
    EXPECT_EQ(Current.Width, 200.0f);
    EXPECT_EQ(Title(), QStringLiteral("BrushInfo : BrushWidth 200[pixel]"));
    QTest::mouseRelease(Window->PaintBox1, Qt::LeftButton, {}, QPoint(124, 120));
}

TEST_F(PenWindowUi, ArrowArmsTheRepeatTimerUntilRelease) {
    QTest::mousePress(Window->PaintBox1, Qt::LeftButton, {}, QPoint(128, 120));
    // The press itself makes the first step at once; the repeats come later from the timer.
    EXPECT_FLOAT_EQ(Current.Width, 1.6f);
    EXPECT_EQ(Title(), QStringLiteral("BrushInfo : BrushWidth 1.6[pixel]"));
    EXPECT_TRUE(Window->IncTimer->isActive());
    // Nothing more before half a second has passed since the press.
    QTest::qWait(200);
    EXPECT_FLOAT_EQ(Current.Width, 1.6f);
    // The wait of 200 ms above lets the 150 ms timer fire, but the fake clock stood still, so no
    // time had passed since the press. After 600 the half second is over and the next firing steps
    // the value. The limit of 1.65 lies clear of 1.6, so float error cannot pass for a step.
    Clock.Advance(600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Current.Width > 1.65f; }, 5000));
    QTest::mouseRelease(Window->PaintBox1, Qt::LeftButton, {}, QPoint(128, 120));
    EXPECT_FALSE(Window->IncTimer->isActive());
}

TEST_F(PenWindowUi, DoubleClickOnTheBlurButtonPicksTheOtherBlur) {
    Click(10, 70);
    EXPECT_EQ(Current.Kind, bkBlur2);
    QTest::mouseDClick(Window->PaintBox1, Qt::LeftButton, {}, QPoint(10, 70));
    QTest::mouseRelease(Window->PaintBox1, Qt::LeftButton, {}, QPoint(10, 70));
    EXPECT_EQ(Current.Kind, bkBlur);
    EXPECT_EQ(Title(), QStringLiteral("BrushInfo : \"Blur (former)\""));
    // The second round starts from bkBlur and ends at bkBlur2, so the double click goes both ways
    // and is not a one-way switch.
    Click(10, 70);
    QTest::mouseDClick(Window->PaintBox1, Qt::LeftButton, {}, QPoint(10, 70));
    QTest::mouseRelease(Window->PaintBox1, Qt::LeftButton, {}, QPoint(10, 70));
    EXPECT_EQ(Current.Kind, bkBlur2);
}

TEST_F(PenWindowUi, HintsAsTooltips) {
    // The watercolour is chosen first because the hint checked next belongs to Env, which the
    // click test edits with that tool.
    Click(10, 40);
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 55), QPointF(150, 55), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Window->PaintBox1, &move);
    EXPECT_EQ(Window->PaintBox1->toolTip(), QString::fromUtf8(HintEnv));
    QMouseEvent away(QEvent::MouseMove, QPointF(60, 60), QPointF(60, 60), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Window->PaintBox1, &away);
    // Leaving the control must clear the tooltip, or the old hint would show over an empty part of
    // the face.
    EXPECT_EQ(Window->PaintBox1->toolTip(), QString());
}

TEST_F(PenWindowUi, CaptionFollowsALanguageSwitch) {
    Texts.ApplyLanguage(LangJapanese);
    // The title changes without a click or a redraw from the test, so the window itself listens
    // for the language. The later title has two spaces before the number, and they are part of the
    // text.
    EXPECT_EQ(Title(), QString::fromUtf8("筆情報 : 『鉛筆/ペン』"));
    Click(128, 120);
    EXPECT_EQ(Title(), QString::fromUtf8("筆情報 : 最大筆幅  1.6[pixel]"));
}

TEST_F(PenWindowUi, KeysGoToTheShortcutHandler) {
    std::vector<int> keys;
    Window->OnShortcutKey = [&](const QKeyEvent& key) { keys.push_back(key.key()); };
    QTest::keyClick(Window.get(), Qt::Key_A);
    // Qt normally uses Tab to move the focus before a key handler sees it, so its arrival here
    // shows that the window passes it on as a shortcut.
    QTest::keyClick(Window.get(), Qt::Key_Tab);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_A, Qt::Key_Tab}));
}

TEST_F(PenWindowUi, PlaceIsKeptInTheSettings) {
    Window->move(321, 123);
    Window.reset();
    EXPECT_EQ(Store.Find(setting::PenX), 321);
    EXPECT_EQ(Store.Find(setting::PenY), 123);
    Create();
    EXPECT_EQ(Window->pos(), QPoint(321, 123));

    Settings.DeleteValue(ProductKey, "PenX");
    Settings.DeleteValue(ProductKey, "PenY");
    Create();
    // The default place is the lower right corner of the area left free by panels and docks. The
    // frame geometry is compared, so the title bar and borders lie inside that area too.
    Window->SetDefaultPosition();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(Window->frameGeometry().right(), work.right());
    EXPECT_EQ(Window->frameGeometry().bottom(), work.bottom());
}

} // namespace
