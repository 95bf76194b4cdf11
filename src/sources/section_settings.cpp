#include "sources/section_settings.h"

#include <algorithm>

#include "module/work.h"
#include "platform/registry.h"

namespace jex {

void LoadFolderSectionSettings() {
    ForgetFolderSectionSettings();
    if (const unique_hkey key = registry::OpenForRead(HKEY_CURRENT_USER, "SOFTWARE\\Jex")) {
        DWORD value = 0;
        if (registry::ReadDword(key.get(), L"Open Folders", value)) work::OpenFolders = value != 0;
        if (registry::ReadDword(key.get(), L"Recent Folders", value)) work::RecentFolders = std::min(value, MostRecentFolders);
    }
}

void ForgetFolderSectionSettings() noexcept {
    work::OpenFolders = work::DefaultOpenFolders;
    work::RecentFolders = work::DefaultRecentFolders;
}

}  // namespace jex
