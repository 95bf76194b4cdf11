#include "menu/commands.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include "navigation/open_bookmark.h"
#include "navigation/shortcut_wizard.h"
#include "platform/wide_text.h"
#include "store/bookmark_list.h"

namespace jex {
namespace {

template <typename Char>
void CopyTruncated(const std::basic_string<Char>& text, Char* buffer, UINT count) {
    const std::size_t length = std::min<std::size_t>(text.size(), count - 1);
    std::memcpy(buffer, text.data(), length * sizeof(Char));
    buffer[length] = Char{};
}

}  // namespace

void ExecuteCommand(const TMenuState& state, WORD offset, IUnknown* site) {
    const TMenuEntry* found = state.Menu.Find(offset);
    if (!found) return;
    // A copy: the wizard's wait dispatches messages, and the host may build or initialise this
    // object again meanwhile.
    const TMenuEntry entry = *found;
    switch (entry.Action) {
        case TEntryAction::OpenBookmark:
            OpenBookmark(entry.Bookmark, state.Menu.SelectionKind, site);
            return;
        case TEntryAction::AddBookmark:
            AddBookmark(entry.Path);
            return;
        case TEntryAction::RemoveBookmark:
            RemoveBookmark(state.BookmarkList, entry.Path);
            return;
        case TEntryAction::OpenFolder:
            OpenFolder(entry.Path, state.Menu.SelectionKind, site);
            return;
        case TEntryAction::None:
            return;
    }
}

HRESULT InvokeMenuCommand(const TMenuState& state, const CMINVOKECOMMANDINFO* info, IUnknown* site) {
    // Only lpVerb is read, so the structure must reach at least that far.
    if (!info || info->cbSize < offsetof(CMINVOKECOMMANDINFO, lpVerb) + sizeof(info->lpVerb)) return E_INVALIDARG;
    const auto verb = reinterpret_cast<UINT_PTR>(info->lpVerb);
    // A verb given as a string; none of our items has one.
    if (verb >> 16 != 0) return E_FAIL;
    ExecuteCommand(state, static_cast<WORD>(verb), site);
    return S_OK;
}

HRESULT GetMenuCommandString(const TMenuState& state, UINT_PTR idCmd, UINT uType, char* name, UINT cchMax) {
    if (uType != GCS_HELPTEXTA && uType != GCS_HELPTEXTW) return E_INVALIDARG;
    if (cchMax == 0) return S_OK;
    if (!name) return E_INVALIDARG;
    // An identifier beyond any offset we hand out means nothing.
    const TMenuEntry* entry = idCmd <= UINT_MAX ? state.Menu.Find(static_cast<UINT>(idCmd)) : nullptr;
    const std::wstring text = entry ? HelpTextOf(*entry) : std::wstring();
    if (uType == GCS_HELPTEXTW) {
        CopyTruncated(text, reinterpret_cast<wchar_t*>(name), cchMax);
        return S_OK;
    }
    // A text the ANSI code page cannot hold would name another path: the ANSI form stays empty.
    std::string ansi;
    NarrowToAnsiExactly(text, ansi);
    CopyTruncated(ansi, name, cchMax);
    return S_OK;
}

}  // namespace jex
