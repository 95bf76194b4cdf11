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

enum class TMade {
    Live,       // the folder is there
    Gone,       // linked through IShellLinkW while there, then removed: the medium changed
    LinkInfo,   // a link holding only the stored path (no item list), for targets never there
};

struct TMedium {
    const char* What;
    std::wstring Target;
    TMade Made;
    TOutcome Expected;
};

TEST(SwappedMedia, OnlyATargetProvablyGoneFromAFixedDriveIsDeleted) {
    ASSERT_EQ(GetDriveTypeW(L"D:\\"), UINT{DRIVE_CDROM});
    ASSERT_EQ(GetDriveTypeW(L"E:\\"), UINT{DRIVE_CDROM}) << "scripts/prefix-setup.d/second-cdrom-drive.sh";
    ASSERT_EQ(GetDriveTypeW(L"F:\\"), UINT{DRIVE_REMOVABLE}) << "scripts/prefix-setup.d/removable-drive.sh";
    ASSERT_EQ(GetDriveTypeW(L"N:\\"), UINT{DRIVE_REMOTE}) << "scripts/prefix-setup.d/network-drive.sh";
    ASSERT_TRUE(PathExists(std::wstring(L"\\\\jexserver\\share\\Share Folder")));
    const std::wstring absent = AbsentDriveRoot();
    ASSERT_FALSE(absent.empty());

    TModuleStore store;
    ASSERT_TRUE(store.ready());
    const std::wstring temp = store.Target(L"");
    const TMedium media[] = {
        {"folder on the second CD-ROM's disc", L"E:\\Second Disc Folder", TMade::Live, TOutcome::Listed},
        {"folder on the removable medium", L"F:\\Removable Folder", TMade::Live, TOutcome::Listed},
        {"folder on the network drive", L"N:\\Share Folder", TMade::Live, TOutcome::Listed},
        {"folder on a UNC share", L"\\\\jexserver\\share\\Share Folder", TMade::Live, TOutcome::Listed},
        {"folder of another disc in the second CD-ROM drive", L"E:\\" + UniqueName(L"other disc"), TMade::Gone, TOutcome::Kept},
        {"folder of another removable medium", L"F:\\" + UniqueName(L"other medium"), TMade::Gone, TOutcome::Kept},
        {"folder that the network drive's share lost", L"N:\\" + UniqueName(L"lost"), TMade::Gone, TOutcome::Kept},
        {"folder that the UNC share lost", L"\\\\jexserver\\share\\" + UniqueName(L"lost"), TMade::Gone, TOutcome::Kept},
        {"first CD-ROM in lower case, another disc", L"d:\\" + UniqueName(L"other disc"), TMade::LinkInfo, TOutcome::Kept},
        {"absent drive", absent + L"docs\\letter.txt", TMade::LinkInfo, TOutcome::Kept},
        {"unknown server", L"\\\\jex-no-such-server\\share\\docs", TMade::LinkInfo, TOutcome::Kept},
        {"folder gone from C:", temp + UniqueName(L"gone"), TMade::Gone, TOutcome::Deleted},
        {"c: in lower case, never there", L"c:\\" + UniqueName(L"never there"), TMade::LinkInfo, TOutcome::Deleted},
    };
    std::vector<std::wstring> names;
    for (const TMedium& medium : media) {
        const std::wstring name = L"Bookmark " + std::to_wstring(names.size());
        names.push_back(name);
        const std::wstring link = store.LinkFile(name);
        switch (medium.Made) {
        case TMade::Live:
            ASSERT_TRUE(PathExists(medium.Target)) << medium.What;
            ASSERT_TRUE(MakeShellLink(medium.Target, link)) << medium.What;
            break;
        case TMade::Gone:
            ASSERT_TRUE(CreateDirectoryW(medium.Target.c_str(), nullptr)) << medium.What;
            ASSERT_TRUE(MakeShellLink(medium.Target, link)) << medium.What;
            ASSERT_TRUE(RemoveDirectoryW(medium.Target.c_str())) << medium.What;
            break;
        case TMade::LinkInfo:
            ASSERT_TRUE(MakeRawShellLink(Utf8(medium.Target), link)) << medium.What;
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
        ASSERT_EQ(menu->Initialized, S_OK);
        ASSERT_TRUE(SUCCEEDED(menu->Queried));
        std::string listedLate, notYetDeleted;
        for (size_t i = 0; i < std::size(media); ++i) {
            const bool listed = OffsetOf(menu->Bookmarks, names[i]) >= 0;
            const TOutcome outcome = listed ? TOutcome::Listed
                                           : PathExists(store.LinkFile(names[i])) ? TOutcome::Kept : TOutcome::Deleted;
            if (media[i].Expected == TOutcome::Kept && outcome == TOutcome::Listed) {
                listedLate += std::string(listedLate.empty() ? "" : "; ") + media[i].What;
                continue;
            }
            if (media[i].Expected == TOutcome::Deleted && outcome == TOutcome::Kept) {
                notYetDeleted += std::string(notYetDeleted.empty() ? "" : "; ") + media[i].What;
                continue;
            }
            EXPECT_EQ(outcome, media[i].Expected) << media[i].What << ": " << Utf8(media[i].Target);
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
