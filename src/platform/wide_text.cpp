#include "platform/wide_text.h"

#include <windows.h>

namespace jex {

std::wstring WidenAnsi(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (count <= 0) return {};
    std::wstring wide(static_cast<size_t>(count), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), count) != count) return {};
    return wide;
}

bool NarrowToAnsiExactly(std::wstring_view text, std::string& ansi) {
    ansi.clear();
    if (text.empty()) return true;
    const int size = static_cast<int>(text.size());
    BOOL defaulted = FALSE;
    const int count = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0, nullptr, &defaulted);
    if (count <= 0 || defaulted) return false;
    std::string narrow(static_cast<size_t>(count), '\0');
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, narrow.data(), count, nullptr, &defaulted) !=
            count ||
        defaulted)
        return false;
    // Some code pages convert without reporting a default; the round trip tells.
    if (WidenAnsi(narrow) != text) return false;
    ansi = std::move(narrow);
    return true;
}

std::wstring LiteralPath(const std::wstring& path) {
    if (StartsWithDriveRoot(path)) return L"\\\\?\\" + path;
    if (StartsWithUncPrefix(path)) return L"\\\\?\\UNC\\" + path.substr(2);
    return path;
}

std::wstring LongPathForm(const std::wstring& path) { return path.size() < MAX_PATH ? path : LiteralPath(path); }

bool NamesDevice(std::wstring_view fileName) {
    std::wstring_view stem = fileName.substr(0, fileName.find(L'.'));
    while (!stem.empty() && (stem.back() == L' ' || stem.back() == L':')) stem.remove_suffix(1);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (SameNameIgnoringCase(stem, device)) return true;
    }
    if (stem.size() != 4) return false;
    const bool numbered = SameNameIgnoringCase(stem.substr(0, 3), L"COM") || SameNameIgnoringCase(stem.substr(0, 3), L"LPT");
    return numbered && stem[3] >= L'1' && stem[3] <= L'9';
}

bool SameNameIgnoringCase(std::wstring_view left, std::wstring_view right) noexcept {
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(), static_cast<int>(right.size()),
                                TRUE) == CSTR_EQUAL;
}

bool TNameIgnoringCaseLess::operator()(std::wstring_view left, std::wstring_view right) const noexcept {
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(), static_cast<int>(right.size()),
                                TRUE) == CSTR_LESS_THAN;
}

bool StartsWithDriveRoot(std::wstring_view path) noexcept {
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') return false;
    const wchar_t letter = path[0] & ~0x20;
    return letter >= L'A' && letter <= L'Z';
}

bool StartsWithUncPrefix(std::wstring_view path) noexcept {
    return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\' && path[2] != L'?' && path[2] != L'.';
}

std::wstring DriveRootOf(std::wstring_view path) {
    if (!StartsWithDriveRoot(path)) return {};
    return {static_cast<wchar_t>(path[0] & ~0x20), L':', L'\\'};
}

}  // namespace jex
