// The shared fixtures themselves: other tests rely on them leaving nothing behind and on the
// links they make reading back through the system's shell-link object.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include "support/bookmark_files.h"
#include "platform/com_ptr.h"
#include "server/work.h"
#include "support/temp_folder.h"

using namespace jex;
using namespace jex::test;

namespace {

std::string StoredPath(const std::string& linkPath) {
    com_ptr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())))
        return "<no shell link>";
    com_ptr<IPersistFile> file;
    if (FAILED(link.query_to(IID_IPersistFile, file))) return "<no IPersistFile>";
    std::wstring wide(linkPath.begin(), linkPath.end());
    if (FAILED(file->Load(wide.c_str(), STGM_READ))) return "<not loaded>";
    char buffer[1024] = {};
    WIN32_FIND_DATAA data;
    link->GetPath(buffer, sizeof buffer - 1, &data, SLGP_RAWPATH);
    return buffer;
}

TEST(TestSupport, TempFolderIsRemovedWithHiddenAndReadOnlyContent) {
    std::string kept;
    {
        TempFolder temp;
        ASSERT_FALSE(temp.path().empty());
        kept = temp.path();
        ASSERT_TRUE(PathExists(temp.MakeFolder("inner")));
        const std::string file = temp.MakeFile("inner\\locked.txt", "x");
        ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(SetFileAttributesA(temp.MakeFolder("inner\\sub").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
        TempFolder other;
        EXPECT_NE(other.path(), temp.path());
    }
    EXPECT_FALSE(PathExists(kept));
}

TEST(TestSupport, LinksReadBackWithTheirStoredTarget) {
    TempFolder temp;
    const std::string target = temp.MakeFile("target.txt", "t");
    ASSERT_TRUE(MakeShellLink(target, temp / "saved.lnk"));
    EXPECT_EQ(StoredPath(temp / "saved.lnk"), target);
    ASSERT_TRUE(MakeRawShellLink("%WINDIR%\\notepad.exe", temp / "raw.lnk"));
    EXPECT_EQ(StoredPath(temp / "raw.lnk"), "%WINDIR%\\notepad.exe");
}

TEST(TestSupport, InternetShortcutAndScopedFolder) {
    TempFolder temp;
    ASSERT_TRUE(WriteInternetShortcut(temp / "a.url", "http://example.com/"));
    EXPECT_EQ(ReadFileBytes(temp / "a.url"), "[InternetShortcut]\r\nURL=http://example.com/\r\n\r\n");
    work::BookmarksFolder = "before\\";
    {
        ScopedBookmarksFolder scoped(temp.path());
        EXPECT_EQ(work::BookmarksFolder, temp.path());
    }
    EXPECT_EQ(work::BookmarksFolder, "before\\");
}

}  // namespace
