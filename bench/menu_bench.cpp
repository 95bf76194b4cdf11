// Menu build: QueryContextMenu through jex.dll, the first menu after the module's load (cold)
// and the next one with nothing changed (warm), against what any menu of these bookmarks must
// cost (the floors of menu_floor.h) and against today's design, four shell-link
// load-and-resolve calls per bookmark. All contenders alternate round by round.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "benches.h"
#include "build_menu.h"
#include "support/shell_link_counter.h"
#include "menu_floor.h"
#include "platform/com_ptr.h"
#include "support/bookmark_install.h"
#include "support/driven_context_menu.h"
#include "support/jex_module.h"
#include "support/wide_text.h"

namespace bench {
namespace {

using jex::com_ptr;
using jex::test::TBookmarkInstall;
using jex::test::TShellLinkCounter;

constexpr double ColdGoal = 2.0;
constexpr double WarmGoal = 1.2;
constexpr double LargeColdGoalSeconds = 1.0;
constexpr int TodaysLinkCalls = 4;

struct TSize {
    int bookmarks = 0;
    int groups = 0;  // the bookmarks spread over that many groups
    int rounds = 0;
    int warmBuilds = 0;     // builds averaged in one warm sample; 0: cold builds only
    bool withToday = false;  // today's design takes ten seconds a round at 1,000
    std::unique_ptr<TBookmarkInstall> install;
    TBookmarkFolder folder;
    std::vector<double> cold, warm, floor, warmFloor, bareMenu, today;
    std::vector<double> coldRatio, warmRatio, warmOverFloorAndMenu, todayOverCold, todayOverWarm;
    long coldLinks = -1, warmLinks = -1;
    bool failed = false;
};

// A fresh load of the module on this size's install: the first build, timed alone, then the
// warm builds. The shell-link objects the module creates are counted on the way.
void SampleModule(TSize& size, jex::test::TInstallFolderRedirect& redirect, double& cold, double& warm) {
    redirect.Set(size.install->installFolder());
    jex::test::TJexModule module;
    TShellLinkCounter counter(module.handle());
    const com_ptr<IClassFactory> factory = jex::test::ContextMenuFactoryOf(module);
    const jex::test::unique_item_list folder(ILCreateFromPathW(jex::test::Widen(size.install->unbookmarkedFolder()).c_str()));
    counter.reset();
    cold = BuildOneMenu(factory.get(), folder.get());
    size.failed |= cold < 0;
    size.coldLinks = counter.hooked() ? counter.count() : -1;
    if (size.warmBuilds == 0 || size.failed) return;
    counter.reset();
    warm = 0;
    for (int i = 0; i < size.warmBuilds; ++i) {
        const double seconds = BuildOneMenu(factory.get(), folder.get());
        size.failed |= seconds < 0;
        warm += seconds;
    }
    warm /= size.warmBuilds;
    size.warmLinks = counter.hooked() ? counter.count() / size.warmBuilds : -1;
}

double Repeated(int times, const std::function<size_t()>& work) {
    const double start = Now();
    volatile size_t sink = 0;
    for (int i = 0; i < std::max(times, 1); ++i) sink = sink + work();
    return (Now() - start) / std::max(times, 1);
}

void RunRound(TSize& size, int round, jex::test::TInstallFolderRedirect& redirect) {
    double cold = 0, warm = 0, floor = 0, warmFloor = 0, bareMenu = 0, today = 0;
    std::vector<std::function<void()>> contenders = {
        [&] { SampleModule(size, redirect, cold, warm); },
        [&] { floor = Repeated(1, [&] { return PhysicalFloor(size.folder); }); },
    };
    if (size.warmBuilds > 0) {
        contenders.push_back([&] { warmFloor = Repeated(size.warmBuilds, [&] { return WarmFloor(size.folder); }); });
        contenders.push_back([&] { bareMenu = Repeated(size.warmBuilds, [&] { return BareMenu(size.folder); }); });
    }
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
        size.bareMenu.push_back(bareMenu);
        if (warmFloor > 0) size.warmRatio.push_back(warm / warmFloor);
        if (warmFloor + bareMenu > 0) size.warmOverFloorAndMenu.push_back(warm / (warmFloor + bareMenu));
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

std::string Label(const TSize& size) {
    return std::to_string(size.bookmarks) + (size.groups ? " in " + std::to_string(size.groups) + " groups" : "");
}

std::string Links(long count, int bookmarks) {
    if (count < 0) return "not counted";
    return std::to_string(count) + " (" + Fixed(static_cast<double>(count) / bookmarks, 2) + "/bookmark)";
}

}  // namespace

void RunMenuBench(const TOptions& options) {
    jex::test::TInstallFolderRedirect redirect;
    if (!redirect.active()) {
        std::printf("\nmenu build: HKEY_CURRENT_USER cannot be redirected in this process\n");
        return;
    }
    const int rounds = options.quick ? 3 : options.rounds;
    std::vector<TSize> sizes;
    auto add = [&](int bookmarks, int sizeRounds, int warmBuilds, bool withToday, int groups = 0) {
        TSize size;
        size.bookmarks = bookmarks;
        size.groups = groups;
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
        add(1000, std::min(rounds, 5), 1, false, 50);
        add(5000, std::min(rounds, 5), 0, false);
    }
    for (TSize& size : sizes) {
        size.install = std::make_unique<TBookmarkInstall>(size.bookmarks, size.groups);
        if (!size.install->ready()) {
            std::printf("\nmenu build: cannot make %d bookmarks\n", size.bookmarks);
            return;
        }
        size.folder.folder = jex::test::Widen(size.install->bookmarksFolder());
        size.folder.groups = size.groups;
        for (const std::string& target : size.install->liveTargets()) size.folder.targets.push_back(jex::test::Widen(target));
    }
    // Sizes are interleaved too, so a slow minute of the machine spreads over all of them.
    const int mostRounds = std::max_element(sizes.begin(), sizes.end(), [](const TSize& a, const TSize& b) {
                               return a.rounds < b.rounds;
                           })->rounds;
    for (int round = 0; round < mostRounds; ++round)
        for (TSize& size : sizes)
            if (round < size.rounds) RunRound(size, round, redirect);

    TTable times("Menu build (P1): medians in ms of interleaved rounds; cold = first menu after the module's load, "
                "warm = the next, nothing changed",
                {"bookmarks", "rounds", "cold", "warm", "floor", "warm floor", "menu alone", "today's design", "shell links, cold menu",
                 "shell links, warm menu"});
    for (const TSize& size : sizes) {
        times.AddRow({Label(size) + (size.failed ? " (a build FAILED)" : ""), std::to_string(size.rounds),
                      Millis(size.cold), Millis(size.warm), Millis(size.floor), Millis(size.warmFloor), Millis(size.bareMenu),
                      Millis(size.today),
                      Links(size.coldLinks, size.bookmarks), size.warmBuilds ? Links(size.warmLinks, size.bookmarks) : "-"});
    }
    times.Print();
    std::printf("floor: the scan, one read of each shortcut and one attribute query per target; warm floor: the scan and\n"
                "one attribute query per target; menu alone: the Bookmarks popup with its items, put into a host popup\n"
                "that is destroyed, no file looked at; today's design: the scan and %d shell-link load-and-resolve calls\n"
                "per bookmark.\n",
                TodaysLinkCalls);

    TTable ratios("Menu build (P1): medians of the per-round ratios",
                 {"bookmarks", "cold / floor", "goal <= 2", "warm / warm floor", "goal <= 1.2", "warm / (warm floor + menu)", "today / cold",
                  "today / warm", "cold build", "goal < 1 s"});
    for (const TSize& size : sizes) {
        const bool large = size.bookmarks >= 5000;
        const std::string coldSeconds = Fixed(Median(size.cold), 2) + " s";
        ratios.AddRow({Label(size), RatioCell(size.coldRatio), Verdict(size.coldRatio, ColdGoal),
                       RatioCell(size.warmRatio), Verdict(size.warmRatio, WarmGoal), RatioCell(size.warmOverFloorAndMenu),
                       RatioCell(size.todayOverCold, 1),
                       RatioCell(size.todayOverWarm, 1), large ? coldSeconds : "-",
                       large ? (Median(size.cold) < LargeColdGoalSeconds ? "met" : "MISSED") : "-"});
    }
    ratios.Print();
}

}  // namespace bench
