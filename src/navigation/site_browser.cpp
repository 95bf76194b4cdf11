#include "navigation/site_browser.h"

#include <shlobj.h>
#include <shlguid.h>
#include <servprov.h>

#include "platform/com_ptr.h"

namespace jex {

HRESULT BrowseInSite(IUnknown* site, const std::wstring& folder) noexcept {
    if (!site) return E_INVALIDARG;
    com_ptr<IServiceProvider> services;
    HRESULT hr = site->QueryInterface(IID_IServiceProvider, services.put_void());
    if (FAILED(hr)) return hr;
    com_ptr<IShellBrowser> browser;
    hr = services->QueryService(SID_SShellBrowser, IID_IShellBrowser, browser.put_void());
    if (FAILED(hr) || !browser) hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void());
    if (FAILED(hr)) return hr;
    if (!browser) return E_NOINTERFACE;
    PIDLIST_ABSOLUTE items = ILCreateFromPathW(folder.c_str());
    if (!items) return E_FAIL;
    hr = browser->BrowseObject(items, SBSP_SAMEBROWSER | SBSP_ABSOLUTE);
    ILFree(items);
    return hr;
}

}  // namespace jex
