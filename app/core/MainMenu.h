// The main window's menu bar: its menus and items by name, in order, with the
// captions' ids, the items' own shortcuts and check marks, and the rule that
// enables them.
#pragma once

#include "app/core/Localize.h"

#include <span>
#include <string_view>

namespace velmora {

class TCommands;

struct TMenuItemDef {
    std::string_view Id; // empty for a separator
    TCaptionId Caption = TCaptionId::Count;
    std::string_view Shortcut; // in the toolkit's portable form ("Ctrl+N"), or empty
    bool Checkable = false;
    bool Separator() const { return Id.empty(); }
};

struct TMenuDef {
    std::string_view Id;
    TCaptionId Caption;
    std::span<const TMenuItemDef> Items;
};

// File1, Edit1, Show1, Window1, NetworkItem, Help1.
std::span<const TMenuDef> MainMenuTable();

// The twenty items that are enabled exactly while a document window exists.
std::span<const std::string_view> DocumentWindowItems();
bool NeedsDocumentWindow(std::string_view id);

// An item is enabled when its command is defined and enabled and, for the
// twenty, a document window exists.
bool IsMenuItemEnabled(std::string_view id, int documentWindows, const TCommands& commands);

} // namespace velmora
