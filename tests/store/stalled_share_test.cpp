// A share that does not answer: every file query under the share's slow folder blocks for
// seconds. Bookmarks to folders there: the menu is built without waiting on the share, lists
// them by what their shortcuts record, and deletes none of them; the next menu likewise. A
// bookmarks folder there: the host's thread never looks at it; a menu shows the last list the
// process had, or none, and Add still starts the wizard.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "support/bookmark_files.h"
#include "support/bookmark_install.h"
#include "support/disk_call_recorder.h"
#include "support/driven_context_menu.h"
#include "support/host_thread.h"
#include "support/jex_module.h"
#include "support/stalled_share.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

constexpr int StalledCount = 10;
constexpr int LiveCount = 5;
// Far beyond any menu build: only a hang trips it, and the test then fails instead of hanging.
constexpr DWORD MenuWatchdogMs = 60000;

// The header of a shell link records its target's attributes at offset 0x18, as the system
// saw them when it saved the link. Wine's shell-link object leaves them zero; Windows does not.
constexpr size_t RecordedAttributesOffset = 0x18;

bool RecordTargetAttributes(const std::string& linkPath, DWORD attributes) {
    std::string bytes = ReadFileBytes(linkPath);
    if (bytes.size() < RecordedAttributesOffset + 4) return false;
    for (size_t i = 0; i < 4; ++i) bytes[RecordedAttributesOffset + i] = static_cast<char>((attributes >> (8 * i)) & 0xFF);
    return WriteFileBytes(linkPath, bytes);
}

struct TBuiltItem {
    std::wstring Text;
    UINT Offset = 0;
    std::wstring Help;
    SIZE Bitmap = {};  // of the item's bitmap; 0 by 0 without one
};

// What the shell sees of one menu: each bookmark item's text and help text.
struct TBuiltMenu {
    HRESULT Result = E_PENDING;
    std::map<std::wstring, std::wstring> HelpByText;
    std::vector<TBuiltItem> Items;
    int ItemCount = 0;
};

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {};
    return {info.bmWidth, info.bmHeight};
}

// One menu as the shell builds it, on the host thread: a new object, initialised on a folder's
// background, its items and their help texts read back; then, when asked, the command of the
// item showing chosenText.
void BuildMenu(IClassFactory* factory, const std::string& folder, TBuiltMenu& built, const wchar_t* chosenText = nullptr) {
    TDrivenContextMenu menu(factory);
    if (FAILED(built.Result = menu.InitializeOnBackground(folder))) return;
    const unique_hmenu host(CreatePopupMenu());
    if (FAILED(built.Result = menu.Query(host.get()))) return;
    HMENU popup = nullptr;
    for (int i = 0; i < GetMenuItemCount(host.get()) && !popup; ++i) popup = GetSubMenu(host.get(), i);
    if (!popup) return;
    built.ItemCount = GetMenuItemCount(popup);
    for (int i = 0; i < built.ItemCount; ++i) {
        wchar_t text[512] = L"";
        GetMenuStringW(popup, i, text, 511, MF_BYPOSITION);
        const UINT id = GetMenuItemID(popup, i);
        if (id == UINT(-1) || id < TDrivenContextMenu::FirstCommandId) continue;
        wchar_t help[1024] = L"";
        menu.get()->GetCommandString(id - TDrivenContextMenu::FirstCommandId, GCS_HELPTEXTW, nullptr,
                                     reinterpret_cast<char*>(help), 1023);
        built.HelpByText[text] = help;
        MENUITEMINFOW item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_CHECKMARKS;
        GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &item);
        built.Items.push_back({text, id - TDrivenContextMenu::FirstCommandId, help, BitmapSize(item.hbmpUnchecked)});
    }
    for (const TBuiltItem& item : built.Items) {
        if (chosenText && item.Text == chosenText) built.Result = menu.Invoke(item.Offset);
    }
}

class StalledShareMenu : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(share_.problem().empty()) << share_.problem();
        ASSERT_TRUE(redirect_.active());
        ASSERT_TRUE(install_.ready());
        ASSERT_TRUE(redirect_.Set(install_.installFolder()));
        for (int i = 0; i < StalledCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Stalled %02d", i);
            const std::string target = share_.MakeFolder(name);
            ASSERT_FALSE(target.empty()) << name;
            const std::string link = install_.bookmarksFolder() + name + ".lnk";
            ASSERT_TRUE(MakeShellLink(target, link)) << target;
            // What the menu lists the bookmark by while its target does not answer, as Windows
            // would have recorded it.
            ASSERT_TRUE(RecordTargetAttributes(link, FILE_ATTRIBUTE_DIRECTORY)) << link;
            stalled_[Widen(name)] = Widen(target);
            links_.push_back(link);
        }
        for (int i = 0; i < LiveCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Bookmark %04d", i);
            live_[Widen(name)] = Widen(install_.liveTargets()[i]);
            links_.push_back(install_.bookmarksFolder() + name + ".lnk");
        }
        ASSERT_TRUE(share_.Stall());
    }

    // Builds one menu on the host thread; false when the watchdog fired.
    bool Build(const com_ptr<IClassFactory>& factory, const std::shared_ptr<TBuiltMenu>& built) {
        const std::string folder = install_.unbookmarkedFolder();
        return host_.Run([factory, folder, built] { BuildMenu(factory.get(), folder, *built); }, MenuWatchdogMs);
    }

    void ExpectEveryBookmarkListedAndKept(const TBuiltMenu& built) {
        ASSERT_TRUE(SUCCEEDED(built.Result));
        // The bookmarks, a separator and the Add item.
        EXPECT_EQ(built.ItemCount, StalledCount + LiveCount + 2);
        for (const auto* group : {&stalled_, &live_}) {
            for (const auto& [name, target] : *group) {
                const auto item = built.HelpByText.find(name);
                if (item == built.HelpByText.end()) {
                    ADD_FAILURE() << "not listed: " << Narrow(name);
                    continue;
                }
                EXPECT_EQ(Narrow(item->second), Narrow(target)) << Narrow(name);
            }
        }
        for (const std::string& link : links_) EXPECT_TRUE(PathExists(link)) << "deleted: " << link;
    }

    TStalledShare share_;
    TInstallFolderRedirect redirect_;
    TBookmarkInstall install_{LiveCount};
    THostThread host_;
    std::map<std::wstring, std::wstring> stalled_;
    std::map<std::wstring, std::wstring> live_;
    std::vector<std::string> links_;
};

TEST_F(StalledShareMenu, FirstAndNextMenuListEveryBookmarkAndDeleteNone) {
    ASSERT_TRUE(host_.started());
    TJexModule module;
    ASSERT_TRUE(module.loaded());
    // A build the watchdog gives up on is still inside the module.
    ASSERT_TRUE(PinModule(module.handle()));
    const com_ptr<IClassFactory> factory = ContextMenuFactoryOf(module);
    ASSERT_TRUE(factory);

    const char* const menus[] = {"first menu", "next menu"};
    for (const char* which : menus) {
        SCOPED_TRACE(which);
        const auto built = std::make_shared<TBuiltMenu>();
        const DWORD start = GetTickCount();
        ASSERT_TRUE(Build(factory, built))
            << which << " not built within " << MenuWatchdogMs / 1000 << " s: the build waits on the stalled share";
        std::printf("%s built in %lu ms\n", which, static_cast<unsigned long>(GetTickCount() - start));
        ExpectEveryBookmarkListedAndKept(*built);
    }
}

// "Pins -> S:\slow\x\Bookmarks [14x13]", a line an item.
std::string Describe(const TBuiltMenu& built) {
    std::string text;
    for (const TBuiltItem& item : built.Items) {
        text += "  " + Utf8(item.Text) + " -> " + Utf8(item.Help);
        if (item.Bitmap.cx) text += " [" + std::to_string(item.Bitmap.cx) + "x" + std::to_string(item.Bitmap.cy) + "]";
        text += "\n";
    }
    return text;
}

constexpr char NewsAddress[] = "https://example.org/news";

// The pin: the bitmap of a bookmark whose target is the bookmarks folder.
constexpr SIZE PinBitmap = {14, 13};

bool Is(SIZE size, SIZE wanted) { return size.cx == wanted.cx && size.cy == wanted.cy; }

std::string Lower(std::string text) {
    CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

HWND FindWizard() { return FindWindowA("#32770", "Create Shortcut"); }

// An install folder on the stalled share, its bookmarks folder holding shortcuts to a local
// folder, to the bookmarks folder itself (also spelled in other case, which only a look at the
// share could tell apart) and to another folder of the share, and an internet shortcut, all made
// through the backing folder while the share answers.
class StalledBookmarksFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(share_.problem().empty()) << share_.problem();
        ASSERT_TRUE(redirect_.active());
        ASSERT_FALSE(local_.path().empty());
        install_ = share_.MakeFolder("Install");
        ASSERT_FALSE(install_.empty());
        bookmarks_ = install_ + "\\Bookmarks";
        const std::string backing = share_.BackingPathOf(bookmarks_);
        ASSERT_TRUE(CreateDirectoryA(backing.c_str(), nullptr)) << backing;
        const std::string remote = share_.MakeFolder("Remote");
        ASSERT_FALSE(remote.empty());
        const struct {
            const char* Name;
            std::string Target;
        } links[] = {{"Work", local_.MakeFolder("Work")},
                     {"Pins", bookmarks_},
                     {"Pins in lower case", Lower(bookmarks_)},
                     {"Remote", remote}};
        for (const auto& link : links) {
            const std::string file = backing + "\\" + link.Name + ".lnk";
            ASSERT_TRUE(MakeShellLink(link.Target, file)) << link.Target;
            expected_[Widen(link.Name)] = Widen(link.Target);
            files_.push_back(file);
        }
        const std::string url = backing + "\\News.url";
        ASSERT_TRUE(WriteInternetShortcut(url, NewsAddress)) << url;
        expected_[L"News"] = Widen(NewsAddress);
        files_.push_back(url);
        ASSERT_TRUE(redirect_.Set(install_));
        ASSERT_TRUE(host_.started());
        // The host's thread, as the module sees it.
        ASSERT_TRUE(host_.Run([this] { hostThread_ = GetCurrentThreadId(); }, MenuWatchdogMs));
        module_ = std::make_unique<TJexModule>();
        ASSERT_TRUE(module_->loaded());
        // A worker waiting on the share is still inside the module when the test ends.
        ASSERT_TRUE(PinModule(module_->handle()));
        factory_ = ContextMenuFactoryOf(*module_);
        ASSERT_TRUE(factory_);
        recorder_ = std::make_unique<TDiskCallRecorder>(module_->handle());
        ASSERT_GT(recorder_->hooked(), 0u) << recorder_->problem();
    }

    void TearDown() override {
        for (HWND wizard = FindWizard(); wizard; wizard = FindWizard()) {
            PostMessageA(wizard, WM_CLOSE, 0, 0);
            for (int i = 0; i < 250 && IsWindow(wizard); ++i) Sleep(20);
            if (IsWindow(wizard)) break;
        }
    }

    // Builds one menu on the host thread, on the background of folder (by default a local one
    // that no bookmark names); false when the watchdog fired.
    bool Build(const std::shared_ptr<TBuiltMenu>& built, const wchar_t* chosenText = nullptr, std::string folder = {}) {
        if (folder.empty()) folder = local_.path();
        const com_ptr<IClassFactory> factory = factory_;
        return host_.Run([factory, folder, built, chosenText] { BuildMenu(factory.get(), folder, *built, chosenText); },
                         MenuWatchdogMs);
    }

    // The host's thread never asked the file system about anything on the share. Its drive
    // type is no look at its files.
    void ExpectNoLookAtTheShareOnTheHostThread() {
        const std::wstring root = Widen(share_.root());
        std::vector<TDiskCall> looks;
        for (const TDiskCall& call : recorder_->Calls()) {
            if (call.Thread != hostThread_ || std::string(call.Function) == "GetDriveTypeW") continue;
            std::wstring path = call.Path;
            if (path.compare(0, 4, L"\\\\?\\") == 0) path.erase(0, 4);
            if (path.size() >= root.size() && SameText(path.substr(0, root.size()), root)) looks.push_back(call);
        }
        EXPECT_TRUE(looks.empty()) << "the host's thread (0x" << std::hex << hostThread_ << ") waited on the share:\n"
                                   << Describe(looks);
    }

    void ExpectEveryShortcutKept() {
        for (const std::string& file : files_) EXPECT_TRUE(PathExists(file)) << "deleted: " << file;
    }

    static bool SameText(const std::wstring& left, const std::wstring& right) {
        return CompareStringOrdinal(left.c_str(), -1, right.c_str(), -1, TRUE) == CSTR_EQUAL;
    }

    TStalledShare share_;
    TInstallFolderRedirect redirect_;
    TTempFolder local_;
    THostThread host_;
    std::string install_;
    std::string bookmarks_;
    std::map<std::wstring, std::wstring> expected_;
    std::vector<std::string> files_;
    DWORD hostThread_ = 0;
    std::unique_ptr<TJexModule> module_;
    com_ptr<IClassFactory> factory_;
    std::unique_ptr<TDiskCallRecorder> recorder_;
};

TEST_F(StalledBookmarksFolder, WithoutAListYetMenusShowNoneAndAddStartsTheWizard) {
    ASSERT_TRUE(share_.Stall());
    const wchar_t* const add = L"Add current folder";
    const char* const menus[] = {"first menu", "next menu"};
    for (const char* which : menus) {
        SCOPED_TRACE(which);
        const auto built = std::make_shared<TBuiltMenu>();
        ASSERT_TRUE(Build(built)) << which << " not built within " << MenuWatchdogMs / 1000 << " s: the build waits on the share";
        ASSERT_TRUE(SUCCEEDED(built->Result));
        ASSERT_EQ(built->Items.size(), 1u) << "only the Add item, the process having no list yet:\n" << Describe(*built);
        EXPECT_EQ(Utf8(built->Items[0].Text), Utf8(add));
    }
    const auto chosen = std::make_shared<TBuiltMenu>();
    ASSERT_TRUE(Build(chosen, add)) << "Add not carried out within " << MenuWatchdogMs / 1000 << " s";
    EXPECT_EQ(chosen->Result, S_OK) << "Add";
    EXPECT_NE(FindWizard(), nullptr) << "Add started no wizard";
    ExpectEveryShortcutKept();
    ExpectNoLookAtTheShareOnTheHostThread();
}

TEST_F(StalledBookmarksFolder, MenusShowTheLastListWhileTheShareStalls) {
    // While the share answers, the workers' list and the internet shortcut's address come
    // within a menu or two.
    auto built = std::make_shared<TBuiltMenu>();
    const auto complete = [&] {
        if (built->Items.size() != expected_.size() + 2) return false;
        for (const TBuiltItem& item : built->Items) {
            const auto wanted = expected_.find(item.Text);
            if (wanted != expected_.end() && item.Help != wanted->second) return false;
        }
        return true;
    };
    const ULONGLONG deadline = GetTickCount64() + MenuWatchdogMs;
    for (;;) {
        built = std::make_shared<TBuiltMenu>();
        ASSERT_TRUE(Build(built));
        if (complete() || GetTickCount64() >= deadline) break;
        Sleep(20);
    }
    ASSERT_EQ(built->Items.size(), expected_.size() + 2) << "the bookmarks, a separator and Add:\n" << Describe(*built);
    const std::string listed = Describe(*built);
    for (const TBuiltItem& item : built->Items) {
        const auto wanted = expected_.find(item.Text);
        if (wanted == expected_.end()) continue;
        EXPECT_EQ(Utf8(item.Help), Utf8(wanted->second)) << Utf8(item.Text);
        EXPECT_EQ(Is(item.Bitmap, PinBitmap), item.Text.compare(0, 4, L"Pins") == 0)
            << "the pin marks the bookmarks folder only:\n" << listed;
    }

    ASSERT_TRUE(share_.Stall());
    const char* const menus[] = {"first menu on the stalled share", "next menu"};
    for (const char* which : menus) {
        SCOPED_TRACE(which);
        const auto stalled = std::make_shared<TBuiltMenu>();
        ASSERT_TRUE(Build(stalled)) << which << " not built within " << MenuWatchdogMs / 1000 << " s";
        ASSERT_TRUE(SUCCEEDED(stalled->Result));
        EXPECT_EQ(Describe(*stalled), listed) << "the last list the process had, the address last read";
    }
    ExpectEveryShortcutKept();

    // Choosing a folder bookmark, and Remove on its folder: carried out, or not, without the
    // host's thread waiting on the share.
    const auto opened = std::make_shared<TBuiltMenu>();
    ASSERT_TRUE(Build(opened, L"Work")) << "a folder bookmark not opened within " << MenuWatchdogMs / 1000 << " s";
    const auto removed = std::make_shared<TBuiltMenu>();
    ASSERT_TRUE(Build(removed, L"Remove", Narrow(expected_[L"Work"])))
        << "Remove not carried out within " << MenuWatchdogMs / 1000 << " s";
    ExpectNoLookAtTheShareOnTheHostThread();
}

}  // namespace
}  // namespace jex::test
