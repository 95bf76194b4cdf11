#include "menu/commands.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include "navigation/open_bookmark.h"
#include "server/work.h"
#include "store/bookmark_list.h"
#include "store/shortcut_files.h"
#include "store/shortcut_wizard.h"

namespace jex {
namespace {

bool InBookmarkRange(const TCommandLayout& layout, int offset) {
    return layout.FirstBookmark <= offset && offset <= layout.LastBookmark;
}

std::string HelpText(int offset) {
    const TCommandLayout layout = GetCommandLayout();
    if (offset == layout.ActionCommand) {
        if (work::MenuAction == maAdd) return "Add \"" + work::SelectedPath + "\" to your list.";
        if (work::MenuAction == maRemove) return "Remove \"" + work::SelectedPath + "\" from your list.";
        return {};
    }
    if (!InBookmarkRange(layout, offset)) return {};
    const std::string& name = work::BookmarkList[offset - layout.FirstBookmark];
    const TBookmarkKind kind = ClassifyBookmark(name);
    if (kind == bkFile || kind == bkFolder) return ResolveShortcut(work::BookmarksFolder + name + ".lnk");
    // An internet bookmark, or a shortcut that has gone since the menu was built.
    return ReadInternetShortcut(work::BookmarksFolder + name + ".url");
}

}  // namespace

TCommandLayout GetCommandLayout() {
    const int count = static_cast<int>(std::min<std::size_t>(work::BookmarkList.size(), INT_MAX / 2));
    TCommandLayout layout = {-1, 0, count - 1};
    if (work::SelectionKind != skDesktop) layout.ActionCommand = count > 0 ? layout.LastBookmark + 2 : 0;
    return layout;
}

void ExecuteCommand(WORD offset, IUnknown* site) {
    const TCommandLayout layout = GetCommandLayout();
    if (offset == layout.ActionCommand) {
        if (work::MenuAction == maAdd) AddBookmark();
        else if (work::MenuAction == maRemove) RemoveBookmark();
        return;
    }
    if (!InBookmarkRange(layout, offset)) return;
    work::JumpTarget = work::BookmarkList[offset - layout.FirstBookmark];
    OpenBookmark(site);
}

HRESULT InvokeMenuCommand(const CMINVOKECOMMANDINFO* info, IUnknown* site) {
    // Only lpVerb is read, so the structure must reach at least that far.
    if (!info || info->cbSize < offsetof(CMINVOKECOMMANDINFO, lpVerb) + sizeof(info->lpVerb)) return E_INVALIDARG;
    const auto verb = reinterpret_cast<UINT_PTR>(info->lpVerb);
    // A verb given as a string; none of our items has one.
    if (verb >> 16 != 0) return E_FAIL;
    ExecuteCommand(static_cast<WORD>(verb), site);
    return S_OK;
}

HRESULT GetMenuCommandString(UINT_PTR idCmd, UINT uType, char* name, UINT cchMax) {
    if (uType != GCS_HELPTEXTA) return E_INVALIDARG;
    if (cchMax == 0) return S_OK;
    if (!name) return E_INVALIDARG;
    // An identifier beyond any offset we hand out means nothing (and must not wrap to -1).
    const std::string text = idCmd <= static_cast<UINT_PTR>(INT_MAX) ? HelpText(static_cast<int>(idCmd)) : std::string();
    const std::size_t length = std::min<std::size_t>(text.size(), cchMax - 1);
    std::memcpy(name, text.data(), length);
    name[length] = '\0';
    return S_OK;
}

}  // namespace jex
