#include "navigation/open_bookmark.h"

#include <shellapi.h>

#include <vector>

#include "navigation/site_browser.h"
#include "navigation/type_into_window.h"
#include "platform/wide_text.h"
#include "platform/window_class_name.h"
#include "store/folder_worker.h"
#include "store/install_folder.h"
#include "store/shortcut_files.h"
#include "store/target_check.h"

namespace jex {
namespace {

constexpr int ShortcutChainLimit = 16;

void ShellOpen(const wchar_t* verb, const std::wstring& file) noexcept {
    ShellExecuteW(nullptr, verb, file.c_str(), nullptr, nullptr, SW_SHOWNA);
}

bool IsShortcutFileName(const std::wstring& path) {
    return path.size() > 4 && SameNameIgnoringCase(std::wstring_view(path).substr(path.size() - 4), L".lnk");
}

// A bookmark file named like a device ("aux.lnk") is opened by its literal path, or the shell
// would open the device; so is one whose path is too long for the plain form.
std::wstring OpenablePath(const std::wstring& bookmarkFile) {
    const size_t slash = bookmarkFile.find_last_of(L'\\');
    const bool device = NamesDevice(bookmarkFile.substr(slash == std::wstring::npos ? 0 : slash + 1));
    return device || bookmarkFile.size() >= MAX_PATH ? LiteralPath(bookmarkFile) : bookmarkFile;
}

}  // namespace

TTargetWindowKind TargetWindowKindOf(HWND window) noexcept {
    const TWindowClassName className(window);
    if (className.Is("CabinetWClass")) return twCabinet;
    if (className.Is("ExploreWClass")) return twExplorer;
    if (className.StartsWith("bosa_sdm")) return twSdmDialog;
    return twFileDialog;
}

bool ShortcutChainLoops(const std::wstring& linkFile) {
    std::vector<std::wstring> seen = {linkFile};
    for (int step = 0; step < ShortcutChainLimit; ++step) {
        const std::wstring target = ResolveShortcut(seen.back());
        if (!IsShortcutFileName(target)) return false;
        for (const std::wstring& earlier : seen) {
            if (SameNameIgnoringCase(earlier, target)) return true;
        }
        seen.push_back(target);
    }
    return true;
}

namespace {

// The bookmark's shortcut file, while the bookmark is still what the menu showed; empty when
// its file has gone or its target is no longer of the kind shown.
std::wstring FileOfBookmarkAsShown(const TBookmark& bookmark) {
    std::wstring bookmarkFile = BookmarkFileOf(bookmark, bookmark.Kind == bkInternet ? L".url" : L".lnk");
    if (bookmark.Kind == bkMissing || !BookmarksFolderIsUsable() || !BookmarkFileMayExist(bookmarkFile)) return {};
    if (bookmark.Kind == bkInternet) return bookmarkFile;
    // A target gone since the menu was built: the shell would ask where it went, a dialog
    // would take the typed path for a file name. One that does not answer in time is tried.
    const TTargetState state = CheckTargets({bookmark.Target}).front();
    const TTargetState shown = bookmark.Kind == bkFolder ? TTargetState::Folder : TTargetState::File;
    if (state != shown && state != TTargetState::Unknown) return {};
    return bookmarkFile;
}

// A file or an address: the shell opens the shortcut file itself.
void OpenThroughShortcutFile(const TBookmark& bookmark, const std::wstring& bookmarkFile) {
    if (bookmark.Kind == bkInternet || !ShortcutChainLoops(bookmarkFile)) ShellOpen(L"open", OpenablePath(bookmarkFile));
}

void MoveToFolder(const std::wstring& folder, TSelectionKind selectionKind, IUnknown* site) {
    HWND active = GetActiveWindow();
    const TTargetWindowKind kind = TargetWindowKindOf(active);
    if (selectionKind == skDesktop) {
        ShellOpen(kind == twExplorer ? L"explore" : L"open", folder);
    } else if (SUCCEEDED(BrowseInSite(site, folder))) {
        // The host's own browser moved: nothing typed, nothing to restore.
    } else if (active) {
        // EnumChildWindows of NULL would walk every top-level window of the desktop.
        const TTypingRequest request = {kind, &folder};
        EnumChildWindows(active, TypeIntoEditChild, reinterpret_cast<LPARAM>(&request));
    }
}

void MoveExplorerToFolder(const std::wstring& folder, TSelectionKind selectionKind, IUnknown* site) {
    if (selectionKind != skDesktop && SUCCEEDED(BrowseInTopLevelBrowser(site, folder))) return;
    ShellOpen(L"open", folder);
}

// A folder gone since the menu was built would be taken for a file name by a dialog; one that
// does not answer in time is tried.
bool StillAFolder(const std::wstring& folder) {
    const TTargetState state = CheckTargets({folder}).front();
    return state == TTargetState::Folder || state == TTargetState::Unknown;
}

}  // namespace

void OpenBookmark(const TBookmark& bookmark, TSelectionKind selectionKind, IUnknown* site) {
    const std::wstring bookmarkFile = FileOfBookmarkAsShown(bookmark);
    if (bookmarkFile.empty()) return;
    if (bookmark.Kind != bkFolder) {
        OpenThroughShortcutFile(bookmark, bookmarkFile);
        return;
    }
    MoveToFolder(bookmark.Target, selectionKind, site);
}

void OpenBookmarkInExplorer(const TBookmark& bookmark, TSelectionKind selectionKind, IUnknown* site) {
    const std::wstring bookmarkFile = FileOfBookmarkAsShown(bookmark);
    if (bookmarkFile.empty()) return;
    if (bookmark.Kind != bkFolder) {
        OpenThroughShortcutFile(bookmark, bookmarkFile);
        return;
    }
    MoveExplorerToFolder(bookmark.Target, selectionKind, site);
}

void OpenFolder(const std::wstring& folder, TSelectionKind selectionKind, IUnknown* site) {
    if (StillAFolder(folder)) MoveToFolder(folder, selectionKind, site);
}

void OpenFolderInExplorer(const std::wstring& folder, TSelectionKind selectionKind, IUnknown* site) {
    if (StillAFolder(folder)) MoveExplorerToFolder(folder, selectionKind, site);
}

}  // namespace jex
