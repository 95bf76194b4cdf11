#include "tools/host/command_site.h"

#include <new>
#include <vector>

#include "platform/item_list.h"
#include "tools/support/shell_view_stubs.h"

namespace jex::host {

// The view of one folder, and that folder.
class TFolderView final : public tools::TUnknownOf<TFolderView, tools::TFolderViewStubs, IPersistFolder2> {
public:
    explicit TFolderView(std::wstring folder) : folder_(std::move(folder)) {}

    void* Find(REFIID iid) noexcept {
        if (IsEqualIID(iid, IID_IFolderView)) return static_cast<IFolderView*>(this);
        if (IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistFolder) || IsEqualIID(iid, IID_IPersistFolder2))
            return static_cast<IPersistFolder2*>(this);
        return nullptr;
    }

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
    ~TFolderView() override = default;
    std::wstring folder_;
};

com_ptr<TCommandSite> TCommandSite::Create(const std::wstring& folder, com_ptr<TShellBrowser> browser) {
    auto site = com_ptr<TCommandSite>::attach(new TCommandSite());
    if (!folder.empty()) site->view_ = com_ptr<IFolderView>::attach(new TFolderView(folder));
    site->browser_ = std::move(browser);
    return site;
}

IFACEMETHODIMP TCommandSite::QueryService(REFGUID service, REFIID iid, void** ppv) noexcept {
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
    std::vector<unique_item_list> owned;
    std::vector<PCIDLIST_ABSOLUTE> lists;
    for (const std::wstring& path : paths) {
        unique_item_list list;
        const HRESULT hr = SHParseDisplayName(path.c_str(), nullptr, list.put(), 0, nullptr);
        if (FAILED(hr)) return hr;
        lists.push_back(list.get());
        owned.push_back(std::move(list));
    }
    return SHCreateShellItemArrayFromIDLists(static_cast<UINT>(lists.size()), lists.data(), items.put());
}

}  // namespace jex::host
