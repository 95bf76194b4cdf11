#include "tools/host/command_site.h"

#include <new>
#include <vector>

namespace jex::host {

// The view of one folder, and that folder.
class FolderView final : public IFolderView, public IPersistFolder2 {
public:
    explicit FolderView(std::wstring folder) : folder_(std::move(folder)) {}

    IFACEMETHODIMP QueryInterface(REFIID iid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IFolderView)) {
            *ppv = static_cast<IFolderView*>(this);
        } else if (IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistFolder) || IsEqualIID(iid, IID_IPersistFolder2)) {
            *ppv = static_cast<IPersistFolder2*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    IFACEMETHODIMP_(ULONG) AddRef() noexcept override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    IFACEMETHODIMP_(ULONG) Release() noexcept override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IFolderView: the folder alone is asked for.
    IFACEMETHODIMP GetCurrentViewMode(UINT*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SetCurrentViewMode(UINT) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetFolder(REFIID iid, void** ppv) noexcept override { return QueryInterface(iid, ppv); }
    IFACEMETHODIMP Item(int, PITEMID_CHILD*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP ItemCount(UINT, int*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP Items(UINT, REFIID, void**) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetSelectionMarkedItem(int*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetFocusedItem(int*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetItemPosition(PCUITEMID_CHILD, POINT*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetSpacing(POINT*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetDefaultSpacing(POINT*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetAutoArrange() noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SelectItem(int, DWORD) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SelectAndPositionItems(UINT, PCUITEMID_CHILD_ARRAY, POINT*, DWORD) noexcept override { return E_NOTIMPL; }

    // IPersistFolder2
    IFACEMETHODIMP GetClassID(CLSID*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP Initialize(PCIDLIST_ABSOLUTE) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetCurFolder(PIDLIST_ABSOLUTE* list) noexcept override {
        if (!list) return E_POINTER;
        *list = nullptr;
        const HRESULT parsed = SHParseDisplayName(folder_.c_str(), nullptr, list, 0, nullptr);
        if (SUCCEEDED(parsed)) return parsed;
        // A path that Wine's shell does not parse (past MAX_PATH) is named by its items alone.
        *list = SHSimpleIDListFromPath(folder_.c_str());
        return *list ? S_OK : parsed;
    }

private:
    ~FolderView() = default;
    std::wstring folder_;
    LONG references_ = 1;
};

com_ptr<CommandSite> CommandSite::Create(const std::wstring& folder, com_ptr<ShellBrowser> browser) {
    auto site = com_ptr<CommandSite>::attach(new CommandSite());
    if (!folder.empty()) site->view_ = com_ptr<IFolderView>::attach(new FolderView(folder));
    site->browser_ = std::move(browser);
    return site;
}

IFACEMETHODIMP CommandSite::QueryInterface(REFIID iid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IServiceProvider)) return E_NOINTERFACE;
    *ppv = static_cast<IServiceProvider*>(this);
    AddRef();
    return S_OK;
}

IFACEMETHODIMP_(ULONG) CommandSite::AddRef() noexcept { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

IFACEMETHODIMP_(ULONG) CommandSite::Release() noexcept {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

IFACEMETHODIMP CommandSite::QueryService(REFGUID service, REFIID iid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualGUID(service, SID_SFolderView)) {
        ++viewQueries_;
        return view_ ? view_->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    if (IsEqualGUID(service, SID_STopLevelBrowser)) {
        ++browserQueries_;
        return browser_ ? browser_->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    return E_NOINTERFACE;
}

HRESULT ItemArrayForPaths(const std::vector<std::wstring>& paths, com_ptr<IShellItemArray>& items) {
    std::vector<PIDLIST_ABSOLUTE> lists;
    HRESULT hr = S_OK;
    for (const std::wstring& path : paths) {
        PIDLIST_ABSOLUTE list = nullptr;
        hr = SHParseDisplayName(path.c_str(), nullptr, &list, 0, nullptr);
        if (FAILED(hr)) break;
        lists.push_back(list);
    }
    if (SUCCEEDED(hr))
        hr = SHCreateShellItemArrayFromIDLists(static_cast<UINT>(lists.size()), const_cast<PCIDLIST_ABSOLUTE_ARRAY>(lists.data()), items.put());
    for (PIDLIST_ABSOLUTE list : lists) CoTaskMemFree(list);
    return hr;
}

}  // namespace jex::host
