// The stand-in for the system's list of shell windows. Each played window is one object that
// answers as a window of the list does: an IDispatch whose IServiceProvider gives its
// top-level browser (SID_STopLevelBrowser), whose active view (IShellView, IFolderView) gives
// its folder (IPersistFolder2) and the folder's item list. Registered "Both": the module's
// pool thread makes and uses it in its own apartment.
#include <windows.h>
#include <exdisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/srw_guard.h"
#include "platform/unique_handle.h"
#include "shellwindows/played_windows.h"
#include "tools/support/shell_view_stubs.h"
#include "tools/support/unknown_of.h"

namespace {

HINSTANCE instance = nullptr;
std::atomic<LONG> listsCreated{0};
std::atomic<LONG> itemCalls{0};
std::atomic<LONG> itemsWaiting{0};
std::atomic<DWORD> lastThread{0};
std::atomic<int> lastApartment{APTTYPE_CURRENT};
std::atomic<LONG> foreignCalls{0};

// Parsed when played: Explorer holds each window's item list, it does not parse a path per call.
struct TPlayed {
    HWND Window;
    std::shared_ptr<ITEMIDLIST_ABSOLUTE> Folder;
    DWORD ItemWait;
};

SRWLOCK playedLock = SRWLOCK_INIT;
std::vector<TPlayed> played;
// Set: no Item waits.
HANDLE waitsReleased = CreateEventW(nullptr, TRUE, FALSE, nullptr);

// An object of the stand-in. Every call the module makes passes OnCall: the objects of an
// apartment are called from its thread alone.
template <typename Derived, typename... Interfaces>
class TApartmentObject : public jex::tools::TUnknownOf<Derived, Interfaces...> {
public:
    void OnCall() const noexcept {
        if (GetCurrentThreadId() != thread_) ++foreignCalls;
    }

private:
    const DWORD thread_ = GetCurrentThreadId();
};

// IDispatch without type information: the module never dispatches.
template <typename Interface>
class TWithoutTypeInfo : public Interface {
public:
    IFACEMETHODIMP GetTypeInfoCount(UINT* count) noexcept override { return count ? (*count = 0, S_OK) : E_POINTER; }
    IFACEMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) noexcept override {
        return E_NOTIMPL;
    }
};

// One played window: the list's item, its browser, the browser's view and the view's folder.
class TPlayedWindowObject final : public TApartmentObject<TPlayedWindowObject, TWithoutTypeInfo<IDispatch>, IServiceProvider,
                                                    jex::tools::TShellBrowserStubs, IShellView, jex::tools::TFolderViewStubs,
                                                    IPersistFolder2> {
public:
    TPlayedWindowObject(HWND window, PIDLIST_ABSOLUTE folder) noexcept : window_(window), folder_(folder) {}

    void* Find(REFIID iid) noexcept {
        if (IsEqualIID(iid, IID_IDispatch)) return static_cast<IDispatch*>(this);
        if (IsEqualIID(iid, IID_IServiceProvider)) return static_cast<IServiceProvider*>(this);
        if (IsEqualIID(iid, IID_IShellBrowser)) return static_cast<IShellBrowser*>(this);
        if (IsEqualIID(iid, IID_IShellView)) return static_cast<IShellView*>(this);
        if (IsEqualIID(iid, IID_IFolderView)) return static_cast<IFolderView*>(this);
        if (IsEqualIID(iid, IID_IPersistFolder2) || IsEqualIID(iid, IID_IPersistFolder) || IsEqualIID(iid, IID_IPersist))
            return static_cast<IPersistFolder2*>(this);
        return nullptr;
    }

    // IServiceProvider: the window's own browser is its top-level browser.
    IFACEMETHODIMP QueryService(REFGUID service, REFIID iid, void** ppv) noexcept override {
        OnCall();
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualGUID(service, SID_STopLevelBrowser) && !IsEqualGUID(service, SID_SShellBrowser)) return E_NOINTERFACE;
        return QueryInterface(iid, ppv);
    }

    // IOleWindow, of the browser and of the view.
    IFACEMETHODIMP GetWindow(HWND* window) noexcept override { return window ? (*window = window_, S_OK) : E_POINTER; }
    IFACEMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return E_NOTIMPL; }

    // IShellBrowser: only the active view is played.
    IFACEMETHODIMP QueryActiveShellView(IShellView** view) noexcept override {
        OnCall();
        if (!view) return E_POINTER;
        *view = static_cast<IShellView*>(this);
        AddRef();
        return S_OK;
    }

    // IShellView
    IFACEMETHODIMP TranslateAccelerator(MSG*) noexcept override { return S_FALSE; }
    IFACEMETHODIMP EnableModeless(BOOL) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP UIActivate(UINT) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP Refresh() noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP CreateViewWindow(IShellView*, LPCFOLDERSETTINGS, IShellBrowser*, RECT*, HWND*) noexcept override {
        return E_NOTIMPL;
    }
    IFACEMETHODIMP DestroyViewWindow() noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetCurrentInfo(LPFOLDERSETTINGS) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP AddPropertySheetPages(DWORD, LPFNSVADDPROPSHEETPAGE, LPARAM) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SaveViewState() noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SelectItem(PCUITEMID_CHILD, SVSIF) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetItemObject(UINT, REFIID, void** ppv) noexcept override {
        if (ppv) *ppv = nullptr;
        return E_NOTIMPL;
    }

    // IPersistFolder2
    IFACEMETHODIMP GetClassID(CLSID*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP Initialize(PCIDLIST_ABSOLUTE) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetCurFolder(PIDLIST_ABSOLUTE* folder) noexcept override {
        OnCall();
        if (!folder) return E_POINTER;
        *folder = ILCloneFull(folder_);
        return *folder ? S_OK : E_OUTOFMEMORY;
    }

    ~TPlayedWindowObject() override { ILFree(folder_); }

private:
    HWND window_;
    PIDLIST_ABSOLUTE folder_;
};

class TShellWindows final : public TApartmentObject<TShellWindows, TWithoutTypeInfo<IShellWindows>> {
public:
    void* Find(REFIID iid) noexcept {
        if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IShellWindows)) return static_cast<IShellWindows*>(this);
        return nullptr;
    }

    IFACEMETHODIMP get_Count(LONG* count) noexcept override {
        OnCall();
        if (!count) return E_POINTER;
        const jex::TSharedGuard guard(playedLock);
        *count = static_cast<LONG>(played.size());
        return S_OK;
    }

    IFACEMETHODIMP Item(VARIANT index, IDispatch** folder) noexcept override {
        if (!folder) return E_POINTER;
        OnCall();
        *folder = nullptr;
        ++itemCalls;
        if (index.vt != VT_I4) return E_INVALIDARG;
        TPlayed window;
        try {
            const jex::TSharedGuard guard(playedLock);
            if (index.lVal < 0 || static_cast<size_t>(index.lVal) >= played.size()) return S_FALSE;
            window = played[static_cast<size_t>(index.lVal)];
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        if (window.ItemWait > 0) {
            ++itemsWaiting;
            WaitForSingleObject(waitsReleased, window.ItemWait);
            --itemsWaiting;
        }
        if (!window.Folder) return E_FAIL;
        PIDLIST_ABSOLUTE list = ILCloneFull(window.Folder.get());
        if (!list) return E_OUTOFMEMORY;
        *folder = new (std::nothrow) TPlayedWindowObject(window.Window, list);
        if (*folder) return S_OK;
        ILFree(list);
        return E_OUTOFMEMORY;
    }

    IFACEMETHODIMP _NewEnum(IUnknown**) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP Register(IDispatch*, LONG, int, LONG*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP RegisterPending(LONG, VARIANT*, VARIANT*, int, LONG*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP Revoke(LONG) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP OnNavigate(LONG, VARIANT*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP OnActivated(LONG, VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP FindWindowSW(VARIANT*, VARIANT*, int, LONG*, int, IDispatch**) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP OnCreated(LONG, IUnknown*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP ProcessAttachDetach(VARIANT_BOOL) noexcept override { return E_NOTIMPL; }
};

class TFactory final : public IClassFactory {
public:
    IFACEMETHODIMP QueryInterface(REFIID iid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        *ppv = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory) ? this : nullptr;
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Static, and never unloaded.
    IFACEMETHODIMP_(ULONG) AddRef() noexcept override { return 2; }
    IFACEMETHODIMP_(ULONG) Release() noexcept override { return 1; }
    IFACEMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* list = new (std::nothrow) TShellWindows;
        if (!list) return E_OUTOFMEMORY;
        ++listsCreated;
        lastThread = GetCurrentThreadId();
        APTTYPE type = APTTYPE_CURRENT;
        APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
        if (SUCCEEDED(CoGetApartmentType(&type, &qualifier))) lastApartment = type;
        const HRESULT hr = list->QueryInterface(iid, ppv);
        list->Release();
        return hr;
    }
    IFACEMETHODIMP LockServer(BOOL) noexcept override { return S_OK; }
};

TFactory factory;

HRESULT SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    return HRESULT_FROM_WIN32(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        instance = module;
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}

extern "C" {

HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(classId, CLSID_ShellWindows)) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, ppv);
}

// The tests keep it loaded: what they played must stay.
HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }

// Puts the stand-in in place of the system's class, for this process's width of the registry.
HRESULT WINAPI DllRegisterServer() {
    wchar_t path[MAX_PATH] = {};
    if (!GetModuleFileNameW(instance, path, MAX_PATH)) return HRESULT_FROM_WIN32(GetLastError());
    jex::unique_hkey key;
    const LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                           L"Software\\Classes\\CLSID\\{9BA05972-F6A8-11CF-A442-00A0C90A8F39}\\InprocServer32",
                                           0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    const HRESULT hr = SetText(key.get(), nullptr, path);
    return FAILED(hr) ? hr : SetText(key.get(), L"ThreadingModel", L"Both");
}

HRESULT WINAPI PlayShellWindows(const TPlayedWindow* windows, UINT count) {
    try {
        std::vector<TPlayed> next;
        for (UINT i = 0; i < count; ++i) {
            PIDLIST_ABSOLUTE list = nullptr;
            if (windows[i].Folder) SHParseDisplayName(windows[i].Folder, nullptr, &list, 0, nullptr);
            next.push_back({windows[i].Window, std::shared_ptr<ITEMIDLIST_ABSOLUTE>(list, ILFree), windows[i].ItemWait});
        }
        const jex::TExclusiveGuard guard(playedLock);
        played.swap(next);
        ResetEvent(waitsReleased);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

void WINAPI ShellWindowsUse(TShellWindowsUse* use) {
    use->ListsCreated = listsCreated;
    use->ItemCalls = itemCalls;
    use->ItemsWaiting = itemsWaiting;
    use->LastThread = lastThread;
    use->LastApartment = static_cast<APTTYPE>(lastApartment.load());
    use->ForeignCalls = foreignCalls;
}
void WINAPI ReleaseShellWindowsItems() { SetEvent(waitsReleased); }

}  // extern "C"
