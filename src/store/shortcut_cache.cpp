#include "store/shortcut_cache.h"

#include <atomic>
#include <map>
#include <new>

#include "module/work.h"
#include "platform/shared_work.h"
#include "platform/srw_guard.h"

namespace jex {
namespace {

struct CachedReading {
    ULONGLONG size;
    FILETIME lastWrite;
    TShortcutReading reading;
};

// Keyed by the name as the scan spells it, compared exactly (a file renamed in case only is
// read again): a map of whole paths that folded case took 60 ms to make after 5,000 reads.
using ReadingMap = std::map<std::wstring, CachedReading>;

SRWLOCK cacheLock = SRWLOCK_INIT;
ReadingMap cache;
// The folder whose files the cache holds.
std::wstring cacheFolder;
std::atomic<unsigned long> readCount{0};

bool SameStamp(ULONGLONG size, const FILETIME& lastWrite, const TShortcutFile& file) {
    return size == file.Size && CompareFileTime(&lastWrite, &file.LastWrite) == 0;
}

bool SameStamp(const CachedReading& cached, const TShortcutFile& file) {
    return SameStamp(cached.size, cached.lastWrite, file);
}

// Reads are shared with a pool thread from that many files on.
constexpr WorkSharing SharedReads = {64, 1};

// The files at the wanted places, read and checked, in the order of wanted.
std::vector<TShortcutRead> ReadFiles(const std::vector<TShortcutFile>& files, const std::vector<size_t>& wanted) {
    std::vector<std::wstring> paths;
    paths.reserve(wanted.size());
    for (const size_t i : wanted) paths.push_back(work::BookmarksFolder + files[i].FileName);
    std::vector<TShortcutRead> reads(wanted.size());
    auto readOne = [&](size_t k) noexcept {
        try {
            reads[k] = ReadShortcutFile(paths[k], files[wanted[k]].Size);
        } catch (...) {
            reads[k] = {};
        }
    };
    ForEachShared(wanted.size(), SharedReads, readOne);
    return reads;
}

// The places of the files that the cache holds no reading of; readings of the others filled in.
// Sets unchanged when the cache holds exactly these files.
std::vector<size_t> TakeCachedReadings(const std::vector<TShortcutFile>& files, std::vector<TShortcutReading>& readings,
                                       bool& unchanged) {
    std::vector<size_t> wanted;
    const SharedGuard guard(cacheLock);
    const bool sameFolder = cacheFolder == work::BookmarksFolder;
    for (size_t i = 0; i < files.size(); ++i) {
        const auto hit = sameFolder ? cache.find(files[i].FileName) : cache.end();
        if (hit != cache.end() && SameStamp(hit->second, files[i])) {
            readings[i] = hit->second.reading;
        } else {
            wanted.push_back(i);
        }
    }
    unchanged = sameFolder && wanted.empty() && cache.size() == files.size();
    return wanted;
}

}  // namespace

bool SameShortcutFile(const TShortcutFile& left, const TShortcutFile& right) noexcept {
    return left.FileName == right.FileName && SameStamp(left.Size, left.LastWrite, right);
}

std::vector<TShortcutReading> ReadBookmarkShortcuts(const std::vector<TShortcutFile>& files) {
    std::vector<TShortcutReading> readings(files.size());
    bool unchanged = false;
    const std::vector<size_t> wanted = TakeCachedReadings(files, readings, unchanged);
    // Nothing changed since the last scan: the cache stays as it is.
    if (unchanged) return readings;

    // Read outside the lock: another menu's thread never waits for this one's disk.
    std::vector<TShortcutRead> reads = ReadFiles(files, wanted);
    for (size_t k = 0; k < wanted.size(); ++k) {
        try {
            readings[wanted[k]] = FinishShortcutRead(std::move(reads[k]));
        } catch (const std::bad_alloc&) {
            readings[wanted[k]] = {};
        }
    }
    readCount += static_cast<unsigned long>(wanted.size());
    ReadingMap fresh;
    for (size_t i = 0; i < files.size(); ++i) fresh.emplace(files[i].FileName, CachedReading{files[i].Size, files[i].LastWrite, readings[i]});
    std::wstring folder = work::BookmarksFolder;
    {
        const ExclusiveGuard guard(cacheLock);
        cache.swap(fresh);
        cacheFolder.swap(folder);
    }
    // The old cache goes here, outside the lock.
    return readings;
}

void ForgetShortcutReadings() noexcept {
    ReadingMap old;
    const ExclusiveGuard guard(cacheLock);
    cache.swap(old);
    cacheFolder.clear();
}

unsigned long ShortcutReadCount() noexcept { return readCount; }

}  // namespace jex
