// Stand-in for the Create Shortcut wizard: "rundll32 appwiz.cpl,NewLinkHere FOLDER" shows a
// "Create Shortcut" dialog that asks for a location, then for a name, and saves the shortcut
// into FOLDER through IShellLinkA. Tests set JEX_WIZARD_MODE to make it misbehave:
// "absent" shows nothing, "background" never takes the foreground (a decoy window does).
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>

#include "platform/com_ptr.h"
#include "resource.h"

namespace {

constexpr UINT_PTR GiveUpTimer = 1;
constexpr UINT GiveUpAfter = 120000;  // a stand-in left behind by a failed test closes itself

HINSTANCE instance = nullptr;

struct TWizard {
    std::string Folder;
    std::string Target;
    bool Naming = false;
    bool Background = false;
};

std::string Mode() {
    char value[32] = {};
    GetEnvironmentVariableA("JEX_WIZARD_MODE", value, sizeof(value));
    return value;
}

std::string ItemText(HWND dialog, int id) {
    char text[MAX_PATH * 2] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

// The wizard accepts a location in double quotes, as typed for paths with spaces.
std::string Unquoted(std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

std::string SuggestedName(std::string target) {
    while (target.size() > 1 && target.back() == '\\') target.pop_back();
    std::string name = PathFindFileNameA(target.c_str());
    std::string clean;
    for (char c : name)
        if (c != ':' && c != '\\') clean += c;
    return clean.empty() ? "Shortcut" : clean;
}

bool SaveShortcut(const std::string& target, const std::string& path) {
    jex::com_ptr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())))
        return false;
    if (FAILED(link->SetPath(target.c_str()))) return false;
    jex::com_ptr<IPersistFile> file;
    if (FAILED(link.query_to(IID_IPersistFile, file))) return false;
    wchar_t widePath[MAX_PATH * 2] = {};
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath, MAX_PATH * 2)) return false;
    return SUCCEEDED(file->Save(widePath, TRUE));
}

void ShowNamePage(HWND dialog, TWizard& wizard, const std::string& received) {
    wizard.Naming = true;
    for (int id : {IDC_LOCATION_LABEL, IDC_LOCATION}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    for (int id : {IDC_NAME_LABEL, IDC_NAME, IDC_RECEIVED}) ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
    SetDlgItemTextA(dialog, IDC_RECEIVED, received.c_str());
    SetDlgItemTextA(dialog, IDC_NAME, SuggestedName(wizard.Target).c_str());
    SetDlgItemTextA(dialog, IDOK, "Finish");
    SetFocus(GetDlgItem(dialog, IDC_NAME));
    SendDlgItemMessageA(dialog, IDC_NAME, EM_SETSEL, 0, -1);
}

void Next(HWND dialog, TWizard& wizard) {
    if (!wizard.Naming) {
        const std::string received = ItemText(dialog, IDC_LOCATION);
        wizard.Target = Unquoted(received);
        if (wizard.Target.empty()) return;
        ShowNamePage(dialog, wizard, received);
        return;
    }
    const std::string name = ItemText(dialog, IDC_NAME);
    if (name.empty()) return;
    if (SaveShortcut(wizard.Target, wizard.Folder + name + ".lnk")) DestroyWindow(dialog);
}

INT_PTR CALLBACK WizardProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* wizard = reinterpret_cast<TWizard*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            SetTimer(dialog, GiveUpTimer, GiveUpAfter, nullptr);
            // TRUE would give the dialog the focus, and with it the foreground.
            return !reinterpret_cast<TWizard*>(lParam)->Background;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK && wizard) Next(dialog, *wizard);
            if (LOWORD(wParam) == IDCANCEL) DestroyWindow(dialog);
            return TRUE;
        case WM_TIMER:
        case WM_CLOSE:
            DestroyWindow(dialog);
            return TRUE;
        case WM_DESTROY:
            PostQuitMessage(0);
            return TRUE;
        default:
            return FALSE;
    }
}

// A window of the wizard's process that takes the foreground in the wizard's place.
HWND ShowDecoy() {
    HWND decoy = CreateWindowExA(0, "Static", "Create Shortcut decoy", WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 300,
                                 200, 80, nullptr, nullptr, instance, nullptr);
    SetForegroundWindow(decoy);
    return decoy;
}

void RunWizard(const std::string& folder) {
    const std::string mode = Mode();
    if (mode == "absent") return;
    TWizard wizard{folder, {}, false, mode == "background"};
    HWND decoy = wizard.Background ? ShowDecoy() : nullptr;
    HWND dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_CREATE_SHORTCUT), nullptr, WizardProc,
                                     reinterpret_cast<LPARAM>(&wizard));
    if (dialog && wizard.Background) {
        ShowWindow(dialog, SW_SHOWNOACTIVATE);
        SetForegroundWindow(decoy);
    } else if (dialog) {
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
    }
    MSG msg;
    while (dialog && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (IsWindow(dialog) && IsDialogMessageA(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (decoy) DestroyWindow(decoy);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) instance = module;
    return TRUE;
}

extern "C" void CALLBACK NewLinkHere(HWND, HINSTANCE, LPSTR commandLine, int) {
    try {
        std::string folder = commandLine ? commandLine : "";
        folder.erase(0, folder.find_first_not_of(' '));
        if (!folder.empty() && folder.back() != '\\') folder += '\\';
        const HRESULT com = CoInitialize(nullptr);
        RunWizard(folder);
        if (SUCCEEDED(com)) CoUninitialize();
    } catch (...) {
    }
}
