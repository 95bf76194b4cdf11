// Groups in the store: the bookmarks folder's subfolders read as a tree, with real shortcut
// files in real folders. The links of C:\jex-group-links are made by
// scripts/prefix-setup.d/group-links.sh.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "store/bookmark_list.h"
#include "store/shortcut_cache.h"
#include "support/bookmark_files.h"
#include "support/store_folder.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

using TLines = std::vector<std::string>;

// "Group\Name | kind | target" of each bookmark, in list order.
TLines EntriesOf(const TBookmarkList& list) {
    // Indexed by the numeric value of bookmark.Kind, so the order of these words has to follow the
    // order of that enumeration; a kind inserted in its middle would shift the words after it.
    const char* const kinds[] = {"missing", "file", "folder", "internet"};
    TLines lines;
    for (const TBookmark& bookmark : list) {
        // A kind beyond the four words is written as "?" instead of reading past the end of the
        // array, so an unexpected kind shows as a differing line in the comparison.
        const size_t kind = static_cast<size_t>(bookmark.Kind);
        lines.push_back(Utf8(bookmark.Group + bookmark.Name) + " | " + (kind < 4 ? kinds[kind] : "?") + " | " +
                        Utf8(bookmark.Target));
    }
    return lines;
}

class StoreGroups : public testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test here runs against a
    // store that is not ready.
    void SetUp() override { ASSERT_TRUE(store_.ready()); }

    // The folders of a path below the bookmarks folder ("Work\Clients").
    void Group(const std::wstring& path) {
        // Makes the path one prefix at a time, because a parent has to exist before its child:
        // "Work\Clients" gives "Work" at the first backslash, then the search ends with npos,
        // substr takes the whole path and the loop returns. Tests name the same parent repeatedly,
        // so MakeFolder has to accept a folder that is already there. The path is given without a
        // closing backslash. A failed assertion leaves only this helper, not the calling test.
        for (size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
            ASSERT_TRUE(MakeFolder(store_.bookmarks() + path.substr(0, end))) << Utf8(path);
            if (end == std::wstring::npos) return;
        }
    }
    // A shortcut at a path below the bookmarks folder ("Work\Docs") to a new target folder.
    std::wstring Link(const std::wstring& path, const std::wstring& targetName = {}) {
        // The groups have to exist before the shortcut file can be written into them; a path
        // without a backslash lies in the bookmarks folder itself and needs none.
        const size_t slash = path.rfind(L'\\');
        if (slash != std::wstring::npos) Group(path.substr(0, slash));
        // What is returned is the target, not the shortcut's path, so that a test can put it in an
        // expected line or remove it. Without a given name each shortcut gets a target of its own,
        // and a mixed-up pair cannot pass unnoticed.
        const std::wstring target = store_.Target(targetName.empty() ? UniqueName(L"target") : targetName);
        EXPECT_FALSE(store_.Link(path, target).empty()) << Utf8(path);
        return target;
    }
    // Each menu gives the system's searches for moved targets a budget of its own: the lists
    // of menus one after the other until done() holds (at most 20).
    TBookmarkList RefreshUntilPruned(const std::function<bool()>& done) {
        // The first list is built without asking done(), and at most 19 more follow. When done()
        // never holds, the last list is returned all the same, and the caller's own expectations
        // report what is left.
        TBookmarkList list = RefreshBookmarkList();
        for (int menu = 1; menu < 20 && !done(); ++menu) list = RefreshBookmarkList();
        return list;
    }
    // Builds the line that EntriesOf gives for the same bookmark. Without a target the line ends
    // after the last separator, as in "alpha | internet | ", which is how an internet shortcut is
    // expected.
    std::string Entry(const std::wstring& path, const char* kind, const std::wstring& target = {}) {
        return Utf8(path) + " | " + kind + " | " + Utf8(target);
    }

    TStoreFolder store_;
};

// The expected order shows the sort ignoring case: "home" comes before "Work" and "beta" before
// "Docs", where a comparison by character code would put capitals first. At each level the groups
// come first, so the bookmarks "alpha" and "Zeta" of the top level end the list, after the group
// "Zeta".
TEST_F(StoreGroups, EachLevelListsItsGroupsFirstThenItsBookmarksEachSorted) {
    const std::wstring zeta = Link(L"Zeta");
    ASSERT_TRUE(WriteInternetShortcut(store_.bookmarks() + L"alpha.url", "http://example.com/"));
    const std::wstring docs = Link(L"Work\\Docs");
    const std::wstring acme = Link(L"Work\\Clients\\Acme");
    const std::wstring beta = Link(L"Work\\beta");
    const std::wstring photos = Link(L"home\\Photos");
    ASSERT_TRUE(WriteInternetShortcut(store_.bookmarks() + L"home\\News.url", "http://example.com/news"));
    // A group and a bookmark of the same name side by side: the folder "Zeta" and the file
    // "Zeta.lnk" must both be listed, neither hiding the other.
    const std::wstring same = Link(L"Zeta\\Zeta");
    // The next three groups hold nothing that can be listed: one is empty, one holds only nested
    // empty groups, one holds a text file and a ".lnk" that is no shell link. None of them adds a
    // line to the expected list.
    Group(L"Empty");
    Group(L"Nested\\Inner\\Deepest");
    Group(L"Junk");
    ASSERT_TRUE(WriteFileBytes(store_.bookmarks() + L"Junk\\notes.txt", "notes"));
    ASSERT_TRUE(WriteFileBytes(store_.bookmarks() + L"Junk\\broken.lnk", "not a shell link"));

    const TLines expected = {
        Entry(L"home\\News", "internet"),
        Entry(L"home\\Photos", "folder", photos),
        Entry(L"Work\\Clients\\Acme", "folder", acme),
        Entry(L"Work\\beta", "folder", beta),
        Entry(L"Work\\Docs", "folder", docs),
        Entry(L"Zeta\\Zeta", "folder", same),
        Entry(L"alpha", "internet"),
        Entry(L"Zeta", "folder", zeta),
    };
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()), expected);
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()), expected) << "the next list, from the kept one";
}

// Eight levels below the bookmarks folder are read; the ninth is not, so nothing in it is
// listed, and its dead shortcut is not even looked at.
TEST_F(StoreGroups, GroupsNestEightLevelsDeep) {
    // Each element keeps its closing backslash, so a shortcut's name can be appended directly.
    // Index i is level i + 1: levels[2] is "L1\L2\L3\".
    std::vector<std::wstring> levels;
    std::wstring path;
    for (int level = 1; level <= 9; ++level) {
        path += L"L" + std::to_wstring(level) + L"\\";
        levels.push_back(path);
        Link(path + L"Live");
        const std::wstring gone = Link(path + L"Dead");
        // The target goes after its shortcut was made, which leaves a dead shortcut at this level,
        // the ninth included.
        ASSERT_TRUE(RemoveDirectoryW(gone.c_str())) << Utf8(path);
    }
    // Waits only for the dead shortcuts within GroupDepth. The one at the ninth level is expected
    // to stay, so waiting for it too would use up all the menus.
    const TBookmarkList list = RefreshUntilPruned([&] {
        for (int depth = 1; depth <= GroupDepth; ++depth)
            if (PathExists(store_.LinkFile(levels[depth - 1] + L"Dead"))) return false;
        return true;
    });
    for (size_t i = 0; i < levels.size(); ++i) {
        // Turns the index into the expectation: with eight levels, index 7 (level 8) is read and
        // index 8 (level 9) is not. Below the limit both shortcuts must be kept on disk and absent
        // from the list, the live one as well as the dead one.
        const bool read = static_cast<int>(i) < GroupDepth;
        EXPECT_EQ(store_.OutcomeOf(list, levels[i] + L"Live"), read ? TOutcome::Listed : TOutcome::Kept) << Utf8(levels[i]);
        EXPECT_EQ(store_.OutcomeOf(list, levels[i] + L"Dead"), read ? TOutcome::Deleted : TOutcome::Kept) << Utf8(levels[i]);
    }
}

// Which folders are groups, on made-up find data: Wine shows every link to a folder alike
// (0x410, no tag) and cannot produce the cloud bits.
TEST(ScanEntries, AFolderIsAGroupUnlessItIsALinkOrItsContentIsElsewhere) {
    constexpr DWORD Pinned = 0x80000, Unpinned = 0x100000, RecallOnOpen = 0x40000, RecallOnDataAccess = 0x400000;
    constexpr DWORD SymbolicLink = 0xA000000C, MountPoint = 0xA0000003, CloudFile = 0x9000001A, Deduplicated = 0x80000013;
    constexpr DWORD Folder = FILE_ATTRIBUTE_DIRECTORY, Reparse = FILE_ATTRIBUTE_REPARSE_POINT;
    // Group is the expected answer. The two cloud folders carry the same tag and differ in their
    // attributes, so the tag alone cannot decide; a reparse point without a tag counts as a link.
    // Names ending in ".lnk" or ".url", in any case, are no groups even on a folder, while
    // "Group.lnkx" and "..." are.
    const struct {
        const wchar_t* Name;
        DWORD Attributes;
        DWORD Tag;
        bool Group;
    } cases[] = {
        {L"Work", Folder, 0, true},
        {L"Hidden system", Folder | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY, 0, true},
        {L"Not indexed", Folder | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, 0, true},
        {L"Pinned cloud folder", Folder | Reparse | Pinned, CloudFile, true},
        {L"Deduplicated", Folder | Reparse, Deduplicated, true},
        {L"Cloud folder not fetched", Folder | Reparse | Unpinned | RecallOnDataAccess, CloudFile, false},
        {L"Recalled on open", Folder | RecallOnOpen, 0, false},
        {L"Offline", Folder | FILE_ATTRIBUTE_OFFLINE, 0, false},
        {L"Junction", Folder | Reparse, MountPoint, false},
        {L"Symbolic link", Folder | Reparse, SymbolicLink, false},
        {L"Wine's link", Folder | Reparse, 0, false},
        {L"Old.lnk", Folder, 0, false},
        {L"Old.URL", Folder, 0, false},
        {L".", Folder, 0, false},
        {L"..", Folder, 0, false},
        {L"...", Folder, 0, true},
        {L"Group.lnkx", Folder, 0, true},
    };
    for (const auto& c : cases) {
        WIN32_FIND_DATAW entry = {};
        entry.dwFileAttributes = c.Attributes;
        // For a reparse point, Windows gives the reparse tag in dwReserved0 of the find data, so
        // the made-up entry carries it there.
        entry.dwReserved0 = c.Tag;
        // The entry was zeroed and at most MAX_PATH - 1 characters are copied, so the name stays
        // terminated.
        wcsncpy(entry.cFileName, c.Name, MAX_PATH - 1);
        const bool group = ClassifyScanEntry(entry).Kind == TScanEntryKind::Group;
        // Compared as words, so a failure reads "a group" against "not a group" instead of two
        // booleans.
        EXPECT_EQ(std::string(group ? "a group" : "not a group"), c.Group ? "a group" : "not a group")
            << Utf8(c.Name) << ", attributes 0x" << std::hex << c.Attributes << ", tag 0x" << c.Tag;
    }
}

enum class TMade {
    Live,  // the folder is there
    Gone,  // linked through IShellLinkW while there, then removed
};

struct TMedium {
    const char* What;
    std::wstring Target;
    TMade Made;
    TOutcome Expected;
    bool MayStall;
};

// Inside a group too, only a shortcut whose target is provably gone from a fixed drive is
// deleted; one whose medium was swapped is kept, and not listed.
TEST_F(StoreGroups, OnlyATargetProvablyGoneIsPrunedInsideAGroup) {
    // The kept outcomes depend on these drive types: on a fixed drive the same missing folder
    // would count as gone and its shortcut would be deleted.
    ASSERT_EQ(GetDriveTypeW(L"F:\\"), UINT{DRIVE_REMOVABLE}) << "scripts/prefix-setup.d/removable-drive.sh";
    ASSERT_EQ(GetDriveTypeW(L"E:\\"), UINT{DRIVE_CDROM}) << "scripts/prefix-setup.d/second-cdrom-drive.sh";
    const TMedium media[] = {
        {"folder on the removable medium", L"F:\\Removable Folder", TMade::Live, TOutcome::Listed, true},
        {"folder of another removable medium", L"F:\\" + UniqueName(L"other medium"), TMade::Gone, TOutcome::Kept, true},
        {"folder of another disc in the second CD-ROM drive", L"E:\\" + UniqueName(L"other disc"), TMade::Gone, TOutcome::Kept,
         true},
        {"folder gone from C:", store_.Target(UniqueName(L"gone")), TMade::Gone, TOutcome::Deleted, false},
    };
    // The same four targets are linked from a group at the first level and from one at the third,
    // so the rule is tested at both depths.
    const wchar_t* const groups[] = {L"Media\\", L"Media\\Old\\Older\\"};
    std::vector<TExpectedBookmark> bookmarks;
    for (const wchar_t* group : groups) {
        // Drops the closing backslash, which the names below need but Group does not take:
        // "Media\" becomes "Media".
        Group(std::wstring(group).substr(0, wcslen(group) - 1));
        for (const TMedium& medium : media) {
            // Numbered over both groups: "Media\" gets 0 to 3 and "Media\Old\Older\" gets 4 to 7.
            // The size is read before the bookmark is added, so the numbers start at 0.
            const std::wstring name = group + std::wstring(L"Bookmark ") + std::to_wstring(bookmarks.size());
            bookmarks.push_back({name, medium.Expected, medium.What + (": " + Utf8(medium.Target)), medium.MayStall});
            if (medium.Made == TMade::Gone) {
                ASSERT_TRUE(MakeFolder(medium.Target)) << medium.What;
            }
            ASSERT_TRUE(PathExists(medium.Target)) << medium.What;
            ASSERT_TRUE(MakeShellLink(medium.Target, store_.LinkFile(name))) << medium.What;
        }
    }
    // The removal waits until both groups are linked, since they share the targets and a shell
    // link is made here while its folder exists. Removing a folder inside the loop above would
    // have it missing or made anew for the second group.
    for (const TMedium& medium : media) {
        if (medium.Made == TMade::Gone) {
            ASSERT_TRUE(RemoveDirectoryW(medium.Target.c_str())) << medium.What;
        }
    }
    ExpectOutcomesSettle(store_, bookmarks, RefreshBookmarkList);
}

// A change anywhere in the tree shows in the very next list, though the kept list is trusted
// while the folders' change notifications stay quiet.
TEST_F(StoreGroups, EachChangeInAGroupShowsInTheNextList) {
    const std::wstring docs = Link(L"Work\\Docs");
    const std::wstring acme = Link(L"Work\\Clients\\Acme");
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()),
              (TLines{Entry(L"Work\\Clients\\Acme", "folder", acme), Entry(L"Work\\Docs", "folder", docs)}));
    // Taken after the first list, so the readings that filled the cache are not counted; the
    // second list must add none.
    const unsigned long reads = ShortcutReadCount();
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()),
              (TLines{Entry(L"Work\\Clients\\Acme", "folder", acme), Entry(L"Work\\Docs", "folder", docs)}));
    EXPECT_EQ(ShortcutReadCount(), reads) << "nothing changed, nothing read";

    const std::wstring other = store_.Target(UniqueName(L"other"));
    // Saves over the same file: name and folder stay the same, and only the target stored inside
    // differs.
    ASSERT_TRUE(MakeShellLink(other, store_.LinkFile(L"Work\\Clients\\Acme")));
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()),
              (TLines{Entry(L"Work\\Clients\\Acme", "folder", other), Entry(L"Work\\Docs", "folder", docs)}))
        << "a shortcut two levels down saved again with another target";

    const std::wstring fresh = Link(L"Work\\Clients\\Fresh");
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()),
              (TLines{Entry(L"Work\\Clients\\Acme", "folder", other), Entry(L"Work\\Clients\\Fresh", "folder", fresh),
                     Entry(L"Work\\Docs", "folder", docs)}))
        << "a shortcut added two levels down";

    // Renames the folder alone; the two shortcut files in it are not rewritten, yet their
    // bookmarks must appear under the new group name.
    ASSERT_TRUE(MoveFileW((store_.bookmarks() + L"Work\\Clients").c_str(), (store_.bookmarks() + L"Work\\Customers").c_str()));
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()),
              (TLines{Entry(L"Work\\Customers\\Acme", "folder", other), Entry(L"Work\\Customers\\Fresh", "folder", fresh),
                     Entry(L"Work\\Docs", "folder", docs)}))
        << "a group renamed";

    Group(L"Work\\Customers\\New");
    const std::wstring inNew = Link(L"Work\\Customers\\New\\Inside");
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()),
              (TLines{Entry(L"Work\\Customers\\New\\Inside", "folder", inNew), Entry(L"Work\\Customers\\Acme", "folder", other),
                     Entry(L"Work\\Customers\\Fresh", "folder", fresh), Entry(L"Work\\Docs", "folder", docs)}))
        << "a group made and filled";

    // The shortcut goes before its target, so it is missing from the list because its file was
    // deleted, not because a dead shortcut was pruned.
    ASSERT_TRUE(DeleteFileW(store_.LinkFile(L"Work\\Docs").c_str()));
    ASSERT_TRUE(RemoveDirectoryW(docs.c_str()));
    const std::wstring file = store_.Target(UniqueName(L"file"));
    // Target has already made a folder of this name; it has to go before a file can take its
    // place.
    ASSERT_TRUE(RemoveDirectoryW(file.c_str()));
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    ASSERT_TRUE(MakeShellLink(file, store_.LinkFile(L"Work\\Customers\\New\\Inside")));
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()),
              (TLines{Entry(L"Work\\Customers\\New\\Inside", "file", file), Entry(L"Work\\Customers\\Acme", "folder", other),
                     Entry(L"Work\\Customers\\Fresh", "folder", fresh)}))
        << "a shortcut deleted, another pointed at a file";
}

// The reparse points of a bookmarks folder are not followed: no loop forms through a link back
// to the bookmarks folder, and a link to a folder elsewhere is no group.
TEST(StoreGroupLinks, LinkedFoldersAreNotFollowed) {
    const std::wstring root = L"C:\\jex-group-links\\";
    const std::wstring bookmarks = root + L"Bookmarks\\";
    for (const wchar_t* link : {L"Loop", L"Work\\Back", L"Linked"}) {
        const DWORD attributes = GetFileAttributesW((bookmarks + link).c_str());
        ASSERT_EQ(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
                  DWORD{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT})
            << Utf8(link) << ": scripts/prefix-setup.d/group-links.sh";
    }
    TTempFolder targets;
    const std::wstring top = Widen(targets.MakeFolder("Top"));
    const std::wstring docs = Widen(targets.MakeFolder("Docs"));
    const std::wstring outside = Widen(targets.MakeFolder("Outside"));
    // The third shortcut lies beside the bookmarks folder, not in it, and the expected list has no
    // line for it: it would show up if a link to its folder were read as a group.
    const std::wstring files[] = {bookmarks + L"Top.lnk", bookmarks + L"Work\\Docs.lnk", root + L"Linked\\Outside.lnk"};
    // What an earlier run left.
    for (const std::wstring& file : files) DeleteFileW(file.c_str());
    ASSERT_TRUE(MakeShellLink(top, files[0]));
    ASSERT_TRUE(MakeShellLink(docs, files[1]));
    ASSERT_TRUE(MakeShellLink(outside, files[2]));
    {
        TStoreFolder store;
        // Declared after store and therefore destroyed before it; both are gone when the block
        // ends, before the shortcuts are deleted.
        const TScopedBookmarksFolder scoped(Narrow(bookmarks));
        // Repeated so that a list built from what the first one kept is checked too; the links
        // must stay unfollowed in each.
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE("list " + std::to_string(round));
            EXPECT_EQ(EntriesOf(RefreshBookmarkList()),
                      (TLines{"Work\\Docs | folder | " + Utf8(docs), "Top | folder | " + Utf8(top)}));
        }
    }
    // These shortcuts lie in a fixed folder that outlives the test. A fatal failure above returns
    // before this line, which is why the same files are also deleted at the start.
    for (const std::wstring& file : files) DeleteFileW(file.c_str());
}

}  // namespace
}  // namespace jex::test
