#include "store_folder.h"

#include <windows.h>

#include <algorithm>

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

std::wstring UniqueName(const std::wstring& name) {
    static unsigned counter = 0;
    return L"jex " + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter) + L" " + name;
}

}  // namespace jex::test
