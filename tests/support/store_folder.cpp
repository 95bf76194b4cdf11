#include "store_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/wide_text.h"
#include "store/shortcut_cache.h"
#include "store/target_check.h"
#include "wide_text.h"

namespace jex::test {
namespace {

void ForgetWhatTheStoreKept() {
    ForgetLastBookmarkList();
    ForgetShortcutReadings();
    ForgetUnresponsiveRoots();
}

}  // namespace

std::ostream& operator<<(std::ostream& out, TOutcome outcome) {
    switch (outcome) {
    case TOutcome::Listed: return out << "listed";
    case TOutcome::Kept: return out << "kept, not listed";
    case TOutcome::Deleted: return out << "deleted";
    }
    return out << "?";
}

TStoreFolder::TStoreFolder()
    : bookmarks_(Widen(temp_.MakeFolder("Bookmarks") + "\\")),
      targets_(Widen(temp_.MakeFolder("Targets") + "\\")),
      scoped_(Narrow(bookmarks_)) {
    ForgetWhatTheStoreKept();
}

TStoreFolder::~TStoreFolder() { ForgetWhatTheStoreKept(); }

std::wstring TStoreFolder::Target(const std::wstring& name) const {
    const std::wstring path = targets_ + name;
    return MakeFolder(path) ? path : std::wstring();
}

std::wstring TStoreFolder::Link(const std::wstring& name, const std::wstring& target) const {
    const std::wstring path = LinkFile(name);
    return MakeShellLink(target, path) ? path : std::wstring();
}

std::wstring TStoreFolder::RawLink(const std::wstring& name, const std::wstring& target) const {
    const std::wstring path = LinkFile(name);
    return MakeRawShellLink(Narrow(target), path) ? path : std::wstring();
}

TOutcome TStoreFolder::OutcomeOf(const TBookmarkList& list, const std::wstring& name) const {
    const bool listed = std::any_of(list.begin(), list.end(), [&](const TBookmark& bookmark) { return bookmark.Group + bookmark.Name == name; });
    if (listed) return TOutcome::Listed;
    return PathExists(LinkFile(name)) ? TOutcome::Kept : TOutcome::Deleted;
}

void ExpectOutcomesSettle(const TStoreFolder& store, const std::vector<TExpectedBookmark>& bookmarks,
                          const std::function<TBookmarkList()>& refresh) {
    constexpr int ListsAtMost = 60;
    int settledLists = 0;
    std::string lastUnsettled;
    for (int round = 1; round <= ListsAtMost && settledLists < 2; ++round) {
        SCOPED_TRACE("list " + std::to_string(round));
        const TBookmarkList list = refresh();
        std::string unsettled;
        for (const TExpectedBookmark& bookmark : bookmarks) {
            const TOutcome outcome = store.OutcomeOf(list, bookmark.Name);
            const bool answeredLate = bookmark.MayStall && bookmark.Expected == TOutcome::Kept && outcome == TOutcome::Listed;
            const bool notYetSearched = bookmark.Expected == TOutcome::Deleted && outcome == TOutcome::Kept;
            if (answeredLate || notYetSearched) {
                std::ostringstream line;
                line << (unsettled.empty() ? "" : "; ") << Utf8(bookmark.Name) << " (" << bookmark.What << ") " << outcome
                     << ", expected " << bookmark.Expected;
                unsettled += line.str();
                continue;
            }
            EXPECT_EQ(outcome, bookmark.Expected) << Utf8(bookmark.Name) << ", " << bookmark.What;
        }
        if (testing::Test::HasFailure()) return;
        if (unsettled.empty()) {
            ++settledLists;
        } else {
            lastUnsettled = unsettled;
            // A root that did not answer in time is otherwise not asked again for a while.
            ForgetUnresponsiveRoots();
        }
    }
    EXPECT_EQ(settledLists, 2) << "lists that showed each bookmark as expected, of " << ListsAtMost
                               << "; the last one otherwise: " << lastUnsettled;
}

std::wstring UniqueName(const std::wstring& name) {
    static unsigned counter = 0;
    return L"jex " + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L" " + name;
}

}  // namespace jex::test
