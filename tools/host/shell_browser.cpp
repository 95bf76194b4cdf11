/*
 * Implements a shell browser that records navigation requests and answers them with a preset
 * result. BrowseObject appends each request to calls_, then notifies onBrowse if it is set. The
 * behaviour passed to Create decides which interfaces Find exposes and which services QueryService
 * grants. BrowseFlagsText renders browse flags as symbolic names.
 */
#include "tools/host/shell_browser.h"

#include <cstdio>
#include <new>

namespace jex::host {

com_ptr<TShellBrowser> TShellBrowser::Create(HWND window, const TBrowserBehaviour& behaviour) {
    return com_ptr<TShellBrowser>::attach(new TShellBrowser(window, behaviour));
}

void* TShellBrowser::Find(REFIID iid) noexcept {
    // IShellBrowser derives from IOleWindow, so one pointer serves both requests.
    if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IShellBrowser)) return static_cast<IShellBrowser*>(this);
    if (IsEqualIID(iid, IID_IServiceProvider) && behaviour_.ServiceProvider) return static_cast<IServiceProvider*>(this);
    return nullptr;
}

IFACEMETHODIMP TShellBrowser::GetWindow(HWND* window) noexcept {
    if (!window) return E_POINTER;
    *window = window_;
    return window_ ? S_OK : E_FAIL;
}

IFACEMETHODIMP TShellBrowser::BrowseObject(PCUIDLIST_RELATIVE pidl, UINT flags) noexcept {
    // An exception leaving this noexcept method would end the process, so a failed allocation or a
    // throwing callback becomes E_FAIL.
    try {
        wchar_t path[MAX_PATH + 1] = L"";
        // The path stays empty for a null pidl.
        if (pidl) SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(pidl), path);
        // Recorded before the callback runs, so the entry remains even if onBrowse throws.
        calls_.push_back({path, flags});
        if (onBrowse) onBrowse(calls_.back(), behaviour_.BrowseResult);
        return behaviour_.BrowseResult;
    } catch (...) {
        return E_FAIL;
    }
}

IFACEMETHODIMP TShellBrowser::QueryService(REFGUID service, REFIID iid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    const bool answers = (IsEqualGUID(service, SID_SShellBrowser) && behaviour_.ShellBrowser) ||
                         (IsEqualGUID(service, SID_STopLevelBrowser) && behaviour_.TopLevelBrowser);
    // Both services lead back to this same object, and QueryInterface still decides whether it
    // supports the requested interface.
    return answers ? QueryInterface(iid, ppv) : E_NOINTERFACE;
}

std::string BrowseFlagsText(UINT flags) {
    // SBSP_DEFBROWSER and SBSP_ABSOLUTE are 0: each is named when no flag of its group is set.
    constexpr UINT browserFlags = SBSP_SAMEBROWSER | SBSP_NEWBROWSER;
    constexpr UINT placeFlags = SBSP_RELATIVE | SBSP_PARENT | SBSP_NAVIGATEBACK | SBSP_NAVIGATEFORWARD;
    static const struct {
        UINT Flag;
        const char* Name;
    } names[] = {{SBSP_SAMEBROWSER, "SBSP_SAMEBROWSER"}, {SBSP_NEWBROWSER, "SBSP_NEWBROWSER"},
                 {SBSP_RELATIVE, "SBSP_RELATIVE"},       {SBSP_PARENT, "SBSP_PARENT"},
                 {SBSP_NAVIGATEBACK, "SBSP_NAVIGATEBACK"}, {SBSP_NAVIGATEFORWARD, "SBSP_NAVIGATEFORWARD"}};
    std::string text = flags & browserFlags ? "" : "SBSP_DEFBROWSER";
    for (const auto& entry : names) {
        if (flags & entry.Flag) text += (text.empty() ? "" : " | ") + std::string(entry.Name);
        // Tied to the last browser flag in the table so that the place name follows the browser
        // name: flags of 0 give "SBSP_DEFBROWSER | SBSP_ABSOLUTE". Reordering the table would move
        // it.
        if (entry.Flag == SBSP_NEWBROWSER && !(flags & placeFlags)) text += " | SBSP_ABSOLUTE";
    }
    // Bits without a name are kept as one hex number. The text already holds a browser name here,
    // so the separator is always needed.
    if (const UINT rest = flags & ~(browserFlags | placeFlags)) {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "0x%X", rest);
        text += " | " + std::string(hex);
    }
    return text;
}

}  // namespace jex::host
