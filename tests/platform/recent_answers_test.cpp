// Recent answers: a fresh answer is given back without asking again, each key keeps its own,
// a stale or forgotten one is asked for anew, and a stale one is not held for long.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/recent_answers.h"

using namespace jex;

namespace {

constexpr ULONGLONG LongLife = 60 * 60 * 1000;

std::wstring KeyOf(int n) { return L"C:\\folder " + std::to_wstring(n) + L"\\"; }

TEST(RecentAnswers, EachOfManyKeysKeepsItsOwnAnswer) {
    // Enough keys to pass several purges of stale answers, which must leave fresh ones alone.
    constexpr int Keys = 1000;
    TRecentAnswers<std::wstring> answers(LongLife);
    int asked = 0;
    for (int n = 0; n < Keys; ++n) {
        answers.Get(KeyOf(n), [&] {
            ++asked;
            return L"answer " + std::to_wstring(n);
        });
    }
    for (int n = Keys - 1; n >= 0; --n) {
        std::wstring value;
        ASSERT_TRUE(answers.Find(KeyOf(n), value)) << n;
        EXPECT_EQ(value, L"answer " + std::to_wstring(n));
    }
    EXPECT_EQ(asked, Keys);
}

TEST(RecentAnswers, APutAnswerReplacesTheKeptOne) {
    TRecentAnswers<UINT> answers(LongLife);
    answers.Put(L"C:\\", DRIVE_FIXED);
    answers.Put(L"C:\\", DRIVE_REMOTE);
    UINT value = 0;
    ASSERT_TRUE(answers.Find(L"C:\\", value));
    EXPECT_EQ(value, UINT(DRIVE_REMOTE));
}

TEST(RecentAnswers, KeysDifferingOnlyInCaseOrLengthAreApart) {
    TRecentAnswers<bool> answers(LongLife);
    answers.Put(L"C:\\a", true);
    bool value = false;
    EXPECT_FALSE(answers.Find(L"C:\\A", value));
    EXPECT_FALSE(answers.Find(L"C:\\", value));
    EXPECT_FALSE(answers.Find(L"C:\\ab", value));
    EXPECT_FALSE(answers.Find(std::wstring(L"C:\\a\0", 5), value));
    EXPECT_TRUE(answers.Find(L"C:\\a", value));
}

TEST(RecentAnswers, StaleAndClearedAnswersAreAskedAgain) {
    // A lifetime of nothing: every answer is stale as soon as it is kept.
    TRecentAnswers<UINT> stale(0);
    int asked = 0;
    for (int round = 0; round < 3; ++round) stale.Get(L"C:\\", [&] { return UINT(++asked); });
    EXPECT_EQ(asked, 3);

    TRecentAnswers<UINT> cleared(LongLife);
    asked = 0;
    cleared.Get(L"C:\\", [&] { return UINT(++asked); });
    cleared.Get(L"C:\\", [&] { return UINT(++asked); });
    EXPECT_EQ(asked, 1);
    cleared.Clear();
    EXPECT_EQ(cleared.Get(L"C:\\", [&] { return UINT(++asked); }), 2u);
}

// An answer that counts the copies of itself alive, to see what the answers still hold.
struct TCounted {
    static inline int Alive = 0;
    TCounted() noexcept { ++Alive; }
    TCounted(const TCounted&) noexcept { ++Alive; }
    TCounted& operator=(const TCounted&) = default;
    ~TCounted() { --Alive; }
};

TEST(RecentAnswers, StaleAnswersAreLetGoWithinTwoLifetimesHoweverFewKeysCome) {
    // Far fewer keys than a purge by number waits for, each put once, as the item lists of
    // a folder whose parent keeps changing.
    constexpr ULONGLONG Lifetime = 20;
    TRecentAnswers<TCounted> answers(Lifetime);
    for (int n = 0; n < 10; ++n) answers.Put(KeyOf(n), TCounted());
    const int held = TCounted::Alive;
    for (const ULONGLONG stale = GetTickCount64() + 2 * Lifetime; GetTickCount64() <= stale;) Sleep(5);
    answers.Put(L"C:\\later\\", TCounted());
    EXPECT_EQ(TCounted::Alive, 1) << "answers held after 10 puts: " << held << "; two lifetimes later, after one more put: "
                                 << TCounted::Alive << " (only the last one is fresh)";
}

}  // namespace
