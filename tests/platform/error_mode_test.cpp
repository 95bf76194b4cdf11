// Every file-system call the module makes, on the caller's thread and on its workers, runs with
// SEM_FAILCRITICALERRORS in the thread's error mode, so that an empty removable drive fails at
// once instead of showing the system's "No disk" box inside the host; and the caller's thread
// has its own mode back when the module returns.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/disk_call_recorder.h"
#include "platform/shared_work.h"
#include "support/bookmark_files.h"
#include "support/driven_command.h"
#include "support/jex_module.h"
#include "support/module_store.h"
#include "support/scratch_registry.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"
#include "tools/host/command_site.h"

namespace jex::test {
namespace {

// The caller's own mode: anything but the bit under test.
constexpr UINT CallerMode = SEM_NOOPENFILEERRORBOX;
// Only a hang trips it.
constexpr DWORD WorkerWatchdogMs = 60000;

struct TEntry {
    const char* Name;
    const char* What;
    // Where the install folder is made; nullptr: a temporary folder.
    const wchar_t* Parent;
    // Whether workers of the module's make calls too; the test then waits for one.
    bool OffThread;
    // Prepares the store and returns the call into the module, which gives false when the
    // module could not be driven as the case needs.
    std::function<std::function<bool()>(const TModuleStore&)> prepare;
};

const TEntry Entries[] = {
    {"LocalMenu", "a menu over a local bookmarks folder", nullptr, false,
     [](const TModuleStore& store) -> std::function<bool()> {
         store.Link(L"Work", store.Target(L"Work"));
         const std::wstring elsewhere = store.Target(L"elsewhere");
         return [&store, elsewhere] { return SUCCEEDED(store.MenuOnBackground(elsewhere)->Queried); };
     }},
    {"InternetHelpText", "the help text of an internet bookmark", nullptr, false,
     [](const TModuleStore& store) -> std::function<bool()> {
         store.Url(L"News", "https://example.org/news");
         auto menu = std::shared_ptr<TBuiltMenu>(store.MenuOnBackground(store.Target(L"elsewhere")));
         const int offset = OffsetOf(menu->Bookmarks, L"News");
         return [menu, offset] {
             return offset >= 0 && Narrow(menu->Object.HelpTextW(static_cast<UINT>(offset))) == "https://example.org/news";
         };
     }},
    {"Remove", "removing a bookmark", nullptr, false,
     [](const TModuleStore& store) -> std::function<bool()> {
         const std::wstring target = store.Target(L"Work");
         store.Link(L"Work", target);
         auto menu = std::shared_ptr<TBuiltMenu>(store.MenuOnBackground(target));
         const int remove = OffsetOf(menu->Entries, L"Remove");
         return [&store, menu, remove] {
             return remove >= 0 && SUCCEEDED(menu->Object.Invoke(static_cast<UINT>(remove))) &&
                    !PathExists(store.LinkFile(L"Work"));
         };
     }},
    {"NetworkTarget", "a menu with a bookmark on a network drive", nullptr, true,
     [](const TModuleStore& store) -> std::function<bool()> {
         store.Link(L"Shared", L"N:\\Share Folder");
         const std::wstring elsewhere = store.Target(L"elsewhere");
         return [&store, elsewhere] { return SUCCEEDED(store.MenuOnBackground(elsewhere)->Queried); };
     }},
    {"WindowsElevenCommand", "the sub-commands of Windows 11's own menu, and Remove among them", nullptr, false,
     [](const TModuleStore& store) -> std::function<bool()> {
         const std::wstring target = store.Target(L"Work");
         store.Link(L"Work", target);
         return [&store, target] {
             com_ptr<IShellItemArray> items;
             const com_ptr<IExplorerCommand> root = CreateCommand(store.commandFactory());
             if (!root || FAILED(host::ItemArrayForPaths({target}, items))) return false;
             // Explorer asks the root about the items first.
             RootLine(root.get(), items.get());
             const std::vector<std::string> lines = SubCommandLines(root.get(), items.get());
             // The bookmark, a separator and Remove, chosen.
             const com_ptr<IExplorerCommand> remove = SubCommand(root.get(), 2);
             return lines.size() == 3 && remove && SUCCEEDED(remove->Invoke(items.get(), nullptr)) &&
                    !PathExists(store.LinkFile(L"Work"));
         };
     }},
    {"NetworkBookmarksFolder", "menus over a bookmarks folder on a network drive", L"N:\\", true,
     [](const TModuleStore& store) -> std::function<bool()> {
         store.Link(L"Work", store.Target(L"Work"));
         const std::wstring elsewhere = store.Target(L"elsewhere");
         // Read on a worker: a menu lists the folder once the worker has answered in time.
         return [&store, elsewhere] {
             for (const ULONGLONG deadline = GetTickCount64() + WorkerWatchdogMs; GetTickCount64() < deadline; Sleep(20)) {
                 if (OffsetOf(store.MenuOnBackground(elsewhere)->Bookmarks, L"Work") >= 0) return true;
             }
             return false;
         };
     }},
};

void PrintTo(const TEntry& entry, std::ostream* out) { *out << entry.What; }

// Calls whose thread's mode lacks the bit.
std::vector<TDiskCall> WithBoxes(const std::vector<TDiskCall>& calls) {
    std::vector<TDiskCall> found;
    for (const TDiskCall& call : calls) {
        if (!(call.ErrorMode & SEM_FAILCRITICALERRORS)) found.push_back(call);
    }
    return found;
}

class ProcessErrorMode : public testing::Test {
protected:
    // The test program's process mode already fails critical errors, which would hide a
    // thread that lacks the bit: only the crash box stays off here.
    void SetUp() override { saved_ = SetErrorMode(SEM_NOGPFAULTERRORBOX); }
    void TearDown() override { SetErrorMode(saved_); }

    // Runs call with the caller's own mode and checks the modes the recorder saw.
    void ExpectEveryCallWithoutBoxes(const TDiskCallRecorder& recorder, const std::function<bool()>& call, bool offThread,
                                     const char* what) {
        DWORD before = 0;
        ASSERT_TRUE(SetThreadErrorMode(CallerMode, &before));
        const bool driven = call();
        const UINT after = GetThreadErrorMode();
        SetThreadErrorMode(before, nullptr);
        ASSERT_TRUE(driven) << what << ": the module was not driven as the case needs";
        EXPECT_EQ(after, CallerMode) << what << ": the caller's error mode after the call";
        if (offThread) {
            EXPECT_TRUE(recorder.WaitForCallOffThread(GetCurrentThreadId(), WorkerWatchdogMs))
                << what << ": no worker of the module's made a call";
        }
        const std::vector<TDiskCall> calls = recorder.Calls();
        ASSERT_FALSE(calls.empty()) << what << ": the module made no call to the file system";
        const std::vector<TDiskCall> withBoxes = WithBoxes(calls);
        EXPECT_TRUE(withBoxes.empty()) << what << ": calls whose thread may show a \"No disk\" box (the caller is thread 0x"
                                       << std::hex << GetCurrentThreadId() << "):\n"
                                       << Describe(withBoxes);
    }

    UINT saved_ = 0;
};

class EntryErrorMode : public ProcessErrorMode, public testing::WithParamInterface<TEntry> {};

TEST_P(EntryErrorMode, EveryFileCallFailsCriticalErrorsAndTheCallerKeepsItsMode) {
    const TEntry& entry = GetParam();
    const TModuleStore store(L"Jex", entry.Parent ? entry.Parent : L"");
    ASSERT_TRUE(store.ready());
    const std::function<bool()> call = entry.prepare(store);
    const TDiskCallRecorder recorder(store.module());
    ASSERT_GT(recorder.hooked(), 0u) << recorder.problem();
    ExpectEveryCallWithoutBoxes(recorder, call, entry.OffThread, entry.What);
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryErrorMode, testing::ValuesIn(Entries),
                         [](const testing::TestParamInfo<TEntry>& info) { return std::string(info.param.Name); });

// Registration looks up the module's short path when its own path has a space.
TEST_F(ProcessErrorMode, RegistrationFromAFolderWithASpace) {
    const TTempFolder folder;
    const std::string copy = folder.MakeFolder("with space") + "\\jex.dll";
    ASSERT_TRUE(CopyFileA(BuiltModulePath().c_str(), copy.c_str(), FALSE)) << copy;
    const TScratchRegistry registry;
    ASSERT_TRUE(registry.ok());
    {
        const TJexModule module(copy);
        ASSERT_TRUE(module.loaded()) << copy;
        const TDiskCallRecorder recorder(module.handle());
        ASSERT_GT(recorder.hooked(), 0u) << recorder.problem();
        ExpectEveryCallWithoutBoxes(recorder, [&] { return SUCCEEDED(module.RegisterServer()); }, false, "registration");
        ExpectEveryCallWithoutBoxes(recorder, [&] { return SUCCEEDED(module.UnregisterServer()); }, false, "unregistration");
    }
}

// Work shared with pool threads runs there under the same mode. The first item waits until
// another thread has taken one, so a pool thread surely runs some.
TEST_F(ProcessErrorMode, PoolThreadsOfSharedWork) {
    struct TRun {
        DWORD Thread;
        UINT ErrorMode;
    };
    TRun runs[2] = {};
    std::atomic<int> taken{0};
    const DWORD caller = GetCurrentThreadId();
    bool helped = false;
    auto each = [&](size_t i) noexcept {
        runs[i] = {GetCurrentThreadId(), GetThreadErrorMode()};
        ++taken;
        if (i != 0) return;
        const ULONGLONG deadline = GetTickCount64() + WorkerWatchdogMs;
        while (taken < 2 && GetTickCount64() < deadline) Sleep(1);
    };
    DWORD before = 0;
    ASSERT_TRUE(SetThreadErrorMode(CallerMode, &before));
    ForEachShared(2, TWorkSharing{2, 1}, each);
    SetThreadErrorMode(before, nullptr);
    ASSERT_EQ(taken, 2);
    for (const TRun& run : runs) {
        if (run.Thread == caller) continue;
        helped = true;
        EXPECT_TRUE(run.ErrorMode & SEM_FAILCRITICALERRORS)
            << "an item ran on pool thread 0x" << std::hex << run.Thread << " with error mode 0x" << run.ErrorMode;
    }
    EXPECT_TRUE(helped) << "no item ran on a pool thread";
}

}  // namespace
}  // namespace jex::test
