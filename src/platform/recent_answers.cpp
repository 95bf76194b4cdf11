#include "platform/recent_answers.h"

#include <algorithm>

#include "platform/srw_guard.h"

namespace jex {

TRecentAnswerTable::TRecentAnswerTable(ULONGLONG lifetime, const TAnswerType& type) noexcept : lifetime_(lifetime), type_(type) {}

TRecentAnswerTable::~TRecentAnswerTable() { Release(answers_); }

bool TRecentAnswerTable::Find(const std::wstring& key, void* answer) {
    const ULONGLONG now = GetTickCount64();
    const TSharedGuard guard(lock_);
    const auto found = answers_.find(key);
    const bool fresh = found != answers_.end() && now < found->second.Until;
    if (fresh) type_.assign(answer, found->second.Answer);
    return fresh;
}

void TRecentAnswerTable::Put(const std::wstring& key, const void* answer) noexcept {
    const ULONGLONG now = GetTickCount64();
    const TExclusiveGuard guard(lock_);
    void* copy = nullptr;
    try {
        copy = type_.copy(answer);
        const auto [kept, added] = answers_.try_emplace(key, TKept{copy, now + lifetime_});
        if (!added) {
            type_.destroy(kept->second.Answer);
            kept->second = TKept{copy, now + lifetime_};
        }
        copy = nullptr;
        // Stale answers go now and then, not on every call (a menu may put hundreds): when
        // their number has doubled, and once a lifetime, so that keys that never come again
        // (a folder's item list holds the write times of the folders on its path) are not
        // held for long.
        if (answers_.size() >= purgeAt_ || now >= nextPurge_) {
            std::erase_if(answers_, [&](const auto& kept) {
                if (now < kept.second.Until) return false;
                type_.destroy(kept.second.Answer);
                return true;
            });
            purgeAt_ = std::max<size_t>(MinimumPurgeSize, 2 * answers_.size());
            nextPurge_ = now + lifetime_;
        }
    } catch (...) {
        if (copy) type_.destroy(copy);
    }
}

void TRecentAnswerTable::Clear() noexcept {
    TAnswers old;
    {
        const TExclusiveGuard guard(lock_);
        answers_.swap(old);
        purgeAt_ = MinimumPurgeSize;
        nextPurge_ = 0;
    }
    Release(old);
}

void TRecentAnswerTable::Release(TAnswers& answers) noexcept {
    for (const auto& kept : answers) type_.destroy(kept.second.Answer);
    answers.clear();
}

}  // namespace jex
