#pragma once
// Whether a path names a file or a folder, as its attributes tell. The path is taken as the
// system takes it: relative to the current folder, device names included.
#include <string>

namespace jex {

// Readable attributes without the directory bit.
bool FileExists(const std::wstring& path);
// Readable attributes with the directory bit.
bool FolderExists(const std::wstring& path);

}  // namespace jex
