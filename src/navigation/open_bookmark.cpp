#include "navigation/open_bookmark.h"

#include <shellapi.h>

#include "navigation/site_browser.h"
#include "navigation/type_into_window.h"
#include "platform/window_class_name.h"
#include "store/shortcut_files.h"

namespace jex {
namespace {

void ShellOpen(const char* verb, const std::string& file) noexcept {
    ShellExecuteA(nullptr, verb, file.c_str(), nullptr, nullptr, SW_SHOWNA);
}

std::wstring Widened(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                           static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length : 0);
    return wide;
}

}  // namespace

TTargetWindowKind TargetWindowKindOf(HWND window) noexcept {
    const WindowClassName className(window);
    if (className.Is("CabinetWClass")) return twCabinet;
    if (className.Is("ExploreWClass")) return twExplorer;
    if (className.StartsWith("bosa_sdm")) return twSdmDialog;
    return twFileDialog;
}

void OpenBookmark(IUnknown* site) {
    const std::string name = work::JumpTarget;
    const TBookmarkKind bookmarkKind = ClassifyBookmark(name);
    switch (bookmarkKind) {
        case bkMissing:
            return;
        case bkFile:
        case bkInternet: {
            const char* extension = bookmarkKind == bkFile ? ".lnk" : ".url";
            work::JumpTarget = work::BookmarksFolder + name + extension;
            ShellOpen("open", work::JumpTarget);
            return;
        }
        case bkFolder: {
            work::JumpTarget = ResolveShortcut(work::BookmarksFolder + name + ".lnk");
            HWND active = GetActiveWindow();
            const TTargetWindowKind kind = TargetWindowKindOf(active);
            if (work::SelectionKind == skDesktop) {
                ShellOpen(kind == twExplorer ? "explore" : "open", work::JumpTarget);
            } else if (FAILED(BrowseInSite(site, Widened(work::JumpTarget))) && active) {
                // EnumChildWindows of NULL would walk every top-level window of the desktop.
                EnumChildWindows(active, TypeIntoEditChild, kind);
            }
            return;
        }
    }
}

}  // namespace jex
