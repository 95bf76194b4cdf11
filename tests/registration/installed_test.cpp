// The module registered into the test prefix for real, through regsvr32, and driven from
// another process by the shell host, which finds it only through the registry. These tests
// change the prefix's HKEY_CLASSES_ROOT, so they hold the lock named in run_modes.cmake.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "support/child_process.h"
#include "support/expected_registration.h"
#include "support/jex_module.h"
#include "support/scratch_registry.h"
#include "support/temp_folder.h"

using namespace jex;
using namespace jex::test;

namespace {

// Wine reads settings for a single program below AppDefaults. Naming regsvr32.exe here changes the
// Windows version for that program alone, not for the host or this test.
constexpr char Regsvr32VersionKey[] = "Software\\Wine\\AppDefaults\\regsvr32.exe";

// Options go straight in front of the quoted path, so they must end with a space when not empty:
// "/u " gives regsvr32.exe /s /u "path". With no options the module is registered. /s keeps
// message boxes from holding up the run.
TProcessResult Regsvr32(const std::string& options) {
    return RunProcess("regsvr32.exe /s " + options + Quoted(BuiltModulePath()));
}

// The host gets no module path from here, so what it reports about the class depends on what
// Regsvr32 left in the registry.
TProcessResult Host(const std::string& arguments) { return RunProcess(Quoted(BinaryFolder() + "jexhost.exe") + " " + arguments); }

// Checks only what lies under HKEY_CLASSES_ROOT. The approved value is left to the callers,
// because one of them expects it to be absent.
void ExpectRegistered() {
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, ClassKey), ClassTitle);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, ServerKey), RegisteredModulePath());
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, ServerKey, "ThreadingModel"), ThreadingModel);
    for (const char* shellClass : ShellClasses) {
        EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, std::string(shellClass) + "\\shellex"), "") << shellClass;
        EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, HandlerKey(shellClass)), ClassIdText) << shellClass;
    }
}

// Unregisters after each test, even one stopped by a failed ASSERT, so that no class or handler
// key reaches the next test. The approved value does survive this, and a test that needs it gone
// must delete it first.
class InstalledModule : public testing::Test {
protected:
    void TearDown() override { Regsvr32("/u "); }
};

TEST_F(InstalledModule, Regsvr32RegistersAndUnregistersIt) {
    const TProcessResult registered = Regsvr32("");
    ASSERT_TRUE(registered.Finished);
    ASSERT_EQ(registered.ExitCode, 0u) << registered.Output;
    ExpectRegistered();
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, ApprovedKey, ClassIdText), ApprovedTitle);

    const TProcessResult unregistered = Regsvr32("/u ");
    ASSERT_EQ(unregistered.ExitCode, 0u) << unregistered.Output;
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey));
    for (const char* shellClass : ShellClasses) {
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, HandlerKey(shellClass))) << shellClass;
        // Only the module's own handler key goes; the key that holds handlers stays, since other
        // programs may keep theirs in it.
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, HandlersKey(shellClass))) << shellClass;
    }
    // Unregistering leaves the approved value in place on purpose of the check: it must still read
    // as it did after registration.
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, ApprovedKey, ClassIdText), ApprovedTitle);

    const TProcessResult host = Host("classobject");
    EXPECT_EQ(host.ExitCode, 2u) << host.Output;
    // 0x80040154 is REGDB_E_CLASSNOTREG, so the host fails because the class is unknown and not
    // for some other reason.
    EXPECT_NE(host.Output.find("class object:    0x80040154"), std::string::npos) << host.Output;
}

// Wine's regsvr32 shows no HRESULT, only its exit code for a failed DllRegisterServer (5).
TEST_F(InstalledModule, Regsvr32ReportsARefusedRegistrationThatKeepsWhatCameBefore) {
    // The key has to be gone first: RegCreateKeyExA opens an existing key as it is and ignores the
    // volatile option, and the registration would then not be refused.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ClassKey.c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ClassKey.c_str());
    // A volatile class key refuses the non-volatile InprocServer32 below it.
    unique_hkey classKey;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ClassKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, classKey.put(), nullptr),
              ERROR_SUCCESS);
    const TProcessResult registered = Regsvr32("");
    ASSERT_TRUE(registered.Finished);
    EXPECT_EQ(registered.ExitCode, 5u) << registered.Output;
    // The title was written before the server key was refused, and it stays. The handler keys
    // checked below were never reached.
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, ClassKey), ClassTitle);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ServerKey));
    for (const char* shellClass : ShellClasses)
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, HandlerKey(shellClass))) << shellClass;
}

// Wine reports the 9x family (platform 1) to a program whose AppDefaults say win98.
TEST_F(InstalledModule, OnThe9xFamilyNothingIsWrittenUnderTheLocalMachine) {
    // Unregistering keeps this value, so one left by an earlier test would fail the last check
    // here. If the key cannot be opened, there is nothing to delete.
    unique_hkey approved;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ApprovedKey, 0, KEY_SET_VALUE, approved.put()) == ERROR_SUCCESS)
        RegDeleteValueA(approved.get(), ClassIdText);
    // The length of 6 takes in the terminating null after the five characters, which REG_SZ data
    // should carry.
    ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, Regsvr32VersionKey, "Version", REG_SZ, std::string("win98\0", 6)));
    const TProcessResult registered = Regsvr32("");
    // Taken away before any assertion, since a failed ASSERT leaves the test at once and later
    // regsvr32 runs, TearDown's among them, would still be told win98.
    RegDeleteTreeA(HKEY_CURRENT_USER, Regsvr32VersionKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, Regsvr32VersionKey);
    ASSERT_EQ(registered.ExitCode, 0u) << registered.Output;
    ExpectRegistered();
    TRegistryValue value;
    EXPECT_FALSE(ReadRegistryValue(HKEY_LOCAL_MACHINE, ApprovedKey, ClassIdText, value));
}

TEST_F(InstalledModule, HostCreatesTheClassThroughTheRegistry) {
    ASSERT_EQ(Regsvr32("").ExitCode, 0u);
    const TProcessResult host = Host("classobject");
    ASSERT_TRUE(host.Finished);
    EXPECT_EQ(host.ExitCode, 0u) << host.Output;
    // Each line is looked for on its own, so the order of the host's output is not checked. The
    // "no" for IContextMenu2 is as much expected as the "yes" lines.
    const std::vector<std::string> lines = {"class object:    0x00000000 IClassFactory", "module loaded:   " + RegisteredModulePath(),
                                            "CreateInstance:  0x00000000", "IContextMenu        yes",
                                            "IShellExtInit       yes",     "ISupportErrorInfo   yes",
                                            "IContextMenu2       no"};
    for (const std::string& line : lines)
        EXPECT_NE(host.Output.find(line), std::string::npos) << line << "\n" << host.Output;
}

TEST_F(InstalledModule, HostInitializesAndBuildsTheMenuForEverySelection) {
    ASSERT_EQ(Regsvr32("").ExitCode, 0u);
    const TTempFolder temp;
    const std::string folder = temp.MakeFolder("Projects");
    const std::string file = temp.MakeFile("notes.txt", "notes");
    // Selection is matched as a part of the output: for two items only their number is compared,
    // not their paths.
    const struct {
        std::string Arguments;
        std::string Selection;
    } cases[] = {
        {"--background " + Quoted(folder) + " --window CabinetWClass", "background of " + folder},
        {"--desktop", "desktop"},
        {"--select " + Quoted(folder), "data object of 1 item(s): " + folder},
        {"--select " + Quoted(file) + " " + Quoted(folder) + " --flags explore", "data object of 2 item(s)"},
        {"--background " + Quoted(folder) + " --window bosa_sdm_XL9 --first 100 --last 200", "background of " + folder},
    };
    for (const auto& c : cases) {
        const TProcessResult host = Host("menu " + c.Arguments);
        SCOPED_TRACE(c.Arguments + "\n" + host.Output);
        ASSERT_TRUE(host.Finished);
        EXPECT_EQ(host.ExitCode, 0u);
        EXPECT_NE(host.Output.find("selection: " + c.Selection), std::string::npos);
        EXPECT_NE(host.Output.find("Initialize: 0x00000000"), std::string::npos);
        // The menu already holds an entry of the host's at position 0, and it must still be there
        // with its own id once the module has added its items.
        EXPECT_NE(host.Output.find("menu:\n[0] \"&Open\" id=0xA001"), std::string::npos);
        EXPECT_NE(host.Output.find("\"Bookmarks\" popup"), std::string::npos) << "the module's items are in the menu";
    }
}

// The exit code tells the two failures apart: 2 when a well-formed command could not be carried
// out, 1 with the usage text when the command line is wrong, here --first without its number.
TEST_F(InstalledModule, HostReportsWhatItCannotDo) {
    ASSERT_EQ(Regsvr32("").ExitCode, 0u);
    const TProcessResult missing = Host("menu --select C:\\does-not-exist");
    EXPECT_EQ(missing.ExitCode, 2u) << missing.Output;
    EXPECT_NE(missing.Output.find("making the selection: failed"), std::string::npos) << missing.Output;
    const TProcessResult usage = Host("menu --first");
    EXPECT_EQ(usage.ExitCode, 1u);
    EXPECT_NE(usage.Output.find("usage:"), std::string::npos) << usage.Output;
}

// Stands outside the fixture because making a link needs no registered module. The link is read
// back through the shell's own IShellLinkA, not through the host that wrote it.
TEST(HostShortcut, MakesARealShellLink) {
    const TTempFolder temp;
    const std::string target = temp.MakeFolder("Target Folder");
    const std::string link = temp / "Target.lnk";
    const TProcessResult host = Host("mklink " + Quoted(target) + " " + Quoted(link));
    ASSERT_EQ(host.ExitCode, 0u) << host.Output;
    com_ptr<IShellLinkA> shellLink;
    // COM must already be initialised on this thread, or this call fails.
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, shellLink.put_void()), S_OK);
    com_ptr<IPersistFile> file;
    ASSERT_EQ(shellLink.query_to(IID_IPersistFile, file), S_OK);
    wchar_t widePath[MAX_PATH + 1] = L"";
    // IPersistFile takes wide paths only. The limit of MAX_PATH leaves the last element of the
    // zeroed buffer as a terminator.
    MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, widePath, MAX_PATH);
    ASSERT_EQ(file->Load(widePath, STGM_READ), S_OK);
    char stored[MAX_PATH + 1] = "";
    // GetPath answers S_FALSE when the link holds no path, so comparing with S_OK catches that
    // too.
    ASSERT_EQ(shellLink->GetPath(stored, MAX_PATH, nullptr, 0), S_OK);
    EXPECT_EQ(std::string(stored), target);
}

}  // namespace
