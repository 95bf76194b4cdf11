#include "platform/registry.h"

#include <algorithm>
#include <vector>

#include "platform/result.h"

namespace jex::registry {

unique_hkey OpenForRead(HKEY root, const char* path) noexcept {
    unique_hkey key;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) key.reset();
    return key;
}

bool ReadWideString(HKEY key, const wchar_t* name, std::wstring& text) {
    // Each query is a round trip to the registry's server: a value that fits the first
    // buffer is read with one, a longer one with one more at the size it gave.
    std::vector<wchar_t> buffer(MAX_PATH + 2, L'\0');
    for (;;) {
        DWORD type = 0;
        DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
        if (status == ERROR_MORE_DATA) {
            buffer.assign(size / sizeof(wchar_t) + 2, L'\0');
            continue;
        }
        if (status != ERROR_SUCCESS) return false;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
        // A value stored without its terminating null ends at its size.
        buffer[std::min<size_t>(size / sizeof(wchar_t), buffer.size() - 1)] = L'\0';
        text.assign(buffer.data());
        return true;
    }
}

bool ReadDword(HKEY key, const wchar_t* name, DWORD& value) noexcept {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS) return false;
    if (type != REG_DWORD || size != sizeof data) return false;
    value = data;
    return true;
}

HRESULT CreateKeyAndSetString(HKEY root, const wchar_t* path, const wchar_t* name, const wchar_t* text) noexcept {
    unique_hkey key;
    RETURN_IF_WIN32_ERROR(RegCreateKeyExW(root, path, 0, const_cast<wchar_t*>(L""), REG_OPTION_NON_VOLATILE,
                                          KEY_READ | KEY_WRITE, nullptr, key.put(), nullptr));
    return HRESULT_FROM_WIN32(RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                             static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))));
}

}  // namespace jex::registry
