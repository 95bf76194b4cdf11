#include "navigation/site_browser.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"

namespace jex {
namespace {

void FreeItemList(ITEMIDLIST* list) noexcept { CoTaskMemFree(list); }
using unique_item_list = unique_any<null_handle_traits<ITEMIDLIST*, FreeItemList>>;

// Explorer answers SID_SShellBrowser for the view's own browser; Wine's file dialog only
// SID_STopLevelBrowser.
HRESULT ShellBrowserOf(IUnknown* site, com_ptr<IShellBrowser>& browser) noexcept {
    com_ptr<IServiceProvider> services;
    HRESULT hr = site->QueryInterface(IID_IServiceProvider, services.put_void());
    if (FAILED(hr)) return hr;
    if (!services) return E_NOINTERFACE;
    for (const GUID* service : {&SID_SShellBrowser, &SID_STopLevelBrowser}) {
        hr = services->QueryService(*service, IID_IShellBrowser, browser.put_void());
        if (SUCCEEDED(hr) && browser) return S_OK;
    }
    browser.reset();
    return FAILED(hr) ? hr : E_NOINTERFACE;
}

}  // namespace

HRESULT BrowseInSite(IUnknown* site, const std::wstring& folder) noexcept {
    // An empty path would parse as the desktop.
    if (!site || folder.empty()) return E_INVALIDARG;
    com_ptr<IShellBrowser> browser;
    HRESULT hr = ShellBrowserOf(site, browser);
    if (FAILED(hr)) return hr;
    unique_item_list list;
    hr = SHParseDisplayName(folder.c_str(), nullptr, list.put(), 0, nullptr);
    if (FAILED(hr)) return hr;
    if (!list) return E_FAIL;
    return browser->BrowseObject(list.get(), SBSP_SAMEBROWSER | SBSP_ABSOLUTE);
}

}  // namespace jex
