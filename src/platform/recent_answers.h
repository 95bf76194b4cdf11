#pragma once
// Answers of slow system calls that seldom change (a drive's type, a folder's short form, a
// root that did not answer), kept for every thread of the process for a few seconds. Keyed
// in order: a std::map's code is shared by every instantiation through the runtime's tree,
// where a hash table would bring its own rehashing and hash functions into the module.
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/srw_guard.h"

namespace jex {

template <typename Value>
class RecentAnswers {
public:
    explicit RecentAnswers(ULONGLONG lifetime) noexcept : lifetime_(lifetime) {}
    RecentAnswers(const RecentAnswers&) = delete;
    RecentAnswers& operator=(const RecentAnswers&) = delete;

    // The kept answer for key while it is fresh.
    bool Find(const std::wstring& key, Value& value) {
        const ULONGLONG now = GetTickCount64();
        const SharedGuard guard(lock_);
        const auto found = answers_.find(key);
        const bool fresh = found != answers_.end() && now < found->second.until;
        if (fresh) value = found->second.value;
        return fresh;
    }

    void Put(const std::wstring& key, const Value& value) {
        const ULONGLONG now = GetTickCount64();
        const ExclusiveGuard guard(lock_);
        try {
            answers_.insert_or_assign(key, Kept{value, now + lifetime_});
            // Stale answers go now and then, not on every call (a menu may put hundreds): when
            // their number has doubled, and once a lifetime, so that keys that never come again
            // (a folder's item list holds the write times of the folders on its path) are not
            // held for long.
            if (answers_.size() >= purgeAt_ || now >= nextPurge_) {
                std::erase_if(answers_, [&](const auto& kept) { return now >= kept.second.until; });
                purgeAt_ = std::max<size_t>(MinimumPurgeSize, 2 * answers_.size());
                nextPurge_ = now + lifetime_;
            }
        } catch (...) {
        }
    }

    // The answer for key: the kept one while it is fresh, otherwise ask() now, outside the
    // lock, so that another thread never waits for this one's call.
    template <typename Ask>
    Value Get(const std::wstring& key, Ask&& ask) {
        Value value{};
        if (Find(key, value)) return value;
        value = ask();
        Put(key, value);
        return value;
    }

    void Clear() noexcept {
        Answers old;
        const ExclusiveGuard guard(lock_);
        answers_.swap(old);
        purgeAt_ = MinimumPurgeSize;
        nextPurge_ = 0;
    }

private:
    static constexpr size_t MinimumPurgeSize = 64;
    struct Kept {
        Value value;
        ULONGLONG until;
    };
    using Answers = std::map<std::wstring, Kept>;
    const ULONGLONG lifetime_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    Answers answers_;
    size_t purgeAt_ = MinimumPurgeSize;
    ULONGLONG nextPurge_ = 0;
};

}  // namespace jex
