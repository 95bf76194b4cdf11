#include "store/shortcut_cache.h"

#include <atomic>
#include <map>

#include "module/work.h"
#include "platform/wide_text.h"

namespace jex {
namespace {

struct CachedReading {
    ULONGLONG size;
    FILETIME lastWrite;
    TShortcutReading reading;
};

using ReadingMap = std::map<std::wstring, CachedReading, NameIgnoringCaseLess>;

SRWLOCK cacheLock = SRWLOCK_INIT;
ReadingMap cache;
std::atomic<unsigned long> readCount{0};

bool SameStamp(ULONGLONG size, const FILETIME& lastWrite, const TShortcutFile& file) {
    return size == file.Size && CompareFileTime(&lastWrite, &file.LastWrite) == 0;
}

bool SameStamp(const CachedReading& cached, const TShortcutFile& file) {
    return SameStamp(cached.size, cached.lastWrite, file);
}

}  // namespace

bool SameShortcutFile(const TShortcutFile& left, const TShortcutFile& right) noexcept {
    return left.FileName == right.FileName && SameStamp(left.Size, left.LastWrite, right);
}

std::vector<TShortcutReading> ReadBookmarkShortcuts(const std::vector<TShortcutFile>& files) {
    std::vector<TShortcutReading> readings(files.size());
    std::vector<bool> found(files.size(), false);
    std::vector<std::wstring> paths;
    paths.reserve(files.size());
    for (const TShortcutFile& file : files) paths.push_back(work::BookmarksFolder + file.FileName);
    size_t hits = 0;
    AcquireSRWLockShared(&cacheLock);
    for (size_t i = 0; i < files.size(); ++i) {
        const auto hit = cache.find(paths[i]);
        if (hit != cache.end() && SameStamp(hit->second, files[i])) {
            readings[i] = hit->second.reading;
            found[i] = true;
            ++hits;
        }
    }
    // Nothing changed since the last scan: the cache stays as it is.
    const bool unchanged = hits == files.size() && cache.size() == files.size();
    ReleaseSRWLockShared(&cacheLock);
    if (unchanged) return readings;

    // Read outside the lock: another menu's thread never waits for this one's disk.
    ReadingMap fresh;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!found[i]) {
            readings[i] = ReadShortcut(paths[i]);
            ++readCount;
        }
        fresh[paths[i]] = {files[i].Size, files[i].LastWrite, readings[i]};
    }
    AcquireSRWLockExclusive(&cacheLock);
    cache.swap(fresh);
    ReleaseSRWLockExclusive(&cacheLock);
    return readings;
}

void ForgetShortcutReadings() noexcept {
    ReadingMap old;
    AcquireSRWLockExclusive(&cacheLock);
    cache.swap(old);
    ReleaseSRWLockExclusive(&cacheLock);
}

unsigned long ShortcutReadCount() noexcept { return readCount; }

}  // namespace jex
