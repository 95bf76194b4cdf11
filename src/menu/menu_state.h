#pragma once
// What one context-menu object was opened on and showed. Each object keeps its own, so that
// two menus open at once (Explorer runs a thread per window) never answer for each other.
#include <windows.h>

#include <string>

#include "menu/menu_model.h"
#include "module/shared_state.h"
#include "sources/folder_entry.h"
#include "store/bookmark_list.h"

namespace jex {

struct TMenuState {
    TMenuState() = default;
    TMenuState(const TMenuState&) = delete;
    TMenuState& operator=(const TMenuState&) = delete;
    ~TMenuState() { DiscardSubMenu(); }

    TSelectionKind SelectionKind = skNone;
    std::wstring SelectedPath;
    TBookmarkList BookmarkList;
    bool InlineMenu = false;
    TMenuAction MenuAction = maNone;
    // The folders of the menu's sections, each without the menu's own folders.
    TFolderList OpenFolders;
    TFolderList RecentFolders;
    // The menu the latest QueryContextMenu made; empty before it, and after a new Initialize.
    TMenuModel Menu;
    // Ours until the host's menu takes it; the host then destroys it with its own menu.
    HMENU BookmarksSubMenu = nullptr;
    bool SubMenuAttached = false;

    // A new selection: nothing of the last menu answers for it.
    void DiscardMenu() noexcept {
        Menu.Entries.clear();
        Menu.SelectionKind = skNone;
        BookmarkList.clear();
        OpenFolders.clear();
        RecentFolders.clear();
        InlineMenu = false;
        MenuAction = maNone;
        DiscardSubMenu();
    }

    void DiscardSubMenu() noexcept {
        if (BookmarksSubMenu && !SubMenuAttached && IsMenu(BookmarksSubMenu)) DestroyMenu(BookmarksSubMenu);
        BookmarksSubMenu = nullptr;
        SubMenuAttached = false;
    }
};

}  // namespace jex
