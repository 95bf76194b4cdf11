#include "menu/commands.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include "navigation/open_bookmark.h"
#include "platform/wide_text.h"
#include "store/bookmark_list.h"
#include "store/shortcut_files.h"
#include "navigation/shortcut_wizard.h"

namespace jex {
namespace {

bool InBookmarkRange(const TCommandLayout& layout, int offset) {
    return layout.FirstBookmark <= offset && offset <= layout.LastBookmark;
}

std::wstring HelpText(const TMenuState& state, int offset) {
    const TCommandLayout layout = GetCommandLayout(state);
    if (offset == layout.ActionCommand) {
        if (state.MenuAction == maAdd) return L"Add \"" + state.SelectedPath + L"\" to your list.";
        if (state.MenuAction == maRemove) return L"Remove \"" + state.SelectedPath + L"\" from your list.";
        return {};
    }
    if (!InBookmarkRange(layout, offset)) return {};
    const TBookmark& bookmark = state.BookmarkList[offset - layout.FirstBookmark];
    if (bookmark.Kind != bkInternet) return bookmark.Target;
    return ReadInternetShortcut(work::BookmarksFolder + bookmark.Name + L".url");
}

template <typename Char>
void CopyTruncated(const std::basic_string<Char>& text, Char* buffer, UINT count) {
    const std::size_t length = std::min<std::size_t>(text.size(), count - 1);
    std::memcpy(buffer, text.data(), length * sizeof(Char));
    buffer[length] = Char{};
}

}  // namespace

TCommandLayout GetCommandLayout(const TMenuState& state) {
    const int count = static_cast<int>(std::min<std::size_t>(state.BookmarkList.size(), INT_MAX / 2));
    TCommandLayout layout = {-1, 0, count - 1};
    if (state.SelectionKind != skDesktop) layout.ActionCommand = count > 0 ? layout.LastBookmark + 2 : 0;
    return layout;
}

void ExecuteCommand(const TMenuState& state, WORD offset, IUnknown* site) {
    const TCommandLayout layout = GetCommandLayout(state);
    // Copies: the wizard's wait dispatches messages, and the host may rebuild this menu meanwhile.
    const std::wstring selectedPath = state.SelectedPath;
    if (offset == layout.ActionCommand) {
        if (state.MenuAction == maAdd) AddBookmark(selectedPath);
        else if (state.MenuAction == maRemove) RemoveBookmark(state.BookmarkList, selectedPath);
        return;
    }
    if (!InBookmarkRange(layout, offset)) return;
    const std::wstring jumpTarget = state.BookmarkList[offset - layout.FirstBookmark].Name;
    OpenBookmark(jumpTarget, state.SelectionKind, site);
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
    // An identifier beyond any offset we hand out means nothing (and must not wrap to -1).
    const std::wstring text = idCmd <= static_cast<UINT_PTR>(INT_MAX) ? HelpText(state, static_cast<int>(idCmd)) : std::wstring();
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
