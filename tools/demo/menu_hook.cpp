/*
 * Shows a context menu that joins a shell view's own items with the module's, runs the chosen one
 * and reports the result to a listener window. InstallMenuHook puts MenuHookProc on a thread;
 * messages retrieved there lead HookView to a view, which it subclasses once, and ViewSubclass
 * then answers WM_CONTEXTMENU through ShowShellMenu. The report waits in Pending until
 * ReportTimer, run by the same thread's message loop, completes and sends it. TMenuDriver alone
 * works from a second thread, pressing keys while the menu is tracked.
 */
#include "menu_hook.h"

#include <shlobj.h>
#include <commctrl.h>
#include <windowsx.h>

#include <memory>
#include <string>

#include "demo_protocol.h"
#include "menu_script.h"
#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "tools/support/unknown_of.h"
#include "window_search.h"

using namespace jex;
using namespace jex::demo;

namespace {

// Set by DllMain in each process that loads the library. SetWindowsHookExA needs it to find
// MenuHookProc when the thread belongs to another process.
HMODULE ThisModule;
constexpr UINT_PTR SubclassId = 0x4A4558;
constexpr char HookedMark[] = "JexMenuHook";
constexpr UINT WM_GETISHELLBROWSER = WM_USER + 7;
// The two ranges must not overlap, since the id alone tells whose item was chosen. Id 0 stays free
// because TrackPopupMenu returns it when nothing was chosen.
constexpr UINT ShellFirst = 1, ShellLast = 0x7FFF, ModuleFirst = 0x8000, ModuleLast = 0xFFFF;
// After the chosen command: the module's restore timer (100 ms) and the view's move to the
// new folder have run by then.
constexpr UINT ReportDelayMs = 1000;

struct TPidlDeleter {
    void operator()(ITEMIDLIST* pidl) const noexcept { CoTaskMemFree(pidl); }
};
using unique_pidl = std::unique_ptr<ITEMIDLIST, TPidlDeleter>;

// The file dialog answers on its top-level window, the explorer on its browser control.
com_ptr<IShellBrowser> BrowserOf(HWND view) {
    for (HWND window = GetParent(view); window; window = GetParent(window)) {
        if (auto* browser = reinterpret_cast<IShellBrowser*>(SendMessageA(window, WM_GETISHELLBROWSER, 0, 0))) {
            // The message hands out the pointer without a reference, so one is added here for the
            // com_ptr to release.
            browser->AddRef();
            return com_ptr<IShellBrowser>::attach(browser);
        }
    }
    return {};
}

// Goes from the browser to its active view, then to that view's folder. The result is null if any
// step fails, and the caller owns the list otherwise.
unique_pidl CurrentFolder(IShellBrowser* browser) {
    com_ptr<IShellView> view;
    if (!browser || FAILED(browser->QueryActiveShellView(view.put())) || !view) return {};
    com_ptr<IFolderView> folderView;
    com_ptr<IPersistFolder2> folder;
    ITEMIDLIST* pidl = nullptr;
    if (FAILED(view.query_to(IID_IFolderView, folderView)) ||
        FAILED(folderView->GetFolder(IID_IPersistFolder2, folder.put_void())) || FAILED(folder->GetCurFolder(&pidl)))
        return {};
    return unique_pidl(pidl);
}

std::string PathOf(const ITEMIDLIST* pidl) {
    char path[MAX_PATH + 1] = "";
    if (pidl) SHGetPathFromIDListA(pidl, path);
    return path;
}

bool ClickedOnItem(HWND view, POINT screen) {
    HWND list = FindWindowExA(view, nullptr, "SysListView32", nullptr);
    if (!list) return false;
    if (screen.x == -1 && screen.y == -1)  // from the keyboard: the selection, if any
        return ListView_GetSelectedCount(list) > 0;
    LVHITTESTINFO hit = {};
    hit.pt = screen;
    ScreenToClient(list, &hit.pt);
    // The hit test gives -1 for a point on no item, and that counts as a click on the background.
    return ListView_HitTest(list, &hit) >= 0;
}

// What the session checks after a command: where the view is now and what its box holds.
struct TPendingReport {
    HWND Listener = nullptr;
    HWND Root = nullptr;
    com_ptr<IShellBrowser> Browser;
    TReport Report;
};
// Holds one report at a time: a command that ends before the timer has fired replaces the one
// still waiting.
std::unique_ptr<TPendingReport> Pending;

// Takes the report by value and adds the window's state as it is at the time of the call, so a
// folder change made by the command shows in "folder".
void SendReport(const TPendingReport& pending, TReport report) {
    HWND edit = FirstVisibleChild(pending.Root, "Edit");
    report["edit"] = edit ? WindowTitle(edit) : "";
    report["class"] = ClassName(pending.Root);
    report["title"] = WindowTitle(pending.Root);
    report["folder"] = PathOf(CurrentFolder(pending.Browser.get()).get());
    const std::string text = FormatReport(report);
    // The size counts the terminating null, which the listener takes off again: "a=b\n" is 4
    // characters and goes out as 5 bytes.
    COPYDATASTRUCT data = {ReportCopyDataId, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
    DWORD_PTR ignored = 0;
    // WM_COPYDATA has to be sent, not posted, because the text lives only until this call returns.
    // The timeout keeps a stuck listener from blocking the host's thread for good.
    SendMessageTimeoutA(pending.Listener, WM_COPYDATA, reinterpret_cast<WPARAM>(pending.Root),
                        reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &ignored);
}

void CALLBACK ReportTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    // A timer repeats until killed. This one has no window, so its id is the only way to name it.
    KillTimer(nullptr, timer);
    if (std::unique_ptr<TPendingReport> pending = std::move(Pending)) SendReport(*pending, pending->Report);
}

std::string HelpText(IContextMenu* menu, UINT offset) {
    char text[512] = "";
    if (FAILED(menu->GetCommandString(offset, GCS_HELPTEXTA, nullptr, text, sizeof(text)))) return {};
    return text;
}

// Which of the two browser services the site answers, for the session to print.
std::string ServicesOf(IShellBrowser* browser) {
    com_ptr<IServiceProvider> services;
    if (!browser || FAILED(browser->QueryInterface(IID_IServiceProvider, services.put_void())) || !services)
        return "no IServiceProvider";
    std::string text;
    for (const auto& [service, name] : {std::pair{&SID_SShellBrowser, "SID_SShellBrowser"},
                                         std::pair{&SID_STopLevelBrowser, "SID_STopLevelBrowser"}}) {
        com_ptr<IShellBrowser> answer;
        const bool answers = SUCCEEDED(services->QueryService(*service, IID_IShellBrowser, answer.put_void())) && answer;
        text += std::string(text.empty() ? "" : ", ") + name + (answers ? " yes" : " no");
    }
    return text;
}

// What the shell gives a handler as its site: the view, whose IServiceProvider hands out the
// view's browser as SID_SShellBrowser and SID_STopLevelBrowser. Wine's explorer browser has
// no IServiceProvider of its own, so the browser alone would not do.
class TViewSite final : public tools::TUnknownOf<TViewSite, IServiceProvider> {
public:
    explicit TViewSite(com_ptr<IShellBrowser> browser) noexcept : browser_(std::move(browser)) {}

    void* Find(REFIID iid) noexcept {
        return IsEqualIID(iid, IID_IServiceProvider) ? static_cast<IServiceProvider*>(this) : nullptr;
    }
    IFACEMETHODIMP QueryService(REFGUID service, REFIID iid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // Both ids lead to the browser itself. Other services go on to the browser's own
        // IServiceProvider, and without one the answer is E_NOINTERFACE.
        if (IsEqualGUID(service, SID_SShellBrowser) || IsEqualGUID(service, SID_STopLevelBrowser))
            return browser_->QueryInterface(iid, ppv);
        com_ptr<IServiceProvider> further;
        if (FAILED(browser_->QueryInterface(IID_IServiceProvider, further.put_void())) || !further) return E_NOINTERFACE;
        return further->QueryService(service, iid, ppv);
    }

private:
    ~TViewSite() override = default;
    com_ptr<IShellBrowser> browser_;
};

void SetSite(IContextMenu* menu, IUnknown* site) {
    com_ptr<IObjectWithSite> withSite;
    if (menu && SUCCEEDED(menu->QueryInterface(IID_IObjectWithSite, withSite.put_void())) && withSite)
        withSite->SetSite(site);
}

com_ptr<IContextMenu> ModuleMenu(const ITEMIDLIST* folder, IDataObject* selection) {
    com_ptr<IShellExtInit> init;
    com_ptr<IContextMenu> menu;
    // The handler gets either the selection or the folder: with a selection the folder argument is
    // null, and for the background the data object is null. A failure at any step gives an empty
    // pointer, and the menu is then shown without module items.
    if (FAILED(CoCreateInstance(CLSID_JexContextMenu, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit, init.put_void())) ||
        FAILED(init->Initialize(selection ? nullptr : folder, selection, nullptr)) ||
        FAILED(init.query_to(IID_IContextMenu, menu)))
        return {};
    return menu;
}

// Builds the menu, tracks it, invokes the choice and schedules the report, in that order. Runs on
// the view's own thread and returns only after the command has finished. Root and browser are
// fetched first because they are still needed when the view may be gone.
void ShowShellMenu(HWND view, POINT screen) {
    // Browsing to another folder destroys the view while its command runs.
    HWND root = GetAncestor(view, GA_ROOT);
    com_ptr<IShellBrowser> browser = BrowserOf(view);
    com_ptr<IShellView> shellView;
    if (browser) browser->QueryActiveShellView(shellView.put());
    const unique_pidl folder = CurrentFolder(browser.get());
    // Must come before the next line: ClickedOnItem knows a keyboard request by the point (-1,
    // -1), which is then replaced with the cursor position for placing the menu.
    const bool onItem = shellView && ClickedOnItem(view, screen);
    if (screen.x == -1 && screen.y == -1) GetCursorPos(&screen);

    unique_hmenu menu(CreatePopupMenu());
    if (!menu) return;
    com_ptr<IContextMenu> shellMenu;
    if (shellView) shellView->GetItemObject(onItem ? SVGIO_SELECTION : SVGIO_BACKGROUND, IID_IContextMenu, shellMenu.put_void());
    if (shellMenu && FAILED(shellMenu->QueryContextMenu(menu.get(), 0, ShellFirst, ShellLast, CMF_NORMAL))) shellMenu.reset();

    com_ptr<IDataObject> selection;
    if (onItem) shellView->GetItemObject(SVGIO_SELECTION, IID_IDataObject, selection.put_void());
    com_ptr<IContextMenu> moduleMenu = ModuleMenu(folder.get(), selection.get());
    // Where Explorer puts handlers' items for a selection: after the default verb.
    const UINT index = GetMenuItemCount(menu.get()) > 0 ? 1 : 0;
    // A selection's menu with, say, 5 shell items gets the module's at position 1; an empty menu
    // gets them at 0.
    if (moduleMenu && FAILED(moduleMenu->QueryContextMenu(menu.get(), index, ModuleFirst, ModuleLast, CMF_NORMAL)))
        moduleMenu.reset();
    if (moduleMenu && browser) {
        const com_ptr<IServiceProvider> site = com_ptr<IServiceProvider>::attach(new TViewSite(browser));
        SetSite(moduleMenu.get(), site.get());
    }

    const std::string choice = EnvironmentText(ChooseVariable);
    std::unique_ptr<TMenuDriver> driver;
    // The driver has to start before TrackPopupMenu, which blocks this thread until the menu
    // closes. Without a script there is no driver, and the menu waits for the user.
    if (!choice.empty())
        driver = std::make_unique<TMenuDriver>(TMenuScript{SplitChoice(choice), EnvironmentText(MenuShotVariable)}, menu.get(),
                                              GetCurrentThreadId());
    const UINT id = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, view, nullptr);

    TReport report;
    report["selection"] = onItem ? "items" : "background";
    report["module-items"] = moduleMenu ? "yes" : "no";
    report["site"] = browser ? "the view, serving its browser (WM_GETISHELLBROWSER; on its own: " + ServicesOf(browser.get()) + ")"
                             : "none";
    if (driver) {
        // Joins the driver's thread, which reads the menu by its handle, so this comes before the
        // menu is destroyed.
        const TMenuScriptOutcome outcome = driver->Finish();
        if (!outcome.Failure.empty()) report["failure"] = outcome.Failure;
        report["menu-shot"] = outcome.ScreenshotTaken ? "yes" : "no";
    }
    CMINVOKECOMMANDINFO invoke = {};
    invoke.cbSize = sizeof(invoke);
    invoke.hwnd = root;
    invoke.nShow = SW_SHOWNORMAL;
    // Handlers expect an offset from their first id: 0x8002 becomes offset 2. If the menu was
    // dismissed, id is 0, neither branch runs and the report has no "chosen".
    if (moduleMenu && id >= ModuleFirst) {
        char text[256] = "";
        // Text and help are read before the command runs, while the menu and its handler still
        // describe the item.
        GetMenuStringA(menu.get(), id, text, sizeof(text), MF_BYCOMMAND);
        report["chosen"] = text;
        report["help"] = HelpText(moduleMenu.get(), id - ModuleFirst);
        invoke.lpVerb = MAKEINTRESOURCEA(id - ModuleFirst);
        report["invoke"] = SUCCEEDED(moduleMenu->InvokeCommand(&invoke)) ? "ok" : "failed";
    } else if (shellMenu && id >= ShellFirst && id <= ShellLast) {
        invoke.lpVerb = MAKEINTRESOURCEA(id - ShellFirst);
        shellMenu->InvokeCommand(&invoke);
        report["chosen"] = "shell item";
    }
    // Cleared only after the command, which may ask the site for the browser. It ends the
    // handler's hold on the site.
    SetSite(moduleMenu.get(), nullptr);
    // The host destroys its menu, and the module's submenu with it.
    menu.reset();

    // Without a listener the menu still works, but nothing is reported.
    const std::string listener = EnvironmentText(ListenerVariable);
    if (listener.empty()) return;
    auto pending = std::make_unique<TPendingReport>();
    pending->Listener = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::stoull(listener)));
    pending->Root = root;
    pending->Browser = browser;
    pending->Report = std::move(report);
    Pending = std::move(pending);
    // With no window given, the timer fires through this thread's message loop, so the command's
    // follow-up messages get handled during the delay.
    SetTimer(nullptr, 0, ReportDelayMs, ReportTimer);
}

LRESULT CALLBACK ViewSubclass(HWND view, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
        case WM_CONTEXTMENU:
            // An exception must not pass through the window procedure into the system code that
            // called it. Returning 0 without DefSubclassProc keeps the view's own menu from
            // opening as well.
            try {
                ShowShellMenu(view, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            } catch (...) {
            }
            return 0;
        case WM_NCDESTROY:
            // The last message a window gets, so the mark and the subclass are taken off here; the
            // message still goes on to the view's own procedure.
            RemovePropA(view, HookedMark);
            RemoveWindowSubclass(view, ViewSubclass, SubclassId);
            break;
    }
    return DefSubclassProc(view, message, wParam, lParam);
}

// A view is replaced on every move to another folder, so each new one is caught as soon as
// a message for it or its list comes through the thread's queue.
void HookView(HWND window) {
    if (!window) return;
    HWND view = ClassName(window) == "SHELLDLL_DefView" ? window : nullptr;
    if (!view && ClassName(window) == "SysListView32") {
        HWND parent = GetParent(window);
        if (parent && ClassName(parent) == "SHELLDLL_DefView") view = parent;
    }
    // A mark rather than GetWindowSubclass, which the 64-bit import library lacks.
    if (view && !GetPropA(view, HookedMark) && SetWindowSubclass(view, ViewSubclass, SubclassId, 0))
        SetPropA(view, HookedMark, reinterpret_cast<HANDLE>(1));
}

}  // namespace

extern "C" {

LRESULT CALLBACK MenuHookProc(int code, WPARAM wParam, LPARAM lParam) {
    // Messages posted to the thread rather than to a window have a null handle, which HookView
    // ignores.
    if (code == HC_ACTION) HookView(reinterpret_cast<const MSG*>(lParam)->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

HHOOK WINAPI InstallMenuHook(DWORD threadId) {
    return SetWindowsHookExA(WH_GETMESSAGE, MenuHookProc, ThisModule, threadId);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        ThisModule = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

}  // extern "C"
