// Reading shell links (through their literal paths, checked before the system's shell-link
// object sees their bytes), classifying bookmark names, and the file-system questions behind
// them.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/file_attributes.h"
#include "store/bookmark_file.h"
#include "store/bookmark_kind.h"
#include "store/shell_link_format.h"
#include "store/short_names.h"
#include "store/shortcut_files.h"
#include "store/target_check.h"
#include "support/bookmark_files.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

const std::wstring Greek = L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac";

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

std::wstring Resolve(const std::string& path) { return ResolveShortcut(Widen(path)); }

class ShortcutFiles : public testing::Test {
protected:
    TempFolder temp_;
    const std::string file_ = temp_.MakeFile("target file.txt", "t");
    const std::string folder_ = temp_.MakeFolder("target folder");
    const std::wstring wideTemp_ = Widen(temp_.path());
};

TEST_F(ShortcutFiles, ResolveGivesTheStoredTarget) {
    ASSERT_TRUE(MakeShellLink(file_, temp_ / "file.lnk"));
    ASSERT_TRUE(MakeShellLink(folder_, temp_ / "folder.lnk"));
    ASSERT_TRUE(MakeShellLink("C:\\", temp_ / "root.lnk"));
    EXPECT_EQ(Resolve(temp_ / "file.lnk"), Widen(file_));
    EXPECT_EQ(Resolve(temp_ / "folder.lnk"), Widen(folder_));
    EXPECT_EQ(Resolve(temp_ / "root.lnk"), L"C:\\");
}

TEST_F(ShortcutFiles, ResolveLeavesEnvironmentReferencesUnexpanded) {
    ASSERT_TRUE(MakeRawShellLink("%WINDIR%\\notepad.exe", temp_ / "env.lnk"));
    const std::wstring target = Resolve(temp_ / "env.lnk");
    EXPECT_EQ(target, L"%WINDIR%\\notepad.exe");
    EXPECT_FALSE(TargetExistsAsFile(target));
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
        EXPECT_EQ(Resolve(temp_.MakeFile("bad.lnk", c.bytes)), L"") << c.what;
    }
    EXPECT_EQ(Resolve(temp_ / "missing.lnk"), L"");
    EXPECT_EQ(Resolve(folder_), L"");
    EXPECT_EQ(Resolve(""), L"");
}

TEST_F(ShortcutFiles, ResolveReadsNoShellLinkLargerThanTheLimit) {
    // Whatever follows the terminal block is not read; the size alone decides.
    ASSERT_TRUE(MakeShellLink(file_, temp_ / "whole.lnk"));
    const std::string whole = ReadFileBytes(temp_ / "whole.lnk");
    ASSERT_LT(whole.size(), size_t{MaxShellLinkFileSize});
    const struct {
        size_t size;
        bool read;
    } cases[] = {
        {whole.size() + 1, true},
        {MaxShellLinkFileSize - 1, true},
        {MaxShellLinkFileSize, true},
        {MaxShellLinkFileSize + 1, false},
        {size_t{MaxShellLinkFileSize} * 4, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileBytes(temp_ / "padded.lnk", whole + std::string(c.size - whole.size(), '\0')));
        EXPECT_EQ(Resolve(temp_ / "padded.lnk"), c.read ? Widen(file_) : L"") << c.size;
    }
}

TEST_F(ShortcutFiles, ResolveOfDamagedLinks) {
    // Cut short at every byte, then with random bytes overwritten: no crash (Wine's object
    // faults on an item list cut short) and never more than a path buffer holds.
    ASSERT_TRUE(MakeShellLink(file_, temp_ / "whole.lnk"));
    const std::string whole = ReadFileBytes(temp_ / "whole.lnk");
    ASSERT_GT(whole.size(), 78u);
    const std::string cut = temp_ / "cut.lnk";
    const std::wstring target = Widen(file_);
    for (size_t size = 0; size < whole.size(); ++size) {
        ASSERT_TRUE(WriteFileBytes(cut, whole.substr(0, size)));
        const std::wstring resolved = Resolve(cut);
        // Wine gives the folder of the items that survived, an ancestor of the target.
        EXPECT_EQ(resolved, target.substr(0, resolved.size())) << size;
    }
    std::mt19937 random(99);
    for (int round = 0; round < 1500; ++round) {
        std::string damaged = whole;
        for (int n = 1 + random() % 4; n > 0; --n) damaged[random() % damaged.size()] = static_cast<char>(random());
        if (random() % 2) damaged.resize(random() % damaged.size());
        ASSERT_TRUE(WriteFileBytes(cut, damaged));
        EXPECT_LE(Resolve(cut).size(), size_t{MAX_PATH}) << round;
    }
}

TEST_F(ShortcutFiles, ResolveOfATargetLongerThanAPathBuffer) {
    const std::string target = "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + "\\x.txt";
    ASSERT_TRUE(MakeRawShellLink(target, temp_ / "long.lnk"));
    // Cut to the path buffer at most, never beyond it.
    const std::wstring resolved = Resolve(temp_ / "long.lnk");
    EXPECT_LE(resolved.size(), size_t{MAX_PATH});
    EXPECT_EQ(resolved, Widen(target).substr(0, resolved.size()));
}

TEST_F(ShortcutFiles, ResolveOfNamesWithAmpersandHighBytesAndOtherScripts) {
    const std::string name = "Tom & Jerry \xe9\xfc";
    const std::string target = temp_.MakeFolder(name);
    ASSERT_TRUE(FolderExists(Widen(target))) << "needs a code page with these bytes";
    ASSERT_TRUE(MakeShellLink(target, temp_ / (name + ".lnk")));
    EXPECT_EQ(Resolve(temp_ / (name + ".lnk")), Widen(target));
    // Outside the code page, in the target and in the shortcut's own name: the system's ANSI
    // form of the path has '?' where the item list has the name.
    const std::wstring wideTarget = wideTemp_ + Greek + L" \u65e5\u672c";
    ASSERT_TRUE(MakeFolder(wideTarget));
    ASSERT_TRUE(MakeShellLink(wideTarget, wideTemp_ + Greek + L".lnk"));
    EXPECT_EQ(ResolveShortcut(wideTemp_ + Greek + L".lnk"), wideTarget);
}

TEST_F(ShortcutFiles, FilesNamedLikeDevicesAreReadThemselves) {
    // Opened by its plain path, "aux.lnk" would be the serial port, whose read never returns.
    const std::string bytes = [&] {
        EXPECT_TRUE(MakeShellLink(file_, temp_ / "source.lnk"));
        return ReadFileBytes(temp_ / "source.lnk");
    }();
    ASSERT_FALSE(bytes.empty());
    for (const wchar_t* name : {L"aux.lnk", L"AUX.lnk", L"com1.lnk", L"lpt1.lnk", L"Aux. notes.lnk", L"nul.lnk", L"con.lnk",
                                L"prn.lnk"}) {
        const std::wstring path = wideTemp_ + name;
        ASSERT_TRUE(WriteFileBytes(path, bytes)) << name;
        EXPECT_TRUE(BookmarkFileExists(path)) << name;
        EXPECT_EQ(ResolveShortcut(path), Widen(file_)) << name;
    }
    EXPECT_FALSE(BookmarkFileExists(wideTemp_ + L"com2.lnk")) << "no file of that name";
    EXPECT_FALSE(BookmarkFileExists(Widen(folder_))) << "a folder";
}

// The size the scan saw spares a query of the file's size; a file changed since the scan is
// read as it is now all the same.
TEST_F(ShortcutFiles, AFileIsReadWholeWhateverSizeTheScanSaw) {
    const std::string small = "0123456789";
    const std::string large(3000, 'x');
    const std::string overTheLimit(MaxShellLinkFileSize + 1, 'y');
    const struct {
        const char* what;
        const std::string* content;
        std::optional<ULONGLONG> scanned;
        bool read;
    } cases[] = {
        {"size unknown", &small, std::nullopt, true},
        {"as the scan saw it", &small, small.size(), true},
        {"grown since the scan", &large, small.size(), true},
        {"shrunk since the scan", &small, large.size(), true},
        {"empty, as the scan saw it", nullptr, 0, true},
        {"grown past the limit", &overTheLimit, small.size(), false},
        {"past the limit, as the scan saw it", &overTheLimit, overTheLimit.size(), false},
    };
    const std::string path = temp_ / "read.lnk";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string content = c.content ? *c.content : std::string();
        ASSERT_TRUE(WriteFileBytes(path, content));
        std::string bytes = "left over";
        EXPECT_EQ(ReadBookmarkFile(Widen(path), bytes, c.scanned), c.read);
        EXPECT_EQ(bytes, c.read ? content : std::string());
    }
}

TEST_F(ShortcutFiles, ExistenceTests) {
    // The system's directory search matches wildcards; attributes are read of one name only.
    struct Case {
        std::string path;
        bool targetFile;
        bool file;
        bool folder;
    } cases[] = {
        {file_, true, true, false},
        {folder_, false, false, true},
        {folder_ + "\\", false, false, true},
        {"C:\\", false, false, true},
        {temp_ / "missing", false, false, false},
        {temp_ / "missing\\deeper", false, false, false},
        {"", false, false, false},
        {"%WINDIR%", false, false, false},
        {temp_ / "target f*.txt", true, false, false},
        {temp_ / "target fold?r", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TargetExistsAsFile(Widen(c.path)), c.targetFile) << c.path;
        EXPECT_EQ(FileExists(Widen(c.path)), c.file) << c.path;
        EXPECT_EQ(FolderExists(Widen(c.path)), c.folder) << c.path;
        const TBookmarkKind kind = c.folder ? bkFolder : c.targetFile ? bkFile : bkMissing;
        EXPECT_EQ(KindOfTarget(Widen(c.path)), kind) << c.path;
    }
    const std::string hidden = temp_.MakeFile("hidden.txt");
    ASSERT_TRUE(SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(TargetExistsAsFile(Widen(hidden)));
    EXPECT_TRUE(FileExists(Widen(hidden)));
    const std::wstring greekFile = wideTemp_ + Greek + L".txt";
    ASSERT_TRUE(WriteFileBytes(greekFile, "x"));
    EXPECT_TRUE(TargetExistsAsFile(greekFile));
    EXPECT_TRUE(FileExists(greekFile));
    EXPECT_EQ(KindOfTarget(greekFile), bkFile);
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
    ASSERT_TRUE(WriteFileBytes(bookmarks_ + "NoiseBoth.lnk", RandomBytes(100, 5)));
    ASSERT_TRUE(WriteInternetShortcut(bookmarks_ + "NoiseBoth.url", "http://a/"));
    ASSERT_TRUE(WriteInternetShortcut(bookmarks_ + "Web.url", "http://a/"));
    ASSERT_TRUE(WriteFileBytes(bookmarks_ + "Junk.url", RandomBytes(100, 3)));
    ASSERT_TRUE(WriteFileBytes(bookmarks_ + "Empty.url", ""));
    ASSERT_TRUE(WriteFileBytes(bookmarks_ + "Noise.lnk", RandomBytes(100, 4)));
    ASSERT_TRUE(DeleteFileA(gone.c_str()));
    CreateDirectoryA((bookmarks_ + "Dir.lnk").c_str(), nullptr);
    CreateDirectoryA((bookmarks_ + "DirUrl.url").c_str(), nullptr);
    const std::wstring wideBookmarks = Widen(bookmarks_);
    ASSERT_TRUE(MakeShellLink(Widen(folder_), wideBookmarks + Greek + L".lnk"));
    ASSERT_TRUE(WriteFileBytes(wideBookmarks + L"aux.url", "[InternetShortcut]\r\nURL=http://a/\r\n\r\n"));

    const struct {
        std::wstring name;
        TBookmarkKind kind;
    } cases[] = {
        {L"File", bkFile},
        {L"Folder", bkFolder},
        {L"Root", bkFolder},
        {L"Dead", bkMissing},
        {L"Both", bkFile},
        // A shortcut that names nothing live does not hide the internet shortcut of its name.
        {L"DeadBoth", bkInternet},
        {L"NoiseBoth", bkInternet},
        {L"Web", bkInternet},
        {L"Junk", bkInternet},
        {L"Empty", bkInternet},
        {L"Noise", bkMissing},
        {L"Dir", bkMissing},
        {L"DirUrl", bkMissing},
        {L"Nothing", bkMissing},
        {Greek, bkFolder},
        {L"aux", bkInternet},
        {L"file", bkFile},  // the file system ignores case, so the name does too
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyBookmark(c.name), c.kind) << Narrow(c.name);
}

TEST_F(Classify, NoInstalledStoreClassifiesNothing) {
    ASSERT_TRUE(MakeShellLink(file_, temp_ / "Here.lnk"));
    ASSERT_TRUE(SetCurrentDirectoryA(temp_.path().c_str()));
    for (const char* folder : {"", "\\Bookmarks\\", "Bookmarks\\"}) {
        ScopedBookmarksFolder unusable(folder);
        EXPECT_EQ(ClassifyBookmark(L"Here"), bkMissing) << folder;
    }
    ScopedBookmarksFolder installed(temp_.path());
    EXPECT_EQ(ClassifyBookmark(L"Here"), bkFile);
}

TEST_F(ShortcutFiles, ShortPathOfPresentAndMissingPaths) {
    const std::wstring longFolder = Widen(temp_.MakeFolder("a rather long folder name"));
    const std::wstring shortForm = ShortPath(longFolder);
    // Read at once: a long path back means GetShortPathNameW failed or gave no short names.
    const DWORD shortPathError = GetLastError();
    EXPECT_NE(shortForm, longFolder) << "GetLastError after GetShortPathNameW: " << shortPathError
                                     << "; the folder exists now: " << (FolderExists(longFolder) ? "yes" : "no");
    EXPECT_LT(shortForm.size(), longFolder.size());
    EXPECT_TRUE(FolderExists(shortForm));
    EXPECT_EQ(ShortPath(shortForm), shortForm);
    EXPECT_EQ(ShortPath(Widen(temp_ / "no such folder at all")), Widen(temp_ / "no such folder at all"));
    EXPECT_EQ(ShortPath(L""), L"");
    const std::wstring tooLong = L"C:\\" + std::wstring(300, L'x');
    EXPECT_EQ(ShortPath(tooLong), tooLong);
    const std::wstring greekFolder = wideTemp_ + Greek + L" of a long name";
    ASSERT_TRUE(MakeFolder(greekFolder));
    EXPECT_TRUE(FolderExists(ShortPath(greekFolder)));
}

// The menu skips GetShortPathNameW when this says the short forms differ; it must never say
// so for two spellings of one folder, and should say so for plain different folders.
TEST_F(ShortcutFiles, ShortFormsSurelyDifferOnlyWhenTheyDo) {
    const std::wstring longFolder = Widen(temp_.MakeFolder("Bookmarks of a long name"));
    const std::wstring sibling = Widen(temp_.MakeFolder("targets"));
    const std::wstring nested = Widen(temp_.MakeFolder("targets\\Bookmarks of a long name"));
    temp_.MakeFolder("UPPER");
    // A long name that looks like a short one.
    const std::wstring tilde = Widen(temp_.MakeFolder("TARGE~9"));
    const std::wstring greek = wideTemp_ + Greek + L" of a long name";
    ASSERT_TRUE(MakeFolder(greek));
    std::wstring lowerCase = longFolder;
    CharLowerBuffW(lowerCase.data(), static_cast<DWORD>(lowerCase.size()));
    std::wstring greekUpper = greek;
    CharUpperBuffW(greekUpper.data(), static_cast<DWORD>(greekUpper.size()));
    ASSERT_NE(greekUpper, greek);
    const std::vector<std::wstring> paths = {
        longFolder, ShortPath(longFolder), lowerCase, sibling, nested, wideTemp_ + L"upper", wideTemp_ + L"UPPER",
        wideTemp_ + L"no such folder", wideTemp_ + L"targets\\..\\UPPER", wideTemp_ + L"targ*", Widen(file_), L"C:", L"",
        L"\\\\server\\share", longFolder + L"\\", greek, greekUpper, ShortPath(greek),
        tilde, ShortPath(tilde),
        // Names the system may strip of a trailing dot or space.
        longFolder + L".", sibling + L" ", wideTemp_ + L"targets.",
    };
    for (const std::wstring& right : paths) {
        const std::wstring rightShort = ShortPath(right + L"\\");
        ShortFormLookup last;
        for (const std::wstring& left : paths) {
            const bool differ = ShortFormsSurelyDiffer(left + L"\\", right + L"\\");
            if (differ) {
                EXPECT_NE(ShortPath(left + L"\\"), rightShort) << Narrow(left) << " | " << Narrow(right);
            }
            EXPECT_EQ(ShortFormsSurelyDiffer(left + L"\\", right + L"\\", &last), differ)
                << Narrow(left) << " | " << Narrow(right);
        }
    }
    const std::wstring folder = longFolder + L"\\";
    EXPECT_TRUE(ShortFormsSurelyDiffer(sibling + L"\\", folder));
    EXPECT_TRUE(ShortFormsSurelyDiffer(nested + L"\\", folder));
    EXPECT_FALSE(ShortFormsSurelyDiffer(ShortPath(longFolder) + L"\\", folder));
    EXPECT_FALSE(ShortFormsSurelyDiffer(folder, ShortPath(longFolder) + L"\\"));
    EXPECT_FALSE(ShortFormsSurelyDiffer(lowerCase + L"\\", folder));
    EXPECT_FALSE(ShortFormsSurelyDiffer(greekUpper + L"\\", greek + L"\\"));
}

}  // namespace
