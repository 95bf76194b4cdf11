// The module's exported entry points. None lets a C++ exception escape.
#include <windows.h>

#include "about/about_box.h"
#include "platform/com_server.h"
#include "server/context_menu_factory.h"
#include "server/work.h"

using namespace jex;

namespace {

HRESULT UpdateRegistration(bool doRegister) noexcept {
    work::StartUp();
    TContextMenuFactory* factory = ContextMenuFactory();
    if (!factory) return E_FAIL;
    return factory->UpdateRegistration(doRegister) ? S_OK : E_FAIL;
}

}  // namespace

extern "C" {

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    work::StartUp();
    TContextMenuFactory* factory = ContextMenuFactory();
    if (!factory || !IsEqualCLSID(classId, factory->ClassId())) return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(iid, ppv);
}

STDAPI DllCanUnloadNow() noexcept { return com_server::CanUnload() ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() noexcept { return UpdateRegistration(true); }

STDAPI DllUnregisterServer() noexcept { return UpdateRegistration(false); }

void CALLBACK ShowAboutBox(HWND, HINSTANCE, LPSTR, int) noexcept {
    try {
        work::StartUp();
        RunAboutBox();
    } catch (...) {
        // rundll32 is the host: nothing may escape into it.
    }
}

}  // extern "C"
