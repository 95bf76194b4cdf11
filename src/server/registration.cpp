#include <windows.h>

#include <cwchar>
#include <initializer_list>
#include <iterator>

#include "module/shared_state.h"
#include "platform/registry.h"
#include "platform/result.h"
#include "server/context_menu_factory.h"

namespace jex {
namespace {

constexpr const wchar_t* ShellClasses[] = {L"*", L"Directory", L"Directory\\Background", L"Folder", L"Drive", L"Network"};
constexpr wchar_t ApprovedKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

constexpr wchar_t UserClassesKey[] = L"Software\\Classes";

enum class TRegistrationAction { Register, Unregister };

// The two roots one registration writes under.
struct TRegistrationRoots {
    HKEY Classes;
    HKEY Approved;
};

// A key's path joined from its parts; the longest the registration names has 59 characters.
class TKeyPath {
public:
    TKeyPath(std::initializer_list<const wchar_t*> parts) noexcept {
        for (const wchar_t* part : parts)
            for (; *part && length_ + 1 < std::size(text_); ++part) text_[length_++] = *part;
        text_[length_] = L'\0';
    }
    operator const wchar_t*() const noexcept { return text_; }

private:
    wchar_t text_[128];
    size_t length_ = 0;
};

HRESULT CreateStep(const TRegistrationRoots& roots, const wchar_t* key, const wchar_t* valueName,
                   const wchar_t* text) noexcept {
    return registry::CreateKeyAndSetString(roots.Classes, key, valueName, text);
}

void DeleteStep(const TRegistrationRoots& roots, const wchar_t* key) noexcept { RegDeleteKeyW(roots.Classes, key); }

// The module's full path, in its short form when it has a space. A path too long for the
// buffer is refused rather than registered cut short.
HRESULT ModulePath(wchar_t (&path)[MAX_PATH + 1]) noexcept {
    const DWORD pathLength = GetModuleFileNameW(shared::ModuleInstance, path, MAX_PATH);
    if (pathLength == 0) return LastErrorResult();
    if (pathLength >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    if (std::wcschr(path, L' ')) {
        wchar_t shortPath[MAX_PATH + 1] = L"";
        const DWORD length = GetShortPathNameW(path, shortPath, MAX_PATH);
        if (length > 0 && length < MAX_PATH) std::wmemcpy(path, shortPath, length + 1);
    }
    return S_OK;
}

// The module runs on the NT family only, but a version lie (Wine's version of a program, a
// compatibility mode) can report the 9x family to the registering program.
bool IsNtFamily() noexcept {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    return GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

HRESULT RegisterHandlerKey(const TRegistrationRoots& roots, const wchar_t* classKey, TRegistrationAction action) noexcept {
    const TKeyPath handlers{classKey, L"\\shellex\\ContextMenuHandlers"};
    const TKeyPath handler{handlers, L"\\Jex"};
    switch (action) {
        case TRegistrationAction::Register:
            RETURN_IF_FAILED(CreateStep(roots, TKeyPath{classKey, L"\\shellex"}, L"", L""));
            RETURN_IF_FAILED(CreateStep(roots, handlers, L"", L""));
            return CreateStep(roots, handler, L"", ClassIdWideText);
        case TRegistrationAction::Unregister:
            DeleteStep(roots, handler);
            return S_OK;
    }
    return S_OK;
}

HRESULT RegisterClass(const TRegistrationRoots& roots) noexcept {
    const TKeyPath classKey{L"CLSID\\", ClassIdWideText};
    const TKeyPath serverKey{classKey, L"\\InprocServer32"};
    // Read first: a path that cannot be registered leaves nothing behind.
    wchar_t modulePath[MAX_PATH + 1] = L"";
    RETURN_IF_FAILED(ModulePath(modulePath));
    RETURN_IF_FAILED(CreateStep(roots, classKey, L"", L"Jex"));
    RETURN_IF_FAILED(CreateStep(roots, serverKey, L"", modulePath));
    return CreateStep(roots, serverKey, L"ThreadingModel", L"Apartment");
}

void UnregisterClass(const TRegistrationRoots& roots) noexcept {
    const TKeyPath classKey{L"CLSID\\", ClassIdWideText};
    DeleteStep(roots, TKeyPath{classKey, L"\\InprocServer32"});
    DeleteStep(roots, classKey);
}

HRESULT RegisterApproved(const TRegistrationRoots& roots) noexcept {
    return registry::CreateKeyAndSetString(roots.Approved, ApprovedKey, ClassIdWideText, L"Jex Menu Shell Extension");
}

HRESULT Register(const TRegistrationRoots& roots) noexcept {
    RETURN_IF_FAILED(RegisterClass(roots));
    for (const wchar_t* shellClass : ShellClasses)
        RETURN_IF_FAILED(RegisterHandlerKey(roots, shellClass, TRegistrationAction::Register));
    return IsNtFamily() ? RegisterApproved(roots) : S_OK;
}

void Unregister(const TRegistrationRoots& roots) noexcept {
    for (auto shellClass = std::rbegin(ShellClasses); shellClass != std::rend(ShellClasses); ++shellClass)
        RegisterHandlerKey(roots, *shellClass, TRegistrationAction::Unregister);
    UnregisterClass(roots);
}

HRESULT UpdateRoots(bool doRegister, const TRegistrationRoots& roots) noexcept {
    if (doRegister) return Register(roots);
    Unregister(roots);
    return S_OK;
}

// The per-user classes key is created on registration; unregistration only opens it, and
// passes over one it cannot open as it passes over every key it cannot delete.
HRESULT UpdateUserRegistration(bool doRegister) noexcept {
    unique_hkey classes;
    const LSTATUS status =
        doRegister ? RegCreateKeyExW(HKEY_CURRENT_USER, UserClassesKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_READ | KEY_WRITE, nullptr, classes.put(), nullptr)
                   : RegOpenKeyExW(HKEY_CURRENT_USER, UserClassesKey, 0, KEY_READ | KEY_WRITE, classes.put());
    if (!doRegister && status != ERROR_SUCCESS) return S_OK;
    RETURN_IF_WIN32_ERROR(status);
    return UpdateRoots(doRegister, {classes.get(), HKEY_CURRENT_USER});
}

}  // namespace

HRESULT TContextMenuFactory::UpdateRegistration(bool doRegister, TRegistrationScope scope) noexcept {
    return NoThrowCall([&] {
        if (scope == TRegistrationScope::User) return UpdateUserRegistration(doRegister);
        return UpdateRoots(doRegister, {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE});
    });
}

}  // namespace jex
