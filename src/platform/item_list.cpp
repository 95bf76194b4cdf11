#include "platform/item_list.h"

namespace jex {

std::wstring FileSystemPathOf(PCIDLIST_ABSOLUTE list) {
    // SHGetPathFromIDListW fills a buffer of MAX_PATH characters: a longer path would fail.
    unique_task_text name;
    if (!list || FAILED(SHGetNameFromIDList(list, SIGDN_FILESYSPATH, name.put())) || !name) return {};
    return name.get();
}

}  // namespace jex
