#pragma once
// Answers of slow system calls that seldom change (a drive's type, a folder's short form),
// kept for every thread of the process for a few seconds.
#include <windows.h>

#include <map>
#include <string>

namespace jex {

template <typename Value>
class RecentAnswers {
public:
    explicit RecentAnswers(ULONGLONG lifetime) noexcept : lifetime_(lifetime) {}
    RecentAnswers(const RecentAnswers&) = delete;
    RecentAnswers& operator=(const RecentAnswers&) = delete;

    // The answer for key: the kept one while it is fresh, otherwise ask() now.
    template <typename Ask>
    Value Get(const std::wstring& key, Ask&& ask) {
        const ULONGLONG now = GetTickCount64();
        AcquireSRWLockShared(&lock_);
        const auto found = answers_.find(key);
        const bool fresh = found != answers_.end() && now < found->second.until;
        Value value = fresh ? found->second.value : Value();
        ReleaseSRWLockShared(&lock_);
        if (fresh) return value;
        // Asked outside the lock: another thread never waits for this one's call.
        value = ask();
        AcquireSRWLockExclusive(&lock_);
        try {
            answers_[key] = {value, GetTickCount64() + lifetime_};
        } catch (...) {
        }
        ReleaseSRWLockExclusive(&lock_);
        return value;
    }

    void Clear() noexcept {
        std::map<std::wstring, Kept> old;
        AcquireSRWLockExclusive(&lock_);
        answers_.swap(old);
        ReleaseSRWLockExclusive(&lock_);
    }

private:
    struct Kept {
        Value value;
        ULONGLONG until;
    };
    const ULONGLONG lifetime_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::map<std::wstring, Kept> answers_;
};

}  // namespace jex
