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

// One install size with all it collects. The sample vectors grow by one entry a round; a ratio
// vector can be shorter, because a round with a zero divisor adds none.
struct TSize {
    int Bookmarks = 0;
    int Groups = 0;  // the bookmarks spread over that many groups
    int Rounds = 0;
    int WarmBuilds = 0;     // builds averaged in one warm sample; 0: cold builds only
    bool WithToday = false;  // today's design takes ten seconds a round at 1,000
    std::unique_ptr<TBookmarkInstall> Install;
    TBookmarkFolder Folder;
    std::vector<double> Cold, Warm, Floor, WarmFloor, BareMenu, Today;
    std::vector<double> ColdRatio, WarmRatio, WarmOverFloorAndMenu, TodayOverCold, TodayOverWarm;
    // Each round overwrites these, so the table shows the last round's counts; -1 appears as "not
    // counted".
    long ColdLinks = -1, WarmLinks = -1;
    bool Failed = false;
};

// A fresh load of the module on this size's install: the first build, timed alone, then the
// warm builds. The shell-link objects the module creates are counted on the way.
void SampleModule(TSize& size, jex::test::TInstallFolderRedirect& redirect, double& cold, double& warm) {
    // The redirect is shared by all sizes, so each sample points it at its own install, and does
    // so before the load, so that no build of this load runs on another size's bookmarks.
    redirect.Set(size.Install->installFolder());
    // A local, so each sample has a load of its own. The factory is declared later and therefore
    // destroyed earlier, giving up its reference while the module object still exists.
    jex::test::TJexModule module;
    TShellLinkCounter counter(module.handle());
    const com_ptr<IClassFactory> factory = jex::test::ContextMenuFactoryOf(module);
    const jex::test::unique_item_list folder(ILCreateFromPathW(jex::test::Widen(size.Install->unbookmarkedFolder()).c_str()));
    // Drops whatever was counted while the factory was fetched, so that ColdLinks covers the first
    // build alone.
    counter.reset();
    cold = BuildOneMenu(factory.get(), folder.get());
    size.Failed |= cold < 0;
    size.ColdLinks = counter.hooked() ? counter.count() : -1;
    // This also keeps a WarmBuilds of 0 away from the divisions below.
    if (size.WarmBuilds == 0 || size.Failed) return;
    counter.reset();
    warm = 0;
    for (int i = 0; i < size.WarmBuilds; ++i) {
        const double seconds = BuildOneMenu(factory.get(), folder.get());
        size.Failed |= seconds < 0;
        warm += seconds;
    }
    warm /= size.WarmBuilds;
    size.WarmLinks = counter.hooked() ? counter.count() / size.WarmBuilds : -1;
}

// Seconds per call, averaged over at least one call, so a count of 0 cannot divide by zero. Twenty
// calls in 0.004 s give 0.0002 s.
double Repeated(int times, const std::function<size_t()>& work) {
    const double start = Now();
    // Volatile, so each result counts as used and the compiler cannot drop the work as having no
    // effect.
    volatile size_t sink = 0;
    for (int i = 0; i < std::max(times, 1); ++i) sink = sink + work();
    return (Now() - start) / std::max(times, 1);
}

// Runs each contender once and records the round. The lambdas write their seconds into the locals,
// so the pushes below do not depend on the running order. Cold and warm come from one contender,
// because the warm builds need the module load that the cold build has just used.
void RunRound(TSize& size, int round, jex::test::TInstallFolderRedirect& redirect) {
    double cold = 0, warm = 0, floor = 0, warmFloor = 0, bareMenu = 0, today = 0;
    std::vector<std::function<void()>> contenders = {
        [&] { SampleModule(size, redirect, cold, warm); },
        [&] { floor = Repeated(1, [&] { return PhysicalFloor(size.Folder); }); },
    };
    if (size.WarmBuilds > 0) {
        contenders.push_back([&] { warmFloor = Repeated(size.WarmBuilds, [&] { return WarmFloor(size.Folder); }); });
        contenders.push_back([&] { bareMenu = Repeated(size.WarmBuilds, [&] { return BareMenu(size.Folder); }); });
    }
    if (size.WithToday)
        contenders.push_back([&] { today = Repeated(1, [&] { return ShellLinkDesign(size.Folder, TodaysLinkCalls); }); });
    // Each round starts with another contender, so none always runs first.
    std::rotate(contenders.begin(), contenders.begin() + round % contenders.size(), contenders.end());
    // With five contenders, round 7 rotates by 2 and starts with the warm floor; the others follow
    // in cyclic order.
    for (const auto& contender : contenders) contender();

    size.Cold.push_back(cold);
    size.Floor.push_back(floor);
    if (floor > 0) size.ColdRatio.push_back(cold / floor);
    if (size.WarmBuilds > 0) {
        size.Warm.push_back(warm);
        size.WarmFloor.push_back(warmFloor);
        size.BareMenu.push_back(bareMenu);
        if (warmFloor > 0) size.WarmRatio.push_back(warm / warmFloor);
        if (warmFloor + bareMenu > 0) size.WarmOverFloorAndMenu.push_back(warm / (warmFloor + bareMenu));
    }
    if (size.WithToday) {
        size.Today.push_back(today);
        if (cold > 0) size.TodayOverCold.push_back(today / cold);
        if (warm > 0) size.TodayOverWarm.push_back(today / warm);
    }
}

std::string Millis(const std::vector<double>& seconds) {
    if (seconds.empty()) return "-";
    const double median = Median(seconds);
    // Fewer decimals as the time grows: 0.00425 s prints as "4.250", 0.25 s as "250.00" and 9.8 s
    // as "9800".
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
    return std::to_string(size.Bookmarks) + (size.Groups ? " in " + std::to_string(size.Groups) + " groups" : "");
}

std::string Links(long count, int bookmarks) {
    if (count < 0) return "not counted";
    return std::to_string(count) + " (" + Fixed(static_cast<double>(count) / bookmarks, 2) + "/bookmark)";
}

}  // namespace

void RunMenuBench(const TOptions& options) {
    // Declared before the sizes, so it outlasts their installs. Without it SampleModule could not
    // point the module at them, so the bench stops.
    jex::test::TInstallFolderRedirect redirect;
    if (!redirect.active()) {
        std::printf("\nmenu build: HKEY_CURRENT_USER cannot be redirected in this process\n");
        return;
    }
    const int rounds = options.Quick ? 3 : options.Rounds;
    std::vector<TSize> sizes;
    auto add = [&](int bookmarks, int sizeRounds, int warmBuilds, bool withToday, int groups = 0) {
        TSize size;
        size.Bookmarks = bookmarks;
        size.Groups = groups;
        size.Rounds = sizeRounds;
        size.WarmBuilds = warmBuilds;
        size.WithToday = withToday;
        sizes.push_back(std::move(size));
    };
    // The smaller the menu, the more warm builds go into one sample (20 for 10 bookmarks, 3 for
    // 100, 1 for 1,000), so clock noise weighs less.
    add(10, rounds, 20, true);
    add(100, rounds, 3, true);
    if (!options.Quick) {
        // Ten seconds a contender a round under Wine today; five rounds make a median.
        add(1000, std::min(rounds, 5), 1, true);
        add(1000, std::min(rounds, 5), 1, false, 50);
        // Cold builds only: a WarmBuilds of 0 also takes the warm floor and the bare menu out of
        // the contenders, so this size has just two and its warm cells show "-".
        add(5000, std::min(rounds, 5), 0, false);
    }
    for (TSize& size : sizes) {
        // The installs are all made before the first round, so making them is in no timing and the
        // sizes can be interleaved. One that is not ready ends the bench without a table.
        size.Install = std::make_unique<TBookmarkInstall>(size.Bookmarks, size.Groups);
        if (!size.Install->ready()) {
            std::printf("\nmenu build: cannot make %d bookmarks\n", size.Bookmarks);
            return;
        }
        size.Folder.Folder = jex::test::Widen(size.Install->bookmarksFolder());
        size.Folder.Groups = size.Groups;
        // The floors get the targets handed to them, so their time holds no work for finding out
        // where a shortcut points.
        for (const std::string& target : size.Install->liveTargets()) size.Folder.Targets.push_back(jex::test::Widen(target));
    }
    // Sizes are interleaved too, so a slow minute of the machine spreads over all of them.
    const int mostRounds = std::max_element(sizes.begin(), sizes.end(), [](const TSize& a, const TSize& b) {
                               return a.Rounds < b.Rounds;
                           })->Rounds;
    // With the default 9 rounds, the sizes of 1,000 and 5,000 stop after five, and the last four
    // rounds run only 10 and 100.
    for (int round = 0; round < mostRounds; ++round)
        for (TSize& size : sizes)
            if (round < size.Rounds) RunRound(size, round, redirect);

    TTable times("Menu build (P1): medians in ms of interleaved rounds; cold = first menu after the module's load, "
                "warm = the next, nothing changed",
                {"bookmarks", "rounds", "cold", "warm", "floor", "warm floor", "menu alone", "today's design", "shell links, cold menu",
                 "shell links, warm menu"});
    for (const TSize& size : sizes) {
        times.AddRow({Label(size) + (size.Failed ? " (a build FAILED)" : ""), std::to_string(size.Rounds),
                      Millis(size.Cold), Millis(size.Warm), Millis(size.Floor), Millis(size.WarmFloor), Millis(size.BareMenu),
                      Millis(size.Today),
                      Links(size.ColdLinks, size.Bookmarks), size.WarmBuilds ? Links(size.WarmLinks, size.Bookmarks) : "-"});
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
        // From 5,000 bookmarks on, the goal is a time and not a ratio, and the median must be
        // strictly below one second.
        const bool large = size.Bookmarks >= 5000;
        const std::string coldSeconds = Fixed(Median(size.Cold), 2) + " s";
        ratios.AddRow({Label(size), RatioCell(size.ColdRatio), Verdict(size.ColdRatio, ColdGoal),
                       RatioCell(size.WarmRatio), Verdict(size.WarmRatio, WarmGoal), RatioCell(size.WarmOverFloorAndMenu),
                       RatioCell(size.TodayOverCold, 1),
                       RatioCell(size.TodayOverWarm, 1), large ? coldSeconds : "-",
                       large ? (Median(size.Cold) < LargeColdGoalSeconds ? "met" : "MISSED") : "-"});
    }
    ratios.Print();
}

}  // namespace bench
