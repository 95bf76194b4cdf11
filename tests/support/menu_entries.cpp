/*
 * Reads a Win32 menu into plain TShownEntry values, which the other functions then filter or
 * search without touching the menu again. BookmarkMenuEntries picks the menu to read and
 * MenuEntries does the reading; BookmarkItems, Texts and OffsetOf work on the resulting list.
 */
#include "menu_entries.h"

namespace jex::test {

std::vector<TShownEntry> MenuEntries(HMENU menu, UINT firstId) {
    std::vector<TShownEntry> entries;
    // A failed count is -1, which like 0 leaves the list empty.
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        TShownEntry entry;
        entry.Separator = (info.fType & MFT_SEPARATOR) != 0;
        entry.Popup = info.hSubMenu != nullptr;
        // With firstId 100, identifier 103 gives offset 3; popups and identifiers below firstId
        // keep -1.
        if (!entry.Popup && info.wID >= firstId) entry.Offset = static_cast<int>(info.wID - firstId);
        const int length = GetMenuStringW(menu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        if (length > 0) {
            // The length excludes the terminator, so one more character is reserved for the call
            // and cut off afterwards.
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            GetMenuStringW(menu, static_cast<UINT>(i), text.data(), length + 1, MF_BYPOSITION);
            text.resize(static_cast<size_t>(length));
            entry.Text = text;
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<TShownEntry> BookmarkMenuEntries(HMENU host, UINT firstId) {
    const int count = GetMenuItemCount(host);
    // The first item that opens a submenu is taken, whatever its text.
    for (int i = 0; i < count; ++i) {
        if (const HMENU popup = GetSubMenu(host, i)) return MenuEntries(popup, firstId);
    }
    return MenuEntries(host, firstId);
}

std::vector<TShownEntry> BookmarkItems(const std::vector<TShownEntry>& entries) {
    std::vector<TShownEntry> items;
    for (const TShownEntry& entry : entries) {
        if (entry.Separator) return items;
        items.push_back(entry);
    }
    // Items collected without meeting a separator are dropped.
    return {};
}

std::vector<std::wstring> Texts(const std::vector<TShownEntry>& entries) {
    std::vector<std::wstring> texts;
    for (const TShownEntry& entry : entries) texts.push_back(entry.Text);
    return texts;
}

int OffsetOf(const std::vector<TShownEntry>& entries, const std::wstring& text) {
    int found = -1;
    for (const TShownEntry& entry : entries) {
        if (entry.Text != text) continue;
        if (found >= 0) return -1;
        found = entry.Offset;
    }
    return found;
}

}  // namespace jex::test
