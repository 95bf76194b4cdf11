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
#include "support/temp_folder.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

struct Listed {
    std::string name;
    std::string target;
    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& listed, std::ostream* out) { *out << listed.name << " -> " << listed.target; }

class ShortcutCacheTest : public testing::Test {
protected:
    void SetUp() override { ForgetShortcutReadings(); }
    void TearDown() override { ForgetShortcutReadings(); }

    std::vector<Listed> Refresh() {
        std::vector<Listed> listed;
        for (const TBookmark& bookmark : RefreshBookmarkList()) listed.push_back({Narrow(bookmark.Name), Narrow(bookmark.Target)});
        return listed;
    }
    // How many shortcuts a refresh read from disk.
    unsigned long ReadsOfRefresh(std::vector<Listed>& listed) {
        const unsigned long before = ShortcutReadCount();
        listed = Refresh();
        return ShortcutReadCount() - before;
    }

    TempFolder temp_;
    const std::string bookmarks_ = temp_.MakeFolder("Bookmarks") + "\\";
    const std::string alpha_ = temp_.MakeFolder("Alpha");
    const std::string beta_ = temp_.MakeFolder("Beta");
    const std::string zeta_ = temp_.MakeFolder("Zeta");
    const std::string longer_ = temp_.MakeFolder("A folder with a longer name");
    ScopedBookmarksFolder scoped_{bookmarks_};
};

void ShiftWriteTime(const std::string& path, LONGLONG seconds) {
    const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written;
    GetFileTime(file, nullptr, nullptr, &written);
    ULARGE_INTEGER time = {{written.dwLowDateTime, written.dwHighDateTime}};
    time.QuadPart += seconds * 10'000'000;
    written = {time.LowPart, time.HighPart};
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
}

TEST_F(ShortcutCacheTest, AShortcutIsReadAgainOnlyWhenTheScanSeesItChanged) {
    const std::string one = bookmarks_ + "One.lnk";
    const std::string two = bookmarks_ + "Two.lnk";
    const struct {
        const char* name;
        std::function<void()> change;
        unsigned long reads;
        std::vector<Listed> listed;
    } steps[] = {
        {"first scan", [] {}, 2, {{"One", alpha_}, {"Two", beta_}}},
        {"nothing changed", [] {}, 0, {{"One", alpha_}, {"Two", beta_}}},
        {"another target, another size", [&] { ASSERT_TRUE(MakeShellLink(longer_, one)); }, 1,
         {{"One", longer_}, {"Two", beta_}}},
        {"the same size, a later write time",
         [&] {
             // A target name of the same length: the file keeps its size.
             const std::string saved = ReadFileBytes(two);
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
        SCOPED_TRACE(step.name);
        step.change();
        std::vector<Listed> listed;
        EXPECT_EQ(ReadsOfRefresh(listed), step.reads);
        EXPECT_EQ(listed, step.listed);
    }
}

}  // namespace
}  // namespace jex::test
