// Folder sections: a menu of 100 bookmarks with both sections on, the open folders of 20 windows
// (played by the stand-in for the system's list of shell windows) and the recent folders of a
// Recent folder of 300 shortcuts, against the same menu with both off and against the floors of
// its bookmarks. In this process, through the module's own code: the DLL asks the system where
// the Recent folder is, and the prefix's own is shared with every test that runs there. A cold
// menu is the first after the caches were emptied, as after the module's load.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "benches.h"
#include "menu_floor.h"
#include "module/shared_state.h"
#include "server/context_menu_factory.h"
#include "server/start_up.h"
#include "sources/open_folders.h"
#include "sources/recent_folders.h"
#include "store/bookmark_list.h"
#include "store/shortcut_cache.h"
#include "store/target_check.h"
#include "support/bookmark_files.h"
#include "support/bookmark_install.h"
#include "support/driven_context_menu.h"
#include "support/shell_windows_standin.h"
#include "support/temp_folder.h"
#include "support/top_level_window.h"
#include "support/wide_text.h"

namespace bench {
namespace {

using jex::test::Widen;

constexpr int Bookmarks = 100;
constexpr int OpenWindows = 20;
constexpr int RecentShortcuts = 300;
constexpr int RecentTargetFolders = 30;
constexpr int WarmBuilds = 5;
constexpr double WarmAddedGoal = 0.002;

void ForgetCaches() {
    jex::ForgetShortcutReadings();
    jex::ForgetLastBookmarkList();
    jex::ForgetUnresponsiveRoots();
    jex::ForgetRecentFolders();
    jex::ForgetOpenFoldersQuestions();
}

struct TSample {
    double Cold = 0;
    double Warm = 0;
    // The items of the cold and of the last warm menu's Bookmarks popup.
    int ColdItems = 0;
    int WarmItems = 0;
    // How many of the warm menus asked the list of shell windows: none while a late answer of
    // the cold one stands in.
    int WarmQuestions = 0;
    // Warm menus that showed the open folders, and those that asked while the cold menu's
    // question was still being answered.
    int WarmWithOpen = 0;
    int WarmWhileAnswering = 0;
    // When the cold menu's question was answered, counted from the cold menu's start (-1: not
    // within the wait), and whether the menu built after that showed the open folders.
    double AnsweredAfter = -1;
    bool OpenAfterAnswer = false;
    bool Failed = false;
};

bool ShowsOpenFolders(HMENU host) {
    const HMENU popup = GetSubMenu(host, 0);
    const int count = popup ? GetMenuItemCount(popup) : 0;
    for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        if (GetMenuStringW(popup, i, text, 64, MF_BYPOSITION) > 0 && std::wstring(text) == L"Open folders") return true;
    }
    return false;
}

// One menu, built as BuildOneMenu builds it, and the items of its Bookmarks popup.
double BuildAndCount(PCIDLIST_ABSOLUTE folder, int& items, bool* open = nullptr) {
    const jex::unique_hmenu host(CreatePopupMenu());
    const double start = Now();
    jex::test::TDrivenContextMenu menu(jex::ContextMenuFactory());
    const bool built = SUCCEEDED(menu.InitializeOnBackground(folder)) && SUCCEEDED(menu.Query(host.get()));
    const double seconds = Now() - start;
    const HMENU popup = GetSubMenu(host.get(), 0);
    items = popup ? GetMenuItemCount(popup) : -1;
    if (open) *open = ShowsOpenFolders(host.get());
    return built ? seconds : -1;
}

TSample SampleMenus(bool sections, const std::wstring& recentFolder, PCIDLIST_ABSOLUTE folder,
                   const jex::test::TShellWindowsStandIn& standIn) {
    jex::shared::OpenFolders = sections;
    jex::shared::RecentFolders = sections ? jex::shared::DefaultRecentFolders : 0;
    ForgetCaches();
    jex::SetRecentFolderPath(recentFolder);
    TSample sample;
    const double coldStart = Now();
    sample.Cold = BuildAndCount(folder, sample.ColdItems);
    const LONG listsBefore = standIn.Use().ListsCreated;
    for (int i = 0; i < WarmBuilds; ++i) {
        sample.WarmWhileAnswering += jex::OpenFoldersQuestionRunning();
        bool open = false;
        const double seconds = BuildAndCount(folder, sample.WarmItems, &open);
        sample.WarmWithOpen += open;
        sample.Failed |= seconds < 0;
        sample.Warm += seconds;
    }
    sample.Warm /= WarmBuilds;
    sample.WarmQuestions = static_cast<int>(standIn.Use().ListsCreated - listsBefore);
    if (sections) {
        // Untimed: waits for the question still being answered, then one more menu.
        for (int i = 0; i < 5000 && jex::OpenFoldersQuestionRunning(); ++i) Sleep(1);
        if (!jex::OpenFoldersQuestionRunning()) sample.AnsweredAfter = Now() - coldStart;
        int items = 0;
        BuildAndCount(folder, items, &sample.OpenAfterAnswer);
        // A question it asked is not left to the next sample's cold menu.
        for (int i = 0; i < 5000 && jex::OpenFoldersQuestionRunning(); ++i) Sleep(1);
    }
    sample.Failed |= sample.Cold < 0;
    return sample;
}

FILETIME MinutesAgo(int minutes) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
    time.QuadPart -= ULONGLONG(minutes) * 60 * 10000000;
    return {time.LowPart, time.HighPart};
}

// 300 shortcuts to files in 30 folders, the newest first to ten folders in turn.
bool FillRecentFolder(const jex::test::TTempFolder& files, const std::string& recent) {
    for (int i = 0; i < RecentShortcuts; ++i) {
        const std::string folder = files / ("work" + std::to_string(i % RecentTargetFolders));
        CreateDirectoryA(folder.c_str(), nullptr);
        const std::string file = folder + "\\document" + std::to_string(i) + ".txt";
        const std::string link = recent + "document" + std::to_string(i) + ".txt.lnk";
        if (!jex::test::WriteFileBytes(file, "text") || !jex::test::MakeRawShellLink(file, link)) return false;
        const FILETIME written = MinutesAgo(i);
        const jex::unique_file handle(CreateFileA(link.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!handle || !SetFileTime(handle.get(), &written, nullptr, &written)) return false;
    }
    return true;
}

std::string Millis(const std::vector<double>& seconds) { return seconds.empty() ? "-" : Fixed(Median(seconds) * 1e3, 2); }
std::string Ratio(const std::vector<double>& ratios) { return ratios.empty() ? "-" : Fixed(Median(ratios), 2); }

}  // namespace

void RunSectionsBench(const TOptions& options) {
    jex::StartUpModule();
    jex::test::TShellWindowsStandIn standIn;
    if (!standIn.problem().empty()) {
        std::printf("\nfolder sections: %s\n", standIn.problem().c_str());
        return;
    }
    jex::test::TBookmarkInstall install(Bookmarks);
    jex::test::TTempFolder files;
    const std::string recent = files.MakeFolder("Recent") + "\\";
    if (!install.ready() || !FillRecentFolder(files, recent)) {
        std::printf("\nfolder sections: cannot make the bookmarks or the Recent folder\n");
        return;
    }
    const jex::test::TScopedBookmarksFolder bookmarksFolder(install.bookmarksFolder());
    std::vector<std::unique_ptr<jex::test::TTopLevelWindow>> windows;
    std::vector<jex::test::TStandInWindow> played;
    for (int i = 0; i < OpenWindows; ++i) {
        windows.push_back(std::make_unique<jex::test::TTopLevelWindow>("CabinetWClass"));
        played.push_back({windows.back()->get(), Widen(files.MakeFolder("open" + std::to_string(i))), 0});
    }
    if (!standIn.Play(played)) {
        std::printf("\nfolder sections: the stand-in does not play the windows\n");
        return;
    }
    TBookmarkFolder floorFolder;
    floorFolder.Folder = Widen(install.bookmarksFolder());
    for (const std::string& target : install.liveTargets()) floorFolder.Targets.push_back(Widen(target));
    const jex::test::unique_item_list folder(ILCreateFromPathW(Widen(install.unbookmarkedFolder()).c_str()));
    const std::wstring recentFolder = Widen(recent);

    const int rounds = options.Quick ? 3 : options.Rounds;
    std::vector<double> offCold, offWarm, onCold, onWarm, floor, warmFloor;
    std::vector<double> offColdRatio, offWarmRatio, onColdRatio, onWarmRatio, addedCold, addedWarm;
    std::vector<double> offColdItems, offWarmItems, onColdItems, onWarmItems;
    int warmQuestions = 0, warmWithOpen = 0, warmWhileAnswering = 0, openAfterAnswer = 0;
    std::vector<double> answeredAfter;
    bool failed = false;
    for (int round = 0; round < rounds; ++round) {
        TSample off, on;
        double physical = 0, warmPhysical = 0;
        auto sampleOff = [&] { off = SampleMenus(false, recentFolder, folder.get(), standIn); };
        auto sampleOn = [&] { on = SampleMenus(true, recentFolder, folder.get(), standIn); };
        auto sampleFloors = [&] {
            physical = TimeOnce([&] { PhysicalFloor(floorFolder); });
            warmPhysical = TimeOnce([&] { WarmFloor(floorFolder); });
        };
        if (round % 2) {
            sampleOn();
            sampleFloors();
            sampleOff();
        } else {
            sampleOff();
            sampleFloors();
            sampleOn();
        }
        failed |= off.Failed || on.Failed;
        offCold.push_back(off.Cold);
        offWarm.push_back(off.Warm);
        onCold.push_back(on.Cold);
        onWarm.push_back(on.Warm);
        floor.push_back(physical);
        warmFloor.push_back(warmPhysical);
        if (physical > 0) {
            offColdRatio.push_back(off.Cold / physical);
            onColdRatio.push_back(on.Cold / physical);
        }
        if (warmPhysical > 0) {
            offWarmRatio.push_back(off.Warm / warmPhysical);
            onWarmRatio.push_back(on.Warm / warmPhysical);
        }
        offColdItems.push_back(off.ColdItems);
        offWarmItems.push_back(off.WarmItems);
        onColdItems.push_back(on.ColdItems);
        onWarmItems.push_back(on.WarmItems);
        warmQuestions += on.WarmQuestions;
        warmWithOpen += on.WarmWithOpen;
        warmWhileAnswering += on.WarmWhileAnswering;
        openAfterAnswer += on.OpenAfterAnswer;
        if (on.AnsweredAfter >= 0) answeredAfter.push_back(on.AnsweredAfter);
        addedCold.push_back(on.Cold - off.Cold);
        addedWarm.push_back(on.Warm - off.Warm);
    }
    standIn.Play({});
    ForgetCaches();
    jex::shared::OpenFolders = jex::shared::DefaultOpenFolders;
    jex::shared::RecentFolders = jex::shared::DefaultRecentFolders;

    TTable table("Folder sections: " + std::to_string(Bookmarks) + " bookmarks, with " + std::to_string(OpenWindows) +
                    " open windows and a Recent folder of " + std::to_string(RecentShortcuts) +
                    " shortcuts; ms, medians of " + std::to_string(rounds) + " interleaved rounds, in this process" +
                    (failed ? "; a build FAILED" : ""),
                {"menu", "cold", "warm", "cold / floor", "warm / warm floor", "items, cold / warm"});
    auto items = [](const std::vector<double>& cold, const std::vector<double>& warm) {
        return cold.empty() ? "-" : Fixed(Median(cold), 0) + " / " + Fixed(Median(warm), 0);
    };
    table.AddRow({"sections off", Millis(offCold), Millis(offWarm), Ratio(offColdRatio), Ratio(offWarmRatio),
                  items(offColdItems, offWarmItems)});
    table.AddRow({"sections on", Millis(onCold), Millis(onWarm), Ratio(onColdRatio), Ratio(onWarmRatio),
                  items(onColdItems, onWarmItems)});
    table.AddRow({"added (median of per-round differences)", Millis(addedCold), Millis(addedWarm), "-", "-", "-"});
    const bool met = !addedWarm.empty() && Median(addedWarm) <= WarmAddedGoal;
    table.AddRow({"goal", "-", "<= " + Fixed(WarmAddedGoal * 1e3, 1) + (met ? " met" : " MISSED"), "-", "-", "-"});
    table.Print();
    std::printf("floor %s ms and warm floor %s ms: the bookmarks' scan, reads and attribute queries (menu table).\n"
                "warm menus with the sections on that asked the list of shell windows: %d of %d (a cold menu that\n"
                "gave up on its answer leaves the next ones the late answer, and they ask nothing for 10 s).\n",
                Millis(floor).c_str(), Millis(warmFloor).c_str(), warmQuestions, rounds * WarmBuilds);
    std::printf("warm menus that showed the open folders: %d of %d; asked while the last question was still being\n"
                "answered: %d. Last question answered %s ms after the cold menu began (median of %zu); a menu\n"
                "built once it was answered showed the open folders in %d of %d rounds.\n",
                warmWithOpen, rounds * WarmBuilds, warmWhileAnswering, Millis(answeredAfter).c_str(), answeredAfter.size(),
                openAfterAnswer, rounds);
}

}  // namespace bench
