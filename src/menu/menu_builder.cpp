#include "menu/menu_builder.h"

#include <shlobj.h>

#include <algorithm>

#include "menu/menu_columns.h"
#include "platform/window_class_name.h"
#include "store/bookmark_list.h"

namespace jex {
namespace {

// The lowest bit of CMF_RESERVED; a host that sets it gets nothing from us.
constexpr UINT ReservedFlag = 0x00010000;
constexpr UINT LowFlags = CMF_DEFAULTONLY | CMF_VERBSONLY | CMF_EXPLORE | CMF_NOVERBS;

bool LeavesMenuAlone(const TMenuState& state, UINT uFlags) {
    if (uFlags & ReservedFlag) return true;
    if ((uFlags & LowFlags) != 0 && (uFlags & CMF_EXPLORE) == 0) return true;
    return state.SelectionKind == skNone;
}

bool OnBackground(const TMenuState& state) {
    return state.SelectionKind == skDesktop || state.SelectionKind == skBackground;
}

// Appends the model's entries to menu, identifiers idCmdFirst + offset, each group's in a
// submenu of its own. In the host's menu (columns given) they stand in columns of their own.
void DrawEntries(const TMenuModel& model, HMENU menu, UINT idCmdFirst, TMenuColumns* columns) {
    const int count = GetMenuItemCount(menu);
    if (count < 0) return;
    // The menu of each level that is open (the drawn groups that hold the next entry) and where
    // its next item goes: the host menu's items are counted once.
    struct TOpenMenu {
        HMENU Menu;
        UINT Position;
    };
    TOpenMenu open[GroupDepth + 1] = {{menu, static_cast<UINT>(count)}};
    size_t levels = 1;
    for (const TMenuEntry& entry : model.Entries) {
        // A group that could not be drawn leaves out what it holds.
        if (entry.Level >= levels) continue;
        levels = entry.Level + 1u;
        const bool separator = entry.Kind == TEntryKind::Separator;
        UINT flags = MF_BYPOSITION | (separator ? MF_SEPARATOR : MF_STRING);
        if (entry.Kind == TEntryKind::Title) flags |= MF_GRAYED;
        if (columns && entry.Level == 0 && columns->StartsColumn(entry)) flags |= MF_MENUBARBREAK;
        unique_hmenu group;
        UINT_PTR id = idCmdFirst + entry.Offset;
        if (entry.Kind == TEntryKind::Group) {
            group.reset(CreatePopupMenu());
            if (!group) continue;
            flags |= MF_POPUP;
            id = reinterpret_cast<UINT_PTR>(group.get());
        }
        TOpenMenu& into = open[levels - 1];
        const UINT position = into.Position;
        // An item that cannot be inserted is missing; the others keep their offsets.
        if (!InsertMenuW(into.Menu, position, flags, id, separator ? nullptr : entry.Text.c_str())) continue;
        ++into.Position;
        if (entry.Bitmap) SetMenuItemBitmaps(into.Menu, position, MF_BYPOSITION, entry.Bitmap, nullptr);
        if (entry.Default) SetMenuDefaultItem(into.Menu, position, TRUE);
        // The menu that holds it destroys it with itself.
        if (group) {
            const HMENU popup = group.release();
            if (levels <= GroupDepth) open[levels++] = {popup, 0};
        }
    }
}

}  // namespace

HRESULT BuildMenu(TMenuState& state, HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags) {
    if (LeavesMenuAlone(state, uFlags)) return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0);

    RefreshMenuModel(state);
    state.InlineMenu = InlineMenuFor(state.BookmarkList);
    state.DiscardSubMenu();
    unique_hmenu subMenu(CreatePopupMenu());
    // What passes idCmdLast is left out; the offsets of what fits stay as they are.
    state.Menu.KeepOffsetsBelow(idCmdLast >= idCmdFirst ? ULONGLONG{idCmdLast} - idCmdFirst + 1 : 0);

    if (state.InlineMenu) {
        TMenuColumns columns(GetActiveWindow());
        DrawEntries(state.Menu, hmenu, idCmdFirst, &columns);
    } else {
        DrawEntries(state.Menu, subMenu.get(), idCmdFirst, nullptr);
    }

    state.BookmarksSubMenu = subMenu.release();
    if (!state.InlineMenu) {
        // InsertMenu by position appends past the end; the bitmap and default must follow the
        // item to where it really went.
        const UINT wanted = OnBackground(state) ? 1 : indexMenu;
        const UINT position = std::min(wanted, static_cast<UINT>(std::max(GetMenuItemCount(hmenu), 0)));
        if (InsertMenuW(hmenu, position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(state.BookmarksSubMenu),
                        L"Bookmarks")) {
            // The host menu owns the submenu from here and destroys it with itself.
            state.SubMenuAttached = true;
            SetMenuItemBitmaps(hmenu, position, MF_BYPOSITION, shared::BookmarksBitmap.get(), nullptr);
            if (OnBackground(state)) SetMenuDefaultItem(hmenu, position, TRUE);
        }
    }
    // Unattached (inline mode or a failed insert): the next build or the object's end destroys it.
    return MAKE_HRESULT(SEVERITY_SUCCESS, 0, state.Menu.OffsetsUsed());
}

bool InlineMenuFor(const TBookmarkList& list) {
    return list.size() > 5 && TWindowClassName(GetActiveWindow()).StartsWith("bosa_sdm");
}

}  // namespace jex
