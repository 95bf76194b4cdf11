#pragma once
// A bookmarks folder for tests of the store in the test program's own process: a temporary
// folder holding Bookmarks\, made shared::BookmarksFolder for the object's lifetime, with the
// store's kept lists, readings and roots forgotten when it begins and ends.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bookmark_files.h"
#include "store/bookmark_list.h"
#include "temp_folder.h"

namespace jex::test {

// What a refresh of the list did with a bookmark's shortcut.
enum class TOutcome { Listed, Kept, Deleted };
std::ostream& operator<<(std::ostream& out, TOutcome outcome);

class TStoreFolder {
public:
    TStoreFolder();
    ~TStoreFolder();
    TStoreFolder(const TStoreFolder&) = delete;
    TStoreFolder& operator=(const TStoreFolder&) = delete;

    bool ready() const noexcept { return !temp_.path().empty(); }
    // Ends with a backslash.
    const std::wstring& bookmarks() const noexcept { return bookmarks_; }
    // A new folder outside the bookmarks folder, made through its literal path (so a name may
    // end in a dot or a space); its path.
    std::wstring Target(const std::wstring& name) const;
    // name + ".lnk": saved through IShellLinkW, or written by hand with a stored path that is
    // target byte for byte (for targets that SetPath would change). Empty when it failed.
    std::wstring Link(const std::wstring& name, const std::wstring& target) const;
    std::wstring RawLink(const std::wstring& name, const std::wstring& target) const;
    std::wstring LinkFile(const std::wstring& name) const { return bookmarks_ + name + L".lnk"; }

    // What the list does with name's shortcut (a name below the bookmarks folder, "Group\Name"):
    // listed, kept but not listed, or deleted.
    TOutcome OutcomeOf(const TBookmarkList& list, const std::wstring& name) const;

private:
    TTempFolder temp_;
    std::wstring bookmarks_;
    std::wstring targets_;
    TScopedBookmarksFolder scoped_;
};

// A bookmark whose outcome a test expects: its name below the bookmarks folder, what it is (for
// the messages), and whether its target's check may stall (a medium, a share).
struct TExpectedBookmark {
    std::wstring Name;
    TOutcome Expected;
    std::string What;
    bool MayStall = false;
};

// Lists from refresh until two have shown each bookmark as expected (at most ListsAtMost). A
// busy host may show one otherwise for a while, as the module intends: a target whose check may
// stall and did not answer in time is unknown, and listed; a dead shortcut that a list's time
// for moved-target searches did not reach is kept for a later list. Any other outcome fails at
// once, a deletion of what is to be kept above all.
void ExpectOutcomesSettle(const TStoreFolder& store, const std::vector<TExpectedBookmark>& bookmarks,
                          const std::function<TBookmarkList()>& refresh);

// A name no other test run in the prefix uses.
std::wstring UniqueName(const std::wstring& name);

}  // namespace jex::test
