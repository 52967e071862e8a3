/*
 * Holds the main menu as constant tables and decides which items are enabled. The item arrays hang
 * under the menus, and whoever builds the menu bar reads them through MainMenuTable in display
 * order. Ids tie everything together: the same string names an item in its menu, in the list of
 * items that need a document window, and in the lookup in TCommands. An id changed in one place
 * must therefore change in the others.
 */
#include "app/core/MainMenu.h"

#include "app/core/Commands.h"

#include <algorithm>

namespace velmora {

namespace {

using C = TCaptionId;

// Without a third argument the shortcut stays empty, as for EventImportItem.
constexpr TMenuItemDef Item(std::string_view id, TCaptionId caption,
                            std::string_view shortcut = {}) {
    return {id, caption, shortcut, false};
}
constexpr TMenuItemDef Checked(std::string_view id, TCaptionId caption) {
    return {id, caption, {}, true};
}
// The empty id is what TMenuItemDef::Separator tests; the caption is just the struct's default and
// names no text.
constexpr TMenuItemDef Separator{{}, TCaptionId::Count, {}, false};

// EventExportItem is the one entry here that also stands in DocumentItems; the others, saving and
// closing included, depend on their command alone.
constexpr TMenuItemDef FileItems[] = {
    Item("FileNewItem", C::MainFileNewItem, "Ctrl+N"),
    Item("FileOpenItem", C::MainFileOpenItem, "Ctrl+O"),
    Separator,
    Item("FileCloseItem", C::MainFileCloseItem, "Ctrl+W"),
    Item("FileSaveItem", C::MainFileSaveItem, "Ctrl+S"),
    Item("FileSaveAsItem", C::MainFileSaveAsItem, "Ctrl+A"),
    Item("FileSaveCopyItem", C::MainFileSaveCopyItem, "Ctrl+Y"),
    Separator,
    Item("EventImportItem", C::MainEventImportItem),
    Item("EventExportItem", C::MainEventExportItem),
    Item("EventExportLockItem", C::MainEventExportLockItem),
    Separator,
    Item("EnvWinItem", C::MainEnvWinItem),
    Item("FileExitItem", C::MainFileExitItem, "Ctrl+Q"),
};

// Each item of this menu is also in DocumentItems, so the whole menu is disabled while no document
// window exists.
constexpr TMenuItemDef EditItems[] = {
    Item("UndoItem", C::MainUndoItem, "Ctrl+Z"),
    Separator,
    Item("CopyItem", C::MainCopyItem, "Ctrl+C"),
    Item("PasteItem", C::MainPasteItem, "Ctrl+V"),
    Separator,
    Item("PaperResizeItem", C::MainPaperResizeItem),
    Item("PaperResolutionItem", C::MainPaperResolutionItem),
    Item("PaperColorItem", C::MainPaperColorItem),
    Separator,
    Item("VFlipItem", C::MainVFlipItem),
    Item("HFlipItem", C::MainHFlipItem),
    Item("Rotate180Item", C::MainRotate180Item),
    Item("NegaPosiItem", C::MainNegaPosiItem),
    Separator,
    Item("RotateRightItem", C::MainRotateRightItem),
    Item("RotateLeftItem", C::MainRotateLeftItem),
};

constexpr TMenuItemDef ShowItems[] = {
    Item("ZoomInItem", C::MainZoomInItem),
    Item("ZoomOutItem", C::MainZoomOutItem),
    Separator,
    Checked("EventWaitItem", C::MainEventWaitItem),
    Item("EventStopItem", C::MainEventStopItem),
    Separator,
    Item("CaptureSaveItem", C::MainCaptureSaveItem),
};

// The first four items arrange document windows and need one to exist; the tool window items below
// them do not.
constexpr TMenuItemDef WindowItems[] = {
    Item("WindowCascadeItem", C::MainWindowCascadeItem),
    Item("WindowTileItem", C::MainWindowTileItem),
    Item("WindowArrangeItem", C::MainWindowArrangeItem),
    Item("WindowMinimizeItem", C::MainWindowMinimizeItem),
    Separator,
    Item("ShowAllToolItem", C::MainShowAllToolItem),
    Item("DefaultToolPosItem", C::MainDefaultToolPosItem),
    Separator,
    Checked("ToolWinItem", C::MainToolWinItem),
    Checked("ColorWinItem", C::MainColorWinItem),
    Checked("BrushWinItem", C::MainBrushWinItem),
    Checked("PreviewWinItem", C::MainPreviewWinItem),
    Checked("LayerWinItem", C::MainLayerWinItem),
};

constexpr TMenuItemDef NetworkItems[] = {
    Item("NetHomepageItem", C::MainNetHomepageItem),
    Item("NetUploadItem", C::MainNetUploadItem),
    Separator,
    Item("NetClientItem", C::MainNetClientItem),
    Item("NetFinishItem", C::MainNetFinishItem),
};

constexpr TMenuItemDef HelpItems[] = {
    Item("N24", C::MainN24),
    Separator,
    Checked("JapaneseItem", C::MainJapaneseItem),
    Checked("EnglishItem", C::MainEnglishItem),
};

// Each entry's span points into an array above without copying it. Those arrays last as long as
// the program, so the spans stay valid.
constexpr TMenuDef Menus[] = {
    {"File1", C::MainFile1, FileItems},
    {"Edit1", C::MainEdit1, EditItems},
    {"Show1", C::MainShow1, ShowItems},
    {"Window1", C::MainWindow1, WindowItems},
    {"NetworkItem", C::MainNetworkItem, NetworkItems},
    {"Help1", C::MainHelp1, HelpItems},
};

// Just membership counts here, not order. The twenty are twelve from Edit, four from Window, three
// from Show and one from File. An id missing from this list is enabled by its command alone, even
// with no document open.
constexpr std::string_view DocumentItems[] = {
    "UndoItem",          "EventExportItem",    "WindowCascadeItem", "WindowTileItem",
    "WindowArrangeItem", "WindowMinimizeItem", "CaptureSaveItem",   "ZoomInItem",
    "ZoomOutItem",       "CopyItem",           "PasteItem",         "PaperResolutionItem",
    "PaperResizeItem",   "PaperColorItem",     "VFlipItem",         "HFlipItem",
    "NegaPosiItem",      "RotateRightItem",    "RotateLeftItem",    "Rotate180Item",
};

} // namespace

std::span<const TMenuDef> MainMenuTable() {
    return Menus;
}

std::span<const std::string_view> DocumentWindowItems() {
    return DocumentItems;
}

// Compares the whole id, case included, in a linear search; an unknown or empty id gives false.
bool NeedsDocumentWindow(std::string_view id) {
    return std::find(std::begin(DocumentItems), std::end(DocumentItems), id) !=
           std::end(DocumentItems);
}

bool IsMenuItemEnabled(std::string_view id, int documentWindows, const TCommands& commands) {
    // With no document window, CopyItem is refused here before its command is asked. With one
    // window, or for FileNewItem with none, the command decides.
    if (NeedsDocumentWindow(id) && documentWindows <= 0) return false;
    return commands.Enabled(id);
}

} // namespace velmora
