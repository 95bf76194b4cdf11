#pragma once

#include <windows.h>

namespace jex {

// The most recent folders a menu lists, whatever the setting asks for.
constexpr DWORD MostRecentFolders = 50;

// Reads "Open Folders" and "Recent Folders" of the settings key (OpenSettingsKey; null: missing)
// once per load into shared::OpenFolders and shared::RecentFolders; a missing value, or one of
// another type than REG_DWORD, leaves its default.
void LoadFolderSectionSettings(HKEY settings);
// Back to the defaults (at shutdown).
void ForgetFolderSectionSettings() noexcept;

}  // namespace jex
