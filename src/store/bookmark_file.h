#pragma once
// The files of the bookmarks folder, each looked at and read through its literal path, so that
// a device name such as "aux.lnk" is the file and never the device.
#include <windows.h>

#include <optional>
#include <string>

#include "module/shared_state.h"

namespace jex {

// A file or a group below the bookmarks folder, by its name there ("Work\Docs.lnk").
inline std::wstring BookmarksFolderPath(const std::wstring& name) { return shared::BookmarksFolder + name; }

bool BookmarkFileExists(const std::wstring& path);

// A shortcut file's bytes, from its start. TooLarge when the file is larger than any shell link
// the module accepts, which is read no further. The size the folder's scan saw, when given,
// spares asking the file's size while the file still has it.
enum class TFileRead : unsigned char { Read, TooLarge, Failed };
TFileRead ReadOpenBookmarkFile(HANDLE file, std::string& bytes, std::optional<ULONGLONG> scannedSize = std::nullopt);
// The same through the file's path; bytes are empty unless the file was read.
TFileRead ReadBookmarkFileBytes(const std::wstring& path, std::string& bytes, std::optional<ULONGLONG> scannedSize = std::nullopt);
// True when ReadBookmarkFileBytes read the file.
bool ReadBookmarkFile(const std::wstring& path, std::string& bytes, std::optional<ULONGLONG> scannedSize = std::nullopt);

}  // namespace jex
