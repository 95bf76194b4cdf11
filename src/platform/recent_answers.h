#pragma once
// Answers of slow system calls that seldom change (a drive's type, a folder's short form, a
// root that did not answer), kept for every thread of the process for a few seconds. Keyed
// in order: a std::map's code is shared by every instantiation through the runtime's tree,
// where a hash table would bring its own rehashing and hash functions into the module. One
// table class holds every kind of answer, each in a block of its own, so that the module holds
// the map's code once.
#include <windows.h>

#include <map>
#include <string>

namespace jex {

class TRecentAnswerTable {
public:
    // How the table copies, hands out and ends the answers of one type.
    struct TAnswerType {
        void* (*copy)(const void* answer);
        void (*assign)(void* to, const void* from);
        void (*destroy)(void* answer);
    };

    // Not inline: every table is a static object, made and ended by a call from its object's
    // start-up and exit code rather than by a copy of the map's set-up and teardown there.
    TRecentAnswerTable(ULONGLONG lifetime, const TAnswerType& type) noexcept;
    TRecentAnswerTable(const TRecentAnswerTable&) = delete;
    TRecentAnswerTable& operator=(const TRecentAnswerTable&) = delete;
    ~TRecentAnswerTable();

    bool Find(const std::wstring& key, void* answer);
    void Put(const std::wstring& key, const void* answer) noexcept;
    void Clear() noexcept;

private:
    static constexpr size_t MinimumPurgeSize = 64;
    struct TKept {
        void* Answer;
        ULONGLONG Until;
    };
    using TAnswers = std::map<std::wstring, TKept>;
    void Release(TAnswers& answers) noexcept;

    const ULONGLONG lifetime_;
    const TAnswerType& type_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    TAnswers answers_;
    size_t purgeAt_ = MinimumPurgeSize;
    ULONGLONG nextPurge_ = 0;
};

template <typename Value>
class TRecentAnswers {
public:
    explicit TRecentAnswers(ULONGLONG lifetime) noexcept : table_(lifetime, Type) {}

    // The kept answer for key while it is fresh.
    bool Find(const std::wstring& key, Value& value) { return table_.Find(key, &value); }

    void Put(const std::wstring& key, const Value& value) { table_.Put(key, &value); }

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

    void Clear() noexcept { table_.Clear(); }

private:
    // Members, not lambdas: a lambda's code is each object's own, a template's member the
    // module's once.
    static void* CopyAnswer(const void* answer) { return new Value(*static_cast<const Value*>(answer)); }
    static void AssignAnswer(void* to, const void* from) { *static_cast<Value*>(to) = *static_cast<const Value*>(from); }
    static void DestroyAnswer(void* answer) { delete static_cast<Value*>(answer); }
    static constexpr TRecentAnswerTable::TAnswerType Type{CopyAnswer, AssignAnswer, DestroyAnswer};
    TRecentAnswerTable table_;
};

}  // namespace jex
