// Whether a target is there, and as what, asked of the file system one name at a time.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/file_attributes.h"
#include "shortcut_files_fixture.h"
#include "store/bookmark_kind.h"
#include "store/target_check.h"
#include "support/bookmark_files.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

TEST_F(ShortcutFiles, ExistenceTests) {
    // The system's directory search matches wildcards; attributes are read of one name only.
    struct TCase {
        std::string Path;
        // TargetFile parts from File in one row only: the pattern "target f*.txt", which a search
        // matches to a file although no single name reads that way. "target fold?r" stays false in
        // every column.
        bool TargetFile;
        bool File;
        bool Folder;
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
    for (const TCase& c : cases) {
        EXPECT_EQ(TargetExistsAsFile(Widen(c.Path)), c.TargetFile) << c.Path;
        EXPECT_EQ(FileExists(Widen(c.Path)), c.File) << c.Path;
        EXPECT_EQ(FolderExists(Widen(c.Path)), c.Folder) << c.Path;
        // The expected kind asks Folder first and then TargetFile rather than File, so the pattern
        // "target f*.txt" is expected as bkFile even though FileExists denies it, while "" and
        // "%WINDIR%" fall through to bkMissing.
        const TBookmarkKind kind = c.Folder ? bkFolder : c.TargetFile ? bkFile : bkMissing;
        EXPECT_EQ(KindOfTarget(Widen(c.Path)), kind) << c.Path;
    }
    // Hidden and read-only attributes must not make a file count as missing, whichever way it is
    // looked up.
    const std::string hidden = temp_.MakeFile("hidden.txt");
    ASSERT_TRUE(SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(TargetExistsAsFile(Widen(hidden)));
    EXPECT_TRUE(FileExists(Widen(hidden)));
    // This name is built and written wide, so it never passes through the narrow strings and Widen
    // that the table relies on.
    const std::wstring greekFile = wideTemp_ + Greek + L".txt";
    ASSERT_TRUE(WriteFileBytes(greekFile, "x"));
    EXPECT_TRUE(TargetExistsAsFile(greekFile));
    EXPECT_TRUE(FileExists(greekFile));
    EXPECT_EQ(KindOfTarget(greekFile), bkFile);
}

}  // namespace
