#pragma once
// One menu as a context-menu object showed it: its entries, made once per QueryContextMenu
// from the object's state, drawn into the host's menu, and what GetCommandString and
// InvokeCommand answer from, looked up by command offset.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "navigation/open_bookmark.h"
#include "store/bookmark_list.h"

namespace jex {

struct TMenuState;

// The action item a menu offers: none, Add, or "Remove" for a selection already bookmarked.
enum TMenuAction : unsigned char { maNone = 0, maAdd = 1, maRemove = 2 };

// The offsets of the top level's bookmarks and of the action item, from the list and the
// selection; the bookmarks of groups take the offsets from FirstGroupedBookmark on, so that
// none of them moves a top-level offset.
struct TCommandLayout {
    int ActionCommand;
    int FirstBookmark;
    int LastBookmark;
    int FirstGroupedBookmark = 0;
};
TCommandLayout GetCommandLayout(const TMenuState& state);
// An action item needs a path to act on: the desktop offers none, nor does a folder without a
// file-system path (This PC, a namespace extension's folder).
bool OffersAction(const TMenuState& state);

// A group opens a submenu: the entries after it one level deeper, up to the next entry of its
// own level or above. It has no offset. A title names the section below it, shown grayed and
// never chosen.
enum class TEntryKind : unsigned char { Command, Separator, Group, Title };

// What choosing an entry does.
enum class TEntryAction : unsigned char { None, OpenBookmark, AddBookmark, RemoveBookmark, OpenFolder };

struct TMenuEntry {
    TEntryKind Kind = TEntryKind::Command;
    // 0 in the menu itself, 1 in a group's submenu, and so on.
    unsigned char Level = 0;
    UINT Offset = 0;
    // As the menu shows it: a bookmark's or a group's name has every "&" doubled.
    std::wstring Text;
    // One of the module's menu bitmaps, or none.
    HBITMAP Bitmap = nullptr;
    // The default item of the menu that holds the entry.
    bool Default = false;
    TEntryAction Action = TEntryAction::None;
    // OpenBookmark: the bookmark as the menu showed it.
    TBookmark Bookmark;
    // AddBookmark and RemoveBookmark: the selection's path; OpenFolder: the folder.
    std::wstring Path;
};

// A bookmark's target (an internet bookmark's address, read when asked), the sentence of the
// Add or Remove item, a section's folder, or nothing.
std::wstring HelpTextOf(const TMenuEntry& entry);

struct TMenuModel {
    // What the menu was built for.
    TSelectionKind SelectionKind = skNone;
    // In display order.
    std::vector<TMenuEntry> Entries;

    const TMenuEntry* Find(UINT offset) const noexcept;
    // The last offset an entry takes, plus one; 0 for no entry.
    UINT OffsetsUsed() const noexcept;
    // Leaves out the entries whose offsets reach limit, the groups left empty, a separator that
    // nothing precedes, and a separator or a title that nothing follows.
    void KeepOffsetsBelow(ULONGLONG limit);
};

// The menu of the state's selection, list, action and folder sections.
TMenuModel MakeMenuModel(const TMenuState& state);
// The state's list read again, its action decided for its selection, its folder sections found
// and its menu made: what the classic menu draws and Windows 11's own menu hands out as
// sub-commands.
void RefreshMenuModel(TMenuState& state);

// A bookmark name as a menu item's text: every "&" doubled, so none becomes an accelerator.
std::wstring MenuItemText(std::wstring_view name);

}  // namespace jex
