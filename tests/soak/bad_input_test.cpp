// A bookmarks folder full of what a user's disk can hold: garbage shortcuts, truncated ones,
// a huge internet shortcut, awkward names, targets past MAX_PATH. The menu is built, nothing
// hangs or crashes, and only shortcuts whose targets are provably gone are deleted.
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
#include "support/bookmark_files.h"
#include "support/bookmark_install.h"
#include "support/driven_context_menu.h"
#include "support/jex_module.h"
#include "support/link_info_reader.h"

namespace jex::test {
namespace {

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const int count = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(count > 0 ? count - 1 : 0);
    return wide;
}

// Paths past MAX_PATH only work through the wide functions with the \\?\ prefix.
std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }

// The shortcut files of the folder, by wide name (names past MAX_PATH included).
std::set<std::wstring> LinkFiles(const std::string& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const unique_find find(FindFirstFileW(Long(Wide(folder) + L"*.lnk").c_str(), &entry));
    if (!find) return names;
    do names.insert(entry.cFileName);
    while (FindNextFileW(find.get(), &entry));
    return names;
}

// What the file says about its target, read by the test's own bounds-checked reader: loading
// random bytes through the system's shell-link object can crash the test itself.
TargetVerdict Judge(const std::wstring& linkPath) { return JudgeTarget(ReadFileBytes(linkPath)); }

// The text the menu shows for a name: "&" doubled, so that it is no accelerator mark.
std::string Shown(const std::string& name) {
    std::string shown;
    for (const char c : name) {
        shown += c;
        if (c == '&') shown += '&';
    }
    return shown;
}

std::vector<std::string> MenuTexts(HMENU host) {
    std::vector<std::string> texts;
    const HMENU popup = GetSubMenu(host, 0);
    for (int i = 0; popup && i < GetMenuItemCount(popup); ++i) {
        char text[1024] = "";
        GetMenuStringA(popup, i, text, sizeof text, MF_BYPOSITION);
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

    InstallFolderRedirect redirect_;
    BookmarkInstall install_;
    TempFolder targets_;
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
    // Names the menu must show as they are.
    const std::vector<std::string> awkward = {"Tom & Jerry", "&&double", "end&", "caf\xE9 \xFC\xDF\xA9", "\xC0\xFF"};
    for (const std::string& name : awkward) ASSERT_TRUE(MakeShellLink(Live(), folder_ + name + ".lnk")) << name;
    // Names up to the file system's 255 characters, so full paths pass MAX_PATH.
    for (const size_t length : {size_t{200}, MAX_PATH - 1 - folder_.size() - 4, MAX_PATH - folder_.size() - 4, size_t{251}}) {
        const std::wstring path = Long(Wide(folder_) + std::wstring(length, L'n') + L".lnk");
        const std::string target = Live();
        com_ptr<IShellLinkA> link;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())));
        link->SetPath(target.c_str());
        com_ptr<IPersistFile> file;
        ASSERT_TRUE(SUCCEEDED(link.query_to(IID_IPersistFile, file)));
        file->Save(path.c_str(), TRUE);
    }
    // Targets past MAX_PATH: one that exists (made through \\?\), one that does not.
    std::wstring deep = Wide(targets_.path()) + L"deep";
    CreateDirectoryW(Long(deep).c_str(), nullptr);
    while (deep.size() < 300) {
        deep += L"\\" + std::wstring(40, L'd');
        ASSERT_TRUE(CreateDirectoryW(Long(deep).c_str(), nullptr));
    }
    std::string deepAnsi(deep.begin(), deep.end());
    ASSERT_TRUE(MakeRawShellLink(deepAnsi, folder_ + "deep existing.lnk"));
    ASSERT_TRUE(MakeRawShellLink(deepAnsi + "\\gone", folder_ + "deep missing.lnk"));
    ASSERT_TRUE(MakeShellLink(targets_ / "never made", folder_ + "plain missing.lnk"));

    std::map<std::wstring, TargetVerdict> verdicts;
    int dead = 0;
    for (const std::wstring& name : LinkFiles(folder_)) {
        verdicts[name] = Judge(Long(Wide(folder_) + name));
        dead += verdicts[name] == TargetVerdict::Dead;
    }
    ASSERT_GE(dead, 1);

    JexModule module;
    ASSERT_TRUE(module.loaded());
    const com_ptr<IClassFactory> factory = ContextMenuFactoryOf(module);
    DrivenContextMenu menu(factory.get());
    ASSERT_TRUE(SUCCEEDED(menu.InitializeOnBackground(install_.unbookmarkedFolder())));
    const unique_hmenu host(CreatePopupMenu());
    const DWORD start = GetTickCount();
    const HRESULT hr = menu.Query(host.get());
    const DWORD elapsed = GetTickCount() - start;
    ASSERT_TRUE(SUCCEEDED(hr));
    std::printf("menu of %zu shortcuts built in %lu ms\n", verdicts.size(), static_cast<unsigned long>(elapsed));

    const std::set<std::wstring> left = LinkFiles(folder_);
    for (const auto& [name, verdict] : verdicts) {
        const std::string shown = std::string(name.begin(), name.end()).substr(0, 80);
        if (verdict != TargetVerdict::Dead) {
            EXPECT_TRUE(left.count(name)) << "shortcut deleted though not provably dead: " << shown;
        } else if (folder_.size() + name.size() < MAX_PATH) {
            // Pruning reaches every dead shortcut the ANSI functions can name.
            EXPECT_FALSE(left.count(name)) << "dead shortcut kept: " << shown;
        }
    }
    const std::vector<std::string> texts = MenuTexts(host.get());
    for (const std::string& name : awkward)
        EXPECT_NE(std::find(texts.begin(), texts.end(), Shown(name)), texts.end()) << "no item shows " << Shown(name);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "huge"), texts.end()) << "no item shows huge";
}

}  // namespace
}  // namespace jex::test
