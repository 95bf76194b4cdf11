#include "command/command_selection.h"

#include <shlobj.h>

#include "platform/buffer_sizes.h"
#include "platform/com_ptr.h"
#include "platform/item_list.h"
#include "platform/wide_text.h"
#include "platform/window_class_name.h"

namespace jex {
namespace {

com_ptr<IServiceProvider> ServicesOf(IUnknown* site) noexcept {
    com_ptr<IServiceProvider> services;
    if (site) site->QueryInterface(IID_IServiceProvider, services.put_void());
    return services;
}

// The item list of the folder the site's view shows; null without a view.
unique_item_list ViewFolder(IServiceProvider* services) {
    com_ptr<IFolderView> view;
    if (!services || FAILED(services->QueryService(SID_SFolderView, IID_IFolderView, view.put_void())) || !view) return {};
    com_ptr<IPersistFolder2> folder;
    if (FAILED(view->GetFolder(IID_IPersistFolder2, folder.put_void())) || !folder) return {};
    unique_item_list list;
    if (FAILED(folder->GetCurFolder(list.put()))) return {};
    return list;
}

// The desktop's view belongs to the desktop window, "Progman", as its classic menu tells it.
bool ViewIsTheDesktop(IServiceProvider* services) noexcept {
    com_ptr<IShellBrowser> browser;
    if (!services || FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void())) || !browser)
        return false;
    HWND window = nullptr;
    if (FAILED(browser->GetWindow(&window)) || !window) return false;
    return TWindowClassName(GetAncestor(window, GA_ROOT)).Is("Progman");
}

std::wstring ItemPath(IShellItem* item) {
    unique_task_text path;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, path.put())) || !path) return {};
    return path.get();
}

// Explorer hands a folder's background over as an array holding the folder itself, a
// selection as the selected items, which are never the view's own folder. A folder without a
// file-system path is known by its item list alone.
bool IsViewFolder(IShellItem* item, const std::wstring& itemPath, IServiceProvider* services) {
    const unique_item_list view = ViewFolder(services);
    if (!view) return false;
    unique_item_list list;
    if (SUCCEEDED(SHGetIDListFromObject(item, list.put())) && list && ILIsEqual(list.get(), view.get())) return true;
    return !itemPath.empty() && itemPath == FileSystemPathOf(view.get());
}

// A folder without a file-system path (This PC) has a background too: its menu offers the
// bookmarks, and no action.
void CaptureBackground(std::wstring path, IServiceProvider* services, TMenuState& state) {
    state.SelectedPath = std::move(path);
    state.SelectionKind = ViewIsTheDesktop(services) ? skDesktop : skBackground;
}

}  // namespace

HRESULT CaptureItemSelection(IShellItemArray* items, IUnknown* site, TMenuState& state) {
    state.SelectionKind = skNone;
    state.SelectedPath.clear();
    const com_ptr<IServiceProvider> services = ServicesOf(site);
    if (!items) {
        const unique_item_list view = ViewFolder(services.get());
        if (!view) return E_INVALIDARG;
        CaptureBackground(FileSystemPathOf(view.get()), services.get(), state);
        return S_OK;
    }

    DWORD count = 0;
    if (FAILED(items->GetCount(&count)) || count == 0) return E_INVALIDARG;
    com_ptr<IShellItem> first;
    if (FAILED(items->GetItemAt(0, first.put())) || !first) return E_INVALIDARG;
    std::wstring path = ItemPath(first.get());
    if (count == 1 && IsViewFolder(first.get(), path, services.get())) {
        CaptureBackground(std::move(path), services.get(), state);
        return S_OK;
    }
    // As the classic menu, which finds no file in the selection of an item without a path.
    if (path.empty()) return E_INVALIDARG;
    // An unreadable item gives INVALID_FILE_ATTRIBUTES, whose directory bit is set.
    const DWORD attributes = GetFileAttributesW(LongPathForm(path).c_str());
    state.SelectionKind = (attributes & FILE_ATTRIBUTE_DIRECTORY) && count == 1 ? skFolder : skFile;
    state.SelectedPath = std::move(path);
    return S_OK;
}

}  // namespace jex
