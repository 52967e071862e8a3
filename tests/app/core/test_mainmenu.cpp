/*
 * Checks the main menu's table against its captions, shortcuts and enabling rule, and the command
 * store that menu items run through. The table is plain data: menus hold items and separators, and
 * the item id is the key that links an entry to its caption row, to the list of items that need a
 * document window and to its command. An item is enabled only when these sources agree, so the
 * tests compare whole sets of ids and a change in one place shows up as a mismatch.
 */
#include "app/core/MainMenu.h"

#include "app/core/Commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace velmora;

namespace {

// Separators are left out since they are no commands. The set also merges equal ids, which the
// count of 46 below relies on.
std::set<std::string> ItemIds() {
    std::set<std::string> ids;
    for (const TMenuDef& menu : MainMenuTable())
        for (const TMenuItemDef& item : menu.Items)
            if (!item.Separator()) ids.insert(std::string(item.Id));
    return ids;
}

} // namespace

TEST(MainMenu, MenusAndItems) {
    const auto menus = MainMenuTable();
    ASSERT_EQ(menus.size(), 6u);
    const char* names[] = {"File1", "Edit1", "Show1", "Window1", "NetworkItem", "Help1"};
    const size_t items[] = {11, 12, 5, 11, 4, 3};
    const size_t separators[] = {3, 4, 2, 2, 1, 1};
    for (size_t i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(menus[i].Id, names[i]);
        size_t n = 0, s = 0;
        // The conditional picks the counter to raise, so one pass counts both separators and real
        // items.
        for (const TMenuItemDef& item : menus[i].Items) (item.Separator() ? s : n) += 1;
        EXPECT_EQ(n, items[i]) << names[i];
        EXPECT_EQ(s, separators[i]) << names[i];
    }
    // 11 + 12 + 5 + 11 + 4 + 3 = 46. Because a set drops repeats, reaching the full sum also
    // proves that no id is used twice, even across menus.
    EXPECT_EQ(ItemIds().size(), 46u);
}

// Every caption row of the main window's two sections names a menu or an item
// of the table, and every menu and item has its caption row.
TEST(MainMenu, CaptionsCoverTheTable) {
    std::set<std::string> names = ItemIds();
    for (const TMenuDef& menu : MainMenuTable()) names.insert(std::string(menu.Id));
    std::set<std::string> rows;
    for (TTextSection section : {TTextSection::MainMenu, TTextSection::HelpMenu})
        for (const TCaptionRow& row : SectionRows(section)) rows.insert(row.Component);
    // Equality works in both directions: a row without an entry fails just like an entry without a
    // row.
    EXPECT_EQ(rows, names);
    for (const TMenuDef& menu : MainMenuTable()) {
        // The set comparison would miss two captions that had been swapped, so each entry is also
        // followed to its own row.
        EXPECT_EQ(CaptionRow(menu.Caption).Component, menu.Id);
        for (const TMenuItemDef& item : menu.Items) {
            if (!item.Separator()) {
                EXPECT_EQ(CaptionRow(item.Caption).Component, item.Id);
            }
        }
    }
}

TEST(MainMenu, ShortcutsAndCheckMarks) {
    std::set<std::string> shortcuts, checkable;
    for (const TMenuDef& menu : MainMenuTable())
        for (const TMenuItemDef& item : menu.Items) {
            // Items without a shortcut are skipped, so giving one to a further item also breaks
            // the comparison below.
            if (!item.Shortcut.empty())
                shortcuts.insert(std::string(item.Id) + "=" + std::string(item.Shortcut));
            if (item.Checkable) checkable.insert(std::string(item.Id));
        }
    const std::set<std::string> expectedShortcuts = {
        "FileNewItem=Ctrl+N",  "FileOpenItem=Ctrl+O",   "FileCloseItem=Ctrl+W",
        "FileSaveItem=Ctrl+S", "FileSaveAsItem=Ctrl+A", "FileSaveCopyItem=Ctrl+Y",
        "FileExitItem=Ctrl+Q", "UndoItem=Ctrl+Z",       "CopyItem=Ctrl+C",
        "PasteItem=Ctrl+V"};
    EXPECT_EQ(shortcuts, expectedShortcuts);
    const std::set<std::string> expectedChecks = {"EventWaitItem", "ToolWinItem",    "ColorWinItem",
                                                  "BrushWinItem",  "PreviewWinItem", "LayerWinItem",
                                                  "JapaneseItem",  "EnglishItem"};
    EXPECT_EQ(checkable, expectedChecks);
}

TEST(MainMenu, TwentyItemsNeedADocumentWindow) {
    const auto items = DocumentWindowItems();
    EXPECT_EQ(items.size(), 20u);
    const std::set<std::string> all = ItemIds();
    for (std::string_view id : items) {
        // A misspelt id in the list would silently never match a menu item, hence the check
        // against the table.
        EXPECT_TRUE(all.count(std::string(id))) << id;
        EXPECT_TRUE(NeedsDocumentWindow(id));
    }
    for (const char* id : {"FileNewItem", "FileCloseItem", "EventStopItem", "N24"})
        EXPECT_FALSE(NeedsDocumentWindow(id)) << id;
}

TEST(MainMenu, EnablingRule) {
    TCommands commands;
    bool may = true;
    commands.Define("ZoomInItem", [] {});
    commands.Define(
        "CopyItem", [] {}, [&] { return may; });
    commands.Define("FileNewItem", [] {});
    // An item needs a defined command, a condition that holds where one was given, and, if it is
    // listed as needing one, an open document window. CopyItem walks through this: on with one
    // window, off when its condition fails, off again with no window.
    struct Case {
        const char* Id;
        int Documents;
        bool May;
        bool Enabled;
    } cases[] = {
        {"ZoomInItem", 0, true, false},   {"ZoomInItem", 1, true, true},
        {"ZoomInItem", 3, true, true},    {"CopyItem", 1, true, true},
        {"CopyItem", 1, false, false},    {"CopyItem", 0, true, false},
        {"FileNewItem", 0, true, true},   {"UndoItem", 1, true, false}, // no command yet
        {"FileOpenItem", 0, true, false},
    };
    for (const Case& c : cases) {
        // The condition given to CopyItem captured this variable by reference, so setting it here
        // steers the next check.
        may = c.May;
        EXPECT_EQ(IsMenuItemEnabled(c.Id, c.Documents, commands), c.Enabled)
            << c.Id << " with " << c.Documents;
    }
}

TEST(Commands, RunOnlyWhenEnabled) {
    TCommands commands;
    int runs = 0;
    bool may = false;
    commands.Define(
        "A", [&] { ++runs; }, [&] { return may; });
    // The refused run must not call the action; the total of runs below would show it.
    EXPECT_FALSE(commands.Run("A"));
    may = true;
    EXPECT_TRUE(commands.Run("A"));
    EXPECT_FALSE(commands.Run("B"));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(commands.Defined("A"));
    commands.Remove("A");
    EXPECT_FALSE(commands.Defined("A"));
    EXPECT_FALSE(commands.Enabled("A"));
    // An action may replace its own command while it runs.
    commands.Define("Self", [&] { commands.Define("Self", [&] { runs += 10; }); });
    EXPECT_TRUE(commands.Run("Self"));
    // The first run only swaps the action and adds nothing, the second runs the new one and adds
    // 10, so runs goes from 1 to 11. Run has to keep the old action alive while it is being
    // replaced.
    EXPECT_TRUE(commands.Run("Self"));
    EXPECT_EQ(runs, 11);
}
