#include <windows.h>

#include <iterator>
#include <string>

#include "module/work.h"
#include "platform/registry.h"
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

bool CreateStep(const RegistrationRoots& roots, const std::string& key, const char* valueName,
                const std::string& text) noexcept {
    return registry::CreateKeyAndSetString(roots.classes, key, valueName, text);
}

void DeleteStep(const RegistrationRoots& roots, const std::string& key) noexcept {
    RegDeleteKeyA(roots.classes, key.c_str());
}

std::string ModulePath() {
    char path[MAX_PATH + 1] = "";
    GetModuleFileNameA(work::ModuleInstance, path, MAX_PATH);
    std::string result = path;
    if (result.find(' ') != std::string::npos) {
        char shortPath[MAX_PATH + 1] = "";
        const DWORD length = GetShortPathNameA(path, shortPath, MAX_PATH);
        if (length > 0 && length <= MAX_PATH) result = shortPath;
    }
    return result;
}

bool IsNtFamily() noexcept {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool RegisterHandlerKey(const RegistrationRoots& roots, const std::string& classKey, RegistrationAction action) {
    const std::string handlers = classKey + "\\shellex\\ContextMenuHandlers";
    switch (action) {
        case RegistrationAction::Register:
            return CreateStep(roots, classKey + "\\shellex", "", "") && CreateStep(roots, handlers, "", "") &&
                   CreateStep(roots, handlers + "\\Jex", "", ClassIdText);
        case RegistrationAction::Unregister:
            DeleteStep(roots, handlers + "\\Jex");
            return true;
    }
    return true;
}

bool RegisterClass(const RegistrationRoots& roots) {
    const std::string classKey = std::string("CLSID\\") + ClassIdText;
    const std::string serverKey = classKey + "\\InprocServer32";
    return CreateStep(roots, classKey, "", "Jex") && CreateStep(roots, serverKey, "", ModulePath()) &&
           CreateStep(roots, serverKey, "ThreadingModel", "Apartment");
}

void UnregisterClass(const RegistrationRoots& roots) {
    const std::string classKey = std::string("CLSID\\") + ClassIdText;
    DeleteStep(roots, classKey + "\\InprocServer32");
    DeleteStep(roots, classKey);
}

bool RegisterApproved(const RegistrationRoots& roots) noexcept {
    return registry::CreateKeyAndSetString(roots.approved, ApprovedKey, ClassIdText, "Jex Menu Shell Extension");
}

bool Register(const RegistrationRoots& roots) {
    if (!RegisterClass(roots)) return false;
    for (const char* shellClass : ShellClasses)
        if (!RegisterHandlerKey(roots, shellClass, RegistrationAction::Register)) return false;
    return !IsNtFamily() || RegisterApproved(roots);
}

void Unregister(const RegistrationRoots& roots) {
    for (auto shellClass = std::rbegin(ShellClasses); shellClass != std::rend(ShellClasses); ++shellClass)
        RegisterHandlerKey(roots, *shellClass, RegistrationAction::Unregister);
    UnregisterClass(roots);
}

bool UpdateRoots(bool doRegister, const RegistrationRoots& roots) {
    if (doRegister) return Register(roots);
    Unregister(roots);
    return true;
}

// The per-user classes key is created on registration; unregistration only opens it, and a
// missing one leaves nothing to remove.
bool UpdateUserRegistration(bool doRegister) {
    unique_hkey classes;
    const LSTATUS status =
        doRegister ? RegCreateKeyExA(HKEY_CURRENT_USER, UserClassesKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_READ | KEY_WRITE, nullptr, classes.put(), nullptr)
                   : RegOpenKeyExA(HKEY_CURRENT_USER, UserClassesKey, 0, KEY_READ | KEY_WRITE, classes.put());
    if (status != ERROR_SUCCESS) return !doRegister;
    return UpdateRoots(doRegister, {classes.get(), HKEY_CURRENT_USER});
}

}  // namespace

bool TContextMenuFactory::UpdateRegistration(bool doRegister) noexcept {
    return UpdateRegistration(doRegister, RegistrationScope::Machine);
}

bool TContextMenuFactory::UpdateRegistration(bool doRegister, RegistrationScope scope) noexcept {
    try {
        if (scope == RegistrationScope::User) return UpdateUserRegistration(doRegister);
        return UpdateRoots(doRegister, {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE});
    } catch (...) {
        return false;
    }
}

}  // namespace jex
