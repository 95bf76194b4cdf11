// The bookmark list read from a real bookmarks folder: listing, order, pruning, lookup and
// removal, with shell links saved by the system's shell-link object.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "server/work.h"
#include "store/bookmark_list.h"
#include "store/shortcut_files.h"
#include "support/bookmark_files.h"
#include "support/temp_folder.h"
#include "support/top_level_window.h"

using namespace jex;
using namespace jex::test;

namespace {

using Names = std::vector<std::string>;

std::string UnmappedDriveRoot() {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Y'; letter > 'E'; --letter) {
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":\\";
    }
    return {};
}

class BookmarkStore : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        work::BookmarkList.clear();
        work::SelectedPath.clear();
    }

    std::string Link(const std::string& name, const std::string& target) {
        const std::string path = bookmarks_ + name + ".lnk";
        EXPECT_TRUE(MakeShellLink(target, path)) << name;
        return path;
    }
    std::string RawLink(const std::string& name, const std::string& target) {
        const std::string path = bookmarks_ + name + ".lnk";
        EXPECT_TRUE(MakeRawShellLink(target, path)) << name;
        return path;
    }
    std::string Url(const std::string& name, const std::string& bytes = "[InternetShortcut]\r\nURL=http://a/\r\n\r\n") {
        const std::string path = bookmarks_ + name + ".url";
        EXPECT_TRUE(WriteFileBytes(path, bytes)) << name;
        return path;
    }
    // A file or folder target that is removed again: its link is genuinely dead.
    std::string GoneFile(const std::string& name) {
        const std::string path = temp_.MakeFile(name, "x");
        gone_.push_back(path);
        return path;
    }
    void RemoveGoneTargets() {
        for (const std::string& path : gone_) {
            if (!DeleteFileA(path.c_str())) RemoveDirectoryA(path.c_str());
        }
    }
    Names Refresh() {
        RefreshBookmarkList();
        return work::BookmarkList;
    }

    TempFolder temp_;
    const std::string bookmarks_ = temp_.MakeFolder("Bookmarks") + "\\";
    const std::string file_ = temp_.MakeFile("song.mp3", "x");
    const std::string folder_ = temp_.MakeFolder("Projects");
    ScopedBookmarksFolder scoped_{bookmarks_};
    std::vector<std::string> gone_;
};

TEST_F(BookmarkStore, SortedMixedList) {
    Link("Work", folder_);
    Url("news");
    Link("Music", file_);
    EXPECT_EQ(Refresh(), (Names{"Music", "news", "Work"}));
}

TEST_F(BookmarkStore, EachScanSortsTheWholeList) {
    Url("mid");
    work::BookmarkList = {"zeta", "Alpha"};
    ScanBookmarks("*.url");
    EXPECT_EQ(work::BookmarkList, (Names{"Alpha", "mid", "zeta"}));
}

TEST_F(BookmarkStore, NameWithLiveLinkAndAddressIsListedOncePerScan) {
    Link("Both", folder_);
    Url("Both");
    Link("after", file_);
    EXPECT_EQ(Refresh(), (Names{"after", "Both", "Both"}));
}

TEST_F(BookmarkStore, DeadLinksAreDeletedAndNotListed) {
    const std::string deadFile = Link("Dead file", GoneFile("old.txt"));
    const std::string deadFolderTarget = temp_.MakeFolder("old folder");
    const std::string deadFolder = Link("Dead folder", deadFolderTarget);
    gone_.push_back(deadFolderTarget);
    const std::string deadWithUrl = Link("Dead with address", GoneFile("older.txt"));
    const std::string itsUrl = Url("Dead with address");
    const std::string live = Link("Live", file_);
    RemoveGoneTargets();

    EXPECT_EQ(Refresh(), (Names{"Dead with address", "Live"}));
    EXPECT_FALSE(PathExists(deadFile));
    EXPECT_FALSE(PathExists(deadFolder));
    EXPECT_FALSE(PathExists(deadWithUrl));
    EXPECT_TRUE(PathExists(itsUrl));
    EXPECT_TRUE(PathExists(live));
    EXPECT_EQ(ClassifyBookmark("Dead with address"), bkInternet);
}

TEST_F(BookmarkStore, EveryUrlFileIsListedWhateverItHolds) {
    Url("Empty", "");
    Url("Four lines", "[InternetShortcut]\r\nURL=http://a/\r\nIconIndex=0\r\nHotKey=0\r\n");
    std::mt19937 random(5);
    std::string noise(10 * 1024 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    Url("Ten megabytes of noise", noise);
    EXPECT_EQ(Refresh(), (Names{"Empty", "Four lines", "Ten megabytes of noise"}));
}

TEST_F(BookmarkStore, HiddenReadOnlyAndSystemShortcutsAreListed) {
    const struct {
        const char* name;
        DWORD attributes;
    } cases[] = {
        {"Hidden", FILE_ATTRIBUTE_HIDDEN},
        {"Read-only", FILE_ATTRIBUTE_READONLY},
        {"System", FILE_ATTRIBUTE_SYSTEM},
        {"All three", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
    };
    Names expected;
    for (const auto& c : cases) {
        const std::string link = Link(c.name, folder_);
        const std::string url = Url(std::string(c.name) + " address");
        ASSERT_TRUE(SetFileAttributesA(link.c_str(), c.attributes)) << c.name;
        ASSERT_TRUE(SetFileAttributesA(url.c_str(), c.attributes)) << c.name;
        ASSERT_EQ(GetFileAttributesA(link.c_str()) & c.attributes, c.attributes) << c.name;
        expected.push_back(c.name);
        expected.push_back(std::string(c.name) + " address");
    }
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(Refresh(), expected);
}

TEST(AttributeFilter, OnlyTheSixClassicAttributesPass) {
    // Wine drops the temporary and not-content-indexed bits and reports no file as normal,
    // so the excluded words are decided here on the word alone.
    const struct {
        DWORD attributes;
        bool passes;
    } cases[] = {
        {0x00, true},
        {FILE_ATTRIBUTE_ARCHIVE, true},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, true},
        {FILE_ATTRIBUTE_SYSTEM, true},
        {0x08, true},
        {FILE_ATTRIBUTE_DIRECTORY, true},
        {0x3F, true},
        {FILE_ATTRIBUTE_NORMAL, false},
        {FILE_ATTRIBUTE_TEMPORARY, false},
        {FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_ARCHIVE, false},
        {FILE_ATTRIBUTE_SPARSE_FILE, false},
        {FILE_ATTRIBUTE_REPARSE_POINT, false},
        {FILE_ATTRIBUTE_COMPRESSED, false},
        {FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ARCHIVE, false},
        {FILE_ATTRIBUTE_OFFLINE, false},
        {FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, false},
        {FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE, false},
        {FILE_ATTRIBUTE_ENCRYPTED, false},
        {0x3F | 0x40, false},
        {0x80000000, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PassesAttributeFilter(c.attributes), c.passes) << std::hex << c.attributes;
}

TEST_F(BookmarkStore, MissingBookmarksFolderListsNothing) {
    Link("Live", folder_);
    ScopedBookmarksFolder missing(temp_ / "no such folder\\");
    work::BookmarkList = {"stale"};
    EXPECT_EQ(Refresh(), Names{});
}

TEST(DeadShortcutRoot, RootsOfTargets) {
    const struct {
        const char* target;
        const char* root;
    } cases[] = {
        {"C:\\docs\\a.txt", "C:\\"},
        {"q:\\a", "q:\\"},
        {"C:\\", "C:\\"},
        {"C:", ""},
        {"C:docs", ""},
        {"\\\\server\\share\\docs\\a.txt", "\\\\server\\share\\"},
        {"\\\\server\\share", "\\\\server\\share\\"},
        {"\\\\server\\share\\", "\\\\server\\share\\"},
        {"\\\\server", ""},
        {"\\\\server\\", ""},
        {"\\\\\\share\\a", ""},
        {"\\\\?\\C:\\a", ""},
        {"\\\\.\\pipe\\a", ""},
        {"\\docs\\a.txt", ""},
        {"docs\\a.txt", ""},
        {"%USERPROFILE%\\a.txt", ""},
        {"1:\\a", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TargetRoot(c.target), c.root) << c.target;
}

TEST(DeadShortcutRoot, OnlyATargetUnderAPresentRootIsGivenUp) {
    const std::string unmapped = UnmappedDriveRoot();
    ASSERT_FALSE(unmapped.empty());
    const struct {
        std::string target;
        bool keep;
    } cases[] = {
        {"C:\\jex no such folder\\a.txt", false},
        {"c:\\jex no such folder\\a.txt", false},
        {"Z:\\jex no such folder\\a.txt", false},
        {unmapped + "docs\\a.txt", true},
        {"A:\\letter.doc", true},
        {"a:\\letter.doc", true},  // no drive A: in the prefix
        {"D:\\jex no such file.txt", true},  // first CD-ROM drive, its disc present
        {"\\\\jex-no-such-server\\share\\a.txt", true},
        {"%USERPROFILE%\\a.txt", true},
        {"docs\\a.txt", true},
        {"", true},
        {"C:\\" + std::string(MAX_PATH - 4, 'x'), true},
        {"C:\\" + std::string(MAX_PATH - 5, 'x'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(KeepDeadShortcut(c.target), c.keep) << c.target;
}

TEST_F(BookmarkStore, ShortcutsToAbsentMediaAreKeptButNotListed) {
    const std::string unmapped = UnmappedDriveRoot();
    ASSERT_FALSE(unmapped.empty());
    ASSERT_EQ(FirstCdRomDrive(), "D:\\");
    const std::string kept[] = {
        RawLink("Unmapped drive", unmapped + "docs\\a.txt"),
        RawLink("Floppy", "A:\\letter.doc"),
        RawLink("Other disc", "D:\\jex not on this disc.txt"),
        RawLink("Silent share", "\\\\jex-no-such-server\\share\\a.txt"),
        RawLink("Unexpanded", "%USERPROFILE%\\jex no such file.txt"),
        RawLink("Long", "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + ".txt"),
    };
    const std::string dead = RawLink("Dead", "C:\\jex no such folder\\a.txt");
    Link("Disc file", "D:\\disc.txt");
    Link("Disc folder", "D:\\Disc Folder");

    EXPECT_EQ(Refresh(), (Names{"Disc file", "Disc folder"}));
    for (const std::string& path : kept) EXPECT_TRUE(PathExists(path)) << path;
    EXPECT_FALSE(PathExists(dead));
    // A second menu finds them just the same.
    EXPECT_EQ(Refresh(), (Names{"Disc file", "Disc folder"}));
    for (const std::string& path : kept) EXPECT_TRUE(PathExists(path)) << path;
}

TEST_F(BookmarkStore, FilesThatAreNoShellLinkAreKeptButNotListed) {
    std::mt19937 random(11);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string kept[] = {
        temp_.MakeFile("Bookmarks\\Noise.lnk", noise),
        temp_.MakeFile("Bookmarks\\Empty.lnk", ""),
        temp_.MakeFile("Bookmarks\\Text.lnk", "[InternetShortcut]\r\nURL=http://a/\r\n\r\n"),
        temp_.MakeFile("Bookmarks\\Big noise.lnk", std::string(10 * 1024 * 1024, 'N')),
        temp_.MakeFolder("Bookmarks\\Folder.lnk"),
    };
    Link("Live", folder_);
    EXPECT_EQ(Refresh(), Names{"Live"});
    for (const std::string& path : kept) EXPECT_TRUE(PathExists(path)) << path;
}

TEST_F(BookmarkStore, NamesWithAmpersandHighBytesAndFullLength) {
    // The longest name whose link still fits a path buffer is listed; a file name of 255
    // characters does not fit after this folder, and is kept but not listed. (Wine's ANSI
    // calls refuse its full path, so only a wildcard search still sees it.)
    const std::string longest(MAX_PATH - 1 - bookmarks_.size() - 4, 'l');
    const std::string tooLong(251, 'n');
    const Names names = {"Tom & Jerry", "Caf\xe9 \xc0 la carte", "&&", longest};
    for (const std::string& name : names) Link(name, folder_);
    Link(tooLong, folder_);
    const auto tooLongIsThere = [&] {
        WIN32_FIND_DATAA entry;
        const HANDLE find = FindFirstFileA((bookmarks_ + "nnnn*.lnk").c_str(), &entry);
        if (find == INVALID_HANDLE_VALUE) return false;
        FindClose(find);
        return entry.cFileName == tooLong + ".lnk";
    };
    ASSERT_TRUE(tooLongIsThere());
    const std::string deadAmpersand = Link("Dead & gone \xfc", GoneFile("gone & away \xfc.txt"));
    Url("\xe9t\xe9 & hiver");
    RemoveGoneTargets();

    const Names expected = {"&&", "Caf\xe9 \xc0 la carte", "\xe9t\xe9 & hiver", longest, "Tom & Jerry"};
    EXPECT_EQ(Refresh(), expected);
    EXPECT_FALSE(PathExists(deadAmpersand));
    EXPECT_TRUE(tooLongIsThere());
    work::SelectedPath = folder_;
    EXPECT_TRUE(IsBookmarked());
}

TEST_F(BookmarkStore, InlineMenuNeedsAnSdmDialogAndSixNames) {
    const struct {
        const char* className;
        int names;
        bool inlineMenu;
    } cases[] = {
        {"bosa_sdm_Microsoft Word 9.0", 5, false},
        {"bosa_sdm_Microsoft Word 9.0", 6, true},
        {"bosa_sdm", 7, true},
        {"BOSA_SDM_Microsoft Word 9.0", 6, false},
        {"Bosa_sdm_XL9", 6, false},
        {"bosa_sd", 6, false},
        {"xbosa_sdm", 6, false},
        {"#32770", 6, false},
    };
    for (const auto& c : cases) {
        TopLevelWindow window(c.className);
        ASSERT_TRUE(window.Activate()) << c.className;
        ASSERT_EQ(window.ClassName(), c.className);
        for (int i = 0; i < c.names; ++i) Url("Site " + std::to_string(i));
        EXPECT_EQ(Refresh().size(), size_t(c.names));
        EXPECT_EQ(work::InlineMenu, c.inlineMenu) << c.className << " with " << c.names;
        for (int i = 0; i < c.names; ++i) DeleteFileA((bookmarks_ + "Site " + std::to_string(i) + ".url").c_str());
    }
}

TEST_F(BookmarkStore, InlineMenuCountsEveryEntryAndNeedsAnActiveWindow) {
    for (const char* name : {"One", "Two", "Three"}) {
        Link(name, folder_);
        Url(name);
    }
    work::InlineMenu = true;
    EXPECT_EQ(Refresh().size(), 6u);
    EXPECT_FALSE(work::InlineMenu) << "no active window";
    TopLevelWindow window("bosa_sdm_Mso96");
    ASSERT_TRUE(window.Activate());
    Refresh();
    EXPECT_TRUE(work::InlineMenu);
}

TEST_F(BookmarkStore, IsBookmarkedComparesTargetsExactly) {
    Link("Projects", folder_);
    Refresh();
    std::string upper = folder_;
    CharUpperA(upper.data());
    ASSERT_NE(upper, folder_);
    const struct {
        std::string selected;
        bool bookmarked;
    } cases[] = {
        {folder_, true}, {upper, false}, {folder_ + "\\", false}, {file_, false}, {"", false},
    };
    for (const auto& c : cases) {
        work::SelectedPath = c.selected;
        EXPECT_EQ(IsBookmarked(), c.bookmarked) << c.selected;
    }
}

TEST_F(BookmarkStore, InternetBookmarksMatchOnlyAnEmptySelection) {
    const std::string url = Url("Web");
    Refresh();
    work::SelectedPath = folder_;
    EXPECT_FALSE(IsBookmarked());
    RemoveBookmark();
    EXPECT_TRUE(PathExists(url));
    work::SelectedPath.clear();
    EXPECT_TRUE(IsBookmarked());
}

TEST_F(BookmarkStore, RemoveDeletesTheFirstMatchOnly) {
    const std::string first = Link("alpha", folder_);
    const std::string second = Link("Beta", folder_);
    const std::string other = Link("Gamma", file_);
    const Names listed = Refresh();
    ASSERT_EQ(listed, (Names{"alpha", "Beta", "Gamma"}));

    work::SelectedPath = folder_;
    RemoveBookmark();
    EXPECT_FALSE(PathExists(first));
    EXPECT_TRUE(PathExists(second));
    EXPECT_TRUE(PathExists(other));
    EXPECT_EQ(work::BookmarkList, listed) << "the next menu rebuilds the list";

    RemoveBookmark();
    EXPECT_FALSE(PathExists(second));
    EXPECT_TRUE(PathExists(other));

    work::SelectedPath = temp_ / "nothing bookmarked";
    RemoveBookmark();
    EXPECT_TRUE(PathExists(other));
}

TEST_F(BookmarkStore, RemoveWithAnEmptySelectionDeletesNothing) {
    // The list is the one the last menu left; the files may have changed since.
    const std::string url = Url("A web");
    const std::string noise = temp_.MakeFile("Bookmarks\\B noise.lnk", "not a link");
    const std::string live = Link("C live", folder_);
    work::BookmarkList = {"B noise", "A web", "C live"};
    work::SelectedPath.clear();
    RemoveBookmark();
    EXPECT_TRUE(PathExists(url));
    EXPECT_TRUE(PathExists(noise));
    EXPECT_TRUE(PathExists(live));
}

// A root-relative bookmarks folder names "\Bookmarks\" on the current drive.
class CurrentDriveBookmarks {
public:
    CurrentDriveBookmarks() { CreateDirectoryA(path_.c_str(), nullptr); }
    ~CurrentDriveBookmarks() { RemoveFolderTree(path_.substr(0, path_.size() - 1)); }
    const std::string& path() const { return path_; }

private:
    const std::string path_ = "C:\\Bookmarks\\";
};

TEST_F(BookmarkStore, WithoutAnInstalledStoreNothingIsListedOrDeleted) {
    ASSERT_TRUE(SetCurrentDirectoryA(bookmarks_.c_str()));
    CurrentDriveBookmarks rootFolder;
    std::vector<std::string> files;
    for (const std::string& folder : {bookmarks_, rootFolder.path()}) {
        ASSERT_TRUE(MakeShellLink(folder_, folder + "Live.lnk"));
        ASSERT_TRUE(MakeShellLink(GoneFile("gone " + std::to_string(files.size()) + ".txt"), folder + "Dead.lnk"));
        ASSERT_TRUE(WriteInternetShortcut(folder + "Web.url", "http://a/"));
        files.insert(files.end(), {folder + "Live.lnk", folder + "Dead.lnk", folder + "Web.url"});
    }
    RemoveGoneTargets();

    for (const char* unusable : {"", "\\Bookmarks\\", "Bookmarks\\"}) {
        ScopedBookmarksFolder scoped(unusable);
        EXPECT_EQ(Refresh(), Names{}) << unusable;
        work::SelectedPath = folder_;
        EXPECT_FALSE(IsBookmarked()) << unusable;
        work::BookmarkList = {"Live", "Dead", "Web"};
        RemoveBookmark();
        ScanBookmarks("*.lnk");
        for (const std::string& file : files) EXPECT_TRUE(PathExists(file)) << unusable << ": " << file;
    }
}

TEST_F(BookmarkStore, TenThousandShortcuts) {
    // Copies of one saved link's bytes: the same target, the shell-link object reads each.
    Link("template live", folder_);
    Link("template dead", GoneFile("soon gone.txt"));
    const std::string liveBytes = ReadFileBytes(bookmarks_ + "template live.lnk");
    const std::string deadBytes = ReadFileBytes(bookmarks_ + "template dead.lnk");
    ASSERT_FALSE(liveBytes.empty());
    ASSERT_FALSE(deadBytes.empty());
    DeleteFileA((bookmarks_ + "template live.lnk").c_str());
    DeleteFileA((bookmarks_ + "template dead.lnk").c_str());
    RemoveGoneTargets();

    std::mt19937 random(10000);
    Names live;
    std::vector<std::string> dead;
    for (int i = 0; i < 10000; ++i) {
        // Shuffled names in mixed case, so the scan order is far from the sorted order.
        std::string name = (i % 3 ? "bookmark " : "Bookmark ") + std::to_string(random() % 1000000) + "-" + std::to_string(i);
        if (i % 20 == 19) {
            ASSERT_TRUE(WriteFileBytes(bookmarks_ + name + ".lnk", deadBytes));
            dead.push_back(bookmarks_ + name + ".lnk");
        } else if (i % 10 == 3) {
            ASSERT_TRUE(WriteInternetShortcut(bookmarks_ + name + ".url", "http://a/"));
            live.push_back(name);
        } else {
            ASSERT_TRUE(WriteFileBytes(bookmarks_ + name + ".lnk", liveBytes));
            live.push_back(name);
        }
    }

    const Names listed = Refresh();
    ASSERT_EQ(listed.size(), live.size());
    Names sortedLive = live;
    std::sort(sortedLive.begin(), sortedLive.end());
    Names sortedListed = listed;
    std::sort(sortedListed.begin(), sortedListed.end());
    EXPECT_EQ(sortedListed, sortedLive) << "every live name once";
    for (size_t i = 1; i < listed.size(); ++i) {
        ASSERT_NE(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, listed[i - 1].c_str(), -1, listed[i].c_str(), -1),
                  CSTR_GREATER_THAN)
            << listed[i - 1] << " before " << listed[i];
    }
    for (const std::string& path : dead) ASSERT_FALSE(PathExists(path)) << path;
    work::SelectedPath = folder_;
    EXPECT_TRUE(IsBookmarked());
}

}  // namespace
