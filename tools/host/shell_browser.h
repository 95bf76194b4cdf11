#pragma once
// A shell browser of the host's own, as a folder window has one: what WM_GETISHELLBROWSER
// returns and what a context-menu handler's site hands out through IServiceProvider. It
// records each BrowseObject and answers with the result it was given.
#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "tools/support/shell_view_stubs.h"
#include "tools/support/unknown_of.h"

namespace jex::host {

// WM_GETISHELLBROWSER: the browser of a folder window or file dialog, without a reference.
inline constexpr UINT WM_GETISHELLBROWSER = WM_USER + 7;

struct TBrowseCall {
    std::wstring Folder;  // the item list's file-system path, or empty
    UINT Flags;
};

struct TBrowserBehaviour {
    bool ServiceProvider = true;   // QueryInterface gives IServiceProvider
    bool ShellBrowser = true;      // QueryService answers SID_SShellBrowser
    bool TopLevelBrowser = true;   // QueryService answers SID_STopLevelBrowser
    HRESULT BrowseResult = S_OK;   // what BrowseObject returns
};

class TShellBrowser final : public tools::TUnknownOf<TShellBrowser, tools::TShellBrowserStubs, IServiceProvider> {
public:
    // One reference, held by the result.
    static com_ptr<TShellBrowser> Create(HWND window, const TBrowserBehaviour& behaviour);

    const std::vector<TBrowseCall>& calls() const noexcept { return calls_; }
    // Called after each BrowseObject has been recorded, with its result.
    std::function<void(const TBrowseCall&, HRESULT)> onBrowse;

    void* Find(REFIID iid) noexcept;
    // IOleWindow
    IFACEMETHODIMP GetWindow(HWND* window) noexcept override;
    IFACEMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return E_NOTIMPL; }
    // IShellBrowser: only BrowseObject is played.
    IFACEMETHODIMP BrowseObject(PCUIDLIST_RELATIVE pidl, UINT flags) noexcept override;
    // IServiceProvider
    IFACEMETHODIMP QueryService(REFGUID service, REFIID iid, void** ppv) noexcept override;

private:
    TShellBrowser(HWND window, const TBrowserBehaviour& behaviour) noexcept : window_(window), behaviour_(behaviour) {}
    ~TShellBrowser() override = default;

    HWND window_;
    TBrowserBehaviour behaviour_;
    std::vector<TBrowseCall> calls_;
};

// "SBSP_SAMEBROWSER | SBSP_ABSOLUTE", the flags' names, any rest in hexadecimal.
std::string BrowseFlagsText(UINT flags);

}  // namespace jex::host
