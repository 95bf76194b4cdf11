// Reading a bookmark's file by its literal path: names the system would take for devices, and
// files whose size changed since the scan saw them.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "shortcut_files_fixture.h"
#include "store/bookmark_file.h"
#include "store/shell_link_format.h"
#include "store/shortcut_files.h"
#include "support/bookmark_files.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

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
        const char* What;
        const std::string* Content;
        std::optional<ULONGLONG> Scanned;
        bool Read;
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
        SCOPED_TRACE(c.What);
        const std::string content = c.Content ? *c.Content : std::string();
        ASSERT_TRUE(WriteFileBytes(path, content));
        std::string bytes = "left over";
        EXPECT_EQ(ReadBookmarkFile(Widen(path), bytes, c.Scanned), c.Read);
        EXPECT_EQ(bytes, c.Read ? content : std::string());
    }
}

}  // namespace
