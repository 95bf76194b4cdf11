// Which shortcuts a refresh deletes. Only a target that the system says is not found by its
// own name, in a folder that is there and leads to a fixed drive, is gone; every other failure
// keeps the shortcut. The shortcut is read again, and deleted, through one handle.
// The links of C:\jex-links are made by scripts/prefix-setup.d/linked-folders.sh; the folder
// that refuses access is the stalled share's (scripts/stalled-share.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "store/bookmark_list.h"
#include "store/shortcut_cache.h"
#include "support/bookmark_files.h"
#include "support/shell_link_counter.h"
#include "support/store_folder.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

enum class TMade {
    Live,      // the target is there
    Gone,      // made, linked, then removed
    Elsewhere  // never made here: the links' own folders
};

struct TTargetCase {
    const char* What;
    std::wstring Target;
    TMade Made;
    TOutcome Expected;
    // The folder made, when the target names it otherwise.
    std::wstring MadeAs = {};
};

TEST(TargetCheck, OnlyANameMissingFromAFolderThatLeadsToAFixedDriveIsGone) {
    TStoreFolder store;
    ASSERT_TRUE(store.ready());
    const DWORD linked = GetFileAttributesW(L"C:\\jex-links\\fixed");
    ASSERT_NE(linked, INVALID_FILE_ATTRIBUTES) << "scripts/prefix-setup.d/linked-folders.sh";
    ASSERT_EQ(linked & FILE_ATTRIBUTE_REPARSE_POINT, DWORD{FILE_ATTRIBUTE_REPARSE_POINT});
    ASSERT_EQ(GetFileAttributesW(L"C:\\jex-links\\denied\\Secret Folder"), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED}) << "the stalled share's refusing folder (scripts/with-wine.sh)";
    ASSERT_EQ(GetFileAttributesW(L"C:\\jex-links\\absent"), INVALID_FILE_ATTRIBUTES) << "a link that leads nowhere";

    const std::wstring temp = store.Target(L"");
    const std::wstring live = store.Target(L"Projects");
    const std::wstring fixedLink = L"C:\\jex-links\\fixed\\";
    const TTargetCase cases[] = {
        {"a folder whose name ends in a space", temp + L"Trail ", TMade::Live, TOutcome::Listed},
        {"a folder whose name ends in a dot", temp + L"Dot.", TMade::Live, TOutcome::Listed},
        {"a gone folder whose name ends in a dot", temp + L"Gone dot.", TMade::Gone, TOutcome::Deleted},
        {"a \".\" step", live + L"\\.", TMade::Elsewhere, TOutcome::Listed},
        {"a \"..\" step", live + L"\\..\\Projects", TMade::Elsewhere, TOutcome::Listed},
        {"forward slashes", temp + L"/Projects", TMade::Elsewhere, TOutcome::Listed},
        {"a doubled backslash", temp + L"\\Projects", TMade::Elsewhere, TOutcome::Listed},
        {"a \"..\" step to a gone folder", live + L"\\..\\Gone by a step", TMade::Gone, TOutcome::Deleted, temp + L"Gone by a step"},
        {"a gone folder on C:", temp + L"Gone", TMade::Gone, TOutcome::Deleted},
        {"a link to a folder of C:", L"C:\\jex-links\\fixed", TMade::Elsewhere, TOutcome::Listed},
        {"a folder through that link", fixedLink + UniqueName(L"there"), TMade::Live, TOutcome::Listed},
        {"a gone folder through that link", fixedLink + UniqueName(L"gone"), TMade::Gone, TOutcome::Deleted},
        {"a folder through a link to the removable medium", L"C:\\jex-links\\removable\\Removable Folder", TMade::Elsewhere,
         TOutcome::Listed},
        {"a gone folder through that link", L"C:\\jex-links\\removable\\" + UniqueName(L"gone"), TMade::Gone, TOutcome::Kept},
        {"a folder through a link to a card that is out", L"C:\\jex-links\\absent\\Photos", TMade::Elsewhere, TOutcome::Kept},
        {"a folder through a link into a folder that refuses access", L"C:\\jex-links\\denied\\Secret Folder", TMade::Elsewhere,
         TOutcome::Listed},
        {"a folder on a share that refuses access", L"S:\\denied\\Secret Folder", TMade::Elsewhere, TOutcome::Listed},
    };
    std::vector<TExpectedBookmark> bookmarks;
    for (const TTargetCase& c : cases) {
        const std::wstring name = L"Bookmark " + std::to_wstring(bookmarks.size());
        bookmarks.push_back({name, c.Expected, c.What + (": " + Utf8(c.Target))});
        const std::wstring folder = c.MadeAs.empty() ? c.Target : c.MadeAs;
        if (c.Made != TMade::Elsewhere) {
            ASSERT_TRUE(MakeFolder(folder)) << c.What;
        }
        ASSERT_FALSE(store.RawLink(name, c.Target).empty()) << c.What;
        if (c.Made == TMade::Gone) {
            ASSERT_TRUE(RemoveDirectoryW(Verbatim(folder).c_str())) << c.What;
        }
    }
    // Each target here is checked on the calling thread; only the searches for moved targets
    // have a time of their own, which may leave a dead shortcut for a later list.
    ExpectOutcomesSettle(store, bookmarks, RefreshBookmarkList);
    for (const TTargetCase& c : cases) {
        if (c.Made == TMade::Live) RemoveDirectoryW(Verbatim(c.Target).c_str());
    }
}

struct TStamp {
    ULONGLONG Size = 0;
    FILETIME Written = {};
};

TStamp StampOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(Verbatim(path).c_str(), GetFileExInfoStandard, &data);
    return {(ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow, data.ftLastWriteTime};
}

bool SetWriteTime(const std::wstring& path, const FILETIME& written) {
    const HANDLE file = CreateFileW(Verbatim(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool set = SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    return set;
}

// The menu read the shortcut and kept its reading; its target went; the file was then
// rewritten to point at a network folder, with the size and write time it had. The menu must
// judge what the file says now, not what it once read: a folder on a share is never gone.
TEST(SameFile, AShortcutRewrittenWithItsSizeAndWriteTimeIsJudgedByWhatItSaysNow) {
    ASSERT_EQ(GetDriveTypeW(L"N:\\"), UINT{DRIVE_REMOTE}) << "scripts/prefix-setup.d/network-drive.sh";
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there ? "a network folder that is there" : "a network folder that is away");
        TStoreFolder store;
        ASSERT_TRUE(store.ready());
        // The same length on both drives: the file keeps its size.
        const std::wstring name = UniqueName(L"rewritten");
        const std::wstring local = L"C:\\" + name;
        const std::wstring network = L"N:\\" + name;
        ASSERT_TRUE(MakeFolder(local));
        if (there) {
            ASSERT_TRUE(MakeFolder(network));
        }
        const std::wstring link = store.RawLink(L"Bookmark", local);
        ASSERT_FALSE(link.empty());
        const TBookmarkList first = RefreshBookmarkList();
        ASSERT_EQ(store.OutcomeOf(first, L"Bookmark"), TOutcome::Listed);
        ASSERT_EQ(Utf8(first[0].Target), Utf8(local));

        ASSERT_TRUE(RemoveDirectoryW(local.c_str()));
        const TStamp before = StampOf(link);
        ASSERT_FALSE(store.RawLink(L"Bookmark", network).empty());
        ASSERT_TRUE(SetWriteTime(link, before.Written));
        const TStamp after = StampOf(link);
        ASSERT_EQ(after.Size, before.Size);
        ASSERT_EQ(CompareFileTime(&after.Written, &before.Written), 0);

        // A share's answer may come too late for the menu on a busy machine; a target not
        // known in time is listed by what the shortcut records of it. Either way the shortcut
        // stays, and what the menu shows is the target the file names now.
        const TBookmarkList next = RefreshBookmarkList();
        const TOutcome outcome = store.OutcomeOf(next, L"Bookmark");
        EXPECT_NE(outcome, TOutcome::Deleted);
        if (there) {
            EXPECT_EQ(outcome, TOutcome::Listed);
        }
        if (outcome == TOutcome::Listed) {
            EXPECT_EQ(Utf8(next[0].Target), Utf8(network));
        }
        DeleteFileW(link.c_str());
        if (there) RemoveDirectoryW(network.c_str());
    }
}

// While another program holds a shortcut without sharing it, it cannot be read: the menu
// leaves it out, and shows it as soon as it is free. A file read whole that is no shell link
// is not read again while it keeps its size and write time.
TEST(FailedReads, AShortcutThatCouldNotBeReadIsReadAgainAtTheNextMenu) {
    TStoreFolder store;
    ASSERT_TRUE(store.ready());
    const std::wstring target = store.Target(L"Held");
    const std::wstring link = store.Link(L"Held", target);
    ASSERT_FALSE(link.empty());
    ASSERT_TRUE(WriteFileBytes(store.LinkFile(L"Noise"), "no shell link"));
    HANDLE held = CreateFileW(link.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const TBookmarkList whileHeld = RefreshBookmarkList();
    EXPECT_EQ(store.OutcomeOf(whileHeld, L"Held"), TOutcome::Kept) << "held without sharing";
    EXPECT_EQ(store.OutcomeOf(RefreshBookmarkList(), L"Held"), TOutcome::Kept) << "still held";
    CloseHandle(held);
    const unsigned long before = ShortcutReadCount();
    EXPECT_EQ(store.OutcomeOf(RefreshBookmarkList(), L"Held"), TOutcome::Listed) << "free again";
    EXPECT_EQ(ShortcutReadCount() - before, 1u) << "only the shortcut that could not be read is read again";
}

// A dead shortcut that cannot be deleted is searched for and tried once, not at every menu;
// once it can be deleted (its attributes changed), it is.
TEST(FailedPrunes, AReadOnlyDeadShortcutIsTriedOnce) {
    TStoreFolder store;
    ASSERT_TRUE(store.ready());
    const std::wstring target = store.Target(L"Gone");
    const std::wstring link = store.RawLink(L"Read-only", target);
    ASSERT_FALSE(link.empty());
    ASSERT_TRUE(SetFileAttributesW(link.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(RemoveDirectoryW(target.c_str()));
    TShellLinkCounter searches(GetModuleHandleW(nullptr));
    ASSERT_TRUE(searches.hooked());

    EXPECT_EQ(store.OutcomeOf(RefreshBookmarkList(), L"Read-only"), TOutcome::Kept);
    EXPECT_EQ(searches.count(), 1) << "the system's search for the moved target, in the first menu";
    for (int menu = 2; menu <= 3; ++menu) {
        searches.reset();
        EXPECT_EQ(store.OutcomeOf(RefreshBookmarkList(), L"Read-only"), TOutcome::Kept) << "menu " << menu;
        EXPECT_EQ(searches.count(), 0) << "menu " << menu << " searched again";
    }
    ASSERT_TRUE(SetFileAttributesW(link.c_str(), FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(store.OutcomeOf(RefreshBookmarkList(), L"Read-only"), TOutcome::Deleted) << "no longer read-only";
}

}  // namespace
}  // namespace jex::test
