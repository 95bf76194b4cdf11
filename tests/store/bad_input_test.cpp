// A bookmarks folder full of what a user's disk can hold: garbage shortcuts, truncated ones,
// a huge internet shortcut, awkward names, targets past MAX_PATH. The menu is built, nothing
// hangs or crashes, and only shortcuts whose targets are really gone are deleted.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"
#include "support/bookmark_files.h"
#include "support/bookmark_install.h"
#include "support/driven_context_menu.h"
#include "support/jex_module.h"
#include "support/link_target_oracle.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

// The shortcut files of the folder, by wide name (names past MAX_PATH included).
std::set<std::wstring> LinkFiles(const std::string& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const unique_find find(FindFirstFileW(LiteralPath(Widen(folder) + L"*.lnk").c_str(), &entry));
    if (!find) return names;
    do names.insert(entry.cFileName);
    while (FindNextFileW(find.get(), &entry));
    return names;
}

std::vector<std::wstring> MenuTexts(HMENU host) {
    std::vector<std::wstring> texts;
    const HMENU popup = GetSubMenu(host, 0);
    for (int i = 0; popup && i < GetMenuItemCount(popup); ++i) {
        wchar_t text[1024] = L"";
        GetMenuStringW(popup, i, text, 1024, MF_BYPOSITION);
        texts.push_back(text);
    }
    return texts;
}

class BadInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(redirect_.active());
        ASSERT_TRUE(install_.ready());
        ASSERT_TRUE(redirect_.Set(install_.installFolder()));
        folder_ = install_.bookmarksFolder();
    }

    // A new folder for a shortcut that must survive.
    std::string Live() { return targets_.MakeFolder("live " + std::to_string(++liveCount_)); }

    TInstallFolderRedirect redirect_;
    TBookmarkInstall install_;
    TTempFolder targets_;
    std::string folder_;
    int liveCount_ = 0;
};

TEST_F(BadInput, MenuIsBuiltAndOnlyDeadShortcutsAreDeleted) {
    std::mt19937 next(99);
    // Garbage, some of it behind a valid shell-link header so the reader gets further.
    const std::string header = ReadFileBytes([&] {
        const std::string real = folder_ + "header source.lnk";
        MakeShellLink(Live(), real);
        return real;
    }());
    DeleteFileA((folder_ + "header source.lnk").c_str());
    for (int i = 0; i < 1000; ++i) {
        std::string bytes = i % 2 ? header.substr(0, 0x4C) : std::string();
        for (int n = static_cast<int>(next() % 600); n > 0; --n) bytes.push_back(static_cast<char>(next() & 0xFF));
        ASSERT_TRUE(WriteFileBytes(folder_ + "random " + std::to_string(i) + ".lnk", bytes));
    }
    // Real shortcuts cut short at every interesting length.
    const std::string real = folder_ + "real.lnk";
    ASSERT_TRUE(MakeShellLink(Live(), real));
    const std::string whole = ReadFileBytes(real);
    ASSERT_FALSE(whole.empty());
    for (const size_t length : {size_t{0}, size_t{1}, size_t{4}, size_t{0x4B}, size_t{0x4C}, size_t{0x4E}, whole.size() / 2,
                                whole.size() - 4, whole.size() - 1})
        ASSERT_TRUE(WriteFileBytes(folder_ + "truncated " + std::to_string(length) + ".lnk", whole.substr(0, length)));
    // A 10 MB internet shortcut: listed, never read by the build.
    ASSERT_TRUE(WriteFileBytes(folder_ + "huge.url", "[InternetShortcut]\r\nURL=" + std::string(10 << 20, 'a') + "\r\n\r\n"));
    // Names the menu must show as they are, some outside the code page, one a device's.
    const std::wstring folder = Widen(folder_);
    const std::vector<std::wstring> awkward = {L"Tom & Jerry", L"&&double", L"end&", L"caf\u00e9 \u00fc\u00df\u00a9", L"\u00c0\u00ff",
                                               L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u65e5\u672c", L"aux"};
    for (const std::wstring& name : awkward) ASSERT_TRUE(MakeShellLink(Widen(Live()), folder + name + L".lnk")) << Narrow(name);
    // Names up to the file system's 255 characters, so full paths pass MAX_PATH.
    for (const size_t length : {size_t{200}, MAX_PATH - 1 - folder_.size() - 4, MAX_PATH - folder_.size() - 4, size_t{251}})
        ASSERT_TRUE(MakeShellLink(Widen(Live()), folder + std::wstring(length, L'n') + L".lnk")) << length;
    ASSERT_TRUE(MakeShellLink(Widen(targets_ / "never made either"), folder + std::wstring(251, L'g') + L".lnk"));
    // Targets past MAX_PATH: one that exists (made through \\?\), one that does not.
    std::wstring deep = Widen(targets_.path()) + L"deep";
    ASSERT_TRUE(MakeFolder(deep));
    while (deep.size() < 300) {
        deep += L"\\" + std::wstring(40, L'd');
        ASSERT_TRUE(MakeFolder(deep));
    }
    const std::string deepAnsi = Narrow(deep);
    ASSERT_TRUE(MakeRawShellLink(deepAnsi, folder_ + "deep existing.lnk"));
    ASSERT_TRUE(MakeRawShellLink(deepAnsi + "\\gone", folder_ + "deep missing.lnk"));
    ASSERT_TRUE(MakeShellLink(targets_ / "never made", folder_ + "plain missing.lnk"));

    // The oracle reads each file's bytes itself: the system's shell-link object faults on
    // some of these.
    std::map<std::wstring, TLinkVerdict> verdicts;
    int dead = 0, live = 0;
    for (const std::wstring& name : LinkFiles(folder_)) {
        verdicts[name] = JudgeLinkFile(folder + name);
        dead += verdicts[name] == TLinkVerdict::Dead;
        live += verdicts[name] == TLinkVerdict::Live;
    }
    ASSERT_GE(dead, 2);

    TJexModule module;
    ASSERT_TRUE(module.loaded());
    const com_ptr<IClassFactory> factory = ContextMenuFactoryOf(module);
    // A menu gives the system's searches for moved targets a time of its own: on a busy host a
    // dead shortcut that an earlier search left no time for waits, kept, for a later menu.
    // Menus are asked until none is left; what is not provably dead is never deleted.
    constexpr int MenusAtMost = 20;
    std::string lastKeptDead;
    for (int round = 1; round <= MenusAtMost; ++round) {
        SCOPED_TRACE("menu " + std::to_string(round));
        TDrivenContextMenu menu(factory.get());
        ASSERT_TRUE(SUCCEEDED(menu.InitializeOnBackground(install_.unbookmarkedFolder())));
        const unique_hmenu host(CreatePopupMenu());
        const DWORD start = GetTickCount();
        const HRESULT hr = menu.Query(host.get());
        const DWORD elapsed = GetTickCount() - start;
        ASSERT_TRUE(SUCCEEDED(hr));
        std::printf("menu %d of %zu shortcuts (%d live, %d dead, the rest unknown to the oracle) built in %lu ms\n", round,
                    verdicts.size(), live, dead, static_cast<unsigned long>(elapsed));

        const std::set<std::wstring> left = LinkFiles(folder_);
        std::string keptDead;
        for (const auto& [name, verdict] : verdicts) {
            const std::string shown = Narrow(name).substr(0, 80);
            // Pruning reaches every dead shortcut, whatever the length of its name.
            if (verdict == TLinkVerdict::Dead) {
                if (left.count(name)) keptDead += (keptDead.empty() ? "" : "; ") + shown;
            } else {
                EXPECT_TRUE(left.count(name)) << "shortcut deleted though not provably dead: " << shown;
            }
        }
        // A menu item shows '&' doubled, so that it is not taken for an accelerator.
        std::vector<std::wstring> texts = MenuTexts(host.get());
        for (std::wstring& text : texts) {
            for (size_t at = text.find(L"&&"); at != std::wstring::npos; at = text.find(L"&&", at + 1)) text.erase(at, 1);
        }
        for (const std::wstring& name : awkward)
            EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << Narrow(name);
        EXPECT_NE(std::find(texts.begin(), texts.end(), L"huge"), texts.end());
        if (testing::Test::HasFailure() || keptDead.empty()) return;
        lastKeptDead = keptDead;
    }
    ADD_FAILURE() << "dead shortcuts kept after " << MenusAtMost << " menus: " << lastKeptDead;
}

}  // namespace
}  // namespace jex::test
