#include <windows.h>

#include <iterator>
#include <string>

#include "platform/registry.h"
#include "server/context_menu_factory.h"
#include "server/work.h"

namespace jex {
namespace {

constexpr const char* ShellClasses[] = {"*", "Directory", "Directory\\Background", "Folder", "Drive", "Network"};
constexpr char ApprovedKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

enum class RegistrationAction { Register, Unregister };

bool CreateStep(const std::string& key, const char* valueName, const std::string& text) noexcept {
    return registry::CreateKeyAndSetString(HKEY_CLASSES_ROOT, key, valueName, text);
}

void DeleteStep(const std::string& key) noexcept { RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str()); }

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

bool RegisterHandlerKey(const std::string& classKey, RegistrationAction action) {
    const std::string handlers = classKey + "\\shellex\\ContextMenuHandlers";
    switch (action) {
        case RegistrationAction::Register:
            return CreateStep(classKey + "\\shellex", "", "") && CreateStep(handlers, "", "") &&
                   CreateStep(handlers + "\\Jex", "", ClassIdText);
        case RegistrationAction::Unregister:
            DeleteStep(handlers + "\\Jex");
            return true;
    }
    return true;
}

bool RegisterClass() {
    const std::string classKey = std::string("CLSID\\") + ClassIdText;
    const std::string serverKey = classKey + "\\InprocServer32";
    return CreateStep(classKey, "", "Jex") && CreateStep(serverKey, "", ModulePath()) &&
           CreateStep(serverKey, "ThreadingModel", "Apartment");
}

void UnregisterClass() {
    const std::string classKey = std::string("CLSID\\") + ClassIdText;
    DeleteStep(classKey + "\\InprocServer32");
    DeleteStep(classKey);
}

bool RegisterApproved() noexcept {
    return registry::CreateKeyAndSetString(HKEY_LOCAL_MACHINE, ApprovedKey, ClassIdText, "Jex Menu Shell Extension");
}

bool Register() {
    if (!RegisterClass()) return false;
    for (const char* shellClass : ShellClasses)
        if (!RegisterHandlerKey(shellClass, RegistrationAction::Register)) return false;
    return !IsNtFamily() || RegisterApproved();
}

void Unregister() {
    for (auto shellClass = std::rbegin(ShellClasses); shellClass != std::rend(ShellClasses); ++shellClass)
        RegisterHandlerKey(*shellClass, RegistrationAction::Unregister);
    UnregisterClass();
}

}  // namespace

bool TContextMenuFactory::UpdateRegistration(bool doRegister) noexcept {
    try {
        if (doRegister) return Register();
        Unregister();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace jex
