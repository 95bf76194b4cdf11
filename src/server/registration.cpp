#include <windows.h>

#include <iterator>
#include <string>

#include "module/work.h"
#include "platform/registry.h"
#include "platform/result.h"
#include "server/context_menu_factory.h"

namespace jex {
namespace {

constexpr const char* ShellClasses[] = {"*", "Directory", "Directory\\Background", "Folder", "Drive", "Network"};
constexpr char ApprovedKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

constexpr char UserClassesKey[] = "Software\\Classes";

enum class RegistrationAction { Register, Unregister };

// The two roots one registration writes under.
struct RegistrationRoots {
    HKEY classes;
    HKEY approved;
};

HRESULT CreateStep(const RegistrationRoots& roots, const std::string& key, const char* valueName,
                   const std::string& text) noexcept {
    return registry::CreateKeyAndSetString(roots.classes, key, valueName, text);
}

void DeleteStep(const RegistrationRoots& roots, const std::string& key) noexcept {
    RegDeleteKeyA(roots.classes, key.c_str());
}

// The module's full path, in its short form when it has a space. A path too long for the
// buffer is refused rather than registered cut short.
HRESULT ModulePath(std::string& result) {
    char path[MAX_PATH + 1] = "";
    const DWORD pathLength = GetModuleFileNameA(work::ModuleInstance, path, MAX_PATH);
    if (pathLength == 0) return LastErrorResult();
    if (pathLength >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    result = path;
    if (result.find(' ') != std::string::npos) {
        char shortPath[MAX_PATH + 1] = "";
        const DWORD length = GetShortPathNameA(path, shortPath, MAX_PATH);
        if (length > 0 && length <= MAX_PATH) result = shortPath;
    }
    return S_OK;
}

bool IsNtFamily() noexcept {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

HRESULT RegisterHandlerKey(const RegistrationRoots& roots, const std::string& classKey, RegistrationAction action) {
    const std::string handlers = classKey + "\\shellex\\ContextMenuHandlers";
    switch (action) {
        case RegistrationAction::Register:
            RETURN_IF_FAILED(CreateStep(roots, classKey + "\\shellex", "", ""));
            RETURN_IF_FAILED(CreateStep(roots, handlers, "", ""));
            return CreateStep(roots, handlers + "\\Jex", "", ClassIdText);
        case RegistrationAction::Unregister:
            DeleteStep(roots, handlers + "\\Jex");
            return S_OK;
    }
    return S_OK;
}

HRESULT RegisterClass(const RegistrationRoots& roots) {
    const std::string classKey = std::string("CLSID\\") + ClassIdText;
    const std::string serverKey = classKey + "\\InprocServer32";
    // Read first: a path that cannot be registered leaves nothing behind.
    std::string modulePath;
    RETURN_IF_FAILED(ModulePath(modulePath));
    RETURN_IF_FAILED(CreateStep(roots, classKey, "", "Jex"));
    RETURN_IF_FAILED(CreateStep(roots, serverKey, "", modulePath));
    return CreateStep(roots, serverKey, "ThreadingModel", "Apartment");
}

void UnregisterClass(const RegistrationRoots& roots) {
    const std::string classKey = std::string("CLSID\\") + ClassIdText;
    DeleteStep(roots, classKey + "\\InprocServer32");
    DeleteStep(roots, classKey);
}

HRESULT RegisterApproved(const RegistrationRoots& roots) noexcept {
    return registry::CreateKeyAndSetString(roots.approved, ApprovedKey, ClassIdText, "Jex Menu Shell Extension");
}

HRESULT Register(const RegistrationRoots& roots) {
    RETURN_IF_FAILED(RegisterClass(roots));
    for (const char* shellClass : ShellClasses)
        RETURN_IF_FAILED(RegisterHandlerKey(roots, shellClass, RegistrationAction::Register));
    return IsNtFamily() ? RegisterApproved(roots) : S_OK;
}

void Unregister(const RegistrationRoots& roots) {
    for (auto shellClass = std::rbegin(ShellClasses); shellClass != std::rend(ShellClasses); ++shellClass)
        RegisterHandlerKey(roots, *shellClass, RegistrationAction::Unregister);
    UnregisterClass(roots);
}

HRESULT UpdateRoots(bool doRegister, const RegistrationRoots& roots) {
    if (doRegister) return Register(roots);
    Unregister(roots);
    return S_OK;
}

// The per-user classes key is created on registration; unregistration only opens it, and
// passes over one it cannot open as it passes over every key it cannot delete.
HRESULT UpdateUserRegistration(bool doRegister) {
    unique_hkey classes;
    const LSTATUS status =
        doRegister ? RegCreateKeyExA(HKEY_CURRENT_USER, UserClassesKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_READ | KEY_WRITE, nullptr, classes.put(), nullptr)
                   : RegOpenKeyExA(HKEY_CURRENT_USER, UserClassesKey, 0, KEY_READ | KEY_WRITE, classes.put());
    if (!doRegister && status != ERROR_SUCCESS) return S_OK;
    RETURN_IF_WIN32_ERROR(status);
    return UpdateRoots(doRegister, {classes.get(), HKEY_CURRENT_USER});
}

}  // namespace

HRESULT TContextMenuFactory::UpdateRegistration(bool doRegister) noexcept {
    return UpdateRegistration(doRegister, RegistrationScope::Machine);
}

HRESULT TContextMenuFactory::UpdateRegistration(bool doRegister, RegistrationScope scope) noexcept {
    return NoThrowCall([&] {
        if (scope == RegistrationScope::User) return UpdateUserRegistration(doRegister);
        return UpdateRoots(doRegister, {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE});
    });
}

}  // namespace jex
