// The module's exported entry points. None lets a C++ exception escape.
#include <windows.h>
#include <shlobj.h>

#include "about/about_box.h"
#include "module/shared_state.h"
#include "platform/critical_errors.h"
#include "server/context_menu_factory.h"
#include "server/explorer_command_factory.h"
#include "server/start_up.h"

using namespace jex;

namespace {

HRESULT UpdateRegistration(bool doRegister, TRegistrationScope scope) noexcept {
    const TFailCriticalErrors noDiskBoxes;
    StartUpModule();
    TContextMenuFactory* factory = ContextMenuFactory();
    if (!factory) return E_FAIL;
    const HRESULT result = factory->UpdateRegistration(doRegister, scope);
    // Running shells pick the handler up (or drop it) without a restart.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return result;
}

// regsvr32 /i:user passes "user"; without a command line the registration is machine-wide.
bool ScopeFromCommandLine(const wchar_t* commandLine, TRegistrationScope& scope) noexcept {
    if (!commandLine || !*commandLine) {
        scope = TRegistrationScope::Machine;
        return true;
    }
    if (lstrcmpiW(commandLine, L"user") == 0) {
        scope = TRegistrationScope::User;
        return true;
    }
    return false;
}

}  // namespace

extern "C" {

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    StartUpModule();
    for (TClassFactory* factory : {static_cast<TClassFactory*>(ContextMenuFactory()), static_cast<TClassFactory*>(ExplorerCommandFactory())}) {
        if (factory && IsEqualCLSID(classId, factory->ClassId())) return factory->QueryInterface(iid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() noexcept { return CanUnloadNow() ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() noexcept { return UpdateRegistration(true, TRegistrationScope::Machine); }

STDAPI DllUnregisterServer() noexcept { return UpdateRegistration(false, TRegistrationScope::Machine); }

STDAPI DllInstall(BOOL install, PCWSTR commandLine) noexcept {
    TRegistrationScope scope;
    if (!ScopeFromCommandLine(commandLine, scope)) return E_INVALIDARG;
    return UpdateRegistration(install != FALSE, scope);
}

void CALLBACK ShowAboutBox(HWND, HINSTANCE, LPSTR, int) noexcept {
    const TFailCriticalErrors noDiskBoxes;
    try {
        StartUpModule();
        RunAboutBox();
    } catch (...) {
        // rundll32 is the host: nothing may escape into it.
    }
}

}  // extern "C"
