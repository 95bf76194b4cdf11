// Two context-menu objects of one module, as Explorer has with two windows (one thread each):
// every object answers from its own selection and its own menu, whatever the other did since.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <string>
#include <thread>
#include <vector>

#include "support/bookmark_files.h"
#include "support/module_store.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

std::string RemoveHelp(const std::wstring& folder) { return "Remove \"" + Narrow(folder) + "\" from your list."; }
std::string AddHelp(const std::wstring& folder) { return "Add \"" + Narrow(folder) + "\" to your list."; }

// Threads that meet at every step. Win32's own condition variable: the runtime's std::barrier
// waits on std::atomic::wait, which on this platform can miss a wake-up and hang for good.
class TStepBarrier {
public:
    explicit TStepBarrier(int parties) : parties_(parties) { InitializeCriticalSection(&lock_); }
    ~TStepBarrier() { DeleteCriticalSection(&lock_); }
    TStepBarrier(const TStepBarrier&) = delete;
    TStepBarrier& operator=(const TStepBarrier&) = delete;

    void arrive_and_wait() {
        EnterCriticalSection(&lock_);
        const unsigned generation = generation_;
        if (++arrived_ == parties_) {
            arrived_ = 0;
            ++generation_;
            WakeAllConditionVariable(&changed_);
        } else {
            while (generation == generation_) SleepConditionVariableCS(&changed_, &lock_, INFINITE);
        }
        LeaveCriticalSection(&lock_);
    }

private:
    const int parties_;
    int arrived_ = 0;
    unsigned generation_ = 0;
    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
};

TEST(MenuObjects, EachObjectAnswersFromItsOwnSelectionAndMenu) {
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring projects = store.Target(L"Projects");
    const std::wstring windows = store.Target(L"Windows");
    const std::wstring aardvark = store.Target(L"Aardvark");
    ASSERT_FALSE(store.Link(L"Projects", projects).empty());
    ASSERT_FALSE(store.Link(L"Windows", windows).empty());

    const auto a = store.MenuOnBackground(projects);
    ASSERT_EQ(a->Initialized, S_OK);
    ASSERT_EQ(Texts(a->Entries), (std::vector<std::wstring>{L"Projects", L"Windows", L"", L"Remove"}));
    // B's menu, built after a bookmark was added, puts every name one offset further on.
    ASSERT_FALSE(store.Link(L"Aardvark", aardvark).empty());
    const auto b = store.MenuOnBackground(windows);
    ASSERT_EQ(b->Initialized, S_OK);
    ASSERT_EQ(Texts(b->Entries), (std::vector<std::wstring>{L"Aardvark", L"Projects", L"Windows", L"", L"Remove"}));

    const struct {
        const char* Object;
        TBuiltMenu& Menu;
        std::vector<std::string> Help;  // by offset
    } menus[] = {
        {"A", *a, {Narrow(projects), Narrow(windows), "", RemoveHelp(projects)}},
        {"B", *b, {Narrow(aardvark), Narrow(projects), Narrow(windows), "", RemoveHelp(windows)}},
    };
    for (const auto& m : menus) {
        for (size_t offset = 0; offset < m.Help.size(); ++offset)
            EXPECT_EQ(m.Menu.Object.HelpTextA(static_cast<UINT>(offset)), m.Help[offset]) << m.Object << " offset " << offset;
    }

    // "Remove" of A removes A's folder.
    EXPECT_EQ(a->Object.Invoke(static_cast<UINT>(a->Entries.back().Offset)), S_OK);
    EXPECT_FALSE(PathExists(store.LinkFile(L"Projects")));
    EXPECT_TRUE(PathExists(store.LinkFile(L"Windows")));
    EXPECT_TRUE(PathExists(store.LinkFile(L"Aardvark")));
    EXPECT_EQ(b->Object.Invoke(static_cast<UINT>(b->Entries.back().Offset)), S_OK);
    EXPECT_FALSE(PathExists(store.LinkFile(L"Windows")));
    EXPECT_TRUE(PathExists(store.LinkFile(L"Aardvark")));
}

// Two threads, each an apartment of its own with its own object, go through every step at the
// same moment: initialising, building, reading the menu and its help texts.
TEST(MenuObjects, ObjectsOnTwoThreadsBuildTheirOwnMenusAtOnce) {
    TModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring bookmarked = store.Target(L"Bookmarked");
    const std::wstring other = store.Target(L"Other");
    ASSERT_FALSE(store.Link(L"Bookmarked", bookmarked).empty());
    ASSERT_FALSE(store.Url(L"Web", "https://example.com/").empty());

    constexpr int Rounds = 20;
    TStepBarrier step(2);
    struct TSide {
        std::wstring Folder;
        std::wstring Action;
        std::string ActionHelp;
        int Faults = 0;
        std::wstring FirstFault = {};
    } sides[] = {
        {bookmarked, L"Remove", RemoveHelp(bookmarked)},
        {other, L"Add current folder", AddHelp(other)},
    };
    const auto drive = [&](TSide& side) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const auto fault = [&](const std::wstring& what) {
            if (side.Faults++ == 0) side.FirstFault = what;
        };
        for (int round = 0; round < Rounds; ++round) {
            TBuiltMenu menu(store.factory());
            menu.Initialized = menu.Object.InitializeOnBackground(side.Folder);
            step.arrive_and_wait();
            menu.Queried = menu.Object.Query(menu.Host.get());
            step.arrive_and_wait();
            menu.Read();
            const std::vector<std::wstring> expected = {L"Bookmarked", L"Web", L"", side.Action};
            if (menu.Initialized != S_OK || Texts(menu.Entries) != expected) fault(L"menu of round " + std::to_wstring(round));
            if (menu.Entries.size() == expected.size()) {
                if (menu.Object.HelpTextA(static_cast<UINT>(menu.Entries.back().Offset)) != side.ActionHelp)
                    fault(L"action's help text in round " + std::to_wstring(round));
                if (menu.Object.HelpTextA(0) != Narrow(bookmarked)) fault(L"bookmark's help text in round " + std::to_wstring(round));
            }
            step.arrive_and_wait();
        }
        CoUninitialize();
    };
    {
        std::jthread left([&] { drive(sides[0]); });
        std::jthread right([&] { drive(sides[1]); });
    }
    for (const TSide& side : sides)
        EXPECT_EQ(side.Faults, 0) << Utf8(side.Folder) << ": first wrong: " << Utf8(side.FirstFault);
    EXPECT_TRUE(PathExists(store.LinkFile(L"Bookmarked")));
}

}  // namespace
}  // namespace jex::test
