/*
 * Loads the menu's folder section settings from the registry into the shared state.
 */
#include "sources/section_settings.h"

#include <algorithm>

#include "module/shared_state.h"
#include "platform/registry.h"

namespace jex {

void LoadFolderSectionSettings(HKEY settings) {
    // Defaults come first, so a null key or an unreadable value leaves them in place.
    ForgetFolderSectionSettings();
    if (!settings) return;
    DWORD value = 0;
    if (registry::ReadDword(settings, L"Open Folders", value)) shared::OpenFolders = value != 0;
    // A stored 200 becomes 50.
    if (registry::ReadDword(settings, L"Recent Folders", value)) shared::RecentFolders = std::min(value, MostRecentFolders);
}

void ForgetFolderSectionSettings() noexcept {
    shared::OpenFolders = shared::DefaultOpenFolders;
    shared::RecentFolders = shared::DefaultRecentFolders;
}

}  // namespace jex
