/*
 * Switches the running program from Japanese to English and back, and compares its captions with
 * those of the fresh start. AllCaptions gathers them into one map before and after each switch, so
 * the comparison works key by key. BrushValues does the same for the brush, whose unsaved changes
 * must outlast both switches.
 */
#include "AppRig.h"
#include "WidgetTexts.h"
#include "app/ui/Main.h"
#include "engine/Stroke.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

using namespace velmora;
using namespace velmora::test;

namespace {

// Every caption of every window of the program, keyed by window and
// component, with the menu bar's menus and items.
QMap<QString, QString> AllCaptions(TVLMain& main) {
    QMap<QString, QString> all;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        // Popup menus are top-level widgets too, but their texts belong to actions and not to
        // child widgets, so they are read here and skipped below.
        if (const auto* menu = qobject_cast<const QMenu*>(window)) {
            for (const QAction* item : menu->actions())
                if (!item->objectName().isEmpty())
                    all.insert(QStringLiteral("popup/") + menu->objectName() + u'/' +
                                   item->objectName(),
                               item->text());
            continue;
        }
        // Class and object name keep components of the same name in two windows apart; with equal
        // keys one would overwrite the other.
        const QString prefix =
            QLatin1String(window->metaObject()->className()) + u'/' + window->objectName() + u'/';
        const QMap<QString, QString> texts = WidgetTexts(*window);
        for (auto it = texts.begin(); it != texts.end(); ++it) all.insert(prefix + it.key(), *it);
    }
    for (const QAction* menu : main.MainMenu1->actions()) {
        // Relies on every entry of the menu bar having a submenu.
        all.insert(QStringLiteral("menu/") + menu->menu()->objectName(), menu->text());
        for (const QAction* item : menu->menu()->actions())
            if (!item->objectName().isEmpty())
                all.insert(QStringLiteral("item/") + item->objectName(), item->text());
    }
    return all;
}

// The brush settings as plain values, so that one comparison covers them all; the floats must
// match exactly.
struct TBrushValues {
    uint32_t Color;
    uint8_t Kind;
    float Width;
    float Min;
    float Effect;

    bool operator==(const TBrushValues&) const = default;
};

TBrushValues BrushValues(const TStroke& s) {
    return {s.Color, s.Kind, s.Width, s.Min, s.Effect};
}

class Languages : public AppRig {};

TEST_F(Languages, JapaneseEnglishJapaneseEqualsAFreshJapaneseStart) {
    Start();
    ShowMain();
    ASSERT_EQ(App->Texts().Language(), LangJapanese);
    const QMap<QString, QString> fresh = AllCaptions(Main());
    // A lower bound, since two empty maps would pass the later comparisons.
    EXPECT_GT(fresh.size(), 100);
    QSet<QString> windows;
    // The part before the first slash is the class name of a window, or "popup", "menu" or "item".
    for (const QString& key : fresh.keys()) windows.insert(key.section(u'/', 0, 0));
    for (const char* window :
         {"velmora::TVLMain", "velmora::TNewWindow", "velmora::TSizeWindow", "velmora::TResoWindow",
          "velmora::TPenWindow2", "velmora::TColorWindow", "velmora::TLayerWindow",
          "velmora::TPreviewWindow", "velmora::TToolsWindow", "velmora::TEzHelpWindow"})
        EXPECT_TRUE(windows.contains(QLatin1String(window))) << window;

    // Unsaved brush changes survive the switches.
    TStroke& brush = App->Stroke();
    brush.SetWidth(37.0f);
    brush.SetMin(0.25f);
    brush.SetEffect(0.5f);
    brush.SetColor(0x123456);
    const TBrushValues kept = BrushValues(brush);

    Main().MenuItem("EnglishItem")->trigger();
    EXPECT_EQ(App->Texts().Language(), LangEnglish);
    EXPECT_TRUE(Main().MenuItem("EnglishItem")->isChecked());
    EXPECT_FALSE(Main().MenuItem("JapaneseItem")->isChecked());
    const QMap<QString, QString> english = AllCaptions(Main());
    EXPECT_EQ(english.keys(), fresh.keys());
    int changed = 0;
    // Counts the captions that differ; some may read the same in both languages, so not all have
    // to.
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        changed += english.value(it.key()) != *it;
    EXPECT_GT(changed, 60);
    EXPECT_EQ(english.value(QStringLiteral("menu/Edit1")), QStringLiteral("Edit(&E)"))
        << english.value(QStringLiteral("menu/Edit1")).toStdString();
    EXPECT_EQ(BrushValues(brush), kept);

    Main().MenuItem("JapaneseItem")->trigger();
    EXPECT_TRUE(Main().MenuItem("JapaneseItem")->isChecked());
    const QMap<QString, QString> back = AllCaptions(Main());
    // Comparing key by key names the caption that is wrong; the size check after it catches added
    // ones.
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        EXPECT_EQ(back.value(it.key()), *it) << it.key().toStdString();
    EXPECT_EQ(back.size(), fresh.size());
    EXPECT_EQ(BrushValues(brush), kept);
}

} // namespace
