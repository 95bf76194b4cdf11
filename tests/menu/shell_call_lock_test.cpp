#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <functional>
#include <optional>

#include "menu_fixture.h"
#include "navigation/pending_restore.h"
#include "navigation/type_into_window.h"
#include "server/context_menu_factory.h"

namespace jex::test {
namespace {

// Runs a function on a thread of its own (COM initialised) and joins it within a bound, so a
// deadlock fails the test instead of hanging it.
class TWorker {
public:
    explicit TWorker(std::function<void()> body) : body_(std::move(body)) {
        thread_.reset(CreateThread(nullptr, 0, &TWorker::Run, this, 0, nullptr));
    }
    ~TWorker() {
        if (thread_) WaitForSingleObject(thread_.get(), 30000);
    }
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;
    bool FinishesWithin(DWORD milliseconds) const {
        return thread_ && WaitForSingleObject(thread_.get(), milliseconds) == WAIT_OBJECT_0;
    }

private:
    static DWORD WINAPI Run(void* self) {
        CoInitialize(nullptr);
        static_cast<TWorker*>(self)->body_();
        CoUninitialize();
        return 0;
    }
    std::function<void()> body_;
    unique_handle thread_;
};

com_ptr<IContextMenu> NewContextMenu() {
    com_ptr<IContextMenu> menu;
    ContextMenuFactory()->CreateInstance(nullptr, IID_IContextMenu, menu.put_void());
    return menu;
}

class ShellCallLocking : public TMenuFixture {};

// The module's lock guards only the pending restore: no shell call waits for another
// thread's wizard, shell request or typing.
TEST_F(ShellCallLocking, ShellCallsGoOnWhileAnotherThreadHoldsTheModuleLock) {
    Select(skBackground, "work");
    std::optional<TPendingRestore::TLock> held(std::in_place, PendingRestore);
    HRESULT result = E_UNEXPECTED;
    std::string help = "untouched";
    TWorker caller([&] {
        const unique_hmenu menu(CreatePopupMenu());
        result = menu_->QueryContextMenu(menu.get(), 0, FirstId, LastId, CMF_NORMAL);
        char text[MAX_PATH] = "";
        menu_->GetCommandString(0, GCS_HELPTEXTA, nullptr, text, sizeof text);
        help = text;
    });
    EXPECT_TRUE(caller.FinishesWithin(30000)) << "a shell call waited for the module lock";
    held.reset();
    EXPECT_EQ(result, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1));
    EXPECT_EQ(help, "Add \"" + Target("work") + "\" to your list.");
}

// A control's handler may call in again on the thread that holds the lock.
TEST_F(ShellCallLocking, TheSameThreadCanTakeTheLockAgain) {
    TWorker host([&] {
        const TPendingRestore::TLock outer(PendingRestore);
        const TPendingRestore::TLock inner(PendingRestore);
        EXPECT_EQ(PendingRestore.Control, nullptr);
    });
    EXPECT_TRUE(host.FinishesWithin(10000)) << "a nested hold on the same thread deadlocked";
}

// Two menus driven at once on two threads, each on its own folder of the same bookmarks: every
// build sees a whole list and every help text names a whole target.
TEST_F(ShellCallLocking, TwoThreadsBuildingMenusDoNotCorruptTheList) {
    const char* names[] = {"Alpha", "Bravo", "Charlie", "Delta"};
    for (const char* name : names) AddLink(name, name);
    std::vector<std::string> expected;
    for (const char* name : names) expected.push_back(std::string(name) + " #" + std::to_string(expected.size()));
    expected.push_back("- #4");
    expected.push_back("Add current folder #5 [A] default");
    const std::string folders[] = {Target("left"), Target("right")};
    std::atomic<int> faults = 0;
    std::atomic<int> builds = 0;

    auto drive = [&](const std::string& folder) {
        const com_ptr<IContextMenu> menu = NewContextMenu();
        com_ptr<IShellExtInit> init;
        if (!menu || FAILED(menu.query_to(IID_IShellExtInit, init))) {
            ++faults;
            return;
        }
        PIDLIST_ABSOLUTE pidl = ILCreateFromPathA(folder.c_str());
        for (int round = 0; round < 25; ++round) {
            const unique_hmenu host(CreatePopupMenu());
            if (init->Initialize(pidl, nullptr, nullptr) != S_OK ||
                menu->QueryContextMenu(host.get(), 0, FirstId, LastId, CMF_NORMAL) != MAKE_HRESULT(SEVERITY_SUCCESS, 0, 6))
                ++faults;
            // The submenu of this build, whatever the other thread built meanwhile.
            if (DescribeMenu(GetSubMenu(host.get(), 0)) != expected) ++faults;
            for (int offset = 0; offset < 4; ++offset) {
                char text[MAX_PATH] = "";
                menu->GetCommandString(offset, GCS_HELPTEXTA, nullptr, text, sizeof text);
                if (text != Target(names[offset])) ++faults;
            }
            ++builds;
        }
        ILFree(pidl);
    };
    for (const std::string& folder : folders) Target(folder);
    {
        TWorker left([&] { drive(folders[0]); });
        TWorker right([&] { drive(folders[1]); });
        EXPECT_TRUE(left.FinishesWithin(120000));
        EXPECT_TRUE(right.FinishesWithin(120000));
    }
    EXPECT_EQ(builds, 50);
    EXPECT_EQ(faults, 0);
}

}  // namespace
}  // namespace jex::test
