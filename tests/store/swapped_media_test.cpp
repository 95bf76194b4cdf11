// Shortcuts to media that come and go, through the module's COM surface: only a shortcut whose
// target is provably gone (a fixed drive, its root there, the target not) is deleted; one whose
// medium was swapped, ejected or disconnected is kept and not listed until it is back. The
// drives are made by scripts/prefix-setup.d (D: and E: CD-ROM, F: removable, N: and
// \\jexserver\share network).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/bookmark_files.h"
#include "support/module_store.h"
#include "support/store_folder.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

enum class Made {
    Live,       // the folder is there
    Gone,       // linked through IShellLinkW while there, then removed: the medium changed
    LinkInfo,   // a link holding only the stored path (no item list), for targets never there
};

struct Medium {
    const char* what;
    std::wstring target;
    Made made;
    Outcome expected;
};

TEST(SwappedMedia, OnlyATargetProvablyGoneFromAFixedDriveIsDeleted) {
    ASSERT_EQ(GetDriveTypeW(L"D:\\"), UINT{DRIVE_CDROM});
    ASSERT_EQ(GetDriveTypeW(L"E:\\"), UINT{DRIVE_CDROM}) << "scripts/prefix-setup.d/second-cdrom-drive.sh";
    ASSERT_EQ(GetDriveTypeW(L"F:\\"), UINT{DRIVE_REMOVABLE}) << "scripts/prefix-setup.d/removable-drive.sh";
    ASSERT_EQ(GetDriveTypeW(L"N:\\"), UINT{DRIVE_REMOTE}) << "scripts/prefix-setup.d/network-drive.sh";
    ASSERT_TRUE(PathExists(std::wstring(L"\\\\jexserver\\share\\Share Folder")));
    const std::wstring absent = AbsentDriveRoot();
    ASSERT_FALSE(absent.empty());

    ModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring temp = store.Target(L"");
    const Medium media[] = {
        {"folder on the second CD-ROM's disc", L"E:\\Second Disc Folder", Made::Live, Outcome::Listed},
        {"folder on the removable medium", L"F:\\Removable Folder", Made::Live, Outcome::Listed},
        {"folder on the network drive", L"N:\\Share Folder", Made::Live, Outcome::Listed},
        {"folder on a UNC share", L"\\\\jexserver\\share\\Share Folder", Made::Live, Outcome::Listed},
        {"folder of another disc in the second CD-ROM drive", L"E:\\" + UniqueName(L"other disc"), Made::Gone, Outcome::Kept},
        {"folder of another removable medium", L"F:\\" + UniqueName(L"other medium"), Made::Gone, Outcome::Kept},
        {"folder that the network drive's share lost", L"N:\\" + UniqueName(L"lost"), Made::Gone, Outcome::Kept},
        {"folder that the UNC share lost", L"\\\\jexserver\\share\\" + UniqueName(L"lost"), Made::Gone, Outcome::Kept},
        {"first CD-ROM in lower case, another disc", L"d:\\" + UniqueName(L"other disc"), Made::LinkInfo, Outcome::Kept},
        {"absent drive", absent + L"docs\\letter.txt", Made::LinkInfo, Outcome::Kept},
        {"unknown server", L"\\\\jex-no-such-server\\share\\docs", Made::LinkInfo, Outcome::Kept},
        {"folder gone from C:", temp + UniqueName(L"gone"), Made::Gone, Outcome::Deleted},
        {"c: in lower case, never there", L"c:\\" + UniqueName(L"never there"), Made::LinkInfo, Outcome::Deleted},
    };
    std::vector<std::wstring> names;
    for (const Medium& medium : media) {
        const std::wstring name = L"Bookmark " + std::to_wstring(names.size());
        names.push_back(name);
        const std::wstring link = store.LinkFile(name);
        switch (medium.made) {
        case Made::Live:
            ASSERT_TRUE(PathExists(medium.target)) << medium.what;
            ASSERT_TRUE(MakeShellLink(medium.target, link)) << medium.what;
            break;
        case Made::Gone:
            ASSERT_TRUE(CreateDirectoryW(medium.target.c_str(), nullptr)) << medium.what;
            ASSERT_TRUE(MakeShellLink(medium.target, link)) << medium.what;
            ASSERT_TRUE(RemoveDirectoryW(medium.target.c_str())) << medium.what;
            break;
        case Made::LinkInfo:
            ASSERT_TRUE(MakeRawShellLink(Utf8(medium.target), link)) << medium.what;
            break;
        }
    }

    // A medium or a share answers on a worker within the menu's deadline; one that answers late
    // stands as unknown, and an unknown target is listed, so on a busy host a gone medium's
    // bookmark may be listed in a few menus (a root that gave no answer is not asked again for a
    // while). It is never deleted. And a menu gives the system's searches for moved targets a
    // time of its own: a dead shortcut that an earlier search left no time for waits, kept and
    // never listed, for a later menu. Menus are asked until two have shown each as expected.
    constexpr int MenusAtMost = 120;
    constexpr DWORD PauseAfterLateAnswer = 250;
    const std::wstring elsewhere = store.Target(L"elsewhere");
    int answeredMenus = 0;
    std::string lastListedLate, lastNotYetDeleted;
    for (int round = 1; round <= MenusAtMost && answeredMenus < 2; ++round) {
        SCOPED_TRACE("menu " + std::to_string(round));
        const auto menu = store.MenuOnBackground(elsewhere);
        ASSERT_EQ(menu->initialized, S_OK);
        ASSERT_TRUE(SUCCEEDED(menu->queried));
        std::string listedLate, notYetDeleted;
        for (size_t i = 0; i < std::size(media); ++i) {
            const bool listed = OffsetOf(menu->bookmarks, names[i]) >= 0;
            const Outcome outcome = listed ? Outcome::Listed
                                           : PathExists(store.LinkFile(names[i])) ? Outcome::Kept : Outcome::Deleted;
            if (media[i].expected == Outcome::Kept && outcome == Outcome::Listed) {
                listedLate += std::string(listedLate.empty() ? "" : "; ") + media[i].what;
                continue;
            }
            if (media[i].expected == Outcome::Deleted && outcome == Outcome::Kept) {
                notYetDeleted += std::string(notYetDeleted.empty() ? "" : "; ") + media[i].what;
                continue;
            }
            EXPECT_EQ(outcome, media[i].expected) << media[i].what << ": " << Utf8(media[i].target);
        }
        if (testing::Test::HasFailure()) return;
        if (listedLate.empty() && notYetDeleted.empty()) {
            ++answeredMenus;
        } else {
            lastListedLate = listedLate;
            lastNotYetDeleted = notYetDeleted;
            Sleep(PauseAfterLateAnswer);
        }
    }
    EXPECT_EQ(answeredMenus, 2) << "menus that showed each bookmark as expected, of " << MenusAtMost
                                << "; the last one listed (kept, expected not listed): " << lastListedLate
                                << "; the last one kept (expected deleted): " << lastNotYetDeleted;
}

}  // namespace
}  // namespace jex::test
