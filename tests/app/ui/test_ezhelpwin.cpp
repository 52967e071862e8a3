/*
 * Checks the help window, whose single page lists the keyboard shortcuts in a read-only memo. The
 * lines come from the caption table, so the tests build the expected text from the same rows and
 * compare it with the memo after each language change. The window follows TLocalize while it lives
 * and must stop doing so once destroyed.
 */
#include "app/ui/EzHelpWin.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Collects one string for each text block, so empty lines are counted too and the number of lines
// can be compared.
QStringList MemoLines(const TEzHelpWindow& w) {
    QStringList lines;
    for (QTextBlock b = w.Memo1->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
    return lines;
}

// The section also holds the caption of the tab. That row is skipped because it is not part of the
// memo.
QStringList ExpectedLines(uint8_t language) {
    QStringList lines;
    for (const TCaptionRow& row : SectionRows(TTextSection::EzHelpPage))
        if (row.Id != TCaptionId::EzHelpTabSheet1) lines << QString::fromUtf8(row.Text(language));
    return lines;
}

} // namespace

TEST(EzHelpWindow, FormAsDesigned) {
    TLocalize texts;
    TEzHelpWindow w(texts);
    EXPECT_EQ(w.size(), QSize(363, 427));
    EXPECT_EQ(w.minimumSize(), w.maximumSize()); // a dialog border: not sizeable
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(w.Memo1->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(w.Memo1->isReadOnly());
    ASSERT_EQ(w.PageControl1->count(), 1);
    EXPECT_EQ(w.PageControl1->widget(0), w.TabSheet1);
    EXPECT_EQ(w.Memo1->parentWidget(), w.TabSheet1);
    EXPECT_EQ(w.findChild<QPlainTextEdit*>(QStringLiteral("Memo1")), w.Memo1);
}

// Uses the frame geometry, so the title bar counts. One pixel of tolerance absorbs the rounding of
// centres to whole pixels.
TEST(EzHelpWindow, CentredOnTheScreen) {
    TLocalize texts;
    TEzHelpWindow w(texts);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint centre = w.frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - screen.center().y()), 1);
}

TEST(EzHelpWindow, TwentyEightLinesAfterEverySwitch) {
    TLocalize texts;
    TEzHelpWindow w(texts);
    // English comes twice, so the texts are also checked after a return to a language already
    // shown.
    const uint8_t switches[] = {LangEnglish, LangJapanese, LangEnglish};
    for (uint8_t lang : switches) {
        texts.ApplyLanguage(lang);
        const QStringList lines = MemoLines(w);
        // A switch that appended to the memo would give 56 lines the second time; 28 shows that
        // the text is replaced.
        ASSERT_EQ(lines.size(), 28);
        EXPECT_EQ(lines, ExpectedLines(lang));
    }
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Help Window"));
    EXPECT_EQ(w.PageControl1->tabText(0), QStringLiteral("Short cuts"));
    EXPECT_EQ(MemoLines(w).first(), QStringLiteral("[Ctrl][+] / [F5]  \"ZoomIn\""));

    texts.ApplyLanguage(LangJapanese);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("簡易ヘルプウィンドウ"));
    EXPECT_EQ(w.PageControl1->tabText(0), QStringLiteral("ショートカット"));
    EXPECT_EQ(MemoLines(w), ExpectedLines(LangJapanese));
}

TEST(EzHelpWindow, CreatedAfterASwitchShowsTheCurrentLanguage) {
    TLocalize texts;
    texts.ApplyLanguage(LangEnglish);
    TEzHelpWindow w(texts);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Help Window"));
    EXPECT_EQ(MemoLines(w), ExpectedLines(LangEnglish));
}

// The second switch happens after the window is gone. If its callback were still registered, it
// would reach a destroyed object. The new window then shows that the same TLocalize remains
// usable.
TEST(EzHelpWindow, ADestroyedWindowLeavesNoHook) {
    TLocalize texts;
    {
        TEzHelpWindow w(texts);
        texts.ApplyLanguage(LangEnglish);
    }
    texts.ApplyLanguage(LangJapanese);
    TEzHelpWindow again(texts);
    EXPECT_EQ(MemoLines(again).size(), 28);
}
