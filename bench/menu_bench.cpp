// Menu build: QueryContextMenu through jex.dll against the floor, the shell work any menu of
// these bookmarks must do: the same directory scan and the same number of shell-link
// load-and-resolve calls, in a plain loop in the same process.
#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "benches.h"
#include "support/bookmark_install.h"
#include "support/driven_context_menu.h"
#include "support/jex_module.h"
#include "link_counter.h"
#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "store/shortcut_files.h"

namespace bench {
namespace {

using jex::com_ptr;
using jex::test::BookmarkInstall;
using jex::test::DrivenContextMenu;

constexpr double FloorGoal = 1.10;

bool BuildOneMenu(IClassFactory* factory, const std::string& folder) {
    DrivenContextMenu menu(factory);
    if (FAILED(menu.InitializeOnBackground(folder))) return false;
    jex::unique_hmenu host(CreatePopupMenu());
    return SUCCEEDED(menu.Query(host.get()));
}

std::vector<std::string> ScanFolder(const std::string& folder, const char* mask) {
    std::vector<std::string> paths;
    WIN32_FIND_DATAA entry;
    const jex::unique_find find(FindFirstFileA((folder + mask).c_str(), &entry));
    if (!find) return paths;
    do paths.push_back(folder + entry.cFileName);
    while (FindNextFileA(find.get(), &entry));
    return paths;
}

// The floor of one menu: the scan of both masks, then `resolutions` plain load-and-resolve
// calls (create, load, resolve, read the path) spread over the shell links found.
size_t FloorMenu(const std::string& bookmarksFolder, long resolutions) {
    const std::vector<std::string> links = ScanFolder(bookmarksFolder, "*.lnk");
    const std::vector<std::string> addresses = ScanFolder(bookmarksFolder, "*.url");
    size_t found = addresses.size();
    for (long i = 0; i < resolutions && !links.empty(); ++i)
        found += jex::ResolveShortcut(links[static_cast<size_t>(i) % links.size()]).size();
    return found;
}

struct Size {
    int bookmarks;
    int buildsPerSample;
    std::unique_ptr<BookmarkInstall> install;
    long resolutionsPerMenu = -1;
    Comparison timing;
};

// One sample: a fresh load of the module on this size's install, one untimed build that also
// counts the resolutions, then the timed builds.
double SampleModule(Size& size, jex::test::InstallFolderRedirect& redirect) {
    redirect.Set(size.install->installFolder());
    jex::test::JexModule module;
    ShellLinkCounter counter(module.handle());
    const com_ptr<IClassFactory> factory = jex::test::ContextMenuFactoryOf(module);
    if (!factory) return 0;
    const std::string folder = size.install->unbookmarkedFolder();
    counter.reset();
    BuildOneMenu(factory.get(), folder);
    size.resolutionsPerMenu = counter.hooked() ? counter.count() : -1;
    const double start = Now();
    for (int i = 0; i < size.buildsPerSample; ++i) BuildOneMenu(factory.get(), folder);
    return (Now() - start) / size.buildsPerSample;
}

double SampleFloor(const Size& size) {
    const long resolutions = size.resolutionsPerMenu > 0 ? size.resolutionsPerMenu : size.bookmarks;
    const double start = Now();
    for (int i = 0; i < size.buildsPerSample; ++i) FloorMenu(size.install->bookmarksFolder(), resolutions);
    return (Now() - start) / size.buildsPerSample;
}

}  // namespace

void RunMenuBench(const Options& options) {
    jex::test::InstallFolderRedirect redirect;
    if (!redirect.active()) {
        std::printf("\nmenu build: HKEY_CURRENT_USER cannot be redirected in this process\n");
        return;
    }
    std::vector<Size> sizes;
    for (const auto& [bookmarks, builds] : options.quick ? std::vector<std::pair<int, int>>{{10, 3}, {100, 1}}
                                                         : std::vector<std::pair<int, int>>{{10, 20}, {100, 3}, {1000, 1}}) {
        sizes.push_back({bookmarks, builds, std::make_unique<BookmarkInstall>(bookmarks), -1, {}});
        if (!sizes.back().install->ready()) {
            std::printf("\nmenu build: cannot make %d bookmarks\n", bookmarks);
            return;
        }
    }
    const int rounds = options.quick ? 3 : options.rounds;
    std::vector<std::vector<double>> subjects(sizes.size()), floors(sizes.size()), ratios(sizes.size());
    // Sizes are interleaved too, so a slow minute of the machine spreads over all of them.
    for (int round = 0; round < rounds; ++round) {
        for (size_t s = 0; s < sizes.size(); ++s) {
            Size& size = sizes[s];
            double subject = 0, floor = 0;
            if (round % 2) {
                if (size.resolutionsPerMenu < 0) SampleModule(size, redirect);
                floor = SampleFloor(size);
                subject = SampleModule(size, redirect);
            } else {
                subject = SampleModule(size, redirect);
                floor = SampleFloor(size);
            }
            subjects[s].push_back(subject);
            floors[s].push_back(floor);
            if (floor > 0) ratios[s].push_back(subject / floor);
        }
    }
    Table table("Menu build: QueryContextMenu through jex.dll against the floor (goal: within 1.10 x floor, linear)",
                {"bookmarks", "resolutions/menu", "per bookmark", "module us", "floor us", "ratio", "module us/bookmark",
                 "goal"});
    for (size_t s = 0; s < sizes.size(); ++s) {
        Size& size = sizes[s];
        size.timing = {Median(subjects[s]), Median(floors[s]), Median(ratios[s])};
        const long resolutions = size.resolutionsPerMenu;
        table.AddRow({std::to_string(size.bookmarks), resolutions < 0 ? "not counted" : std::to_string(resolutions),
                      resolutions < 0 ? "-" : Fixed(static_cast<double>(resolutions) / size.bookmarks, 2),
                      Micros(size.timing.subject), Micros(size.timing.floor), Fixed(size.timing.ratio, 3),
                      Fixed(size.timing.subject / size.bookmarks * 1e6, 1),
                      size.timing.ratio <= FloorGoal ? "met" : "MISSED"});
    }
    table.Print();
    if (sizes.size() >= 2) {
        const Size& small = sizes.front();
        const Size& large = sizes.back();
        const double growth = (large.timing.subject / large.bookmarks) / (small.timing.subject / small.bookmarks);
        std::printf("growth: time per bookmark at %d is %.2f x that at %d (1.00 is linear)\n", large.bookmarks, growth,
                    small.bookmarks);
    }
}

}  // namespace bench
