#pragma once
// Short (8.3) forms of paths, and when two paths surely have different ones without asking.
#include <windows.h>

#include <string>
#include <string_view>

namespace jex {

std::wstring ShortPath(const std::wstring& path);
// True only when ShortPath(path) cannot equal ShortPath(other), decided from the strings and
// at most one FindFirstFileW; false means "ask ShortPath".
// A caller that asks about many paths of one folder in one go may pass the last look-up, so
// that the same entry is not looked up again.
struct TShortFormLookup {
    std::wstring Path;
    bool Found = false;
    std::wstring LongName;
    std::wstring ShortName;
};
bool ShortFormsSurelyDiffer(const std::wstring& path, const std::wstring& other, TShortFormLookup* last = nullptr);
// True only when the names the two paths end with (before one trailing backslash) cannot be
// names of one entry, decided from the strings alone: then ShortFormsSurelyDiffer holds too.
bool LastNamesSurelyDiffer(std::wstring_view path, std::wstring_view other) noexcept;

}  // namespace jex
