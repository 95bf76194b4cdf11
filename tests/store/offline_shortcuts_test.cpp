// A shortcut whose content is not on this machine (offline, or recalled on access) is read off
// the host's thread, within the deadline of the menu's targets: reading it may download it.
// Wine cannot mark a file so; a file of the stalled share (scripts/stalled-share.sh), whose every
// read blocks for seconds, stands in for a download that does not end.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "store/shortcut_cache.h"
#include "support/bookmark_files.h"
#include "support/stalled_share.h"
#include "support/store_folder.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

TEST(OfflineShortcuts, AreReadOffTheHostsThreadAndNeverWaitedFor) {
    TStalledShare share;
    ASSERT_EQ(share.problem(), "");
    TStoreFolder store;
    ASSERT_TRUE(store.ready());
    const std::wstring target = store.Target(L"Documents");
    ASSERT_TRUE(MakeShellLink(target, store.LinkFile(L"template")));
    const std::string bytes = ReadFileBytes(store.LinkFile(L"template"));
    ASSERT_FALSE(bytes.empty());
    const std::string folder = share.MakeFolder("offline bookmarks");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(share.PutFile(folder, "Documents.lnk", bytes));
    const TScopedBookmarksFolder scoped(folder + "\\");
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExW((Widen(folder) + L"\\Documents.lnk").c_str(), GetFileExInfoStandard, &data));
    const std::vector<TShortcutFile> files = {{L"Documents.lnk", bytes.size(), data.ftLastWriteTime, FILE_ATTRIBUTE_OFFLINE, true}};

    ASSERT_TRUE(share.Stall());
    // Had the host waited for the read, it would have read the file.
    EXPECT_FALSE(ReadBookmarkShortcuts(files)[0].BytesRead) << "the first menu";
    EXPECT_FALSE(ReadBookmarkShortcuts(files)[0].BytesRead) << "the next menu, the first read still waiting";
    ASSERT_TRUE(share.Answer());
    // The read that waits on the share comes back within a few of its stalls; until then each
    // menu leaves the file out.
    TShortcutReading reading;
    for (int menu = 0; menu < 300 && !reading.BytesRead; ++menu) {
        reading = ReadBookmarkShortcuts(files)[0];
        if (!reading.BytesRead) Sleep(100);
    }
    EXPECT_TRUE(reading.BytesRead) << "read once the share answers";
    EXPECT_EQ(Utf8(reading.Target), Utf8(target));
}

}  // namespace
}  // namespace jex::test
