// Stall: ten bookmarks on a share whose every file query blocks for seconds (the stalled
// share of the test prefix), beside the usual bookmarks, a bookmarks folder of ten there
// against the same ten in a local one, and a list of shell windows whose Item blocks for 5 s
// for one of its windows (the stand-in for the system's list plays it): the time they add to
// the first menu after the module's load and to the next one. Each sample runs in a process of its own, as a
// shell host that just started: checks still waiting on the share keep a module, and what it
// remembers of the share, alive in the process that asked.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "benches.h"
#include "build_menu.h"
#include "platform/com_ptr.h"
#include "support/bookmark_files.h"
#include "support/bookmark_install.h"
#include "support/child_process.h"
#include "support/driven_context_menu.h"
#include "support/jex_module.h"
#include "support/shell_windows_standin.h"
#include "support/stalled_share.h"
#include "support/top_level_window.h"
#include "support/wide_text.h"

namespace bench {
namespace {

using jex::test::TBookmarkInstall;

constexpr int StalledBookmarks = 10;
constexpr int UsualBookmarks = 100;
constexpr double FirstMenuGoal = 0.150;
constexpr double NextMenuGoal = 0.020;
// A sample whose menus wait on the share is stopped here: no later round would differ.
constexpr DWORD SampleDeadlineMs = 30000;
// The windows the stand-in plays in a sample with a blocking Item; the first one blocks.
constexpr int OpenWindows = 20;
constexpr DWORD BlockingItemMs = 5000;
constexpr double BlockingItemFirstMenuGoal = 0.060;

struct TSample {
    bool Done = false;
    double First = 0;
    double Next = 0;
    std::string Problem;
};

std::string ProgramPath() {
    char path[MAX_PATH + 1] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

TSample RunSample(const std::string& installFolder, const std::string& selectedFolder, bool blockingItem) {
    TSample sample;
    using jex::test::Quoted;
    const jex::test::TProcessResult result =
        jex::test::RunProcess(Quoted(ProgramPath()) + " --stall-sample " + Quoted(installFolder) + " " + Quoted(selectedFolder) +
                                  (blockingItem ? " --blocking-item" : ""),
                              SampleDeadlineMs);
    if (!result.Finished) {
        sample.Problem = "menus not built within " + std::to_string(SampleDeadlineMs / 1000) + " s";
        return sample;
    }
    const size_t line = result.Output.find("first ");
    if (result.ExitCode != 0 || line == std::string::npos ||
        std::sscanf(result.Output.c_str() + line, "first %lf next %lf", &sample.First, &sample.Next) != 2) {
        sample.Problem = "sample failed: " + result.Output.substr(0, 200);
        return sample;
    }
    sample.Done = true;
    return sample;
}

std::string Millis(double seconds) { return Fixed(seconds * 1e3, 1); }

// Two samples of one round, the module's two cases: the first with what stalls, the second
// without; what the first adds is the per-round difference.
// blockingItem: the first sample's list of shell windows blocks in Item.
struct TPairing {
    TPairing(std::string label, std::string stalledInstall, const TBookmarkInstall& usual, bool blockingItem = false,
            double firstMenuGoal = bench::FirstMenuGoal)
        : Label(std::move(label)),
          StalledInstall(std::move(stalledInstall)),
          Usual(&usual),
          BlockingItem(blockingItem),
          FirstMenuGoal(firstMenuGoal) {}

    std::string Label;
    std::string StalledInstall;
    const TBookmarkInstall* Usual;
    bool BlockingItem;
    double FirstMenuGoal;
    std::vector<double> StalledFirst, StalledNext, UsualFirst, UsualNext, AddedFirst, AddedNext;

    // False, with the problem in stopped, when a sample failed.
    bool Measure(bool usualFirstInRound, std::string& stopped) {
        TSample withStalled, without;
        const std::string selected = Usual->unbookmarkedFolder();
        if (usualFirstInRound) {
            without = RunSample(Usual->installFolder(), selected, false);
            withStalled = RunSample(StalledInstall, selected, BlockingItem);
        } else {
            withStalled = RunSample(StalledInstall, selected, BlockingItem);
            without = RunSample(Usual->installFolder(), selected, false);
        }
        if (!withStalled.Done || !without.Done) {
            stopped = withStalled.Done ? without.Problem : withStalled.Problem;
            return false;
        }
        UsualFirst.push_back(without.First);
        UsualNext.push_back(without.Next);
        StalledFirst.push_back(withStalled.First);
        StalledNext.push_back(withStalled.Next);
        AddedFirst.push_back(withStalled.First - without.First);
        AddedNext.push_back(withStalled.Next - without.Next);
        return true;
    }

    void AddRows(TTable& table, const std::string& usualLabel) const {
        table.AddRow({usualLabel, Millis(Median(UsualFirst)), Millis(Median(UsualNext))});
        table.AddRow({Label, Millis(Median(StalledFirst)), Millis(Median(StalledNext))});
        const double first = Median(AddedFirst);
        const double next = Median(AddedNext);
        table.AddRow({"added (median of per-round differences)", Millis(first), Millis(next)});
        table.AddRow({"goal", "<= " + Millis(FirstMenuGoal) + (first <= FirstMenuGoal ? " met" : " MISSED"),
                      "<= " + Millis(NextMenuGoal) + (next <= NextMenuGoal ? " met" : " MISSED")});
    }
};

}  // namespace

int RunStallSample(const std::string& installFolder, const std::string& selectedFolder, bool blockingItem) {
    jex::test::TInstallFolderRedirect redirect;
    if (!redirect.active() || !redirect.Set(installFolder)) return 2;
    jex::test::TJexModule module;
    const jex::com_ptr<IClassFactory> factory = jex::test::ContextMenuFactoryOf(module);
    if (!factory) return 2;
    // Let go before the module: the question waiting in Item then ends, and the module goes at once.
    jex::test::TShellWindowsStandIn standIn;
    std::vector<std::unique_ptr<jex::test::TTopLevelWindow>> windows;
    if (blockingItem) {
        if (!standIn.problem().empty()) return 2;
        std::vector<jex::test::TStandInWindow> played;
        for (int i = 0; i < OpenWindows; ++i) {
            windows.push_back(std::make_unique<jex::test::TTopLevelWindow>("CabinetWClass"));
            played.push_back({windows.back()->get(), jex::test::Widen(selectedFolder), i == 0 ? BlockingItemMs : 0});
        }
        if (!standIn.Play(played)) return 2;
    }
    const jex::test::unique_item_list folder(ILCreateFromPathW(jex::test::Widen(selectedFolder).c_str()));
    const double firstSeconds = BuildOneMenu(factory.get(), folder.get());
    const double nextSeconds = BuildOneMenu(factory.get(), folder.get());
    std::printf("first %.9f next %.9f\n", firstSeconds, nextSeconds);
    std::fflush(stdout);
    // Checks still waiting on the share end with the process.
    return firstSeconds >= 0 && nextSeconds >= 0 ? 0 : 1;
}

void RunStallBench(const TOptions& options) {
    jex::test::TStalledShare share;
    if (!share.problem().empty()) {
        std::printf("\nstall: %s\n", share.problem().c_str());
        return;
    }
    TBookmarkInstall usual(UsualBookmarks);
    TBookmarkInstall mixed(UsualBookmarks);
    TBookmarkInstall local(StalledBookmarks);
    if (!usual.ready() || !mixed.ready() || !local.ready()) {
        std::printf("\nstall: cannot make the bookmarks\n");
        return;
    }
    for (int i = 0; i < StalledBookmarks; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Stalled %02d", i);
        const std::string target = share.MakeFolder(name);
        if (target.empty() || !jex::test::MakeShellLink(target, mixed.bookmarksFolder() + name + ".lnk")) {
            std::printf("\nstall: cannot make the bookmarks on the stalled share\n");
            return;
        }
    }
    // The same shortcuts as the local folder's, in a bookmarks folder on the share.
    const std::string remoteInstall = share.MakeFolder("Install");
    const std::string remoteBookmarks = share.BackingPathOf(remoteInstall) + "\\Bookmarks\\";
    if (remoteInstall.empty() || !CreateDirectoryA(remoteBookmarks.c_str(), nullptr)) {
        std::printf("\nstall: cannot make a bookmarks folder on the stalled share\n");
        return;
    }
    for (int i = 0; i < StalledBookmarks; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Bookmark %04d.lnk", i);
        if (!CopyFileA((local.bookmarksFolder() + name).c_str(), (remoteBookmarks + name).c_str(), TRUE)) {
            std::printf("\nstall: cannot fill the bookmarks folder on the stalled share\n");
            return;
        }
    }
    if (!share.Stall()) {
        std::printf("\nstall: the share's folders cannot be stalled\n");
        return;
    }

    const std::string count = std::to_string(StalledBookmarks);
    TPairing targets(std::to_string(UsualBookmarks) + " + " + count + " stalled", mixed.installFolder(), usual);
    TPairing folder(count + " in a bookmarks folder on the stalled share", remoteInstall, local);
    TPairing shellWindows(std::to_string(UsualBookmarks) + ", " + std::to_string(OpenWindows) + " open windows, Item blocking " +
                             Fixed(BlockingItemMs / 1000.0, 0) + " s for one",
                         usual.installFolder(), usual, true, BlockingItemFirstMenuGoal);
    const int rounds = options.Quick ? 2 : options.Rounds;
    std::string stopped;
    int done = 0;
    for (int round = 0; round < rounds && stopped.empty(); ++round) {
        if (!targets.Measure(round % 2 != 0, stopped) || !folder.Measure(round % 2 == 0, stopped) ||
            !shellWindows.Measure(round % 2 != 0, stopped))
            break;
        ++done;
    }

    const std::string title = "Stall (P5): " + count + " bookmarks on a share whose every file query blocks " +
                              Fixed(share.stallSeconds(), 1) + " s, beside " + std::to_string(UsualBookmarks) +
                              " usual ones, a bookmarks folder of " + count + " there, and a list of shell windows that" +
                              " blocks; each menu pair in a new process";
    TTable table(stopped.empty() ? title + "; ms, medians of " + std::to_string(done) + " interleaved rounds" : title,
                {"bookmarks", "first menu", "next menu"});
    if (!stopped.empty()) {
        table.AddRow({"a sample", stopped, "-"});
        table.AddRow({"added", "MISSED", "MISSED"});
        table.Print();
        return;
    }
    targets.AddRows(table, std::to_string(UsualBookmarks));
    folder.AddRows(table, count + " in a local bookmarks folder");
    shellWindows.AddRows(table, std::to_string(UsualBookmarks));
    table.Print();
}

}  // namespace bench
