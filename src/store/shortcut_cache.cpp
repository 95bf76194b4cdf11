#include "store/shortcut_cache.h"

#include <atomic>
#include <map>

#include "platform/wide_text.h"
#include "server/work.h"

namespace jex {
namespace {

struct CaseInsensitiveLess {
    bool operator()(const std::wstring& left, const std::wstring& right) const noexcept {
        return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(), static_cast<int>(right.size()),
                                    TRUE) == CSTR_LESS_THAN;
    }
};

struct CachedReading {
    ULONGLONG size;
    FILETIME lastWrite;
    TShortcutReading reading;
};

using ReadingMap = std::map<std::wstring, CachedReading, CaseInsensitiveLess>;

SRWLOCK cacheLock = SRWLOCK_INIT;
ReadingMap cache;
std::atomic<unsigned long> readCount{0};

bool SameStamp(const CachedReading& cached, const TShortcutFile& file) {
    return cached.size == file.Size && CompareFileTime(&cached.lastWrite, &file.LastWrite) == 0;
}

}  // namespace

std::vector<TShortcutReading> ReadBookmarkShortcuts(const std::vector<TShortcutFile>& files) {
    std::vector<TShortcutReading> readings(files.size());
    std::vector<bool> found(files.size(), false);
    std::vector<std::wstring> paths;
    paths.reserve(files.size());
    for (const TShortcutFile& file : files) paths.push_back(work::BookmarksFolder + file.FileName);
    AcquireSRWLockShared(&cacheLock);
    for (size_t i = 0; i < files.size(); ++i) {
        const auto hit = cache.find(paths[i]);
        if (hit != cache.end() && SameStamp(hit->second, files[i])) {
            readings[i] = hit->second.reading;
            found[i] = true;
        }
    }
    ReleaseSRWLockShared(&cacheLock);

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
