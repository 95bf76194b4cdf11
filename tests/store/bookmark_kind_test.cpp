// The kind of a bookmark, told by its name from the files of the installed store.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "shortcut_files_fixture.h"
#include "store/bookmark_kind.h"
#include "support/bookmark_files.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

// Points the store at a Bookmarks folder of its own inside the base fixture's temporary folder.
// bookmarks_ has to stay declared before scoped_, because members are initialised in that order
// and scoped_ is built from it. Its trailing backslash lets the tests append a file name directly.
class Classify : public ShortcutFiles {
protected:
    const std::string bookmarks_ = temp_.MakeFolder("Bookmarks") + "\\";
    TScopedBookmarksFolder scoped_{bookmarks_};
};

TEST_F(Classify, KindsOfBookmarkNames) {
    // The target exists while "Dead" and "DeadBoth" are saved and is deleted only afterwards, so
    // both links hold the path of a file that was really there.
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
    // Folders that carry a shortcut's extension: the name alone must not make them a bookmark.
    CreateDirectoryA((bookmarks_ + "Dir.lnk").c_str(), nullptr);
    CreateDirectoryA((bookmarks_ + "DirUrl.url").c_str(), nullptr);
    const std::wstring wideBookmarks = Widen(bookmarks_);
    ASSERT_TRUE(MakeShellLink(Widen(folder_), wideBookmarks + Greek + L".lnk"));
    ASSERT_TRUE(WriteFileBytes(wideBookmarks + L"aux.url", "[InternetShortcut]\r\nURL=http://a/\r\n\r\n"));

    const struct {
        std::wstring Name;
        TBookmarkKind Kind;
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
    // Names go in without an extension, so each lookup has to choose between the two files.
    // "DeadBoth" finds a .lnk with no live target and falls through to its .url, giving
    // bkInternet; "Dead" has no .url to fall back on and gives bkMissing.
    for (const auto& c : cases) EXPECT_EQ(ClassifyBookmark(c.Name), c.Kind) << Narrow(c.Name);
}

TEST_F(Classify, NoInstalledStoreClassifiesNothing) {
    ASSERT_TRUE(MakeShellLink(file_, temp_ / "Here.lnk"));
    // With the temporary folder current, an empty bookmarks folder joined to "Here.lnk" would find
    // the live link, so bkMissing shows that the empty setting itself is refused.
    ASSERT_TRUE(SetCurrentDirectoryA(temp_.path().c_str()));
    for (const char* folder : {"", "\\Bookmarks\\", "Bookmarks\\"}) {
        TScopedBookmarksFolder unusable(folder);
        EXPECT_EQ(ClassifyBookmark(L"Here"), bkMissing) << folder;
    }
    // The same link is found once its folder is given in full, which proves that the link was good
    // all along.
    TScopedBookmarksFolder installed(temp_.path());
    EXPECT_EQ(ClassifyBookmark(L"Here"), bkFile);
}

}  // namespace
