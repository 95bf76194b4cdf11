#pragma once
// What the shortcuts of a folder read as, so that a menu reads only the shortcuts that changed
// since the last one.
#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "store/shortcut_files.h"

namespace jex {

// A file as the folder's scan finds it; a change of size or write time means a new reading.
struct TShortcutFile {
    std::wstring FileName;
    ULONGLONG Size = 0;
    FILETIME LastWrite = {};
    DWORD Attributes = 0;
    // Reading it may have to wait for the network: its content is not on this machine, or its
    // name is a link.
    bool ReadOffThread = false;
};

// The same file as the scan found it before: same name, size and write time.
bool SameShortcutFile(const TShortcutFile& left, const TShortcutFile& right) noexcept;

// The readings of the shortcut files of one scan: of one folder, or of a tree of folders whose
// file names hold their subfolders. It keeps the files of the latest scan only. Safe to use
// from several threads.
class TShortcutCache {
public:
    // Not inline: every cache is a static object, made by a call from its object's start-up
    // code rather than by a copy of the map's set-up there.
    TShortcutCache() noexcept;
    TShortcutCache(const TShortcutCache&) = delete;
    TShortcutCache& operator=(const TShortcutCache&) = delete;

    // The reading of each file (in the scan's order): from the cache where its name, size and
    // write time are unchanged, read now otherwise. Files to be read off the thread are read on
    // worker threads until the tick count until; one not read by then, or still being read for
    // an earlier scan, reads as not read (BytesRead false), as does one that could not be read.
    // Such readings are never kept: the next scan reads those files again.
    std::vector<TShortcutReading> Read(const std::wstring& folder, const std::vector<TShortcutFile>& files, ULONGLONG until);
    // Puts a reading of one file of the latest scan in place of the kept one: the caller read
    // the file again and found it rewritten with the same size and write time.
    void Replace(const std::wstring& folder, const TShortcutFile& file, const TShortcutReading& reading);
    void Forget() noexcept;
    // How many files Read has read rather than taken from the cache.
    unsigned long ReadCount() const noexcept { return readCount_; }

private:
    struct TKept {
        ULONGLONG Size;
        FILETIME LastWrite;
        TShortcutReading Reading;
    };
    // Keyed by the name as the scan spells it, compared exactly (a file renamed in case only is
    // read again): a map of whole paths that folded case took 60 ms to make after 5,000 reads.
    using TReadings = std::map<std::wstring, TKept>;

    std::vector<size_t> TakeKept(const std::wstring& folder, const std::vector<TShortcutFile>& files,
                                 std::vector<TShortcutReading>& readings, bool& unchanged);

    SRWLOCK lock_ = SRWLOCK_INIT;
    TReadings kept_;
    // The folder whose files the cache holds.
    std::wstring folder_;
    std::atomic<unsigned long> readCount_{0};
};

// The cache of the bookmarks folder's .lnk files, by their names in it; files to be read off
// the thread are waited for TargetCheckDeadline.
std::vector<TShortcutReading> ReadBookmarkShortcuts(const std::vector<TShortcutFile>& files);
void ReplaceBookmarkShortcutReading(const TShortcutFile& file, const TShortcutReading& reading);
// Empties the caches of shortcut readings and internet shortcut addresses (at shutdown, and
// for tests).
void ForgetShortcutReadings() noexcept;
unsigned long ShortcutReadCount() noexcept;

}  // namespace jex
