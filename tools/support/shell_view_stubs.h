#pragma once
// The methods of a shell browser and of a folder view that the tools' and the tests' stand-ins
// do not play: each says E_NOTIMPL and hands out nothing. A stand-in derives from these in place
// of the interface and writes the methods it plays; IOleWindow's stay its own, since a browser
// and its view share them.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace jex::tools {

// E_NOTIMPL, and nothing in out.
template <typename T>
HRESULT NothingHandedOut(T** out) noexcept {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

class TShellBrowserStubs : public IShellBrowser {
public:
    IFACEMETHODIMP InsertMenusSB(HMENU, LPOLEMENUGROUPWIDTHS) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SetMenuSB(HMENU, HOLEMENU, HWND) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP RemoveMenusSB(HMENU) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SetStatusTextSB(LPCWSTR) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP EnableModelessSB(BOOL) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP TranslateAcceleratorSB(MSG*, WORD) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP BrowseObject(PCUIDLIST_RELATIVE, UINT) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetViewStateStream(DWORD, IStream** stream) noexcept override { return NothingHandedOut(stream); }
    IFACEMETHODIMP GetControlWindow(UINT, HWND* window) noexcept override { return NothingHandedOut(window); }
    IFACEMETHODIMP SendControlMsg(UINT, UINT, WPARAM, LPARAM, LRESULT* result) noexcept override {
        if (result) *result = 0;
        return E_NOTIMPL;
    }
    IFACEMETHODIMP QueryActiveShellView(IShellView** view) noexcept override { return NothingHandedOut(view); }
    IFACEMETHODIMP OnViewWindowActive(IShellView*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SetToolbarItems(LPTBBUTTONSB, UINT, UINT) noexcept override { return E_NOTIMPL; }
};

// Its folder is the object itself, as the stand-ins play a view and its folder in one object.
class TFolderViewStubs : public IFolderView {
public:
    IFACEMETHODIMP GetCurrentViewMode(UINT*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SetCurrentViewMode(UINT) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetFolder(REFIID iid, void** ppv) noexcept override { return QueryInterface(iid, ppv); }
    IFACEMETHODIMP Item(int, PITEMID_CHILD* item) noexcept override { return NothingHandedOut(item); }
    IFACEMETHODIMP ItemCount(UINT, int*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP Items(UINT, REFIID, void** ppv) noexcept override { return NothingHandedOut(ppv); }
    IFACEMETHODIMP GetSelectionMarkedItem(int*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetFocusedItem(int*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetItemPosition(PCUITEMID_CHILD, POINT*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetSpacing(POINT*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetDefaultSpacing(POINT*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetAutoArrange() noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SelectItem(int, DWORD) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SelectAndPositionItems(UINT, PCUITEMID_CHILD_ARRAY, POINT*, DWORD) noexcept override {
        return E_NOTIMPL;
    }
};

}  // namespace jex::tools
