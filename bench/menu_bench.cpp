<<<<<<< HEAD
// Menu build: QueryContextMenu through jex.dll against the floor, the work any menu of these
// bookmarks must do, in a plain loop in the same process: the path of the selected folder,
// the active window's class, one scan of the folder, a look at each target, a popup menu of
// that many items, and as many shell-link object loads as the module made. The first menu of a load must also read every shortcut; later menus of the
// same load find the shortcuts unchanged, and their floor reads none.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
=======
// Menu build: QueryContextMenu through jex.dll, the first menu after the module's load (cold)
// and the next one with nothing changed (warm), against what any menu of these bookmarks must
// cost (the floors of menu_floor.h) and against today's design, four shell-link
// load-and-resolve calls per bookmark. All contenders alternate round by round.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
>>>>>>> wip-stall
#include <memory>
#include <string>
#include <vector>

#include "benches.h"
#include "build_menu.h"
#include "link_counter.h"
#include "menu_floor.h"
#include "platform/com_ptr.h"
#include "support/bookmark_install.h"
#include "support/driven_context_menu.h"
#include "support/jex_module.h"
<<<<<<< HEAD
#include "support/wide_text.h"
#include "link_counter.h"
#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"
=======
#include "support/wide.h"
>>>>>>> wip-stall

namespace bench {
namespace {

using jex::com_ptr;
using jex::test::BookmarkInstall;

<<<<<<< HEAD
constexpr double FloorGoal = 1.10;

bool BuildOneMenu(IClassFactory* factory, const std::string& folder) {
    DrivenContextMenu menu(factory);
    if (FAILED(menu.InitializeOnBackground(folder))) return false;
    jex::unique_hmenu host(CreatePopupMenu());
    return SUCCEEDED(menu.Query(host.get()));
}

// The shortcut files of one pass over the folder.
std::vector<std::wstring> ScanFolder(const std::wstring& folder) {
    std::vector<std::wstring> links;
    WIN32_FIND_DATAW entry;
    const jex::unique_find find(FindFirstFileW(jex::LiteralPath(folder + L"*").c_str(), &entry));
    if (!find) return links;
    do {
        const std::wstring name = entry.cFileName;
        if (name.size() > 4 && jex::SameNameIgnoringCase(std::wstring_view(name).substr(name.size() - 4), L".lnk"))
            links.push_back(folder + name);
    } while (FindNextFileW(find.get(), &entry));
    return links;
}

size_t ReadWhole(const std::wstring& path) {
    const jex::unique_file file(CreateFileW(jex::LiteralPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
    char bytes[4096];
    size_t total = 0;
    DWORD done = 0;
    while (ReadFile(file.get(), bytes, sizeof bytes, &done, nullptr) && done > 0) total += done;
    return total;
}

// Create, load, read the path: one shell-link object load.
size_t LoadLink(const std::wstring& path) {
    com_ptr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void()))) return 0;
    com_ptr<IPersistFile> file;
    if (FAILED(link.query_to(IID_IPersistFile, file)) || FAILED(file->Load(path.c_str(), STGM_READ))) return 0;
    wchar_t target[MAX_PATH + 1] = {};
    WIN32_FIND_DATAW data;
    link->GetPath(target, MAX_PATH, &data, SLGP_RAWPATH);
    return wcslen(target);
}

struct ItemListFree {
    void operator()(ITEMIDLIST* items) const noexcept { ILFree(items); }
};

struct Size {
    std::unique_ptr<ITEMIDLIST, ItemListFree> selectedFolder;
    int bookmarks = 0;
    int buildsPerSample = 0;
    std::unique_ptr<BookmarkInstall> install;
    std::vector<std::wstring> targets;
    // Shell-link objects the module made for the first menu of a load, and per later menu.
    long firstMenuLoads = -1;
    double laterMenuLoads = -1;
    Comparison first;
    Comparison later;
};

size_t FloorMenu(const Size& size, bool firstMenu, long objectLoads) {
    wchar_t selected[MAX_PATH + 1] = {};
    size_t found = SHGetPathFromIDListW(size.selectedFolder.get(), selected);
    wchar_t className[256] = {};
    found += GetClassNameW(GetActiveWindow(), className, 256);
    const std::vector<std::wstring> links = ScanFolder(jex::test::Widen(size.install->bookmarksFolder()));
    found += links.size();
    if (firstMenu) {
        for (const std::wstring& link : links) found += ReadWhole(link);
    }
    for (long i = 0; i < objectLoads && !links.empty(); ++i) found += LoadLink(links[static_cast<size_t>(i) % links.size()]);
    for (const std::wstring& target : size.targets) found += GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    const jex::unique_hmenu menu(CreatePopupMenu());
    UINT id = 1;
    for (const std::wstring& link : links) AppendMenuW(menu.get(), MF_STRING, id++, link.c_str() + link.rfind(L'\\') + 1);
    return found;
}

struct ModuleSample {
    double first = 0;  // seconds of the first menu of the load
    double later = 0;  // seconds per later menu
};

// One sample: a fresh load of the module on this size's install, its first menu, then the
// later menus.
ModuleSample SampleModule(Size& size, jex::test::InstallFolderRedirect& redirect) {
=======
constexpr double ColdGoal = 2.0;
constexpr double WarmGoal = 1.2;
constexpr double LargeColdGoalSeconds = 1.0;
constexpr int TodaysLinkCalls = 4;

struct Size {
    int bookmarks = 0;
    int rounds = 0;
    int warmBuilds = 0;     // builds averaged in one warm sample; 0: cold builds only
    bool withToday = false;  // today's design takes ten seconds a round at 1,000
    std::unique_ptr<BookmarkInstall> install;
    BookmarkFolder folder;
    std::vector<double> cold, warm, floor, warmFloor, today;
    std::vector<double> coldRatio, warmRatio, todayOverCold, todayOverWarm;
    long coldLinks = -1, warmLinks = -1;
    bool failed = false;
};

// A fresh load of the module on this size's install: the first build, timed alone, then the
// warm builds. The shell-link objects the module creates are counted on the way.
void SampleModule(Size& size, jex::test::InstallFolderRedirect& redirect, double& cold, double& warm) {
>>>>>>> wip-stall
    redirect.Set(size.install->installFolder());
    jex::test::JexModule module;
    ShellLinkCounter counter(module.handle());
    const com_ptr<IClassFactory> factory = jex::test::ContextMenuFactoryOf(module);
<<<<<<< HEAD
    if (!factory) return {};
=======
>>>>>>> wip-stall
    const std::string folder = size.install->unbookmarkedFolder();
    ModuleSample sample;
    counter.reset();
    double start = Now();
<<<<<<< HEAD
    BuildOneMenu(factory.get(), folder);
    sample.first = Now() - start;
    size.firstMenuLoads = counter.hooked() ? counter.count() : -1;
    counter.reset();
    start = Now();
    for (int i = 0; i < size.buildsPerSample; ++i) BuildOneMenu(factory.get(), folder);
    sample.later = (Now() - start) / size.buildsPerSample;
    size.laterMenuLoads = counter.hooked() ? static_cast<double>(counter.count()) / size.buildsPerSample : -1;
    return sample;
}

ModuleSample SampleFloor(const Size& size) {
    ModuleSample sample;
    double start = Now();
    FloorMenu(size, true, size.firstMenuLoads > 0 ? size.firstMenuLoads : 0);
    sample.first = Now() - start;
    const long laterLoads = size.laterMenuLoads > 0 ? static_cast<long>(size.laterMenuLoads + 0.5) : 0;
    start = Now();
    for (int i = 0; i < size.buildsPerSample; ++i) FloorMenu(size, false, laterLoads);
    sample.later = (Now() - start) / size.buildsPerSample;
    return sample;
=======
    size.failed |= !factory || !BuildOneMenu(factory.get(), folder);
    cold = Now() - start;
    size.coldLinks = counter.hooked() ? counter.count() : -1;
    if (size.warmBuilds == 0 || size.failed) return;
    counter.reset();
    start = Now();
    for (int i = 0; i < size.warmBuilds; ++i) BuildOneMenu(factory.get(), folder);
    warm = (Now() - start) / size.warmBuilds;
    size.warmLinks = counter.hooked() ? counter.count() / size.warmBuilds : -1;
}

double Repeated(int times, const std::function<size_t()>& work) {
    const double start = Now();
    volatile size_t sink = 0;
    for (int i = 0; i < std::max(times, 1); ++i) sink = sink + work();
    return (Now() - start) / std::max(times, 1);
}

void RunRound(Size& size, int round, jex::test::InstallFolderRedirect& redirect) {
    double cold = 0, warm = 0, floor = 0, warmFloor = 0, today = 0;
    std::vector<std::function<void()>> contenders = {
        [&] { SampleModule(size, redirect, cold, warm); },
        [&] { floor = Repeated(1, [&] { return PhysicalFloor(size.folder); }); },
    };
    if (size.warmBuilds > 0)
        contenders.push_back([&] { warmFloor = Repeated(size.warmBuilds, [&] { return WarmFloor(size.folder); }); });
    if (size.withToday)
        contenders.push_back([&] { today = Repeated(1, [&] { return ShellLinkDesign(size.folder, TodaysLinkCalls); }); });
    // Each round starts with another contender, so none always runs first.
    std::rotate(contenders.begin(), contenders.begin() + round % contenders.size(), contenders.end());
    for (const auto& contender : contenders) contender();

    size.cold.push_back(cold);
    size.floor.push_back(floor);
    if (floor > 0) size.coldRatio.push_back(cold / floor);
    if (size.warmBuilds > 0) {
        size.warm.push_back(warm);
        size.warmFloor.push_back(warmFloor);
        if (warmFloor > 0) size.warmRatio.push_back(warm / warmFloor);
    }
    if (size.withToday) {
        size.today.push_back(today);
        if (cold > 0) size.todayOverCold.push_back(today / cold);
        if (warm > 0) size.todayOverWarm.push_back(today / warm);
    }
}

std::string Millis(const std::vector<double>& seconds) {
    if (seconds.empty()) return "-";
    const double median = Median(seconds);
    return Fixed(median * 1e3, median < 0.01 ? 3 : median < 1 ? 2 : 0);
}

std::string RatioCell(const std::vector<double>& ratios, int decimals = 2) {
    return ratios.empty() ? "-" : Fixed(Median(ratios), decimals);
}

std::string Verdict(const std::vector<double>& ratios, double goal) {
    if (ratios.empty()) return "-";
    return Median(ratios) <= goal ? "met" : "MISSED";
}

std::string Links(long count, int bookmarks) {
    if (count < 0) return "not counted";
    return std::to_string(count) + " (" + Fixed(static_cast<double>(count) / bookmarks, 2) + "/bookmark)";
>>>>>>> wip-stall
}

std::string Loads(double loads, int decimals) { return loads < 0 ? "not counted" : Fixed(loads, decimals); }

}  // namespace

void RunMenuBench(const Options& options) {
    jex::test::InstallFolderRedirect redirect;
    if (!redirect.active()) {
        std::printf("\nmenu build: HKEY_CURRENT_USER cannot be redirected in this process\n");
        return;
    }
    const int rounds = options.quick ? 3 : options.rounds;
    std::vector<Size> sizes;
<<<<<<< HEAD
    for (const auto& [bookmarks, builds] : options.quick ? std::vector<std::pair<int, int>>{{10, 3}, {100, 1}}
                                                         : std::vector<std::pair<int, int>>{{10, 20}, {100, 3}, {1000, 1}}) {
        Size size;
        size.bookmarks = bookmarks;
        size.buildsPerSample = builds;
        size.install = std::make_unique<BookmarkInstall>(bookmarks);
        size.selectedFolder.reset(ILCreateFromPathW(jex::test::Widen(size.install->unbookmarkedFolder()).c_str()));
        sizes.push_back(std::move(size));
        if (!sizes.back().install->ready()) {
            std::printf("\nmenu build: cannot make %d bookmarks\n", bookmarks);
            return;
        }
        for (const std::string& target : sizes.back().install->liveTargets()) sizes.back().targets.push_back(jex::test::Widen(target));
    }
    const int rounds = options.quick ? 3 : options.rounds;
    struct Samples {
        std::vector<double> subject, floor, ratio;
        void Add(double s, double f) {
            subject.push_back(s);
            floor.push_back(f);
            if (f > 0) ratio.push_back(s / f);
        }
        Comparison Median() const { return {bench::Median(subject), bench::Median(floor), bench::Median(ratio)}; }
    };
    std::vector<Samples> first(sizes.size()), later(sizes.size());
    // Sizes are interleaved too, so a slow minute of the machine spreads over all of them.
    for (int round = 0; round < rounds; ++round) {
        for (size_t s = 0; s < sizes.size(); ++s) {
            Size& size = sizes[s];
            ModuleSample subject, floor;
            if (round % 2) {
                if (size.firstMenuLoads < 0) SampleModule(size, redirect);
                floor = SampleFloor(size);
                subject = SampleModule(size, redirect);
            } else {
                subject = SampleModule(size, redirect);
                floor = SampleFloor(size);
            }
            first[s].Add(subject.first, floor.first);
            later[s].Add(subject.later, floor.later);
        }
    }
    Table table("Menu build: QueryContextMenu through jex.dll against the floor (goal: within 1.10 x floor, linear)",
                {"bookmarks", "first: link loads", "module us", "floor us", "ratio", "later: link loads/menu", "module us",
                 "floor us", "ratio", "later us/bookmark", "goal"});
    for (size_t s = 0; s < sizes.size(); ++s) {
        Size& size = sizes[s];
        size.first = first[s].Median();
        size.later = later[s].Median();
        const bool met = size.first.ratio <= FloorGoal && size.later.ratio <= FloorGoal;
        table.AddRow({std::to_string(size.bookmarks), Loads(static_cast<double>(size.firstMenuLoads), 0),
                      Micros(size.first.subject), Micros(size.first.floor), Fixed(size.first.ratio, 3),
                      Loads(size.laterMenuLoads, 2), Micros(size.later.subject), Micros(size.later.floor),
                      Fixed(size.later.ratio, 3), Fixed(size.later.subject / size.bookmarks * 1e6, 1), met ? "met" : "MISSED"});
    }
    table.Print();
    if (sizes.size() >= 2) {
        const Size& small = sizes.front();
        const Size& large = sizes.back();
        const auto growth = [&](const Comparison Size::*which) {
            return ((large.*which).subject / large.bookmarks) / ((small.*which).subject / small.bookmarks);
        };
        std::printf("growth: time per bookmark at %d is %.2f x that at %d for the first menu, %.2f x for later ones (1.00 is linear)\n",
                    large.bookmarks, growth(&Size::first), small.bookmarks, growth(&Size::later));
=======
    auto add = [&](int bookmarks, int sizeRounds, int warmBuilds, bool withToday) {
        Size size;
        size.bookmarks = bookmarks;
        size.rounds = sizeRounds;
        size.warmBuilds = warmBuilds;
        size.withToday = withToday;
        sizes.push_back(std::move(size));
    };
    add(10, rounds, 20, true);
    add(100, rounds, 3, true);
    if (!options.quick) {
        // Ten seconds a contender a round under Wine today; five rounds make a median.
        add(1000, std::min(rounds, 5), 1, true);
        add(5000, std::min(rounds, 3), 0, false);
    }
    for (Size& size : sizes) {
        size.install = std::make_unique<BookmarkInstall>(size.bookmarks);
        if (!size.install->ready()) {
            std::printf("\nmenu build: cannot make %d bookmarks\n", size.bookmarks);
            return;
        }
        size.folder.folder = jex::test::Wide(size.install->bookmarksFolder());
        for (const std::string& target : size.install->liveTargets()) size.folder.targets.push_back(jex::test::Wide(target));
    }
    // Sizes are interleaved too, so a slow minute of the machine spreads over all of them.
    const int mostRounds = std::max_element(sizes.begin(), sizes.end(), [](const Size& a, const Size& b) {
                               return a.rounds < b.rounds;
                           })->rounds;
    for (int round = 0; round < mostRounds; ++round)
        for (Size& size : sizes)
            if (round < size.rounds) RunRound(size, round, redirect);

    Table times("Menu build (P1): medians in ms of interleaved rounds; cold = first menu after the module's load, "
                "warm = the next, nothing changed",
                {"bookmarks", "rounds", "cold", "warm", "floor", "warm floor", "today's design", "shell links, cold menu",
                 "shell links, warm menu"});
    for (const Size& size : sizes) {
        times.AddRow({std::to_string(size.bookmarks) + (size.failed ? " (a build FAILED)" : ""), std::to_string(size.rounds),
                      Millis(size.cold), Millis(size.warm), Millis(size.floor), Millis(size.warmFloor), Millis(size.today),
                      Links(size.coldLinks, size.bookmarks), size.warmBuilds ? Links(size.warmLinks, size.bookmarks) : "-"});
    }
    times.Print();
    std::printf("floor: the scan, one read of each shortcut and one attribute query per target; warm floor: the scan and\n"
                "one attribute query per target; today's design: the scan and %d shell-link load-and-resolve calls per\n"
                "bookmark.\n",
                TodaysLinkCalls);

    Table ratios("Menu build (P1): medians of the per-round ratios",
                 {"bookmarks", "cold / floor", "goal <= 2", "warm / warm floor", "goal <= 1.2", "today / cold",
                  "today / warm", "cold build", "goal < 1 s"});
    for (const Size& size : sizes) {
        const bool large = size.bookmarks >= 5000;
        const std::string coldSeconds = Fixed(Median(size.cold), 2) + " s";
        ratios.AddRow({std::to_string(size.bookmarks), RatioCell(size.coldRatio), Verdict(size.coldRatio, ColdGoal),
                       RatioCell(size.warmRatio), Verdict(size.warmRatio, WarmGoal), RatioCell(size.todayOverCold, 1),
                       RatioCell(size.todayOverWarm, 1), large ? coldSeconds : "-",
                       large ? (Median(size.cold) < LargeColdGoalSeconds ? "met" : "MISSED") : "-"});
>>>>>>> wip-stall
    }
    ratios.Print();
}

}  // namespace bench
