#include "sources/section_settings.h"

#include <algorithm>

#include "module/shared_state.h"
#include "platform/registry.h"

namespace jex {

void LoadFolderSectionSettings() {
    ForgetFolderSectionSettings();
    if (const unique_hkey key = registry::OpenForRead(HKEY_CURRENT_USER, "SOFTWARE\\Jex")) {
        DWORD value = 0;
        if (registry::ReadDword(key.get(), L"Open Folders", value)) shared::OpenFolders = value != 0;
        if (registry::ReadDword(key.get(), L"Recent Folders", value)) shared::RecentFolders = std::min(value, MostRecentFolders);
    }
}

void ForgetFolderSectionSettings() noexcept {
    shared::OpenFolders = shared::DefaultOpenFolders;
    shared::RecentFolders = shared::DefaultRecentFolders;
}

}  // namespace jex
