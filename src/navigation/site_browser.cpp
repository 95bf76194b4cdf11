#include "navigation/site_browser.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <initializer_list>

#include "platform/com_ptr.h"
#include "platform/item_list.h"

namespace jex {
namespace {

HRESULT ShellBrowserOf(IUnknown* site, std::initializer_list<const GUID*> services, com_ptr<IShellBrowser>& browser) noexcept {
    com_ptr<IServiceProvider> provider;
    HRESULT hr = site->QueryInterface(IID_IServiceProvider, provider.put_void());
    if (FAILED(hr)) return hr;
    if (!provider) return E_NOINTERFACE;
    for (const GUID* service : services) {
        hr = provider->QueryService(*service, IID_IShellBrowser, browser.put_void());
        if (SUCCEEDED(hr) && browser) return S_OK;
    }
    browser.reset();
    return FAILED(hr) ? hr : E_NOINTERFACE;
}

HRESULT Browse(IUnknown* site, std::initializer_list<const GUID*> services, const std::wstring& folder) noexcept {
    // An empty path would parse as the desktop.
    if (!site || folder.empty()) return E_INVALIDARG;
    com_ptr<IShellBrowser> browser;
    HRESULT hr = ShellBrowserOf(site, services, browser);
    if (FAILED(hr)) return hr;
    unique_item_list list;
    hr = SHParseDisplayName(folder.c_str(), nullptr, list.put(), 0, nullptr);
    if (FAILED(hr)) return hr;
    if (!list) return E_FAIL;
    return browser->BrowseObject(list.get(), SBSP_SAMEBROWSER | SBSP_ABSOLUTE);
}

}  // namespace

// Explorer answers SID_SShellBrowser for the view's own browser; Wine's file dialog only
// SID_STopLevelBrowser.
HRESULT BrowseInSite(IUnknown* site, const std::wstring& folder) noexcept {
    return Browse(site, {&SID_SShellBrowser, &SID_STopLevelBrowser}, folder);
}

HRESULT BrowseInTopLevelBrowser(IUnknown* site, const std::wstring& folder) noexcept {
    return Browse(site, {&SID_STopLevelBrowser}, folder);
}

}  // namespace jex
