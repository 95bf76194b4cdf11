#include "jex_module.h"

namespace jex::test {
namespace {

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

std::string BinaryFolder() {
    char path[MAX_PATH + 1] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string BuiltModulePath() { return BinaryFolder() + "jex.dll"; }

std::string RegisteredModulePath(const std::string& path) {
    if (path.find(' ') == std::string::npos) return path;
    char shortPath[MAX_PATH + 1] = "";
    const DWORD length = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    return length > 0 && length <= MAX_PATH ? std::string(shortPath, length) : std::string();
}

TJexModule::TJexModule(const std::string& path) : TJexModule(LoadLibraryA(path.c_str())) {}
TJexModule::TJexModule(const std::wstring& path) : TJexModule(LoadLibraryW(path.c_str())) {}

TJexModule::TJexModule(HMODULE module) : module_(module) {
    getClassObject_ = Export<TGetClassObjectFn>(module_.get(), "DllGetClassObject");
    canUnloadNow_ = Export<TPlainExportFn>(module_.get(), "DllCanUnloadNow");
    registerServer_ = Export<TPlainExportFn>(module_.get(), "DllRegisterServer");
    unregisterServer_ = Export<TPlainExportFn>(module_.get(), "DllUnregisterServer");
}

TJexModule::~TJexModule() {
    const HMODULE module = module_.release();
    if (!module) return;
    FreeLibrary(module);
    // A worker of the module gives its reference back as it ends, a moment after the call that
    // started it returned. A load before then would find this instance, started up for what came
    // before. A pinned module stays: the wait then ends after 5 s.
    HMODULE mapped = nullptr;
    for (int i = 0; i < 500; ++i) {
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(module), &mapped))
            return;
        Sleep(10);
    }
}

bool TJexModule::loaded() const noexcept {
    return getClassObject_ && canUnloadNow_ && registerServer_ && unregisterServer_;
}

HRESULT TJexModule::GetClassObject(REFCLSID classId, REFIID iid, void** ppv) const {
    return getClassObject_ ? getClassObject_(classId, iid, ppv) : E_UNEXPECTED;
}
HRESULT TJexModule::CanUnloadNow() const { return canUnloadNow_ ? canUnloadNow_() : E_UNEXPECTED; }
HRESULT TJexModule::RegisterServer() const { return registerServer_ ? registerServer_() : E_UNEXPECTED; }
HRESULT TJexModule::UnregisterServer() const { return unregisterServer_ ? unregisterServer_() : E_UNEXPECTED; }

}  // namespace jex::test
