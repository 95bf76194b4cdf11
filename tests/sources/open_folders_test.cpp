// The open-folders question, asked of the stand-in for the system's list of shell windows,
// which plays real windows of the test: folders, a virtual folder, duplicates, the menu's own
// folder, and a window whose Item does not answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_id.h"
#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "sources/open_folders.h"
#include "support/bookmark_install.h"
#include "support/driven_context_menu.h"
#include "support/import_patch.h"
#include "support/jex_module.h"
#include "support/menu_entries.h"
#include "support/patient_open_folders.h"
#include "support/shell_windows_standin.h"
#include "support/temp_folder.h"
#include "support/top_level_window.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

using TLines = std::vector<std::string>;

// Longer than any test runs: a wait that ends only when released.
constexpr DWORD WaitUntilReleased = 120000;
// A menu waits for an answer that comes, however busy the machine.
constexpr TOpenFoldersDeadlines Patient = {60000, 60000};

class OpenFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(standIn_.problem(), "");
        ASSERT_FALSE(files_.path().empty());
        shared::OpenFolders = true;
        patient_ = std::make_unique<TPatientOpenFolders>(standIn_);
    }

    void TearDown() override {
        patient_.reset();
        shared::OpenFolders = shared::DefaultOpenFolders;
    }

    // "This PC", or a folder of the test's own, made on first use.
    std::wstring Folder(const std::string& key) {
        if (key == "This PC") return ThisPcFolder;
        const std::string path = files_ / key;
        CreateDirectoryA(path.c_str(), nullptr);
        return Widen(path);
    }

    // A real Explorer window for each folder, played in this order.
    void Play(const std::vector<std::string>& folders, DWORD itemWait = 0, size_t waitingWindow = SIZE_MAX) {
        std::vector<TStandInWindow> played;
        for (size_t i = 0; i < folders.size(); ++i) {
            windows_.push_back(std::make_unique<TTopLevelWindow>("CabinetWClass", folders[i]));
            played.push_back({windows_.back()->get(), Folder(folders[i]), i == waitingWindow ? itemWait : 0});
        }
        ASSERT_TRUE(standIn_.Play(played));
    }

    // Each folder of the answer as "display name | path", the path relative to the test's folder.
    TLines Ask(const std::vector<std::string>& excluded = {}) {
        TFolderPaths paths;
        for (const std::string& key : excluded) paths.push_back(Folder(key));
        TLines lines;
        for (const TFolderEntry& entry : TOpenFoldersQuestion::Ask().Answer(paths)) {
            std::string path = Utf8(entry.Path);
            const std::string base = Utf8(Widen(files_.path()));
            if (path.rfind(base, 0) == 0) path = "<test folder>\\" + path.substr(base.size());
            lines.push_back(Utf8(entry.DisplayName) + " | " + path);
        }
        return lines;
    }

    TShellWindowsStandIn standIn_;
    std::unique_ptr<TPatientOpenFolders> patient_;
    TTempFolder files_;
    std::vector<std::unique_ptr<TTopLevelWindow>> windows_;
};

struct TListCase {
    const char* Name;
    std::vector<std::string> Windows;
    std::vector<std::string> Excluded;
    TLines Expected;
};

const TListCase listCases[] = {
    {"no windows", {}, {}, {}},
    {"two folders, in the system's order", {"Beta", "Alpha"}, {}, {"Beta | <test folder>\\Beta", "Alpha | <test folder>\\Alpha"}},
    {"a virtual folder has no path", {"This PC", "Alpha"}, {}, {"Alpha | <test folder>\\Alpha"}},
    {"a folder in two windows, and in other letter case in a third",
     {"Alpha", "Beta", "Alpha", "ALPHA"},
     {},
     {"Alpha | <test folder>\\Alpha", "Beta | <test folder>\\Beta"}},
    {"the menu's own folder", {"Alpha", "Beta"}, {"Alpha"}, {"Beta | <test folder>\\Beta"}},
    {"the menu's own folder, written in other letter case", {"Alpha", "Beta"}, {"BETA"}, {"Alpha | <test folder>\\Alpha"}},
};

TEST_F(OpenFolders, ListsEachFileSystemFolderOnceWithoutTheMenusOwn) {
    for (const TListCase& c : listCases) {
        SCOPED_TRACE(c.Name);
        Play(c.Windows);
        EXPECT_EQ(Ask(c.Excluded), c.Expected);
    }
}

TEST_F(OpenFolders, AsksNothingWhenTheSectionIsOff) {
    Play({"Alpha"});
    shared::OpenFolders = false;
    const TShellWindowsUse before = standIn_.Use();
    EXPECT_EQ(Ask(), TLines{});
    EXPECT_EQ(standIn_.Use().ListsCreated, before.ListsCreated) << "the system's list was asked for";
}

TEST_F(OpenFolders, AsksOnAnotherThreadInItsOwnApartmentAndNeverHandsObjectsAcross) {
    Play({"Alpha", "Beta"});
    const TShellWindowsUse before = standIn_.Use();
    EXPECT_EQ(Ask().size(), 2u);
    const TShellWindowsUse after = standIn_.Use();
    EXPECT_EQ(after.ListsCreated, before.ListsCreated + 1);
    EXPECT_NE(after.LastThread, GetCurrentThreadId()) << "the list was made on the host's thread";
    EXPECT_EQ(after.LastApartment, APTTYPE_MTA) << "the list was made outside the asking thread's own apartment";
    EXPECT_EQ(after.ForeignCalls, before.ForeignCalls) << "an object was called from another thread than its own";
}

TEST_F(OpenFolders, AnItemThatDoesNotAnswerLeavesTheSectionOutAndIsNotAskedAgain) {
    Play({"Alpha", "Waiting", "Beta"}, WaitUntilReleased, 1);
    SetOpenFoldersDeadlines({});

    // Item answers only once released: an answer before that did not wait for it.
    EXPECT_EQ(Ask(), TLines{});
    for (int i = 0; i < 1000 && standIn_.Use().ItemsWaiting == 0; ++i) Sleep(10);
    const TShellWindowsUse first = standIn_.Use();
    ASSERT_EQ(first.ItemsWaiting, 1) << "the question never reached the window that does not answer";

    EXPECT_EQ(Ask(), TLines{}) << "the next menu";
    const TShellWindowsUse next = standIn_.Use();
    EXPECT_EQ(next.ListsCreated, first.ListsCreated) << "the next menu asked again";
    EXPECT_EQ(next.ItemCalls, first.ItemCalls);

    // Once the unanswered question is forgotten (after 10 s), a menu shares the question that
    // is still waiting rather than asking one more.
    ForgetOpenFoldersQuestions();
    EXPECT_EQ(Ask(), TLines{});
    EXPECT_EQ(standIn_.Use().ListsCreated, first.ListsCreated) << "a second question was asked while the first waited";

    // Its answer, late, is what the next menus show until the list is asked again.
    standIn_.ReleaseItems();
    for (int i = 0; i < 1000 && OpenFoldersQuestionRunning(); ++i) Sleep(10);
    const TLines all = {"Alpha | <test folder>\\Alpha", "Waiting | <test folder>\\Waiting", "Beta | <test folder>\\Beta"};
    EXPECT_EQ(Ask(), all) << "the late answer";
    EXPECT_EQ(standIn_.Use().ListsCreated, first.ListsCreated) << "asked again while the question is remembered as unanswered";
    ForgetOpenFoldersQuestions();
    SetOpenFoldersDeadlines(Patient);
    EXPECT_EQ(Ask(), all) << "asked again after 10 s";
    EXPECT_EQ(standIn_.Use().ListsCreated, first.ListsCreated + 1);
}

// A menu's wait that gives up just as the answer comes: the stand-in answers once the wait has
// begun, and the wait reports a timeout only after the answering thread has let go of the
// question, before the menu takes its last look.
struct TLateWait {
    const TImportPatch* Patch = nullptr;
    const TShellWindowsStandIn* StandIn = nullptr;
    DWORD Waiter = 0;
};
TLateWait lateWait;

DWORD WINAPI WaitThatEndsAsTheAnswerComes(HANDLE handle, DWORD milliseconds) {
    const auto wait = lateWait.Patch->original<decltype(WaitForSingleObject)>();
    if (GetCurrentThreadId() != lateWait.Waiter || milliseconds == 0) return wait(handle, milliseconds);
    lateWait.Waiter = 0;
    lateWait.StandIn->ReleaseItems();
    wait(handle, WaitUntilReleased);
    for (int i = 0; i < 1000 && OpenFoldersQuestionRunning(); ++i) Sleep(10);
    return WAIT_TIMEOUT;
}

TEST_F(OpenFolders, AnAnswerThatComesAsTheWaitEndsIsShown) {
    Play({"Alpha", "Waiting"}, WaitUntilReleased, 1);
    TLines answer;
    {
        const TImportPatch patch(GetModuleHandleW(nullptr), "kernel32.dll", "WaitForSingleObject",
                                reinterpret_cast<void*>(&WaitThatEndsAsTheAnswerComes));
        ASSERT_TRUE(patch.patched()) << "the test program imports no WaitForSingleObject from kernel32.dll";
        lateWait = {&patch, &standIn_, GetCurrentThreadId()};
        answer = Ask();
        EXPECT_EQ(lateWait.Waiter, 0u) << "the menu never waited for the answer";
        lateWait = {};
    }
    EXPECT_FALSE(OpenFoldersQuestionRunning()) << "the answering thread still held the question";
    EXPECT_EQ(answer, (TLines{"Alpha | <test folder>\\Alpha", "Waiting | <test folder>\\Waiting"}))
        << "the answer that was there when the menu looked last";

    const TShellWindowsUse before = standIn_.Use();
    EXPECT_EQ(Ask().size(), 2u) << "the next menu";
    EXPECT_EQ(standIn_.Use().ListsCreated, before.ListsCreated + 1) << "the answered question was remembered as unanswered";
}

// The module's own question, through its COM surface: a question stuck inside Item keeps the
// module loaded after the host has freed it, and lets it go when it ends.
TEST(OpenFoldersOfTheModule, AQuestionThatDoesNotAnswerHoldsTheModuleUntilItEnds) {
    TShellWindowsStandIn standIn;
    ASSERT_EQ(standIn.problem(), "");
    TTempFolder files;
    const TTopLevelWindow window("CabinetWClass");
    ASSERT_TRUE(standIn.Play({{window.get(), Widen(files.MakeFolder("Waiting")), WaitUntilReleased}}));
    TInstallFolderRedirect redirect;
    const TBookmarkInstall install;
    ASSERT_TRUE(install.ready() && redirect.Set(install.installFolder()));
    const std::string path = BuiltModulePath();
    ASSERT_EQ(GetModuleHandleA(path.c_str()), nullptr) << "an earlier test left the module loaded";

    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr);
    const auto getClassObject = reinterpret_cast<TJexModule::TGetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    const auto canUnloadNow = reinterpret_cast<TJexModule::TPlainExportFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_TRUE(getClassObject && canUnloadNow);
    {
        com_ptr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(CLSID_JexContextMenu, IID_IClassFactory, factory.put_void()), S_OK);
        TDrivenContextMenu menu(factory.get());
        ASSERT_EQ(menu.InitializeOnBackground(install.unbookmarkedFolder()), S_OK);
        const unique_hmenu host(CreatePopupMenu());
        ASSERT_TRUE(SUCCEEDED(menu.Query(host.get())));
        EXPECT_EQ(Utf8(Texts(BookmarkMenuEntries(host.get(), TDrivenContextMenu::FirstCommandId)).back()), "Add current folder")
            << "the unanswered section is left out";
    }
    for (int i = 0; i < 1000 && standIn.Use().ItemsWaiting == 0; ++i) Sleep(10);
    ASSERT_EQ(standIn.Use().ItemsWaiting, 1) << "the question never reached the window that does not answer";
    EXPECT_EQ(canUnloadNow(), S_OK) << "the host may free the module: the question holds it itself";
    FreeLibrary(module);
    EXPECT_NE(GetModuleHandleA(path.c_str()), nullptr) << "the module was unloaded while its question waited inside Item";

    standIn.ReleaseItems();
    for (int i = 0; i < 1000 && GetModuleHandleA(path.c_str()); ++i) Sleep(10);
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr) << "the module stayed loaded 10 s after its question ended";
}

}  // namespace
}  // namespace jex::test
