#include "store/shortcut_cache.h"

#include <atomic>
#include <map>
#include <new>

#include "module/work.h"
#include "platform/shared_work.h"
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

// Reads are shared with pool threads from that many files on.
constexpr size_t SharedReadsFrom = 64;

// The files at the wanted places, read and checked, in the order of wanted.
std::vector<TShortcutRead> ReadFiles(const std::vector<std::wstring>& paths, const std::vector<TShortcutFile>& files,
                                     const std::vector<size_t>& wanted) {
    std::vector<TShortcutRead> reads(wanted.size());
    auto readOne = [&](size_t k) noexcept {
        try {
            reads[k] = ReadShortcutFile(paths[wanted[k]], files[wanted[k]].Size);
        } catch (...) {
            reads[k] = {};
        }
    };
    ForEachShared(wanted.size(), SharedReadsFrom, readOne);
    return reads;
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
    std::vector<size_t> wanted;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!found[i]) wanted.push_back(i);
    }
    std::vector<TShortcutRead> reads = ReadFiles(paths, files, wanted);
    for (size_t k = 0; k < wanted.size(); ++k) {
        try {
            readings[wanted[k]] = FinishShortcutRead(std::move(reads[k]));
        } catch (const std::bad_alloc&) {
            readings[wanted[k]] = {};
        }
    }
    readCount += static_cast<unsigned long>(wanted.size());
    ReadingMap fresh;
    for (size_t i = 0; i < files.size(); ++i) fresh[paths[i]] = {files[i].Size, files[i].LastWrite, readings[i]};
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
