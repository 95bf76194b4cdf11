#pragma once
// Answers of slow system calls that seldom change (a drive's type, a folder's short form, a
// root that did not answer), kept for every thread of the process for a few seconds. Meant
// for a handful of keys: they are looked up one after another.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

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
        AcquireSRWLockShared(&lock_);
        const auto found = std::find_if(answers_.begin(), answers_.end(), [&](const Kept& kept) { return kept.key == key; });
        const bool fresh = found != answers_.end() && now < found->until;
        if (fresh) value = found->value;
        ReleaseSRWLockShared(&lock_);
        return fresh;
    }

    void Put(const std::wstring& key, const Value& value) {
        const ULONGLONG now = GetTickCount64();
        AcquireSRWLockExclusive(&lock_);
        try {
            std::erase_if(answers_, [&](const Kept& kept) { return kept.key == key || now >= kept.until; });
            answers_.push_back({key, value, now + lifetime_});
        } catch (...) {
        }
        ReleaseSRWLockExclusive(&lock_);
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
        std::vector<Kept> old;
        AcquireSRWLockExclusive(&lock_);
        answers_.swap(old);
        ReleaseSRWLockExclusive(&lock_);
    }

private:
    struct Kept {
        std::wstring key;
        Value value;
        ULONGLONG until;
    };
    const ULONGLONG lifetime_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<Kept> answers_;
};

}  // namespace jex
