#pragma once
// What the bookmark shortcuts of this process read as, so that a menu reads only the
// shortcuts that changed since the last one.
#include <windows.h>

#include <string>
#include <vector>

#include "store/shortcut_files.h"

namespace jex {

// A file as the folder's scan finds it; a change of size or write time means a new reading.
struct TShortcutFile {
    std::wstring FileName;
    ULONGLONG Size = 0;
    FILETIME LastWrite = {};
};

// The same file as the scan found it before: same name, size and write time.
bool SameShortcutFile(const TShortcutFile& left, const TShortcutFile& right) noexcept;

// The reading of each file of the scan (in its order), from the cache where the file's name,
// size and write time are unchanged, read now otherwise. The cache keeps this scan's files
// only. Safe to call from several threads.
std::vector<TShortcutReading> ReadBookmarkShortcuts(const std::vector<TShortcutFile>& files);
// Empties the cache (at shutdown, and for tests).
void ForgetShortcutReadings() noexcept;
// How many files ReadBookmarkShortcuts has read rather than taken from the cache.
unsigned long ShortcutReadCount() noexcept;

}  // namespace jex
