#include "platform/item_list.h"

#include <cstring>

namespace jex {

std::wstring FileSystemPathOf(PCIDLIST_ABSOLUTE list) {
    // SHGetPathFromIDListW fills a buffer of MAX_PATH characters: a longer path would fail.
    unique_task_text name;
    if (!list || FAILED(SHGetNameFromIDList(list, SIGDN_FILESYSPATH, name.put())) || !name) return {};
    return name.get();
}

std::wstring ItemListKey(PCUIDLIST_ABSOLUTE list) {
    const UINT size = ILGetSize(list);
    std::wstring key((size + 1) / sizeof(wchar_t), L'\0');
    std::memcpy(key.data(), list, size);
    return key;
}

}  // namespace jex
