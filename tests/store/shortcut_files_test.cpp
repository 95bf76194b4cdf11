// Reading shell links through the system's shell-link object, classifying bookmark names,
// and the file-system questions behind them.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "store/shortcut_files.h"
#include "support/bookmark_files.h"
#include "support/temp_folder.h"

using namespace jex;
using namespace jex::test;

namespace {

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

class ShortcutFiles : public testing::Test {
protected:
    TempFolder temp_;
    const std::string file_ = temp_.MakeFile("target file.txt", "t");
    const std::string folder_ = temp_.MakeFolder("target folder");
};

TEST_F(ShortcutFiles, ResolveGivesTheStoredTarget) {
    ASSERT_TRUE(MakeShellLink(file_, temp_ / "file.lnk"));
    ASSERT_TRUE(MakeShellLink(folder_, temp_ / "folder.lnk"));
    ASSERT_TRUE(MakeShellLink("C:\\", temp_ / "root.lnk"));
    EXPECT_EQ(ResolveShortcut(temp_ / "file.lnk"), file_);
    EXPECT_EQ(ResolveShortcut(temp_ / "folder.lnk"), folder_);
    EXPECT_EQ(ResolveShortcut(temp_ / "root.lnk"), "C:\\");
}

TEST_F(ShortcutFiles, ResolveLeavesEnvironmentReferencesUnexpanded) {
    ASSERT_TRUE(MakeRawShellLink("%WINDIR%\\notepad.exe", temp_ / "env.lnk"));
    const std::string target = ResolveShortcut(temp_ / "env.lnk");
    EXPECT_EQ(target, "%WINDIR%\\notepad.exe");
    EXPECT_FALSE(FileExists(target));
    EXPECT_FALSE(FolderExists(target));
}

TEST_F(ShortcutFiles, ResolveOfWhatIsNoShellLinkIsEmpty) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"text", "not a shortcut\r\n"},
        {"random bytes", RandomBytes(4096, 1)},
        {"a large random file", RandomBytes(1 << 20, 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveShortcut(temp_.MakeFile("bad.lnk", c.bytes)), "") << c.what;
    }
    EXPECT_EQ(ResolveShortcut(temp_ / "missing.lnk"), "");
    EXPECT_EQ(ResolveShortcut(folder_), "");
    EXPECT_EQ(ResolveShortcut(""), "");
}

TEST_F(ShortcutFiles, ResolveOfDamagedLinks) {
    // Cut short at every byte, then with random bytes overwritten: no crash (Wine's object
    // faults on an item list cut short) and never more than a path buffer holds.
    ASSERT_TRUE(MakeShellLink(file_, temp_ / "whole.lnk"));
    const std::string whole = ReadFileBytes(temp_ / "whole.lnk");
    ASSERT_GT(whole.size(), 78u);
    const std::string cut = temp_ / "cut.lnk";
    for (size_t size = 0; size < whole.size(); ++size) {
        ASSERT_TRUE(WriteFileBytes(cut, whole.substr(0, size)));
        const std::string target = ResolveShortcut(cut);
        // Wine gives the folder of the items that survived, an ancestor of the target.
        EXPECT_EQ(target, file_.substr(0, target.size())) << size;
    }
    std::mt19937 random(99);
    for (int round = 0; round < 1500; ++round) {
        std::string damaged = whole;
        for (int n = 1 + random() % 4; n > 0; --n) damaged[random() % damaged.size()] = static_cast<char>(random());
        if (random() % 2) damaged.resize(random() % damaged.size());
        ASSERT_TRUE(WriteFileBytes(cut, damaged));
        EXPECT_LE(ResolveShortcut(cut).size(), size_t{MAX_PATH}) << round;
    }
}

TEST_F(ShortcutFiles, ResolveOfATargetLongerThanAPathBuffer) {
    const std::string target = "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + "\\x.txt";
    ASSERT_TRUE(MakeRawShellLink(target, temp_ / "long.lnk"));
    // Wine fills the whole count of 260 without a NUL; the buffer's 261st character ends it.
    const std::string resolved = ResolveShortcut(temp_ / "long.lnk");
    EXPECT_LE(resolved.size(), size_t{MAX_PATH});
    EXPECT_EQ(resolved, target.substr(0, resolved.size()));
}

TEST_F(ShortcutFiles, ResolveOfNamesWithAmpersandAndHighBytes) {
    const std::string name = "Tom & Jerry \xe9\xfc";
    const std::string target = temp_.MakeFolder(name);
    ASSERT_TRUE(FolderExists(target)) << "needs a code page with these bytes";
    ASSERT_TRUE(MakeShellLink(target, temp_ / (name + ".lnk")));
    EXPECT_EQ(ResolveShortcut(temp_ / (name + ".lnk")), target);
}

TEST_F(ShortcutFiles, ExistenceTests) {
    struct Case {
        std::string path;
        bool file;
        bool folder;
    } cases[] = {
        {file_, true, false},
        {folder_, false, true},
        {folder_ + "\\", false, true},
        {"C:\\", false, true},
        {temp_ / "missing", false, false},
        {temp_ / "missing\\deeper", false, false},
        {"", false, false},
        {"%WINDIR%", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(FolderExists(c.path), c.folder) << c.path;
    }
    const std::string hidden = temp_.MakeFile("hidden.txt");
    ASSERT_TRUE(SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(FileExists(hidden));
}

class Classify : public ShortcutFiles {
protected:
    const std::string bookmarks_ = temp_.MakeFolder("Bookmarks") + "\\";
    ScopedBookmarksFolder scoped_{bookmarks_};
};

TEST_F(Classify, KindsOfBookmarkNames) {
    const std::string gone = temp_.MakeFile("gone.txt");
    ASSERT_TRUE(MakeShellLink(file_, bookmarks_ + "File.lnk"));
    ASSERT_TRUE(MakeShellLink(folder_, bookmarks_ + "Folder.lnk"));
    ASSERT_TRUE(MakeShellLink("C:\\", bookmarks_ + "Root.lnk"));
    ASSERT_TRUE(MakeShellLink(gone, bookmarks_ + "Dead.lnk"));
    ASSERT_TRUE(MakeShellLink(file_, bookmarks_ + "Both.lnk"));
    ASSERT_TRUE(WriteInternetShortcut(bookmarks_ + "Both.url", "http://a/"));
    ASSERT_TRUE(MakeShellLink(gone, bookmarks_ + "DeadBoth.lnk"));
    ASSERT_TRUE(WriteInternetShortcut(bookmarks_ + "DeadBoth.url", "http://a/"));
    ASSERT_TRUE(WriteInternetShortcut(bookmarks_ + "Web.url", "http://a/"));
    ASSERT_TRUE(WriteFileBytes(bookmarks_ + "Junk.url", RandomBytes(100, 3)));
    ASSERT_TRUE(WriteFileBytes(bookmarks_ + "Empty.url", ""));
    ASSERT_TRUE(WriteFileBytes(bookmarks_ + "Noise.lnk", RandomBytes(100, 4)));
    ASSERT_TRUE(DeleteFileA(gone.c_str()));
    CreateDirectoryA((bookmarks_ + "Dir.lnk").c_str(), nullptr);

    const struct {
        const char* name;
        TBookmarkKind kind;
    } cases[] = {
        {"File", bkFile},        {"Folder", bkFolder}, {"Root", bkFolder},      {"Dead", bkMissing},
        {"Both", bkFile},        {"DeadBoth", bkMissing}, {"Web", bkInternet}, {"Junk", bkInternet},
        {"Empty", bkInternet},   {"Noise", bkMissing}, {"Dir", bkMissing},      {"Nothing", bkMissing},
        {"file", bkFile},  // the file system ignores case, so the name does too
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyBookmark(c.name), c.kind) << c.name;
}

TEST_F(Classify, NoInstalledStoreClassifiesNothing) {
    ASSERT_TRUE(MakeShellLink(file_, temp_ / "Here.lnk"));
    ASSERT_TRUE(SetCurrentDirectoryA(temp_.path().c_str()));
    for (const char* folder : {"", "\\Bookmarks\\", "Bookmarks\\"}) {
        ScopedBookmarksFolder unusable(folder);
        EXPECT_EQ(ClassifyBookmark("Here"), bkMissing) << folder;
    }
    ScopedBookmarksFolder installed(temp_.path());
    EXPECT_EQ(ClassifyBookmark("Here"), bkFile);
}

TEST_F(ShortcutFiles, ShortPathOfPresentAndMissingPaths) {
    const std::string longFolder = temp_.MakeFolder("a rather long folder name");
    const std::string shortForm = ShortPath(longFolder);
    EXPECT_NE(shortForm, longFolder);
    EXPECT_LT(shortForm.size(), longFolder.size());
    EXPECT_TRUE(FolderExists(shortForm));
    EXPECT_EQ(ShortPath(shortForm), shortForm);
    EXPECT_EQ(ShortPath(temp_ / "no such folder at all"), temp_ / "no such folder at all");
    EXPECT_EQ(ShortPath(""), "");
    const std::string tooLong = "C:\\" + std::string(300, 'x');
    EXPECT_EQ(ShortPath(tooLong), tooLong);
}

// The menu skips GetShortPathNameA when this says the short forms differ; it must never say
// so for two spellings of one folder, and should say so for plain different folders.
TEST_F(ShortcutFiles, ShortFormsSurelyDifferOnlyWhenTheyDo) {
    const std::string longFolder = temp_.MakeFolder("Bookmarks of a long name");
    const std::string sibling = temp_.MakeFolder("targets");
    const std::string nested = temp_.MakeFolder("targets\\Bookmarks of a long name");
    temp_.MakeFolder("UPPER");
    std::string lowerCase = longFolder;
    for (char& c : lowerCase)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::vector<std::string> paths = {
        longFolder, ShortPath(longFolder), lowerCase, sibling, nested, temp_ / "upper", temp_ / "UPPER",
        temp_ / "no such folder", temp_ / "targets\\..\\UPPER", temp_ / "targ*", file_, "C:", "", "\\\\server\\share",
        longFolder + "\\",
    };
    for (const std::string& right : paths) {
        const std::string rightShort = ShortPath(right + "\\");
        ShortFormLookup last;
        for (const std::string& left : paths) {
            const bool differ = ShortFormsSurelyDiffer(left + "\\", rightShort, right + "\\");
            if (differ) {
                EXPECT_NE(ShortPath(left + "\\"), rightShort) << left << " | " << right;
            }
            EXPECT_EQ(ShortFormsSurelyDiffer(left + "\\", rightShort, right + "\\", &last), differ) << left << " | " << right;
        }
    }
    const std::string folder = longFolder + "\\";
    EXPECT_TRUE(ShortFormsSurelyDiffer(sibling + "\\", ShortPath(folder), folder));
    EXPECT_TRUE(ShortFormsSurelyDiffer(nested + "\\", ShortPath(folder), folder));
    EXPECT_FALSE(ShortFormsSurelyDiffer(ShortPath(longFolder) + "\\", ShortPath(folder), folder));
    EXPECT_FALSE(ShortFormsSurelyDiffer(lowerCase + "\\", ShortPath(folder), folder));
}

TEST(FirstCdRomDrive, IsTheDiscDriveOfThePrefix) {
    // scripts/prefix-setup.d/cdrom-drive.sh makes D: a CD-ROM drive.
    ASSERT_EQ(GetDriveTypeA("D:\\"), UINT{DRIVE_CDROM});
    EXPECT_EQ(FirstCdRomDrive(), "D:\\");
}

}  // namespace
