// The readings a menu reuses: a shortcut is read again only when the scan finds it changed
// (size, write time) or under another name.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "store/bookmark_list.h"
#include "store/shortcut_cache.h"
#include "support/bookmark_files.h"
#include "support/shell_link_builder.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

// Checks how often shortcuts are read from disk and what those readings give. The first test
// changes the files of a temporary bookmarks folder step by step, refreshes the list after each
// change, and compares both the number of reads and the resulting name and target pairs, in order.
// The readings outlive a single refresh, so the fixture forgets them around each test. The second
// test hands 200 files to one batch read and compares each result with a separate read of the same
// file.
struct TListed {
    std::string Name;
    std::string Target;
    bool operator==(const TListed&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TListed.
void PrintTo(const TListed& listed, std::ostream* out) { *out << listed.Name << " -> " << listed.Target; }

class ShortcutCacheTest : public testing::Test {
protected:
    void SetUp() override { ForgetShortcutReadings(); }
    void TearDown() override { ForgetShortcutReadings(); }

    std::vector<TListed> Refresh() {
        std::vector<TListed> listed;
        for (const TBookmark& bookmark : RefreshBookmarkList()) listed.push_back({Narrow(bookmark.Name), Narrow(bookmark.Target)});
        return listed;
    }
    // How many shortcuts a refresh read from disk.
    unsigned long ReadsOfRefresh(std::vector<TListed>& listed) {
        // The counter keeps running across refreshes, so only the difference around one refresh
        // means anything.
        const unsigned long before = ShortcutReadCount();
        listed = Refresh();
        return ShortcutReadCount() - before;
    }

    // Members are built in this order: the folders need temp_, and scoped_ needs bookmarks_.
    // Destruction runs in reverse.
    TTempFolder temp_;
    const std::string bookmarks_ = temp_.MakeFolder("Bookmarks") + "\\";
    const std::string alpha_ = temp_.MakeFolder("Alpha");
    const std::string beta_ = temp_.MakeFolder("Beta");
    const std::string zeta_ = temp_.MakeFolder("Zeta");
    const std::string longer_ = temp_.MakeFolder("A folder with a longer name");
    TScopedBookmarksFolder scoped_{bookmarks_};
};

void ShiftWriteTime(const std::string& path, LONGLONG seconds) {
    const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written;
    GetFileTime(file, nullptr, nullptr, &written);
    ULARGE_INTEGER time = {{written.dwLowDateTime, written.dwHighDateTime}};
    // A FILETIME counts units of 100 ns, so one second is 10,000,000. A negative shift wraps in
    // the unsigned sum and comes out as a subtraction: -1 gives a time one second earlier.
    time.QuadPart += seconds * 10'000'000;
    written = {time.LowPart, time.HighPart};
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
}

TEST_F(ShortcutCacheTest, AShortcutIsReadAgainOnlyWhenTheScanSeesItChanged) {
    const std::string one = bookmarks_ + "One.lnk";
    const std::string two = bookmarks_ + "Two.lnk";
    const struct {
        const char* Name;
        std::function<void()> change;
        unsigned long Reads;
        std::vector<TListed> Listed;
    } steps[] = {
        {"first scan", [] {}, 2, {{"One", alpha_}, {"Two", beta_}}},
        {"nothing changed", [] {}, 0, {{"One", alpha_}, {"Two", beta_}}},
        {"another target, another size", [&] { ASSERT_TRUE(MakeShellLink(longer_, one)); }, 1,
         {{"One", longer_}, {"Two", beta_}}},
        {"the same size, a later write time",
         [&] {
             // A target name of the same length: the file keeps its size.
             const std::string saved = ReadFileBytes(two);
             // Beta and Zeta have four letters each. The added second keeps the new write time
             // apart from the old one even if both saves fall within one clock tick.
             ASSERT_TRUE(MakeShellLink(zeta_, two));
             ASSERT_EQ(ReadFileBytes(two).size(), saved.size());
             ShiftWriteTime(two, 1);
         },
         1, {{"One", longer_}, {"Two", zeta_}}},
        {"renamed", [&] { ASSERT_TRUE(MoveFileA(two.c_str(), (bookmarks_ + "Three.lnk").c_str())); }, 1,
         {{"One", longer_}, {"Three", zeta_}}},
        {"a write time moved back", [&] { ShiftWriteTime(one, -1); }, 1, {{"One", longer_}, {"Three", zeta_}}},
    };
    ASSERT_TRUE(MakeShellLink(alpha_, one));
    ASSERT_TRUE(MakeShellLink(beta_, two));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        // Steps build on each other: each starts from the files and readings the previous one
        // left. A failed ASSERT inside a step leaves only its lambda, so the checks below still
        // run.
        step.change();
        std::vector<TListed> listed;
        EXPECT_EQ(ReadsOfRefresh(listed), step.Reads);
        EXPECT_EQ(listed, step.Listed);
    }
}

// A large folder is read by more than one thread: each file must read as it does alone, in
// its place, the links that are left to the shell-link object included.
TEST_F(ShortcutCacheTest, ALargeFolderReadsAsEachFileAlone) {
    ASSERT_TRUE(MakeShellLink(alpha_, bookmarks_ + "template.lnk"));
    const std::string plain = ReadFileBytes(bookmarks_ + "template.lnk");
    ASSERT_TRUE(MakeShellLink(beta_, bookmarks_ + "template.lnk"));
    const std::string toBeta = ReadFileBytes(bookmarks_ + "template.lnk");
    ASSERT_TRUE(DeleteFileA((bookmarks_ + "template.lnk").c_str()));
    // The item list's length is read at 0x4C and its bytes start at 0x4E, so a shorter file would
    // make the substr below meaningless.
    ASSERT_GT(toBeta.size(), 0x4Eu);
    TShellLinkLayout itemsOnly;
    itemsOnly.IdList = toBeta.substr(0x4E, GetU16(toBeta, 0x4C));
    const std::string kinds[] = {plain, ShellLinkBytes(itemsOnly), plain.substr(0, plain.size() / 2), "not a link", toBeta};

    std::vector<TShortcutFile> files;
    for (size_t i = 0; i < 200; ++i) {
        const std::string name = "File " + std::to_string(i) + ".lnk";
        // The kinds take turns, 40 files each: File 7 gets kind 7 % 5 = 2, the link cut in half.
        ASSERT_TRUE(WriteFileBytes(bookmarks_ + name, kinds[i % std::size(kinds)]));
        files.push_back({Widen(name), 0, {}});
    }
    const std::vector<TShortcutReading> readings = ReadBookmarkShortcuts(files);
    // Stops here on a mismatch, since the loop indexes readings by the position in files.
    ASSERT_EQ(readings.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const TShortcutReading alone = ReadShortcut(Widen(bookmarks_) + files[i].FileName);
        SCOPED_TRACE(Narrow(files[i].FileName));
        EXPECT_EQ(readings[i].WellFormed, alone.WellFormed);
        EXPECT_EQ(readings[i].Target, alone.Target);
        EXPECT_EQ(readings[i].RecordedAttributes, alone.RecordedAttributes);
    }
}

}  // namespace
}  // namespace jex::test
