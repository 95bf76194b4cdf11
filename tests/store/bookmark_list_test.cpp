// The bookmark list read from a real bookmarks folder: listing, order, pruning, lookup and
// removal, with shell links saved by the system's shell-link object.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "module/shared_state.h"
#include "platform/wide_text.h"
#include "store/bookmark_file.h"
#include "store/bookmark_kind.h"
#include "store/bookmark_list.h"
#include "store/shell_link_format.h"
#include "store/shortcut_files.h"
#include "support/bookmark_files.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

using TNames = std::vector<std::wstring>;

// Written as escapes, so the names do not depend on the encoding in which the compiler reads this
// source.
const std::wstring Greek = L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac";
const std::wstring Japanese = L"\u65e5\u672c\u8a9e";

// Keeps the order of the list, so comparing the result with a TNames checks the sorting as well as
// the names.
TNames NamesOf(const TBookmarkList& list) {
    TNames names;
    for (const TBookmark& bookmark : list) names.push_back(bookmark.Name);
    return names;
}

// "name | kind | target", for comparing whole entries.
std::wstring Entry(const std::wstring& name, TBookmarkKind kind, const std::wstring& target = {}) {
    // Expected and actual entries both pass through this table, so a mismatch prints readable
    // words. A kind outside the table becomes "?" instead of reading past its end. An internet
    // bookmark on the default target gives "news | internet | ".
    const wchar_t* const kinds[] = {L"missing", L"file", L"folder", L"internet"};
    const size_t at = static_cast<size_t>(kind);
    return name + L" | " + (at < 4 ? kinds[at] : L"?") + L" | " + target;
}

// Used where kind and target matter; NamesOf is enough where only the names and their order do.
TNames EntriesOf(const TBookmarkList& list) {
    TNames entries;
    for (const TBookmark& bookmark : list) entries.push_back(Entry(bookmark.Name, bookmark.Kind, bookmark.Target));
    return entries;
}

// Equal names count as being in order, so neighbours that differ only in case pass whichever comes
// first. The -1 lengths tell the call to read up to the terminating null.
bool InDisplayOrder(const std::wstring& left, const std::wstring& right) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, left.c_str(), -1, right.c_str(), -1) != CSTR_GREATER_THAN;
}

// Bit 0 of the mask is A:, so Y: is bit 24. The search runs from Y: down to F: and gives an empty
// string when all of those are taken, which callers must check before they append a path to it.
std::string UnmappedDriveRoot() {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Y'; letter > 'E'; --letter) {
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":\\";
    }
    return {};
}

// Gives each test an empty Bookmarks folder, one live file and one live folder to link to, and
// makes the store use that folder. The helpers write a bookmark and return its full path, so that
// a test can check after a refresh whether the file survived. They report failures with EXPECT, so
// a test goes on after a helper fails unless it checks HasFailure itself.
class BookmarkStore : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }
    // The store's watch of the bookmarks folder holds it open, and with it the temporary folder.
    void TearDown() override { ForgetLastBookmarkList(); }

    // Takes the name without its extension. Calling it again with the same name saves over the
    // link, which is how a test gives an existing bookmark another target.
    std::wstring Link(const std::wstring& name, const std::wstring& target) {
        const std::wstring path = bookmarks_ + name + L".lnk";
        EXPECT_TRUE(MakeShellLink(target, path)) << Narrow(name);
        return path;
    }
    // A link whose stored path is target byte for byte, for targets that SetPath would change.
    std::wstring RawLink(const std::wstring& name, const std::string& target) {
        const std::wstring path = bookmarks_ + name + L".lnk";
        EXPECT_TRUE(MakeRawShellLink(target, Narrow(path))) << Narrow(name);
        return path;
    }
    // The default bytes are a small, well-formed internet shortcut; tests pass other bytes to show
    // that the content does not decide whether the file is listed.
    std::wstring Url(const std::wstring& name, const std::string& bytes = "[InternetShortcut]\r\nURL=http://a/\r\n\r\n") {
        const std::wstring path = bookmarks_ + name + L".url";
        EXPECT_TRUE(WriteFileBytes(path, bytes)) << Narrow(name);
        return path;
    }
    // Unlike Link and Url, this takes the whole file name, so tests can choose odd extensions and
    // contents that are no shortcut at all.
    std::wstring File(const std::wstring& fileName, const std::string& bytes) {
        const std::wstring path = bookmarks_ + fileName;
        EXPECT_TRUE(WriteFileBytes(path, bytes)) << Narrow(fileName);
        return path;
    }
    std::wstring Folder(const std::wstring& fileName) {
        const std::wstring path = bookmarks_ + fileName;
        EXPECT_TRUE(MakeFolder(path)) << Narrow(fileName);
        return path;
    }
    // A file or folder target that is removed again: its link is genuinely dead.
    std::wstring GoneFile(const std::string& name) {
        // The target has to exist while its link is saved, so it is only noted here. The test
        // calls RemoveGoneTargets after the last link is saved and before the refresh; without
        // that call the link is still live.
        const std::string path = temp_.MakeFile(name, "x");
        gone_.push_back(path);
        return Widen(path);
    }
    void RemoveGoneTargets() {
        for (const std::string& path : gone_) {
            // DeleteFileA fails on a folder, and RemoveDirectoryA then takes it, provided that the
            // folder is empty.
            if (!DeleteFileA(path.c_str())) RemoveDirectoryA(path.c_str());
        }
    }
    // A refresh does more than read: it also deletes links whose target is provably gone, so a
    // test has to set up its files completely before calling this.
    TNames Refresh() { return NamesOf(RefreshBookmarkList()); }

    // The order of these members matters. temp_ comes first because the paths below are created
    // inside it, and bookmarks_ comes before scoped_, which is built from it. Destruction runs the
    // other way, so the temporary folder goes after scoped_.
    TTempFolder temp_;
    const std::wstring bookmarks_ = Widen(temp_.MakeFolder("Bookmarks") + "\\");
    const std::wstring file_ = Widen(temp_.MakeFile("song.mp3", "x"));
    const std::wstring folder_ = Widen(temp_.MakeFolder("Projects"));
    TScopedBookmarksFolder scoped_{Narrow(bookmarks_)};
    std::vector<std::string> gone_;
};

// The bookmarks are saved in an order other than the expected one. A comparison by character code
// would put "news" last, since small letters follow capitals there; the expected list has it
// between "Music" and "Work".
TEST_F(BookmarkStore, SortedMixedList) {
    Link(L"Work", folder_);
    Url(L"news");
    Link(L"Music", file_);
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()),
              (TNames{Entry(L"Music", bkFile, file_), Entry(L"news", bkInternet), Entry(L"Work", bkFolder, folder_)}));
}

// A long name's sort key takes more than the first try's buffer: it sorts as a short one does,
// by the locale ("_" before letters), not in the order of the scan.
TEST_F(BookmarkStore, LongNamesSortAsShortOnes) {
    // All three names share 150 characters, so the order rests on the last one alone, and a key
    // cut short would make them equal.
    const std::wstring stem(150, L'x');
    for (const wchar_t* last : {L"b", L"_", L"a"}) Link(stem + last, folder_);
    EXPECT_EQ(NamesOf(RefreshBookmarkList()), (TNames{stem + L"_", stem + L"a", stem + L"b"}));
}

TEST_F(BookmarkStore, EachNameIsListedOnce) {
    // The live shortcut when the name has one, otherwise its internet shortcut; a folder is
    // never a bookmark, whatever its name.
    std::string noise(300, '\0');
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(3);
    for (char& c : noise) c = static_cast<char>(random());
    Link(L"Live", folder_);
    RawLink(L"Live by its link information", Narrow(folder_));
    Link(L"Live with address", file_);
    Url(L"Live with address");
    // The two files differ only in case and so are one name. The live link wins and its spelling
    // is listed. With "Gone" and "GONE" below the link is dead, so the spelling of the internet
    // shortcut is listed instead.
    Link(L"Spelt", folder_);
    Url(L"SPELT");
    const std::wstring dead = Link(L"Dead with address", GoneFile("gone.txt"));
    Url(L"Dead with address");
    const std::wstring deadOtherCase = Link(L"Gone", GoneFile("gone too.txt"));
    Url(L"GONE");
    // The target is on a CD-ROM drive, where a missing file may only mean another disc. The link
    // is therefore not listed, and its internet shortcut takes the name, but the file must stay.
    const std::wstring kept = RawLink(L"Other disc with address", "D:\\jex not on this disc.txt");
    Url(L"Other disc with address");
    const std::wstring noiseLink = File(L"Noise with address.lnk", noise);
    Url(L"Noise with address");
    Folder(L"Folder with address.lnk");
    Url(L"Folder with address");
    Url(L"Address only");
    const std::wstring noiseOnly = File(L"Noise only.lnk", noise);
    Folder(L"Folder only.lnk");
    Folder(L"Folder only.url");
    RemoveGoneTargets();

    EXPECT_EQ(EntriesOf(RefreshBookmarkList()), (TNames{
                                                    Entry(L"Address only", bkInternet),
                                                    Entry(L"Dead with address", bkInternet),
                                                    Entry(L"Folder with address", bkInternet),
                                                    Entry(L"GONE", bkInternet),
                                                    Entry(L"Live", bkFolder, folder_),
                                                    Entry(L"Live by its link information", bkFolder, folder_),
                                                    Entry(L"Live with address", bkFile, file_),
                                                    Entry(L"Noise with address", bkInternet),
                                                    Entry(L"Other disc with address", bkInternet),
                                                    Entry(L"Spelt", bkFolder, folder_),
                                                }));
    // Only the two links whose targets were deleted from a fixed drive may go. Being passed over
    // in favour of an internet shortcut, or being unreadable, is no reason to delete a file.
    EXPECT_FALSE(PathExists(dead));
    EXPECT_FALSE(PathExists(deadOtherCase));
    for (const std::wstring& path : {kept, noiseLink, noiseOnly}) EXPECT_TRUE(PathExists(path)) << Narrow(path);
}

TEST_F(BookmarkStore, DeadLinksAreDeletedAndNotListed) {
    const std::wstring deadFile = Link(L"Dead file", GoneFile("old.txt"));
    const std::string deadFolderTarget = temp_.MakeFolder("old folder");
    const std::wstring deadFolder = Link(L"Dead folder", Widen(deadFolderTarget));
    // GoneFile makes files only, so the folder target is added to gone_ by hand, after its link is
    // saved.
    gone_.push_back(deadFolderTarget);
    const std::wstring deadWithUrl = Link(L"Dead with address", GoneFile("older.txt"));
    const std::wstring itsUrl = Url(L"Dead with address");
    const std::wstring live = Link(L"Live", file_);
    RemoveGoneTargets();

    EXPECT_EQ(Refresh(), (TNames{L"Dead with address", L"Live"}));
    EXPECT_FALSE(PathExists(deadFile));
    EXPECT_FALSE(PathExists(deadFolder));
    EXPECT_FALSE(PathExists(deadWithUrl));
    // Pruning takes the dead .lnk alone; the .url of the same name is another file and now stands
    // for the bookmark.
    EXPECT_TRUE(PathExists(itsUrl));
    EXPECT_TRUE(PathExists(live));
    EXPECT_EQ(ClassifyBookmark(L"Dead with address"), bkInternet);
}

// The last list is kept for a menu that finds nothing changed; each change below must show in
// the very next list all the same.
TEST_F(BookmarkStore, EachChangeShowsInTheNextList) {
    const std::wstring target = Widen(temp_.MakeFolder("Changing"));
    Link(L"Work", target);
    Link(L"Music", file_);
    const TNames first = EntriesOf(RefreshBookmarkList());
    ASSERT_EQ(first, (TNames{Entry(L"Music", bkFile, file_), Entry(L"Work", bkFolder, target)}));
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()), first) << "nothing changed";

    // Nothing inside the bookmarks folder changes here: the link is the same and its target path
    // exists again, now as a file. A kept list may therefore not be reused on the strength of an
    // unchanged bookmarks folder; the targets have to be looked at too.
    ASSERT_TRUE(RemoveDirectoryW(target.c_str()));
    ASSERT_TRUE(WriteFileBytes(target, "now a file"));
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()), (TNames{Entry(L"Music", bkFile, file_), Entry(L"Work", bkFile, target)}))
        << "the folder became a file";

    Url(L"News");
    EXPECT_EQ(Refresh(), (TNames{L"Music", L"News", L"Work"})) << "an address was added";

    // No name appears or disappears, only the content of Work.lnk changes, so comparing file names
    // would miss it.
    Link(L"Work", folder_);
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()),
              (TNames{Entry(L"Music", bkFile, file_), Entry(L"News", bkInternet), Entry(L"Work", bkFolder, folder_)}))
        << "the shortcut was saved again with another target";

    // Again a change outside the bookmarks folder, and this one has to remove Music.lnk as well as
    // its entry.
    ASSERT_TRUE(DeleteFileW(file_.c_str()));
    EXPECT_EQ(Refresh(), (TNames{L"News", L"Work"})) << "a target was deleted";
    EXPECT_FALSE(PathExists(bookmarks_ + L"Music.lnk"));

    // The old folder, moved away, is not the bookmarks folder any more; the new one is.
    const std::wstring folder = bookmarks_.substr(0, bookmarks_.size() - 1);
    // The moved folder still holds News.url and Work.lnk, and an open handle follows a folder
    // through a rename. A store that trusted its handle rather than the path would go on listing
    // those two.
    ASSERT_TRUE(MoveFileW(folder.c_str(), (folder + L" before").c_str()));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    Link(L"Fresh", folder_);
    EXPECT_EQ(Refresh(), (TNames{L"Fresh"})) << "the bookmarks folder was replaced whole";

    const std::wstring other = Widen(temp_.MakeFolder("Other bookmarks") + "\\");
    ASSERT_TRUE(MakeShellLink(folder_, other + L"Elsewhere.lnk"));
    // Takes over from scoped_ for the rest of the test, so the folder in use changes while neither
    // folder does.
    const TScopedBookmarksFolder moved(Narrow(other));
    EXPECT_EQ(Refresh(), (TNames{L"Elsewhere"})) << "another bookmarks folder";
}

TEST_F(BookmarkStore, EveryUrlFileIsListedWhateverItHolds) {
    Url(L"Empty", "");
    Url(L"Four lines", "[InternetShortcut]\r\nURL=http://a/\r\nIconIndex=0\r\nHotKey=0\r\n");
    std::mt19937 random(5);
    // 10 * 1024 * 1024 is 10,485,760 bytes. A .lnk of that size is refused in
    // FilesThatAreNoShellLinkAreKeptButNotListed, but a .url is listed for its name alone.
    std::string noise(10 * 1024 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    Url(L"Ten megabytes of noise", noise);
    EXPECT_EQ(Refresh(), (TNames{L"Empty", L"Four lines", L"Ten megabytes of noise"}));
}

TEST_F(BookmarkStore, HiddenReadOnlyAndSystemShortcutsAreListed) {
    const struct {
        const wchar_t* Name;
        DWORD Attributes;
    } cases[] = {
        {L"Hidden", FILE_ATTRIBUTE_HIDDEN},
        {L"Read-only", FILE_ATTRIBUTE_READONLY},
        {L"System", FILE_ATTRIBUTE_SYSTEM},
        {L"All three", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
    };
    TNames expected;
    for (const auto& c : cases) {
        const std::wstring link = Link(c.Name, folder_);
        const std::wstring url = Url(std::wstring(c.Name) + L" address");
        // The attributes are set last, since a read-only file could not be written any more.
        ASSERT_TRUE(SetFileAttributesW(link.c_str(), c.Attributes)) << c.Attributes;
        ASSERT_TRUE(SetFileAttributesW(url.c_str(), c.Attributes)) << c.Attributes;
        // Reading the attributes back proves that they took effect; otherwise a case could pass on
        // a plain file.
        ASSERT_EQ(GetFileAttributesW(link.c_str()) & c.Attributes, c.Attributes) << c.Attributes;
        expected.push_back(c.Name);
        expected.push_back(std::wstring(c.Name) + L" address");
    }
    // lstrcmpiW compares by the user's locale and ignores case, which gives the eight names the
    // order that the store is expected to use. Sorting wstrings directly would go by character
    // code.
    std::sort(expected.begin(), expected.end(),
              [](const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(Refresh(), expected);
}

// Wine cannot give a file most of these attributes (normal, not content-indexed, compressed,
// the cloud bits), so the scan's reading of an entry is tested on made-up find data.
TEST(ScanEntries, EveryFileWithAShortcutExtensionIsTakenWhateverItsAttributes) {
    // The first line holds bits to be combined into dwFileAttributes. The second holds whole
    // reparse tags, which find data carries in dwReserved0 when an entry has
    // FILE_ATTRIBUTE_REPARSE_POINT.
    constexpr DWORD Pinned = 0x80000, Unpinned = 0x100000, RecallOnOpen = 0x40000, RecallOnDataAccess = 0x400000;
    constexpr DWORD SymbolicLink = 0xA000000C, MountPoint = 0xA0000003, CloudFile = 0x9000001A, Deduplicated = 0x80000013;
    // Says where the file may be read. OffThread stands for entries whose data may not be at hand
    // or which lead elsewhere: offline, recalled, symbolic link or mount point. A reparse point
    // alone is not enough. A cloud file that is pinned and present is read in place, while the
    // same tag with RecallOnDataAccess goes off the thread.
    enum class TRead { InPlace, OffThread };
    const struct {
        const wchar_t* Name;
        DWORD Attributes;
        DWORD Tag;
        TScanEntryKind Kind;
        TRead Read;
    } cases[] = {
        {L"a.lnk", FILE_ATTRIBUTE_ARCHIVE, 0, TScanEntryKind::Link, TRead::InPlace},
        {L"a.url", FILE_ATTRIBUTE_ARCHIVE, 0, TScanEntryKind::Url, TRead::InPlace},
        {L"A.LNK", 0, 0, TScanEntryKind::Link, TRead::InPlace},
        {L"a.Url", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0, TScanEntryKind::Url, TRead::InPlace},
        {L"normal.lnk", FILE_ATTRIBUTE_NORMAL, 0, TScanEntryKind::Link, TRead::InPlace},
        {L"not indexed.lnk", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE, 0, TScanEntryKind::Link, TRead::InPlace},
        {L"compressed.url", FILE_ATTRIBUTE_COMPRESSED, 0, TScanEntryKind::Url, TRead::InPlace},
        {L"encrypted.lnk", FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_ARCHIVE, 0, TScanEntryKind::Link, TRead::InPlace},
        {L"temporary.lnk", FILE_ATTRIBUTE_TEMPORARY, 0, TScanEntryKind::Link, TRead::InPlace},
        {L"sparse.lnk", FILE_ATTRIBUTE_SPARSE_FILE, 0, TScanEntryKind::Link, TRead::InPlace},
        {L"pinned.lnk", Pinned | FILE_ATTRIBUTE_ARCHIVE, 0, TScanEntryKind::Link, TRead::InPlace},
        {L"unpinned but here.lnk", Unpinned, 0, TScanEntryKind::Link, TRead::InPlace},
        {L"hydrated cloud file.lnk", FILE_ATTRIBUTE_REPARSE_POINT | Pinned, CloudFile, TScanEntryKind::Link, TRead::InPlace},
        {L"deduplicated.lnk", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_SPARSE_FILE, Deduplicated, TScanEntryKind::Link, TRead::InPlace},
        {L"offline.lnk", FILE_ATTRIBUTE_OFFLINE, 0, TScanEntryKind::Link, TRead::OffThread},
        {L"offline.url", FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_ARCHIVE, 0, TScanEntryKind::Url, TRead::OffThread},
        {L"recall on open.lnk", RecallOnOpen, 0, TScanEntryKind::Link, TRead::OffThread},
        {L"cloud placeholder.lnk", FILE_ATTRIBUTE_REPARSE_POINT | Unpinned | RecallOnDataAccess, CloudFile, TScanEntryKind::Link,
         TRead::OffThread},
        {L"symbolic link.lnk", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, SymbolicLink, TScanEntryKind::Link, TRead::OffThread},
        {L"mount point.url", FILE_ATTRIBUTE_REPARSE_POINT, MountPoint, TScanEntryKind::Url, TRead::OffThread},
        {L"every bit.lnk", ~DWORD{FILE_ATTRIBUTE_DIRECTORY}, 0, TScanEntryKind::Link, TRead::OffThread},
        {L"folder.lnk", FILE_ATTRIBUTE_DIRECTORY, 0, TScanEntryKind::None, TRead::InPlace},
        {L"linked folder.url", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, SymbolicLink, TScanEntryKind::None, TRead::InPlace},
        {L"a.lnkx", FILE_ATTRIBUTE_ARCHIVE, 0, TScanEntryKind::None, TRead::InPlace},
        {L"a.lnk.txt", FILE_ATTRIBUTE_ARCHIVE, 0, TScanEntryKind::None, TRead::InPlace},
        {L".lnk", FILE_ATTRIBUTE_ARCHIVE, 0, TScanEntryKind::None, TRead::InPlace},
        {L"lnk", FILE_ATTRIBUTE_ARCHIVE, 0, TScanEntryKind::None, TRead::InPlace},
    };
    // Indexed by TScanEntryKind without a check, so the table needs an entry for each of its
    // values, in the same order.
    const char* const kinds[] = {"none", "link", "internet shortcut"};
    for (const auto& c : cases) {
        WIN32_FIND_DATAW entry = {};
        entry.dwFileAttributes = c.Attributes;
        entry.dwReserved0 = c.Tag;
        // Copies at most 259 characters into a buffer of 260 that was zeroed above, so the name
        // stays terminated.
        wcsncpy(entry.cFileName, c.Name, MAX_PATH - 1);
        const TScanEntry scanned = ClassifyScanEntry(entry);
        EXPECT_STREQ(kinds[static_cast<int>(scanned.Kind)], kinds[static_cast<int>(c.Kind)])
            << Narrow(c.Name) << ", attributes " << std::hex << c.Attributes;
        // ReadOffThread matters only for an entry that is taken; in the rows of kind None the Read
        // column is just a filler.
        if (c.Kind == TScanEntryKind::None) continue;
        const std::string read = scanned.ReadOffThread ? "off the host's thread" : "in place";
        EXPECT_EQ(read, c.Read == TRead::OffThread ? "off the host's thread" : "in place")
            << Narrow(c.Name) << ", attributes " << std::hex << c.Attributes << ", tag " << c.Tag;
    }
}

TEST_F(BookmarkStore, MissingBookmarksFolderListsNothing) {
    Link(L"Live", folder_);
    // "Live" stays in the fixture's folder, so a refresh that fell back on another folder would
    // show it.
    TScopedBookmarksFolder missing(temp_ / "no such folder\\");
    EXPECT_EQ(Refresh(), TNames{});
}

// A root needs a letter, a colon and a backslash, and comes back with its letter in upper case:
// "q:\a" gives "Q:\", while "C:docs", which depends on the drive's current folder, gives nothing.
// "@" and "[" are the characters just before "A" and just after "Z", so they test both ends of the
// range. U+0141 has 0x41, the code of "A", as its low byte, and would pass if the character were
// cut to eight bits.
TEST(DeadShortcutRoot, DriveRootsOfTargets) {
    const struct {
        const wchar_t* Target;
        const wchar_t* Root;
    } cases[] = {
        {L"C:\\docs\\a.txt", L"C:\\"},
        {L"q:\\a", L"Q:\\"},
        {L"C:\\", L"C:\\"},
        {L"C:", L""},
        {L"C:docs", L""},
        {L"\\\\server\\share\\docs\\a.txt", L""},
        {L"\\\\?\\C:\\a", L""},
        {L"\\\\.\\pipe\\a", L""},
        {L"\\docs\\a.txt", L""},
        {L"docs\\a.txt", L""},
        {L"%USERPROFILE%\\a.txt", L""},
        {L"1:\\a", L""},
        {L"@:\\a", L""},
        {L"[:\\a", L""},
        {L"\u00e9:\\a", L""},
        {L"\u0141:\\a", L""},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(DriveRootOf(c.Target), c.Root) << Narrow(c.Target);
}

TEST(DeadShortcutRoot, OnlyATargetOnAPresentFixedDriveIsProvablyGone) {
    const std::string unmapped = UnmappedDriveRoot();
    ASSERT_FALSE(unmapped.empty());
    // scripts/prefix-setup.d/cdrom-drive.sh makes D: a CD-ROM drive, its disc present.
    ASSERT_EQ(GetDriveTypeW(L"D:\\"), UINT{DRIVE_CDROM});
    // The cases below rest on these drive types; checked here, a different setup fails plainly
    // instead of as a puzzling case.
    ASSERT_EQ(GetDriveTypeW(L"Z:\\"), UINT{DRIVE_FIXED});
    const struct {
        std::string Target;
        bool Gone;
    } cases[] = {
        {"C:\\jex no such folder\\a.txt", true},
        {"c:\\jex no such folder\\a.txt", true},
        {"Z:\\jex no such folder\\a.txt", true},
        {unmapped + "docs\\a.txt", false},
        {"A:\\letter.doc", false},  // no drive A: in the prefix
        {"a:\\letter.doc", false},
        {"D:\\jex no such file.txt", false},
        {"d:\\jex no such file.txt", false},
        {"\\\\jex-no-such-server\\share\\a.txt", false},
        {"\\\\?\\C:\\jex no such folder\\a.txt", false},
        {"%USERPROFILE%\\a.txt", false},
        {"docs\\a.txt", false},
        {"C:docs\\a.txt", false},
        {"", false},
        {"C:\\" + std::string(MAX_PATH - 4, 'x'), false},
        {"C:\\" + std::string(MAX_PATH - 5, 'x'), true},
    };
    // True allows a link to be deleted, so each doubtful target must give false: a drive that is
    // absent or removable, a share, a relative or unexpanded path. The last two cases mark the
    // limit on length. With MAX_PATH at 260, "C:\" and 256 characters make 259, which is not
    // provable, while 255 characters make 258, which is.
    for (const auto& c : cases) EXPECT_EQ(TargetIsProvablyGone(Widen(c.Target)), c.Gone) << c.Target;
}

TEST_F(BookmarkStore, ShortcutsToAbsentMediaAreKeptButNotListed) {
    const std::string unmapped = UnmappedDriveRoot();
    ASSERT_FALSE(unmapped.empty());
    ASSERT_EQ(GetDriveTypeW(L"D:\\"), UINT{DRIVE_CDROM});
    // RawLink stores these targets exactly as written. "Long" comes to 3 + 150 + 1 + 150 + 4 = 308
    // characters, past the length at which a target can be proved gone, so it is kept although it
    // names the fixed drive C:.
    const std::wstring kept[] = {
        RawLink(L"Unmapped drive", unmapped + "docs\\a.txt"),
        RawLink(L"Floppy", "A:\\letter.doc"),
        RawLink(L"Other disc", "D:\\jex not on this disc.txt"),
        RawLink(L"Other disc in lower case", "d:\\jex not on this disc.txt"),
        RawLink(L"Silent share", "\\\\jex-no-such-server\\share\\a.txt"),
        RawLink(L"Unexpanded", "%USERPROFILE%\\jex no such file.txt"),
        RawLink(L"Long", "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + ".txt"),
    };
    const std::wstring dead[] = {
        RawLink(L"Dead", "C:\\jex no such folder\\a.txt"),
        RawLink(L"Dead in lower case", "c:\\jex no such folder\\a.txt"),
    };
    // Live targets on the same CD-ROM drive show that the drive itself does not keep a link out of
    // the list; only a missing target does.
    Link(L"Disc file", L"D:\\disc.txt");
    Link(L"Disc folder", L"D:\\Disc Folder");

    const TNames listed = {Entry(L"Disc file", bkFile, L"D:\\disc.txt"), Entry(L"Disc folder", bkFolder, L"D:\\Disc Folder")};
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()), listed);
    for (const std::wstring& path : kept) EXPECT_TRUE(PathExists(path)) << Narrow(path);
    for (const std::wstring& path : dead) EXPECT_FALSE(PathExists(path)) << Narrow(path);
    // A second menu finds them just the same.
    EXPECT_EQ(EntriesOf(RefreshBookmarkList()), listed);
    // Checked again because the second refresh may take another path through the store, and a link
    // spared once must not be deleted later.
    for (const std::wstring& path : kept) EXPECT_TRUE(PathExists(path)) << Narrow(path);
}

TEST_F(BookmarkStore, FilesThatAreNoShellLinkAreKeptButNotListed) {
    std::mt19937 random(11);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::wstring overTheLimit = Link(L"Over the limit", folder_);
    std::string bytes;
    ASSERT_TRUE(ReadBookmarkFile(overTheLimit, bytes));
    // The bytes begin as a valid link to a live folder and are padded with zeros to one byte past
    // the limit, so the size alone can disqualify the file. The array below writes them over the
    // original link.
    bytes.resize(MaxShellLinkFileSize + 1, '\0');
    const std::wstring kept[] = {
        File(L"Noise.lnk", noise),
        File(L"Empty.lnk", ""),
        File(L"Text.lnk", "[InternetShortcut]\r\nURL=http://a/\r\n\r\n"),
        File(L"Big noise.lnk", std::string(10 * 1024 * 1024, 'N')),
        File(L"Over the limit.lnk", bytes),
        Folder(L"Folder.lnk"),
    };
    Link(L"Live", folder_);
    // A file that cannot be read as a link says nothing about a target, so it is neither listed
    // nor treated as dead.
    EXPECT_EQ(Refresh(), TNames{L"Live"});
    for (const std::wstring& path : kept) EXPECT_TRUE(PathExists(path)) << Narrow(path);
}

TEST_F(BookmarkStore, NamesKeepTheirCaseAndCharacters) {
    // Listed as the folder spells them, in display order. An extension of any case counts; a
    // longer one does not, though Wine's 8.3 alias of "x.lnkx" ends in ".LNK".
    const TNames names = {L"Tom & Jerry",     L"Caf\u00e9 \u00c0 la carte", L"&&", Greek, Japanese + L" & " + Greek,
                         L"UPPER and lower", L"aux",                       L"Aux. notes"};
    for (const std::wstring& name : names) Link(name, folder_);
    std::string liveBytes;
    // These are the bytes of a valid link with a live target. Written under the names below, they
    // make sure that "Alias.lnkx", "Double.lnk.txt" and ".lnk" are left out for their names and
    // not for their content.
    ASSERT_TRUE(ReadBookmarkFile(bookmarks_ + L"aux.lnk", liveBytes));
    File(L"Upper extension.LNK", liveBytes);
    File(L"Mixed extension.Url", "");
    File(L"Alias.lnkx", liveBytes);
    File(L"Alias.urlx", "");
    File(L"Double.lnk.txt", liveBytes);
    File(L".lnk", liveBytes);
    const std::wstring deadAmpersand = Link(L"Dead & gone \u00fc " + Greek, GoneFile("gone & away \xfc.txt"));
    Url(L"\u00e9t\u00e9 & hiver");
    RemoveGoneTargets();

    const TNames listed = Refresh();
    TNames expected = names;
    expected.insert(expected.end(), {L"Upper extension", L"Mixed extension", L"\u00e9t\u00e9 & hiver"});
    // The sets ignore order and repeats. The size check after them catches a name listed twice,
    // and the loop checks the order pair by pair, so that the locale's order of mixed scripts need
    // not be written out here.
    EXPECT_EQ(std::set<std::wstring>(listed.begin(), listed.end()), std::set<std::wstring>(expected.begin(), expected.end()));
    EXPECT_EQ(listed.size(), expected.size());
    for (size_t i = 1; i < listed.size(); ++i)
        EXPECT_TRUE(InDisplayOrder(listed[i - 1], listed[i])) << Narrow(listed[i - 1]) << " before " << Narrow(listed[i]);
    EXPECT_FALSE(PathExists(deadAmpersand));
}

TEST_F(BookmarkStore, NamesUpToTheFileSystemsLimitAreListed) {
    // Read through their literal paths: a name of 251 characters and ".lnk" reaches past
    // MAX_PATH after this folder and is listed all the same.
    ASSERT_LT(bookmarks_.size() + 4, size_t{MAX_PATH - 1});
    // With a bookmarks path of 60 characters this is 260 - 1 - 60 - 4 = 195, for a full path of
    // 259: the longest that fits MAX_PATH with its terminating null. The next name is one longer
    // and no longer fits. The last, 251 plus the extension, fills the 255 characters that a file
    // name may have.
    const std::wstring longest(MAX_PATH - 1 - bookmarks_.size() - 4, L'l');
    const std::wstring pastMaxPath(MAX_PATH - bookmarks_.size() - 4, L'm');
    const std::wstring fullLength(251, L'n');
    for (const std::wstring& name : {longest, pastMaxPath, fullLength}) Link(name, folder_);
    const std::wstring deadFullLength = Link(std::wstring(251, L'd'), GoneFile("gone.txt"));
    RemoveGoneTargets();
    // Confirms that the dead link really lies past MAX_PATH, so the check further down shows that
    // deletion, too, works on long paths.
    ASSERT_GT(deadFullLength.size(), size_t{MAX_PATH});

    const TBookmarkList list = RefreshBookmarkList();
    EXPECT_EQ(NamesOf(list), (TNames{longest, pastMaxPath, fullLength}));
    EXPECT_FALSE(PathExists(deadFullLength));
    EXPECT_TRUE(IsBookmarked(list, folder_));
}

TEST_F(BookmarkStore, IsBookmarkedComparesTargetsAsTheFileSystemDoes) {
    const std::wstring greekFolder = Widen(temp_.path()) + Greek;
    ASSERT_TRUE(MakeFolder(greekFolder));
    Link(L"Projects", folder_);
    Link(Greek, greekFolder);
    const TBookmarkList list = RefreshBookmarkList();
    std::wstring upper = folder_;
    // Converts in place by length and handles Greek as well. The check that follows makes sure
    // that the text did change, since otherwise the upper-case rows would repeat the plain ones.
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    ASSERT_NE(upper, folder_);
    std::wstring greekUpper = greekFolder;
    CharUpperBuffW(greekUpper.data(), static_cast<DWORD>(greekUpper.size()));
    ASSERT_NE(greekUpper, greekFolder);
    const struct {
        std::wstring Selected;
        bool Bookmarked;
    } cases[] = {
        {folder_, true}, {greekFolder, true}, {upper, true}, {greekUpper, true}, {folder_ + L"\\", false}, {file_, false}, {L"", false},
    };
    // Only case is ignored: a trailing backslash makes a different target. The empty selection
    // gives false because this list holds no internet bookmark;
    // InternetBookmarksMatchOnlyAnEmptySelection has the opposite case.
    for (const auto& c : cases) EXPECT_EQ(IsBookmarked(list, c.Selected), c.Bookmarked) << Narrow(c.Selected);
}

TEST_F(BookmarkStore, IsBookmarkedAsksTheListAndRemoveTheShortcutItself) {
    // The menu's list says what was bookmarked when it opened; removal reads each shortcut
    // again, so a shortcut changed since is judged by its new target.
    const std::wstring link = Link(L"Projects", folder_);
    const TBookmarkList list = RefreshBookmarkList();
    ASSERT_TRUE(MakeShellLink(file_, link));
    EXPECT_TRUE(IsBookmarked(list, folder_));
    EXPECT_FALSE(IsBookmarked(list, file_));
    // The list still gives folder_ as the target, but the link now leads to file_, so nothing may
    // be deleted. The call with file_ then deletes the link although no entry of the list names
    // that target: the list supplies the names, the files supply the targets.
    RemoveBookmark(list, folder_);
    EXPECT_TRUE(PathExists(link));
    RemoveBookmark(list, file_);
    EXPECT_FALSE(PathExists(link));
    EXPECT_TRUE(IsBookmarked(list, folder_)) << "the next menu reads the folder again";
}

TEST_F(BookmarkStore, InternetBookmarksMatchOnlyAnEmptySelection) {
    const std::wstring url = Url(L"Web");
    const TBookmarkList list = RefreshBookmarkList();
    EXPECT_FALSE(IsBookmarked(list, folder_));
    RemoveBookmark(list, folder_);
    EXPECT_TRUE(PathExists(url));
    // An internet bookmark has an empty target, which is what an empty selection matches.
    // RemoveBookmark does not follow this rule; see RemoveWithAnEmptySelectionDeletesNothing.
    EXPECT_TRUE(IsBookmarked(list, L""));
}

TEST_F(BookmarkStore, RemoveDeletesTheFirstMatchOnly) {
    const std::wstring first = Link(L"alpha", folder_);
    const std::wstring device = Link(L"aux", folder_);
    const std::wstring third = Link(L"Beta", folder_);
    const std::wstring other = Link(L"Gamma", file_);
    // One list serves all the calls below without a refresh. Each call must therefore pass over
    // entries whose file has already gone and delete the next one in display order that still
    // leads to the folder.
    const TBookmarkList list = RefreshBookmarkList();
    ASSERT_EQ(NamesOf(list), (TNames{L"alpha", L"aux", L"Beta", L"Gamma"}));

    RemoveBookmark(list, folder_);
    EXPECT_FALSE(PathExists(first));
    EXPECT_TRUE(PathExists(device));
    EXPECT_TRUE(PathExists(third));
    EXPECT_TRUE(PathExists(other));

    RemoveBookmark(list, folder_);
    EXPECT_FALSE(PathExists(device)) << "the file itself, not the device of its name";
    EXPECT_TRUE(PathExists(third));

    RemoveBookmark(list, folder_);
    EXPECT_FALSE(PathExists(third));
    EXPECT_TRUE(PathExists(other));

    // A target that no shortcut has must not lead to the deletion of some other entry.
    RemoveBookmark(list, Widen(temp_ / "nothing bookmarked"));
    EXPECT_TRUE(PathExists(other));
}

TEST_F(BookmarkStore, RemoveWithAnEmptySelectionDeletesNothing) {
    // The list is the one the menu was built with; the files may have changed since.
    const std::wstring url = Url(L"A web");
    const std::wstring noise = File(L"B noise.lnk", "not a link");
    const std::wstring live = Link(L"C live", folder_);
    // Built by hand to be out of date: it calls "B noise" a file, though its .lnk no longer holds
    // a link. An unreadable shortcut and an internet one both lack a target, and that must not
    // count as equal to the empty selection, or the call would delete one of them.
    const TBookmarkList list = {{L"B noise", bkFile, file_}, {L"A web", bkInternet, {}}, {L"C live", bkFolder, folder_}};
    RemoveBookmark(list, L"");
    EXPECT_TRUE(PathExists(url));
    EXPECT_TRUE(PathExists(noise));
    EXPECT_TRUE(PathExists(live));
}

// A root-relative bookmarks folder names "\Bookmarks\" on the current drive.
class TCurrentDriveBookmarks {
public:
    TCurrentDriveBookmarks() { CreateDirectoryA(path_.c_str(), nullptr); }
    // Removes the whole tree, whatever it holds, so the files that the test puts there need no
    // cleaning up of their own. The path is passed without its trailing backslash.
    ~TCurrentDriveBookmarks() { RemoveFolderTree(path_.substr(0, path_.size() - 1)); }
    const std::string& path() const { return path_; }

private:
    // Matches "\Bookmarks\" only while C: is the current drive, which here depends on where the
    // temporary folder is.
    const std::string path_ = "C:\\Bookmarks\\";
};

TEST_F(BookmarkStore, WithoutAnInstalledStoreNothingIsListedOrDeleted) {
    // With this folder current, an empty setting joined to "Live.lnk" would reach real bookmarks,
    // as "\Bookmarks\" would reach those of rootFolder. Both places hold a live link, a dead link
    // and an address, so listing or pruning through an unusable setting would show.
    ASSERT_TRUE(SetCurrentDirectoryW(bookmarks_.c_str()));
    TCurrentDriveBookmarks rootFolder;
    std::vector<std::wstring> files;
    for (const std::wstring& folder : {bookmarks_, Widen(rootFolder.path())}) {
        ASSERT_TRUE(MakeShellLink(folder_, folder + L"Live.lnk"));
        // files.size() is 0 on the first pass and 3 on the second, which gives each dead link a
        // target of its own.
        ASSERT_TRUE(MakeShellLink(GoneFile("gone " + std::to_string(files.size()) + ".txt"), folder + L"Dead.lnk"));
        ASSERT_TRUE(WriteFileBytes(folder + L"Web.url", "[InternetShortcut]\r\nURL=http://a/\r\n\r\n"));
        files.insert(files.end(), {folder + L"Live.lnk", folder + L"Dead.lnk", folder + L"Web.url"});
    }
    RemoveGoneTargets();

    const TBookmarkList stale = {{L"Live", bkFolder, folder_}, {L"Dead", bkFile, L"C:\\gone.txt"}, {L"Web", bkInternet, {}}};
    for (const char* unusable : {"", "\\Bookmarks\\", "Bookmarks\\"}) {
        TScopedBookmarksFolder scoped(unusable);
        const TBookmarkList list = RefreshBookmarkList();
        EXPECT_EQ(NamesOf(list), TNames{}) << unusable;
        EXPECT_FALSE(IsBookmarked(list, folder_)) << unusable;
        // The stale list names files that do exist in these folders, so RemoveBookmark has to
        // refuse the folder itself; it cannot count on being handed an empty list.
        RemoveBookmark(stale, folder_);
        RemoveBookmark(stale, L"");
        for (const std::wstring& file : files) EXPECT_TRUE(PathExists(file)) << unusable << ": " << Narrow(file);
    }
}

TEST_F(BookmarkStore, TenThousandShortcuts) {
    // Copies of one saved link's bytes: the same target, each read on its own.
    const std::wstring liveTemplate = Link(L"template live", folder_);
    const std::wstring deadTemplate = Link(L"template dead", GoneFile("soon gone.txt"));
    std::string liveBytes, deadBytes;
    ASSERT_TRUE(ReadBookmarkFile(liveTemplate, liveBytes));
    ASSERT_TRUE(ReadBookmarkFile(deadTemplate, deadBytes));
    ASSERT_FALSE(liveBytes.empty());
    ASSERT_FALSE(deadBytes.empty());
    // The templates go once their bytes are read, so that they do not appear among the names
    // counted below.
    DeleteFileW(liveTemplate.c_str());
    DeleteFileW(deadTemplate.c_str());
    RemoveGoneTargets();

    std::mt19937 random(10000);
    TNames live;
    std::vector<std::wstring> dead;
    // Of the 10000, 500 are dead links (i % 20 == 19), 1000 are internet shortcuts (i % 10 == 3)
    // and the other 8500 are live links, so 9500 names are to be listed. The two conditions never
    // meet, as 19 leaves 9 when divided by 10. The index at the end keeps names unique even when
    // the random number repeats.
    for (int i = 0; i < 10000; ++i) {
        // Shuffled names in mixed case, so the scan order is far from the sorted order.
        const std::wstring name =
            (i % 3 ? L"bookmark " : L"Bookmark ") + std::to_wstring(random() % 1000000) + L"-" + std::to_wstring(i);
        if (i % 20 == 19) {
            dead.push_back(File(name + L".lnk", deadBytes));
        } else if (i % 10 == 3) {
            Url(name);
            live.push_back(name);
        } else {
            File(name + L".lnk", liveBytes);
            live.push_back(name);
        }
        // The helpers only note a failure and return; without this a full disc, say, would be
        // reported thousands of times.
        if (HasFailure()) return;
    }

    TBookmarkList list = RefreshBookmarkList();
    // A menu gives the system's searches for moved targets a bounded time: the dead go over
    // a few menus.
    const auto someLeft = [&] { return std::any_of(dead.begin(), dead.end(), [](const std::wstring& path) { return PathExists(path); }); };
    // Stops as soon as the last dead link is gone. The cap of 100 refreshes keeps a store that
    // never finishes from hanging the test; the check on each dead path then reports it.
    for (int menu = 0; menu < 100 && someLeft(); ++menu) list = RefreshBookmarkList();
    const TNames listed = NamesOf(list);
    // Asserted before the sets are compared, so a repeated name, which a set would swallow, ends
    // the test here.
    ASSERT_EQ(listed.size(), live.size());
    EXPECT_EQ(std::set<std::wstring>(listed.begin(), listed.end()), std::set<std::wstring>(live.begin(), live.end()))
        << "every live name once";
    for (size_t i = 1; i < listed.size(); ++i)
        ASSERT_TRUE(InDisplayOrder(listed[i - 1], listed[i])) << Narrow(listed[i - 1]) << " before " << Narrow(listed[i]);
    for (const std::wstring& path : dead) ASSERT_FALSE(PathExists(path)) << Narrow(path);
    EXPECT_TRUE(IsBookmarked(list, folder_));
}

}  // namespace
