#include "sources/folder_entry.h"

#include <algorithm>
#include <string_view>

#include "platform/wide_text.h"

namespace jex {
namespace {

std::wstring_view WithoutTrailingBackslash(std::wstring_view path) {
    if (path.size() > 1 && path.back() == L'\\') path.remove_suffix(1);
    return path;
}

bool SameFolder(std::wstring_view left, std::wstring_view right) {
    return SameNameIgnoringCase(WithoutTrailingBackslash(left), WithoutTrailingBackslash(right));
}

}  // namespace

bool HoldsFolder(const TFolderPaths& paths, const std::wstring& folder) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::wstring& path) { return SameFolder(path, folder); });
}

bool HoldsFolder(const TFolderList& list, const std::wstring& folder) {
    return std::any_of(list.begin(), list.end(), [&](const TFolderEntry& entry) { return SameFolder(entry.Path, folder); });
}

}  // namespace jex
