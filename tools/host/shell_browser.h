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

namespace jex::host {

// WM_GETISHELLBROWSER: the browser of a folder window or file dialog, without a reference.
inline constexpr UINT WM_GETISHELLBROWSER = WM_USER + 7;

struct BrowseCall {
    std::wstring folder;  // the item list's file-system path, or empty
    UINT flags;
};

struct BrowserBehaviour {
    bool serviceProvider = true;   // QueryInterface gives IServiceProvider
    bool shellBrowser = true;      // QueryService answers SID_SShellBrowser
    bool topLevelBrowser = true;   // QueryService answers SID_STopLevelBrowser
    HRESULT browseResult = S_OK;   // what BrowseObject returns
};

class ShellBrowser final : public IShellBrowser, public IServiceProvider {
public:
    // One reference, held by the result.
    static com_ptr<ShellBrowser> Create(HWND window, const BrowserBehaviour& behaviour);

    const std::vector<BrowseCall>& calls() const noexcept { return calls_; }
    ULONG references() const noexcept { return static_cast<ULONG>(references_); }
    // Called after each BrowseObject has been recorded, with its result.
    std::function<void(const BrowseCall&, HRESULT)> onBrowse;

    // IUnknown
    IFACEMETHODIMP QueryInterface(REFIID iid, void** ppv) noexcept override;
    IFACEMETHODIMP_(ULONG) AddRef() noexcept override;
    IFACEMETHODIMP_(ULONG) Release() noexcept override;
    // IOleWindow
    IFACEMETHODIMP GetWindow(HWND* window) noexcept override;
    IFACEMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return E_NOTIMPL; }
    // IShellBrowser
    IFACEMETHODIMP InsertMenusSB(HMENU, LPOLEMENUGROUPWIDTHS) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SetMenuSB(HMENU, HOLEMENU, HWND) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP RemoveMenusSB(HMENU) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SetStatusTextSB(LPCWSTR) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP EnableModelessSB(BOOL) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP TranslateAcceleratorSB(MSG*, WORD) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP BrowseObject(PCUIDLIST_RELATIVE pidl, UINT flags) noexcept override;
    IFACEMETHODIMP GetViewStateStream(DWORD, IStream** stream) noexcept override;
    IFACEMETHODIMP GetControlWindow(UINT, HWND* window) noexcept override;
    IFACEMETHODIMP SendControlMsg(UINT, UINT, WPARAM, LPARAM, LRESULT* result) noexcept override;
    IFACEMETHODIMP QueryActiveShellView(IShellView** view) noexcept override;
    IFACEMETHODIMP OnViewWindowActive(IShellView*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SetToolbarItems(LPTBBUTTONSB, UINT, UINT) noexcept override { return E_NOTIMPL; }
    // IServiceProvider
    IFACEMETHODIMP QueryService(REFGUID service, REFIID iid, void** ppv) noexcept override;

private:
    ShellBrowser(HWND window, const BrowserBehaviour& behaviour) noexcept : window_(window), behaviour_(behaviour) {}
    ~ShellBrowser() = default;

    HWND window_;
    BrowserBehaviour behaviour_;
    LONG references_ = 1;
    std::vector<BrowseCall> calls_;
};

// "SBSP_SAMEBROWSER | SBSP_ABSOLUTE", the flags' names, any rest in hexadecimal.
std::string BrowseFlagsText(UINT flags);

}  // namespace jex::host
