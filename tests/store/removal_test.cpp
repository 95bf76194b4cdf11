// Removing the bookmark of the selection: the shortcut is read again and deleted through one
// handle, only while it still points at the selection, whatever its letter case and attributes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "store/bookmark_list.h"
#include "support/bookmark_files.h"
#include "support/store_folder.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

std::wstring Upper(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

TEST(Removal, TheSelectionsShortcutGoesWhateverItsCaseAndAttributes) {
    const struct {
        const char* What;
        DWORD Attributes;
        bool UpperCaseSelection;
    } cases[] = {
        {"plain", FILE_ATTRIBUTE_ARCHIVE, false},
        {"read-only", FILE_ATTRIBUTE_READONLY, false},
        {"read-only, hidden and system", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
        {"selected in other letter case", FILE_ATTRIBUTE_ARCHIVE, true},
        {"read-only, selected in other letter case", FILE_ATTRIBUTE_READONLY, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TStoreFolder store;
        ASSERT_TRUE(store.ready());
        const std::wstring target = store.Target(L"Projects");
        const std::wstring link = store.Link(L"Projects", target);
        const std::wstring other = store.Link(L"Other", store.Target(L"Other"));
        ASSERT_FALSE(link.empty());
        ASSERT_TRUE(SetFileAttributesW(link.c_str(), c.Attributes));
        const TBookmarkList list = RefreshBookmarkList();
        const std::wstring selected = c.UpperCaseSelection ? Upper(target) : target;
        ASSERT_NE(c.UpperCaseSelection, selected == target);
        EXPECT_TRUE(IsBookmarked(list, selected));
        RemoveBookmark(list, selected);
        EXPECT_FALSE(PathExists(link)) << "the selection's shortcut";
        EXPECT_TRUE(PathExists(other)) << "another shortcut";
    }
}

// A shortcut that another program has open for writing may be half written: it is not judged,
// so it is not deleted.
TEST(Removal, AShortcutOpenForWritingElsewhereIsNotDeleted) {
    TStoreFolder store;
    ASSERT_TRUE(store.ready());
    const std::wstring target = store.Target(L"Projects");
    const std::wstring link = store.Link(L"Projects", target);
    ASSERT_FALSE(link.empty());
    const TBookmarkList list = RefreshBookmarkList();
    ASSERT_TRUE(IsBookmarked(list, target));
    const HANDLE writer = CreateFileW(link.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    RemoveBookmark(list, target);
    CloseHandle(writer);
    // A file marked for deletion goes when its last handle closes.
    EXPECT_TRUE(PathExists(link)) << "removed while it was open for writing";
    RemoveBookmark(list, target);
    EXPECT_FALSE(PathExists(link)) << "removed once it was closed";
}

}  // namespace
}  // namespace jex::test
