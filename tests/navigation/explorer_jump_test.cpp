// The module registered in the prefix and used in a real `wine explorer` window, through the
// menu hook that stands in for the shell there (jexhook.dll): the hook gives the module the
// view's site, and a folder bookmark moves the window by browsing. These tests register the
// module in the prefix's HKEY_CLASSES_ROOT and need the foreground (their run mode holds a lock
// and runs them alone, run_modes.cmake).
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

#include "platform/unique_handle.h"
#include "support/bookmark_files.h"
#include "support/child_process.h"
#include "support/jex_module.h"
#include "support/temp_folder.h"
#include "tools/demo/demo_protocol.h"
#include "tools/demo/report_listener.h"
#include "tools/demo/shell_windows.h"

using namespace jex;
using namespace jex::test;

namespace {

constexpr char JexKey[] = "SOFTWARE\\Jex";
constexpr char InstallFolderValue[] = "Install Folder";

std::optional<std::string> ReadInstallFolder() {
    char text[MAX_PATH + 1] = "";
    DWORD size = sizeof(text) - 1;
    if (RegGetValueA(HKEY_CURRENT_USER, JexKey, InstallFolderValue, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(text);
}

void WriteInstallFolder(const std::optional<std::string>& folder) {
    if (!folder) {
        RegDeleteKeyValueA(HKEY_CURRENT_USER, JexKey, InstallFolderValue);
        return;
    }
    RegSetKeyValueA(HKEY_CURRENT_USER, JexKey, InstallFolderValue, REG_SZ, folder->c_str(),
                    static_cast<DWORD>(folder->size() + 1));
}

std::string DisplayName(const std::string& path) {
    SHFILEINFOA info = {};
    if (!SHGetFileInfoA(path.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME)) return {};
    return info.szDisplayName;
}

class ExplorerJump : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(install_.path().empty());
        const std::string bookmarks = install_.MakeFolder("Bookmarks");
        start_ = install_.MakeFolder("Start");
        target_ = install_.MakeFolder("Target");
        ASSERT_TRUE(MakeShellLink(target_, bookmarks + "\\Target.lnk"));
        savedInstallFolder_ = ReadInstallFolder();
        // Recorded without the trailing backslash, as the installer does.
        WriteInstallFolder(install_.path().substr(0, install_.path().size() - 1));
        const TProcessResult registered = RunProcess("regsvr32.exe /s " + Quoted(BuiltModulePath()));
        ASSERT_EQ(registered.ExitCode, 0u) << registered.Output;
    }
    void TearDown() override {
        SetEnvironmentVariableA(demo::ChooseVariable, nullptr);
        RunProcess("regsvr32.exe /s /u " + Quoted(BuiltModulePath()));
        WriteInstallFolder(savedInstallFolder_);
    }

    TTempFolder install_;
    std::string start_;
    std::string target_;
    std::optional<std::string> savedInstallFolder_;
};

TEST_F(ExplorerJump, FolderBookmarkBrowsesAndTheLocationBoxShowsTheNewFolder) {
    demo::TReportListener listener;
    // The explorer process inherits the hook's script from this one.
    SetEnvironmentVariableA(demo::ChooseVariable, "Bookmarks|Target");
    demo::TExplorerWindow explorer(start_);
    ASSERT_NE(explorer.window(), nullptr);

    ASSERT_TRUE(demo::RightClickViewBackground(explorer.window()));
    std::optional<demo::TReport> report = listener.Wait(20000);
    ASSERT_TRUE(report.has_value()) << "no report from the menu hook";
    demo::TReport& r = *report;
    EXPECT_EQ(r["module-items"], "yes");
    EXPECT_EQ(r.count("failure"), 0u) << r["failure"];
    EXPECT_EQ(r["chosen"], "Target");
    EXPECT_EQ(r["invoke"], "ok");
    EXPECT_EQ(r["site"].rfind("the view", 0), 0u) << r["site"];
    EXPECT_EQ(r["folder"], target_);
    // Browsing puts the folder's display name there; typing left the path typed before.
    EXPECT_EQ(r["edit"], DisplayName(target_));
    EXPECT_TRUE(explorer.Close());
}

}  // namespace
