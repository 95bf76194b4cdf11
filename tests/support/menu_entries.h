#pragma once
// The items a built menu shows, read back as the shell reads them: wide texts
// (GetMenuStringW) and command offsets.
#include <windows.h>

#include <string>
#include <vector>

namespace jex::test {

struct TShownEntry {
    std::wstring Text;  // as stored, accelerator marks ("&", "&&") included
    int Offset = -1;    // identifier - idCmdFirst; -1 for an item without an identifier
    bool Separator = false;
    bool Popup = false;
};

// The items of menu, in position order; offsets relative to firstId.
std::vector<TShownEntry> MenuEntries(HMENU menu, UINT firstId);
// The items of the "Bookmarks" popup of host, or of host itself when there is no popup (the
// menu built in line).
std::vector<TShownEntry> BookmarkMenuEntries(HMENU host, UINT firstId);
// The bookmark items of a menu outside the desktop: the entries before the separator; none
// when there is no separator (no bookmarks, only the action item).
std::vector<TShownEntry> BookmarkItems(const std::vector<TShownEntry>& entries);
// The texts of entries, in order.
std::vector<std::wstring> Texts(const std::vector<TShownEntry>& entries);
// The offset of the one entry showing text; -1 when none or several do.
int OffsetOf(const std::vector<TShownEntry>& entries, const std::wstring& text);

}  // namespace jex::test
