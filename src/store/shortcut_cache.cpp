#include "store/shortcut_cache.h"

#include <algorithm>
#include <memory>
#include <new>

#include "module/shared_state.h"
#include "platform/late_work.h"
#include "platform/shared_work.h"
#include "platform/srw_guard.h"
#include "store/internet_shortcut_file.h"
#include "store/target_check.h"

namespace jex {
namespace {

bool SameStamp(ULONGLONG size, const FILETIME& lastWrite, const TShortcutFile& file) {
    return size == file.Size && CompareFileTime(&lastWrite, &file.LastWrite) == 0;
}

// Reads are shared with a pool thread from that many files on.
constexpr TWorkSharing SharedReads = {64, 1};

TShortcutRead ReadOne(const std::wstring& path, ULONGLONG size) noexcept {
    try {
        return ReadShortcutFile(path, size);
    } catch (...) {
        return {};
    }
}

// The files at the places, read and checked, in the order of places; paths holds their paths.
std::vector<TShortcutRead> ReadInPlace(const std::vector<std::wstring>& paths, const std::vector<TShortcutFile>& files,
                                       const std::vector<size_t>& places) {
    std::vector<TShortcutRead> reads(paths.size());
    auto readOne = [&](size_t k) noexcept { reads[k] = ReadOne(paths[k], files[places[k]].Size); };
    ForEachShared(paths.size(), SharedReads, readOne);
    return reads;
}

TKeysInFlight lateReads;

// Files whose reading may wait for the network, read by a few worker threads in turn.
struct TLateReads final : TLateWork {
    static constexpr size_t MaxThreads = 4;

    std::vector<std::wstring> Paths;
    // Copies of the files, for their sizes: the vector of files' insert is the module's already.
    std::vector<TShortcutFile> Files;
    std::vector<TShortcutRead> Reads;
    std::unique_ptr<std::atomic<bool>[]> Done;
    size_t Threads = 0;

    void Run(size_t part) noexcept override {
        for (size_t k = part; k < Paths.size(); k += Threads) {
            Reads[k] = ReadOne(Paths[k], Files[k].Size);
            Done[k] = true;
            lateReads.Leave(Paths[k]);
        }
    }
};

}  // namespace

TShortcutCache::TShortcutCache() noexcept = default;

bool SameShortcutFile(const TShortcutFile& left, const TShortcutFile& right) noexcept {
    return left.FileName == right.FileName && SameStamp(left.Size, left.LastWrite, right);
}

std::vector<size_t> TShortcutCache::TakeKept(const std::wstring& folder, const std::vector<TShortcutFile>& files,
                                             std::vector<TShortcutReading>& readings, bool& unchanged) {
    std::vector<size_t> wanted;
    const TSharedGuard guard(lock_);
    const bool sameFolder = folder_ == folder;
    for (size_t i = 0; i < files.size(); ++i) {
        const auto hit = sameFolder ? kept_.find(files[i].FileName) : kept_.end();
        if (hit != kept_.end() && SameStamp(hit->second.Size, hit->second.LastWrite, files[i])) {
            readings[i] = hit->second.Reading;
        } else {
            wanted.push_back(i);
        }
    }
    unchanged = sameFolder && wanted.empty() && kept_.size() == files.size();
    return wanted;
}

std::vector<TShortcutReading> TShortcutCache::Read(const std::wstring& folder, const std::vector<TShortcutFile>& files,
                                                   ULONGLONG until) {
    std::vector<TShortcutReading> readings(files.size());
    bool unchanged = false;
    const std::vector<size_t> wanted = TakeKept(folder, files, readings, unchanged);
    // Nothing changed since the last scan: the cache stays as it is.
    if (unchanged) return readings;

    // Read outside the lock: another menu's thread never waits for this one's disk. The late
    // reads start first, so that they have the time the others take.
    const late_work_ptr<TLateReads> late(new TLateReads);
    std::vector<size_t> latePlaces;
    std::vector<std::wstring> paths;
    std::vector<size_t> places;
    for (const size_t i : wanted) {
        // Copied in: the module holds the vector's copying insert, and no moving one.
        const std::wstring path = folder + files[i].FileName;
        if (!files[i].ReadOffThread) {
            paths.push_back(path);
            places.push_back(i);
        } else if (lateReads.Enter(path)) {
            late->Paths.push_back(path);
            late->Files.push_back(files[i]);
            latePlaces.push_back(i);
        }
    }
    // Made at its size, as ReadInPlace makes its own: no growth of the vector in the module.
    late->Reads = std::vector<TShortcutRead>(latePlaces.size());
    late->Done.reset(new std::atomic<bool>[latePlaces.size()]());
    late->Threads = std::min(latePlaces.size(), TLateReads::MaxThreads);
    late->Start(late->Threads);
    for (size_t part = 0; part < late->Threads; ++part) {
        if (late->Started(part)) continue;
        for (size_t k = part; k < latePlaces.size(); k += late->Threads) lateReads.Leave(late->Paths[k]);
    }
    std::vector<TShortcutRead> reads = ReadInPlace(paths, files, places);
    late->WaitUntil(until);

    unsigned long read = 0;
    auto finish = [&](size_t place, TShortcutRead& one) {
        try {
            readings[place] = FinishShortcutRead(std::move(one));
        } catch (const std::bad_alloc&) {
            readings[place] = {};
        }
        ++read;
    };
    for (size_t k = 0; k < places.size(); ++k) finish(places[k], reads[k]);
    for (size_t k = 0; k < latePlaces.size(); ++k) {
        if (late->Done[k]) finish(latePlaces[k], late->Reads[k]);
    }
    readCount_ += read;

    TReadings fresh;
    for (size_t i = 0; i < files.size(); ++i) {
        // A scan names each file once; Replace's insert, which the module holds already.
        if (readings[i].BytesRead) fresh.insert_or_assign(files[i].FileName, TKept{files[i].Size, files[i].LastWrite, readings[i]});
    }
    std::wstring name = folder;
    {
        const TExclusiveGuard guard(lock_);
        kept_.swap(fresh);
        folder_.swap(name);
    }
    // The old readings go here, outside the lock.
    return readings;
}

void TShortcutCache::Replace(const std::wstring& folder, const TShortcutFile& file, const TShortcutReading& reading) {
    const TExclusiveGuard guard(lock_);
    if (folder_ != folder) return;
    if (reading.BytesRead) {
        kept_.insert_or_assign(file.FileName, TKept{file.Size, file.LastWrite, reading});
    } else if (const auto hit = kept_.find(file.FileName); hit != kept_.end()) {
        kept_.erase(hit);
    }
}

void TShortcutCache::Forget() noexcept {
    TReadings old;
    const TExclusiveGuard guard(lock_);
    kept_.swap(old);
    folder_.clear();
}

namespace {

TShortcutCache bookmarkShortcuts;

}  // namespace

std::vector<TShortcutReading> ReadBookmarkShortcuts(const std::vector<TShortcutFile>& files) {
    return bookmarkShortcuts.Read(shared::BookmarksFolder, files, GetTickCount64() + TargetCheckDeadline);
}

void ReplaceBookmarkShortcutReading(const TShortcutFile& file, const TShortcutReading& reading) {
    bookmarkShortcuts.Replace(shared::BookmarksFolder, file, reading);
}

void ForgetShortcutReadings() noexcept {
    bookmarkShortcuts.Forget();
    ForgetInternetShortcutAddresses();
}

unsigned long ShortcutReadCount() noexcept { return bookmarkShortcuts.ReadCount(); }

}  // namespace jex
