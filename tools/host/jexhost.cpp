// jexhost: drives the registered module the way the shell does, and prints what it reports.
//   jexhost classobject
//   jexhost menu (--background FOLDER | --desktop | --select PATH...) [options]
//   jexhost command (--background FOLDER | --select PATH...) [options]
//   jexhost mklink TARGET LINK
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "tools/host/command_site.h"
#include "tools/host/command_text.h"
#include "tools/host/menu_text.h"
#include "tools/host/shell_browser.h"
#include "tools/host/shell_selection.h"

using namespace jex;
using namespace jex::host;

namespace {

constexpr UINT HostOpenId = 0xA001;
constexpr UINT HostPropertiesId = 0xA002;

const char Usage[] =
    "usage:\n"
    "  jexhost classobject\n"
    "      the registered class, its in-process server and the interfaces of a new object\n"
    "  jexhost menu (--background FOLDER | --desktop | --select PATH [PATH...]) [options]\n"
    "      Initialize with an item list (background, desktop) or the data object of the\n"
    "      selected items, QueryContextMenu on a popup menu holding \"&Open\" and\n"
    "      \"P&roperties\", then print the menu with help texts\n"
    "      --window CLASS   make a new top-level window of CLASS active first, with an\n"
    "                       Edit box holding the --background folder\n"
    "                       (--desktop: \"Progman\" unless given)\n"
    "      --title TEXT     that window's title\n"
    "      --site           the window answers WM_GETISHELLBROWSER with a browser of the\n"
    "                       host, handed to IObjectWithSite::SetSite as the shell does\n"
    "                       (the default with --window)\n"
    "      --no-site        no SetSite: a folder bookmark is typed into the Edit box\n"
    "      --flags F        uFlags: normal (CMF_NORMAL, default), explore (CMF_EXPLORE) or a number\n"
    "      --first N        idCmdFirst (default 1)\n"
    "      --last N         idCmdLast (default 0x7FFF)\n"
    "      --index N        indexMenu (default 1)\n"
    "      --invoke N       then InvokeCommand with offset N\n"
    "      --pump MS        dispatch messages this long after invoking (default 500)\n"
    "  jexhost command (--background FOLDER | --select PATH [PATH...]) [options]\n"
    "      Windows 11's own menu, driven as Explorer drives it: the command made through\n"
    "      the module's DllGetClassObject, a site set (a folder view of the background's\n"
    "      folder or of the first item's parent, and a top-level browser), then GetState,\n"
    "      GetTitle and GetFlags with the item array, and the tree of sub-commands\n"
    "      --module PATH    the module (default: jex.dll beside jexhost)\n"
    "      --no-array       pass no item array: the command asks the site's folder view\n"
    "      --no-site        set no site\n"
    "      --no-browser     the site has no top-level browser\n"
    "      --browse-fails   the browser's BrowseObject answers E_FAIL\n"
    "      --invoke N       then Invoke sub-command N (as numbered in the tree)\n"
    "      --pump MS        dispatch messages this long after invoking (default 500)\n"
    "  jexhost mklink TARGET LINK\n"
    "      save a shell link to TARGET as LINK through IShellLinkA\n";

std::string Hex(ULONG value) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", value);
    return text;
}

void Print(const std::string& text) {
    fputs(text.c_str(), stdout);
    fflush(stdout);
}

int Fail(const std::string& what, HRESULT hr) {
    Print(what + ": failed, " + Hex(static_cast<ULONG>(hr)) + "\n");
    return 2;
}

bool ParseNumber(const std::string& text, UINT& value) {
    char* end = nullptr;
    const unsigned long parsed = strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0') return false;
    value = static_cast<UINT>(parsed);
    return true;
}

std::string RegistryText(const std::string& key, const char* name) {
    char text[1024] = "";
    DWORD size = sizeof(text) - 1;
    DWORD type = 0;
    unique_hkey opened;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, opened.put()) != ERROR_SUCCESS) return "<no key>";
    if (RegQueryValueExA(opened.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
        return "<no value>";
    return "\"" + std::string(text) + "\"";
}

std::string LoadedModulePath() {
    char path[MAX_PATH + 1] = "";
    HMODULE module = GetModuleHandleA("jex.dll");
    if (!module || !GetModuleFileNameA(module, path, MAX_PATH)) return "<not loaded>";
    return path;
}

int ShowClassObject() {
    const std::string classKey = std::string("CLSID\\") + ClassIdText;
    Print(std::string("class id:        ") + ClassIdText + "\n");
    Print("class key:       " + RegistryText(classKey, "") + "\n");
    Print("InprocServer32:  " + RegistryText(classKey + "\\InprocServer32", "") + "\n");
    Print("ThreadingModel:  " + RegistryText(classKey + "\\InprocServer32", "ThreadingModel") + "\n");

    com_ptr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(CLSID_JexContextMenu, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.put_void());
    Print("class object:    " + Hex(static_cast<ULONG>(hr)) + (SUCCEEDED(hr) ? " IClassFactory" : "") + "\n");
    if (FAILED(hr)) return 2;
    Print("module loaded:   " + LoadedModulePath() + "\n");

    com_ptr<IUnknown> object;
    hr = factory->CreateInstance(nullptr, IID_IUnknown, object.put_void());
    Print("CreateInstance:  " + Hex(static_cast<ULONG>(hr)) + "\n");
    if (FAILED(hr)) return 2;
    const struct {
        const IID& Iid;
        const char* Name;
    } interfaces[] = {{IID_IContextMenu, "IContextMenu"},   {IID_IShellExtInit, "IShellExtInit"},
                      {IID_ISupportErrorInfo, "ISupportErrorInfo"}, {IID_IContextMenu2, "IContextMenu2"},
                      {IID_IObjectWithSite, "IObjectWithSite"}, {IID_IContextMenu3, "IContextMenu3"},
                      {IID_IPersistFile, "IPersistFile"}};
    for (const auto& entry : interfaces) {
        com_ptr<IUnknown> answer;
        const HRESULT qi = object->QueryInterface(entry.Iid, answer.put_void());
        Print(std::string("  ") + entry.Name + std::string(20 - std::string(entry.Name).size(), ' ') +
              (SUCCEEDED(qi) ? "yes" : "no (" + Hex(static_cast<ULONG>(qi)) + ")") + "\n");
    }
    return 0;
}

struct TMenuRequest {
    enum class TMode { None, Background, Desktop, Select } mode = TMode::None;
    std::vector<std::string> Paths;
    std::string WindowClass;
    std::string WindowTitle;
    UINT Flags = CMF_NORMAL;
    UINT First = 1;
    UINT Last = 0x7FFF;
    UINT Index = 1;
    bool Invoke = false;
    UINT InvokeOffset = 0;
    UINT PumpMs = 500;
    enum class TSite { Default, Browser, None } site = TSite::Default;
};

bool ParseMenuRequest(int argc, char** argv, TMenuRequest& request) {
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        const auto number = [&](UINT& value) { return hasValue && ParseNumber(argv[++i], value); };
        if (option == "--background" && hasValue) {
            request.mode = TMenuRequest::TMode::Background;
            request.Paths = {argv[++i]};
        } else if (option == "--desktop") {
            request.mode = TMenuRequest::TMode::Desktop;
        } else if (option == "--select") {
            request.mode = TMenuRequest::TMode::Select;
            while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) request.Paths.push_back(argv[++i]);
            if (request.Paths.empty()) return false;
        } else if (option == "--window" && hasValue) {
            request.WindowClass = argv[++i];
        } else if (option == "--title" && hasValue) {
            request.WindowTitle = argv[++i];
        } else if (option == "--flags" && hasValue) {
            const std::string flags = argv[++i];
            if (flags == "normal") {
                request.Flags = CMF_NORMAL;
            } else if (flags == "explore") {
                request.Flags = CMF_EXPLORE;
            } else if (!ParseNumber(flags, request.Flags)) {
                return false;
            }
        } else if (option == "--first") {
            if (!number(request.First)) return false;
        } else if (option == "--last") {
            if (!number(request.Last)) return false;
        } else if (option == "--index") {
            if (!number(request.Index)) return false;
        } else if (option == "--invoke") {
            if (!number(request.InvokeOffset)) return false;
            request.Invoke = true;
        } else if (option == "--pump") {
            if (!number(request.PumpMs)) return false;
        } else if (option == "--site") {
            request.site = TMenuRequest::TSite::Browser;
        } else if (option == "--no-site") {
            request.site = TMenuRequest::TSite::None;
        } else {
            return false;
        }
    }
    if (request.mode == TMenuRequest::TMode::Desktop && request.WindowClass.empty()) request.WindowClass = "Progman";
    if (request.site == TMenuRequest::TSite::Default)
        request.site = request.WindowClass.empty() ? TMenuRequest::TSite::None : TMenuRequest::TSite::Browser;
    // The browser belongs to a window.
    if (request.site == TMenuRequest::TSite::Browser && request.WindowClass.empty()) return false;
    return request.mode != TMenuRequest::TMode::None;
}

std::string Narrow(const std::wstring& text) {
    char narrow[MAX_PATH * 2] = "";
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow, sizeof(narrow), nullptr, nullptr);
    return narrow;
}

std::string WindowText(HWND window) {
    char text[MAX_PATH * 2] = "";
    if (window) GetWindowTextA(window, text, sizeof(text));
    return text;
}

// The window whose menu is being shown: a plain top-level window of the requested class with
// an Edit box, and the browser it hands out as a folder window does.
struct THostWindow {
    unique_hwnd Window;
    HWND Edit = nullptr;
    com_ptr<TShellBrowser> Browser;
};

WNDPROC EditProcedure = nullptr;

// What typing into the box does: the Enter key after the path.
LRESULT CALLBACK EditBoxProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam == VK_RETURN) Print("Edit box: Enter with \"" + WindowText(edit) + "\"\n");
    return CallWindowProcA(EditProcedure, edit, message, wParam, lParam);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETISHELLBROWSER) return GetWindowLongPtrA(window, GWLP_USERDATA);
    return DefWindowProcA(window, message, wParam, lParam);
}

THostWindow MakeActiveWindow(const TMenuRequest& request) {
    THostWindow host;
    if (request.WindowClass.empty()) return host;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = request.WindowClass.c_str();
    RegisterClassA(&windowClass);
    host.Window.reset(CreateWindowExA(0, request.WindowClass.c_str(), request.WindowTitle.c_str(),
                                      WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr));
    if (!host.Window) return host;
    const std::string folder = request.mode == TMenuRequest::TMode::Background ? request.Paths[0] : "";
    host.Edit = CreateWindowExA(0, "Edit", folder.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 8, 8, 370,
                                24, host.Window.get(), nullptr, GetModuleHandleA(nullptr), nullptr);
    if (host.Edit)
        EditProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(host.Edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditBoxProc)));
    if (request.site == TMenuRequest::TSite::Browser) {
        host.Browser = TShellBrowser::Create(host.Window.get(), {});
        HWND edit = host.Edit;
        // The folder window moves where it is asked to, and its box says so.
        host.Browser->onBrowse = [edit](const TBrowseCall& call, HRESULT result) {
            Print("BrowseObject(" + Narrow(call.Folder) + ", " + BrowseFlagsText(call.Flags) + "): " +
                  Hex(static_cast<ULONG>(result)) + "\n");
            if (SUCCEEDED(result)) SetWindowTextW(edit, call.Folder.c_str());
        };
        SetWindowLongPtrA(host.Window.get(), GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(static_cast<IShellBrowser*>(host.Browser.get())));
    }
    SetForegroundWindow(host.Window.get());
    SetActiveWindow(host.Window.get());
    return host;
}

// As the shell does: the view's browser, asked of the window with WM_GETISHELLBROWSER.
std::string GiveSite(const THostWindow& host, IShellExtInit* init) {
    auto* browser = host.Window ? reinterpret_cast<IShellBrowser*>(
                                      SendMessageA(host.Window.get(), WM_GETISHELLBROWSER, 0, 0))
                                : nullptr;
    if (!browser) return "none";
    com_ptr<IObjectWithSite> withSite;
    const HRESULT qi = init->QueryInterface(IID_IObjectWithSite, withSite.put_void());
    if (FAILED(qi)) return "QueryInterface(IObjectWithSite): " + Hex(static_cast<ULONG>(qi));
    const HRESULT set = withSite->SetSite(browser);
    return "the window's browser (WM_GETISHELLBROWSER), SetSite: " + Hex(static_cast<ULONG>(set));
}

void PumpMessages(UINT milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
}

std::string WindowDescription(HWND window) {
    if (!window) return "none";
    char className[256] = "";
    char title[256] = "";
    GetClassNameA(window, className, sizeof(className));
    GetWindowTextA(window, title, sizeof(title));
    return "class \"" + std::string(className) + "\" title \"" + title + "\"";
}

int ShowMenu(const TMenuRequest& request) {
    com_ptr<IShellExtInit> init;
    HRESULT hr = CoCreateInstance(CLSID_JexContextMenu, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit, init.put_void());
    if (FAILED(hr)) return Fail("CoCreateInstance", hr);
    Print("module loaded: " + LoadedModulePath() + "\n");

    unique_item_list folder;
    com_ptr<IDataObject> dataObject;
    std::string selection;
    switch (request.mode) {
        case TMenuRequest::TMode::Background:
            hr = ItemListForPath(request.Paths[0], folder);
            selection = "background of " + request.Paths[0] + " (item list)";
            break;
        case TMenuRequest::TMode::Desktop:
            hr = DesktopItemList(folder);
            selection = "desktop (item list of the desktop folder)";
            break;
        default:
            hr = DataObjectForItems(request.Paths, dataObject);
            selection = "data object of " + std::to_string(request.Paths.size()) + " item(s):";
            for (const std::string& path : request.Paths) selection += " " + path;
            break;
    }
    Print("selection: " + selection + "\n");
    if (FAILED(hr)) return Fail("making the selection", hr);

    const THostWindow window = MakeActiveWindow(request);
    Print("active window: " + WindowDescription(GetActiveWindow()) + "\n");

    hr = init->Initialize(folder.get(), dataObject.get(), nullptr);
    Print("Initialize: " + Hex(static_cast<ULONG>(hr)) + "\n");
    Print("site: " + GiveSite(window, init.get()) + "\n");

    com_ptr<IContextMenu> contextMenu;
    HRESULT qi = init.query_to(IID_IContextMenu, contextMenu);
    if (FAILED(qi)) return Fail("QueryInterface(IContextMenu)", qi);

    const unique_hmenu menu(CreatePopupMenu());
    AppendMenuA(menu.get(), MF_STRING, HostOpenId, "&Open");
    AppendMenuA(menu.get(), MF_STRING, HostPropertiesId, "P&roperties");
    SetMenuDefaultItem(menu.get(), HostOpenId, FALSE);
    const HRESULT query = contextMenu->QueryContextMenu(menu.get(), request.Index, request.First, request.Last, request.Flags);
    Print("QueryContextMenu(index " + std::to_string(request.Index) + ", first " + std::to_string(request.First) + ", last " +
          std::to_string(request.Last) + ", flags " + Hex(request.Flags) + "): " + Hex(static_cast<ULONG>(query)) +
          (SUCCEEDED(query) ? " (" + std::to_string(HRESULT_CODE(query)) + " offsets)" : "") + "\n");

    const std::vector<TNamedBitmap> bitmaps = LoadModuleBitmaps(GetModuleHandleA("jex.dll"));
    TMenuTextContext context;
    context.IdCmdFirst = request.First;
    context.IdCmdLast = request.Last;
    context.Bitmaps = &bitmaps;
    context.Handler = contextMenu.get();
    Print("menu:\n" + DescribeMenu(menu.get(), context));

    if (request.Invoke) {
        CMINVOKECOMMANDINFO info = {};
        info.cbSize = sizeof(info);
        info.hwnd = GetActiveWindow();
        info.lpVerb = MAKEINTRESOURCEA(request.InvokeOffset);
        info.nShow = SW_SHOWNORMAL;
        const HRESULT invoked = contextMenu->InvokeCommand(&info);
        Print("InvokeCommand(" + std::to_string(request.InvokeOffset) + "): " + Hex(static_cast<ULONG>(invoked)) + "\n");
        PumpMessages(request.PumpMs);
        if (window.Edit) Print("Edit box now: \"" + WindowText(window.Edit) + "\"\n");
    }
    com_ptr<IObjectWithSite> withSite;
    if (SUCCEEDED(init.query_to(IID_IObjectWithSite, withSite))) withSite->SetSite(nullptr);
    return 0;
}

struct TCommandRequest {
    std::vector<std::string> Paths;
    bool Background = false;
    std::string Module;
    bool Array = true;
    bool Site = true;
    bool Browser = true;
    bool BrowseFails = false;
    bool Invoke = false;
    UINT InvokeIndex = 0;
    UINT PumpMs = 500;
};

bool ParseCommandRequest(int argc, char** argv, TCommandRequest& request) {
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--background" && hasValue) {
            request.Background = true;
            request.Paths = {argv[++i]};
        } else if (option == "--select") {
            request.Background = false;
            while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) request.Paths.push_back(argv[++i]);
            if (request.Paths.empty()) return false;
        } else if (option == "--module" && hasValue) {
            request.Module = argv[++i];
        } else if (option == "--no-array") {
            request.Array = false;
        } else if (option == "--no-site") {
            request.Site = false;
        } else if (option == "--no-browser") {
            request.Browser = false;
        } else if (option == "--browse-fails") {
            request.BrowseFails = true;
        } else if (option == "--invoke" && hasValue) {
            if (!ParseNumber(argv[++i], request.InvokeIndex)) return false;
            request.Invoke = true;
        } else if (option == "--pump" && hasValue) {
            if (!ParseNumber(argv[++i], request.PumpMs)) return false;
        } else {
            return false;
        }
    }
    return !request.Paths.empty();
}

std::wstring Widen(const std::string& text) {
    wchar_t wide[MAX_PATH * 2] = L"";
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, MAX_PATH * 2);
    return wide;
}

std::string ModuleBesideHost() {
    char path[MAX_PATH + 1] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    folder.erase(folder.find_last_of('\\') + 1);
    return folder + "jex.dll";
}

// The view shows the background's folder, or the folder that holds the selected items.
std::wstring ViewFolder(const TCommandRequest& request) {
    std::wstring path = Widen(request.Paths[0]);
    if (request.Background) return path;
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

com_ptr<IExplorerCommand> NthSubCommand(IExplorerCommand* root, UINT index) {
    com_ptr<IEnumExplorerCommand> commands;
    if (FAILED(root->EnumSubCommands(commands.put())) || !commands) return {};
    if (index > 0 && commands->Skip(index) != S_OK) return {};
    com_ptr<IExplorerCommand> command;
    ULONG fetched = 0;
    if (commands->Next(1, command.put(), &fetched) != S_OK || fetched != 1) return {};
    return command;
}

int ShowCommand(const TCommandRequest& request) {
    const std::string modulePath = request.Module.empty() ? ModuleBesideHost() : request.Module;
    const unique_hmodule module(LoadLibraryA(modulePath.c_str()));
    if (!module) return Fail("LoadLibrary(" + modulePath + ")", HRESULT_FROM_WIN32(GetLastError()));
    Print("module loaded: " + LoadedModulePath() + "\n");
    using TGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto getClassObject =
        reinterpret_cast<TGetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module.get(), "DllGetClassObject")));
    if (!getClassObject) return Fail("GetProcAddress(DllGetClassObject)", E_NOINTERFACE);
    com_ptr<IClassFactory> factory;
    HRESULT hr = getClassObject(CLSID_JexExplorerCommand, IID_IClassFactory, factory.put_void());
    Print(std::string("class object ") + CommandClassIdText + ": " + Hex(static_cast<ULONG>(hr)) + "\n");
    if (FAILED(hr)) return 2;
    com_ptr<IExplorerCommand> root;
    hr = factory->CreateInstance(nullptr, IID_IExplorerCommand, root.put_void());
    if (FAILED(hr)) return Fail("CreateInstance(IExplorerCommand)", hr);

    std::vector<std::wstring> paths;
    for (const std::string& path : request.Paths) paths.push_back(Widen(path));
    com_ptr<IShellItemArray> items;
    if (request.Array) {
        hr = ItemArrayForPaths(paths, items);
        if (FAILED(hr)) return Fail("SHCreateShellItemArrayFromIDLists", hr);
    }
    Print("item array: " + (request.Array ? std::to_string(paths.size()) + " item(s):" : std::string("none")));
    if (request.Array)
        for (const std::string& path : request.Paths) Print(" " + path);
    Print("\n");

    com_ptr<TShellBrowser> browser;
    if (request.Browser) {
        TBrowserBehaviour behaviour;
        if (request.BrowseFails) behaviour.BrowseResult = E_FAIL;
        browser = TShellBrowser::Create(nullptr, behaviour);
        browser->onBrowse = [](const TBrowseCall& call, HRESULT result) {
            Print("BrowseObject(" + Narrow(call.Folder) + ", " + BrowseFlagsText(call.Flags) + "): " +
                  Hex(static_cast<ULONG>(result)) + "\n");
        };
    }
    const std::wstring viewFolder = ViewFolder(request);
    com_ptr<TCommandSite> site;
    if (request.Site) {
        site = TCommandSite::Create(viewFolder, browser);
        com_ptr<IObjectWithSite> withSite;
        hr = root.query_to(IID_IObjectWithSite, withSite);
        if (SUCCEEDED(hr)) hr = withSite->SetSite(site.get());
        Print("site: folder view of " + Narrow(viewFolder) + (request.Browser ? ", top-level browser" : ", no browser") +
              "; SetSite: " + Hex(static_cast<ULONG>(hr)) + "\n");
    } else {
        Print("site: none\n");
    }

    Print("command:\n" + DescribeCommand(root.get(), items.get()));
    if (request.Invoke) {
        const com_ptr<IExplorerCommand> chosen = NthSubCommand(root.get(), request.InvokeIndex);
        if (!chosen) return Fail("sub-command " + std::to_string(request.InvokeIndex), E_INVALIDARG);
        const HRESULT invoked = chosen->Invoke(items.get(), nullptr);
        Print("Invoke([" + std::to_string(request.InvokeIndex) + "]): " + Hex(static_cast<ULONG>(invoked)) + "\n");
        PumpMessages(request.PumpMs);
    }
    com_ptr<IObjectWithSite> withSite;
    if (SUCCEEDED(root.query_to(IID_IObjectWithSite, withSite))) withSite->SetSite(nullptr);
    return 0;
}

int MakeLink(const std::string& target, const std::string& linkPath) {
    com_ptr<IShellLinkA> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void());
    if (FAILED(hr)) return Fail("CoCreateInstance(ShellLink)", hr);
    hr = link->SetPath(target.c_str());
    if (FAILED(hr)) return Fail("IShellLinkA::SetPath", hr);
    com_ptr<IPersistFile> file;
    hr = link.query_to(IID_IPersistFile, file);
    if (FAILED(hr)) return Fail("QueryInterface(IPersistFile)", hr);
    wchar_t widePath[MAX_PATH + 1] = L"";
    MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, widePath, MAX_PATH);
    hr = file->Save(widePath, TRUE);
    if (FAILED(hr)) return Fail("IPersistFile::Save", hr);
    Print(linkPath + " -> " + target + "\n");
    return 0;
}

int Run(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "classobject" && argc == 2) return ShowClassObject();
    if (command == "mklink" && argc == 4) return MakeLink(argv[2], argv[3]);
    TMenuRequest request;
    if (command == "menu" && ParseMenuRequest(argc, argv, request)) return ShowMenu(request);
    TCommandRequest commandRequest;
    if (command == "command" && ParseCommandRequest(argc, argv, commandRequest)) return ShowCommand(commandRequest);
    fputs(Usage, stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    CoInitialize(nullptr);
    const int status = Run(argc, argv);
    CoUninitialize();
    return status;
}
