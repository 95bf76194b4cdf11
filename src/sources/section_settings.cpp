#include "sources/section_settings.h"

#include <shlobj.h>

#include <algorithm>

#include "module/work.h"
#include "platform/registry.h"

namespace jex {

namespace {

std::wstring RecentFolderPlace() {
    std::wstring folder;
    PWSTR path = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Recent, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) folder = path;
    CoTaskMemFree(path);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

}  // namespace

void LoadFolderSectionSettings() {
    ForgetFolderSectionSettings();
    if (const unique_hkey key = registry::OpenForRead(HKEY_CURRENT_USER, "SOFTWARE\\Jex")) {
        DWORD value = 0;
        if (registry::ReadDword(key.get(), L"Open Folders", value)) work::OpenFolders = value != 0;
        if (registry::ReadDword(key.get(), L"Recent Folders", value)) work::RecentFolders = std::min(value, MostRecentFolders);
    }
    if (work::RecentFolders > 0) work::RecentFolder = RecentFolderPlace();
}

void ForgetFolderSectionSettings() noexcept {
    work::OpenFolders = work::DefaultOpenFolders;
    work::RecentFolders = work::DefaultRecentFolders;
    work::RecentFolder.clear();
}

}  // namespace jex
