// Many menus on one loaded module, one object after another, as a host that stays up for
// weeks drives it: what the process holds must come back to where it started.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/unique_handle.h"
#include "support/bookmark_files.h"
#include "support/bookmark_install.h"
#include "support/driven_context_menu.h"
#include "support/jex_module.h"
#include "support/process_resources.h"

namespace jex::test {
namespace {

constexpr int Bookmarks = 50;

// The suite runs 1,000 menus; JEX_SOAK_BUILDS=10000 runs the long soak.
int SoakBuilds() {
    const char* text = std::getenv("JEX_SOAK_BUILDS");
    const int builds = text ? std::atoi(text) : 0;
    return builds > 0 ? builds : 1000;
}

// 50 bookmarks of every kind: folders, files and internet shortcuts.
void AddFileAndInternetBookmarks(const TBookmarkInstall& install, TTempFolder& files) {
    for (int i = 0; i < 10; ++i) {
        const std::string target = files.MakeFile("file" + std::to_string(i) + ".txt", "x");
        ASSERT_TRUE(MakeShellLink(target, install.bookmarksFolder() + "File " + std::to_string(i) + ".lnk"));
        ASSERT_TRUE(WriteInternetShortcut(install.bookmarksFolder() + "Site " + std::to_string(i) + ".url",
                                          "http://example.com/" + std::to_string(i)));
    }
}

// A later menu reads again only the shortcuts whose write time or size changed: each menu of
// the soak finds ten of them changed, so reading shortcuts stays in every menu.
class TChangingShortcuts {
public:
    explicit TChangingShortcuts(const std::string& folder) {
        WIN32_FIND_DATAA entry;
        const unique_find find(FindFirstFileA((folder + "*.lnk").c_str(), &entry));
        if (!find) return;
        do paths_.push_back(folder + entry.cFileName);
        while (FindNextFileA(find.get(), &entry));
    }
    size_t size() const noexcept { return paths_.size(); }

    bool TouchNext(int count) {
        for (int i = 0; i < count && !paths_.empty(); ++i) {
            const unique_file file(CreateFileA(paths_[next_++ % paths_.size()].c_str(), FILE_WRITE_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
            ULARGE_INTEGER time;
            time.QuadPart = 130000000000000000ULL + ++stamp_ * 10000000ULL;
            const FILETIME written = {time.LowPart, time.HighPart};
            if (!file || !SetFileTime(file.get(), nullptr, nullptr, &written)) return false;
        }
        return true;
    }

private:
    std::vector<std::string> paths_;
    size_t next_ = 0;
    unsigned long long stamp_ = 0;
};

bool BuildAndDescribe(IClassFactory* factory, const std::string& folder) {
    TDrivenContextMenu menu(factory);
    if (FAILED(menu.InitializeOnBackground(folder))) return false;
    const unique_hmenu host(CreatePopupMenu());
    // Every bookmark, the separator and the Add item.
    if (menu.Query(host.get()) != MAKE_HRESULT(SEVERITY_SUCCESS, 0, Bookmarks + 2)) return false;
    char help[MAX_PATH + 1];
    return SUCCEEDED(menu.CommandString(0, GCS_HELPTEXTA, help, sizeof help)) &&
           SUCCEEDED(menu.CommandString(Bookmarks + 1, GCS_HELPTEXTA, help, sizeof help));
}

// The counts must see what a leak would leave; under Wine several come from probing.
TEST(MenuSoak, ResourceCountsSeeWhatIsLeftBehind) {
    const TProcessResources before = MeasureProcessResources();
    std::vector<unique_hmenu> menus;
    std::vector<unique_hbitmap> bitmaps;
    std::vector<unique_handle> events;
    for (int i = 0; i < 5; ++i) {
        menus.emplace_back(CreatePopupMenu());
        bitmaps.emplace_back(CreateBitmap(4, 4, 1, 1, nullptr));
        events.emplace_back(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    }
    const std::vector<char> block(4 << 20, 'x');
    const TProcessResources after = MeasureProcessResources();
    SCOPED_TRACE("before: " + Describe(before) + "\nafter:  " + Describe(after));
    EXPECT_GE(after.UserObjects, before.UserObjects + 5);
    EXPECT_GE(after.GdiObjects, before.GdiObjects + 5);
    EXPECT_GE(after.Handles, before.Handles + 5);
    EXPECT_GE(after.HeapBytes, before.HeapBytes + (4 << 20));
    EXPECT_GE(after.PrivateBytes, before.PrivateBytes + (4 << 20));
}

TEST(MenuSoak, MenuAfterMenuLeavesNoObjectsHandlesOrMemoryBehind) {
    TInstallFolderRedirect redirect;
    ASSERT_TRUE(redirect.active());
    TBookmarkInstall install(Bookmarks - 20);
    TTempFolder files;
    ASSERT_TRUE(install.ready());
    AddFileAndInternetBookmarks(install, files);
    ASSERT_TRUE(redirect.Set(install.installFolder()));

    TJexModule module;
    ASSERT_TRUE(module.loaded());
    {
        const com_ptr<IClassFactory> factory = ContextMenuFactoryOf(module);
        ASSERT_TRUE(factory);
        const std::string folder = install.unbookmarkedFolder();
        TChangingShortcuts changing(install.bookmarksFolder());
        ASSERT_EQ(changing.size(), size_t{Bookmarks - 10});
        // The first menus fill caches of the system (shell-link class, menu heap) and the
        // module's own; the level is taken after them.
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(changing.TouchNext(10) && BuildAndDescribe(factory.get(), folder));
        const TProcessResources before = MeasureProcessResources();

        const int builds = SoakBuilds();
        int failed = 0;
        const DWORD start = GetTickCount();
        for (int i = 0; i < builds; ++i) failed += !(changing.TouchNext(10) && BuildAndDescribe(factory.get(), folder));
        const DWORD elapsed = GetTickCount() - start;
        EXPECT_EQ(failed, 0);

        const TProcessResources after = MeasureProcessResources();
        const std::string figures = std::to_string(builds) + " menus, " + std::to_string(elapsed / builds) +
                                    " ms each\nbefore: " + Describe(before) + "\nafter:  " + Describe(after);
        std::printf("%s\n", figures.c_str());
        SCOPED_TRACE(figures);
        // One object, handle or heap block left behind per menu would stand out; the heap may
        // settle by a few blocks, never by one per menu.
        EXPECT_LE(after.GdiObjects, before.GdiObjects + 2);
        EXPECT_LE(after.UserObjects, before.UserObjects + 2);
        EXPECT_LE(after.Handles, before.Handles + 4);
        EXPECT_LE(after.HeapBytes, before.HeapBytes + 4096 + 8LL * builds);
        EXPECT_LE(after.PrivateBytes, before.PrivateBytes + 1024 * 1024);
    }
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace jex::test
