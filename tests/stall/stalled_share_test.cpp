// Bookmarks to folders on a share that does not answer: every file query under the share's
// slow folder blocks for seconds. The menu is built without waiting on the share, lists those
// bookmarks by what their shortcuts record, and deletes none of them; the next menu likewise.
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
#include "support/driven_context_menu.h"
#include "support/host_thread.h"
#include "support/jex_module.h"
#include "support/stalled_share.h"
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

// What the shell sees of one menu: each bookmark item's text and help text.
struct BuiltMenu {
    HRESULT result = E_PENDING;
    std::map<std::wstring, std::wstring> helpByText;
    int itemCount = 0;
};

// One menu as the shell builds it, on the host thread: a new object, initialised on a folder's
// background, its items and their help texts read back.
void BuildMenu(IClassFactory* factory, const std::string& folder, BuiltMenu& built) {
    DrivenContextMenu menu(factory);
    if (FAILED(built.result = menu.InitializeOnBackground(folder))) return;
    const unique_hmenu host(CreatePopupMenu());
    if (FAILED(built.result = menu.Query(host.get()))) return;
    HMENU popup = nullptr;
    for (int i = 0; i < GetMenuItemCount(host.get()) && !popup; ++i) popup = GetSubMenu(host.get(), i);
    if (!popup) return;
    built.itemCount = GetMenuItemCount(popup);
    for (int i = 0; i < built.itemCount; ++i) {
        wchar_t text[512] = L"";
        GetMenuStringW(popup, i, text, 511, MF_BYPOSITION);
        const UINT id = GetMenuItemID(popup, i);
        if (id == UINT(-1) || id < DrivenContextMenu::FirstCommandId) continue;
        wchar_t help[1024] = L"";
        menu.get()->GetCommandString(id - DrivenContextMenu::FirstCommandId, GCS_HELPTEXTW, nullptr,
                                     reinterpret_cast<char*>(help), 1023);
        built.helpByText[text] = help;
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
    bool Build(const com_ptr<IClassFactory>& factory, const std::shared_ptr<BuiltMenu>& built) {
        const std::string folder = install_.unbookmarkedFolder();
        return host_.Run([factory, folder, built] { BuildMenu(factory.get(), folder, *built); }, MenuWatchdogMs);
    }

    void ExpectEveryBookmarkListedAndKept(const BuiltMenu& built) {
        ASSERT_TRUE(SUCCEEDED(built.result));
        // The bookmarks, a separator and the Add item.
        EXPECT_EQ(built.itemCount, StalledCount + LiveCount + 2);
        for (const auto* group : {&stalled_, &live_}) {
            for (const auto& [name, target] : *group) {
                const auto item = built.helpByText.find(name);
                if (item == built.helpByText.end()) {
                    ADD_FAILURE() << "not listed: " << Narrow(name);
                    continue;
                }
                EXPECT_EQ(Narrow(item->second), Narrow(target)) << Narrow(name);
            }
        }
        for (const std::string& link : links_) EXPECT_TRUE(PathExists(link)) << "deleted: " << link;
    }

    StalledShare share_;
    InstallFolderRedirect redirect_;
    BookmarkInstall install_{LiveCount};
    HostThread host_;
    std::map<std::wstring, std::wstring> stalled_;
    std::map<std::wstring, std::wstring> live_;
    std::vector<std::string> links_;
};

TEST_F(StalledShareMenu, FirstAndNextMenuListEveryBookmarkAndDeleteNone) {
    ASSERT_TRUE(host_.started());
    JexModule module;
    ASSERT_TRUE(module.loaded());
    // A build the watchdog gives up on is still inside the module.
    ASSERT_TRUE(PinModule(module.handle()));
    const com_ptr<IClassFactory> factory = ContextMenuFactoryOf(module);
    ASSERT_TRUE(factory);

    const char* const menus[] = {"first menu", "next menu"};
    for (const char* which : menus) {
        SCOPED_TRACE(which);
        const auto built = std::make_shared<BuiltMenu>();
        const DWORD start = GetTickCount();
        ASSERT_TRUE(Build(factory, built))
            << which << " not built within " << MenuWatchdogMs / 1000 << " s: the build waits on the stalled share";
        std::printf("%s built in %lu ms\n", which, static_cast<unsigned long>(GetTickCount() - start));
        ExpectEveryBookmarkListedAndKept(*built);
    }
}

}  // namespace
}  // namespace jex::test
