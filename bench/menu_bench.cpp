// Menu build: QueryContextMenu through jex.dll against the floor, the work any menu of these
// bookmarks must do, in a plain loop in the same process: the path of the selected folder,
// the active window's class, one scan of the folder, a look at each target, a popup menu of
// that many items, and as many shell-link object loads as the module made. The first menu of a load must also read every shortcut; later menus of the
// same load find the shortcuts unchanged, and their floor reads none.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "benches.h"
#include "support/bookmark_install.h"
#include "support/driven_context_menu.h"
#include "support/jex_module.h"
#include "support/wide_text.h"
#include "link_counter.h"
#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"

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
    redirect.Set(size.install->installFolder());
    jex::test::JexModule module;
    ShellLinkCounter counter(module.handle());
    const com_ptr<IClassFactory> factory = jex::test::ContextMenuFactoryOf(module);
    if (!factory) return {};
    const std::string folder = size.install->unbookmarkedFolder();
    ModuleSample sample;
    counter.reset();
    double start = Now();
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
}

std::string Loads(double loads, int decimals) { return loads < 0 ? "not counted" : Fixed(loads, decimals); }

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
    }
}

}  // namespace bench
